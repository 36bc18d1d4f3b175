// The lookup windows, the switch window and the untag window on a demo folder, offscreen.
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/data_entry_rules.h"
#include "core/clients/lookup_lists.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/table_model.h"
#include "gui/app/window_registry.h"
#include "gui/clients/lookup_window.h"
#include "gui/clients/switch_window.h"
#include "gui/clients/untag_window.h"
#include "gui/data/data_grid.h"
#include "tests/support/foreign_lock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;
using testsupport::ForeignLock;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// Looks up a child widget by object name and type, and stops the whole test run with qFatal when
// it is missing, so callers can use the result without a null check.
template <typename T> T* Child(QWidget* window, const char* name) {
    auto* widget = window->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// Closes every modal window other than `keep` as it comes up, and counts them.
class ModalCloser : public QObject {
public:
    // Checks for a modal window every 10 ms through the timer, which fires only while an event
    // loop runs, such as the loop inside a modal window's exec.
    explicit ModalCloser(QWidget* keep) : keep_(keep) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // lastClosed_ keeps the same modal from being counted again on later ticks while its
            // reject is still taking effect. The QPointer turns null if that widget is destroyed.
            // A modal that is not a QDialog is counted but left open.
            if (modal && modal != keep_ && modal != lastClosed_) {
                ++opened;
                lastClosed_ = modal;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        timer_.start(10);
    }
    // Number of distinct modal widgets seen so far, not counting keep_.
    int opened = 0;

private:
    // Modal that is never counted or closed. When it is null, every modal that comes up is
    // counted.
    QWidget* keep_;
    QPointer<QWidget> lastClosed_;
    // Owned by the closer, so polling stops when the closer goes out of scope.
    QTimer timer_;
};

} // namespace

// The demo folder is generated once in initTestCase and is not generated again for each test. The
// data module, settings and prompter are rebuilt in init. As a result, rows a test changes on disk
// are what the following tests open.
class RegisterWindowsTest : public QObject {
    Q_OBJECT

private:
    // Holds the demo folder. QTemporaryDir deletes the folder when the fixture is destroyed.
    QTemporaryDir dir;
    Settings settings;
    ScriptedPrompter prompter;
    // Owned here. init also sets the global DM to it, and cleanup clears DM again.
    std::unique_ptr<TDM> dm;

    // Returns only once the window is really on screen, because the tests click inside it straight
    // away. The caller owns the window, and it is destroyed at the end of the caller's scope.
    std::unique_ptr<TFrmLookup> openLookup(LookupKind kind) {
        auto window = std::make_unique<TFrmLookup>(kind, EntryRequest{}, *dm, settings, prompter);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("window not shown");
        return window;
    }
    // Rows of a grid as the key column shows them.
    static QStringList keys(DataGrid* grid) {
        // The model may load rows lazily, so all batches are fetched first. Otherwise rowCount
        // would count only the rows loaded so far.
        QStringList out;
        auto* model = grid->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }
    // Scans record numbers from 1 up to recordCount and leaves the client table on the last record
    // it visited. It returns 0 when no surname matches, because record numbers start at 1.
    quint32 clientRecno(const QString& surname) {
        DataTable& t = dm->TableClient;
        for (quint32 r = 1; r <= t.recordCount(); ++r) {
            t.goTo(r);
            if (t.text(cf::SURNAME).trimmed() == surname)
                return r;
        }
        return 0;
    }
    // Opens a separate Test table on the same folder, so the data module's TableTest keeps its
    // position and scope. The count covers the rows within the ID-tag scope that TestScopeFor
    // gives for this client identifier.
    qint64 testCount(const QString& id) {
        DataTable t(TableId::Test, QStringLiteral("count"));
        t.setFolder(dir.path());
        t.open();
        t.setActiveTag(tags::test::ID);
        const TestScope scope = TestScopeFor(id);
        t.setScope(scope.top, scope.bottom);
        return t.countInScope();
    }

private slots:
    // Runs once before all tests: 30 demo clients with 3 tests each, written into the temporary
    // folder.
    void initTestCase() {
        QVERIFY(dir.isValid());
        DemoOptions options;
        options.clients = 30;
        options.testsPerClient = 3;
        GenerateDemoData(dir.path(), options);
    }

