/*
 * Exercises the main client and test data window. It lists clients in one grid and the current
 * client's tests in another, alongside an audiogram, page tabs, a tag panel and a print panel. The
 * demo folder of 80 clients with three tests each is generated once for the run, while each case
 * rebuilds the settings, the data module and the window. The window reaches the program-wide
 * settings, prompter and DM pointer, so init() points those at the case's objects. Child windows
 * opened modally would block a case, so ModalCloser polls for them, counts them and rejects them.
 * ForeignLock holds record locks that the window then cannot take.
 */
#include "core/app/passwords.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/audiometry/test_encoding.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/table_model.h"
#include "gui/clients/data_entry_form.h"
#include "gui/clients/data_entry_window.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/data/data_grid.h"
#include "gui/reports/print_panel.h"
#include "tests/support/foreign_lock.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;

namespace {

const QString kFolderTemplate = QStringLiteral("datain");

// Closes every modal window other than the data entry window as it comes up, and counts them.
class ModalCloser : public QObject {
public:
    // Every 10 ms the timer checks the active modal widget. A new one other than keep is counted,
    // passed to onOpen and, if it is a dialog, rejected. lastClosed_ keeps a widget that is still
    // closing from being counted twice, and as a QPointer it clears itself once that widget is
    // destroyed. The timer fires only while an event loop runs, such as the one inside a modal
    // exec().
    explicit ModalCloser(QWidget* keep) : keep_(keep) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != keep_ && modal != lastClosed_) {
                ++opened;
                lastClosed_ = modal;
                if (onOpen)
                    onOpen(modal);
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        timer_.start(10);
    }
    // Number of distinct modal widgets seen since construction.
    int opened = 0;
    // Called with each new modal widget before it is rejected, so a test can read state as it
    // stood while the child window was open.
    std::function<void(QWidget*)> onOpen;

private:
    // Never counted and never closed.
    QWidget* keep_;
    QPointer<QWidget> lastClosed_;
    QTimer timer_;
};

} // namespace

