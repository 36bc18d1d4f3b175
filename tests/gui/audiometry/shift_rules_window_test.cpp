/*
 * Drives the shift rules window on a new data folder for each case. The window lists the rules
 * with a tick box each for "in use" and edits the current rule's age correction and criteria. A
 * new practice rule whose criteria do not parse keeps the list from moving off it. Save writes the
 * rules to the folder, where ReadShiftRules reads them back. A second case checks that a built-in
 * rule cannot be deleted, through the button's state and through the click handler called
 * directly.
 */
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "gui/audiometry/shift_rules_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace zentora;
using namespace zentora::gui;

class ShiftRulesWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    QTemporaryDir& dir() { return *folder; }
    Settings settings;
    ScriptedPrompter prompter;

    template <typename T> static T* child(QWidget* w, const char* name) {
        auto* widget = w->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>(); // each case on a new folder
        QVERIFY(dir().isValid());
        settings = Settings();
        InitSettingsDefaults(settings, dir().path());
        settings.UserName = QStringLiteral("tester1");
        CreateDataTables(dir().path());
        prompter.clear();
    }

    // A new folder holds three rules, the third in use. After ticking the first, adding age
    // correction and adding a practice rule, Save writes four rules, three of them in use. The new
    // rule is named PRACTICE1 and its criteria text reads back exactly as typed.
    void showsTheRulesAndStoresTheChoice() {
        TDM dm(settings, prompter);
        TFrmShiftRules window(dm, settings, prompter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = child<QListWidget>(&window, "ListRules");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(list->item(2)->checkState(), Qt::Checked); // AS/NZS 1269.4 in a new folder
        QVERIFY(child<QLineEdit>(&window, "EditName")->isReadOnly());

        // The OSHA rule in use with age correction; the recordable rule cannot be corrected.
        list->item(0)->setCheckState(Qt::Checked);
        child<QCheckBox>(&window, "CheckAgeCorrection")->setChecked(true);
        // Moving to the second rule disables age correction, so that rule never takes it.
        list->setCurrentRow(1);
        QVERIFY(!child<QCheckBox>(&window, "CheckAgeCorrection")->isEnabled());

        // A practice rule with criteria that do not read stays until mended.
        child<QPushButton>(&window, "BtnNewRule")->click();
        QCOMPARE(list->count(), 4);
        auto* criteria = child<QLineEdit>(&window, "EditCriteria");
        criteria->setText(QStringLiteral("average 10 at 2000 3500"));
        // The criteria name 3500 Hz, which is not a frequency, so the move to row 0 is refused.
        // The list stays on row 3 and the message names the frequency.
        list->setCurrentRow(0);
        QCOMPARE(list->currentRow(), 3);
        QVERIFY(prompter.lastText().contains(QStringLiteral("3500 Hz is not a frequency")));
        criteria->setText(QStringLiteral("any 20 at 4000 6000"));

        prompter.answer(PromptButton::No); // no evaluation of every test now
        child<QPushButton>(&window, "BtnSave")->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // Read from the folder, not from the window, so this shows what Save actually wrote.
        const auto rules = ReadShiftRules(dir().path());
        QCOMPARE(rules.size(), std::size_t(4));
        QVERIFY(rules[0].inUse);
        QVERIFY(rules[0].ageCorrection);
        QCOMPARE(rules[3].name, QStringLiteral("PRACTICE1"));
        QCOMPARE(ShiftCriteriaText(rules[3]), QStringLiteral("any 20 at 4000 6000"));
        QCOMPARE(RulesInUse(rules).size(), std::size_t(3));
    }

    void builtInRulesAreNotDeleted() {
        TDM dm(settings, prompter);
        TFrmShiftRules window(dm, settings, prompter);
        window.show();
        child<QListWidget>(&window, "ListRules")->setCurrentRow(2);
        QVERIFY(!child<QPushButton>(&window, "BtnDeleteRule")->isEnabled());
        // Called directly, past the disabled button. The handler still refuses with a message and
        // the list keeps its three rules.
        window.BtnDeleteRuleClick();
        QVERIFY(prompter.lastText().contains(QStringLiteral("not deleted")));
        QCOMPARE(child<QListWidget>(&window, "ListRules")->count(), 3);
    }
};

QTEST_MAIN(ShiftRulesWindowTest)
#include "shift_rules_window_test.moc"