    // Each test starts from default settings pointed at the demo folder and from an empty
    // prompter. The tables must open before any window is built.
    void init() {
        settings = Settings();
        settings.ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(settings, dir.path());
        ApplyColourScheme(settings);
        prompter.clear();
        setAppPrompter(&prompter);
        dm = std::make_unique<TDM>(settings, prompter);
        DM = dm.get();
        QVERIFY(dm->mOpenDbf());
        // Removed after the tables are opened, so each test starts with no settings file.
        // groupDefaultIsWrittenOnlyWhenChanged relies on this to see whether a window wrote the
        // file.
        QFile::remove(settings.SystemFilePath);
    }

    void cleanup() {
        // DM is cleared together with the module, so no later test sees a pointer to a destroyed
        // module.
        dm.reset();
        DM = nullptr;
        setAppPrompter(nullptr);
    }

    // ---- lookup windows

    void eachListShowsItsOwnColumnsAndControls() {
        // titles is compared with the grid's header texts joined by '|'. search is whether the
        // search box is enabled, print is whether a print button exists, and defaults is how many
        // default boxes are present.
        struct Case {
            LookupKind kind;
            const char* caption;
            const char* titles; // joined by "|"
            bool search;
            bool print;
            int defaults;
        };
        const Case cases[] = {
            {LookupKind::Groups, "Browse Groups", "Group|Description|Active|Owner", true, true, 1},
            {LookupKind::Sites, "Browse Sites", "Name|Site ID|Active|Tag", true, false, 2},
            {LookupKind::Testers, "Browse Testers", "NAME|Tag", true, false, 3},
            {LookupKind::RecallReasons, "Browse Recall Reasons", "Reason for recall|Active", false,
             false, 0},
        };
        // Each case gets its own window, which is destroyed at the end of the iteration.
        for (const Case& c : cases) {
            auto window = openLookup(c.kind);
            QCOMPARE(window->windowTitle(), QLatin1String(c.caption));
            auto* grid = Child<DataGrid>(window.get(), "DBGrid1");
            QStringList titles;
            for (int i = 0; i < grid->model()->columnCount(); ++i)
                titles << grid->model()->headerData(i, Qt::Horizontal).toString();
            QCOMPARE(titles.join(u'|'), QLatin1String(c.titles));
            QCOMPARE(window->form().search->isEnabled(), c.search);
            QCOMPARE(window->form().print != nullptr, c.print);
            int defaults = 0;
            // defaults can hold null slots. Only the boxes that exist are counted, so Sites gives
            // 2.
            for (QLineEdit* box : window->form().defaults)
                defaults += box ? 1 : 0;
            QCOMPARE(defaults, c.defaults);
            // Lets pending events run before focus is checked. Focus is on the search box when
            // search is enabled, and on the grid otherwise; for RecallReasons that is the grid.
            QApplication::processEvents();
            QCOMPARE(window->focusWidget(),
                     c.search ? static_cast<QWidget*>(window->form().search) : window->form().grid);
        }
    }

