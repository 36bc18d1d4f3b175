/*
 * Builds the fixed table layouts of the data folder. Small factory helpers make field and tag
 * specs, one function per table lists its fields in column order along with its index tags, and
 * TableSpecs builds them once into a function-local static vector. Lookups by id or by code scan
 * that vector. LoadIndexVar expands each indexed table into one rebuild entry per tag, numbered
 * within its file. FieldSpec derives the stored width, the decimals and the type letter from the
 * kind.
 */
#include "core/data/schema.h"

#include <stdexcept>

namespace zentora {

namespace {

// Only character fields carry an explicit byte length; the other helpers leave length at 0,
// because FieldSpec::width takes their width from the kind.
FieldSpec C(const char* name, int length) {
    return {QString::fromLatin1(name), FieldKind::Character, length};
}
FieldSpec D(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Date};
}
FieldSpec small(const char* name) {
    return {QString::fromLatin1(name), FieldKind::SmallNumber};
}
FieldSpec real(const char* name) {
    return {QString::fromLatin1(name), FieldKind::RealNumber};
}
FieldSpec memo(const char* name) {
    return {QString::fromLatin1(name), FieldKind::Memo};
}
FieldSpec binaryMemo(const char* name) {
    return {QString::fromLatin1(name), FieldKind::BinaryMemo};
}
// The name and key expression are kept as plain text; nothing here parses the expression.
TagSpec tag(const char* name, const char* expression) {
    return {QString::fromLatin1(name), QString::fromLatin1(expression)};
}

// Flags of width 1 named NAME1 .. NAMEn.
void ones(std::vector<FieldSpec>& fields, const char* stem, int count) {
    // Numbering starts at 1, so ones(fields, "OTHER", 7) appends OTHER1 to OTHER7, each a one-byte
    // character field.
    for (int i = 1; i <= count; ++i)
        fields.push_back(C((std::string(stem) + std::to_string(i)).c_str(), 1));
}

TableSpec clientTable() {
    TableSpec t{TableId::Client, QStringLiteral("CL"), QStringLiteral("Z_CLIENT.DBF"),
                QStringLiteral("Z_CLIENT.CDX"), QStringLiteral("Clients")};
    // The list is in column order, and the ones() and insert calls below append to it, so
    // OTHER1..7 follow REFERRED and SPARE1..4 end the row.
    t.fields = {C("ID", 8),
                C("SURNAME", 25),
                C("NAME", 18),
                C("TITLE", 4),
                D("DOB"),
                C("SEX", 1),
                C("REFTYPE", 20),
                C("REFNO", 20),
                C("CODE", 20),
                C("STATUS", 1),
                C("TYPE", 1),
                C("STREET", 40),
                C("STREET2", 40),
                C("CITY", 25),
                C("STATE", 10),
                C("ZIP", 10),
                C("TELH", 13),
                C("TELW", 13),
                C("MOB", 13),
                C("EMAIL", 60),
                D("ENTERED"),
                D("UPDATED"),
                D("RECAL_DATE"),
                C("RECALL_YES", 1),
                C("RECALL_WHY", 25),
                C("OCCUPATION", 30),
                C("GROUP", 12),
                C("REF_BY", 30),
                C("EXPLOSIVES", 1),
                C("HOBBIES", 1),
                C("POWERTOOLS", 1),
                C("TROUBLE", 1),
                C("ANTIBIOTIC", 1),
                C("REFERRED", 1)};
    ones(t.fields, "OTHER", 7);
    t.fields.insert(t.fields.end(), {C("COMMENT", 100), C("SITE", 20), small("NBTEST"),
                                     small("TAG"), C("MARK", 1), small("PERS")});
    ones(t.fields, "SPARE", 4);
    // LoadIndexVar numbers these eight tags 1 to 8 in this order, so NAME at position 1 is the
    // entry that firstOfTable marks for the whole file.
    t.tags = {tag("NAME", "UPPER(SURNAME)+\" \"+UPPER(NAME)"),
              tag("ID", "ID"),
              tag("REFNO", "UPPER(REFNO)"),
              tag("MTAG", "STR(TAG,1)+SUBSTR(SURNAME,1,2)"),
              tag("STATUS", "UPPER(STATUS+SURNAME)"),
              tag("GROUP", "UPPER(GROUP)"),
              tag("TYPE", "TYPE+UPPER(SURNAME+NAME)"),
              tag("RECALL", "RECALL_YES+DTOS(RECAL_DATE)")};
    return t;
}

TableSpec testTable() {
    TableSpec t{TableId::Test, QStringLiteral("TE"), QStringLiteral("Z_TEST.DBF"),
                QStringLiteral("Z_TEST.CDX"), QStringLiteral("Tests")};
    t.fields = {C("ID", 8),       D("DATETEST"),      C("TESTTYPE", 1),  C("TESTER", 25),
                C("TITLE", 20),   C("APPRO_NO", 20),  C("REFEREE", 40),  C("GROUP", 12),
                C("SITE", 20),    C("AGE", 3),        C("FREEF", 1),     C("AIRHL", 3),
                C("AIR", 66),     C("BONE", 66),      C("AMASK", 22),    C("BMASK", 22),
                C("MAKE1", 25),   C("CAL1", 10),      C("SN1", 10),      C("VISUAL_L", 8),
                C("VISUAL_R", 8), C("AIRNORM_L", 1),  C("AIRNORM_R", 1), C("ABNORMAL", 1),
                C("PER_LEFT", 5), C("PER_RIGHT", 5),  C("BINAURAL", 5),  C("FAHLL", 3),
                C("FAHLR", 3),    C("HISTCHANGE", 1), C("DIZZINESS", 1), C("RINGING", 1),
                C("COLDS", 1),    C("DISCHARGES", 1), C("MUMPS", 1)};
    ones(t.fields, "OTHER", 3);
    // This memo field is the only reason hasMemo is true for the test table.
    t.fields.push_back(memo("MEMO"));
    t.tags = {tag("ID", "ID+DTOS(DATETEST)"), tag("DATE", "DTOS(DATETEST)"),
              tag("ABNORMAL", "ABNORMAL"), tag("GROUP", "UPPER(GROUP)")};
    return t;
}

TableSpec groupTable() {
    TableSpec t{TableId::Group, QStringLiteral("GR"), QStringLiteral("Z_GROUP.DBF"),
                QStringLiteral("Z_GROUP.CDX"), QStringLiteral("Groups")};
    t.fields = {C("GROUP", 12), C("COMMENT", 40), C("OWNER", 25), C("ACTIVE", 1),
                small("TAG"),   C("SPARE1", 1),   C("SPARE2", 1)};
    t.tags = {tag("GROUP", "ACTIVE+UPPER(GROUP)")};
    return t;
}

TableSpec siteTable() {
    TableSpec t{TableId::Site, QStringLiteral("SI"), QStringLiteral("Z_SITE.DBF"),
                QStringLiteral("Z_SITE.CDX"), QStringLiteral("Sites")};
    t.fields = {C("SITE", 20),  C("SITE_ID", 20), C("ACTIVE", 1),   small("TAG"),  real("NUMBER"),
                C("SPARE1", 1), C("STREET1", 40), C("STREET2", 40), C("CITY", 30), C("STATE", 10),
                C("ZIP", 10),   C("TEL", 13),     C("FAX", 13),     C("EMAIL", 60)};
    t.tags = {tag("SITE", "ACTIVE+UPPER(SITE)")};
    return t;
}

TableSpec testerTable() {
    TableSpec t{TableId::Tester, QStringLiteral("TT"), QStringLiteral("Z_TESTER.DBF"),
                QStringLiteral("Z_TESTER.CDX"), QStringLiteral("Testers")};
    t.fields = {C("NAME", 25),  C("TITLE", 20),    small("TAG"),  C("SPARE1", 1),
                C("SPARE2", 1), C("APPRO_NO", 20), C("ACTIVE", 1)};
    t.tags = {tag("NAME", "ACTIVE+UPPER(NAME)")};
    return t;
}

TableSpec makeTable() {
    TableSpec t{TableId::Make, QStringLiteral("MA"), QStringLiteral("Z_MAKE.DBF"),
                QStringLiteral("Z_MAKE.CDX"), QStringLiteral("Audiometers")};
    t.fields = {C("MAKE", 15),  C("SERIAL", 10), D("CALDATE"),
                C("ACTIVE", 1), small("TAG"),    C("SPARE", 1)};
    t.tags = {tag("MAKE", "ACTIVE+UPPER(MAKE)")};
    return t;
}

TableSpec recallTable() {
    TableSpec t{TableId::Recall, QStringLiteral("RE"), QStringLiteral("Z_RECALL.DBF"),
                QStringLiteral("Z_RECALL.CDX"), QStringLiteral("Recalls")};
    t.fields = {C("REASON", 25), small("TAG"), C("SPARE1", 1), C("ACTIVE", 1)};
    t.tags = {tag("REASON", "ACTIVE+UPPER(REASON)")};
    return t;
}

TableSpec commentTable() {
    // The file name keeps its mixed case; upperFileName gives Z_COMMNT.DBF for the rebuild list.
    TableSpec t{TableId::Comment, QStringLiteral("CP"), QStringLiteral("Z_Commnt.dbf"),
                QStringLiteral("Z_COMMNT.CDX"), QStringLiteral("Comments")};
    // PARAGRAPH is the binary memo, so typeLetter gives it 'B' with a width of 10.
    t.fields = {C("TITLE", 30), binaryMemo("PARAGRAPH"), small("TAG"),
                C("TEST", 4),   C("CATEGORY", 8),        D("UPDATED"),
                C("SPARE1", 1), C("SPARE2", 1)};
    t.tags = {tag("TEST", "UPPER(TEST+TITLE)")};
    return t;
}

TableSpec controlTable() {
    // This table has no code, index file or caption, so TableSpecForCode skips it and LoadIndexVar
    // never lists it.
    TableSpec t{TableId::Control, {}, QStringLiteral("Z_Ctrl.dbf"), {}, {}};
    t.fields = {C("NAME", 10), real("ID")};
    // The loops append DATE1..4, then INTEGER1..4 as real numbers, STRING1..5 of 30 bytes and
    // SHORTSTR1..5 of 10 bytes, and finally the CHAR1..4 flags.
    for (int i = 1; i <= 4; ++i)
        t.fields.push_back(D(("DATE" + std::to_string(i)).c_str()));
    t.fields.insert(t.fields.end(),
                    {real("REAL1"), real("REAL2"), real("CURRENCY1"), real("CURRENCY2")});
    for (int i = 1; i <= 4; ++i)
        t.fields.push_back(real(("INTEGER" + std::to_string(i)).c_str()));
    for (int i = 1; i <= 5; ++i)
        t.fields.push_back(C(("STRING" + std::to_string(i)).c_str(), 30));
    for (int i = 1; i <= 5; ++i)
        t.fields.push_back(C(("SHORTSTR" + std::to_string(i)).c_str(), 10));
    ones(t.fields, "CHAR", 4);
    return t;
}

TableSpec systemTable() {
    TableSpec t{TableId::System, {}, QStringLiteral("Z_System.dbf"), {}, {}};
    t.fields = {C("NAME", 10), real("ID")};
    return t;
}

// The rules of threshold shifts in use in the folder, the built-in ones and the practice's own.
// Small: read whole, no index.
TableSpec shiftRuleTable() {
    TableSpec t{TableId::ShiftRule, {}, QStringLiteral("Z_SHRULE.DBF"), {}, {}};
    t.fields = {C("NAME", 12),   C("CAPTION", 60),  C("DESCRIBE", 200), C("CRITERIA", 200),
                C("AGECORR", 1), C("EARS", 1),      C("INUSE", 1),      C("BUILTIN", 1),
                D("UPDATED"),    C("UPDATEDBY", 25)};
    return t;
}

// Every choice of a reference audiogram per client and ear, appended and never overwritten: the
// last row of a client and ear is the one in force.
TableSpec referenceTable() {
    TableSpec t{TableId::Reference, QStringLiteral("SR"), QStringLiteral("Z_SHREF.DBF"),
                QStringLiteral("Z_SHREF.CDX"), QStringLiteral("Shift references")};
    t.fields = {C("ID", 8), C("EAR", 1),   D("TESTDATE"),  small("TESTSEQ"),
                D("SETON"), C("SETAT", 8), C("SETBY", 25), C("REASON", 40)};
    // Its single tag on ID+EAR puts all rows of one client and ear under one key.
    t.tags = {tag("ID", "ID+EAR")};
    return t;
}

// One row per test and rule: both ears' verdicts against their references.
TableSpec shiftTable() {
    TableSpec t{TableId::Shift, QStringLiteral("SH"), QStringLiteral("Z_SHIFT.DBF"),
                QStringLiteral("Z_SHIFT.CDX"), QStringLiteral("Threshold shifts")};
    t.fields = {C("ID", 8),         D("DATETEST"),     small("TESTSEQ"),  C("RULE", 12),
                C("AGECORR", 1),    C("VERDICT_L", 1), C("VERDICT_R", 1), D("REFDATE_L"),
                D("REFDATE_R"),     C("SHIFTS_L", 33), C("SHIFTS_R", 33), C("FINDING_L", 50),
                C("FINDING_R", 50), D("EVALUATED")};
    t.tags = {tag("ID", "ID+DTOS(DATETEST)")};
    return t;
}

} // namespace

