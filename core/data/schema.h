#pragma once

#include <QString>

#include <vector>

namespace zentora {

// The layout of every table of the data folder, its index tags and the index rebuild list.
// Plain data: the data module creates, opens and checks tables from it.

enum class FieldKind {
    Character,   // C(n), blank-padded
    Date,        // D
    SmallNumber, // N, read and written as a 16-bit integer
    RealNumber,  // N, read and written as a double
    Memo,        // M, text in the memo file
    BinaryMemo,  // memo holding bytes that no code page translation may touch (rich text)
};

struct FieldSpec {
    QString name;
    FieldKind kind = FieldKind::Character;
    int length = 0; // Character: width in bytes; other kinds: see FieldWidth
    int decimals() const;
    int width() const;
    char typeLetter() const;
};

struct TagSpec {
    QString name;
    QString expression; // ascending, no filter
};

enum class TableId {
    Client,
    Test,
    Group,
    Site,
    Tester,
    Make,
    Recall,
    Comment,
    Control,
    System,
    // Threshold shifts; added to older folders when missing, leaving the tables above as they are.
    ShiftRule,
    Reference,
    Shift,
};

struct TableSpec {
    TableId id;
    QString code;      // rebuild code "CL", "TE", ...; empty for unindexed tables
    QString fileName;  // as the data module names it ("Z_Commnt.dbf")
    QString indexFile; // "Z_CLIENT.CDX"; empty when the table has no index
    QString caption;   // row caption of the index window ("Clients")
    std::vector<FieldSpec> fields;
    std::vector<TagSpec> tags; // in tag order: position 1 is the first

