/*
 * Holds the logic behind test entry: checking and typing into threshold boxes, mapping between box
 * contents and the threshold set, layout by stimulus, mouse drawing on the chart, and filling or
 * copying test rows. Free field runs through most of it. When the trimmed stimulus code is "F",
 * right-ear air slots are shown as no result and air masks are dropped. A transfer first uses
 * PrepareTransfer on a copy, then TakeTransferResult decides whether the received set replaces the
 * typed one.
 */
#include "core/audiometry/test_entry.h"

#include "core/app/settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"
#include "core/data/schema.h"

namespace zentora {

namespace {

constexpr int kLastRightAirSlot = kSlotCount - 1;

bool isBoneEdgeSlot(int slot) {
    const int frequency = frequencyOfSlot(slot);
    return frequency == F125 || frequency == F8000;
}

} // namespace

QString ThresholdEntryMessage(const QString& entry) {
    return entry + QStringLiteral(" dB is not a valid entry,") + u'\n' +
           QStringLiteral("Thresholds must be in 5dB steps") + u'\n' +
           QStringLiteral("from -10 to 120dB");
}

ThresholdBoxCheck CheckThresholdBox(const QString& entry, bool lastRightAirBox) {
    ThresholdBoxCheck check;
    // A rejected entry stays in the box as typed so the tester can correct it, and the status
    // switches to the error text.
    if (!CheckThreshold(entry)) {
        check.text = entry;
        check.message = ThresholdEntryMessage(entry);
        check.status = kThresholdErrorStatus;
        return check;
    }
    check.accepted = true;
    check.text = NormalizeThreshold(entry);
    // Leaving the last right-ear air box clears the status. Any other accepted box shows the entry
    // hint.
    check.status = lastRightAirBox ? QString() : kThresholdHintStatus;
    return check;
}

BoxKeyResult TypeIntoThresholdBox(const QString& text, int caret, bool hasSelection, QChar typed) {
    BoxKeyResult result;
    // Only a full box without a selection is handled. A shorter box, a selection or a
    // non-printable key is left to the edit as usual.
    if (hasSelection || text.size() < kThresholdBoxLength || !typed.isPrint())
        return result;
    result.handled = true;
    result.text = text;
    result.caret = caret;
    // With the caret inside, the character under it is replaced and the caret moves on: "---" at
    // caret 1 with '5' gives "-5-" at caret 2. At caret 3 the key is handed to the next box.
    if (caret < kThresholdBoxLength) {
        result.text[caret] = typed;
        result.caret = caret + 1;
    } else {
        result.handOn = true;
    }
    return result;
}

bool HasThresholdBox(Conduction conduction, int slot) {
    if (slot < 0 || slot >= kSlotCount)
        return false;
    return conduction == Conduction::Air || !isBoneEdgeSlot(slot);
}

std::vector<GridControl> ThresholdGridTabOrder(bool freeField) {
    std::vector<GridControl> order;
    // The loop nesting sets the tab order: all threshold boxes first (air, then bone, each in slot
    // order), then the tick boxes in the same order.
    for (const bool mask : {false, true}) {
        for (const Conduction conduction : {Conduction::Air, Conduction::Bone}) {
            for (int slot = 0; slot < kSlotCount; ++slot) {
                if (!HasThresholdBox(conduction, slot))
                    continue;
                // Covered right-ear air controls are left out of both the box pass and the
                // tick-box pass.
                if (freeField && conduction == Conduction::Air && earOfSlot(slot) == Ear::Right)
                    continue;
                order.push_back({conduction, slot, mask});
            }
        }
    }
    return order;
}

ThresholdSet ThresholdSetFromBoxes(const ThresholdBoxes& boxes, bool freeField) {
    ThresholdSet set;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const bool coveredAir = freeField && earOfSlot(slot) == Ear::Right;
        // Covered air slots and bone slots without a box are never assigned, so they keep the
        // set's default values.
        if (!coveredAir) {
            set.air[slot] = boxes.air[slot];
            // On free field no air mask is taken from the tick boxes, left ear included.
            if (!freeField)
                set.airMask[slot] = boxes.airMasked[slot] ? kMasked : kNotMasked;
        }
        if (HasThresholdBox(Conduction::Bone, slot)) {
            set.bone[slot] = boxes.bone[slot];
            set.boneMask[slot] = boxes.boneMasked[slot] ? kMasked : kNotMasked;
        }
    }
    return set;
}

ThresholdBoxes BoxesFromThresholdSet(const ThresholdSet& set, bool freeField) {
    ThresholdBoxes boxes;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const bool coveredAir = freeField && earOfSlot(slot) == Ear::Right;
        boxes.air[slot] = coveredAir ? kNoResult : set.air[slot];
        // Only the exact masked flag ticks a box, and covered air slots are never ticked.
        boxes.airMasked[slot] = !coveredAir && set.airMask[slot] == kMasked;
        boxes.bone[slot] = HasThresholdBox(Conduction::Bone, slot) ? set.bone[slot] : kNoResult;
        boxes.boneMasked[slot] =
            HasThresholdBox(Conduction::Bone, slot) && set.boneMask[slot] == kMasked;
    }
    return boxes;
}

StimulusLayout StimulusLayoutFor(const QString& code, const AudiogramChartSettings& chart) {
    StimulusLayout layout;
    // Only a trimmed code equal to the free-field code switches the layout; a lower-case "f" does
    // not.
    layout.freeField = code.trimmed() == kFreeFieldCode;
    layout.leftRowLabel = layout.freeField ? QStringLiteral("Free F.") : QStringLiteral("Left");
    layout.rightAirCovered = layout.freeField;
    layout.airLeftSymbol = layout.freeField ? chart.freeField : chart.airLeft;
    layout.airLeftColour = layout.freeField ? QColor(Qt::black) : QColor(Qt::blue);
    layout.airRightButtonShown = !layout.freeField;
    layout.boneLabelShown = !layout.freeField;
    return layout;
}

