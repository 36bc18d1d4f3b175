/*
 * Runs the modal preferences dialog over a PreferencesForm and a Settings object. The constructor
 * builds the form and installs replaceable hooks for the folder, font, colour, spelling and
 * password dialogs. It then loads the settings into the widgets, and only afterwards connects
 * their signals and colours the pages. Font, normals colour, pdf folder, spelling dictionary,
 * colour scheme and password changes are written into settings at once. Everything else is copied
 * only when Save passes validation. `activated_` becomes true at the first show, so handlers
 * ignore widget changes made before then. `closing_` lets Escape and the close button ask the same
 * question as Cancel.
 */
#include "gui/app/preferences_window.h"

#include "core/app/preferences.h"
#include "core/app/session_log.h"
#include "core/audiometry/audiogram_chart.h"
#include "core/richtext/session_spell_checker.h"
#include "core/richtext/spell_checker.h"
#include "gui/app/set_password_window.h"
#include "gui/app/window_registry.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/richtext/spelling_config_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

namespace zentora::gui {

namespace {

// A null widget is ignored. Auto fill is needed for the palette's Window colour to be painted
// behind the widget.
void fillBackground(QWidget* widget, const QColor& colour) {
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Selects a stored code; a code the list does not offer leaves nothing selected, so that saving
// keeps the stored value instead of blanking it.
void selectCode(QComboBox* combo, const QString& code) {
    // The code is trimmed before the search, so a stored value padded with spaces still matches
    // its item.
    combo->setCurrentIndex(combo->findText(code.trimmed()));
}

QString chosenCode(const QComboBox* combo, const QString& stored) {
    // With nothing selected (index -1), the stored code is handed back unchanged.
    return combo->currentIndex() < 0 ? stored : combo->currentText();
}

// A box never cuts what is already stored: it takes at least the stored text's length.
void loadBox(QLineEdit* box, int boxLength, const QString& text) {
    // Example: a binding length of 10 and a stored text of 14 characters gives a limit of 14. A
    // length of zero or less leaves the box's limit as it is.
    if (boxLength > 0)
        box->setMaxLength(std::max<int>(boxLength, int(text.size())));
    box->setText(text);
}

} // namespace

// Order matters: `logWasOn_` is taken before anything changes, `load` runs before `wire` so
// filling the widgets fires none of the handlers, and colours are applied once the pages exist.
TFrmSetupC::TFrmSetupC(Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), prompter_(prompter), log_(&appSessionLog()) {
    setObjectName(QStringLiteral("FrmSetupC"));
    setWindowTitle(QStringLiteral(" - Preferences"));
    setModal(true);
    form_.build(this);

    // The dialog hooks are members so that a test can replace them; each one gives an empty or
    // absent result when the user cancels.
    chooseFolder = [this](const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(this, caption, start);
    };
    chooseFont = [this](const QFont& current) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this);
        // A cancelled font dialog gives no font, so the caller keeps the current one.
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };
    chooseColour = [this](const QColor& current) -> std::optional<QColor> {
        const QColor colour = QColorDialog::getColor(current, this);
        // QColorDialog returns an invalid colour on cancel, and that becomes no result.
        return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
    };
    configureSpelling = [this](const QString& dictionary) -> std::optional<QString> {
        SpellingConfigDialog dialog(this);
        // An empty dictionary leaves the dialog on its own default selection.
        if (!dictionary.isEmpty())
            dialog.setDictionary(dictionary);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.dictionary();
    };
    setPassword = [this](PasswordKind kind) {
        // The password window is modal; the caller reads the new state from settings afterwards.
        TFrmGetPass window(kind, settings_, prompter_, this);
        window.exec();
    };

    // Records whether the session log was on before any edit and passes it to
    // `FinishPreferencesSave`.
    logWasOn_ = settings_.SessionLog;
    load();
    wire();
    applyColours();
    form_.pages->setCurrentIndex(0);
    // The dialog opens at its size hint, but never smaller than 760 by 600.
    resize(sizeHint().expandedTo(QSize(760, 600)));
}

TFrmSetupC::~TFrmSetupC() = default;

