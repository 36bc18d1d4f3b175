/*
 * Lets the user move a test from one client to another using two client/test grid pairs. The upper
 * pair shows the data module's shared client and test tables. The lower pair uses the window's own
 * cursors, clients2_ and tests2_, opened on the same "Clients" and "Test" tables, so the two pairs
 * can sit on different records. When a client row changes, its tests are scoped to that client and
 * the cursor goes to the last test. Move, delete and view go through core actions, and all four
 * models are refreshed afterwards. Closing stores the upper client's record number and releases
 * the scope, the filter and the second cursors, once only.
 */
#include "gui/clients/switch_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/session_log.h"
#include "core/app/settings.h"
#include "core/clients/client_actions.h"
#include "core/clients/data_entry_rules.h"
#include "core/clients/switch_test.h"
#include "core/data/data_module.h"
#include "core/data/table_model.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/test_entry_window.h"
#include "gui/data/data_grid.h"
#include "gui/data/form_helpers.h"
#include "gui/data/window_placement.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace zentora::gui {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// Gives an empty string when the cursor is not on a row, so callers need not check eof first.
QString Trimmed(const DataTable& table, const QString& field) {
    return OnARow(table) ? table.text(field).trimmed() : QString();
}

// Puts a client cursor on the remembered record, else on its first client.
void GoToRemembered(DataTable& clients, int recno) {
    // Record numbers start at 1. A stored 0, or 500 in a 300-record table, goes straight to the
    // first client.
    if (recno >= 1 && quint32(recno) <= clients.recordCount()) {
        clients.goTo(quint32(recno));
        // A remembered client outside the order's view (filtered out) falls back to the first.
        if (clients.eof())
            clients.first();
    } else {
        clients.first();
    }
}

} // namespace

// Every step after openTables needs open tables. If opening fails, ready_ stays false and the
// window is left unbuilt; callers check ready() before exec.
TFrmSwitch::TFrmSwitch(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent), dm_(dm), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("FrmSwitch"));
    setWindowTitle(QStringLiteral("Browse Employees"));
    form_.build(this);
    WriteSessionLog(QStringLiteral("Open Client / Test Switch window gBMode=") +
                    settings_.FileCode);
    openTables();
    if (!ready_)
        return;
    buildGrids();
    applyColours();
    connectControls();
    resize(startingSize());
    PlaceWindow(this, request.callerPosition);
    form_.clients[0]->setFocus();
    // Sets up the Del button for the upper client list, which has focus at the start, before any
    // focus event arrives.
    setActiveList(QStringLiteral("C1"));
}

TFrmSwitch::~TFrmSwitch() {
    // closeTables returns at once if done() has already run it.
    closeTables();
    // The lower models read cursors that are members: let them go before the members do.
    for (std::size_t i = 0; i < 2; ++i) {
        for (DataGrid* grid : {form_.clients[i], form_.tests[i]})
            grid->setTableModel(nullptr);
        delete clientModels_[i];
        delete testModels_[i];
    }
}

// --- building ----------------------------------------------------------------------------

void TFrmSwitch::openTables() {
    // The second cursors copy the folder and commit mode of the module's tables before they open,
    // so both pairs read and write the same files in the same way.
    clients2_.setFolder(settings_.DataFolder);
    tests2_.setFolder(settings_.DataFolder);
    clients2_.setFullCommit(dm_.TableClient.fullCommit());
    tests2_.setFullCommit(dm_.TableTest.fullCommit());
    // Without the module's tables open, the upper pair has nothing to show, so ready_ stays false.
    if (!dm_.TableClient.isOpen() || !dm_.TableTest.isOpen()) {
        prompter_.error(QStringLiteral("The client and test files are not open."));
        return;
    }
    if (!dm_.DoOpenTable(clients2_, QStringLiteral("Clients")) ||
        !dm_.DoOpenTable(tests2_, QStringLiteral("Test")))
        return;
    try {
        clients2_.setActiveTag(tags::client::NAME);
        GoToRemembered(clients2_, settings_.ClientRecno);
        tests2_.setActiveTag(tags::test::ID);
        limitTests(tests2_, clients2_);

        // The upper pair's table is shared, so any filter or scope left on it is cleared. Then
        // name order and the remembered client are restored, and the current client ID is taken
        // from that row.
        DataTable& clients = dm_.TableClient;
        clients.clearFilter();
        clients.setActiveTag(tags::client::NAME);
        clients.clearScope();
        GoToRemembered(clients, settings_.ClientRecno);
        dm_.TableTest.setActiveTag(tags::test::ID);
        settings_.CurrentClientId = Trimmed(clients, cf::ID);
        limitTests(dm_.TableTest, clients);
    } catch (const DataError& e) {
        prompter_.error(e.message());
        return;
    }
    ready_ = true;
}

