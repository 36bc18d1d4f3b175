/*
 * Builds the main window from MainMenuLayout and sends each item, by name, through runMenuItem.
 * There the master password is checked, built-in actions and help files are handled, and any other
 * item sets calling context in Settings and opens its window. After such a window the data module
 * is asked for damaged indexes, which are rebuilt, and the window refreshes the practice name, the
 * audiometer panel and the colours. The position is loaded at start and saved once on close.
 */
#include "gui/app/main_window.h"

#include "core/app/passwords.h"
#include "core/version.h"
#include "gui/app/about_box.h"
#include "gui/app/help_files.h"
#include "gui/app/main_menu.h"
#include "gui/app/window_registry.h"
#include "gui/data/reindex_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Also applied again each time the window is activated.
constexpr QSize kMainSize(790, 560);
constexpr int kNoticeMilliseconds = 10000;

// Settings fields the opener sets before a window opens, by menu item.
void setCallingContext(Settings& s, const QString& name) {
    // Maps a menu item to Settings members, reached through member pointers, and the value each
    // gets. For example, "Purge" sets UtilityMode to "M" and CallerMode to "D".
    static const QHash<QString, std::vector<std::pair<QString Settings::*, const char*>>> context =
        {
            {QStringLiteral("DataEntry"), {{&Settings::FileCode, "CL"}}},
            {QStringLiteral("BrowseClients"),
             {{&Settings::CallerMode, "M"}, {&Settings::FileCode, "CU"}}},
            {QStringLiteral("BrowseTests"),
             {{&Settings::FileCode, "TE"}, {&Settings::CallerMode, "M"}}},
            {QStringLiteral("Backup"), {{&Settings::UtilityMode, "B"}}},
            {QStringLiteral("Reindex"),
             {{&Settings::UtilityMode, "M"}, {&Settings::CallerMode, "M"}}},
            {QStringLiteral("Purge"),
             {{&Settings::UtilityMode, "M"}, {&Settings::CallerMode, "D"}}},
            {QStringLiteral("Groups"), {{&Settings::LookupCaller, "N"}}},
            {QStringLiteral("RecallReasons"), {{&Settings::LookupCaller, "N"}}},
        };
    // A name absent from the map gives an empty list, so nothing is set.
    for (const auto& [field, value] : context.value(name))
        s.*field = QString::fromLatin1(value);
}

const QHash<QString, QString>& helpFiles() {
    // Menu item names mapped to the help files opened from the data folder.
    static const QHash<QString, QString> files = {
        {QStringLiteral("HelpSetup"), QStringLiteral("Setup.HLP")},
        {QStringLiteral("HelpManual"), QStringLiteral("Manual.hlp")},
        {QStringLiteral("HelpBrowse"), QStringLiteral("Browse.HLP")},
        {QStringLiteral("HelpReport"), QStringLiteral("Report.HLP")},
        {QStringLiteral("HelpAudiometer"), QStringLiteral("Audiometer.HLP")},
    };
    return files;
}

} // namespace

