#pragma once

#include "core/clients/client_record.h"
#include "core/clients/client_save.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace zentora {
class DataTable;
class Prompter;
class SpellingHighlighter;
class TDM;
class TableModel;
struct Settings;
} // namespace zentora

namespace zentora::gui {

class DateField;
class LookupCombo;

// The client window. The opener sets EntryMode ("A", "E", "V"), CallerTop and CallerLeft of the
// settings record and puts TableClient on the client (for "E" and "V"), then calls exec().
// The fields are edited in a buffer; Save posts them (a new row in add mode), Cancel leaves the
// table as it was. In change mode the window takes the row's lock (the opener may hold it
// already); when another workstation holds it, the window says so and does not open.
class TFrmClAdd : public QDialog {
    Q_OBJECT
public:
    // On the running program's data module, settings and prompter.
    explicit TFrmClAdd(QWidget* parent = nullptr);
    TFrmClAdd(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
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
    void buildControls();
    QWidget* buildMainPanel();
    QWidget* buildSidePanel();
    QWidget* buildTopPanel();
    QWidget* buildButtonPanel();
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
    ClientRecord record_;
    RememberedNames remembered_;

    struct TextBinding {
        QString field;
        QLineEdit* edit;
    };
    std::vector<TextBinding> texts_;
    struct CheckBinding {
        QString field;
        QCheckBox* box;
    };
    std::vector<CheckBinding> checks_;
    struct DateBinding {
        QString field;
        DateField* date;
        QString caption;
    };
    std::vector<DateBinding> dates_;

    QWidget* fieldPanel_ = nullptr;
    QWidget* topPanel_ = nullptr;
    QWidget* sidePanel_ = nullptr;
    QWidget* buttonPanel_ = nullptr;
    QLabel* idText_ = nullptr;
    QLineEdit* id_ = nullptr;
    QLineEdit* surname_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* zip_ = nullptr;
    QComboBox* sex_ = nullptr;
    QComboBox* refType_ = nullptr;
    QComboBox* state_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* type_ = nullptr;
    LookupCombo* group_ = nullptr;
    LookupCombo* site_ = nullptr;
    LookupCombo* recallWhy_ = nullptr;
    DateField* dob_ = nullptr;
    std::vector<QCheckBox*> questions_;
    QPlainTextEdit* comment_ = nullptr;
    QPushButton* spellCheck_ = nullptr;
    QTableView* findGrid_ = nullptr;
    TableModel* findModel_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    SpellingHighlighter* highlighter_ = nullptr; // owned by the comment's document
};

} // namespace zentora::gui
