#pragma once

#include "core/audiometry/threshold_set.h"

#include <QDate>
#include <QString>

#include <optional>

namespace zentora {

class TestRow;

// What a brand-new test row holds in AIR/BONE and in AMASK/BMASK.
QString newThresholdsText(); // 66 dashes
QString newMasksText();      // 22 blanks

// Typed or clicked entry -> one of the slot texts ("---", "  V", "-10" .. "120" in 5 dB steps,
// " +5"); anything else becomes "---".
QString NormalizeThreshold(const QString& entry);
// Whether the entry is acceptable, i.e. normalises to a slot text on its own merit (an empty
// entry and "-" are acceptable as "no result"; "7" is not).
bool CheckThreshold(const QString& entry);

// Signed whole number of a slot text; "---", "  V", " +5" and anything non-numeric read 0.
int ThresholdInt(const QString& text);
// Decimal reading with an optional sign (" +5" reads 5); unreadable text reads 0.
double ThresholdValue(const QString& text);

// AIR, BONE, AMASK, BMASK of the row -> the set.
void DecodeTest(const TestRow& row, ThresholdSet& set);
// The set -> AIR, BONE, AMASK, BMASK of the row, which must be in insert or edit state.
// Air slots that fail CheckThreshold are stored as "---"; a free-field row (FREEF "F") stores
// no right-ear air results and no air masks.
void EncodeTest(const ThresholdSet& set, TestRow& row);

// Age in whole years at the test date as the AGE field holds it.
QString AgeAtTest(const QDate& birth, const QDate& test);
// The integer reading of an AGE text (optional leading "-", digits only, else 0).
int AgeFromText(const QString& ageText);

bool isFreeField(const TestRow& row);

// The stored percentage text (PER_LEFT, PER_RIGHT, BINAURAL): a ">" or " " marker and the
// last four characters of a five-character total such as " 12.3" or "--.-". A total of 100 %
// is stored as marker + " 100", so it can never read back as 0 or 00.0.
QString PercentText(bool noResponse, const QString& total);
// Reads a stored percentage text back: the percentage, or nothing for "--.-" or blank.
// noResponse (optional) tells whether the ">" marker was set.
std::optional<double> ParsePercentText(const QString& text, bool* noResponse = nullptr);

// FAHLL/FAHLR text of a mean hearing level: nearest whole number right-aligned in three.
QString AverageText(double mean);

} // namespace zentora
