#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

struct Settings;

// The fixed client codes. Their names are settings the practice may edit.

// Client status (field STATUS, C(1)): code and the settings key of its name.
struct ClientStatusCode {
    QString code;    // "N", "Q", ...
    QString nameKey; // "Status1" .. "Status10" of section Status
    int nameIndex;   // into Settings::StatusNames
};
const std::vector<ClientStatusCode>& ClientStatusCodes();
// The name of a status code; empty for a blank or unknown code.
QString ClientStatusName(const Settings& s, const QString& code);

// Client type (field TYPE, C(1)): "1" .. "9", names `Type1` .. `Type9` of section Client Type.
QStringList ClientTypeCodes();
QString ClientTypeName(const Settings& s, const QString& code);

// Tag 1 (field TAG, number): 0 untagged, 1 .. 9 named by `Tag1` .. `Tag9` of section Tags.
constexpr int kTag1Count = 9;
QString Tag1Name(const Settings& s, int tag);
// Tag 2 (field MARK, C(1)): "A" .. "M" named by MarkTagNames; anything else is untagged.
constexpr int kTag2Count = 13;
QStringList Tag2Codes();
bool IsTag2Code(const QString& mark);
QString Tag2Name(const Settings& s, const QString& mark);

// Code lists for combo boxes: each item is the caption, a tab and the stored code.
QString CodeListItem(const QString& caption, const QString& code);
struct CodeListEntry {
    QString caption;
    QString code; // empty for an item without a tab
};
CodeListEntry SplitCodeListItem(const QString& item);

QStringList ClientStatusItems(const Settings& s); // ten items in code-table order
QStringList ClientTypeItems(const Settings& s);   // nine items, also those with empty names
QStringList Tag1Items(const Settings& s);         // codes "1" .. "9"
QStringList Tag2Items(const Settings& s);         // codes "A" .. "M"

} // namespace zentora
