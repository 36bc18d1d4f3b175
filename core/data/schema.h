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

enum class TableId { Client, Test, Group, Site, Tester, Make, Recall, Comment, Control, System };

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
// system.
const std::vector<TableSpec>& TableSpecs();
const TableSpec& TableSpecFor(TableId id);
// nullptr for an unknown code.
const TableSpec* TableSpecForCode(const QString& code);
// Width of a character field, the most a text control for it may take; 0 for other kinds
// and unknown names.
int CharacterFieldLength(TableId table, const QString& field);

// The 18 entries of the index rebuild list, in order: client tags 1..8, test tags 1..4, then one
// tag each for group, tester, comment, make, recall and site.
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

} // namespace zentora