void TFrmSetupC::wire() {
    connect(form_.save, &QPushButton::clicked, this, &TFrmSetupC::saveClicked);
    connect(form_.cancel, &QPushButton::clicked, this, &TFrmSetupC::cancelClicked);
    connect(form_.flag(QStringLiteral("ChkUsePasswords")), &QCheckBox::toggled, this,
            &TFrmSetupC::usePasswordsToggled);
    connect(form_.changePasswords, &QPushButton::clicked, this, [this] {
        // Clicks are ignored until the dialog has been shown.
        if (activated_)
            runPasswordSequence();
    });
    connect(form_.colourScheme, &QComboBox::currentIndexChanged, this,
            &TFrmSetupC::colourSchemeChosen);
    connect(form_.dateFormat, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto& choices = DateFormatChoices();
        // An index outside the choice list, such as -1 after clearing, leaves the shown value as
        // it was.
        if (index >= 0 && index < int(choices.size()))
            form_.dateFormatValue->setText(choices[std::size_t(index)].value);
    });
    // The local folder under the combo follows every edit of the drive text, typed or chosen.
    connect(form_.backupDrive, &QComboBox::currentTextChanged, this, &TFrmSetupC::showBackupFolder);
    connect(form_.backupFolder, &QPushButton::clicked, this, &TFrmSetupC::backupFolderClicked);
    connect(form_.configureSpelling, &QPushButton::clicked, this, &TFrmSetupC::spellingClicked);
    connect(form_.xmlPathButton, &QPushButton::clicked, this, [this] {
        folderInto(QStringLiteral("EdtXmlPath"), QStringLiteral("Audiogram file location"));
    });
    connect(form_.reset, &QPushButton::clicked, this, &TFrmSetupC::resetClicked);
    connect(form_.fontButton, &QPushButton::clicked, this, &TFrmSetupC::fontClicked);
    connect(form_.normalColour, &QPushButton::clicked, this, &TFrmSetupC::normalColourClicked);
    // Each keystroke in a normal box redraws the sample chart.
    for (QLineEdit* box : form_.normals)
        connect(box, &QLineEdit::textChanged, this, &TFrmSetupC::redrawSample);
    connect(form_.pdfFolder, &QPushButton::clicked, this, &TFrmSetupC::pdfFolderClicked);
    connect(form_.pdfPasswordOn, &QCheckBox::toggled, this, [this](bool on) {
        form_.pdfPasswordLabel->setVisible(on);
        form_.pdfPassword->setVisible(on);
    });
    connect(form_.mdPathButton, &QPushButton::clicked, this,
            [this] { folderInto(QStringLiteral("EdtMDPath"), QStringLiteral("Export path")); });
}

void TFrmSetupC::load() {
    // Every text binding is loaded through `loadBox`, so no box is shorter than the value it
    // shows.
    for (const auto& binding : PreferenceTexts())
        loadBox(form_.text(binding.control), binding.boxLength,
                PreferenceBoxText(binding.field(settings_)));
    for (const auto& binding : PreferenceFlags()) {
        // A binding has either a bool accessor or a yes/no text. Only an exact "Y" counts as
        // checked; any other text, empty included, loads unchecked.
        const bool on = binding.flag ? binding.flag(settings_) : binding.yesNo(settings_) == u"Y";
        form_.flag(binding.control)->setChecked(on);
    }

    form_.backupDrive->setCurrentText(settings_.BackupPath.trimmed());
    showBackupFolder();
    form_.dateFormat->setCurrentIndex(DateFormatIndex(settings_.DateFormat));
    form_.dateFormatValue->setText(DateFormatFor(settings_.DateFormat).value);
    // A scheme number outside 1 to the number of schemes (0, for example) falls back to scheme 2.
    // The combo index is the scheme number minus one.
    const int scheme = settings_.Colour >= 1 && settings_.Colour <= int(ColourSchemes().size())
                           ? settings_.Colour
                           : 2;
    form_.colourScheme->setCurrentIndex(scheme - 1);
    showPasswordState();

    form_.headerFont->setText(settings_.ReportFont.trimmed());
    // The label keeps its own font size and style but takes the report font's family, so it
    // previews that font.
    QFont font = form_.headerFont->font();
    font.setFamily(settings_.ReportFont.trimmed());
    form_.headerFont->setFont(font);

    selectCode(form_.defaultStatus, settings_.DefaultStatus);
    selectCode(form_.defaultType, settings_.DefaultType);
    form_.lossMethod->setCurrentIndex(LossMethodIndex(settings_.LossType));

    // Normals are shown as plain numbers, with the box limit raised if a stored value is longer.
    for (std::size_t i = 0; i < form_.normals.size(); ++i)
        loadBox(form_.normals[i], kNormalBoxLength, QString::number(settings_.Normals[i]));
    (settings_.SingleGraph ? form_.singleGraph : form_.doubleGraph)->setChecked(true);

    form_.pdfDefault->setText(QStringLiteral("If empty, will default to ") +
                              QDir::toNativeSeparators(settings_.DataFolder));
    form_.pdfPasswordOn->setChecked(settings_.PdfPasswordOn);
    // The stored password is cut to the box's length, and the label and box show only when the
    // password option is on.
    form_.pdfPassword->setText(settings_.PdfPassword.left(kPdfPasswordLength));
    form_.pdfPasswordLabel->setVisible(settings_.PdfPasswordOn);
    form_.pdfPassword->setVisible(settings_.PdfPasswordOn);
    // The sample is redrawn here so it reflects the normals just loaded.
    redrawSample();
}

