#pragma once

#include "gui/reports/group_list_form.h"
#include "gui/reports/list_window_base.h"

namespace zentora::gui {

// "Group Listing": the work groups, all or those with one group tag, to the screen, a PDF file
// or the printer.
class TFrmGroupLst : public ListWindowBase {
    Q_OBJECT
public:
    TFrmGroupLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmGroupLst() override;

    const GroupListForm& form() const { return form_; }

protected:
    void start() override;
    void done(int result) override;

private:
    void showTagPicture();
    int chosenTag() const;
    void restoreTable();

    GroupListForm form_;
    int openedTag_ = 1;
    bool restored_ = false;
};

void RegisterGroupListWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
