/*
 * Keeps list-window criteria in named fields of a control record. Each Load function copies fields
 * into a criteria struct, and each Store function copies them back. A load does nothing unless the
 * record is open and on a row, and a store does nothing unless the record is open and in edit
 * mode; in both cases the struct or record is left unchanged and no error is reported. Client and
 * test criteria share their common fields through loadCommon and storeCommon. The paragraph dates
 * use the same DATE1 and DATE2 fields as date1 and date2 of those criteria.
 */
#include "core/reports/list_control.h"

#include "core/data/data_table.h"

namespace zentora {

namespace {

// Each constant names the record field for one criterion, and loads and stores use the same
// constant, so changing one moves both the read and the write.
const QString kPostFrom = QStringLiteral("SHORTSTR1");
const QString kPostTo = QStringLiteral("SHORTSTR2");
const QString kTag1 = QStringLiteral("INTEGER2");
const QString kTag2 = QStringLiteral("CHAR1");
const QString kStatus = QStringLiteral("CHAR2");
const QString kBinauralFrom = QStringLiteral("INTEGER1");
const QString kBinauralTo = QStringLiteral("INTEGER3");
const QString kGroupTag = QStringLiteral("INTEGER4");
const QString kReference = QStringLiteral("STRING5");
const QString kKeyword = QStringLiteral("STRING4");

// A load needs a current row; at end of file there is nothing to read.
bool usable(const DataTable& control) {
    return control.isOpen() && !control.eof();
}

bool writable(const DataTable& control) {
    return control.isOpen() && control.isEditing();
}

QString text(const DataTable& control, const QString& field) {
    return control.text(field).trimmed();
}

int number(const DataTable& control, const QString& field) {
    return static_cast<int>(control.number(field));
}

// Dates are kept in the fields DATE1 to DATE4, chosen by number.
QDate date(const DataTable& control, int n) {
    return control.date(QStringLiteral("DATE%1").arg(n));
}

void setDate(DataTable& control, int n, const QDate& value) {
    control.setDate(QStringLiteral("DATE%1").arg(n), value);
}

// Only the fields shared by client and test criteria; each caller adds its own.
void loadCommon(const DataTable& control, CommonListCriteria& c) {
    c.postcodeFrom = text(control, kPostFrom);
    c.postcodeTo = text(control, kPostTo);
    c.tag1 = number(control, kTag1);
    c.tag2 = text(control, kTag2);
    c.status = text(control, kStatus);
    c.date1 = date(control, 1);
    c.date2 = date(control, 2);
    c.binauralFrom = number(control, kBinauralFrom);
    c.binauralTo = number(control, kBinauralTo);
}

void storeCommon(DataTable& control, const CommonListCriteria& c) {
    control.setText(kPostFrom, c.postcodeFrom);
    control.setText(kPostTo, c.postcodeTo);
    control.setNumber(kTag1, c.tag1);
    control.setText(kTag2, c.tag2);
    control.setText(kStatus, c.status);
    setDate(control, 1, c.date1);
    setDate(control, 2, c.date2);
    control.setNumber(kBinauralFrom, c.binauralFrom);
    control.setNumber(kBinauralTo, c.binauralTo);
}

} // namespace

void LoadClientCriteria(const DataTable& control, ClientListCriteria& c) {
    if (!usable(control))
        return;
    loadCommon(control, c);
    c.date3 = date(control, 3);
    c.date4 = date(control, 4);
    c.reference = text(control, kReference);
}

void StoreClientCriteria(DataTable& control, const ClientListCriteria& c) {
    if (!writable(control))
        return;
    storeCommon(control, c);
    setDate(control, 3, c.date3);
    setDate(control, 4, c.date4);
    control.setText(kReference, c.reference);
}

void LoadTestCriteria(const DataTable& control, TestListCriteria& c) {
    if (!usable(control))
        return;
    loadCommon(control, c);
    // The keyword is upper-cased and cut to 16 characters both here and on store, so a value
    // written some other way is normalised when read.
    c.keyword = text(control, kKeyword).toUpper().left(16);
}

void StoreTestCriteria(DataTable& control, const TestListCriteria& c) {
    if (!writable(control))
        return;
    storeCommon(control, c);
    control.setText(kKeyword, c.keyword.toUpper().left(16));
}

int LoadGroupTag(const DataTable& control) {
    if (!usable(control))
        return -1;
    const int tag = number(control, kGroupTag);
    // Only 1 to 15 counts as a group tag; 0, a negative or larger value, or an unusable record all
    // give -1.
    return tag >= 1 && tag <= 15 ? tag : -1;
}

void StoreGroupTag(DataTable& control, int tag) {
    if (writable(control))
        control.setNumber(kGroupTag, tag);
}

// These are the same DATE1 and DATE2 fields as the common criteria, so storing paragraph dates
// also changes the date1 and date2 that client and test loads read.
void LoadParagraphDates(const DataTable& control, ParagraphListCriteria& c) {
    if (!usable(control))
        return;
    c.from = date(control, 1);
    c.to = date(control, 2);
}

void StoreParagraphDates(DataTable& control, const ParagraphListCriteria& c) {
    if (!writable(control))
        return;
    setDate(control, 1, c.from);
    setDate(control, 2, c.to);
}

} // namespace zentora
