#pragma once

#include "core/reports/list_selection.h"
#include "gui/reports/list_window_base.h"
#include "gui/reports/test_list_form.h"

namespace zentora::gui {

// "List Client Tests": selects tests by criteria on the test and its client and sends them, in
// test-date order, to the test list report or to an export file with every threshold.
class TFrmTeLst : public ListWindowBase {
    Q_OBJECT
public:
    TFrmTeLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmTeLst() override;

    const TestListForm& form() const { return form_; }
    TestListCriteria criteria() const;

protected:
    void start() override;
    std::optional<PageSetupTab> pageSetupTab() const override { return std::nullopt; }
    void done(int result) override;

private:
    void fillLists();
    void loadCriteria();
    void showChoiceBoxes();
    void restoreTables();
    void writeExport(const ListSelection& selection);

    TestListForm form_;
    bool restored_ = false;
};

void RegisterTestListWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