TFrmMain::TFrmMain(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), settings_(settings), dm_(dm), prompter_(prompter) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Zentora"));
    // By default the desktop opener; help and What's New both open through this member.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QWidget(central);
    top->setObjectName(QStringLiteral("PanelTop"));
    top->setAutoFillBackground(true);
    // top_ must be set before applyColours(), which reads its palette.
    top_ = top;
    applyColours();
    auto* topLayout = new QHBoxLayout(top);
    dataEntry_ = new QToolButton(top);
    dataEntry_->setObjectName(QStringLiteral("SpeedButtonDataEntry"));
    dataEntry_->setText(QStringLiteral(" Data entry"));
    dataEntry_->setToolTip(QStringLiteral("Enter or modify Employees and Test data"));
    connect(dataEntry_, &QToolButton::clicked, this,
            [this] { runMenuItem(QStringLiteral("DataEntry")); });
    topLayout->addWidget(dataEntry_);
    topLayout->addStretch();
    layout->addWidget(top);
    practice_ = new QLabel(central);
    practice_->setObjectName(QStringLiteral("LblPractice"));
    practice_->setAlignment(Qt::AlignCenter);
    QFont font = practice_->font();
    font.setPointSize(font.pointSize() + 8);
    font.setBold(true);
    practice_->setFont(font);
    layout->addStretch();
    layout->addWidget(practice_);
    layout->addStretch();
    setCentralWidget(central);

    // The menu and status bar must exist before refreshPracticeAndWhatsNew(), which uses the
    // WhatsNew action and panels_[1].
    buildMenu();
    buildStatusBar();
    resize(kMainSize);
    // On a first run the window goes to the top left corner; otherwise it goes to the saved
    // position.
    if (settings_.FirstRun)
        move(0, 0);
    else
        move(LoadWindowPosition(settings_.WorkstationIniPath, QStringLiteral("Main")));
    refreshPracticeAndWhatsNew();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::buildMenu() {
    for (const auto& menu : MainMenuLayout()) {
        QMenu* m = menuBar()->addMenu(menu.caption);
        // For example, "&File" gives the object name "MenuFile".
        m->setObjectName(QStringLiteral("Menu") + QString(menu.caption).remove(u'&'));
        // A window-wide shortcut drops the menu down by making its title the menu bar's active
        // action.
        auto* drop = new QShortcut(menu.shortcut, this);
        connect(drop, &QShortcut::activated, this,
                [this, m] { menuBar()->setActiveAction(m->menuAction()); });
        for (const auto& item : menu.items) {
            if (item.separatorBefore)
                m->addSeparator();
            QAction* action = m->addAction(item.caption);
            action->setObjectName(item.name);
            action->setShortcut(item.shortcut);
            // The name is copied so the lambda holds its own string, not a reference into the
            // static table.
            const QString name = item.name;
            connect(action, &QAction::triggered, this, [this, name] { runMenuItem(name); });
            actions_.insert(item.name, action);
            // Looked up by runMenuItem to decide whether the master password is asked.
            masterItems_.insert(item.name, item.masterPassword);
        }
    }
}

void TFrmMain::buildStatusBar() {
    const char* names[] = {"PanelMaker", "PanelAudiometer", "PanelNode"};
    // Panel 0 names the program, panel 1 shows the audiometer and panel 2 the network node.
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QString::fromLatin1(names[i]));
        statusBar()->addWidget(panels_[i]);
    }
    panels_[0]->setText(QStringLiteral(" Zentora Audio - hearing conservation records"));
    panels_[2]->setText(QStringLiteral(" Network node = ") + settings_.ComputerName);
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const int w = width();
    // A width of 790 gives panels of 395, 197 and 177, the last being 790 / 4 minus 20.
    panels_[0]->setFixedWidth(w / 2);
    panels_[1]->setFixedWidth(w / 4);
    panels_[2]->setFixedWidth(w / 4 - 20);
}

void TFrmMain::paintEvent(QPaintEvent* event) {
    const QString audiometer = QStringLiteral(" Audiometer=") + settings_.CurrentAudio;
    // The current audiometer is re-read on every paint; the label is set only when its text
    // differs.
    if (panels_[1]->text() != audiometer)
        panels_[1]->setText(audiometer);
    QMainWindow::paintEvent(event);
}

void TFrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Activation changes both when the window gains and when it loses focus; only gaining triggers
    // the refresh.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivated();
}

void TFrmMain::onActivated() {
    // Returning to the main window restores its size and title and re-reads settings that a closed
    // window may have changed.
    resize(kMainSize);
    setWindowTitle(QStringLiteral("Zentora"));
    refreshPracticeAndWhatsNew();
    ApplyDateFormat(settings_);
}

void TFrmMain::applyColours() {
    QPalette palette = top_->palette();
    palette.setColor(QPalette::Window, settings_.SchemeWindowColour);
    top_->setPalette(palette);
}

void TFrmMain::refreshPracticeAndWhatsNew() {
    // A label here shows "&" as it is: no doubling needed.
    practice_->setText(settings_.Licencee.trimmed());
    // The What's New item shows only while Whatsnew.txt exists in the data folder.
    actions_.value(QStringLiteral("WhatsNew"))
        ->setVisible(QFileInfo::exists(dataFile(QStringLiteral("Whatsnew.txt"))));
    panels_[1]->setText(QStringLiteral(" Audiometer=") + settings_.CurrentAudio);
}

void TFrmMain::ResetCoord() {
    // Records the main window's position in Settings before a window opens.
    settings_.CallerTop = y();
    settings_.CallerLeft = x();
    refreshPracticeAndWhatsNew();
}

QString TFrmMain::dataFile(const QString& name) const {
    return ResolveDataFile(settings_.DataFolder, name);
}