// Only real numbers carry decimals, 4 within their width of 16; every other kind reports 0.
int FieldSpec::decimals() const {
    return kind == FieldKind::RealNumber ? 4 : 0;
}

// Character fields report their own length, and the fixed kinds ignore it: a date is 8 wide
// whatever length holds.
int FieldSpec::width() const {
    switch (kind) {
    case FieldKind::Character:
        return length;
    case FieldKind::Date:
        return 8;
    case FieldKind::SmallNumber:
        return 6;
    case FieldKind::RealNumber:
        return 16;
    case FieldKind::Memo:
    case FieldKind::BinaryMemo:
        return 10;
    }
    // This line is reached only for a value outside the enum, which falls back to length.
    return length;
}

char FieldSpec::typeLetter() const {
    switch (kind) {
    case FieldKind::Character:
        return 'C';
    case FieldKind::Date:
        return 'D';
    // Small and real numbers share 'N' and differ only in width and decimals: 6 and 0 for small,
    // 16 and 4 for real.
    case FieldKind::SmallNumber:
    case FieldKind::RealNumber:
        return 'N';
    case FieldKind::Memo:
        return 'M';
    case FieldKind::BinaryMemo:
        return 'B';
    }
    return 'C';
}

bool TableSpec::hasMemo() const {
    for (const auto& f : fields)
        if (f.kind == FieldKind::Memo || f.kind == FieldKind::BinaryMemo)
            return true;
    return false;
}

