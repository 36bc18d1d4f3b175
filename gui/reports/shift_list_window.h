#pragma once

#include "gui/reports/list_window_base.h"
#include "gui/reports/shift_list_form.h"

namespace zentora {
struct ShiftReportSelection;
}

namespace zentora::gui {

// "Threshold Shift Report": every ear with a significant shift by the rules, for a rule, group,
// site and range of test dates, to the screen, a PDF file or the printer, with a summary per
// rule.
class TFrmShiftLst : public ListWindowBase {
    Q_OBJECT
public:
    TFrmShiftLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);

    const ShiftListForm& form() const { return form_; }

protected:
    void start() override;

private:
    void fillLists();
    ShiftReportSelection selection() const;

    ShiftListForm form_;
};

void RegisterShiftListWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
