#pragma once

#include "core/reports/list_selection.h"
#include "gui/reports/list_window_base.h"
#include "gui/reports/paragraph_list_form.h"

namespace zentora::gui {

// "Paragraph Listing": the stored paragraphs by test type, category and date updated, as a list
// of titles or with their text.
class TFrmParLst : public ListWindowBase {
    Q_OBJECT
public:
    TFrmParLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmParLst() override;

    const ParagraphListForm& form() const { return form_; }
    ParagraphListCriteria criteria() const;

protected:
    void start() override;
    std::optional<PageSetupTab> pageSetupTab() const override { return std::nullopt; }
    void done(int result) override;

private:
    void restoreTable();

    ParagraphListForm form_;
    int openedTag_ = 1;
    bool openedShowDeleted_ = true;
    bool restored_ = false;
};

// The main menu's "ListParagraphs" item, and the paragraph library's "&Print ".
void RegisterParagraphListWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
