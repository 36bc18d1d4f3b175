/*
 * Checks the static schema data against itself and against DBF limits. The data covers
 * LoadIndexVar's rebuild list, the table specs with their fields and tags, the reindex grid order,
 * lookup by code, and the field and tag name constants. Both the rebuild list and the grid must
 * cover exactly the tables that have tags. Each list of constants must match its table's stored
 * fields or tags position by position.
 */
#include "core/data/schema.h"

#include <QSet>

#include <set>

#include <gtest/gtest.h>

using namespace zentora;

// Twenty entries: CL's eight tags, then TE's four, then eight single-tag tables. progressLabel
// numbers each entry within its own table, so CL runs from 1 of 8 to 8 of 8 and the count restarts
// at TE 1 of 4.
TEST(Schema, RebuildListMatchesTheTagTable) {
    const auto entries = LoadIndexVar();
    ASSERT_EQ(entries.size(), 20u);
    QStringList labels, tags;
    for (const auto& e : entries) {
        labels << e.code + u' ' + e.progressLabel();
        tags << e.tag;
        EXPECT_EQ(e.indexType, QStringLiteral("CDX"));
        EXPECT_EQ(e.tableFile, e.tableFile.toUpper());
    }
    EXPECT_EQ(labels.first(), QStringLiteral("CL 1 of 8"));
    EXPECT_EQ(labels[7], QStringLiteral("CL 8 of 8"));
    EXPECT_EQ(labels[8], QStringLiteral("TE 1 of 4"));
    EXPECT_EQ(labels[11], QStringLiteral("TE 4 of 4"));
    EXPECT_EQ(labels.mid(12),
              (QStringList{QStringLiteral("GR 1 of 1"), QStringLiteral("TT 1 of 1"),
                           QStringLiteral("CP 1 of 1"), QStringLiteral("MA 1 of 1"),
                           QStringLiteral("RE 1 of 1"), QStringLiteral("SI 1 of 1"),
                           QStringLiteral("SR 1 of 1"), QStringLiteral("SH 1 of 1")}));
    EXPECT_EQ(tags.mid(0, 8), (QStringList{QStringLiteral("NAME"), QStringLiteral("ID"),
                                           QStringLiteral("REFNO"), QStringLiteral("MTAG"),
                                           QStringLiteral("STATUS"), QStringLiteral("GROUP"),
                                           QStringLiteral("TYPE"), QStringLiteral("RECALL")}));
    // Entry 14 belongs to CP, third in the single-tag run after GR and TT. Its file name is stored
    // in upper case, although the spec spells it Z_Commnt.dbf.
    EXPECT_EQ(entries[14].tableFile, QStringLiteral("Z_COMMNT.DBF"));
    EXPECT_EQ(entries[14].expression, QStringLiteral("UPPER(TEST+TITLE)"));
}

// One list drives reindex, restore, the check and the start-up: every index file is on it.
TEST(Schema, EveryIndexedTableIsInTheRebuildListAndTheIndexWindow) {
    // A table appears in the rebuild list, and in the grid, exactly when its spec has tags. An
    // indexed table missing from either fails here and is named by its file name.
    std::set<TableId> listed, shown;
    for (const auto& e : LoadIndexVar())
        listed.insert(TableSpecForCode(e.code)->id);
    for (TableId id : ReindexGridOrder())
        shown.insert(id);
    for (const auto& specEntry : TableSpecs()) {
        EXPECT_EQ(listed.count(specEntry.id) == 1, !specEntry.tags.empty())
            << specEntry.fileName.toStdString();
        EXPECT_EQ(shown.count(specEntry.id) == 1, !specEntry.tags.empty())
            << specEntry.fileName.toStdString();
    }
}