void TFrmSwitch::buildGrids() {
    const auto textColumn = [](const QString& field, const char* title) {
        return TableColumn{field, QString::fromLatin1(title)};
    };
    const char* surnameTitles[] = {"Incorrect surname", "Correct surname"};
    DataTable* clientTables[] = {&dm_.TableClient, &clients2_};
    DataTable* testTables[] = {&dm_.TableTest, &tests2_};
    for (std::size_t i = 0; i < 2; ++i) {
        clientModels_[i] =
            new TableModel(*clientTables[i],
                           {textColumn(cf::SURNAME, surnameTitles[i]), textColumn(cf::NAME, "Name"),
                            textColumn(cf::SEX, "Sex"), textColumn(cf::STATUS, "Status"),
                            textColumn(cf::CODE, "Code"), textColumn(cf::CITY, "Suburb")},
                           this);
        form_.clients[i]->setTableModel(clientModels_[i]);
        form_.clients[i]->setColumnCharWidths({18, 18, 3, 6, 10, 20});
        form_.clients[i]->cellDelegate().deletedColumn = 0;

        TableColumn date = textColumn(tf::DATETEST, "Test date");
        // Dates are formatted through ShortDateText with the settings, not shown as the raw field
        // text.
        date.value = [this](const DataTable& t) {
            return QVariant(ShortDateText(settings_, t.date(tf::DATETEST)));
        };
        testModels_[i] = new TableModel(
            *testTables[i],
            {date, textColumn(tf::ABNORMAL, "Abn"), textColumn(tf::BINAURAL, "% Bin"),
             textColumn(tf::PER_LEFT, "% L"), textColumn(tf::PER_RIGHT, "% R"),
             textColumn(tf::AGE, "Age when tested")},
            this);
        form_.tests[i]->setTableModel(testModels_[i]);
        form_.tests[i]->setColumnCharWidths({12, 4, 6, 6, 6, 17});
        form_.tests[i]->cellDelegate().deletedColumn = 0;
        form_.clients[i]->showCurrentRecord();
        form_.tests[i]->showCurrentRecord();
    }
}

// Both lists of a pair side by side without scrolling, as far as the screen allows.
QSize TFrmSwitch::startingSize() const {
    // Example: grids 500 and 400 px wide ask for 940 x 680. On an available area of 1920 x 700,
    // the 95% bound is 1824 x 665, so the height drops to 665.
    QSize size = minimumSizeHint().expandedTo(
        QSize(form_.clients[0]->fullWidth() + form_.tests[0]->fullWidth() + 40, 680));
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    return size;
}

void TFrmSwitch::applyColours() {
    SetPanelColour(this, settings_.SchemePanelColour);
    SetPanelColour(form_.pairs[0], settings_.SchemeFormColour);
    for (std::size_t i = 0; i < 2; ++i)
        for (DataGrid* grid : {form_.clients[i], form_.tests[i]}) {
            // Only the upper pair's grids get the accent title colours; the lower grids keep their
            // own.
            if (i == 0)
                grid->setTitleColours(settings_.SchemeAccentColour, settings_.SchemeTextColour);
            grid->cellDelegate().palette.evenRow = settings_.SchemeWindowColour;
            grid->cellDelegate().palette.orderBackground = settings_.SchemeWindowColour;
        }
}