std::optional<QString> UnitsAfterStimulusChange(const QString& code, bool newTest) {
    if (!newTest)
        return std::nullopt;
    // Free field maps to SPL and every other stimulus code maps to HL.
    return code.trimmed() == kFreeFieldCode ? QStringLiteral("SPL") : QStringLiteral("HL");
}

void ApplyFreeFieldToSet(ThresholdSet& set) {
    // Clears right-ear air through the set's setters, by ear and frequency index; bone and
    // left-ear air are not touched here.
    for (int frequency = 0; frequency < kEarFrequencyCount; ++frequency) {
        set.setThreshold(Conduction::Air, Ear::Right, frequency, kNoResult);
        set.setMasked(Conduction::Air, Ear::Right, frequency, false);
    }
}

std::optional<MouseDrawTarget> MouseDrawTargetAt(MouseDrawMode mode, int x, int y) {
    if (mode == MouseDrawMode::Off)
        return std::nullopt;
    // A negative column means x falls between chart columns.
    const int column = ChartColumnAt(x);
    if (column < 0)
        return std::nullopt;
    MouseDrawTarget target;
    const bool bone = mode == MouseDrawMode::BoneLeft || mode == MouseDrawMode::BoneRight;
    const bool right = mode == MouseDrawMode::AirRight || mode == MouseDrawMode::BoneRight;
    target.conduction = bone ? Conduction::Bone : Conduction::Air;
    // The mode gives the ear and the conduction, and the column gives the frequency position;
    // together they form the slot index.
    target.slot = slotIndex(right ? Ear::Right : Ear::Left, column);
    // Bone modes on the 125 and 8000 Hz columns have no box and produce nothing.
    if (!HasThresholdBox(target.conduction, target.slot))
        return std::nullopt;
    target.text = ChartLevelTextAt(y);
    return target;
}

VerdictDisplay VerdictDisplayFor(const QString& code) {
    const QString verdict = code.trimmed();
    if (verdict == QStringLiteral("A"))
        return {QStringLiteral(" Test is Abnormal"), QColor(Qt::red)};
    if (verdict == QStringLiteral("N"))
        return {QStringLiteral(" Test is Normal"), QColor(Qt::blue)};
    // Any other code, blank included, shows no text on white.
    return {QString(), QColor(Qt::white)};
}

void InitNewTestRow(TestRow& row, const Settings& settings, const NewTestClient& client,
                    const QDate& today) {
    using namespace testfield;
    const QString no = QStringLiteral("N");
    row.setText(ID, client.id);
    row.setDate(DATETEST, today);
    row.setText(TESTTYPE, QStringLiteral("Y"));
    row.setText(FREEF, QStringLiteral("E"));
    row.setText(AIR, newThresholdsText());
    row.setText(BONE, newThresholdsText());
    row.setText(AMASK, newMasksText());
    row.setText(BMASK, newMasksText());
    row.setText(AIRHL, QStringLiteral("HL"));
    row.setText(MAKE1, settings.AudioMake1);
    row.setText(SN1, settings.AudioSN1);
    row.setText(CAL1, settings.AudioCal1);
    row.setText(TESTER, settings.TesterName);
    row.setText(APPRO_NO, settings.TesterAppro);
    row.setText(TITLE, settings.TesterTitle);
    // Every yes/no question, the configurable ones included, starts as "N", as do ABNORMAL and
    // HISTCHANGE.
    for (const QString& field : {DIZZINESS, RINGING, COLDS, DISCHARGES, MUMPS, OTHER1, OTHER2,
                                 OTHER3, ABNORMAL, HISTCHANGE})
        row.setText(field, no);
    row.setText(GROUP, client.group);
    // A blank or whitespace-only client site falls back to the default site from settings.
    row.setText(SITE, client.site.trimmed().isEmpty() ? settings.DefSite : client.site);
    // Without a valid birth date, AGE is not written at all.
    if (client.birth.isValid())
        row.setText(AGE, AgeAtTest(client.birth, today));
}

void ApplyTesterChoice(TestRow& row, const QString& name, const QString& title,
                       const QString& approval) {
    row.setText(testfield::TESTER, name);
    row.setText(testfield::TITLE, title);
    row.setText(testfield::APPRO_NO, approval);
}

void ApplyAudiometerChoice(TestRow& row, const QString& make, const QString& serial,
                           const QDate& calibrated, const QString& dateFormat) {
    row.setText(testfield::MAKE1, make);
    row.setText(testfield::SN1, serial);
    // An invalid calibration date stores an empty CAL1.
    row.setText(testfield::CAL1,
                calibrated.isValid() ? calibrated.toString(dateFormat) : QString());
}

void CopyTestRow(const TestRow& from, TestRow& to) {
    for (const FieldSpec& field : TableSpecFor(TableId::Test).fields) {
        // Date fields go through the date accessors, and every other kind goes through text.
        if (field.kind == FieldKind::Date)
            to.setDate(field.name, from.date(field.name));
        else
            to.setText(field.name, from.text(field.name));
    }
}

void PrepareTransfer(ThresholdSet& set, bool newTest) {
    // An existing test's set is left as it is before the transfer.
    if (!newTest)
        return;
    set.clear();
}

bool TakeTransferResult(ThresholdSet& typed, const ThresholdSet& prepared,
                        const ThresholdSet& received) {
    // A received set equal to the prepared one means nothing arrived, so the typed set is kept.
    // Any difference replaces the typed set as a whole.
    if (received == prepared)
        return false;
    typed = received;
    return true;
}

} // namespace zentora
