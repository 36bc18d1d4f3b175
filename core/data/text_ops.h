#pragma once

#include <QDate>
#include <QString>

namespace zentora {

struct Settings;

// Small text operations shared by the windows and reports.
QString TrimText(const QString& text);
bool IsBlank(const QString& text);
QString IfElseText(bool condition, const QString& ifTrue, const QString& ifFalse);
// The trimmed text as a decimal number; anything that is not a number gives 0.
double TextToNumber(const QString& text);
// A number right-aligned in width with the given decimals ("  3.5"); never cut.
QString NumberText(double value, int width, int decimals);
// 7 at width 5 gives "00007"; a wider number is kept whole.
QString ZeroPad(long long value, int width);
// Right-aligned in width, left-filled with blanks; a longer text keeps its last characters.
QString RightAlign(const QString& text, int width);
QString Blanks(int count);
QString RightChars(const QString& text, int count);
// Today (process clock) as day-month-year without leading zeros: "5-3-2024".
QString TodayText();
// "dd/mm/yyyy" -> "yyyymmdd"; "dd/mm/yy" takes the century of today (process clock).
// Day and month may have one digit; "-" and "." separate as well as "/". Empty when unreadable.
QString DateKey(const QString& dateText);

// The current client's address block, mode "C": line 0 the given name and surname, then STREET
// when not empty, then CITY, STATE and ZIP joined by blanks when CITY is not empty. Any other
// mode and any line past the block give an empty text.
struct AddressFields {
    QString name, surname, street, city, state, zip;
};
QString AddressLine(int line, const QString& mode, const AddressFields& client);

// Line n (0-based) of the practice heading: the practice name (upper case when Name Upper), then,
// without gaps, Street1, Street2, City, "Tel: "+Tel, "Fax: "+Fax, "ABN: "+ABN when not empty.
QString PracticeHeadingLine(int line, const Settings& s);

// The first "&" doubled so a label shows it instead of taking it as a mnemonic.
QString DoubleFirstAmpersand(const QString& text);

} // namespace zentora