    void newRowReachesTheTableOnSaveAndASiteBecomesTheDefault() {
        auto window = openLookup(LookupKind::Sites);
        DataTable& sites = dm->TableSite;
        const quint32 before = sites.recordCount();
        QTest::mouseClick(window->form().add, Qt::LeftButton);
        QCOMPARE(window->form().pages->currentWidget(), window->form().editPanel);
        QVERIFY(window->editing());
        // Add only switches to the edit page. No record is appended until Save.
        QCOMPARE(sites.recordCount(), before);
        // A new row starts with tag data -1 and no tag picture.
        QCOMPARE(window->form().tag->currentData().toInt(), -1);
        QVERIFY(window->form().tagPicture->pixmap().isNull());
        QVERIFY(window->form().checks.at(fields::site::ACTIVE)->isChecked());
        QTest::keyClicks(window->form().lines.at(fields::site::SITE), QStringLiteral("harbour"));
        // The site name is shown in upper case as it is typed, so "harbour" reads "HARBOUR".
        QCOMPARE(window->form().lines.at(fields::site::SITE)->text(), QStringLiteral("HARBOUR"));
        QTest::keyClicks(window->form().lines.at(fields::site::SITE_ID), QStringLiteral("h9"));
        // Choosing combo index 3 shows a picture, and the saved record later holds TAG 3.
        window->form().tag->setCurrentIndex(3);
        QVERIFY(!window->form().tagPicture->pixmap().isNull());
        QTest::mouseClick(window->form().save, Qt::LeftButton);
        QVERIFY(!window->editing());
        QCOMPARE(sites.recordCount(), before + 1);
        QVERIFY(keys(window->form().grid).contains(QStringLiteral("HARBOUR")));
        // Saving a site also makes it the default site. Both the name and the upper-cased
        // identifier go into the settings.
        QCOMPARE(settings.DefSite, QStringLiteral("HARBOUR"));
        QCOMPARE(settings.DefSiteID, QStringLiteral("H9"));
        QCOMPARE(window->form().defaults[0]->text(), QStringLiteral("HARBOUR"));
        // The new record is appended, so its record number is the old count plus one.
        sites.goTo(before + 1);
        QCOMPARE(int(sites.number(QStringLiteral("TAG"))), 3);
        // Exit writes the shared settings file.
        QTest::mouseClick(window->form().exit, Qt::LeftButton);
        // A fresh Settings object is loaded from the file, which proves the default reached disk
        // and was not only kept in memory.
        Settings reread;
        InitSettingsDefaults(reread, dir.path());
        QVERIFY(LoadSystemSettings(reread, settings.SystemFilePath));
        QCOMPARE(reread.DefSite, QStringLiteral("HARBOUR"));
    }

    void editingRefusesToCloseAndCancelAsksFirst() {
        auto window = openLookup(LookupKind::RecallReasons);
        DataTable& recalls = dm->TableRecall;
        const quint32 before = recalls.recordCount();
        QTest::mouseClick(window->form().add, Qt::LeftButton);
        // While a row is being edited, closing is refused with a hint to use Save or Cancel.
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(prompter.lastText(), QStringLiteral("Use Save or Cancel keys"));
        window->reject(); // Escape
        QVERIFY(window->isVisible());
        // The answer is queued before the click, and the Cancel confirmation consumes it. With No,
        // editing goes on.
        prompter.answer(PromptButton::No);
        QTest::mouseClick(window->form().cancel, Qt::LeftButton);
        QCOMPARE(prompter.lastText(), QStringLiteral("Are you sure you want to cancel ?"));
        QVERIFY(window->editing());
        prompter.answer(PromptButton::Yes);
        // With Yes, editing ends, the grid page returns and no record has been added. After that,
        // close works.
        QTest::mouseClick(window->form().cancel, Qt::LeftButton);
        QVERIFY(!window->editing());
        QCOMPARE(window->form().pages->currentWidget(), window->form().grid);
        QCOMPARE(recalls.recordCount(), before);
        window->close();
        QVERIFY(!window->isVisible());
    }

    void inactiveEntriesListFirstAndAreFoundWithoutTheirFlag() {
        auto window = openLookup(LookupKind::Groups);
        // Make the group on the last row inactive through the window.
        auto* grid = window->form().grid;
        const QStringList before = keys(grid);
        QVERIFY(before.size() >= 2);
        const QString last = before.last();
        // Clicking and then double-clicking the last row opens that group for editing.
        const QModelIndex lastRow = grid->model()->index(before.size() - 1, 0);
        grid->scrollTo(lastRow);
        const QPoint at = grid->visualRect(lastRow).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(window->editing());
        QCOMPARE(window->form().lines.at(fields::group::GROUP)->text(), last);
        window->form().checks.at(fields::group::ACTIVE)->setChecked(false);
        QTest::mouseClick(window->form().save, Qt::LeftButton);
        // Once the group is saved as inactive, it moves to the top of the list.
        QCOMPARE(keys(grid).first(), last);

        // Typed without the flag letter, lower case: found although inactive.
        QTest::keyClicks(window->form().search, last.left(3).toLower());
        QCOMPARE(grid->tableModel()->table().text(fields::group::GROUP).trimmed(), last);
        QCOMPARE(grid->currentIndex().row(), 0);
        QVERIFY(window->form().notFound->isHidden());
        window->form().search->clear();
        // A string that matches nothing shows the not-found label and leaves the current row at 0.
        QTest::keyClicks(window->form().search, QStringLiteral("QQQ"));
        QVERIFY(!window->form().notFound->isHidden());
        QCOMPARE(grid->currentIndex().row(), 0);
    }

