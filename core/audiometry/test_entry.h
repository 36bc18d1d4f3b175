#pragma once

#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/threshold_set.h"

#include <QChar>
#include <QColor>
#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace zentora {

struct Settings;
class TestRow;

// ---- threshold boxes

inline const QString kThresholdHintStatus =
    QStringLiteral("Entries in 5dB steps, --- = no result, V = no response");
inline const QString kThresholdErrorStatus = QStringLiteral("Entry error, please re-enter");

// The three-line message for a rejected box entry.
QString ThresholdEntryMessage(const QString& entry);

// What leaving a threshold box does.
struct ThresholdBoxCheck {
    bool accepted = false;
    QString text;    // the box's new text (normalised) when accepted
    QString message; // shown when rejected
    QString status;  // the status line afterwards
};
// lastRightAirBox: the box left is the right ear's 8000 Hz air box, which clears the status.
ThresholdBoxCheck CheckThresholdBox(const QString& entry, bool lastRightAirBox);

inline constexpr int kThresholdBoxLength = 3;

// A printable key typed into a box. A full box without a selection is overwritten at the caret;
// a key that no longer fits (caret at the end of a full box) belongs to the next box, so a fast
// typist's first character of the next value is never lost on the way.
struct BoxKeyResult {
    bool handled = false; // false: let the edit take the key as usual
    QString text;
    int caret = 0;
    bool handOn = false; // the key starts the next box; this box is unchanged
};
BoxKeyResult TypeIntoThresholdBox(const QString& text, int caret, bool hasSelection, QChar typed);

// Whether a conduction has a box for the slot (bone is not measured at 125 and 8000 Hz).
bool HasThresholdBox(Conduction conduction, int slot);

// One control of the threshold grids: a threshold box or its "Masked" tick box.
struct GridControl {
    Conduction conduction = Conduction::Air;
    int slot = 0;
    bool mask = false;
    bool operator==(const GridControl&) const = default;
};
// Tab order through the grids: the air boxes (left row, then right row), the bone boxes, then
// the tick boxes in the same order. The right-ear air row is covered on a free-field test.
std::vector<GridControl> ThresholdGridTabOrder(bool freeField);

// The contents of every box and tick box of the two grids (bone slots without a box are
// ignored).
struct ThresholdBoxes {
    std::array<QString, kSlotCount> air;
    std::array<QString, kSlotCount> bone;
    std::array<bool, kSlotCount> airMasked{};
    std::array<bool, kSlotCount> boneMasked{};
};
// The set the boxes stand for: a free-field test has no right-ear air results and no air
// masks; bone slots 1, 11, 12 and 22 are "---", unmasked.
ThresholdSet ThresholdSetFromBoxes(const ThresholdBoxes& boxes, bool freeField);
// What the boxes show for a set; the right-ear air row of a free-field test shows "---".
ThresholdBoxes BoxesFromThresholdSet(const ThresholdSet& set, bool freeField);

// ---- stimulus

inline const QString kFreeFieldCode = QStringLiteral("F");

// How the grids and mouse buttons look for a stimulus code.
struct StimulusLayout {
    bool freeField = false;
    QString leftRowLabel; // "Free F." or "Left"
    bool rightAirCovered = false;
    QString airLeftSymbol; // the free-field or air-left symbol
    QColor airLeftColour;  // black for free field, blue otherwise
    bool airRightButtonShown = true;
    bool boneLabelShown = true;
};
StimulusLayout StimulusLayoutFor(const QString& code, const AudiogramChartSettings& chart);
// The units a new test takes on a change of stimulus; an existing test keeps its own.
std::optional<QString> UnitsAfterStimulusChange(const QString& code, bool newTest);
// A change to free field blanks the right-ear air row and the air masks of that row.
void ApplyFreeFieldToSet(ThresholdSet& set);

// ---- mouse entry

enum class MouseDrawMode { Off, AirLeft, AirRight, BoneLeft, BoneRight };

struct MouseDrawTarget {
    Conduction conduction = Conduction::Air;
    int slot = 0;
    QString text;
};
// The slot and text a click at chart pixel (x, y) writes in a draw mode, or nothing for a click
// between columns, with the mode off, or on a bone column that has no box.
std::optional<MouseDrawTarget> MouseDrawTargetAt(MouseDrawMode mode, int x, int y);

// ---- calculations panel

struct VerdictDisplay {
    QString text;
    QColor background;
};
// AIRNORM_L/AIRNORM_R as the "Test evaluation" boxes show them.
VerdictDisplay VerdictDisplayFor(const QString& code);

// ---- the row

// What a new test takes from its client.
struct NewTestClient {
    QString id;
    QString group;
    QString site;
    QDate birth;
};
// Fills a row in insert state with everything a new test holds before the tester starts.
void InitNewTestRow(TestRow& row, const Settings& settings, const NewTestClient& client,
                    const QDate& today);

// A chosen tester, site or audiometer copies its columns into the row.
void ApplyTesterChoice(TestRow& row, const QString& name, const QString& title,
                       const QString& approval);
void ApplyAudiometerChoice(TestRow& row, const QString& make, const QString& serial,
                           const QDate& calibrated, const QString& dateFormat);

// Every field of the test table from one row to another (the target in insert or edit state).
void CopyTestRow(const TestRow& from, TestRow& to);

// Before a transfer into a new test every slot is cleared, so nothing stale survives it.
void PrepareTransfer(ThresholdSet& set, bool newTest);

// A transfer runs on a prepared copy of the typed set. What it received replaces the typed set
// only when the audiometer actually delivered something; a cancelled or failed transfer keeps
// every threshold the tester typed. True when the received set was taken.
bool TakeTransferResult(ThresholdSet& typed, const ThresholdSet& prepared,
                        const ThresholdSet& received);

} // namespace zentora
