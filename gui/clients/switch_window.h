#pragma once

#include "core/data/data_table.h"
#include "core/data/record_action.h"
#include "gui/clients/switch_form.h"

#include <QDialog>

namespace zentora {
class Prompter;
class TDM;
class TableModel;
struct Settings;
} // namespace zentora

namespace zentora::gui {

// "Browse Employees": moves a test stored under the wrong client to the right one. The upper
// pair works on the data module's shared client and test tables, the lower pair on private
// cursors of the same files that live as long as the window. The move itself is
// MoveTestToClient of core/clients/switch_test.h.
class TFrmSwitch : public QDialog {
    Q_OBJECT
public:
    TFrmSwitch(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
               QWidget* parent = nullptr);
    ~TFrmSwitch() override;

    // False when a private cursor could not be opened (the reason has been shown).
    bool ready() const { return ready_; }
    const SwitchForm& form() const { return form_; }
    // "C1", "T1", "C2" or "T2": the list that last had the focus.
    const QString& activeList() const { return activeList_; }
    void setActiveList(const QString& code);
    DataTable& receivingClients() { return clients2_; }
    DataTable& receivingTests() { return tests2_; }

    void BtnMoveClick();
    void BtnDelClick();
    // Double-clicks: a test list checks the upper test first, a client list opens it directly.
    void showUpperTest(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void openTables();
    void buildGrids();
    void applyColours();
    QSize startingSize() const;
    void connectControls();
    void upperClientChanged();
    void lowerClientChanged();
    void limitTests(DataTable& tests, const DataTable& clients);
    void findTyped(int pair, const QString& text);
    void refreshAll();
    void closeTables();

    TDM& dm_;
    Settings& settings_;
    Prompter& prompter_;
    SwitchForm form_;
    DataTable clients2_{TableId::Client, QStringLiteral("TableClient2")};
    DataTable tests2_{TableId::Test, QStringLiteral("TableTest2")};
    std::array<TableModel*, 2> clientModels_{};
    std::array<TableModel*, 2> testModels_{};
    QString activeList_ = QStringLiteral("C1");
    bool ready_ = false;
    bool closed_ = false;
};

// Registers "SwitchTest" for the Utility menu (which asks the master password first).
void RegisterSwitchWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
