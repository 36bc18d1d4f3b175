#pragma once

#include "core/clients/client_record.h"
#include "core/clients/client_save.h"
#include "gui/clients/client_entry_form.h"

#include <QDialog>
#include <QPoint>

namespace zentora {
class DataTable;
class Prompter;
class SpellingHighlighter;
class TDM;
class TableModel;
struct Settings;
} // namespace zentora

namespace zentora::gui {

// The client window. The opener puts TableClient on the client (for change and view), passes
// the request, then calls exec(). The layout is ClientEntryForm; the questions and the save are
// core/clients/client_save.h. The fields are edited in a buffer; Save posts them (a new row in add
// mode), Cancel leaves the table as it was. In change mode the window takes the row's lock (the
// opener may hold it already); when another workstation holds it, the window says so and does not
// open.
class TFrmClAdd : public QDialog {
    Q_OBJECT
public:
    // The request gives the mode and the opener's corner, where the window places itself.
    TFrmClAdd(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
              QWidget* parent = nullptr);
    ~TFrmClAdd() override;

    // False when the window refused to open (its message has been shown); exec() then returns
    // Rejected at once.
    bool isReady() const { return ready_; }
    ClientEntryMode mode() const { return mode_; }
    int exec() override;

    // Save, and Cancel ("Exit" in view mode).
    void BtnSaveClick();
    void BtnCancelClick();

    // The buffer as the controls hold it now.
    ClientRecord gatheredRecord() const;

public slots:
    // Abandons the insertion or change and closes, without the Cancel question.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void wireControls();
    void colourPanels();
    bool takeClient();
    void fillControls(const ClientRecord& record);
    void setCompulsory(QWidget* widget);
    QWidget* focusTarget(ClientFocus focus) const;
    void closeWindow(int result);
    void goToExistingClient();

    // Live handlers (inert until the window shows, and while Save runs).
    void DBSurnameChange(const QString& text);
    void wwDBEditNameExit();
    void wwDBEdit1Exit();
    void DBEditZipChange(const QString& text);
    void RecallReasonDropDown();
    void SpellCheckClick();

    TDM& dm_;
    Settings& settings_;
    Prompter& prompter_;
    ClientEntryMode mode_;
    bool ready_ = false;
    bool live_ = false;
    bool placed_ = false;
    bool closing_ = false;
    QPoint callerPosition_;
    ClientRecord record_;
    RememberedNames remembered_;

    ClientEntryForm form_;
    TableModel* findModel_ = nullptr;
    SpellingHighlighter* highlighter_ = nullptr; // owned by the comment's document
};

} // namespace zentora::gui
