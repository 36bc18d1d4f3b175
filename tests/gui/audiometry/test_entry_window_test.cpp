// The test entry window on a real data folder, driven offscreen.
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"
#include "core/transfer/audio_setup.h"
#include "gui/audiometry/test_entry_widgets.h"
#include "gui/audiometry/test_entry_window.h"
#include "gui/data/date_field.h"
#include "gui/richtext/rich_text_editor.h"
#include "tests/core/transfer/pty_peer.h"
#include "tests/support/foreign_lock.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <memory>

using namespace zentora;
using namespace zentora::gui;

namespace {

// The one client added in init and opened by every window. After a save it is compared with the
// test row's ID field.
const QString kClientId = QStringLiteral("00000007");

// Writes the given bytes to a new file or over an existing one, for the import cases.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each case gets a new folder, app-wide settings that the window reads, a scoped prompter, and a
// data module holding one client, one tester and two audiometers. The window is kept as a member
// so the helpers can find its children, and cleanup destroys it before the module.
class TestEntryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    ScriptedPrompter prompter;
    // Keeps the prompter installed for the case; reset in cleanup.
    std::unique_ptr<ScopedPrompter> scoped;
    std::unique_ptr<TDM> dm;
    // Replaced on each open(). Cases that open twice reset it first or let open() replace it.
    std::unique_ptr<TFrmTeAddC> window;

    QString folder() const { return dir->path(); }
    DataTable& tests() { return dm->TableTest; }

    // Finds a named child of the open window. With no match it logs a warning and returns null.
    template <typename T = QWidget> T* child(const QString& name) {
        auto* widget = window->findChild<T*>(name);
        if (!widget)
            qWarning("no child %s", qPrintable(name));
        return widget;
    }
    // Air slots 1 to 11 hold one ear and 12 to 22 the other. The cases type left values into f + 1
    // and right values into f + 12, and free field hides slot 15. Slot n is air[n - 1] and
    // occupies characters (n - 1) * 3 to (n - 1) * 3 + 2 of AIR. For example, slot 5 is air[4] and
    // AIR.mid(12, 3).
    ThresholdBox* airBox(int slot) {
        return child<ThresholdBox>(QStringLiteral("airBox%1").arg(slot));
    }
    // Bone slots use the same numbering. Only 18 have a box: slots 1, 10, 11 and 22 have none, and
    // boneBox(21) is the last box in tab order.
    ThresholdBox* boneBox(int slot) {
        return child<ThresholdBox>(QStringLiteral("boneBox%1").arg(slot));
    }
    QCheckBox* airMask(int slot) { return child<QCheckBox>(QStringLiteral("airMask%1").arg(slot)); }
    // Text of the line under the chart where entry hints and refusals are shown.
    QString status() { return child<QLabel>(QStringLiteral("statusLine"))->text(); }

    // DOB and sex feed the age and the calculation. GROUP is copied into each saved test, as
    // saveStoresTheEncodedRowAndTheCalculations checks.
    void addClient() {
        DataTable& c = dm->TableClient;
        c.append();
        c.setText(QStringLiteral("ID"), kClientId);
        c.setText(QStringLiteral("SURNAME"), QStringLiteral("Smith"));
        c.setText(QStringLiteral("NAME"), QStringLiteral("John"));
        c.setDate(QStringLiteral("DOB"), QDate(1970, 5, 1));
        c.setText(QStringLiteral("SEX"), QStringLiteral("M"));
        c.setText(QStringLiteral("GROUP"), QStringLiteral("Welders"));
        c.post();
    }
    // One active tester and two audiometers, one of them inactive. dropDownsCopyTheirColumns
    // expects only the active audiometer in its list.
    void addLookups() {
        DataTable& t = dm->TableTester;
        t.append();
        t.setText(QStringLiteral("NAME"), QStringLiteral("Ann Lee"));
        t.setText(QStringLiteral("TITLE"), QStringLiteral("Audiometrist"));
        t.setText(QStringLiteral("APPRO_NO"), QStringLiteral("AP-12"));
        t.setText(QStringLiteral("ACTIVE"), QStringLiteral("Y"));
        t.post();
        DataTable& m = dm->TableMake;
        for (const auto& [make, active] : {std::pair{"Madsen Xeta", "Y"}, {"Old One", "N"}}) {
            m.append();
            m.setText(QStringLiteral("MAKE"), QString::fromLatin1(make));
            m.setText(QStringLiteral("SERIAL"), QStringLiteral("SN-9"));
            m.setDate(QStringLiteral("CALDATE"), QDate(2026, 3, 4));
            m.setText(QStringLiteral("ACTIVE"), QString::fromLatin1(active));
            m.post();
        }
    }

    // Builds the request from the mode letter and the client, then waits until the window is
    // active so focus checks work. A view-mode window need not report isActive.
    void open(const QString& mode) {
        // Openers still write the mode for code that reads it; the window takes the request.
        appSettings().EntryMode = mode;
        const EntryRequest request{
            EntryModeFromLetter(mode), kClientId, QStringLiteral("John Smith"), {}};
        window = std::make_unique<TFrmTeAddC>(request, *dm, appSettings(), prompter);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(window->isActive() || mode == QStringLiteral("V"));
    }

    // Types into a box and leaves it with Tab.
    void typeInto(ThresholdBox* box, const QString& text) {
        // Focus by Tab reason and select all, so the typed text replaces what the box shows
        // instead of being inserted into it.
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
        // The entry is checked on leaving the box, so the Tab is what triggers the check and the
        // move.
        QTest::keyClick(box, Qt::Key_Tab);
    }

