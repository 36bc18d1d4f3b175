#pragma once

#include "core/audiometry/shift_store.h"
#include "core/clients/browse_rules.h"
#include "core/data/record_action.h"
#include "gui/clients/test_browse_form.h"

#include <QDialog>

#include <optional>

namespace zentora {
struct Settings;
class Prompter;
class TDM;
class TableModel;
} // namespace zentora

namespace zentora::gui {

class PrintPanel;

// "Browse Tests": every test of every client in date order, narrowed to a date range and to
// normal or abnormal tests. The rules are in core/clients/browse_rules.h; the delete is the
// shared one. The workstation's control record is held while the window is open.
class TFrmTeBrowse : public QDialog {
    Q_OBJECT
public:
    TFrmTeBrowse(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                 QWidget* parent = nullptr);
    ~TFrmTeBrowse() override;

    void BtnSearchClick();
    void BtnResetClick();
    void BtnEditClick();
    void BtnViewClick();
    void BtnDelClick();
    void BtnPrintClick();
    // "Make reference" of the data entry window, on the browsed test; no ear: both ears.
    void BtnReferenceClick(std::optional<Ear> ear = std::nullopt);
    void setShowChoice(TestShowChoice choice);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void applyColours();
    void connectControls();
    void openTables();
    void showChoiceClicked();
    void openTestWindow(EntryMode mode);
    void showPrintPanel(bool shown);
    void printReport(int which);
    void closeWindow();
    void showCurrent();

    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    TestBrowseForm form_;
    PrintPanel* printPanel_ = nullptr;
    TableModel* model_ = nullptr;
    ShiftIndicatorCache shifts_; // the Shift column's texts
    bool controlHeld_ = false;
    bool activated_ = false;
    bool closed_ = false;
};

// Registers the window under "BrowseTests" for the main menu.
void RegisterTestBrowseWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