void TFrmSetupC::copyIntoSettings() {
    for (const auto& binding : PreferenceTexts()) {
        // Read-only bindings are never written back.
        if (!binding.readOnly)
            binding.field(settings_) =
                PreferenceSettingText(binding, form_.text(binding.control)->text());
    }
    for (const auto& binding : PreferenceFlags()) {
        const bool on = form_.flag(binding.control)->isChecked();
        if (binding.flag)
            binding.flag(settings_) = on;
        else
            binding.yesNo(settings_) = on ? QStringLiteral("Y") : QStringLiteral("N");
    }
    // The backup path is trimmed and cut to `kBackupPathLength` characters.
    settings_.BackupPath = form_.backupDrive->currentText().trimmed().left(kBackupPathLength);
    const int date = form_.dateFormat->currentIndex();
    // With no date format selected, the stored format is kept.
    if (date >= 0)
        settings_.DateFormat = DateFormatChoices()[std::size_t(date)].value;
    // Default status and type keep their stored codes when the combos hold no selection (see
    // `selectCode`).
    settings_.DefaultStatus = chosenCode(form_.defaultStatus, settings_.DefaultStatus);
    settings_.DefaultType = chosenCode(form_.defaultType, settings_.DefaultType);
    settings_.LossType = LossTypeFromItem(form_.lossMethod->currentText());
    settings_.SingleGraph = form_.singleGraph->isChecked();
    // The check box and the password text are stored together through `StorePdfPassword`.
    StorePdfPassword(settings_, form_.pdfPasswordOn->isChecked(), form_.pdfPassword->text());
}

void TFrmSetupC::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // From the first show on, the password check box and the Change button react to the user.
    activated_ = true;
    redrawSample();
}

void TFrmSetupC::applyColours() {
    fillBackground(this, settings_.SchemeWindowColour);
    for (int i = 0; i < form_.pages->count(); ++i) {
        // `addPage` placed each page inside a scroll area, so the inner widget is the one that
        // gets coloured. Options and Export use the form colour and every other page the panel
        // colour.
        auto* scroll = qobject_cast<QScrollArea*>(form_.pages->widget(i));
        QWidget* page = scroll ? scroll->widget() : form_.pages->widget(i);
        const bool formColoured = page == form_.optionsPanel || page == form_.exportPanel;
        fillBackground(page,
                       formColoured ? settings_.SchemeFormColour : settings_.SchemePanelColour);
    }
}

void TFrmSetupC::redrawSample() {
    // The chart starts from the stored settings and always draws the normals. Only boxes that hold
    // a whole number override a stored value, so a half-typed box leaves its point where it was.
    AudiogramChartSettings chart = chartSettingsFrom(settings_);
    chart.printNormal = true;
    for (std::size_t i = 0; i < form_.normals.size(); ++i) {
        if (const auto value = WholeNumberFromBox(form_.normals[i]->text()))
            chart.normals[i] = *value;
    }
    form_.sampleChart->setChartSettings(chart);
    form_.sampleChart->showTest(SampleAudiogram(), QStringLiteral("E"));
}

