#pragma once

#include "core/reports/list_selection.h"
#include "gui/reports/client_list_form.h"
#include "gui/reports/list_window_base.h"

namespace zentora::gui {

// "List Client data": selects clients by up to three combined criteria and sends them to a list
// report (screen, printer, PDF file), labels, a mail-merge file or an export file.
class TFrmCLLst : public ListWindowBase {
    Q_OBJECT
public:
    TFrmCLLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmCLLst() override;

    const ClientListForm& form() const { return form_; }
    // The criteria as the controls hold them.
    ClientListCriteria criteria() const;

protected:
    void start() override;
    std::optional<PageSetupTab> pageSetupTab() const override;
    void done(int result) override;

private:
    void fillLists();
    void showChoiceBoxes();
    void outputChosen();
    void loadCriteria();
    void restoreTables();
    void writeFile(int output);

    ClientListForm form_;
    bool restored_ = false;
};

// Puts the window on the main menu's "ListClients" item.
void RegisterClientListWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
