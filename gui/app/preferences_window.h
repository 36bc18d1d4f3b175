#pragma once

#include "core/app/passwords.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "gui/app/preferences_form.h"

#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>
#include <optional>

namespace zentora {
class SessionLogFile;
}

namespace zentora::gui {

// " - Preferences": most settings of the record on nine pages. Save copies the pages into the
// record and writes both settings files; anything else leaves the files alone (a colour scheme
// or a password chosen meanwhile stays in the record for the rest of the run).
class TFrmSetupC : public QDialog {
    Q_OBJECT
public:
    TFrmSetupC(Settings& settings, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmSetupC() override;

    const PreferencesForm& form() const { return form_; }
    bool saved() const { return saveFlag_; }

    // The platform dialogs, replaceable so that the window can be driven without them. Each
    // returns nothing when the user cancels.
    std::function<QString(const QString& caption, const QString& start)> chooseFolder;
    std::function<std::optional<QFont>(const QFont& current)> chooseFont;
    std::function<std::optional<QColor>(const QColor& current)> chooseColour;
    std::function<std::optional<QString>(const QString& dictionary)> configureSpelling;
    // Runs the set-password window for one password (the window of the set-password Part).
    std::function<void(PasswordKind kind)> setPassword;

    // The session log the save opens or closes (the program's log by default).
    void setSessionLog(SessionLogFile& log) { log_ = &log; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void wire();
    void load();
    void copyIntoSettings();
    void applyColours();
    void redrawSample();
    void showPasswordState();
    void runPasswordSequence();
    void usePasswordsToggled(bool on);
    void colourSchemeChosen(int index);
    void showBackupFolder();
    void backupFolderClicked();
    void fontClicked();
    void normalColourClicked();
    void folderInto(const QString& control, const QString& caption);
    void pdfFolderClicked();
    void spellingClicked();
    void resetClicked();
    void saveClicked();
    void cancelClicked();

    Settings& settings_;
    Prompter& prompter_;
    SessionLogFile* log_;
    PreferencesForm form_;
    bool saveFlag_ = false;
    bool activated_ = false;
    bool logWasOn_ = false;
    bool closing_ = false;
};

// Registers the window under the "Preferences" item of the main menu (which asks the master
// password first).
void RegisterPreferencesWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
