/*
 * Drives the reindex and purge window offscreen against a data module built fresh in a temporary
 * folder for each test. init creates the folder, default settings, the empty data tables, a
 * cleared scripted prompter and then a new TDM. The module comes last because it is given the
 * settings and the prompter. Each test sets UtilityMode and CallerMode before building TFrmReindex
 * to choose the purge form or the plain reindex form, then checks the prompts the prompter
 * recorded and the steps the window showed.
 */
#include "core/app/prompter.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "gui/data/reindex_window.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;

class ReindexWindowTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so init can replace it with a new, empty folder for every test and cleanup
    // can remove it after the module.
    std::unique_ptr<QTemporaryDir> dir;
    Settings settings;
    ScriptedPrompter prompter;
    std::unique_ptr<TDM> dm;

    // Appends count client rows, then deletes the records given by number; goTo takes record
    // numbers, so {2, 5} marks the second and fifth rows appended.
    void addClients(int count, QList<quint32> deleted) {
        DataTable t(TableId::Client, QStringLiteral("setup"));
        t.setFolder(dir->path());
        // Without a full commit each row is not synced on post, which keeps setup quick.
        t.setFullCommit(false); // no sync per row: setting up is not what is tested
        t.open();
        for (int i = 1; i <= count; ++i) {
            t.append();
            // Pads the number to width 7 in base 10 with '0', so i = 3 gives "C0000003".
            t.setText(QStringLiteral("ID"), QStringLiteral("C%1").arg(i, 7, 10, QChar(u'0')));
            t.setText(QStringLiteral("SURNAME"), QStringLiteral("Surname%1").arg(i));
            t.post();
        }
        for (quint32 recno : deleted) {
            t.goTo(recno);
            t.deleteRecord();
        }
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        settings = Settings();
        InitSettingsDefaults(settings, dir->path());
        CreateDataTables(dir->path());
        prompter.clear();
        dm = std::make_unique<TDM>(settings, prompter);
    }
    void cleanup() {
        // The module goes first so it closes its tables while the temporary folder and its files
        // still exist.
        dm.reset();
        dir.reset();
    }

    void purgeFormPacksEveryTable() {
        // Six rows with two deleted, so the purge must leave four.
        addClients(6, {2, 5});
        QVERIFY(dm->mOpenDbf());
        // With CallerMode "D" the window is the purge form, as the title shows; CallerMode "M"
        // gives the reindex form.
        settings.UtilityMode = QStringLiteral("M");
        settings.CallerMode = QStringLiteral("D");
        TFrmReindex window(settings, *dm, prompter);
        QVERIFY(!dm->TableClient.isOpen()); // the window works on closed tables
        window.show();
        // QTRY_ polls while running the event loop, so the check passes once the shown window has
        // set its title.
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Purge deleted records"));
        QVERIFY(window.purgeAllBox()->isChecked());
        for (const auto& code : window.rowCodes()) {
            QVERIFY(window.indexTicked(code));
            QVERIFY(window.purgeTicked(code));
        }
        QCOMPARE(window.closeButton()->text(), QStringLiteral("&Close"));
        QCOMPARE(window.statusText(), QStringLiteral("press Start to commence"));
        // All ten indexed tables are in sight, and the window is wholly on the screen.
        auto* grid = window.findChild<QTableWidget*>(QStringLiteral("GridTables"));
        QCOMPARE(grid->rowCount(), 10);
        for (int row = 0; row < grid->rowCount(); ++row)
            QVERIFY(grid->viewport()->rect().contains(grid->visualItemRect(grid->item(row, 0))));
        QVERIFY(window.screen()->availableGeometry().contains(window.frameGeometry()));
        QTest::mouseClick(window.startButton(), Qt::LeftButton);
        QCOMPARE(window.statusText(), QStringLiteral("Procedure completed"));
        QCOMPARE(window.runGaugeValue(), 20);
        QVERIFY(!window.startButton()->isEnabled());
        // Each of the ten grid rows adds one "Packing" step.
        QCOMPARE(window.stepsShown().count(QStringLiteral("Packing")), 10);
        QTest::mouseClick(window.closeButton(), Qt::LeftButton);
        QVERIFY(dm->TableClient.isOpen());
        // 6 appended minus 2 deleted gives 4 once the purge has packed the table.
        QCOMPARE(dm->TableClient.recordCount(), 4u);
    }

    void reindexFormHidesPurging() {
        settings.UtilityMode = QStringLiteral("M");
        settings.CallerMode = QStringLiteral("M");
        TFrmReindex window(settings, *dm, prompter);
        window.show();
        QTRY_VERIFY(window.grid()->isColumnHidden(2));
        QCOMPARE(window.windowTitle(), QStringLiteral("Re-Index files"));
        QVERIFY(!window.purgeAllBox()->isVisible());
        for (const auto& code : window.rowCodes())
            window.setIndexTicked(code, false);
        QTest::mouseClick(window.startButton(), Qt::LeftButton);
        // With nothing ticked, Start only prompts and stays enabled for another try.
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("No indexes selected")});
        QVERIFY(window.startButton()->isEnabled());
        window.setIndexTicked(QStringLiteral("GR"), true);
        QTest::mouseClick(window.startButton(), Qt::LeftButton);
        // One ticked row gives exactly one step, "Index 1 of 1".
        QCOMPARE(window.stepsShown(), QStringList{QStringLiteral("Index 1 of 1")});
        QCOMPARE(window.statusText(), QStringLiteral("Procedure completed"));
    }

    void startUpFormRebuildsOneTableAndCloses() {
        // Removing the client index file makes CheckIndex rebuild it at start-up. It passes no
        // parent window, and a rebuild that succeeds shows no prompt.
        QVERIFY(QFile::remove(ResolveDataFile(dir->path(), QStringLiteral("Z_CLIENT.CDX"))));
        CheckIndex(settings, *dm, prompter, nullptr);
        QVERIFY(QFile::exists(ResolveDataFile(dir->path(), QStringLiteral("Z_CLIENT.CDX"))));
        QVERIFY(TablesNeedingIndexes(dir->path()).isEmpty());
        QVERIFY(prompter.shown.empty());
        QVERIFY(!dm->TableClient.isOpen()); // start-up opens them afterwards
    }
};

QTEST_MAIN(ReindexWindowTest)
#include "reindex_window_test.moc"