void TFrmSetupC::showPasswordState() {
    form_.masterPassword->setText(PasswordMask(settings_.Pw1));
    form_.userPassword->setText(PasswordMask(settings_.Pw2));
    // The password panel's visibility follows the check box.
    form_.passwordPanel->setVisible(form_.flag(QStringLiteral("ChkUsePasswords"))->isChecked());
}

void TFrmSetupC::runPasswordSequence() {
    // `LookupCaller` is set to "M" before the master password window and to "U" before the user
    // password window, which run one after the other.
    settings_.LookupCaller = QStringLiteral("M");
    setPassword(PasswordKind::Master);
    settings_.LookupCaller = QStringLiteral("U");
    setPassword(PasswordKind::User);
    showPasswordState();
    form_.passwordPanel->setVisible(true);
}

void TFrmSetupC::usePasswordsToggled(bool on) {
    // Ignored until the first show; afterwards, turning the option on starts the password windows
    // at once.
    if (!activated_)
        return;
    if (on)
        runPasswordSequence();
    else
        form_.passwordPanel->setVisible(false);
}

void TFrmSetupC::colourSchemeChosen(int index) {
    // An index of -1 (an emptied combo) is ignored.
    if (index < 0)
        return;
    // The scheme is applied to settings and repainted at once, so the chosen colours show while
    // the dialog is open.
    ChooseColourScheme(settings_, index + 1);
    applyColours();
}

void TFrmSetupC::showBackupFolder() {
    // The label is left empty when the drive text resolves to no local folder.
    const QString folder = LocalFolder(form_.backupDrive->currentText(), settings_.DataFolder);
    form_.backupFolderShown->setText(folder.isEmpty() ? QString()
                                                      : QStringLiteral("On this computer: ") +
                                                            QDir::toNativeSeparators(folder));
}

void TFrmSetupC::backupFolderClicked() {
    const QString start = LocalFolder(form_.backupDrive->currentText(), settings_.DataFolder);
    const QString folder = chooseFolder(QStringLiteral("Backup folder"), start);
    if (folder.isEmpty())
        return;
    // A non-empty message from `BackupFolderSetting` rejects the folder: the user is warned and
    // the combo keeps its text.
    const BackupFolderChoice choice = BackupFolderSetting(folder, settings_.DataFolder);
    if (!choice.message.isEmpty()) {
        prompter_.beep();
        prompter_.warn(choice.message);
        return;
    }
    form_.backupDrive->setCurrentText(choice.setting);
}

void TFrmSetupC::fontClicked() {
    // The dialog opens on the current report font family in the label's size and style.
    QFont current = form_.headerFont->font();
    current.setFamily(settings_.ReportFont.trimmed());
    const auto font = chooseFont(current);
    if (!font)
        return;
    settings_.ReportFont = FontNameSetting(font->family());
    form_.headerFont->setText(settings_.ReportFont);
    QFont shown = form_.headerFont->font();
    shown.setFamily(settings_.ReportFont);
    form_.headerFont->setFont(shown);
}

void TFrmSetupC::normalColourClicked() {
    // A stored colour text that cannot be read opens the dialog on RGB (128, 255, 0).
    const QColor current = ColorFromColorText(settings_.ColorNormals, QColor(128, 255, 0));
    const auto colour = chooseColour(current);
    if (!colour)
        return;
    settings_.ColorNormals = ColourNumberText(*colour);
    redrawSample();
}

void TFrmSetupC::folderInto(const QString& control, const QString& caption) {
    QLineEdit* box = form_.text(control);
    // The chooser starts at the folder the box's current text resolves to; a cancelled choice
    // leaves the box as it was.
    const QString folder = chooseFolder(caption, LocalFolder(box->text(), settings_.DataFolder));
    if (!folder.isEmpty())
        box->setText(QDir::toNativeSeparators(folder));
}