TEST(Schema, FieldsFitDbfLimits) {
    // For each table: field names are unique and at most 10 characters, widths are 1 to 254, tag
    // names are at most 10 characters, an index file exists exactly when there are tags, and a
    // record is under 4000 bytes.
    for (const auto& specEntry : TableSpecs()) {
        QSet<QString> names;
        // Starts at 1 for the DBF deletion-flag byte that comes before the fields, then adds each
        // field's width.
        int recordLength = 1;
        for (const auto& f : specEntry.fields) {
            EXPECT_LE(f.name.size(), 10) << f.name.toStdString();
            EXPECT_FALSE(names.contains(f.name)) << f.name.toStdString();
            names.insert(f.name);
            EXPECT_GT(f.width(), 0);
            EXPECT_LE(f.width(), 254);
            recordLength += f.width();
        }
        for (const auto& t : specEntry.tags)
            EXPECT_LE(t.name.size(), 10);
        EXPECT_EQ(specEntry.indexFile.isEmpty(), specEntry.tags.empty());
        EXPECT_LT(recordLength, 4000);
    }
    // Field counts and end names pin the layouts: Client runs from ID to SPARE4 over 51 fields,
    // Test has 39, and Control has 28. Test and Comment carry a memo field; Client has none.
    const auto& client = TableSpecFor(TableId::Client);
    EXPECT_EQ(client.fields.size(), 51u);
    EXPECT_EQ(client.fields.front().name, QStringLiteral("ID"));
    EXPECT_EQ(client.fields.back().name, QStringLiteral("SPARE4"));
    EXPECT_EQ(TableSpecFor(TableId::Test).fields.size(), 39u);
    EXPECT_TRUE(TableSpecFor(TableId::Test).hasMemo());
    EXPECT_TRUE(TableSpecFor(TableId::Comment).hasMemo());
    EXPECT_FALSE(TableSpecFor(TableId::Client).hasMemo());
    EXPECT_EQ(TableSpecFor(TableId::Control).fields.size(), 28u);
    // Lookup by code returns the spec with its file name in mixed case, and nullptr for an unknown
    // code.
    EXPECT_EQ(TableSpecForCode(QStringLiteral("CP"))->fileName, QStringLiteral("Z_Commnt.dbf"));
    EXPECT_EQ(TableSpecForCode(QStringLiteral("XX")), nullptr);
}