    // A saved test with thresholds, for the edit and view cases.
    void saveNewTest() {
        open(QStringLiteral("A"));
        typeInto(airBox(3), QStringLiteral("20"));
        typeInto(airBox(5), QStringLiteral("35"));
        typeInto(airBox(7), QStringLiteral("50"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(window->result(), int(QDialog::Accepted));
        window.reset();
    }

private slots:
    // Settings go through appSettings() because the window reads them from there. CurrentAudio
    // MANUAL keeps the transfer button hidden; only the transfer case sets another device.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        appSettings() = Settings();
        appSettings().ComputerName = QStringLiteral("DESK1");
        InitSettingsDefaults(appSettings(), folder());
        appSettings().CurrentClientId = kClientId;
        appSettings().CurrentClientName = QStringLiteral("John Smith");
        appSettings().CurrentAudio = QStringLiteral("MANUAL");
        appSettings().Spelling = false;
        CreateDataTables(folder());
        prompter.clear();
        scoped = std::make_unique<ScopedPrompter>(prompter);
        dm = std::make_unique<TDM>(appSettings(), prompter);
        DM = dm.get();
        QVERIFY(dm->mOpenDbf());
        addClient();
        addLookups();
        // Positions the client table on the client through its ID index. The seek fails if
        // addClient did not post.
        dm->TableClient.setActiveTag(QStringLiteral("ID"));
        QVERIFY(dm->TableClient.seek(kClientId));
        // The threshold set is shared state that the window writes into as boxes are left, so each
        // case starts it empty.
        currentThresholdSet() = ThresholdSet();
    }

    // Window before module and module before folder, so nothing outlives what it uses.
    void cleanup() {
        window.reset();
        dm.reset();
        scoped.reset();
        dir.reset();
    }

    // A new test opens on the first page, with --- in every box, HL units, headphones, no transfer
    // button and no record yet. The age is years since 1970, minus one if the run falls before the
    // client's birthday in May.
    void newTestStartsWithItsDefaults() {
        open(QStringLiteral("A"));
        QCOMPARE(window->windowTitle(), QStringLiteral(" - Test Data Entry Screen"));
        QCOMPARE(child<QLabel>(QStringLiteral("clientName"))->text(), QStringLiteral("John Smith"));
        QCOMPARE(airBox(1)->text(), QStringLiteral("---"));
        QCOMPARE(boneBox(2)->text(), QStringLiteral("---"));
        QVERIFY(!window->findChild<ThresholdBox*>(QStringLiteral("boneBox1")));
        QCOMPARE(child<QComboBox>(QStringLiteral("units"))->currentText(), QStringLiteral("HL"));
        QCOMPARE(child<QComboBox>(QStringLiteral("stimulus"))->currentText(),
                 QStringLiteral("Headphones"));
        QVERIFY(!child<QPushButton>(QStringLiteral("transferButton"))->isVisible());
        QCOMPARE(child<QTabWidget>(QStringLiteral("pages"))->currentIndex(), 0);
        const int expectedAge = QDate::currentDate() < QDate(QDate::currentDate().year(), 5, 1)
                                    ? QDate::currentDate().year() - 1971
                                    : QDate::currentDate().year() - 1970;
        QCOMPARE(child<QLineEdit>(QStringLiteral("age"))->text(), QString::number(expectedAge));
        QVERIFY(!child<QLabel>(QStringLiteral("id"))->isVisible());
        QCOMPARE(tests().recordCount(), 0u);
    }

    // Accepted entries are steps of 5 from -10 to 120, shown right-aligned in three characters. A
    // typed sign is kept, and v is shown as V. 7 is not a step, 130 is out of range and 005 is
    // refused. A refused entry is left exactly as typed.
    void typedThresholdsAreCheckedOnLeaving_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        for (const auto& [typed, ok, shown] : {std::tuple{"5", true, "  5"},
                                               {"45", true, " 45"},
                                               {"-5", true, " -5"},
                                               {"+5", true, " +5"},
                                               {"v", true, "  V"},
                                               {"7", false, "7"},
                                               {"130", false, "130"},
                                               {"005", false, "005"},
                                               {"x", false, "x"}})
            QTest::newRow(typed) << QString::fromLatin1(typed) << ok << QString::fromLatin1(shown);
    }
    // An accepted entry is stored in air[4], leaves the usual hint in the status line and moves
    // focus to slot 6. A refused one beeps once, explains itself in the status line, stays
    // selected with focus so the next keys replace it, and leaves kNoResult stored.
    void typedThresholdsAreCheckedOnLeaving() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        open(QStringLiteral("A"));
        typeInto(airBox(5), typed);
        QCOMPARE(airBox(5)->text(), shown);
        if (accepted) {
            QVERIFY(prompter.shown.empty());
            QCOMPARE(status(),
                     QStringLiteral("Entries in 5dB steps, --- = no result, V = no response"));
            QCOMPARE(currentThresholdSet().air[4], shown);
            QCOMPARE(QApplication::focusWidget(), airBox(6));
        } else {
            // Said under the chart: a message box would take the keys typed next.
            QVERIFY(prompter.shown.empty());
            QCOMPARE(prompter.beeps, 1);
            QCOMPARE(status(), typed + QStringLiteral(" dB is not a valid entry,\n"
                                                      "Thresholds must be in 5dB steps\n"
                                                      "from -10 to 120dB\n"
                                                      "Entry error, please re-enter"));
            QCOMPARE(airBox(5)->selectedText(), typed);
            QCOMPARE(QApplication::focusWidget(), airBox(5));
            QCOMPARE(currentThresholdSet().air[4], kNoResult);
        }
    }

    // A click selects the box's entry as Tab does, whether the box had focus or not and
    // wherever the click lands; a refused entry keeps focus and the keys after it.
    void aClickSelectsTheEntryAndNoKeyIsLost_data() {
        // One or two clicks. x counts from the left edge, or from the right edge when negative.
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("x"); // where in the box
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("boxes"); // air boxes 1, 2 afterwards
        const auto row = [](const char* name, int clicks, int x, const char* keys, const char* box1,
                            const char* box2) {
            QTest::newRow(name) << clicks << x << QString::fromLatin1(keys)
                                << QStringList{QString::fromLatin1(box1),
                                               QString::fromLatin1(box2)};
        };
        row("first click", 1, 4, "10\t", " 10", "---");
        row("second click, right end", 2, -4, "10\t", " 10", "---");
        row("second click, left end", 2, 4, "10\t", " 10", "---");
        // 7 is refused on Tab and stays selected. 15 then replaces it and Tab moves on, and 20
        // lands in slot 2, with no key lost.
        row("refused then retyped", 2, 4, "7\t15\t20\t", " 15", " 20");
        // "10-" is refused on Tab. The 5 typed next replaces the whole selected entry, so slot 1
        // ends as "  5".
        row("refused run-on", 1, 4, "10-\t5\t", "  5", "---");
    }
    void aClickSelectsTheEntryAndNoKeyIsLost() {
        QFETCH(int, clicks);
        QFETCH(int, x);
        QFETCH(QString, keys);
        QFETCH(QStringList, boxes);
        open(QStringLiteral("A"));
        ThresholdBox* box = airBox(1);
        // A negative x becomes width + x, a point near the right end of the box.
        const QPoint at(x < 0 ? box->width() + x : x, box->height() / 2);
        for (int i = 0; i < clicks; ++i) {
            QTest::mouseClick(box, Qt::LeftButton, {}, at);
            QCOMPARE(QApplication::focusWidget(), box);
            QCOMPARE(box->selectedText(), QStringLiteral("---"));
        }
        // Sent to whichever widget has focus when each key goes, so keys after a move land in the
        // next box.
        typeBurst(keys);
        QVERIFY2(prompter.shown.empty(), qPrintable(prompter.texts().join(u'|')));
        QCOMPARE(airBox(1)->text(), boxes[0]);
        QCOMPARE(airBox(2)->text(), boxes[1]);
    }

    // Leaving the last right air box clears the status line. Bone slot 13 stores into bone[12],
    // with the same slot-to-index rule as air.
    void lastRightAirBoxClearsTheStatusAndBoneKeepsItsRow() {
        open(QStringLiteral("A"));
        typeInto(airBox(21), QStringLiteral("40"));
        QVERIFY(!status().isEmpty());
        typeInto(airBox(22), QStringLiteral("40"));
        QVERIFY(status().isEmpty());
        typeInto(boneBox(13), QStringLiteral("10"));
        QCOMPARE(currentThresholdSet().bone[12], QStringLiteral(" 10"));
    }

    // Three characters fill a box and typing overwrites. In " 45" with the cursor at 1, a 5
    // replaces the 4 to give " 55", then a 0 replaces the last 5 to give " 50". With the box full,
    // the next key starts slot 6, and slot 5 keeps " 50". Pasted text is cut to three characters,
    // and 123 is then refused on Tab.
    void fullBoxIsOverwrittenAndTheNextKeyMovesOn() {
        open(QStringLiteral("A"));
        ThresholdBox* box = airBox(5);
        box->setFocus();
        box->setText(QStringLiteral(" 45"));
        box->setCursorPosition(1);
        QTest::keyClick(box, Qt::Key_5);
        QCOMPARE(box->text(), QStringLiteral(" 55"));
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(box, Qt::Key_0);
        QCOMPARE(box->text(), QStringLiteral(" 50"));
        QCOMPARE(QApplication::focusWidget(), box);
        // The key that no longer fits is the first of the next box.
        QTest::keyClick(box, Qt::Key_2);
        QCOMPARE(QApplication::focusWidget(), airBox(6));
        QCOMPARE(airBox(6)->text(), QStringLiteral("2"));
        QCOMPARE(currentThresholdSet().air[4], QStringLiteral(" 50"));
        // Pasted text is cut to the box and still checked.
        airBox(6)->clear();
        airBox(6)->insert(QStringLiteral("1234"));
        QCOMPARE(airBox(6)->text(), QStringLiteral("123"));
        QTest::keyClick(airBox(6), Qt::Key_Tab);
        QVERIFY(status().startsWith(QStringLiteral("123 dB is not a valid entry,")));
        QCOMPARE(QApplication::focusWidget(), airBox(6));
    }

    // Keys go wherever focus is at that moment, as a typist's keys do.
    static void typeBurst(const QString& keys) {
        for (const QChar c : keys) {
            if (c == u'\t')
                QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
            else if (c == u'\b')
                QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Backspace);
            else
                QTest::keyClick(static_cast<QWidget*>(nullptr), c.toLatin1());
        }
    }

    // Worked examples: "11015" puts 110 in slot 1, since three characters fill it, and 15 into
    // slot 2. In "1201\b\b\b05", the first backspace erases the 1 in slot 2 and the next two go
    // back into slot 1, leaving "1". Then 05 completes "105", and slot 2, now empty, stores "---".
    void aBurstOfKeysAcrossBoxBoundaries_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("boxes"); // air boxes 1, 2, 3 afterwards
        const auto row = [](const char* name, const char* keys,
                            std::initializer_list<const char*> boxes) {
            QStringList texts;
            for (const char* box : boxes)
                texts << QString::fromLatin1(box);
            QTest::newRow(name) << QString::fromLatin1(keys) << texts;
        };
        row("full then two", "11015\t", {"110", " 15", "---"});
        row("signs", "-10-5\t", {"-10", " -5", "---"});
        row("one after full", "1005\t", {"100", "  5", "---"});
        row("no response after full", "120v\t", {"120", "  V", "---"});
        row("no result typed", "----5\t", {"---", " -5", "---"});
        row("backspace back into the full box", "1201\b\b\b05\t", {"105", "---", "---"});
        row("backspace in the next box", "1101\b15\t", {"110", " 15", "---"});
        row("three full boxes", "110-10120", {"110", "-10", "120"});
    }
    void aBurstOfKeysAcrossBoxBoundaries() {
        QFETCH(QString, keys);
        QFETCH(QStringList, boxes);
        open(QStringLiteral("A"));
        QTest::mouseClick(airBox(1), Qt::LeftButton);
        QCOMPARE(airBox(1)->selectedText(), QStringLiteral("---"));
        typeBurst(keys);
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY2(prompter.shown.empty(), qPrintable(prompter.texts().join(u'|')));
        // The first nine characters of AIR are slots 1 to 3, three characters each.
        QCOMPARE(tests().text(QStringLiteral("AIR")).left(9), boxes.join(QString()));
    }

    // Every air and bone box in tab order, typed in one go: full values run straight on, short
    // ones end with Tab, as a typist does.
    void everyKeyOfALongBurstLandsInItsBox() {
        open(QStringLiteral("A"));
        QStringList values;
        for (const char* value : {"110", "15", "-10", "-5", "20", "100", "5", "120", "0", "v", "+5",
                                  "---", "45", "V", "-", "65"})
            values << QString::fromLatin1(value);
        QList<ThresholdBox*> order;
        for (int slot = 1; slot <= 22; ++slot)
            order << airBox(slot);
        for (int slot = 1; slot <= 22; ++slot)
            if (auto* box = window->findChild<ThresholdBox*>(QStringLiteral("boneBox%1").arg(slot)))
                order << box;
        // 22 air boxes and 18 bone boxes.
        QCOMPARE(order.size(), 40);
        QString keys;
        QString expectedAir, expectedBone = QStringLiteral("---");
        for (int i = 0; i < order.size(); ++i) {
            const QString value = values.at(i % values.size());
            keys += value;
            if (value.size() < 3)
                keys += u'\t';
            // The expected stored text is the normalized value, so " 15" and "15" compare alike.
            const QString stored = NormalizeThreshold(value);
            if (order[i]->conduction() == Conduction::Air) {
                expectedAir += stored;
            } else {
                expectedBone += stored;
                if (order[i]->slot() == 9) // 6000 Hz left; 8000 left and 125 right have no box
                    expectedBone += QStringLiteral("------");
            }
        }
        expectedBone += QStringLiteral("---");
        QTest::mouseClick(airBox(1), Qt::LeftButton);
        typeBurst(keys);
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(NormalizeThreshold(order[i]->text()),
                     NormalizeThreshold(values.at(i % values.size())));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY2(prompter.shown.empty(), qPrintable(prompter.texts().join(u'|')));
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(tests().text(QStringLiteral("AIR")), expectedAir);
        QCOMPARE(tests().text(QStringLiteral("BONE")), expectedBone);
    }

    // boneBox(21) is last in tab order. In "1105", 110 fills it and the 5 has no box to go to; the
    // text and the focus stay, and no message or prompter beep follows.
    void aKeyBeyondTheLastBoxBeepsAndChangesNothing() {
        open(QStringLiteral("A"));
        ThresholdBox* last = boneBox(21);
        QTest::mouseClick(last, Qt::LeftButton);
        typeBurst(QStringLiteral("1105"));
        QCOMPARE(last->text(), QStringLiteral("110"));
        QCOMPARE(QApplication::focusWidget(), last);
        QCOMPARE(prompter.beeps, 0); // the beep is the platform's, not a message
    }

    // Ticking a mask box stores kMasked at once, and unticking stores kNotMasked. Bone mask box 3
    // maps to boneMask[2].
    void maskingFollowsTheTickBoxes() {
        open(QStringLiteral("A"));
        typeInto(airBox(14), QStringLiteral("60"));
        airMask(14)->setChecked(true);
        QCOMPARE(currentThresholdSet().airMask[13], kMasked);
        child<QCheckBox>(QStringLiteral("boneMask3"))->setChecked(true);
        QCOMPARE(currentThresholdSet().boneMask[2], kMasked);
        airMask(14)->setChecked(false);
        QCOMPARE(currentThresholdSet().airMask[13], kNotMasked);
    }

    // A chart click with no draw button chosen prompts with one beep. Once air-left drawing is
    // chosen, the cursor is a cross. Chart y 61, 62 and 64 all give 15 and y 66 gives 20 in slot
    // 5. y 282 clears it, and a click between columns leaves it cleared. Bone-right drawing at x
    // 104 sets bone slot 14. Clicks in the scale margin outside the chart change nothing.
    void mouseClicksSetLevels() {
        open(QStringLiteral("A"));
        auto* chart = child<EntryAudiogram>(QStringLiteral("chart"));
        // widgetPoint turns a chart coordinate into a widget position. The margin checks below
        // show the chart origin is inset from the widget's corner.
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->widgetPoint(QPoint(152, 61)));
        QCOMPARE(prompter.lastText(), QStringLiteral("Select a Mouse Draw Button"));
        QCOMPARE(prompter.beeps, 1);
        QCOMPARE(chart->cursor().shape(), Qt::ArrowCursor);

        auto* airLeft = child<QToolButton>(QStringLiteral("drawAirLeft"));
        QTest::mouseClick(airLeft, Qt::LeftButton);
        QVERIFY(airLeft->isChecked());
        QVERIFY(!child<QToolButton>(QStringLiteral("drawOff"))->isChecked());
        QCOMPARE(chart->cursor().shape(), Qt::CrossCursor);
        for (const auto& [y, text] :
             {std::pair{61, " 15"}, {62, " 15"}, {64, " 15"}, {66, " 20"}}) {
            QTest::mouseClick(chart, Qt::LeftButton, {}, chart->widgetPoint(QPoint(152, y)));
            QCOMPARE(airBox(5)->text(), QString::fromLatin1(text));
            QCOMPARE(currentThresholdSet().air[4], QString::fromLatin1(text));
        }
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->widgetPoint(QPoint(152, 282)));
        QCOMPARE(airBox(5)->text(), kNoResult);
        QTest::mouseClick(chart, Qt::LeftButton, {},
                          chart->widgetPoint(QPoint(144, 61))); // between columns
        QCOMPARE(airBox(5)->text(), kNoResult);

        QTest::mouseClick(child<QToolButton>(QStringLiteral("drawBoneRight")), Qt::LeftButton);
        QVERIFY(!airLeft->isChecked());
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->widgetPoint(QPoint(104, 91)));
        QCOMPARE(boneBox(14)->text(), QStringLiteral(" 30"));
        // The scale drawn around the chart is not part of it: a click there changes nothing.
        QVERIFY(chart->chartOrigin().x() > 0 && chart->chartOrigin().y() > 0);
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(2, chart->widgetPoint({0, 91}).y()));
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->widgetPoint({104, 0}).x(), 2));
        QCOMPARE(boneBox(14)->text(), QStringLiteral(" 30"));
        QTest::mouseClick(child<QToolButton>(QStringLiteral("drawOff")), Qt::LeftButton);
        QCOMPARE(chart->cursor().shape(), Qt::ArrowCursor);
    }

    // Choosing stimulus F hides and covers the right air row, clears its values and masks,
    // switches the units to SPL and relabels the left draw button. Going back to E restores HL and
    // the row, but not the cleared values. A save under F stores --- in both FAHL fields, SPL
    // units, and dashes for all 11 right air slots from AIR offset 33.
    void freeFieldCoversTheRightAirRow() {
        open(QStringLiteral("A"));
        typeInto(airBox(15), QStringLiteral("30"));
        airMask(15)->setChecked(true);
        auto* stimulus = child<QComboBox>(QStringLiteral("stimulus"));
        stimulus->setCurrentIndex(stimulus->findData(QStringLiteral("F")));
        QCOMPARE(airBox(15)->text(), kNoResult);
        QVERIFY(!airMask(15)->isChecked());
        QVERIFY(!airBox(15)->isVisible());
        QVERIFY(child<QWidget>(QStringLiteral("rightAirCover"))->isVisible());
        QCOMPARE(child<QComboBox>(QStringLiteral("units"))->currentText(), QStringLiteral("SPL"));
        QVERIFY(!child<QToolButton>(QStringLiteral("drawAirRight"))->isVisible());
        QCOMPARE(child<QToolButton>(QStringLiteral("drawAirLeft"))->text(), QStringLiteral("F"));
        QCOMPARE(currentThresholdSet().air[14], kNoResult);

        stimulus->setCurrentIndex(stimulus->findData(QStringLiteral("E")));
        QCOMPARE(child<QComboBox>(QStringLiteral("units"))->currentText(), QStringLiteral("HL"));
        QCOMPARE(airBox(15)->text(), kNoResult);
        QVERIFY(airBox(15)->isVisible());
        QVERIFY(child<QToolButton>(QStringLiteral("drawAirRight"))->isVisible());

        stimulus->setCurrentIndex(stimulus->findData(QStringLiteral("F")));
        typeInto(airBox(3), QStringLiteral("25"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(tests().text(testfield::FAHLL), QStringLiteral("---"));
        QCOMPARE(tests().text(testfield::FAHLR), QStringLiteral("---"));
        QCOMPARE(tests().text(testfield::AIRHL), QStringLiteral("SPL"));
        QCOMPARE(tests().text(testfield::AIR).mid(33), QString(33, u'-'));
    }

    // What Save stores is what the calculation gives for the same thresholds.
    void saveStoresTheEncodedRowAndTheCalculations() {
        open(QStringLiteral("A"));
        const char* left[] = {"10", "15", "20", "25", "30", "35", "40", "50", "60", "55", "45"};
        const char* right[] = {"5", "10", "15", "20", "25", "30", "35", "45", "v", "65", "50"};
        for (int f = 0; f < 11; ++f) {
            typeInto(airBox(f + 1), QString::fromLatin1(left[f]));
            typeInto(airBox(f + 12), QString::fromLatin1(right[f]));
        }
        typeInto(boneBox(3), QStringLiteral("15"));
        child<QCheckBox>(QStringLiteral("boneMask3"))->setChecked(true);
        airMask(20)->setChecked(true);
        child<QCheckBox>(QStringLiteral("RINGING"))->setChecked(true);
        child<RichTextEditor>(QStringLiteral("editor"))
            ->textEdit()
            ->setPlainText(QStringLiteral("Noise notch at 4 kHz."));
        // Copied before Save, so the calculation uses exactly what was typed.
        const ThresholdSet typed = currentThresholdSet();

        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QVERIFY(!window->isActive());
        QCOMPARE(appSettings().EntryMode, QStringLiteral(" "));

        MemoryTestRow expected;
        expected.setText(testfield::FREEF, QStringLiteral("E"));
        expected.setDate(testfield::DATETEST, QDate::currentDate());
        LossDetail detail;
        RecalculateTest(typed, QStringLiteral("M"), QDate(1970, 5, 1),
                        lossSettingsFrom(appSettings()), detail, expected);

        // Read the row back from the file.
        dm->mCloseDbf();
        QVERIFY(dm->mOpenDbf());
        QCOMPARE(tests().recordCount(), 1u);
        tests().first();
        QCOMPARE(tests().text(testfield::ID), kClientId);
        for (const QString& field :
             {testfield::AIR, testfield::BONE, testfield::AMASK, testfield::BMASK,
              testfield::PER_LEFT, testfield::PER_RIGHT, testfield::BINAURAL, testfield::FAHLL,
              testfield::FAHLR, testfield::AIRNORM_L, testfield::AIRNORM_R, testfield::ABNORMAL,
              testfield::AGE})
            QCOMPARE(tests().text(field).trimmed(), expected.text(field).trimmed());
        QCOMPARE(tests().text(testfield::AIR).mid(57, 3), QStringLiteral("  V"));
        QCOMPARE(tests().text(testfield::RINGING), QStringLiteral("Y"));
        QCOMPARE(tests().text(testfield::GROUP).trimmed(), QStringLiteral("Welders"));
        QCOMPARE(tests().date(testfield::DATETEST), QDate::currentDate());
        QVERIFY(tests().memo(testfield::MEMO).contains(QStringLiteral("Noise notch at 4 kHz.")));
        // The left percentage has no dash, so it was calculated rather than left blank.
        QVERIFY(!tests().text(testfield::PER_LEFT).contains(u'-'));

        // The command line's calculation on the same thresholds agrees field for field.
        QJsonObject input;
        input.insert(QStringLiteral("AIR"), typed.slotsText(Conduction::Air));
        input.insert(QStringLiteral("BONE"), typed.slotsText(Conduction::Bone));
        input.insert(QStringLiteral("AMASK"), typed.masksText(Conduction::Air));
        input.insert(QStringLiteral("BMASK"), typed.masksText(Conduction::Bone));
        input.insert(QStringLiteral("FREEF"), QStringLiteral("E"));
        input.insert(QStringLiteral("AGE"), tests().text(testfield::AGE).trimmed());
        input.insert(QStringLiteral("SEX"), QStringLiteral("M"));
        QProcess calc;
        calc.start(QStringLiteral(ZENTORACTL_PATH), {QStringLiteral("calc")});
        calc.write(QJsonDocument(input).toJson());
        calc.closeWriteChannel();
        QVERIFY(calc.waitForFinished(30000));
        QCOMPARE(calc.exitCode(), 0);
        const QJsonObject output = QJsonDocument::fromJson(calc.readAllStandardOutput()).object();
        for (const QString& field :
             {testfield::AIR, testfield::BONE, testfield::AMASK, testfield::BMASK,
              testfield::PER_LEFT, testfield::PER_RIGHT, testfield::BINAURAL, testfield::FAHLL,
              testfield::FAHLR, testfield::AIRNORM_L, testfield::AIRNORM_R, testfield::ABNORMAL})
            QCOMPARE(tests().text(field), output.value(field).toString());
    }

    // With the test file locked from outside, Save reports that the test could not be saved. The
    // window stays open and active in mode A with the typed values. Once the lock goes out of
    // scope, a second Save succeeds, and exactly one live test row exists.
    void aRefusedPostKeepsTheTestInTheWindow() {
        open(QStringLiteral("A"));
        typeInto(airBox(5), QStringLiteral("30"));
        {
            testsupport::ForeignLock other(folder(), TableId::Test,
                                           testsupport::ForeignLock::kWholeFile);
            QVERIFY(other.locked());
            QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
            QVERIFY(prompter.lastText().startsWith(QStringLiteral("The test could not be saved.")));
            QVERIFY(window->isVisible());
            QVERIFY(window->isActive());
            QCOMPARE(appSettings().EntryMode, QStringLiteral("A"));
            QCOMPARE(airBox(5)->text(), QStringLiteral(" 30"));
        }
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(window->result(), int(QDialog::Accepted));
        // Deleted rows are hidden so that countInScope counts live rows only.
        tests().setShowDeleted(false);
        tests().first();
        QCOMPARE(tests().text(testfield::AIR).mid(12, 3), QStringLiteral(" 30"));
        QCOMPARE(tests().countInScope(), 1);
    }

    // Recalculate fills in the figures and the abnormal verdict and ticks ABNORMAL, but writes no
    // record. Here three slots of each ear are at 40, and the left FAHL shows 40.
    void recalculateShowsTheFiguresWithoutSaving() {
        open(QStringLiteral("A"));
        for (int slot : {3, 5, 7, 14, 16, 18})
            typeInto(airBox(slot), QStringLiteral("40"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("recalculate")), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(QStringLiteral("fahlLeft"))->text(), QStringLiteral(" 40"));
        QCOMPARE(child<QLabel>(QStringLiteral("verdictLeft"))->text(),
                 QStringLiteral(" Test is Abnormal"));
        QVERIFY(child<QCheckBox>(QStringLiteral("ABNORMAL"))->isChecked());
        QCOMPARE(tests().recordCount(), 0u);
    }

    // Cancel on a new test asks. No keeps the window, and Yes closes it as Rejected with no record
    // and EntryMode " ".
    void cancellingANewTestAsksAndLeavesNothing() {
        open(QStringLiteral("A"));
        typeInto(airBox(5), QStringLiteral("30"));
        prompter.answer(PromptButton::No);
        QTest::mouseClick(child<QPushButton>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QCOMPARE(prompter.lastText(), QStringLiteral("Are you sure ?\n"));
        QVERIFY(window->isVisible());
        prompter.answer(PromptButton::Yes);
        QTest::mouseClick(child<QPushButton>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Rejected));
        QCOMPARE(tests().recordCount(), 0u);
        QCOMPARE(appSettings().EntryMode, QStringLiteral(" "));
    }

    // The close box asks before a typed new test goes; an untouched one closes at once.
    void closeBoxAsksBeforeATypedNewTestGoes() {
        open(QStringLiteral("A"));
        window->close();
        QVERIFY(prompter.shown.empty());
        QVERIFY(!window->isVisible());
        window.reset();
        open(QStringLiteral("A"));
        typeInto(airBox(5), QStringLiteral("30"));
        prompter.answer(PromptButton::No);
        window->close();
        QCOMPARE(prompter.lastText(), QStringLiteral("Are you sure ?\n"));
        QVERIFY(window->isVisible());
        QVERIFY(window->isActive());
        prompter.answer(PromptButton::Yes);
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(tests().recordCount(), 0u);
    }

    // Edit opens on the table's current row with the table in edit. Cancel and the close box drop
    // the changes without a prompt and end the edit. Edit opens on the page last shown, kept in
    // lastPage. With the record lock held by the opener, Save still stores the change.
    void editAndItsCancelRules() {
        saveNewTest();
        // Positions the table on the saved row, which the edit opens on.
        tests().first();
        appSettings().CurrentClientName = QStringLiteral("John Smith");
        open(QStringLiteral("E"));
        QCOMPARE(airBox(5)->text(), QStringLiteral(" 35"));
        QVERIFY(tests().isEditing());
        child<QTabWidget>(QStringLiteral("pages"))->setCurrentIndex(2);
        typeInto(airBox(5), QStringLiteral("90"));
        prompter.clear();
        QTest::mouseClick(child<QPushButton>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(prompter.shown.empty());
        QVERIFY(!tests().isEditing());
        QCOMPARE(tests().text(testfield::AIR).mid(12, 3), QStringLiteral(" 35"));

        // An edit opens on the page last shown; the close box drops the changes too.
        open(QStringLiteral("E"));
        QCOMPARE(child<QTabWidget>(QStringLiteral("pages"))->currentIndex(), 2);
        QCOMPARE(TFrmTeAddC::lastPage(), 2);
        typeInto(airBox(5), QStringLiteral("90"));
        window->close();
        QVERIFY(!tests().isEditing());
        QCOMPARE(tests().text(testfield::AIR).mid(12, 3), QStringLiteral(" 35"));

        // The opener holds the record lock while the window is open.
        QVERIFY(tests().lockRecord());
        open(QStringLiteral("E"));
        typeInto(airBox(5), QStringLiteral("90"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(window->result(), int(QDialog::Accepted));
        tests().unlockAll();
        QCOMPARE(tests().recordCount(), 1u);
        QCOMPARE(tests().text(testfield::AIR).mid(12, 3), QStringLiteral(" 90"));
        // lastPage outlives the window, so page 0 is put back for the cases that follow.
        child<QTabWidget>(QStringLiteral("pages"))->setCurrentIndex(0);
    }

    // View mode hides Save, relabels Cancel as Exit, disables the boxes and the date, and never
    // puts the table in edit. A chart click and Exit raise no prompt, and AIR stays as stored.
    void viewModeIsReadOnly() {
        saveNewTest();
        tests().first();
        const QString before = tests().text(testfield::AIR);
        open(QStringLiteral("V"));
        QVERIFY(!child<QPushButton>(QStringLiteral("saveButton"))->isVisible());
        QCOMPARE(child<QPushButton>(QStringLiteral("cancelButton"))->text(),
                 QStringLiteral("Exit"));
        QVERIFY(!airBox(5)->isEnabled());
        QVERIFY(!child<DateField>(QStringLiteral("date"))->isEnabled());
        QVERIFY(!tests().isEditing());
        auto* chart = child<EntryAudiogram>(QStringLiteral("chart"));
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->widgetPoint(QPoint(152, 61)));
        QVERIFY(prompter.shown.empty());
        QTest::mouseClick(child<QPushButton>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(prompter.shown.empty());
        QCOMPARE(tests().text(testfield::AIR), before);
    }

    // The library is a window of its own; the test being added survives the visit.
    void paragraphLibraryKeepsTheTestAndItsMode() {
        open(QStringLiteral("A"));
        typeInto(airBox(5), QStringLiteral("30"));
        auto* editor = child<RichTextEditor>(QStringLiteral("editor"));
        editor->textEdit()->setPlainText(QStringLiteral("Before."));
        QTimer::singleShot(0, [this] {
            QWidget* library = QApplication::activeModalWidget();
            if (library && library != window.get()) {
                appSettings().EntryMode = QStringLiteral("E");
                library->close();
            }
        });
        // Blocks until the library closes, so the checks below see the state after the visit.
        emit editor->insertParagraphRequested();
        QCOMPARE(window->mode(), EntryMode::Add);
        QCOMPARE(appSettings().EntryMode, QStringLiteral("A"));
        QVERIFY(window->isActive());
        QCOMPARE(airBox(5)->text(), QStringLiteral(" 30"));
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("Before."));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(tests().recordCount(), 1u);
        QCOMPARE(tests().text(testfield::AIR).mid(12, 3), QStringLiteral(" 30"));
    }

    // A stored paragraph with a bold word is chosen in the library and pasted into the editor with
    // its bold kept. Focus returns to the editor, the mode stays Add, and the saved memo still
    // carries a bold mark.
    void chosenParagraphIsPastedWithItsFormatting() {
        DataTable& comments = dm->TableComment;
        comments.append();
        comments.setText(QStringLiteral("TEST"), QStringLiteral("1"));
        comments.setText(QStringLiteral("TITLE"), QStringLiteral("Wax"));
        comments.setMemo(QStringLiteral("PARAGRAPH"),
                         QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Wax in "
                                        "the {\\b left} ear.\\par}"));
        comments.post();
        open(QStringLiteral("A"));
        child<QTabWidget>(QStringLiteral("pages"))->setCurrentIndex(2);
        auto* editor = child<RichTextEditor>(QStringLiteral("editor"));
        // Inside the library's modal loop, picks row 0 and presses Select. If the window is still
        // showing, it is closed so the emit below returns.
        QTimer::singleShot(0, [this] {
            QWidget* library = QApplication::activeModalWidget();
            if (!library || library == window.get())
                return;
            auto* grid = library->findChild<QTableView*>(QStringLiteral("grdParagraphs"));
            if (grid && grid->model()->rowCount() > 0)
                grid->setCurrentIndex(grid->model()->index(0, 1));
            if (auto* select = library->findChild<QPushButton*>(QStringLiteral("BtnSelect")))
                select->click();
            if (library->isVisible())
                library->close();
        });
        emit editor->insertParagraphRequested();
        QCOMPARE(editor->textEdit()->toPlainText(), QStringLiteral("Wax in the left ear."));
        QTextCursor cursor(editor->textEdit()->document());
        // In "Wax in the left ear.", position 12 reads the l at index 11, which is bold. Position
        // 5 reads the i at index 4, which is not.
        cursor.setPosition(12); // inside "left"
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
        cursor.setPosition(5);
        QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);
        QCOMPARE(window->focusWidget(), editor->textEdit());
        QCOMPARE(window->mode(), EntryMode::Add);
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(tests().memo(testfield::MEMO).contains(QStringLiteral("\\b")));
        // Page 2 was shown, and lastPage would otherwise carry it into the next case.
        child<QTabWidget>(QStringLiteral("pages"))->setCurrentIndex(0);
    }

    // The age follows the test date: 49 on the day before the 50th birthday and 50 on the birthday
    // itself. Save stores both the age and the date.
    void testDateChangesTheAge() {
        open(QStringLiteral("A"));
        child<DateField>(QStringLiteral("date"))->setDate(QDate(2020, 4, 30));
        QCOMPARE(child<QLineEdit>(QStringLiteral("age"))->text(), QStringLiteral("49"));
        child<DateField>(QStringLiteral("date"))->setDate(QDate(2020, 5, 1));
        QCOMPARE(child<QLineEdit>(QStringLiteral("age"))->text(), QStringLiteral("50"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(tests().text(testfield::AGE).trimmed(), QStringLiteral("50"));
        QCOMPARE(tests().date(testfield::DATETEST), QDate(2020, 5, 1));
    }

    // A click into the date box and a date typed: the date is the test's, and no key runs on
    // into "Tested by"; saved while the box still has focus, or left first.
    void aTypedTestDateIsTheTestsDate_data() {
        // A date typed day first, with separators, a two-digit year or digits only. leaveFirst
        // tabs out of the box before Save.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("leaveFirst");
        QTest::newRow("separators, left") << QStringLiteral("01/03/2025") << true;
        QTest::newRow("two-digit year, saved at once") << QStringLiteral("01/03/25") << false;
        QTest::newRow("digits only, saved at once") << QStringLiteral("01032025") << false;
    }
    void aTypedTestDateIsTheTestsDate() {
        QFETCH(QString, keys);
        QFETCH(bool, leaveFirst);
        open(QStringLiteral("A"));
        auto* date = child<DateField>(QStringLiteral("date"));
        // The tester combo is read before typing, so the check below shows that no key of the date
        // ran on into it.
        const QString testerBefore = child<QComboBox>(QStringLiteral("tester"))->currentText();
        QTest::mouseClick(date->lineEdit(), Qt::LeftButton);
        // The cursor is moved into the text after the click. The date must still come out whole
        // wherever typing starts.
        date->lineEdit()->setCursorPosition(3);
        QTest::keyClicks(date->lineEdit(), keys);
        if (leaveFirst) {
            QTest::keyClick(date->lineEdit(), Qt::Key_Tab);
            // Tabbing out applies the date at once; the client was 54 on that day.
            QCOMPARE(child<QLineEdit>(QStringLiteral("age"))->text(), QStringLiteral("54"));
        }
        QCOMPARE(child<QComboBox>(QStringLiteral("tester"))->currentText(), testerBefore);
        // Save as a shortcut would: the date box keeps focus.
        child<QPushButton>(QStringLiteral("saveButton"))->click();
        QVERIFY2(prompter.shown.empty(), qPrintable(prompter.texts().join(u'|')));
        // Each form is read day first; two-digit 25 is read as 2025.
        QCOMPARE(tests().date(testfield::DATETEST), QDate(2025, 3, 1));
        QCOMPARE(tests().text(testfield::AGE).trimmed(), QStringLiteral("54"));
    }

    // A day the month does not have gives only "Date entry error". No record is written and the
    // window stays active.
    void aTestDateThatIsNoDateIsNotSaved() {
        open(QStringLiteral("A"));
        auto* date = child<DateField>(QStringLiteral("date"));
        QTest::mouseClick(date->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(date->lineEdit(), QStringLiteral("31/02/2025"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("Date entry error")});
        QCOMPARE(tests().recordCount(), 0u);
        QVERIFY(window->isActive());
    }

    // Choosing a tester copies the approval number, and choosing the one active audiometer copies
    // its serial and its calibration date, shown day first. Save stores all of these with the
    // tester's title and the audiometer's make.
    void dropDownsCopyTheirColumns() {
        open(QStringLiteral("A"));
        auto* tester = child<QComboBox>(QStringLiteral("tester"));
        QCOMPARE(tester->count(), 1);
        emit tester->activated(0);
        QCOMPARE(child<QLineEdit>(QStringLiteral("approval"))->text(), QStringLiteral("AP-12"));
        auto* audiometer = child<QComboBox>(QStringLiteral("audiometer"));
        QCOMPARE(audiometer->count(), 1); // only the active one
        emit audiometer->activated(0);
        QCOMPARE(child<QLineEdit>(QStringLiteral("serial"))->text(), QStringLiteral("SN-9"));
        QCOMPARE(child<QLineEdit>(QStringLiteral("calibrated"))->text(),
                 QStringLiteral("04/03/2026"));
        QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(tests().text(testfield::TESTER).trimmed(), QStringLiteral("Ann Lee"));
        QCOMPARE(tests().text(testfield::TITLE).trimmed(), QStringLiteral("Audiometrist"));
        QCOMPARE(tests().text(testfield::APPRO_NO).trimmed(), QStringLiteral("AP-12"));
        QCOMPARE(tests().text(testfield::MAKE1).trimmed(), QStringLiteral("Madsen Xeta"));
        QCOMPARE(tests().text(testfield::SN1).trimmed(), QStringLiteral("SN-9"));
        QCOMPARE(tests().text(testfield::CAL1).trimmed(), QStringLiteral("04/03/2026"));
    }

    // Copy Chart puts a bitmap on the clipboard at least 304 by 283 pixels. The clipboard is
    // cleared first, so the image must come from the copy.
    void chartIsCopiedAsABitmap() {
        open(QStringLiteral("A"));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(child<QToolButton>(QStringLiteral("copyChart")), Qt::LeftButton);
        const QImage image = QGuiApplication::clipboard()->image();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 304 && image.height() >= 283);
    }

    // A cut-off XML file is refused with one message naming the file, and nothing typed changes. A
    // text export fills left air slots 4 and 5 and right bone slot 14 and marks the test as
    // transferred.
    void importReadsAFileAndBadFilesChangeNothing() {
        open(QStringLiteral("A"));
        typeInto(airBox(5), QStringLiteral("30"));
        const ThresholdSet before = currentThresholdSet();

        const QString bad = QDir(folder()).filePath(QStringLiteral("cut.xml"));
        writeFile(bad, "<?xml version=\"1.0\"?><Root><Action><Public>");
        QVERIFY(!window->importFile(bad));
        QCOMPARE(prompter.shown.size(), std::size_t(1));
        QVERIFY(prompter.lastText().contains(QStringLiteral("cut.xml")));
        QCOMPARE(currentThresholdSet(), before);
        QCOMPARE(airBox(5)->text(), QStringLiteral(" 30"));
        QVERIFY(!window->transferred());

        const QString medrx = QDir(folder()).filePath(QStringLiteral("medrx.txt"));
        writeFile(medrx, "Audiometry [Audiogram]\r\nAir Conduction Left Ear\r\n 750  30\r\n"
                         "1000  45\r\n\r\nBone conduction Right Ear\r\n 500  15\r\n\r\n");
        QVERIFY(window->importFile(medrx));
        QCOMPARE(airBox(4)->text(), QStringLiteral(" 30"));
        QCOMPARE(airBox(5)->text(), QStringLiteral(" 45"));
        QCOMPARE(boneBox(14)->text(), QStringLiteral(" 15"));
        QCOMPARE(currentThresholdSet().air[3], QStringLiteral(" 30"));
        QVERIFY(window->transferred());
    }

    // Skipped when the shared fixtures are absent. Every XML file except those with the two
    // excluded prefixes is refused with "No thresholds were imported" and one message, and the
    // thresholds stay as typed. At least one such file must exist. One standard file is then
    // imported and fills right air slot 12.
    void importOfSharedFixturesReportsWhatIsMissing() {
        if (testsupport::fixturesDir().empty())
            QSKIP("shared fixtures folder not present");
        const auto folderPath = testsupport::fixturesDir() / "audiogram-import";
        open(QStringLiteral("A"));
        typeInto(airBox(5), QStringLiteral("30"));
        const ThresholdSet before = currentThresholdSet();
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folderPath)) {
            // The measurement standard's files are read (below).
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".xml" || name.rfind("himsa-", 0) == 0 ||
                name.rfind("noah-", 0) == 0)
                continue;
            ++files;
            prompter.clear();
            QVERIFY(!window->importFile(QString::fromStdString(entry.path().string())));
            QCOMPARE(prompter.shown.size(), std::size_t(1));
            QVERIFY(prompter.lastText().contains(QStringLiteral("No thresholds were imported")));
            QCOMPARE(currentThresholdSet(), before);
        }
        QVERIFY(files > 0);

        // A measurement of the standard fills the boxes and says what it left out.
        QVERIFY(window->importFile(QString::fromStdString(
            (folderPath / "himsa-audiogram-format502-sample0.xml").string())));
        QCOMPARE(airBox(12)->text(), QStringLiteral(" 10")); // right ear, 125 Hz
        QVERIFY(window->transferred());
    }

    // Skipped when the executable that makes the pty pair is missing. The scripted peer answers
    // the window's commands. runTransfer(false) cancels before any data arrives, so the typed 70
    // stays. runTransfer(true) takes the test: slots 5 and 7 are filled, slot 7 masked, and slot
    // 20 cleared.
    void transferFillsTheBoxesFromTheAudiometer() {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        testsupport::PtyPair pair(folder());
        QVERIFY(pair.isReady());
        // The audiometer holds its test back until the tester is meant to save it.
        bool audiometerSends = false;
        testsupport::ScriptedPeer peer(
            pair.peerEnd(), [&](testsupport::ScriptedPeer& p, QByteArray& received) {
                // Takes each complete command up to its ';' off the buffer. A partial command
                // waits for more bytes.
                for (qsizetype end; (end = received.indexOf(';')) >= 0;) {
                    const QByteArray command = received.left(end + 1);
                    received.remove(0, end + 1);
                    if (command == "SER;")
                        p.write("SER 77;");
                    else if (command == "LOC 1;")
                        p.write("ACK;");
                    else if (command == "XMIT;" && audiometerSends)
                        p.write("BRN 4;SET (0);FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;"
                                "PAT 1;FHZ 2000;IDB 6000 5000;INT 1 1;INT 0 1;PAT 1;");
                }
            });
        appSettings().CurrentAudio = QStringLiteral("XETA");
        // Writes the program's end of the pair as the port device into the workstation settings
        // file.
        QVERIFY(SavePortDevice(appSettings().WorkstationIniPath, pair.programEnd()));
        open(QStringLiteral("A"));
        typeInto(airBox(20), QStringLiteral("70")); // cleared by a new test's transfer
        auto* button = child<QPushButton>(QStringLiteral("transferButton"));
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Get test from XETA"));

        // The protocol window runs modally: cancelled at once, or saved once the test arrived.
        const auto runTransfer = [&](bool save) {
            QTimer poll;
            int waited = 0;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || modal == window.get())
                    return;
                if (!save) {
                    static_cast<QDialog*>(modal)->reject();
                } else if (++waited > 60) {
                    if (auto* saveButton =
                            modal->findChild<QPushButton*>(QStringLiteral("BtnSave")))
                        saveButton->click();
                }
            });
            poll.start(50);
            button->click();
            poll.stop();
        };
        // A transfer cancelled before the audiometer sent anything keeps what was typed.
        runTransfer(false);
        // A transfer cancelled before any data keeps what was typed and does not mark the test
        // transferred.
        QCOMPARE(airBox(20)->text(), QStringLiteral(" 70"));
        QVERIFY(!window->transferred());
        audiometerSends = true;
        runTransfer(true);
        QCOMPARE(airBox(5)->text(), QStringLiteral(" 45"));
        QCOMPARE(airBox(7)->text(), QStringLiteral(" 60"));
        QVERIFY(airMask(7)->isChecked());
        QCOMPARE(airBox(20)->text(), kNoResult);
        QVERIFY(window->transferred());
        // After the transfer the window is active again and still in Add mode.
        QVERIFY(window->isActive());
        QCOMPARE(window->mode(), EntryMode::Add);
    }
};

QTEST_MAIN(TestEntryWindowTest)
#include "test_entry_window_test.moc"
