#pragma once

#include "core/clients/lookup_lists.h"
#include "gui/clients/lookup_form.h"

#include <QDialog>

namespace zentora {
class Prompter;
class TableModel;
} // namespace zentora

namespace zentora::gui {

// One lookup list's window: the grid in the table's order (inactive entries first), search,
// Add / Edit / Del / Undel, the edit panel in the grid's place, and the list's default. The
// four lists differ only by their LookupShape; the record changes are the actions of
// core/clients/lookup_lists.h.
class TFrmLookup : public QDialog {
    Q_OBJECT
public:
    TFrmLookup(LookupKind kind, const EntryRequest& request, TDM& dm, Settings& settings,
               Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmLookup() override;

    const LookupForm& form() const { return form_; }
    // An added or changed row waits for Save or Cancel; the window refuses to close meanwhile.
    bool editing() const { return draft_.editing(); }

    void BtnAddClick();
    void BtnEditClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnDelClick();
    void BtnSearchClick();
    void BtnSetDefaultClick();
    void BtnPrintClick();
    void BtnExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void buildGrid();
    void applyColours();
    void connectControls();
    void placeWindow(const EntryRequest& request);
    QSize startingSize() const;
    void searchTyped(const QString& text);
    void openEditPanel();
    void closeEditPanel();
    void readPanel();
    void showDraft();
    void showTagPicture();
    void showDefault(const LookupDefault& value);
    void refreshGrid();
    bool refuseWhileEditing();
    bool writeDefaultFile();

    const LookupShape& spec_;
    TDM& dm_;
    DataTable& table_;
    Settings& settings_;
    Prompter& prompter_;
    LookupForm form_;
    TableModel* model_ = nullptr;
    LookupDraft draft_;
    LookupDefault openedDefault_;
    bool exiting_ = false;
    bool closed_ = false;
};

class TFrmGetGroup : public TFrmLookup {
    Q_OBJECT
public:
    TFrmGetGroup(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                 QWidget* parent = nullptr)
        : TFrmLookup(LookupKind::Groups, request, dm, settings, prompter, parent) {}
};

class TFrmGetSite : public TFrmLookup {
    Q_OBJECT
public:
    TFrmGetSite(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                QWidget* parent = nullptr)
        : TFrmLookup(LookupKind::Sites, request, dm, settings, prompter, parent) {}
};

class TFrmGetTester : public TFrmLookup {
    Q_OBJECT
public:
    TFrmGetTester(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                  QWidget* parent = nullptr)
        : TFrmLookup(LookupKind::Testers, request, dm, settings, prompter, parent) {}
};

class TFrmGetRecall : public TFrmLookup {
    Q_OBJECT
public:
    TFrmGetRecall(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                  QWidget* parent = nullptr)
        : TFrmLookup(LookupKind::RecallReasons, request, dm, settings, prompter, parent) {}
};

// Registers "Groups", "Sites", "Testers" and "RecallReasons" for the Setup menu.
void RegisterLookupWindows(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
