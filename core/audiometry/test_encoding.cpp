/*
 * Converts between the fixed-width text fields of a test row and the per-slot threshold set. AIR
 * and BONE hold three characters per slot, and AMASK and BMASK hold one flag per slot.
 * normalizedSlot checks entries against a set of allowed slot texts that is built lazily.
 * DecodeTest reads the fields slot by slot, and EncodeTest writes them back, which needs the row
 * in editing state. The file also formats and parses age, percentage and mean-level texts.
 */
#include "core/audiometry/test_encoding.h"

#include "core/audiometry/test_row.h"

#include <QSet>

#include <algorithm>

namespace zentora {

namespace {

// Built once on first use from the two special texts, " +5", and every level from -10 to 120 in 5
// dB steps padded to three characters, e.g. 5 becomes "  5" and -10 stays "-10".
const QSet<QString>& validSlotTexts() {
    static const QSet<QString> texts = [] {
        QSet<QString> set{kNoResult, kNoResponse, QStringLiteral(" +5")};
        for (int level = -10; level <= 120; level += 5)
            set.insert(QString::number(level).rightJustified(3, QLatin1Char(' ')));
        return set;
    }();
    return texts;
}

// The slot text an entry stands for, or nothing when the entry is not acceptable.
std::optional<QString> normalizedSlot(const QString& entry) {
    // Upper-casing lets a typed "v" count as no response. Any entry containing a V at all, such as
    // "5v", maps to no response.
    const QString text = entry.trimmed().toUpper();
    if (text.contains(QLatin1Char('V')))
        return kNoResponse;
    if (text.isEmpty() || text == QStringLiteral("-") || text == QStringLiteral("--"))
        return kNoResult;
    // A leading zero would otherwise pad to " 05", which is not in the valid set.
    if (text == QStringLiteral("05"))
        return QStringLiteral("  5");
    if (text == QStringLiteral("00"))
        return QStringLiteral("  0");
    // The remaining text is left-padded to three characters and accepted only on an exact match,
    // so "7" becomes "  7" and is rejected. Text longer than three characters is kept whole and
    // never matches.
    const QString slot = text.rightJustified(3, QLatin1Char(' '));
    if (validSlotTexts().contains(slot))
        return slot;
    return std::nullopt;
}

bool isAsciiDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString slotAt(const QString& field, int slot) {
    // Slot n covers characters 3n to 3n+2. A short field yields a short or empty piece, and a
    // blank piece reads as no result.
    const QString text = field.mid(3 * slot, 3);
    return text.trimmed().isEmpty() ? kNoResult : text;
}

QChar flagAt(const QString& field, int slot) {
    // Slots past the end of a short mask field read as not masked.
    return slot < field.size() ? field.at(slot) : kNotMasked;
}

QChar storedFlag(QChar flag) {
    // Any flag other than the masked one, stray characters included, is stored as not masked.
    return flag == kMasked ? kMasked : kNotMasked;
}

// Bone is never measured at 125 and 8000 Hz.
bool isBoneSlot(int slot) {
    const int frequency = frequencyOfSlot(slot);
    return frequency != F125 && frequency != F8000;
}

} // namespace

QString newThresholdsText() {
    return QString(3 * kSlotCount, QLatin1Char('-'));
}

QString newMasksText() {
    return QString(kSlotCount, QLatin1Char(' '));
}

QString NormalizeThreshold(const QString& entry) {
    return normalizedSlot(entry).value_or(kNoResult);
}

bool CheckThreshold(const QString& entry) {
    return normalizedSlot(entry).has_value();
}

int ThresholdInt(const QString& text) {
    // Only an optional '-' followed by digits is read. '+' is not accepted, so " +5" reads 0 here
    // while ThresholdValue reads 5.
    QStringView rest = QStringView(text).trimmed();
    bool negative = false;
    if (rest.startsWith(QLatin1Char('-'))) {
        negative = true;
        rest = rest.mid(1);
    }
    if (!isAsciiDigits(rest))
        return 0;
    bool ok = false;
    const int value = rest.toInt(&ok);
    if (!ok)
        return 0;
    return negative ? -value : value;
}

double ThresholdValue(const QString& text) {
    const QString trimmed = text.trimmed();
    QStringView rest(trimmed);
    if (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-')))
        rest = rest.mid(1);
    // Digits with at most one decimal point; anything else reads 0.
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    const bool wholeOk = whole.isEmpty() || isAsciiDigits(whole);
    const bool fractionOk = fraction.isEmpty() || isAsciiDigits(fraction);
    // A lone sign or point leaves both parts empty and reads 0. "5." and ".5" pass the check.
    if (!wholeOk || !fractionOk || whole.size() + fraction.size() == 0)
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? value : 0.0;
}

void DecodeTest(const TestRow& row, ThresholdSet& set) {
    const QString air = row.text(testfield::AIR);
    const QString bone = row.text(testfield::BONE);
    const QString airMask = row.text(testfield::AMASK);
    const QString boneMask = row.text(testfield::BMASK);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        set.air[slot] = slotAt(air, slot);
        set.bone[slot] = slotAt(bone, slot);
        set.airMask[slot] = flagAt(airMask, slot);
        set.boneMask[slot] = flagAt(boneMask, slot);
    }
}

void EncodeTest(const ThresholdSet& set, TestRow& row) {
    // Checked before anything is built, so a row outside editing is left untouched.
    if (!row.isEditing())
        throw RowNotEditable(testfield::AIR);
    const bool freeField = isFreeField(row);
    QString air, bone, airMask, boneMask;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // On free field, right-ear air is written as no result whatever the set holds.
        const bool rightFreeField = freeField && earOfSlot(slot) == Ear::Right;
        // Air is stored only in its checked form; transfers may hold anything.
        air += rightFreeField ? kNoResult : NormalizeThreshold(set.air[slot]);
        airMask += freeField ? kNotMasked : storedFlag(set.airMask[slot]);
        if (isBoneSlot(slot)) {
            // Bone is kept as held, but always three characters so the slots stay in place.
            const QString& held = set.bone[slot];
            bone += held.trimmed().isEmpty() ? kNoResult
                                             : held.rightJustified(3, QLatin1Char(' '), true);
            boneMask += storedFlag(set.boneMask[slot]);
        } else {
            bone += kNoResult;
            boneMask += kNotMasked;
        }
    }
    row.setText(testfield::AIR, air);
    row.setText(testfield::AMASK, airMask);
    row.setText(testfield::BONE, bone);
    row.setText(testfield::BMASK, boneMask);
}

