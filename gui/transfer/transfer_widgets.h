#pragma once

#include "core/audiometry/threshold_set.h"

#include <QString>

#include <array>

class QGridLayout;
class QLabel;
class QMessageBox;
class QWidget;

namespace zentora::gui {

// The caption over the result grids.
inline const QString kFrequencyCaption =
    QStringLiteral("125    250   500   750    1k    1.5k    2k     3k     4k      6k     8k");

// Result labels for one conduction, laid out as two rows (left, right) of eleven columns.
// Bone has no 125 and 8000 Hz columns: those labels stay null.
std::array<QLabel*, kSlotCount> addResultRows(QGridLayout* grid, int firstRow,
                                              Conduction conduction, QWidget* parent);

// A message the user dismisses while the window keeps working (tests find it by name).
QMessageBox* showProblem(QWidget* parent, QMessageBox* previous, const QString& title,
                         const QString& text);

} // namespace zentora::gui
