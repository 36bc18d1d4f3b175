// Rules of the test entry window that need no widgets.
#include "core/app/settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_entry.h"
#include "core/audiometry/test_row.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zentora;

namespace {

// Converts to std::string so failing texts print readably and compare directly with char literals.
std::string str(const QString& text) {
    return text.toStdString();
}

TEST(ThresholdBoxTest, LeavingABoxAcceptsOrRejectsWithTheExactTexts) {
    struct Case {
        const char* entry;
        bool accepted;
        const char* shown;
    };
    // Accepted entries are shown normalized, such as "05" as "  5". Rejected ones are left exactly
    // as typed, so "7" stays "7", and its message quotes the entry as "7 dB is not a valid entry".
    const Case cases[] = {
        {"5", true, "  5"},    {"45", true, " 45"},   {"-5", true, " -5"},   {"+5", true, " +5"},
        {"v", true, "  V"},    {"", true, "---"},     {"-", true, "---"},    {"05", true, "  5"},
        {"7", false, "7"},     {"130", false, "130"}, {"005", false, "005"}, {"1a", false, "1a"},
        {"125", false, "125"}, {"-15", false, "-15"},
    };
    for (const Case& c : cases) {
        const QString entry = QString::fromLatin1(c.entry);
        // The false argument marks a box other than the last right-ear air box. That box clears
        // the status line, as the next test shows.
        const ThresholdBoxCheck check = CheckThresholdBox(entry, false);
        EXPECT_EQ(check.accepted, c.accepted) << c.entry;
        EXPECT_EQ(str(check.text), c.shown) << c.entry;
        if (c.accepted) {
            EXPECT_TRUE(check.message.isEmpty());
            EXPECT_EQ(str(check.status), "Entries in 5dB steps, --- = no result, V = no response");
        } else {
            EXPECT_EQ(str(check.message), std::string(c.entry) + " dB is not a valid entry,\n"
                                                                 "Thresholds must be in 5dB steps\n"
                                                                 "from -10 to 120dB");
            EXPECT_EQ(str(check.status), "Entry error, please re-enter");
        }
    }
}

TEST(ThresholdBoxTest, TheLastRightAirBoxClearsTheStatusLine) {
    // For the last right-ear air box an accepted entry like "20" clears the status line, while a
    // rejected "21" still shows the error status.
    EXPECT_TRUE(CheckThresholdBox(QStringLiteral("20"), true).status.isEmpty());
    EXPECT_EQ(str(CheckThresholdBox(QStringLiteral("21"), true).status),
              "Entry error, please re-enter");
}

TEST(ThresholdBoxTest, AFullBoxIsOverwrittenAndAKeyThatDoesNotFitStartsTheNextBox) {
    struct Case {
        const char* text;
        int caret;
        bool selection;
        char typed;
        bool handled;
        const char* result;
        int newCaret;
        bool handOn;
    };
    // In a full three-character box with no selection, a key replaces the character at the caret
    // and moves the caret on. " 45" at caret 1 with '5' becomes " 55" at caret 2. At caret 3 the
    // text is left alone and handOn asks the next box to take the key. Selections and boxes with
    // room are not handled, so ordinary editing applies.
    const Case cases[] = {
        {" 45", 0, false, '1', true, "145", 1, false},
        {" 45", 1, false, '5', true, " 55", 2, false},
        {" 45", 2, false, '0', true, " 40", 3, false}, // the caret at the end keeps focus
        {" 45", 3, false, '0', true, " 45", 3, true},
        {" 45", 0, true, '5', false, "", 0, false}, // a selection is replaced as usual
        {"45", 2, false, '5', false, "", 0, false}, // room left: ordinary typing
    };
    for (const Case& c : cases) {
        const BoxKeyResult r = TypeIntoThresholdBox(QString::fromLatin1(c.text), c.caret,
                                                    c.selection, QLatin1Char(c.typed));
        EXPECT_EQ(r.handled, c.handled) << c.text << " at " << c.caret;
        if (!c.handled)
            continue;
        EXPECT_EQ(str(r.text), c.result);
        EXPECT_EQ(r.caret, c.newCaret);
        EXPECT_EQ(r.handOn, c.handOn);
    }
}

TEST(ThresholdGridTest, TabOrderRunsThroughBoxesThenTickBoxes) {
    const auto order = ThresholdGridTabOrder(false);
    // There are 22 air boxes and 18 bone boxes, since bone has none at slots 0, 10, 11 and 21, and
    // the tick boxes follow in the same order. Index 22 is therefore bone slot 1, index 39 is bone
    // slot 20, and index 40 is the first tick box.
    ASSERT_EQ(order.size(), 2u * (22 + 18));
    EXPECT_EQ(order.front(), (GridControl{Conduction::Air, 0, false}));
    EXPECT_EQ(order[11], (GridControl{Conduction::Air, 11, false}));
    EXPECT_EQ(order[22], (GridControl{Conduction::Bone, 1, false}));
    EXPECT_EQ(order[39], (GridControl{Conduction::Bone, 20, false}));
    EXPECT_EQ(order[40], (GridControl{Conduction::Air, 0, true}));
    for (const GridControl& c : order)
        EXPECT_TRUE(HasThresholdBox(c.conduction, c.slot));

    // Free field removes the 11 right-ear air slots from both the box and tick box runs, leaving 2
    // × 29 controls.
    const auto freeField = ThresholdGridTabOrder(true);
    EXPECT_EQ(freeField.size(), 2u * (11 + 18));
    EXPECT_TRUE(std::none_of(freeField.begin(), freeField.end(), [](const GridControl& c) {
        return c.conduction == Conduction::Air && c.slot >= 11;
    }));
}

TEST(ThresholdGridTest, SetFromBoxesKeepsTheStoredRules) {
    // Every box is filled, even bone slots that have no box, to show that ThresholdSetFromBoxes
    // clears those slots to "---" and unmasked itself.
    ThresholdBoxes boxes;
    boxes.air.fill(QStringLiteral(" 20"));
    boxes.bone.fill(QStringLiteral(" 10"));
    boxes.airMasked.fill(true);
    boxes.boneMasked.fill(true);

    const ThresholdSet normal = ThresholdSetFromBoxes(boxes, false);
    EXPECT_EQ(normal.slotsText(Conduction::Air), QStringLiteral(" 20").repeated(22));
    EXPECT_EQ(str(normal.masksText(Conduction::Air)), std::string(22, 'm'));
    for (int slot : {0, 10, 11, 21}) {
        EXPECT_EQ(str(normal.bone[slot]), "---");
        EXPECT_EQ(normal.boneMask[slot], kNotMasked);
    }
    EXPECT_EQ(str(normal.bone[1]), " 10");
    EXPECT_EQ(normal.boneMask[1], kMasked);

    // In free field all air masks are cleared and only the 11 left-ear air slots keep their
    // values.
    const ThresholdSet freeField = ThresholdSetFromBoxes(boxes, true);
    for (int slot = 0; slot < 22; ++slot) {
        EXPECT_EQ(freeField.airMask[slot], kNotMasked);
        EXPECT_EQ(str(freeField.air[slot]), slot < 11 ? " 20" : "---");
    }
    // Going back to boxes, free field shows slot 15 as "---" and unticked even though the set has
    // it masked. Without free field the tick is kept.
    EXPECT_EQ(BoxesFromThresholdSet(normal, true).air[15], QStringLiteral("---"));
    EXPECT_FALSE(BoxesFromThresholdSet(normal, true).airMasked[15]);
    EXPECT_TRUE(BoxesFromThresholdSet(normal, false).airMasked[15]);
}

TEST(StimulusTest, FreeFieldCoversTheRightAirRowAndSetsUnitsOfANewTest) {
    const AudiogramChartSettings chart;
    // "F" covers the right air row, relabels the left row, and draws left air in the chart's
    // free-field symbol in black. Every other code, including an empty one, keeps "Left", the
    // airLeft symbol in blue and the right air button.
    const StimulusLayout free = StimulusLayoutFor(QStringLiteral("F"), chart);
    EXPECT_TRUE(free.rightAirCovered);
    EXPECT_EQ(str(free.leftRowLabel), "Free F.");
    EXPECT_EQ(free.airLeftSymbol, chart.freeField);
    EXPECT_EQ(free.airLeftColour, QColor(Qt::black));
    EXPECT_FALSE(free.airRightButtonShown);
    EXPECT_FALSE(free.boneLabelShown);

    for (const char* code : {"E", "I", "O", ""}) {
        const StimulusLayout other = StimulusLayoutFor(QString::fromLatin1(code), chart);
        EXPECT_FALSE(other.rightAirCovered) << code;
        EXPECT_EQ(str(other.leftRowLabel), "Left");
        EXPECT_EQ(other.airLeftSymbol, chart.airLeft);
        EXPECT_EQ(other.airLeftColour, QColor(Qt::blue));
        EXPECT_TRUE(other.airRightButtonShown);
    }
    // With a true second argument the units become "SPL" for free field and "HL" for any other
    // stimulus. With false no units are returned at all.
    EXPECT_EQ(UnitsAfterStimulusChange(QStringLiteral("F"), true), QStringLiteral("SPL"));
    EXPECT_EQ(UnitsAfterStimulusChange(QStringLiteral("E"), true), QStringLiteral("HL"));
    EXPECT_FALSE(UnitsAfterStimulusChange(QStringLiteral("F"), false));

    ThresholdSet set;
    set.air.fill(QStringLiteral(" 30"));
    set.airMask.fill(kMasked);
    // ApplyFreeFieldToSet leaves the left-ear slots and masks alone and clears only the right-ear
    // air slots, such as slot 15, to "---" and unmasked.
    ApplyFreeFieldToSet(set);
    EXPECT_EQ(str(set.air[3]), " 30");
    EXPECT_EQ(set.airMask[3], kMasked);
    EXPECT_EQ(str(set.air[15]), "---");
    EXPECT_EQ(set.airMask[15], kNotMasked);
}

TEST(MouseEntryTest, ClicksPickSlotAndRoundedLevel) {
    struct Case {
        MouseDrawMode mode;
        int x, y;
        bool hit;
        Conduction conduction;
        int slot;
        const char* text;
    };
    // The level is snapped to a 5 dB step. At x 152, y 61 to 64 all give " 15" and y 66 gives "
    // 20". A click at bone left 125 Hz misses because that slot has no box, and the Off mode never
    // hits.
    const Case cases[] = {
        {MouseDrawMode::AirLeft, 152, 61, true, Conduction::Air, 4, " 15"},
        {MouseDrawMode::AirLeft, 152, 62, true, Conduction::Air, 4, " 15"},
        {MouseDrawMode::AirLeft, 158, 64, true, Conduction::Air, 4, " 15"},
        {MouseDrawMode::AirLeft, 146, 66, true, Conduction::Air, 4, " 20"},
        {MouseDrawMode::AirRight, 296, 282, true, Conduction::Air, 21, "---"},
        {MouseDrawMode::BoneRight, 104, 40, true, Conduction::Bone, 13, "  5"},
        {MouseDrawMode::BoneLeft, 8, 40, false, Conduction::Bone, 0, ""}, // 125 Hz: no box
        {MouseDrawMode::AirLeft, 144, 61, false, Conduction::Air, 0, ""}, // 8 px off: between
        {MouseDrawMode::Off, 152, 61, false, Conduction::Air, 0, ""},
    };
    for (const Case& c : cases) {
        const auto target = MouseDrawTargetAt(c.mode, c.x, c.y);
        ASSERT_EQ(target.has_value(), c.hit) << c.x << "," << c.y;
        if (!c.hit)
            continue;
        EXPECT_EQ(target->conduction, c.conduction);
        EXPECT_EQ(target->slot, c.slot);
        EXPECT_EQ(str(target->text), c.text);
    }
}

TEST(VerdictTest, EvaluationBoxesShowTheVerdict) {
    // "A" shows on red and "N" on blue. A blank or empty verdict shows no text on white.
    EXPECT_EQ(str(VerdictDisplayFor(QStringLiteral("A")).text), " Test is Abnormal");
    EXPECT_EQ(VerdictDisplayFor(QStringLiteral("A")).background, QColor(Qt::red));
    EXPECT_EQ(str(VerdictDisplayFor(QStringLiteral("N")).text), " Test is Normal");
    EXPECT_EQ(VerdictDisplayFor(QStringLiteral("N")).background, QColor(Qt::blue));
    EXPECT_TRUE(VerdictDisplayFor(QStringLiteral(" ")).text.isEmpty());
    EXPECT_EQ(VerdictDisplayFor(QString()).background, QColor(Qt::white));
}

TEST(NewTestRowTest, TakesDefaultsFromSettingsAndClient) {
    Settings settings;
    settings.AudioMake1 = QStringLiteral("Madsen Xeta");
    settings.AudioSN1 = QStringLiteral("SN42");
    settings.AudioCal1 = QStringLiteral("01/02/2026");
    settings.TesterName = QStringLiteral("Jo Tester");
    settings.TesterTitle = QStringLiteral("Audiometrist");
    settings.TesterAppro = QStringLiteral("AP-7");
    settings.DefSite = QStringLiteral("Head office");
    const QDate today(2026, 12, 13);

    MemoryTestRow row;
    // The client values are passed as id, group, site and birth date. An empty site falls back to
    // DefSite, as the second call shows by passing "Mine".
    InitNewTestRow(
        row, settings,
        {QStringLiteral("00000042"), QStringLiteral("Welders"), QString(), QDate(1970, 12, 14)},
        today);
    using namespace testfield;
    EXPECT_EQ(str(row.text(ID)), "00000042");
    EXPECT_EQ(row.date(DATETEST), today);
    EXPECT_EQ(str(row.text(TESTTYPE)), "Y");
    EXPECT_EQ(str(row.text(FREEF)), "E");
    // A new row starts with every air and bone slot as dashes and every mask unticked, in the same
    // widths as EncodeTest writes.
    EXPECT_EQ(str(row.text(AIR)), std::string(66, '-'));
    EXPECT_EQ(str(row.text(BONE)), std::string(66, '-'));
    EXPECT_EQ(str(row.text(AMASK)), std::string(22, ' '));
    EXPECT_EQ(str(row.text(AIRHL)), "HL");
    EXPECT_EQ(str(row.text(MAKE1)), "Madsen Xeta");
    EXPECT_EQ(str(row.text(SN1)), "SN42");
    EXPECT_EQ(str(row.text(CAL1)), "01/02/2026");
    EXPECT_EQ(str(row.text(TESTER)), "Jo Tester");
    EXPECT_EQ(str(row.text(TITLE)), "Audiometrist");
    EXPECT_EQ(str(row.text(APPRO_NO)), "AP-7");
    for (const QString& f : {DIZZINESS, RINGING, COLDS, DISCHARGES, MUMPS, OTHER1, OTHER2, OTHER3,
                             ABNORMAL, HISTCHANGE})
        EXPECT_EQ(str(row.text(f)), "N") << str(f);
    EXPECT_EQ(str(row.text(GROUP)), "Welders");
    EXPECT_EQ(str(row.text(SITE)), "Head office");
    // Born 14 Dec 1970 and tested 13 Dec 2026 is one day short of the birthday, so the age is 55.
    EXPECT_EQ(str(row.text(AGE)), "55"); // one day short of 56

    MemoryTestRow noBirth;
    InitNewTestRow(noBirth, settings, {QStringLiteral("1"), {}, QStringLiteral("Mine"), {}}, today);
    EXPECT_EQ(str(noBirth.text(SITE)), "Mine");
    // Without a birth date the AGE field is not written at all, rather than being set to a zero
    // text.
    EXPECT_FALSE(noBirth.has(AGE));
}

TEST(NewTestRowTest, ChoicesCopyTheirColumns) {
    MemoryTestRow row;
    ApplyTesterChoice(row, QStringLiteral("Al"), QStringLiteral("Nurse"), QStringLiteral("X1"));
    // The calibration date is formatted with the given pattern, so 4 March 2026 in dd/MM/yyyy is
    // stored as "04/03/2026".
    ApplyAudiometerChoice(row, QStringLiteral("AD229"), QStringLiteral("77"), QDate(2026, 3, 4),
                          QStringLiteral("dd/MM/yyyy"));
    using namespace testfield;
    EXPECT_EQ(str(row.text(TESTER)), "Al");
    EXPECT_EQ(str(row.text(TITLE)), "Nurse");
    EXPECT_EQ(str(row.text(APPRO_NO)), "X1");
    EXPECT_EQ(str(row.text(MAKE1)), "AD229");
    EXPECT_EQ(str(row.text(SN1)), "77");
    EXPECT_EQ(str(row.text(CAL1)), "04/03/2026");

    MemoryTestRow copy;
    row.setText(MEMO, QStringLiteral("{\\rtf1 note}"));
    row.setDate(DATETEST, QDate(2026, 1, 2));
    // CopyTestRow must carry text, memo and date fields alike; the memo here holds RTF markup.
    CopyTestRow(row, copy);
    EXPECT_EQ(str(copy.text(MEMO)), "{\\rtf1 note}");
    EXPECT_EQ(copy.date(DATETEST), QDate(2026, 1, 2));
    EXPECT_EQ(str(copy.text(CAL1)), "04/03/2026");
}

TEST(TransferTest, ANewTestStartsATransferFromACleanSet) {
    ThresholdSet set;
    set.air[3] = QStringLiteral(" 40");
    set.boneMask[3] = kMasked;
    ThresholdSet kept = set;
    // Without a new test the set is left as it was. With one, it is reset to an empty ThresholdSet
    // so the transfer starts clean.
    PrepareTransfer(kept, false);
    EXPECT_EQ(kept, set);
    PrepareTransfer(set, true);
    EXPECT_EQ(set, ThresholdSet());
}

// A cancelled transfer delivers nothing and must not wipe what was typed.
TEST(TransferTest, TypedThresholdsStayUnlessTheTransferDelivers) {
    ThresholdSet typed;
    typed.air[0] = QStringLiteral(" 20");
    ThresholdSet prepared = typed;
    PrepareTransfer(prepared, true);

    // A cancelled transfer is modelled as a result identical to the prepared set.
    // TakeTransferResult then returns false and the typed values survive.
    ThresholdSet cancelled = prepared;
    ThresholdSet kept = typed;
    EXPECT_FALSE(TakeTransferResult(kept, prepared, cancelled));
    EXPECT_EQ(kept, typed);

    ThresholdSet delivered = prepared;
    delivered.air[4] = QStringLiteral(" 35");
    // Any difference from the prepared set counts as delivered, and the whole delivered set
    // replaces what was kept.
    EXPECT_TRUE(TakeTransferResult(kept, prepared, delivered));
    EXPECT_EQ(kept, delivered);
    EXPECT_EQ(kept.air[0], kNoResult); // a new test's transfer replaces the whole set
}

} // namespace
