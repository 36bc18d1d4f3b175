/*
 * Holds one audiogram in its stored text form: the cleared defaults, checks for no-result and
 * no-response slots, and the concatenated field texts. It also keeps a single process-wide
 * instance that currentThresholdSet hands out.
 */
#include "core/audiometry/threshold_set.h"

#include <algorithm>

namespace zentora {

int frequencyIndexOfHz(int hz) {
    const auto it = std::find(kFrequencyHz.begin(), kFrequencyHz.end(), hz);
    return it == kFrequencyHz.end() ? -1 : int(it - kFrequencyHz.begin());
}

bool isNoResult(const QString& slotText) {
    // The size check comes first, so a slot cut short by a short field, such as "12", counts as no
    // result even though it is not blank.
    return slotText.size() < 3 || slotText.trimmed().isEmpty() || slotText == kNoResult;
}

bool isNoResponse(const QString& slotText) {
    return slotText.contains(QLatin1Char('V'));
}

ThresholdSet::ThresholdSet() {
    clear();
}

void ThresholdSet::clear() {
    air.fill(kNoResult);
    bone.fill(kNoResult);
    airMask.fill(kNotMasked);
    boneMask.fill(kNotMasked);
}

QString ThresholdSet::slotsText(Conduction conduction) const {
    QString text;
    text.reserve(3 * kSlotCount);
    for (const QString& slot : thresholds(conduction))
        text += slot;
    return text;
}

QString ThresholdSet::masksText(Conduction conduction) const {
    QString text;
    text.reserve(kSlotCount);
    for (QChar flag : masks(conduction))
        text += flag;
    return text;
}

ThresholdSet& currentThresholdSet() {
    static ThresholdSet set;
    return set;
}

} // namespace zentora
