#include "core/data/schema.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace zentora;

TEST(Schema, RebuildListMatchesTheTagTable) {
    const auto entries = LoadIndexVar();
    ASSERT_EQ(entries.size(), 18u);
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
                           QStringLiteral("RE 1 of 1"), QStringLiteral("SI 1 of 1")}));
    EXPECT_EQ(tags.mid(0, 8), (QStringList{QStringLiteral("NAME"), QStringLiteral("ID"),
                                           QStringLiteral("REFNO"), QStringLiteral("MTAG"),
                                           QStringLiteral("STATUS"), QStringLiteral("GROUP"),
                                           QStringLiteral("TYPE"), QStringLiteral("RECALL")}));
    EXPECT_EQ(entries[14].tableFile, QStringLiteral("Z_COMMNT.DBF"));
    EXPECT_EQ(entries[14].expression, QStringLiteral("UPPER(TEST+TITLE)"));
}

TEST(Schema, FieldsFitDbfLimits) {
    for (const auto& specEntry : TableSpecs()) {
        QSet<QString> names;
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
    const auto& client = TableSpecFor(TableId::Client);
    EXPECT_EQ(client.fields.size(), 51u);
    EXPECT_EQ(client.fields.front().name, QStringLiteral("ID"));
    EXPECT_EQ(client.fields.back().name, QStringLiteral("SPARE4"));
    EXPECT_EQ(TableSpecFor(TableId::Test).fields.size(), 39u);
    EXPECT_TRUE(TableSpecFor(TableId::Test).hasMemo());
    EXPECT_TRUE(TableSpecFor(TableId::Comment).hasMemo());
    EXPECT_FALSE(TableSpecFor(TableId::Client).hasMemo());
    EXPECT_EQ(TableSpecFor(TableId::Control).fields.size(), 28u);
    EXPECT_EQ(TableSpecForCode(QStringLiteral("CP"))->fileName, QStringLiteral("Z_Commnt.dbf"));
    EXPECT_EQ(TableSpecForCode(QStringLiteral("XX")), nullptr);
}

TEST(Schema, CharacterFieldLengthIsTheWidthOfTextFieldsOnly) {
    struct Case {
        TableId table;
        const char* field;
        int length;
    };
    const Case cases[] = {
        {TableId::Comment, "title", 30}, {TableId::Test, "APPRO_NO", 20},
        {TableId::Test, "SN1", 10},      {TableId::Client, "TITLE", 4},
        {TableId::Comment, "TAG", 0},    {TableId::Comment, "PARAGRAPH", 0},
        {TableId::Client, "NO_SUCH", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharacterFieldLength(c.table, QString::fromLatin1(c.field)), c.length) << c.field;
}