    void rowHeldElsewhereIsNotOpened() {
        auto window = openLookup(LookupKind::Testers);
        DataTable& testers = dm->TableTester;
        QVERIFY(!testers.eof());
        // Holds a lock on the tester row the table is on; locked() confirms it is held before Edit
        // is clicked. Edit is then refused with the locked message, and the grid page stays.
        ForeignLock other(dir.path(), TableId::Tester, testers.recNo());
        QVERIFY(other.locked());
        QTest::mouseClick(window->form().edit, Qt::LeftButton);
        QVERIFY(!window->editing());
        QCOMPARE(prompter.lastText(), LockedByAnotherUserMessage());
        QCOMPARE(window->form().pages->currentWidget(), window->form().grid);
    }

    void groupDefaultIsWrittenOnlyWhenChanged() {
        {
            // Opening and closing without changing anything must leave no settings file behind.
            auto window = openLookup(LookupKind::Groups);
            window->close();
        }
        QVERIFY(!QFile::exists(settings.SystemFilePath));
        auto window = openLookup(LookupKind::Groups);
        auto* grid = window->form().grid;
        keys(grid);
        // Row 1 becomes the current row, and Set default copies it into the first default box.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        const QString chosen = grid->model()->index(1, 0).data().toString();
        QTest::mouseClick(window->form().setDefault, Qt::LeftButton);
        QCOMPARE(window->form().defaults[0]->text(), chosen);
        window->close();
        Settings reread;
        InitSettingsDefaults(reread, dir.path());
        QVERIFY(LoadSystemSettings(reread, settings.SystemFilePath));
        // The group default is stored truncated to 12 characters. A 15-character group name reads
        // back as its first 12.
        QCOMPARE(reread.DefaultWorkGroup, chosen.left(12));
    }

