#pragma once

#include "gui/clients/untag_form.h"

#include <QDialog>

namespace zentora {
class Prompter;
class TDM;
struct Settings;
} // namespace zentora

namespace zentora::gui {

// "Untag Employees": clears one tag-1 value from every client carrying it. The chosen tag is
// kept in this workstation's control record, held from opening to closing. The run is
// UntagClients of core/clients/untag_clients.h.
class TFrmUntag : public QDialog {
    Q_OBJECT
public:
    TFrmUntag(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmUntag() override;

    const UntagForm& form() const { return form_; }
    void BtnStartClick();

protected:
    void done(int result) override;

private:
    void tagChosen();
    void release();

    TDM& dm_;
    Settings& settings_;
    Prompter& prompter_;
    UntagForm form_;
    bool controlHeld_ = false;
    bool released_ = false;
};

// Previews the deleted-record list; printing and a PDF file are the preview's own functions.
void ShowDeletedRecordList(TDM& dm, const Settings& settings, Prompter& prompter, QWidget* parent);

// Registers "UntagClients" and "ListDeleted" for the Utility menu.
void RegisterUntagWindows(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