// All cases share the one generated folder. Clients and tests that one case adds, or records it
// deletes, are still there for the cases after it.
class DataEntryWindowTest : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run; the demo data is generated into it once.
    QTemporaryDir dir;
    // The windows this one opens work on the program's own settings, prompter and data module.
    Settings& settings = appSettings();
    ScriptedPrompter prompter;
    std::unique_ptr<TDM> dm;
    // Destroyed in cleanup() before the data module it works on.
    std::unique_ptr<TFrmDataIn> window;

    // Searches below the data window only, so controls of modal child windows cannot be found
    // through it.
    template <typename T> T* child(const QString& name) const {
        auto* widget = window->findChild<T*>(name);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    DataGrid* clientGrid() const { return child<DataGrid>(QStringLiteral("DBGridClient")); }
    DataGrid* testGrid() const { return child<DataGrid>(QStringLiteral("DbGridTest")); }
    QLineEdit* surnameSearch() const { return child<QLineEdit>(QStringLiteral("EditSurname")); }
    QLineEdit* nameSearch() const { return child<QLineEdit>(QStringLiteral("EditName")); }
    QLabel* surnameSearchLabel() const { return child<QLabel>(QStringLiteral("LabelSurname")); }
    QComboBox* orderChoice() const { return child<QComboBox>(QStringLiteral("cboSequence")); }
    QFrame* tagPanel() const { return child<QFrame>(QStringLiteral("PanelGetTag")); }
    QComboBox* tag1Combo() const { return child<QComboBox>(QStringLiteral("cboTag1")); }
    QComboBox* tag2Combo() const { return child<QComboBox>(QStringLiteral("cboTag2")); }
    QLabel* tagIndicator1() const { return child<QLabel>(QStringLiteral("PanelTag1")); }
    QLabel* tagIndicator2() const { return child<QLabel>(QStringLiteral("PanelTag2")); }
    QTabWidget* pages() const { return child<QTabWidget>(QStringLiteral("PageControl")); }
    QTabWidget* testPages() const { return child<QTabWidget>(QStringLiteral("PageControlTest")); }
    PrintPanel* printPanel() const { return child<PrintPanel>(QStringLiteral("PanelPrntest")); }
    QFrame* buttonPanel() const { return child<QFrame>(QStringLiteral("PanelButtons")); }
    ReadOnlyAudiogram* chart() const {
        return child<ReadOnlyAudiogram>(QStringLiteral("ImageAudiogram"));
    }
    QTextEdit* interpretation() const {
        return child<QTextEdit>(QStringLiteral("DBRichEditInterpretation"));
    }
    // Looks up field-bound edits by the object names that ClientFieldObjectName and
    // TestFieldObjectName build from a field name.
    QLineEdit* clientField(const QString& field) const {
        return child<QLineEdit>(ClientFieldObjectName(field));
    }
    QLineEdit* testField(const QString& field) const {
        return child<QLineEdit>(TestFieldObjectName(field));
    }
    QLineEdit* airBox(Ear ear, int frequency) const {
        return child<QLineEdit>(AirBoxObjectName(ear, frequency));
    }
    QLabel* verdictText(Ear ear) const {
        return child<QLabel>(ear == Ear::Left ? QStringLiteral("VerdictLeft")
                                              : QStringLiteral("VerdictRight"));
    }

    DataTable& clients() { return dm->TableClient; }
    DataTable& tests() { return dm->TableTest; }

    // An empty EntryRequest leaves the starting client to settings, such as a preset ClientRecno.
    // Waiting for exposure lets the grids get real sizes before their cell colours are grabbed.
    void openWindow() {
        window = std::make_unique<TFrmDataIn>(EntryRequest{}, *dm, settings, prompter);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Tests of a client counted on a cursor of our own.
    int testCount(const QString& id) {
        DataTable t(TableId::Test, QStringLiteral("count"));
        t.setFolder(dir.path());
        t.open();
        t.setActiveTag(QStringLiteral("ID"));
        t.setScope(id, id);
        return static_cast<int>(t.countInScope());
    }

    // Grabs the viewport and reads the pixel at the cell's horizontal centre, two pixels below its
    // top edge.
    QColor cellColour(DataGrid* grid, int row, int column) {
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(rect.center().x(), rect.top() + 2);
    }

    int currentRow(DataGrid* grid) { return grid->currentIndex().row(); }

private slots:
    // Generated once for every case in the run.
    void initTestCase() {
        QVERIFY(dir.isValid());
        DemoOptions options;
        options.clients = 80;
        options.testsPerClient = 3;
        GenerateDemoData(dir.path(), options);
    }

    // forgetPages clears the page the window remembers between openings. The program prompter and
    // the global DM are pointed at this case's objects before the tables open.
    void init() {
        settings = Settings();
        InitSettingsDefaults(settings, dir.path());
        ApplyColourScheme(settings);
        prompter.clear();
        TFrmDataIn::forgetPages();
        setAppPrompter(&prompter);
        dm = std::make_unique<TDM>(settings, prompter);
        DM = dm.get();
        QVERIFY(dm->mOpenDbf());
    }

    // Destroys the window first, then the data module, then unsets the program prompter.
    void cleanup() {
        window.reset();
        dm.reset();
        setAppPrompter(nullptr);
    }

    // Opening selects the first client row, loads that client's tests, selects the last of them
    // and draws it. The chart matches a fresh DecodeTest of the current test record.
    void opensOnTheFirstClientWithItsTests() {
        openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral(" - Client and Test data"));
        QVERIFY(window->width() >= 790 && window->height() >= 560);
        QCOMPARE(window->minimumSize(), QSize(790, 560));
        QCOMPARE(currentRow(clientGrid()), 0);
        QVERIFY(dm->ShowClientTypeName);
        QCOMPARE(orderChoice()->currentText(), QStringLiteral("Name"));
        QCOMPARE(surnameSearchLabel()->text(), QStringLiteral("Surname"));
        const QString id = clients().text(QStringLiteral("ID"));
        QCOMPARE(settings.CurrentClientId, id);
        QCOMPARE(testGrid()->model()->rowCount(), testCount(id));
        // The last test of the client is selected and drawn.
        QCOMPARE(currentRow(testGrid()), testCount(id) - 1);
        ThresholdSet expected;
        DecodeTest(tests(), expected);
        QCOMPARE(chart()->thresholds(), expected);
        QCOMPARE(testField(QStringLiteral("DATETEST"))->text(),
                 ShortDateText(settings, tests().date(QStringLiteral("DATETEST"))));
        QCOMPARE(clientField(QStringLiteral("CITY"))->text(),
                 clients().text(QStringLiteral("CITY")).trimmed());
        QCOMPARE(clientGrid()->model()->headerData(8, Qt::Horizontal).toString(),
                 QStringLiteral("Recall"));
        // Column 8, Recall, is a check column, so its cells answer the check state role.
        QCOMPARE(clientGrid()->model()->index(0, 8).data(Qt::CheckStateRole).isValid(), true);
    }

    // At the least size no caption, box or button is squeezed below what it needs, on any page.
    void nothingIsSqueezedAtTheLeastSize() {
        openWindow();
        window->resize(window->minimumSize());
        // Every pair of main page and test sub-page, six in all, is laid out at the least size.
        // Each visible label, check box or button is then compared with its minimum size hint.
        for (int page : {0, 1}) {
            for (int sub : {0, 1, 2}) {
                pages()->setCurrentIndex(page);
                testPages()->setCurrentIndex(sub);
                window->layout()->activate();
                QApplication::processEvents();
                for (QWidget* w : window->findChildren<QWidget*>()) {
                    const bool captioned = qobject_cast<QCheckBox*>(w) ||
                                           qobject_cast<QLabel*>(w) ||
                                           qobject_cast<QAbstractButton*>(w);
                    if (!captioned || !w->isVisible())
                        continue;
                    QVERIFY2(w->width() >= w->minimumSizeHint().width() &&
                                 w->height() >= w->minimumSizeHint().height(),
                             qPrintable(w->objectName() + u' ' +
                                        QString::fromLatin1(w->metaObject()->className())));
                }
            }
        }
    }

    // Moving the grid's current row moves the client table to that row's record. The test grid,
    // the test cursor, the chart and the air boxes all reload with it.
    void chartAndTestListFollowTheSelection() {
        openWindow();
        auto* grid = clientGrid();
        for (int row : {1, 5, 17}) {
            grid->setCurrentIndex(grid->model()->index(row, 1));
            const QString id = clients().text(QStringLiteral("ID"));
            QCOMPARE(clients().recNo(), clientGrid()->tableModel()->recnoAt(row));
            QCOMPARE(settings.CurrentClientId, id);
            QCOMPARE(testGrid()->model()->rowCount(), testCount(id));
            QCOMPARE(tests().text(QStringLiteral("ID")), id);
            ThresholdSet expected;
            DecodeTest(tests(), expected);
            QCOMPARE(chart()->thresholds(), expected);
            QCOMPARE(airBox(Ear::Left, 4)->text(), expected.airAt(Ear::Left, 4));
        }
        // Picking an older test redraws it.
        auto* testView = testGrid();
        // Only a client with two or more tests has an older test at row 0 to pick.
        if (testView->model()->rowCount() > 1) {
            testView->setCurrentIndex(testView->model()->index(0, 0));
            ThresholdSet expected;
            DecodeTest(tests(), expected);
            QCOMPARE(chart()->thresholds(), expected);
            QCOMPARE(tests().recNo(), testView->tableModel()->recnoAt(0));
        }
    }

    // Under each order, typed text moves the client table to the first key beginning with it, and
    // the search label names that order. The given-name box shows only under Name order.
    void searchAsYouTypeUnderEachOrder() {
        openWindow();
        // A client in the middle gives the texts to type.
        clients().setActiveTag(QStringLiteral("NAME"));
        clients().first();
        // Skipping 40 from the first client lands on the 41st in name order. The loop then moves
        // on past any surname that keyClicks cannot type, and that client supplies the search
        // texts.
        clients().skip(40);
        // Key clicks type plain letters only.
        const auto typeable = [](const QString& text) {
            return std::all_of(text.begin(), text.end(),
                               [](QChar c) { return c.unicode() < 128 && c.isLetter(); });
        };
        while (!typeable(clients().text(QStringLiteral("SURNAME")).trimmed()))
            clients().next();
        const QString surname = clients().text(QStringLiteral("SURNAME")).trimmed();
        const QString name = clients().text(QStringLiteral("NAME")).trimmed();
        const QString status = clients().text(QStringLiteral("STATUS")).trimmed();
        const QString group = clients().text(QStringLiteral("GROUP")).trimmed();
        const QString id = clients().text(QStringLiteral("ID")).trimmed();
        clients().first();

        struct Case {
            QString order;
            QString typed;
            QString field;
            QString label;
        };
        const QList<Case> cases = {
            {QStringLiteral("Name"), surname.left(3).toLower(), QStringLiteral("SURNAME"),
             QStringLiteral("Surname")},
            {QStringLiteral("Status"), status, QStringLiteral("STATUS"), QStringLiteral("Status")},
            {QStringLiteral("Group"), group.left(2), QStringLiteral("GROUP"),
             QStringLiteral("Group")},
            {QStringLiteral("ID"), id, QStringLiteral("ID"), QStringLiteral("ID")},
            {QStringLiteral("Recall"), QStringLiteral("N"), QStringLiteral("RECALL_YES"),
             QStringLiteral("Recall")},
        };
        for (const auto& c : cases) {
            window->setOrderChoice(c.order);
            QCOMPARE(surnameSearchLabel()->text(), c.label);
            QCOMPARE(nameSearch()->isVisible(), c.order == u"Name");
            surnameSearch()->clear();
            QTest::keyClicks(surnameSearch(), c.typed);
            QVERIFY2(clients().text(c.field).trimmed().toUpper().startsWith(c.typed.toUpper()),
                     qPrintable(c.order));
            // The grid shows the record the table stands on.
            QCOMPARE(clientGrid()->tableModel()->recnoAt(currentRow(clientGrid())),
                     clients().recNo());
            QCOMPARE(settings.CurrentClientId, clients().text(QStringLiteral("ID")));
        }

        // Name order: surname and given name together find the very client.
        window->setOrderChoice(QStringLiteral("Name"));
        // setText fills the surname without searching; only the given-name keys drive the search
        // that pins the exact client.
        surnameSearch()->setText(surname);
        nameSearch()->clear();
        QTest::keyClicks(nameSearch(), name);
        QCOMPARE(clients().text(QStringLiteral("SURNAME")).trimmed(), surname);
        QCOMPARE(clients().text(QStringLiteral("NAME")).trimmed(), name);

        // A text no key begins with: "Not Found" beside the box, the record stays, and the
        // keys typed after it still land in the box (no message box takes them).
        const quint32 before = clients().recNo();
        prompter.clear();
        auto* notFound = window->findChild<QLabel*>(QStringLiteral("LblNotFound"));
        QVERIFY(!notFound->isVisible());
        surnameSearch()->clear();
        QTest::keyClicks(surnameSearch(), QStringLiteral("~ab"));
        QCOMPARE(surnameSearch()->text(), QStringLiteral("~ab"));
        QVERIFY(notFound->isVisible());
        QCOMPARE(notFound->text(), QStringLiteral("Not Found"));
        QVERIFY(prompter.shown.empty());
        // One beep per character that fails to match, so three for "~ab", and no message box to
        // take the keys away from the box.
        QCOMPARE(prompter.beeps, 3);
        QCOMPARE(clients().recNo(), before);
        // Finding a client again takes the note away.
        surnameSearch()->setText(surname);
        nameSearch()->clear();
        QTest::keyClicks(nameSearch(), name);
        QVERIFY(!notFound->isVisible());
        // Searching for the same client leads back to the record held before the failed search.
        QCOMPARE(clients().recNo(), before);

        // The Name field with an empty Surname field only beeps.
        prompter.clear();
        surnameSearch()->clear();
        QTest::keyClicks(nameSearch(), QStringLiteral("a"));
        QCOMPARE(prompter.beeps, 1);
        QVERIFY(prompter.shown.empty());
        QCOMPARE(clients().recNo(), before);

        // A title click selects its order and sets the choice; other titles do nothing.
        auto* header = clientGrid()->horizontalHeader();
        // Emitting the header's signal has the same effect as clicking the title. STATUS maps to
        // the Status order without moving the record; CITY has no order, so the tag stays.
        emit header->sectionClicked(clientGrid()->columnOf(QStringLiteral("STATUS")));
        QCOMPARE(orderChoice()->currentText(), QStringLiteral("Status"));
        QCOMPARE(clients().activeTag(), QStringLiteral("STATUS"));
        QCOMPARE(clients().recNo(), before);
        emit header->sectionClicked(clientGrid()->columnOf(QStringLiteral("CITY")));
        QCOMPARE(clients().activeTag(), QStringLiteral("STATUS"));
    }

    // Opening the tag panel starts editing the client record and disables the grid. Activating the
    // second combo closes the panel, posts the record and re-enables the grid. Index 2 of the
    // first combo is stored as tag number 2 and index 4 of the second as mark D, and both
    // indicators show their captions.
    void tagPanelSetsBothTags() {
        openWindow();
        auto* grid = clientGrid();
        grid->setCurrentIndex(grid->model()->index(3, 1));
        const quint32 recno = clients().recNo();
        window->BtnTagClick();
        QVERIFY(tagPanel()->isVisible());
        QVERIFY(!grid->isEnabled());
        QVERIFY(clients().isEditing());
        tag1Combo()->setCurrentIndex(2);
        tag2Combo()->setCurrentIndex(4);
        // Setting the index does not close the panel by itself; the activated signal, as sent by a
        // user's pick, does.
        emit tag2Combo()->activated(4);
        QVERIFY(!tagPanel()->isVisible());
        QVERIFY(grid->isEnabled());
        QVERIFY(!clients().isEditing());
        QCOMPARE(clients().recNo(), recno);
        QCOMPARE(TagNumber(clients().text(QStringLiteral("TAG"))), 2);
        QCOMPARE(clients().text(QStringLiteral("MARK")).trimmed(), QStringLiteral("D"));
        QCOMPARE(tagIndicator1()->text(), QStringLiteral("Medical referral"));
        QCOMPARE(tagIndicator2()->text(), QStringLiteral("Hearing loss claim"));
        QVERIFY(tagIndicator2()->isVisible());

        // Escape closes the open tag panel, not the window; with the panel shut it does nothing.
        window->BtnTagClick();
        QVERIFY(tagPanel()->isVisible());
        // Escape cancels the edit the panel started instead of closing the window.
        QTest::keyClick(tag1Combo(), Qt::Key_Escape);
        QVERIFY(!tagPanel()->isVisible());
        QVERIFY(!clients().isEditing());
        QTest::keyClick(surnameSearch(), Qt::Key_Escape);
        QVERIFY(window->isVisible());

        // "No tag" clears both and hides the indicators.
        window->BtnTagClick();
        tag1Combo()->setCurrentIndex(0);
        tag2Combo()->setCurrentIndex(0);
        // closeTagPanel with both combos on index 0 stores tag 0 and hides both indicators.
        window->closeTagPanel();
        QCOMPARE(TagNumber(clients().text(QStringLiteral("TAG"))), 0);
        QVERIFY(!tagIndicator1()->isVisible());
        QVERIFY(!tagIndicator2()->isVisible());
    }

    // One button toggles deletion and words its question by the record's state. Deleting marks the
    // client in place, keeps it current and paints its surname cell navy (0,0,128) while the name
    // cell stays red; undeleting the same row turns the surname cell red again.
    void deletingAndUndeletingPaintTheNavyCell() {
        openWindow();
        auto* grid = clientGrid();
        grid->setCurrentIndex(grid->model()->index(2, 1));
        const quint32 recno = clients().recNo();
        const int surname = grid->columnOf(QStringLiteral("SURNAME"));
        const QString id = clients().text(QStringLiteral("ID"));
        const int tests = testCount(id);

        prompter.answer(PromptButton::Yes);
        window->BtnDelClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("Delete this Employee?"));
        QVERIFY(clients().isDeleted());
        QCOMPARE(clients().recNo(), recno);
        QCOMPARE(currentRow(grid), 2);
        QCOMPARE(cellColour(grid, 2, surname), QColor(0, 0, 128));
        QCOMPARE(cellColour(grid, 2, grid->columnOf(QStringLiteral("NAME"))), QColor(255, 0, 0));
        // The deleted client keeps its tests, still listed under it.
        QCOMPARE(testGrid()->model()->rowCount(), tests);
        // Moving off keeps the navy cell on the deleted row.
        grid->setCurrentIndex(grid->model()->index(4, 1));
        QCOMPARE(cellColour(grid, 2, surname), QColor(0, 0, 128));

        grid->setCurrentIndex(grid->model()->index(2, 1));
        prompter.answer(PromptButton::Yes);
        window->BtnDelClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("Un-Delete this Employee?"));
        QVERIFY(!clients().isDeleted());
        QCOMPARE(cellColour(grid, 2, surname), QColor(255, 0, 0));

        // Test page: the test's date cell, and the SAP line only for a made deletion.
        settings.SAP = true;
        window->setPage(TFrmDataIn::TestPage);
        auto* testView = testGrid();
        const int row = currentRow(testView);
        prompter.answer(PromptButton::Yes);
        window->BtnDelClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("Delete this Test?"));
        QVERIFY(dm->TableTest.isDeleted());
        QCOMPARE(cellColour(testView, row, 0), QColor(0, 0, 128));
        QFile sap(dir.path() + QStringLiteral("/SAP.txt"));
        QVERIFY(sap.open(QIODevice::ReadOnly));
        const QByteArray line =
            "\"D\",\"" + clients().text(QStringLiteral("SURNAME")).trimmed().toLatin1() + "\",\"" +
            clients().text(QStringLiteral("NAME")).trimmed().toLatin1() + "\"\r\n";
        QCOMPARE(sap.readAll(), line);
        sap.close();
        prompter.answer(PromptButton::Yes);
        window->BtnDelClick();
        QVERIFY(!dm->TableTest.isDeleted());
        QVERIFY(sap.open(QIODevice::ReadOnly));
        QCOMPARE(sap.readAll(), line);
        sap.close();
        // Removes the file so later cases start without it.
        QFile::remove(sap.fileName());
    }

    // Choosing the test page hides an open print panel. Closing the window stores its page where
    // it outlives the window, saves the current client as ClientRecno, drops the test table's
    // scope and clears ShowClientTypeName. A new window then reopens on the same page, sub-page
    // and client.
    void pagesAreRememberedAndHideThePrintPanel() {
        openWindow();
        window->BtnPrintClick();
        QVERIFY(printPanel()->isVisible());
        window->setPage(TFrmDataIn::TestPage);
        QVERIFY(!printPanel()->isVisible());
        testPages()->setCurrentIndex(TFrmDataIn::InterpretationPage);
        window->close();
        window.reset();
        QCOMPARE(TFrmDataIn::rememberedPage(), int(TFrmDataIn::TestPage));
        QVERIFY(settings.ClientRecno >= 1);
        QVERIFY(!dm->TableTest.hasScope());
        QVERIFY(!dm->ShowClientTypeName);
        openWindow();
        QCOMPARE(pages()->currentIndex(), int(TFrmDataIn::TestPage));
        QCOMPARE(testPages()->currentIndex(), int(TFrmDataIn::InterpretationPage));
        QCOMPARE(clients().recNo(), static_cast<quint32>(settings.ClientRecno));
    }

    // The left verdict label shows the text EarVerdict gives for the test's AIRNORM_L field.
    void verdictTextsFollowTheTest() {
        openWindow();
        window->setPage(TFrmDataIn::TestPage);
        const QString left = tests().text(QStringLiteral("AIRNORM_L"));
        QCOMPARE(verdictText(Ear::Left)->text(), EarVerdict(left).text);
        // The interpretation editor holds a non-null text, which may still be empty.
        QVERIFY(!interpretation()->toPlainText().isNull());
    }

    // While another lock holds the client record, Edit shows the locked message with one beep,
    // opens no child window and keeps the button panel. The tag panel does not open either,
    // because tagging edits the record. Once the lock is gone, the client window opens in E mode.
    // A locked test on the test page gives the same message.
    void lockedRecordsGiveTheMessageAndNothingOpens() {
        openWindow();
        ModalCloser closer(window.get());
        auto* grid = clientGrid();
        grid->setCurrentIndex(grid->model()->index(6, 1));
        {
            testsupport::ForeignLock other(dir.path(), TableId::Client, clients().recNo());
            QVERIFY(other.locked());
            prompter.clear();
            window->BtnEditClick();
            QCOMPARE(prompter.lastText(), QStringLiteral("This record is locked by another "
                                                         "user\ntry again later\n"));
            QCOMPARE(prompter.beeps, 1);
            QCOMPARE(closer.opened, 0);
            QVERIFY(buttonPanel()->isVisible());

            // The tag panel does not open on a locked row either.
            window->BtnTagClick();
            QVERIFY(!tagPanel()->isVisible());
            QVERIFY(grid->isEnabled());
        }
        // Free again: the client window opens.
        QString modeAtOpening;
        // Records EntryMode at the moment the child window appears.
        closer.onOpen = [&](QWidget*) { modeAtOpening = settings.EntryMode; };
        window->BtnEditClick();
        QCOMPARE(closer.opened, 1);
        QCOMPARE(modeAtOpening, QStringLiteral("E"));

        window->setPage(TFrmDataIn::TestPage);
        {
            testsupport::ForeignLock other(dir.path(), TableId::Test, tests().recNo());
            QVERIFY(other.locked());
            prompter.clear();
            window->BtnEditClick();
            QCOMPARE(prompter.lastText(), QStringLiteral("This record is locked by another "
                                                         "user\ntry again later\n"));
            QCOMPARE(closer.opened, 1);
        }
    }

    // Editing a test not dated today, with NedP set to Y, asks for the master password. A wrong
    // one opens nothing. The set password typed in lower case opens the test window, so the check
    // ignores case. The current client's ID and display name are placed in settings.
    void testOfAnotherDayNeedsTheMasterPassword() {
        openWindow();
        ModalCloser closer(window.get());
        window->setPage(TFrmDataIn::TestPage);
        QVERIFY(tests().date(QStringLiteral("DATETEST")) != QDate::currentDate());
        settings.NedP = QStringLiteral("Y");
        // Minimal cost keeps hashing the password fast.
        SetPasswordHashCost(PasswordHashCost::Minimal);
        SetPassword(settings, PasswordKind::Master, QStringLiteral("BOSS"));
        prompter.answerPassword(QStringLiteral("WRONG"));
        window->BtnEditClick();
        QCOMPARE(closer.opened, 0);
        prompter.answerPassword(QStringLiteral("boss"));
        window->BtnEditClick();
        QCOMPARE(closer.opened, 1);
        QCOMPARE(settings.CurrentClientId, clients().text(QStringLiteral("ID")));
        QCOMPARE(settings.CurrentClientName,
                 ClientDisplayName(clients().text(QStringLiteral("NAME")),
                                   clients().text(QStringLiteral("SURNAME"))));

        // A client without tests: nothing to edit.
        prompter.clear();
        clients().append();
        clients().setText(QStringLiteral("SURNAME"), QStringLiteral("AAAAB"));
        clients().setText(QStringLiteral("ID"), QStringLiteral("AAA99999"));
        clients().post();
        // Brings the grid to the table's current record, so the newly posted client has a row to
        // search to.
        clientGrid()->showCurrentRecord();
        window->setOrderChoice(QStringLiteral("Name"));
        QTest::keyClicks(surnameSearch(), QStringLiteral("AAAAB"));
        QCOMPARE(testGrid()->model()->rowCount(), 0);
        window->BtnEditClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("No test to edit!"));
        QCOMPARE(closer.opened, 1);
    }

    // With ViewReport on, the print panel targets the preview. Each of the three report buttons
    // hides the panel before running its report. Each report opens a QPrintPreviewDialog that
    // ModalCloser rejects, and the selected test stays the same throughout.
    void printPanelRunsTheReportsToThePreview() {
        settings.ViewReport = true;
        openWindow();
        clientGrid()->setCurrentIndex(clientGrid()->model()->index(10, 1));
        window->setPage(TFrmDataIn::TestPage);
        auto* testView = testGrid();
        QVERIFY(testView->model()->rowCount() > 0);
        testView->setCurrentIndex(testView->model()->index(0, 0));
        const quint32 test = tests().recNo();
        window->BtnPrintClick();
        QVERIFY(printPanel()->isVisible());
        QCOMPARE(printPanel()->target(), ReportTarget::Preview);
        // Created after the panel is shown, so it counts only the report previews.
        ModalCloser closer(window.get());
        QStringList titles;
        closer.onOpen = [&titles](QWidget* modal) {
            titles << QString::fromLatin1(modal->metaObject()->className());
        };
        for (auto* button : {printPanel()->audiogramButton(), printPanel()->lossButton(),
                             printPanel()->reportCardButton()}) {
            window->BtnPrintClick();
            button->click();
            QVERIFY(!printPanel()->isVisible()); // gone before the report ran
            QCOMPARE(tests().recNo(), test);
            QCOMPARE(testGrid()->tableModel()->recnoAt(currentRow(testView)), test);
        }
        QCOMPARE(closer.opened, 3);
        QVERIFY2(prompter.shown.empty(), qPrintable(prompter.texts().join(u'|')));
        QCOMPARE(titles.count(QStringLiteral("QPrintPreviewDialog")), 3);
        window->BtnPrintClick();
        printPanel()->closeButton()->click();
        QVERIFY(!printPanel()->isVisible());
    }

    // A saved test that shifts is flagged at once; making it the reference re-flags the tests.
    void shiftsAreFlaggedAndFollowTheReference() {
        openWindow();
        auto* grid = clientGrid();
        // Picks the first client with at least two tests, so both a reference and a later test
        // exist.
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            grid->setCurrentIndex(grid->model()->index(row, 1));
            if (testCount(clients().text(QStringLiteral("ID"))) >= 2)
                break;
        }
        window->setPage(TFrmDataIn::TestPage);
        auto* shiftLine = child<QLabel>(QStringLiteral("LabelShift"));
        auto* tests = testGrid();
        const int before = tests->model()->rowCount();
        QVERIFY(before >= 2);
        QCOMPARE(tests->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Shift"));
        // Row 0, the client's first test, carries the Ref mark.
        QCOMPARE(tests->model()->index(0, 1).data().toString(), QStringLiteral("Ref"));

        // Much worse hearing everywhere, typed and saved in the test window.
        const auto addShiftedTest = [&] {
            QTimer typist;
            int saves = 0;
            connect(&typist, &QTimer::timeout, this, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                // Skips ticks before the test window appears and after its one save.
                if (!modal || modal == window.get() || saves > 0)
                    return;
                auto* save = modal->findChild<QPushButton*>(QStringLiteral("saveButton"));
                if (!save)
                    return;
                for (int slot = 1; slot <= kSlotCount; ++slot)
                    if (auto* box =
                            modal->findChild<QLineEdit*>(QStringLiteral("airBox%1").arg(slot)))
                        box->setText(QStringLiteral("70"));
                ++saves;
                save->click();
            });
            typist.start(20);
            prompter.answer(PromptButton::Yes).answer(PromptButton::Yes);
            window->BtnAddClick();
            typist.stop();
            return saves;
        };
        QCOMPARE(addShiftedTest(), 1);
        QCOMPARE(tests->model()->rowCount(), before + 1);
        QCOMPARE(currentRow(tests), before);
        QCOMPARE(tests->model()->index(before, 1).data().toString(), QStringLiteral("Shift"));
        QVERIFY2(
            shiftLine->text().contains(QStringLiteral("Significant threshold shift, left ear")),
            qPrintable(shiftLine->text()));
        QVERIFY(!shiftLine->text().contains(QStringLiteral("Proposed")));

        // A retest that shifts again confirms it: the retest is proposed as the new reference.
        QCOMPARE(addShiftedTest(), 1);
        const int retest = before + 1;
        QCOMPARE(currentRow(tests), retest);
        QCOMPARE(tests->model()->index(retest, 1).data().toString(), QStringLiteral("Shift"));
        for (const QString& ear : {QStringLiteral("left"), QStringLiteral("right")})
            QVERIFY2(shiftLine->text().contains(
                         QStringLiteral("Proposed as the new reference of the %1 ear (shift "
                                        "confirmed by a retest)")
                             .arg(ear)),
                     qPrintable(shiftLine->text()));

        // Accepting it for the left ear only: the right ear keeps the first reference.
        prompter.clear();
        prompter.answer(PromptButton::Yes);
        // The left-ear action asks a question naming the left ear. Yes makes the retest the left
        // reference, while the right ear still shifts against the first test, so the retest keeps
        // Shift and row 0 keeps Ref. The history gains one left-ear entry with its reason.
        child<QAction>(QStringLiteral("ActReferenceLeft"))->trigger();
        QVERIFY2(prompter.lastText().contains(QStringLiteral("the left ear")),
                 qPrintable(prompter.texts().join(u'|')));
        for (const QString& line : {QStringLiteral("Reference audiogram of the left ear"),
                                    QStringLiteral("Significant threshold shift, right ear")})
            QVERIFY2(shiftLine->text().contains(line), qPrintable(shiftLine->text()));
        // The right ear's shift outweighs the reference mark.
        QCOMPARE(tests->model()->index(retest, 1).data().toString(), QStringLiteral("Shift"));
        QCOMPARE(tests->model()->index(0, 1).data().toString(), QStringLiteral("Ref"));
        auto history = ReferenceHistory(dir.path(), settings.CurrentClientId.trimmed());
        QCOMPARE(history.size(), 1u);
        QCOMPARE(history.back().ear, Ear::Left);
        QCOMPARE(history.back().reason, QStringLiteral("shift confirmed by a retest"));

        // Both ears on the first shifted test: nothing before it is judged, the retest no longer
        // shifts against it.
        tests->setCurrentIndex(tests->model()->index(before, 0));
        prompter.clear();
        prompter.answer(PromptButton::Yes);
        child<QAction>(QStringLiteral("ActReferenceBoth"))->trigger();
        QCOMPARE(tests->model()->index(before, 1).data().toString(), QStringLiteral("Ref"));
        QVERIFY2(shiftLine->text().contains(QStringLiteral("Reference audiogram of both ears")),
                 qPrintable(shiftLine->text()));
        QCOMPARE(tests->model()->index(0, 1).data().toString(), QString());
        QCOMPARE(tests->model()->index(retest, 1).data().toString(), QString());
        history = ReferenceHistory(dir.path(), settings.CurrentClientId.trimmed());
        QCOMPARE(history.size(), 3u); // every choice kept
    }

    // A client saved with a blank ID gets one when a test is added: three letters from the
    // surname, then digits, eight characters in all. The ID is set before the test window opens in
    // A mode, so that window sees it. A probe cursor then finds exactly one client holding it.
    void blankIdentifierGetsAUniqueOneWhenATestIsAdded() {
        clients().append();
        clients().setText(QStringLiteral("SURNAME"), QStringLiteral("AAAB"));
        clients().setText(QStringLiteral("NAME"), QStringLiteral("Blank"));
        clients().post();
        const quint32 recno = clients().recNo();
        // ClientRecno makes the window open on this new client.
        settings.ClientRecno = static_cast<int>(recno);
        openWindow();
        ModalCloser closer(window.get());
        QCOMPARE(clients().recNo(), recno);
        QCOMPARE(testGrid()->model()->rowCount(), 0);
        window->setPage(TFrmDataIn::TestPage);
        QString modeAtOpening, idAtOpening;
        closer.onOpen = [&](QWidget*) {
            modeAtOpening = settings.EntryMode;
            idAtOpening = settings.CurrentClientId;
        };
        window->BtnAddClick();
        QCOMPARE(closer.opened, 1);
        const QString id = clients().text(QStringLiteral("ID"));
        QVERIFY(id.startsWith(QStringLiteral("AAA")));
        QCOMPARE(id.size(), 8);
        QCOMPARE(idAtOpening, id);
        QCOMPARE(modeAtOpening, QStringLiteral("A"));
        // Unique: no other client holds it.
        DataTable other(TableId::Client, QStringLiteral("probe"));
        other.setFolder(dir.path());
        other.open();
        other.setActiveTag(QStringLiteral("ID"));
        other.setScope(id, id);
        QCOMPARE(other.countInScope(), 1);
    }
};

// Creates the application object the widgets need and runs every private slot.
QTEST_MAIN(DataEntryWindowTest)
#include "data_entry_window_test.moc"