void TFrmSwitch::connectControls() {
    connect(form_.move, &QPushButton::clicked, this, &TFrmSwitch::BtnMoveClick);
    connect(form_.del, &QPushButton::clicked, this, &TFrmSwitch::BtnDelClick);
    // Exit goes through accept, which reaches done() and so closeTables.
    connect(form_.exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(form_.clients[0], &DataGrid::recordChanged, this, &TFrmSwitch::upperClientChanged);
    connect(form_.clients[1], &DataGrid::recordChanged, this, &TFrmSwitch::lowerClientChanged);
    for (int i = 0; i < 2; ++i) {
        connect(form_.find[std::size_t(i)], &QLineEdit::textEdited, this,
                [this, i](const QString& text) { findTyped(i, text); });
        // Double-clicking either client list views the upper pair's current test, and either test
        // list holds and views the upper test. The lower cursors play no part.
        connect(form_.clients[std::size_t(i)], &QAbstractItemView::doubleClicked, this,
                [this] { showUpperTest(false); });
        connect(form_.tests[std::size_t(i)], &QAbstractItemView::doubleClicked, this,
                [this] { showUpperTest(true); });
    }
    const std::pair<QWidget*, const char*> lists[] = {{form_.clients[0], "C1"},
                                                      {form_.tests[0], "T1"},
                                                      {form_.clients[1], "C2"},
                                                      {form_.tests[1], "T2"}};
    for (const auto& [widget, code] : lists) {
        // The listCode property links each grid to the code that setActiveList expects;
        // eventFilter reads it when the grid gains focus.
        widget->setProperty("listCode", QString::fromLatin1(code));
        widget->installEventFilter(this);
    }
}

bool TFrmSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const QString code = watched->property("listCode").toString();
        // A watched widget without the property gives an empty code and leaves the active list as
        // it was.
        if (!code.isEmpty())
            setActiveList(code);
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSwitch::setActiveList(const QString& code) {
    activeList_ = code;
    // Deleting works on the upper pair only; the button says which row it would take.
    const bool upper = code == u"C1" || code == u"T1";
    form_.del->setVisible(upper);
    form_.del->setToolTip(code == u"T1" ? QStringLiteral("Delete or undelete the selected test")
                                        : QStringLiteral("Delete or undelete the employee"));
}

// --- following the selection -------------------------------------------------------------

void TFrmSwitch::limitTests(DataTable& tests, const DataTable& clients) {
    // TestScopeFor turns the client ID into the range of that client's tests; a client cursor off
    // a row gives an empty ID. last() then puts the cursor on the final test of the range in ID
    // order.
    const TestScope scope = TestScopeFor(Trimmed(clients, cf::ID));
    tests.setScope(scope.top, scope.bottom);
    tests.last();
}

void TFrmSwitch::upperClientChanged() {
    try {
        // Runs on every upper client change, so settings_ keeps naming the client the upper pair
        // shows.
        settings_.CurrentClientId = Trimmed(dm_.TableClient, cf::ID);
        limitTests(dm_.TableTest, dm_.TableClient);
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    // The grid is redrawn even after a data error, so it follows wherever the cursor stopped.
    form_.tests[0]->showCurrentRecord();
}

void TFrmSwitch::lowerClientChanged() {
    try {
        limitTests(tests2_, clients2_);
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    form_.tests[1]->showCurrentRecord();
}

void TFrmSwitch::findTyped(int pair, const QString& text) {
    const std::size_t i = std::size_t(pair);
    // Text the search-key rules reject hides the note and moves no cursor.
    const std::optional<QString> key = SurnameSearchKey(text);
    if (!key) {
        form_.notFound[i]->hide();
        return;
    }
    DataTable& clients = pair == 0 ? dm_.TableClient : clients2_;
    try {
        const bool found = SeekOrStay(clients, *key);
        // The red note shows exactly when the seek reports no match.
        form_.notFound[i]->setVisible(!found);
        // Both lists show the same name while the upper one is searched.
        if (found && pair == 0 && SeekOrStay(clients2_, *key))
            lowerClientChanged();
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    form_.clients[i]->showCurrentRecord();
    form_.clients[1]->showCurrentRecord();
    // The seek moved the cursor directly, so the searched pair's tests are re-scoped here too.
    if (pair == 0)
        upperClientChanged();
    else
        lowerClientChanged();
}

void TFrmSwitch::refreshAll() {
    // Models are refreshed before the grids are told the current record, so row positions come
    // from fresh data.
    for (TableModel* model : {clientModels_[0], clientModels_[1], testModels_[0], testModels_[1]})
        model->refresh();
    for (std::size_t i = 0; i < 2; ++i) {
        form_.clients[i]->showCurrentRecord();
        form_.tests[i]->showCurrentRecord();
    }
}

// --- actions -----------------------------------------------------------------------------

void TFrmSwitch::BtnMoveClick() {
    // The upper test's short date goes with the request; with no test row it is empty.
    const QString date = OnARow(dm_.TableTest)
                             ? ShortDateText(settings_, dm_.TableTest.date(tf::DATETEST))
                             : QString();
    ShowOutcome(MoveTestToClient(dm_, prompter_, appClock(),
                                 {&dm_.TableTest, &dm_.TableClient, &clients2_, date}),
                prompter_);
    // Whatever the answer, both lists go back to their client's last test: the moved test now
    // shows in the lower one.
    try {
        limitTests(tests2_, clients2_);
        limitTests(dm_.TableTest, dm_.TableClient);
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    refreshAll();
}

void TFrmSwitch::BtnDelClick() {
    // With C2 or T2 active, nothing is deleted and the grids are only refreshed.
    if (activeList_ == u"C1")
        ShowOutcome(DeleteClient(dm_, prompter_, appClock()), prompter_);
    else if (activeList_ == u"T1")
        ShowOutcome(DeleteTest(dm_, prompter_, appClock(), settings_), prompter_);
    refreshAll();
}

void TFrmSwitch::showUpperTest(bool checked) {
    settings_.EntryMode = EntryModeLetter(EntryMode::View);
    settings_.CallerMode = QStringLiteral("B");
    settings_.CallerTop = y();
    settings_.CallerLeft = x();
    const QString clientId = Trimmed(dm_.TableClient, cf::ID);
    if (checked) {
        // A double-click on a test list must first hold that test. If the hold fails, the outcome
        // is shown and nothing opens.
        if (!ShowOutcome(HoldTestForViewing(dm_.TableTest, clientId), prompter_))
            return;
    } else if (!TestInView(dm_.TableTest)) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No Test to Edit"));
        return;
    }
    settings_.CurrentClientId = clientId;
    settings_.CurrentClientName = ClientDisplayName(Trimmed(dm_.TableClient, cf::NAME),
                                                    Trimmed(dm_.TableClient, cf::SURNAME));
    {
        // The view window is a modal child built and destroyed inside this block, before the held
        // test is released.
        TFrmTeAddC window({EntryMode::View, clientId, settings_.CurrentClientName, pos()}, dm_,
                          settings_, prompter_, this);
        window.exec();
    }
    // Ends the hold taken above only when a test list started it.
    if (checked)
        EndRecordEdit(dm_.TableTest);
    refreshAll();
}

// --- closing -----------------------------------------------------------------------------

void TFrmSwitch::done(int result) {
    // closeTables runs before Qt finishes closing, whatever the result.
    closeTables();
    QDialog::done(result);
}

void TFrmSwitch::closeTables() {
    if (closed_)
        return;
    closed_ = true;
    DataTable& clients = dm_.TableClient;
    // Only a window that opened fully stores the client position. It stores 0 when the upper
    // cursor is off a row, and GoToRemembered later treats 0 as the first client.
    if (ready_) {
        const quint32 recno = OnARow(clients) ? clients.recNo() : 0;
        settings_.ClientRecno = int(recno);
        SaveWorkstationSettings(settings_, settings_.WorkstationIniPath);
        WriteSessionLog(QStringLiteral("Close Client Browse window Recno=") +
                        QString::number(recno));
    }
    try {
        // Data errors while releasing are ignored, so the second cursors below are still closed.
        if (dm_.TableTest.isOpen())
            dm_.TableTest.clearScope();
        if (clients.isOpen())
            clients.clearFilter();
    } catch (const DataError&) {
    }
    clients2_.close();
    tests2_.close();
}

// --- registration -------------------------------------------------------------------------

void RegisterSwitchWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("SwitchTest"), [&settings, &prompter](QWidget* parent) {
        // With no data module, the registered entry does nothing.
        if (!DM)
            return;
        // Without a parent, the caller position saved in the settings places the window.
        const QPoint caller =
            parent ? parent->pos() : QPoint(settings.CallerLeft, settings.CallerTop);
        TFrmSwitch window({EntryMode::View, {}, {}, caller}, *DM, settings, prompter, parent);
        // A window whose tables failed to open is dropped without being shown.
        if (window.ready())
            window.exec();
    });
}

} // namespace zentora::gui