void TFrmSetupC::pdfFolderClicked() {
    folderInto(QStringLiteral("EdtPdfPath"), QStringLiteral("Folder for pdf files"));
    // The box's text goes into `PdfPath` whether or not a folder was chosen.
    settings_.PdfPath = form_.text(QStringLiteral("EdtPdfPath"))->text();
}

void TFrmSetupC::spellingClicked() {
    const auto dictionary = configureSpelling(settings_.SpellDictionary);
    if (!dictionary)
        return;
    settings_.SpellDictionary = *dictionary;
    // The new dictionary also applies to the running session's spell checking.
    setSessionSpellDictionary(*dictionary);
}

void TFrmSetupC::resetClicked() {
    // The browse windows' stored geometry becomes this dialog's position and size. A failed write
    // warns and shows no confirmation.
    if (!ResetBrowseWindowGeometry(settings_.WorkstationIniPath, QRect(pos(), size()))) {
        prompter_.beep();
        prompter_.warn(QStringLiteral("IniFile Write Error"));
        return;
    }
    form_.resetDone->setText(
        QStringLiteral("The client and test browsers will open at this window's position and "
                       "size."));
}

void TFrmSetupC::saveClicked() {
    std::array<QString, kNormalCount> boxes;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i] = form_.normals[i]->text();
    // Validation starts from the stored normals, so settings stay untouched until every box
    // passes. On error nothing is copied, and the first box that is not a whole number gets focus
    // on the Audiogram tab, found by its scroll area's name.
    std::array<int, kNormalCount> normals = settings_.Normals;
    const QString error = ReadNormalThresholds(boxes, normals);
    if (!error.isEmpty()) {
        prompter_.beep();
        prompter_.error(error);
        for (QLineEdit* box : form_.normals) {
            if (!WholeNumberFromBox(box->text())) {
                form_.pages->setCurrentWidget(
                    form_.pages->findChild<QWidget*>(QStringLiteral("PageAudiogramScroll")));
                box->setFocus();
                box->selectAll();
                break;
            }
        }
        return;
    }
    form_.gauge->setValue(0);
    form_.gauge->setVisible(true);
    // The gauge shows before the copy, and `saveFlag_` is set, because the finishing step can take
    // a while and reports progress through `progress`.
    saveFlag_ = true;
    copyIntoSettings();
    // The validated normals are assigned after `copyIntoSettings`.
    settings_.Normals = normals;
    auto progress = [this](int percent) {
        form_.gauge->setValue(percent);
        // `repaint` draws the gauge immediately, because the save runs without returning to the
        // event loop.
        form_.gauge->repaint();
    };
    progress(10);
    FinishPreferencesSave(settings_, prompter_, logWasOn_, *log_, progress);
    // `closing_` is set first, so the dialog closes without asking again.
    closing_ = true;
    QDialog::accept();
}

void TFrmSetupC::cancelClicked() {
    prompter_.beep();
    Prompt question;
    question.text = QStringLiteral("Are you sure you want to cancel ?");
    question.icon = PromptIcon::Error;
    // An error-style yes/no question; anything but Yes keeps the dialog open.
    question.buttons = PromptButton::Yes | PromptButton::No;
    if (prompter_.ask(question) != PromptButton::Yes)
        return;
    // Cancelling clears `saveFlag_` before the dialog closes.
    saveFlag_ = false;
    closing_ = true;
    QDialog::reject();
}

// Once a save or a confirmed cancel has set `closing_`, the close goes through without asking.
void TFrmSetupC::reject() {
    // Escape and the title bar's close button ask like Cancel, so typed changes are not lost
    // by a slip.
    if (closing_)
        QDialog::reject();
    else
        cancelClicked();
}

// Registers a factory under "Preferences". It captures `settings` and `prompter` by reference, so
// both must outlive the registration. Each call opens a new dialog at `CallerLeft` and `CallerTop`
// and blocks until it closes.
void RegisterPreferencesWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("Preferences"), [&settings, &prompter](QWidget* parent) {
        TFrmSetupC window(settings, prompter, parent);
        window.move(settings.CallerLeft, settings.CallerTop);
        window.exec();
    });
}

} // namespace zentora::gui