    void printShowsTheGroupListAndComesBackToTheRow() {
        int opened = 0;
        // The list window walks the group table; the lookup window must find its row again.
        RegisterWindow(QStringLiteral("ListGroups"), [this, &opened](QWidget*) {
            ++opened;
            dm->TableGroup.setActiveTagPosition(0);
            dm->TableGroup.last();
        });
        auto window = openLookup(LookupKind::Groups);
        auto* grid = window->form().grid;
        keys(grid);
        grid->setCurrentIndex(grid->model()->index(2, 0));
        const quint32 at = dm->TableGroup.recNo();
        QTest::mouseClick(window->form().print, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(dm->TableGroup.recNo(), at);
        QCOMPARE(dm->TableGroup.activeTagPosition(), 1);
        QCOMPARE(grid->currentIndex().row(), 2);
        UnregisterWindow(QStringLiteral("ListGroups"));
        // With the registration removed, Print reports through the prompter that the List Groups
        // window cannot be built.
        QTest::mouseClick(window->form().print, Qt::LeftButton);
        QCOMPARE(prompter.lastText(), WindowNotBuiltText(QStringLiteral("List Groups")));
    }

    // ---- switch window

    void movedTestListsUnderTheReceivingClient() {
        DataTable& clients = dm->TableClient;
        // The first client in name order is the sender. ClientRecno makes the switch window open
        // on that client.
        clients.setActiveTag(tags::client::NAME);
        clients.first();
        const quint32 from = clients.recNo();
        const QString fromId = clients.text(cf::ID).trimmed();
        settings.ClientRecno = int(from);
        const qint64 fromCount = testCount(fromId);

        TFrmSwitch window(EntryRequest{}, *dm, settings, prompter);
        QVERIFY(window.ready());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Browse Employees"));
        // The upper list is "C1" and shows Delete. Giving focus to the lower clients grid makes
        // the active list "C2" and hides Delete.
        QCOMPARE(window.activeList(), QStringLiteral("C1"));
        QVERIFY(window.form().del->isVisible());
        auto* upperTests = window.form().tests[0];
        auto* lowerClients = window.form().clients[1];
        auto* lowerTests = window.form().tests[1];
        QCOMPARE(upperTests->model()->rowCount(), int(fromCount));
        // The last test of the client is the one selected.
        QCOMPARE(upperTests->currentIndex().row(), int(fromCount) - 1);
        keys(lowerClients);
        // Row 1 is chosen, and the check below requires it to be a different client from the
        // sender. The lower test grid follows the receiving client.
        lowerClients->setCurrentIndex(lowerClients->model()->index(1, 0));
        const QString toId = window.receivingClients().text(cf::ID).trimmed();
        QVERIFY(!toId.isEmpty() && toId != fromId);
        const qint64 toCount = testCount(toId);
        QCOMPARE(lowerTests->model()->rowCount(), int(toCount));
        lowerClients->setFocus();
        QCOMPARE(window.activeList(), QStringLiteral("C2"));
        QVERIFY(!window.form().del->isVisible());

        upperTests->setCurrentIndex(upperTests->model()->index(0, 0));
        // Selecting row 0 of the upper test grid makes that test current in TableTest. Its date is
        // kept to find the test again after the move.
        const QDate moved = dm->TableTest.date(tf::DATETEST);
        // Queued for the confirmation question, whose text must begin "Move test performed on ".
        prompter.answer(PromptButton::Yes);
        QTest::mouseClick(window.form().move, Qt::LeftButton);
        QVERIFY(prompter.texts().join(u'|').startsWith(QStringLiteral("Move test performed on ")));
        // The move changes the counts on disk by one on each side, and both test grids show the
        // new counts.
        QCOMPARE(testCount(fromId), fromCount - 1);
        QCOMPARE(testCount(toId), toCount + 1);
        QCOMPARE(upperTests->model()->rowCount(), int(fromCount - 1));
        QCOMPARE(lowerTests->model()->rowCount(), int(toCount + 1));
        // In date order among the receiving client's tests.
        QDate previous;
        bool seen = false;
        for (int r = 0; r < lowerTests->model()->rowCount(); ++r) {
            // makeCurrent moves the receiving test table to row r. Its dates must never decrease,
            // and the moved test's date must appear among them.
            lowerTests->tableModel()->makeCurrent(r);
            const QDate date = window.receivingTests().date(tf::DATETEST);
            QVERIFY(!previous.isValid() || previous <= date);
            previous = date;
            seen = seen || date == moved;
        }
        QVERIFY(seen);
        // Accepting stores the sender's record number back into ClientRecno, closes the receiving
        // client table and clears the scope on TableTest.
        window.accept();
        QCOMPARE(settings.ClientRecno, int(dm->TableClient.recNo()));
        QVERIFY(!window.receivingClients().isOpen());
        QVERIFY(!dm->TableTest.hasScope());
    }

    void movingToAClientWithoutIdentifierIsRefused() {
        DataTable& clients = dm->TableClient;
        clients.setActiveTag(tags::client::NAME);
        // The last client in name order has its identifier emptied and saved. The test then moves
        // from the first client to this one.
        clients.last();
        const quint32 blank = clients.recNo();
        clients.edit();
        clients.setText(cf::ID, QString());
        clients.post();
        clients.first();
        const QString fromId = clients.text(cf::ID).trimmed();
        const qint64 fromCount = testCount(fromId);
        settings.ClientRecno = int(clients.recNo());

        TFrmSwitch window(EntryRequest{}, *dm, settings, prompter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* lowerClients = window.form().clients[1];
        // Maps the blank client's record number to its row in the lower grid, and the check
        // requires the row to be found.
        const int row = lowerClients->tableModel()->rowOf(blank);
        QVERIFY(row >= 0);
        lowerClients->setCurrentIndex(lowerClients->model()->index(row, 0));
        // The empty scope: a client without identifier lists no test.
        QCOMPARE(window.form().tests[1]->model()->rowCount(), 0);
        // No answer is queued, and the refusal message is expected with the sender's test count
        // unchanged.
        QTest::mouseClick(window.form().move, Qt::LeftButton);
        QVERIFY(prompter.lastText().startsWith(
            QStringLiteral("The receiving employee has no client identifier")));
        QCOMPARE(testCount(fromId), fromCount);
    }

    void upperSearchMovesBothListsAndSaysNotFound() {
        TFrmSwitch window(EntryRequest{}, *dm, settings, prompter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DataTable& clients = dm->TableClient;
        // The last client's surname is the search target. The table is then moved back to the
        // first client, so a match has to come from the search.
        clients.last();
        const QString surname = clients.text(cf::SURNAME).trimmed();
        clients.first();
        // The lower-case four-letter prefix moves both the upper client table and the receiving
        // clients to a matching surname.
        QTest::keyClicks(window.form().find[0], surname.left(4).toLower());
        QVERIFY(clients.text(cf::SURNAME).trimmed().startsWith(surname.left(4)));
        QVERIFY(window.receivingClients().text(cf::SURNAME).trimmed().startsWith(surname.left(4)));
        QVERIFY(window.form().notFound[0]->isHidden());
        const quint32 at = clients.recNo();
        // The box is not cleared, so "qqqq" is added to the prefix and nothing matches. The
        // not-found label shows, and the current client stays where it was.
        QTest::keyClicks(window.form().find[0], QStringLiteral("qqqq"));
        QVERIFY(!window.form().notFound[0]->isHidden());
        QCOMPARE(clients.recNo(), at);
    }

    // ---- untag window

    void untagReportsClientsHeldElsewhere() {
        // Three clients with tag 7, one of them held by another workstation.
        DataTable& clients = dm->TableClient;
        std::vector<quint32> tagged;
        // Records 1 to 3 are given tag 7, and the lock below holds the second of them.
        for (quint32 r = 1; r <= 3; ++r) {
            clients.goTo(r);
            clients.edit();
            clients.setNumber(cf::TAG, 7);
            clients.post();
            tagged.push_back(r);
        }
        ForeignLock other(dir.path(), TableId::Client, tagged[1]);
        QVERIFY(other.locked());

        TFrmUntag window(*dm, settings, prompter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Untag Employees"));
        QCOMPARE(window.form().tag->itemText(0), QStringLiteral("No tag"));
        // Index 0 is "No tag", so combo index 7 selects tag 7 among the 10 entries.
        QCOMPARE(window.form().tag->count(), 10);
        window.form().tag->setCurrentIndex(7);
        // After Start the button hides, Close reads "Exit", the gauge reaches 100, and the summary
        // counts 2 untagged and 1 held.
        QTest::mouseClick(window.form().start, Qt::LeftButton);
        QVERIFY(window.form().start->isHidden());
        QCOMPARE(window.form().close->text(), QStringLiteral("Exit"));
        QCOMPARE(window.form().gauge->value(), 100);
        QVERIFY(window.form().count->text().startsWith(QStringLiteral("Number untagged: 2\n1 ")));
        QVERIFY(prompter.lastText().contains(QStringLiteral("held by another workstation")));
        // The chosen tag stayed in this workstation's control record.
        QCOMPARE(int(dm->TableControl.number(fields::control::INTEGER2)), 7);
        window.accept();
        // Only the locked record keeps tag 7; the other two now read 0.
        for (quint32 r : tagged) {
            clients.goTo(r);
            QCOMPARE(TagNumber(clients.text(cf::TAG)), r == tagged[1] ? 7 : 0);
        }
    }

    void deletedListOpensThePreview() {
        // A null keep means every modal is counted. The closer rejects the preview from inside its
        // own event loop, so ShowDeletedRecordList returns. Exactly one modal must come up, and
        // the prompter must show no message.
        ModalCloser closer(nullptr);
        ShowDeletedRecordList(*dm, settings, prompter, nullptr);
        QCOMPARE(closer.opened, 1);
        QVERIFY(prompter.shown.empty());
    }
};

// Creates the application object and runs the test slots in declaration order, with init and
// cleanup around each one.
QTEST_MAIN(RegisterWindowsTest)
#include "register_windows_test.moc"
