#pragma once

#include "core/data/record_action.h"
#include "gui/clients/client_browse_form.h"

#include <QDialog>

namespace zentora {
struct Settings;
class Prompter;
class TDM;
class TableModel;
} // namespace zentora

namespace zentora::gui {

class PrintPanel;

// "Browse Employees": every client in name order with the selected client's tests beside
// them. Search, edit, tag and delete are the data entry window's actions
// (core/clients/client_actions.h); the status panel and the panel texts are in
// core/clients/browse_rules.h.
class TFrmClBrowse : public QDialog {
    Q_OBJECT
public:
    TFrmClBrowse(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                 QWidget* parent = nullptr);
    ~TFrmClBrowse() override;

    // "C" when the client grid had the focus last, "T" when the test grid had.
    QChar activeGrid() const { return activeGrid_; }

    void BtnSearchClick();
    void BtnViewClientClick();
    void BtnViewTestClick();
    void BtnDelClick();
    void BtnTagClick();
    void BtnStatusClick();
    void BtnPrintClick();
    void closeTagPanel();
    void closeStatusPanel();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Panel { None, Tag, Status };

    void applyColours();
    void fillCombos();
    void connectControls();
    void openTables();

    void clientRowChanged();
    void showIndicators();
    void searchTyped(QLineEdit* field, const QString& text);
    void seekClient(const QString& key);
    void focusActiveGrid();

    void editClient();
    void editTest();
    void openClientWindow(EntryMode mode);
    EntryRequest requestFor(EntryMode mode);
    void openPanel(Panel panel);
    void closePanel(Panel panel);
    void showPrintPanel(bool shown);
    void printReport(int which);
    void closeWindow();

    bool clientTableUsable() const;
    QString clientText(const QString& field) const;

    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    ClientBrowseForm form_;
    PrintPanel* printPanel_ = nullptr;
    TableModel* clientModel_ = nullptr;
    TableModel* testModel_ = nullptr;
    QChar activeGrid_ = u'C';
    Panel openPanel_ = Panel::None;
    bool activated_ = false;
    bool closed_ = false;
};

// Registers the window under "BrowseClients" for the main menu.
void RegisterClientBrowseWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
