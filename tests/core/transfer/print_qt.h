/*
 * Lets GoogleTest print a QString in quotes and a ThresholdSet as four labelled texts when an
 * assertion fails.
 */
#pragma once

#include "core/audiometry/threshold_set.h"

#include <QString>

#include <ostream>

// Readable failure messages for Qt strings and threshold sets.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zentora {
// Air and bone slot texts come first, then air and bone mask texts, so two unequal sets can be
// compared bracket by bracket.
inline void PrintTo(const ThresholdSet& set, std::ostream* out) {
    *out << "AIR[" << set.slotsText(Conduction::Air).toStdString() << "] BONE["
         << set.slotsText(Conduction::Bone).toStdString() << "] AMASK["
         << set.masksText(Conduction::Air).toStdString() << "] BMASK["
         << set.masksText(Conduction::Bone).toStdString() << "]";
}
} // namespace zentora
