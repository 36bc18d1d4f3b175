// The lookup drop-down on a real lookup table, offscreen.
#include "core/data/data_folder.h"
#include "core/data/data_table.h"
#include "gui/data/lookup_combo.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;

class LookupComboTest : public QObject {
    Q_OBJECT

private slots:
    // A stored value, a blank one included, is what the box shows once the list has loaded;
    // the combo never puts its first item in on its own.
    void theBoxShowsTheStoredValueAfterTheListLoads() {
        QTemporaryDir dir;
        CreateDataTables(dir.path());
        DataTable reasons(TableId::Recall, QStringLiteral("TableRecall"));
        reasons.setFolder(dir.path());
        reasons.open();
        for (const char* reason : {"Abnormal result", "Annual test"}) {
            reasons.append();
            reasons.setText(QStringLiteral("REASON"), QString::fromLatin1(reason));
            reasons.setText(QStringLiteral("ACTIVE"), QStringLiteral("Y"));
            reasons.post();
        }
        for (const QString& stored : {QString(), QStringLiteral("Annual test")}) {
            LookupCombo combo(reasons,
                              {TableColumn{QStringLiteral("REASON"), QStringLiteral("Reason")}});
            combo.setValue(stored);
            combo.show();
            QVERIFY(QTest::qWaitForWindowExposed(&combo));
            while (combo.tableModel()->canFetchMore({}))
                combo.tableModel()->fetchMore({});
            QCOMPARE(combo.count(), 2);
            QCOMPARE(combo.lineEdit()->text(), stored);
            QCOMPARE(combo.value(), stored);
            combo.lineEdit()->setFocus();
            QTest::keyClick(&combo, Qt::Key_Tab); // leaving the box keeps it as stored
            QCOMPARE(combo.value(), stored);
        }
    }
};

QTEST_MAIN(LookupComboTest)
#include "lookup_combo_test.moc"
