/*
 * Turns the settings record into the loss settings. It copies the record's fields verbatim, maps
 * the loss-type text to a method, and builds a frequency's normal-limit key.
 */
#include "core/audiometry/loss_settings.h"

#include "core/app/settings.h"

namespace zentora {

LossMethod LossSettings::method() const {
    const QString type = lossType.trimmed();
    // Surrounding whitespace is ignored; any value other than "1" or "3" selects Nal1988.
    if (type == QStringLiteral("1"))
        return LossMethod::Nal1976;
    if (type == QStringLiteral("3"))
        return LossMethod::Nal1988Extended;
    return LossMethod::Nal1988;
}

LossSettings lossSettingsFrom(const Settings& settings) {
    LossSettings loss;
    loss.calcLoss = settings.CalcLoss;
    loss.lossType = settings.LossType;
    loss.prebya = settings.Prebya;
    loss.prebyaType = settings.PrebyaType;
    loss.dbMax = settings.DbMax;
    loss.printLoss = settings.PrintLoss;
    loss.normal = settings.Normals;
    return loss;
}

QString normalLimitKey(int frequency) {
    // The Hz value is padded to four characters, and at() throws std::out_of_range for a bad
    // position.
    return QStringLiteral("Normal ") +
           QString::number(kFrequencyHz.at(size_t(frequency))).rightJustified(4, QLatin1Char(' '));
}

} // namespace zentora
