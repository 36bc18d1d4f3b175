#pragma once

#include "core/audiometry/shift_store.h"
#include "core/clients/data_entry_rules.h"
#include "core/data/record_action.h"
#include "gui/clients/data_entry_form.h"

#include <QDialog>

namespace zentora {
struct Settings;
class Prompter;
class TDM;
class TableModel;
} // namespace zentora

namespace zentora::gui {

class PrintPanel;

// The everyday data entry window: the client grid with its search and order, the Client page
// and the Test page with the selected test's details, and the buttons acting on either. The
// record changes are the actions of core/clients/client_actions.h; the window shows them.
class TFrmDataIn : public QDialog {
    Q_OBJECT
public:
    // The request's caller position places a window that has no stored place yet.
    TFrmDataIn(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
               QWidget* parent = nullptr);
    ~TFrmDataIn() override;

    enum Page { ClientPage = 0, TestPage = 1 };
    enum SubPage { HearingTestPage = 0, QuestionsPage = 1, InterpretationPage = 2 };

    // The buttons' handlers.
    void BtnAddClick();
    void BtnEditClick();
    void BtnDelClick();
    void BtnPrintClick();
    void BtnSearchClick();
    void BtnTagClick();
    // Makes the selected test the reference audiogram of both ears.
    // Makes the test in view the reference of one ear, or of both when `ear` is empty.
    void BtnReferenceClick(std::optional<Ear> ear = std::nullopt);
    void closeTagPanel();
    // Order by an item of the order choice ("Name", "Status", ...).
    void setOrderChoice(const QString& choice);
    void setPage(Page page);

    // The page and test sub-page remembered since the program started.
    static int rememberedPage();
    static int rememberedSubPage();
    static void forgetPages();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void applyColours();
    void fillCombos();
    void connectControls();
    void openTables();
    void placeWindow(const EntryRequest& request);

    // Following the selection.
    void clientRowChanged();
    void limitTestsTo(const QString& clientId);
    void testRowChanged();
    void showClient();
    void showTagIndicators();
    void showTest();
    void clearTest();
    void showThresholds(bool freeField);
    void showVerdicts();
    void refreshShifts();
    void showShifts();

    void surnameTyped(const QString& text);
    void nameTyped(const QString& text);
    bool seekClient(const QString& key);
    void orderChosen(int index);
    void titleClicked(int column);
    void applyOrder(const ClientOrderEntry& entry);
    void pageChanged(int index);
    void tagChosen();
    void setTagPanelOpen(bool open);

    void addClient();
    void addTest();
    void editClient();
    void editTest();
    EntryRequest requestFor(EntryMode mode);
    void afterTestEntry();
    void deleteTest();
    void showPrintPanel(bool shown);
    void printReport(int which);
    void closeWindow();

    bool onClientPage() const;
    bool clientTableUsable() const;
    bool testInView() const;
    QString clientText(const QString& field) const;

    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    DataEntryForm form_;
    PrintPanel* printPanel_ = nullptr;
    bool closed_ = false;
    bool activated_ = false;
    bool tagPanelOpen_ = false;
    const ClientOrderEntry* activeOrder_ = nullptr;
    TableModel* clientModel_ = nullptr;
    TableModel* testModel_ = nullptr;
    // The selected client's tests (by record number) with their threshold shifts.
    std::map<quint32, TestShiftSummary> shifts_;
    std::vector<ShiftRule> shiftRules_;
};

// Registers the window under "DataEntry" for the main menu; it opens on the running data module.
void RegisterDataEntryWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