// The scan is linear and case-insensitive and returns the first match, so "surname" finds SURNAME
// at index 1 of the client table.
int TableSpec::fieldIndex(const QString& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Examples: (Client, "SURNAME") gives 25, while (Client, "DOB") gives 0 because DOB is a date, and
// an unknown name also gives 0. An unknown id throws from TableSpecFor.
int CharacterFieldLength(TableId table, const QString& field) {
    const TableSpec& t = TableSpecFor(table);
    const int i = t.fieldIndex(field);
    if (i < 0)
        return 0;
    const FieldSpec& f = t.fields[static_cast<std::size_t>(i)];
    return f.kind == FieldKind::Character ? f.length : 0;
}

const std::vector<TableSpec>& TableSpecs() {
    // The vector is initialised once on the first call and lives for the rest of the program, so
    // the references and pointers that the lookups return stay valid.
    static const std::vector<TableSpec> specEntries = {
        clientTable(),    testTable(),      groupTable(),   siteTable(),    testerTable(),
        makeTable(),      recallTable(),    commentTable(), controlTable(), systemTable(),
        shiftRuleTable(), referenceTable(), shiftTable()};
    return specEntries;
}

const TableSpec& TableSpecFor(TableId id) {
    for (const auto& specEntry : TableSpecs())
        if (specEntry.id == id)
            return specEntry;
    // An id missing from the vector throws std::logic_error rather than returning something that
    // could be used by mistake.
    throw std::logic_error("unknown table");
}

const TableSpec* TableSpecForCode(const QString& code) {
    // Tables without a code are skipped before the comparison, so an empty query matches nothing
    // and gives nullptr.
    for (const auto& specEntry : TableSpecs())
        if (!specEntry.code.isEmpty() && specEntry.code == code)
            return &specEntry;
    return nullptr;
}

QString RebuildEntry::progressLabel() const {
    // For example, the third of the eight client tags gives "3 of 8".
    return QStringLiteral("%1 of %2").arg(position).arg(count);
}

std::vector<RebuildEntry> LoadIndexVar() {
    std::vector<RebuildEntry> entries;
    // This order differs from ReindexGridOrder: comment comes right after tester here, while the
    // grid puts it after site. The rebuild loop and the start-up check go in this order.
    for (TableId id :
         {TableId::Client, TableId::Test, TableId::Group, TableId::Tester, TableId::Comment,
          TableId::Make, TableId::Recall, TableId::Site, TableId::Reference, TableId::Shift}) {
        const auto& specEntry = TableSpecFor(id);
        const int count = static_cast<int>(specEntry.tags.size());
        // Positions run from 1 to count within each table, so the list totals 8 + 4 + 8 × 1 = 20
        // entries and holds ten entries where firstOfTable is true.
        for (int k = 0; k < count; ++k)
            entries.push_back({specEntry.code, specEntry.upperFileName(), specEntry.indexFile,
                               QStringLiteral("CDX"), specEntry.tags[k].name,
                               specEntry.tags[k].expression, k + 1, count});
    }
    return entries;
}

const std::vector<TableId>& ReindexGridOrder() {
    // These are the same ten indexed tables as LoadIndexVar, in the row order of the index window.
    static const std::vector<TableId> order = {
        TableId::Client, TableId::Test, TableId::Group,   TableId::Tester,    TableId::Make,
        TableId::Recall, TableId::Site, TableId::Comment, TableId::Reference, TableId::Shift};
    return order;
}

bool IsLaterTable(TableId id) {
    // Only the three threshold-shift ids return true; every other id returns false.
    return id == TableId::ShiftRule || id == TableId::Reference || id == TableId::Shift;
}

} // namespace zentora
