#pragma once

#include "core/reports/page_setup.h"
#include "gui/reports/page_setup_form.h"

#include <QDialog>

#include <functional>
#include <optional>

namespace zentora {
struct Settings;
class Prompter;
} // namespace zentora

namespace zentora::gui {

// Opens the font dialog on a family; the chosen family, or nothing when cancelled.
using FontChooser = std::function<std::optional<QString>(const QString& family, QWidget* parent)>;

// "Page Setup": margins per kind of output, fonts, paper size and tray, the label sheet, the
// envelope margins and the mail-merge field list.
class TFrmPageSetup : public QDialog {
    Q_OBJECT
public:
    // `firstTab` is the tab shown first; nothing means the tab shown when the window last closed.
    TFrmPageSetup(Settings& settings, Prompter& prompter, std::optional<PageSetupTab> firstTab,
                  QWidget* parent = nullptr);

    const PageSetupForm& form() const { return form_; }
    void setFontChooser(FontChooser chooser) { chooseFont_ = std::move(chooser); }

    void BtnSaveClick();
    void BtnCancelClick();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    void wire();
    void fillFromEntries(const PageSetupEntries& entries);
    PageSetupEntries entries() const;
    void labelTypeChosen();
    void showCustomPanel();
    void stepColumns(int step);
    void chooseFont(QLabel* shown);
    void showFont(QLabel* shown, const QString& family);
    void moveFields(const std::function<void(MergeFieldLists&)>& move);
    MergeFieldLists fieldLists() const;
    void showFieldLists(const MergeFieldLists& lists);

    Settings& settings_;
    Prompter& prompter_;
    PageSetupForm form_;
    FontChooser chooseFont_;
    bool centred_ = false;
};

// Opens the page setup modally; true when it was saved. Callers pass the tab to show first.
bool OpenPageSetup(Settings& settings, Prompter& prompter, std::optional<PageSetupTab> firstTab,
                   QWidget* parent);

} // namespace zentora::gui