void TFrmMain::runMenuItem(const QString& name) {
    statusBar()->clearMessage();
    // Names not in masterItems_ count as false, so only flagged items ask; a failed check ends
    // here.
    if (masterItems_.value(name) && !CheckPassword(AccessLevel::Master, settings_, prompter_))
        return;
    // Built-in actions and help files come first. Any other name is treated as a window and gets
    // calling context and the index rebuild afterwards.
    if (name == u"Exit") {
        close();
    } else if (name == u"Statistics") {
        showStatistics();
    } else if (name == u"About") {
        showAbout();
    } else if (name == u"WhatsNew") {
        openWhatsNew();
    } else if (helpFiles().contains(name)) {
        openHelp(helpFiles().value(name));
    } else {
        setCallingContext(settings_, name);
        ResetCoord();
        // Both open TFrmReindex modally, not through the window registry.
        if (name == u"Reindex" || name == u"Purge")
            openIndexWindow(settings_.CallerMode);
        else
            openWindow(name);
        rebuildDamagedIndexes();
        // A window may have changed what the main window shows (the audiometer, the practice,
        // the colour scheme).
        refreshPracticeAndWhatsNew();
        applyColours();
    }
}

// The rebuild deletes the index file first: only when no other workstation has the table.
bool TFrmMain::tableFreeForRebuild(const QString& code) {
    const TableSpec* table = TableSpecForCode(code);
    // An unknown code is skipped without a message.
    if (!table)
        return false;
    DataTable probe(table->id, QStringLiteral("probe"));
    probe.setFolder(settings_.DataFolder);
    // Exclusive opening fails while another workstation has the table, and that failure is the
    // sign the rebuild must wait.
    probe.setAccess(DataTable::Access::Exclusive);
    try {
        probe.open();
    } catch (const DataError&) {
        prompter_.error(QStringLiteral("The index of ") + table->fileName +
                        QStringLiteral(" is damaged. It is rebuilt when no other workstation "
                                       "has the table open, at the next start at the latest."));
        return false;
    }
    // Closed again so the reindex window can open the table itself.
    probe.close();
    return true;
}

// An index found damaged while a window worked is rebuilt once that window has closed, the
// way the start-up rebuilds a missing one. Should another workstation hold the table, the
// rebuild reports it and the next start tries again.
void TFrmMain::rebuildDamagedIndexes() {
    const QStringList codes = dm_.TakeDamagedIndexCodes();
    if (codes.isEmpty())
        return;
    // The data module's tables stay closed during the rebuilds and are reopened even when every
    // code was skipped.
    dm_.mCloseDbf();
    for (const QString& code : codes) {
        if (!tableFreeForRebuild(code))
            continue;
        // Set for each code before the modal reindex window runs.
        settings_.UtilityMode = QStringLiteral("R");
        settings_.RebuildTableCode = code;
        TFrmReindex window(settings_, dm_, prompter_, this);
        window.exec();
    }
    dm_.mOpenDbf();
}

void TFrmMain::openWindow(const QString& name) {
    // An unregistered name shows a notice for ten seconds, with the action's caption when one
    // exists, else the name.
    if (OpenRegisteredWindow(name, this))
        return;
    const QAction* action = actions_.value(name);
    statusBar()->showMessage(WindowNotBuiltText(action ? action->text() : name),
                             kNoticeMilliseconds);
}

void TFrmMain::openIndexWindow(const QString& callerMode) {
    Q_UNUSED(callerMode);
    TFrmReindex window(settings_, dm_, prompter_, this);
    window.exec();
}

void TFrmMain::openHelp(const QString& file) {
    OpenHelpFile(settings_.DataFolder, file, prompter_, openUrl);
}

void TFrmMain::openWhatsNew() {
    const QString path = dataFile(QStringLiteral("Whatsnew.txt"));
    // The file is checked first so a missing one gives a clear error instead of a failed open.
    if (!QFileInfo::exists(path)) {
        prompter_.error(QStringLiteral("File \"Whatsnew.txt\" cannot be found"));
        return;
    }
    openUrl(QUrl::fromLocalFile(path));
}

void TFrmMain::showStatistics() {
    prompter_.inform(dm_.DataFileStatistics());
}

void TFrmMain::showAbout() {
    TFrmAbout about(settings_, this);
    about.exec();
}

void TFrmMain::bringForward() {
    // A minimized window is restored first so that raising it makes it visible.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    // closing_ makes the position save and the data close happen once, however often close is
    // requested; the close is always accepted.
    if (!closing_) {
        closing_ = true;
        SaveWindowPosition(settings_.WorkstationIniPath, QStringLiteral("Main"), pos());
        dm_.mCloseDbf();
    }
    event->accept();
}

} // namespace zentora::gui