TEST(Schema, CharacterFieldLengthIsTheWidthOfTextFieldsOnly) {
    struct Case {
        TableId table;
        const char* field;
        int length;
    };
    // Only text fields report a width. TAG and PARAGRAPH of the comment table, and the unknown
    // NO_SUCH, all give 0.
    const Case cases[] = {
        {TableId::Comment, "title", 30}, {TableId::Test, "APPRO_NO", 20},
        {TableId::Test, "SN1", 10},      {TableId::Client, "TITLE", 4},
        {TableId::Comment, "TAG", 0},    {TableId::Comment, "PARAGRAPH", 0},
        {TableId::Client, "NO_SUCH", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharacterFieldLength(c.table, QString::fromLatin1(c.field)), c.length) << c.field;
}

// A misspelt constant would name no field and fail only when a window first touches it.
TEST(Schema, FieldConstantsNameEveryStoredField) {
    namespace c = fields::client;
    namespace t = fields::test;
    namespace g = fields::group;
    namespace s = fields::site;
    namespace tt = fields::tester;
    namespace m = fields::make;
    namespace r = fields::recall;
    namespace cp = fields::comment;
    namespace ct = fields::control;
    namespace sy = fields::system;
    // Each list holds its namespace's constants in the order the spec stores the fields, so a
    // wrong spelling or a wrong order fails here.
    const std::vector<std::pair<TableId, QStringList>> tables = {
        {TableId::Client,
         {c::ID,         c::SURNAME,    c::NAME,       c::TITLE,    c::DOB,        c::SEX,
          c::REFTYPE,    c::REFNO,      c::CODE,       c::STATUS,   c::TYPE,       c::STREET,
          c::STREET2,    c::CITY,       c::STATE,      c::ZIP,      c::TELH,       c::TELW,
          c::MOB,        c::EMAIL,      c::ENTERED,    c::UPDATED,  c::RECAL_DATE, c::RECALL_YES,
          c::RECALL_WHY, c::OCCUPATION, c::GROUP,      c::REF_BY,   c::EXPLOSIVES, c::HOBBIES,
          c::POWERTOOLS, c::TROUBLE,    c::ANTIBIOTIC, c::REFERRED, c::OTHER1,     c::OTHER2,
          c::OTHER3,     c::OTHER4,     c::OTHER5,     c::OTHER6,   c::OTHER7,     c::COMMENT,
          c::SITE,       c::NBTEST,     c::TAG,        c::MARK,     c::PERS,       c::SPARE1,
          c::SPARE2,     c::SPARE3,     c::SPARE4}},
        {TableId::Test,
         {t::ID,        t::DATETEST,  t::TESTTYPE, t::TESTER,     t::TITLE,     t::APPRO_NO,
          t::REFEREE,   t::GROUP,     t::SITE,     t::AGE,        t::FREEF,     t::AIRHL,
          t::AIR,       t::BONE,      t::AMASK,    t::BMASK,      t::MAKE1,     t::CAL1,
          t::SN1,       t::VISUAL_L,  t::VISUAL_R, t::AIRNORM_L,  t::AIRNORM_R, t::ABNORMAL,
          t::PER_LEFT,  t::PER_RIGHT, t::BINAURAL, t::FAHLL,      t::FAHLR,     t::HISTCHANGE,
          t::DIZZINESS, t::RINGING,   t::COLDS,    t::DISCHARGES, t::MUMPS,     t::OTHER1,
          t::OTHER2,    t::OTHER3,    t::MEMO}},
        {TableId::Group, {g::GROUP, g::COMMENT, g::OWNER, g::ACTIVE, g::TAG, g::SPARE1, g::SPARE2}},
        {TableId::Site,
         {s::SITE, s::SITE_ID, s::ACTIVE, s::TAG, s::NUMBER, s::SPARE1, s::STREET1, s::STREET2,
          s::CITY, s::STATE, s::ZIP, s::TEL, s::FAX, s::EMAIL}},
        {TableId::Tester,
         {tt::NAME, tt::TITLE, tt::TAG, tt::SPARE1, tt::SPARE2, tt::APPRO_NO, tt::ACTIVE}},
        {TableId::Make, {m::MAKE, m::SERIAL, m::CALDATE, m::ACTIVE, m::TAG, m::SPARE}},
        {TableId::Recall, {r::REASON, r::TAG, r::SPARE1, r::ACTIVE}},
        {TableId::Comment,
         {cp::TITLE, cp::PARAGRAPH, cp::TAG, cp::TEST, cp::CATEGORY, cp::UPDATED, cp::SPARE1,
          cp::SPARE2}},
        {TableId::Control,
         {ct::NAME,     ct::ID,        ct::DATE1,     ct::DATE2,     ct::DATE3,     ct::DATE4,
          ct::REAL1,    ct::REAL2,     ct::CURRENCY1, ct::CURRENCY2, ct::INTEGER1,  ct::INTEGER2,
          ct::INTEGER3, ct::INTEGER4,  ct::STRING1,   ct::STRING2,   ct::STRING3,   ct::STRING4,
          ct::STRING5,  ct::SHORTSTR1, ct::SHORTSTR2, ct::SHORTSTR3, ct::SHORTSTR4, ct::SHORTSTR5,
          ct::CHAR1,    ct::CHAR2,     ct::CHAR3,     ct::CHAR4}},
        {TableId::System, {sy::NAME, sy::ID}},
    };
    for (const auto& [id, names] : tables) {
        const TableSpec& table = TableSpecFor(id);
        // Sizes are compared first. The ASSERT below stops indexing past the spec's fields when a
        // list of constants is longer.
        EXPECT_EQ(names.size(), static_cast<qsizetype>(table.fields.size()))
            << table.fileName.toStdString();
        for (qsizetype i = 0; i < names.size(); ++i) {
            ASSERT_LT(static_cast<std::size_t>(i), table.fields.size());
            EXPECT_EQ(names[i], table.fields[static_cast<std::size_t>(i)].name)
                << table.fileName.toStdString();
        }
    }
    namespace tg = tags;
    // Tag constants are checked the same way for eight tables, each list compared whole against
    // the spec's tag names in stored order.
    const std::vector<std::pair<TableId, QStringList>> tagLists = {
        {TableId::Client,
         {tg::client::NAME, tg::client::ID, tg::client::REFNO, tg::client::MTAG, tg::client::STATUS,
          tg::client::GROUP, tg::client::TYPE, tg::client::RECALL}},
        {TableId::Test, {tg::test::ID, tg::test::DATE, tg::test::ABNORMAL, tg::test::GROUP}},
        {TableId::Group, {tg::group::GROUP}},
        {TableId::Site, {tg::site::SITE}},
        {TableId::Tester, {tg::tester::NAME}},
        {TableId::Make, {tg::make::MAKE}},
        {TableId::Recall, {tg::recall::REASON}},
        {TableId::Comment, {tg::comment::TEST}},
    };
    for (const auto& [id, names] : tagLists) {
        QStringList stored;
        for (const auto& tag : TableSpecFor(id).tags)
            stored << tag.name;
        EXPECT_EQ(names, stored);
    }
}
