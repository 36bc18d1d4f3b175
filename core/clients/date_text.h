#pragma once

#include <QDate>
#include <QString>

namespace zentora {

// Reads a date typed in a short-date format ("dd/MM/yyyy", "MM/dd/yyyy", "yyyy.MM.dd" ...):
// day, month and year in the format's order, separated by any non-digit; one-digit days and
// months are fine. Without separators the text is the format's fields in its order, two digits
// each for day and month and two or four for the year ("010325", "01032025"). A two-digit year
// falls in the hundred years from `centuryStart` (1950 reads 49 as 2049 and 50 as 1950). Invalid
// when the text is not such a date (also when empty).
QDate ReadDateText(const QString& text, const QString& shortFormat, int centuryStart = 1950);

} // namespace zentora
