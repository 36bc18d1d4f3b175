#include "core/app/passwords.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/table_model.h"
#include "gui/clients/data_entry_window.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/data/data_grid.h"
#include "gui/reports/print_panel.h"
#include "tests/support/foreign_lock.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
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
    int opened = 0;
    std::function<void(QWidget*)> onOpen;

private:
    QWidget* keep_;
    QPointer<QWidget> lastClosed_;
    QTimer timer_;
};

} // namespace

class DataEntryWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    // The windows this one opens work on the program's own settings, prompter and data module.
    Settings& settings = appSettings();
    ScriptedPrompter prompter;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFrmDataIn> window;

    DataTable& clients() { return dm->TableClient; }
    DataTable& tests() { return dm->TableTest; }

    void openWindow() {
        window = std::make_unique<TFrmDataIn>(settings, *dm, prompter);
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

    QColor cellColour(DataGrid* grid, int row, int column) {
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(rect.center().x(), rect.top() + 2);
    }

    int currentRow(DataGrid* grid) { return grid->currentIndex().row(); }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        DemoOptions options;
        options.clients = 80;
        options.testsPerClient = 3;
        GenerateDemoData(dir.path(), options);
    }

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

    void cleanup() {
        window.reset();
        dm.reset();
        setAppPrompter(nullptr);
    }

    void opensOnTheFirstClientWithItsTests() {
        openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral(" - Client and Test data"));
        QVERIFY(window->width() >= 790 && window->height() >= 560);
        QCOMPARE(window->minimumSize(), QSize(790, 560));
        QCOMPARE(currentRow(window->clientGrid()), 0);
        QVERIFY(dm->ShowClientTypeName);
        QCOMPARE(window->orderChoice()->currentText(), QStringLiteral("Name"));
        QCOMPARE(window->surnameSearchLabel()->text(), QStringLiteral("Surname"));
        const QString id = clients().text(QStringLiteral("ID"));
        QCOMPARE(settings.CurrentClientId, id);
        QCOMPARE(window->testGrid()->model()->rowCount(), testCount(id));
        // The last test of the client is selected and drawn.
        QCOMPARE(currentRow(window->testGrid()), testCount(id) - 1);
        ThresholdSet expected;
        DecodeTest(tests(), expected);
        QCOMPARE(window->chart()->thresholds(), expected);
        QCOMPARE(window->testField(QStringLiteral("DATETEST"))->text(),
                 ShortDateText(settings, tests().date(QStringLiteral("DATETEST"))));
        QCOMPARE(window->clientField(QStringLiteral("CITY"))->text(),
                 clients().text(QStringLiteral("CITY")).trimmed());
        QCOMPARE(window->clientGrid()->model()->headerData(8, Qt::Horizontal).toString(),
                 QStringLiteral("Recall"));
        QCOMPARE(window->clientGrid()->model()->index(0, 8).data(Qt::CheckStateRole).isValid(),
                 true);
    }

    void chartAndTestListFollowTheSelection() {
        openWindow();
        auto* grid = window->clientGrid();
        for (int row : {1, 5, 17}) {
            grid->setCurrentIndex(grid->model()->index(row, 1));
            const QString id = clients().text(QStringLiteral("ID"));
            QCOMPARE(clients().recNo(), window->clientGrid()->tableModel()->recnoAt(row));
            QCOMPARE(settings.CurrentClientId, id);
            QCOMPARE(window->testGrid()->model()->rowCount(), testCount(id));
            QCOMPARE(tests().text(QStringLiteral("ID")), id);
            ThresholdSet expected;
            DecodeTest(tests(), expected);
            QCOMPARE(window->chart()->thresholds(), expected);
            QCOMPARE(window->airBox(0, 4)->text(), expected.airAt(Ear::Left, 4));
        }
        // Picking an older test redraws it.
        auto* testGrid = window->testGrid();
        if (testGrid->model()->rowCount() > 1) {
            testGrid->setCurrentIndex(testGrid->model()->index(0, 0));
            ThresholdSet expected;
            DecodeTest(tests(), expected);
            QCOMPARE(window->chart()->thresholds(), expected);
            QCOMPARE(tests().recNo(), testGrid->tableModel()->recnoAt(0));
        }
    }

    void searchAsYouTypeUnderEachOrder() {
        openWindow();
        // A client in the middle gives the texts to type.
        clients().setActiveTag(QStringLiteral("NAME"));
        clients().first();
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
            QCOMPARE(window->surnameSearchLabel()->text(), c.label);
            QCOMPARE(window->nameSearch()->isVisible(), c.order == u"Name");
            window->surnameSearch()->clear();
            QTest::keyClicks(window->surnameSearch(), c.typed);
            QVERIFY2(clients().text(c.field).trimmed().toUpper().startsWith(c.typed.toUpper()),
                     qPrintable(c.order));
            // The grid shows the record the table stands on.
            QCOMPARE(window->clientGrid()->tableModel()->recnoAt(currentRow(window->clientGrid())),
                     clients().recNo());
            QCOMPARE(settings.CurrentClientId, clients().text(QStringLiteral("ID")));
        }

        // Name order: surname and given name together find the very client.
        window->setOrderChoice(QStringLiteral("Name"));
        window->surnameSearch()->setText(surname);
        window->nameSearch()->clear();
        QTest::keyClicks(window->nameSearch(), name);
        QCOMPARE(clients().text(QStringLiteral("SURNAME")).trimmed(), surname);
        QCOMPARE(clients().text(QStringLiteral("NAME")).trimmed(), name);

        // A text no key begins with: "Not Found" beside the box, the record stays, and the
        // keys typed after it still land in the box (no message box takes them).
        const quint32 before = clients().recNo();
        prompter.clear();
        auto* notFound = window->findChild<QLabel*>(QStringLiteral("LblNotFound"));
        QVERIFY(!notFound->isVisible());
        window->surnameSearch()->clear();
        QTest::keyClicks(window->surnameSearch(), QStringLiteral("~ab"));
        QCOMPARE(window->surnameSearch()->text(), QStringLiteral("~ab"));
        QVERIFY(notFound->isVisible());
        QCOMPARE(notFound->text(), QStringLiteral("Not Found"));
        QVERIFY(prompter.shown.empty());
        QCOMPARE(prompter.beeps, 3);
        QCOMPARE(clients().recNo(), before);
        // Finding a client again takes the note away.
        window->surnameSearch()->setText(surname);
        window->nameSearch()->clear();
        QTest::keyClicks(window->nameSearch(), name);
        QVERIFY(!notFound->isVisible());
        QCOMPARE(clients().recNo(), before);

        // The Name field with an empty Surname field only beeps.
        prompter.clear();
        window->surnameSearch()->clear();
        QTest::keyClicks(window->nameSearch(), QStringLiteral("a"));
        QCOMPARE(prompter.beeps, 1);
        QVERIFY(prompter.shown.empty());
        QCOMPARE(clients().recNo(), before);

        // A title click selects its order and sets the choice; other titles do nothing.
        auto* header = window->clientGrid()->horizontalHeader();
        emit header->sectionClicked(window->clientGrid()->columnOf(QStringLiteral("STATUS")));
        QCOMPARE(window->orderChoice()->currentText(), QStringLiteral("Status"));
        QCOMPARE(clients().activeTag(), QStringLiteral("STATUS"));
        QCOMPARE(clients().recNo(), before);
        emit header->sectionClicked(window->clientGrid()->columnOf(QStringLiteral("CITY")));
        QCOMPARE(clients().activeTag(), QStringLiteral("STATUS"));
    }

    void tagPanelSetsBothTags() {
        openWindow();
        auto* grid = window->clientGrid();
        grid->setCurrentIndex(grid->model()->index(3, 1));
        const quint32 recno = clients().recNo();
        window->BtnTagClick();
        QVERIFY(window->tagPanel()->isVisible());
        QVERIFY(!grid->isEnabled());
        QVERIFY(clients().isEditing());
        window->tag1Combo()->setCurrentIndex(2);
        window->tag2Combo()->setCurrentIndex(4);
        emit window->tag2Combo()->activated(4);
        QVERIFY(!window->tagPanel()->isVisible());
        QVERIFY(grid->isEnabled());
        QVERIFY(!clients().isEditing());
        QCOMPARE(clients().recNo(), recno);
        QCOMPARE(TagNumber(clients().text(QStringLiteral("TAG"))), 2);
        QCOMPARE(clients().text(QStringLiteral("MARK")).trimmed(), QStringLiteral("D"));
        QCOMPARE(window->tagIndicator1()->text(), QStringLiteral("Medical referral"));
        QCOMPARE(window->tagIndicator2()->text(), QStringLiteral("Hearing loss claim"));
        QVERIFY(window->tagIndicator2()->isVisible());

        // Escape closes the open tag panel, not the window; with the panel shut it does nothing.
        window->BtnTagClick();
        QVERIFY(window->tagPanel()->isVisible());
        QTest::keyClick(window->tag1Combo(), Qt::Key_Escape);
        QVERIFY(!window->tagPanel()->isVisible());
        QVERIFY(!clients().isEditing());
        QTest::keyClick(window->surnameSearch(), Qt::Key_Escape);
        QVERIFY(window->isVisible());

        // "No tag" clears both and hides the indicators.
        window->BtnTagClick();
        window->tag1Combo()->setCurrentIndex(0);
        window->tag2Combo()->setCurrentIndex(0);
        window->closeTagPanel();
        QCOMPARE(TagNumber(clients().text(QStringLiteral("TAG"))), 0);
        QVERIFY(!window->tagIndicator1()->isVisible());
        QVERIFY(!window->tagIndicator2()->isVisible());
    }

    void deletingAndUndeletingPaintTheNavyCell() {
        openWindow();
        auto* grid = window->clientGrid();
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
        QCOMPARE(window->testGrid()->model()->rowCount(), tests);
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
        auto* testGrid = window->testGrid();
        const int row = currentRow(testGrid);
        prompter.answer(PromptButton::Yes);
        window->BtnDelClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("Delete this Test?"));
        QVERIFY(dm->TableTest.isDeleted());
        QCOMPARE(cellColour(testGrid, row, 0), QColor(0, 0, 128));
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
        QFile::remove(sap.fileName());
    }

    void pagesAreRememberedAndHideThePrintPanel() {
        openWindow();
        window->BtnPrintClick();
        QVERIFY(window->printPanel()->isVisible());
        window->setPage(TFrmDataIn::TestPage);
        QVERIFY(!window->printPanel()->isVisible());
        window->testPages()->setCurrentIndex(TFrmDataIn::InterpretationPage);
        window->close();
        window.reset();
        QCOMPARE(TFrmDataIn::rememberedPage(), int(TFrmDataIn::TestPage));
        QVERIFY(settings.ClientRecno >= 1);
        QVERIFY(!dm->TableTest.hasScope());
        QVERIFY(!dm->ShowClientTypeName);
        openWindow();
        QCOMPARE(window->pages()->currentIndex(), int(TFrmDataIn::TestPage));
        QCOMPARE(window->testPages()->currentIndex(), int(TFrmDataIn::InterpretationPage));
        QCOMPARE(clients().recNo(), static_cast<quint32>(settings.ClientRecno));
    }

    void verdictTextsFollowTheTest() {
        openWindow();
        window->setPage(TFrmDataIn::TestPage);
        const QString left = tests().text(QStringLiteral("AIRNORM_L"));
        QCOMPARE(window->verdictText(0)->text(), EarVerdict(left).text);
        QVERIFY(!window->interpretation()->toPlainText().isNull());
    }

    void lockedRecordsGiveTheMessageAndNothingOpens() {
        openWindow();
        ModalCloser closer(window.get());
        auto* grid = window->clientGrid();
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
            QVERIFY(window->buttonPanel()->isVisible());

            // The tag panel does not open on a locked row either.
            window->BtnTagClick();
            QVERIFY(!window->tagPanel()->isVisible());
            QVERIFY(grid->isEnabled());
        }
        // Free again: the client window opens.
        QString modeAtOpening;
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

    void testOfAnotherDayNeedsTheMasterPassword() {
        openWindow();
        ModalCloser closer(window.get());
        window->setPage(TFrmDataIn::TestPage);
        QVERIFY(tests().date(QStringLiteral("DATETEST")) != QDate::currentDate());
        settings.NedP = QStringLiteral("Y");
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
        window->clientGrid()->showCurrentRecord();
        window->setOrderChoice(QStringLiteral("Name"));
        QTest::keyClicks(window->surnameSearch(), QStringLiteral("AAAAB"));
        QCOMPARE(window->testGrid()->model()->rowCount(), 0);
        window->BtnEditClick();
        QCOMPARE(prompter.lastText(), QStringLiteral("No test to edit!"));
        QCOMPARE(closer.opened, 1);
    }

    void printPanelRunsTheReportsToThePreview() {
        settings.ViewReport = true;
        openWindow();
        window->clientGrid()->setCurrentIndex(window->clientGrid()->model()->index(10, 1));
        window->setPage(TFrmDataIn::TestPage);
        auto* testGrid = window->testGrid();
        QVERIFY(testGrid->model()->rowCount() > 0);
        testGrid->setCurrentIndex(testGrid->model()->index(0, 0));
        const quint32 test = tests().recNo();
        window->BtnPrintClick();
        QVERIFY(window->printPanel()->isVisible());
        QCOMPARE(window->printPanel()->target(), ReportTarget::Preview);
        ModalCloser closer(window.get());
        QStringList titles;
        closer.onOpen = [&titles](QWidget* modal) {
            titles << QString::fromLatin1(modal->metaObject()->className());
        };
        for (auto* button :
             {window->printPanel()->audiogramButton(), window->printPanel()->lossButton(),
              window->printPanel()->reportCardButton()}) {
            window->BtnPrintClick();
            button->click();
            QVERIFY(!window->printPanel()->isVisible()); // gone before the report ran
            QCOMPARE(tests().recNo(), test);
            QCOMPARE(window->testGrid()->tableModel()->recnoAt(currentRow(testGrid)), test);
        }
        QCOMPARE(closer.opened, 3);
        QVERIFY2(prompter.shown.empty(), qPrintable(prompter.texts().join(u'|')));
        QCOMPARE(titles.count(QStringLiteral("QPrintPreviewDialog")), 3);
        window->BtnPrintClick();
        window->printPanel()->closeButton()->click();
        QVERIFY(!window->printPanel()->isVisible());
    }

    void blankIdentifierGetsAUniqueOneWhenATestIsAdded() {
        clients().append();
        clients().setText(QStringLiteral("SURNAME"), QStringLiteral("AAAB"));
        clients().setText(QStringLiteral("NAME"), QStringLiteral("Blank"));
        clients().post();
        const quint32 recno = clients().recNo();
        settings.ClientRecno = static_cast<int>(recno);
        openWindow();
        ModalCloser closer(window.get());
        QCOMPARE(clients().recNo(), recno);
        QCOMPARE(window->testGrid()->model()->rowCount(), 0);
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

QTEST_MAIN(DataEntryWindowTest)
#include "data_entry_window_test.moc"