QString AgeAtTest(const QDate& birth, const QDate& test) {
    // Invalid dates give " 0". A birth year of zero or below gives "0", and a birth year before
    // 1880 gives "99", all before any arithmetic.
    if (!birth.isValid() || !test.isValid())
        return QStringLiteral(" 0");
    if (birth.year() <= 0)
        return QStringLiteral("0");
    if (birth.year() < 1880)
        return QStringLiteral("99");
    int years = test.year() - birth.year();
    // One year is taken off until the birthday is reached: born 15 June 1980 and tested 14 June
    // 2020 gives 39.
    if (test.month() < birth.month() || (test.month() == birth.month() && test.day() < birth.day()))
        --years;
    // A test dated before the birth is a typing slip, not a negative age.
    return QString::number(std::clamp(years, 0, 99));
}

int AgeFromText(const QString& ageText) {
    return ThresholdInt(ageText);
}

bool isFreeField(const TestRow& row) {
    return row.text(testfield::FREEF).trimmed() == QStringLiteral("F");
}

QString PercentText(bool noResponse, const QString& total) {
    const QChar marker = noResponse ? QLatin1Char('>') : QLatin1Char(' ');
    const QString trimmed = total.trimmed();
    bool numeric = false;
    const double value = trimmed.toDouble(&numeric);
    // A total of 100 or more is written as a whole number so it fits in four characters: 100.0
    // becomes " 100".
    if (numeric && value >= 100.0)
        return marker + QString::number(int(value)).rightJustified(4, QLatin1Char(' '));
    // Shorter totals are left-padded and longer ones keep their last four characters. For example,
    // " 12.3" becomes "12.3", and with the blank marker the result is " 12.3".
    return marker + total.rightJustified(4, QLatin1Char(' ')).right(4);
}

std::optional<double> ParsePercentText(const QString& text, bool* noResponse) {
    QString body = text;
    // A marker counts only in a five-character text. Any other length is parsed whole and reports
    // no response as false.
    const bool marked = text.size() == 5 && text.at(0) == QLatin1Char('>');
    if (text.size() == 5 && (marked || text.at(0) == QLatin1Char(' ')))
        body = text.mid(1);
    if (noResponse)
        *noResponse = marked;
    bool ok = false;
    const double value = body.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString AverageText(double mean) {
    // qRound takes the nearest whole number, e.g. 24.5 gives " 25".
    return QString::number(qRound(mean)).rightJustified(3, QLatin1Char(' '));
}

} // namespace zentora