    bool hasMemo() const;
    // File name in upper case, as the index rebuild names it.
    QString upperFileName() const { return fileName.toUpper(); }
    int fieldIndex(const QString& name) const; // -1 when absent; case-insensitive
};

// Every table, in the order client, test, group, site, tester, make, recall, comment, control,
// system, then the threshold-shift tables (rules, references, results).
const std::vector<TableSpec>& TableSpecs();
const TableSpec& TableSpecFor(TableId id);
// nullptr for an unknown code.
const TableSpec* TableSpecForCode(const QString& code);
// Width of a character field, the most a text control for it may take; 0 for other kinds
// and unknown names.
int CharacterFieldLength(TableId table, const QString& field);

// The index rebuild list, one entry per tag of every indexed table, in order: client tags 1..8,
// test tags 1..4, then one tag each for group, tester, comment, make, recall, site, shift
// references and shift results. Reindex, restore, the check and the start-up all go by it.
struct RebuildEntry {
    QString code;
    QString tableFile; // upper case
    QString indexFile;
    QString indexType; // "CDX"
    QString tag;
    QString expression;
    int position = 0;              // k: the tag's position in its file
    int count = 0;                 // n: tags in the file
    QString progressLabel() const; // "k of n"
    bool firstOfTable() const { return position == 1; }
};
std::vector<RebuildEntry> LoadIndexVar();

// Codes of the index window's rows in row order with their captions.
const std::vector<TableId>& ReindexGridOrder();

// A table that folders of older versions lack (the threshold-shift tables): created when
// missing, skipped by whole-folder work when absent.
bool IsLaterTable(TableId id);

// Field names of every table, exactly as the files hold them, so that a misspelt name is a
// compile error instead of a DataError at run time. Calculated fields (lower case) are defined
// by the data module.
namespace fields {
namespace client {
inline const QString ID = QStringLiteral("ID");
inline const QString SURNAME = QStringLiteral("SURNAME");
inline const QString NAME = QStringLiteral("NAME");
inline const QString TITLE = QStringLiteral("TITLE");
inline const QString DOB = QStringLiteral("DOB");
inline const QString SEX = QStringLiteral("SEX");
inline const QString REFTYPE = QStringLiteral("REFTYPE");
inline const QString REFNO = QStringLiteral("REFNO");
inline const QString CODE = QStringLiteral("CODE");
inline const QString STATUS = QStringLiteral("STATUS");
inline const QString TYPE = QStringLiteral("TYPE");
inline const QString STREET = QStringLiteral("STREET");
inline const QString STREET2 = QStringLiteral("STREET2");
inline const QString CITY = QStringLiteral("CITY");
inline const QString STATE = QStringLiteral("STATE");
inline const QString ZIP = QStringLiteral("ZIP");
inline const QString TELH = QStringLiteral("TELH");
inline const QString TELW = QStringLiteral("TELW");
inline const QString MOB = QStringLiteral("MOB");
inline const QString EMAIL = QStringLiteral("EMAIL");
inline const QString ENTERED = QStringLiteral("ENTERED");
inline const QString UPDATED = QStringLiteral("UPDATED");
inline const QString RECAL_DATE = QStringLiteral("RECAL_DATE");
inline const QString RECALL_YES = QStringLiteral("RECALL_YES");
inline const QString RECALL_WHY = QStringLiteral("RECALL_WHY");
inline const QString OCCUPATION = QStringLiteral("OCCUPATION");
inline const QString GROUP = QStringLiteral("GROUP");
inline const QString REF_BY = QStringLiteral("REF_BY");
inline const QString EXPLOSIVES = QStringLiteral("EXPLOSIVES");
inline const QString HOBBIES = QStringLiteral("HOBBIES");
inline const QString POWERTOOLS = QStringLiteral("POWERTOOLS");
inline const QString TROUBLE = QStringLiteral("TROUBLE");
inline const QString ANTIBIOTIC = QStringLiteral("ANTIBIOTIC");
inline const QString REFERRED = QStringLiteral("REFERRED");
inline const QString OTHER1 = QStringLiteral("OTHER1");
inline const QString OTHER2 = QStringLiteral("OTHER2");
inline const QString OTHER3 = QStringLiteral("OTHER3");
inline const QString OTHER4 = QStringLiteral("OTHER4");
inline const QString OTHER5 = QStringLiteral("OTHER5");
inline const QString OTHER6 = QStringLiteral("OTHER6");
inline const QString OTHER7 = QStringLiteral("OTHER7");
inline const QString COMMENT = QStringLiteral("COMMENT");
inline const QString SITE = QStringLiteral("SITE");
inline const QString NBTEST = QStringLiteral("NBTEST");
inline const QString TAG = QStringLiteral("TAG");
inline const QString MARK = QStringLiteral("MARK");
inline const QString PERS = QStringLiteral("PERS");
inline const QString SPARE1 = QStringLiteral("SPARE1");
inline const QString SPARE2 = QStringLiteral("SPARE2");
inline const QString SPARE3 = QStringLiteral("SPARE3");
inline const QString SPARE4 = QStringLiteral("SPARE4");
// Calculated: the name of TYPE, while the data module's ShowClientTypeName is on.
inline const QString clienttype = QStringLiteral("clienttype");
} // namespace client
namespace test {
inline const QString ID = QStringLiteral("ID");
inline const QString DATETEST = QStringLiteral("DATETEST");
inline const QString TESTTYPE = QStringLiteral("TESTTYPE");
inline const QString TESTER = QStringLiteral("TESTER");
inline const QString TITLE = QStringLiteral("TITLE");
inline const QString APPRO_NO = QStringLiteral("APPRO_NO");
inline const QString REFEREE = QStringLiteral("REFEREE");
inline const QString GROUP = QStringLiteral("GROUP");
inline const QString SITE = QStringLiteral("SITE");
inline const QString AGE = QStringLiteral("AGE");
inline const QString FREEF = QStringLiteral("FREEF");
inline const QString AIRHL = QStringLiteral("AIRHL");
inline const QString AIR = QStringLiteral("AIR");
inline const QString BONE = QStringLiteral("BONE");
inline const QString AMASK = QStringLiteral("AMASK");
inline const QString BMASK = QStringLiteral("BMASK");
inline const QString MAKE1 = QStringLiteral("MAKE1");
inline const QString CAL1 = QStringLiteral("CAL1");
inline const QString SN1 = QStringLiteral("SN1");
inline const QString VISUAL_L = QStringLiteral("VISUAL_L");
inline const QString VISUAL_R = QStringLiteral("VISUAL_R");
inline const QString AIRNORM_L = QStringLiteral("AIRNORM_L");
inline const QString AIRNORM_R = QStringLiteral("AIRNORM_R");
inline const QString ABNORMAL = QStringLiteral("ABNORMAL");
inline const QString PER_LEFT = QStringLiteral("PER_LEFT");
inline const QString PER_RIGHT = QStringLiteral("PER_RIGHT");
inline const QString BINAURAL = QStringLiteral("BINAURAL");
inline const QString FAHLL = QStringLiteral("FAHLL");
inline const QString FAHLR = QStringLiteral("FAHLR");
inline const QString HISTCHANGE = QStringLiteral("HISTCHANGE");
inline const QString DIZZINESS = QStringLiteral("DIZZINESS");
inline const QString RINGING = QStringLiteral("RINGING");
inline const QString COLDS = QStringLiteral("COLDS");
inline const QString DISCHARGES = QStringLiteral("DISCHARGES");
inline const QString MUMPS = QStringLiteral("MUMPS");
inline const QString OTHER1 = QStringLiteral("OTHER1");
inline const QString OTHER2 = QStringLiteral("OTHER2");
inline const QString OTHER3 = QStringLiteral("OTHER3");
inline const QString MEMO = QStringLiteral("MEMO");
// Calculated: the client's name, while ShowTestClientName is on.
inline const QString surname = QStringLiteral("surname");
} // namespace test
namespace group {
inline const QString GROUP = QStringLiteral("GROUP");
inline const QString COMMENT = QStringLiteral("COMMENT");
inline const QString OWNER = QStringLiteral("OWNER");
inline const QString ACTIVE = QStringLiteral("ACTIVE");
inline const QString TAG = QStringLiteral("TAG");
inline const QString SPARE1 = QStringLiteral("SPARE1");
inline const QString SPARE2 = QStringLiteral("SPARE2");
} // namespace group
namespace site {
inline const QString SITE = QStringLiteral("SITE");
inline const QString SITE_ID = QStringLiteral("SITE_ID");
inline const QString ACTIVE = QStringLiteral("ACTIVE");
inline const QString TAG = QStringLiteral("TAG");
inline const QString NUMBER = QStringLiteral("NUMBER");
inline const QString SPARE1 = QStringLiteral("SPARE1");
inline const QString STREET1 = QStringLiteral("STREET1");
inline const QString STREET2 = QStringLiteral("STREET2");
inline const QString CITY = QStringLiteral("CITY");
inline const QString STATE = QStringLiteral("STATE");
inline const QString ZIP = QStringLiteral("ZIP");
inline const QString TEL = QStringLiteral("TEL");
inline const QString FAX = QStringLiteral("FAX");
inline const QString EMAIL = QStringLiteral("EMAIL");
} // namespace site
namespace tester {
inline const QString NAME = QStringLiteral("NAME");
inline const QString TITLE = QStringLiteral("TITLE");
inline const QString TAG = QStringLiteral("TAG");
inline const QString SPARE1 = QStringLiteral("SPARE1");
inline const QString SPARE2 = QStringLiteral("SPARE2");
inline const QString APPRO_NO = QStringLiteral("APPRO_NO");
inline const QString ACTIVE = QStringLiteral("ACTIVE");
} // namespace tester
namespace make {
inline const QString MAKE = QStringLiteral("MAKE");
inline const QString SERIAL = QStringLiteral("SERIAL");
inline const QString CALDATE = QStringLiteral("CALDATE");
inline const QString ACTIVE = QStringLiteral("ACTIVE");
inline const QString TAG = QStringLiteral("TAG");
inline const QString SPARE = QStringLiteral("SPARE");
} // namespace make
namespace recall {
inline const QString REASON = QStringLiteral("REASON");
inline const QString TAG = QStringLiteral("TAG");
inline const QString SPARE1 = QStringLiteral("SPARE1");
inline const QString ACTIVE = QStringLiteral("ACTIVE");
} // namespace recall
namespace comment {
inline const QString TITLE = QStringLiteral("TITLE");
inline const QString PARAGRAPH = QStringLiteral("PARAGRAPH");
inline const QString TAG = QStringLiteral("TAG");
inline const QString TEST = QStringLiteral("TEST");
inline const QString CATEGORY = QStringLiteral("CATEGORY");
inline const QString UPDATED = QStringLiteral("UPDATED");
inline const QString SPARE1 = QStringLiteral("SPARE1");
inline const QString SPARE2 = QStringLiteral("SPARE2");
} // namespace comment
namespace control {
inline const QString NAME = QStringLiteral("NAME");
inline const QString ID = QStringLiteral("ID");
inline const QString DATE1 = QStringLiteral("DATE1");
inline const QString DATE2 = QStringLiteral("DATE2");
inline const QString DATE3 = QStringLiteral("DATE3");
inline const QString DATE4 = QStringLiteral("DATE4");
inline const QString REAL1 = QStringLiteral("REAL1");
inline const QString REAL2 = QStringLiteral("REAL2");
inline const QString CURRENCY1 = QStringLiteral("CURRENCY1");
inline const QString CURRENCY2 = QStringLiteral("CURRENCY2");
inline const QString INTEGER1 = QStringLiteral("INTEGER1");
inline const QString INTEGER2 = QStringLiteral("INTEGER2");
inline const QString INTEGER3 = QStringLiteral("INTEGER3");
inline const QString INTEGER4 = QStringLiteral("INTEGER4");
inline const QString STRING1 = QStringLiteral("STRING1");
inline const QString STRING2 = QStringLiteral("STRING2");
inline const QString STRING3 = QStringLiteral("STRING3");
inline const QString STRING4 = QStringLiteral("STRING4");
inline const QString STRING5 = QStringLiteral("STRING5");
inline const QString SHORTSTR1 = QStringLiteral("SHORTSTR1");
inline const QString SHORTSTR2 = QStringLiteral("SHORTSTR2");
inline const QString SHORTSTR3 = QStringLiteral("SHORTSTR3");
inline const QString SHORTSTR4 = QStringLiteral("SHORTSTR4");
inline const QString SHORTSTR5 = QStringLiteral("SHORTSTR5");
inline const QString CHAR1 = QStringLiteral("CHAR1");
inline const QString CHAR2 = QStringLiteral("CHAR2");
inline const QString CHAR3 = QStringLiteral("CHAR3");
inline const QString CHAR4 = QStringLiteral("CHAR4");
} // namespace control
namespace system {
inline const QString NAME = QStringLiteral("NAME");
inline const QString ID = QStringLiteral("ID");
} // namespace system
namespace shiftrule {
inline const QString NAME = QStringLiteral("NAME");
inline const QString CAPTION = QStringLiteral("CAPTION");
inline const QString DESCRIBE = QStringLiteral("DESCRIBE");
inline const QString CRITERIA = QStringLiteral("CRITERIA");
inline const QString AGECORR = QStringLiteral("AGECORR");
inline const QString EARS = QStringLiteral("EARS");
inline const QString INUSE = QStringLiteral("INUSE");
inline const QString BUILTIN = QStringLiteral("BUILTIN");
inline const QString UPDATED = QStringLiteral("UPDATED");
inline const QString UPDATEDBY = QStringLiteral("UPDATEDBY");
} // namespace shiftrule
namespace reference {
inline const QString ID = QStringLiteral("ID");
inline const QString EAR = QStringLiteral("EAR");
inline const QString TESTDATE = QStringLiteral("TESTDATE");
inline const QString TESTSEQ = QStringLiteral("TESTSEQ");
inline const QString SETON = QStringLiteral("SETON");
inline const QString SETAT = QStringLiteral("SETAT");
inline const QString SETBY = QStringLiteral("SETBY");
inline const QString REASON = QStringLiteral("REASON");
} // namespace reference
namespace shift {
inline const QString ID = QStringLiteral("ID");
inline const QString DATETEST = QStringLiteral("DATETEST");
inline const QString TESTSEQ = QStringLiteral("TESTSEQ");
inline const QString RULE = QStringLiteral("RULE");
inline const QString AGECORR = QStringLiteral("AGECORR");
inline const QString VERDICT_L = QStringLiteral("VERDICT_L");
inline const QString VERDICT_R = QStringLiteral("VERDICT_R");
inline const QString REFDATE_L = QStringLiteral("REFDATE_L");
inline const QString REFDATE_R = QStringLiteral("REFDATE_R");
inline const QString SHIFTS_L = QStringLiteral("SHIFTS_L");
inline const QString SHIFTS_R = QStringLiteral("SHIFTS_R");
inline const QString FINDING_L = QStringLiteral("FINDING_L");
inline const QString FINDING_R = QStringLiteral("FINDING_R");
inline const QString EVALUATED = QStringLiteral("EVALUATED");
} // namespace shift
} // namespace fields

// Index tag names of the compound index files.
namespace tags {
namespace client {
inline const QString NAME = QStringLiteral("NAME");
inline const QString ID = QStringLiteral("ID");
inline const QString REFNO = QStringLiteral("REFNO");
inline const QString MTAG = QStringLiteral("MTAG");
inline const QString STATUS = QStringLiteral("STATUS");
inline const QString GROUP = QStringLiteral("GROUP");
inline const QString TYPE = QStringLiteral("TYPE");
inline const QString RECALL = QStringLiteral("RECALL");
} // namespace client
namespace test {
inline const QString ID = QStringLiteral("ID");
inline const QString DATE = QStringLiteral("DATE");
inline const QString ABNORMAL = QStringLiteral("ABNORMAL");
inline const QString GROUP = QStringLiteral("GROUP");
} // namespace test
namespace group {
inline const QString GROUP = QStringLiteral("GROUP");
} // namespace group
namespace site {
inline const QString SITE = QStringLiteral("SITE");
} // namespace site
namespace tester {
inline const QString NAME = QStringLiteral("NAME");
} // namespace tester
namespace make {
inline const QString MAKE = QStringLiteral("MAKE");
} // namespace make
namespace recall {
inline const QString REASON = QStringLiteral("REASON");
} // namespace recall
namespace comment {
inline const QString TEST = QStringLiteral("TEST");
} // namespace comment
namespace reference {
inline const QString ID = QStringLiteral("ID");
} // namespace reference
namespace shift {
inline const QString ID = QStringLiteral("ID");
} // namespace shift
} // namespace tags

} // namespace zentora
