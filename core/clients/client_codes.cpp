/*
 * Builds the fixed code tables for client status, client type and the two tags, and pairs each
 * code with its name from Settings, which the practice may edit. Each name lookup finds the code's
 * position in its table and uses it as an index into the matching Settings array; an unknown code
 * gives an empty name. The item functions join a caption and a code with a tab for combo boxes,
 * and SplitCodeListItem takes such an item apart again.
 */
#include "core/clients/client_codes.h"

#include "core/app/settings.h"

namespace zentora {

const std::vector<ClientStatusCode>& ClientStatusCodes() {
    // The table is built once, on first use. The i-th letter gets nameKey Status(i+1) and
    // nameIndex i; for example "H" is third, so it gets Status3 and index 2.
    static const std::vector<ClientStatusCode> codes = [] {
        const char letters[] = "NQHTDCWAOU";
        std::vector<ClientStatusCode> list;
        for (int i = 0; i < 10; ++i)
            list.push_back(
                {QString(QLatin1Char(letters[i])), QStringLiteral("Status%1").arg(i + 1), i});
        return list;
    }();
    return codes;
}

QString ClientStatusName(const Settings& s, const QString& code) {
    for (const auto& c : ClientStatusCodes())
        if (c.code == code)
            return s.StatusNames[static_cast<std::size_t>(c.nameIndex)];
    return {};
}

QStringList ClientTypeCodes() {
    QStringList codes;
    for (int i = 1; i <= 9; ++i)
        codes << QString::number(i);
    return codes;
}

QString ClientTypeName(const Settings& s, const QString& code) {
    const int i = ClientTypeCodes().indexOf(code);
    // indexOf maps "1" to 0 up to "9" to 8. Any other text, a blank included, gives -1 and an
    // empty name.
    return i < 0 ? QString() : s.TypeNames[static_cast<std::size_t>(i)];
}

QString Tag1Name(const Settings& s, int tag) {
    if (tag < 1 || tag > kTag1Count)
        return {};
    // Tag 3 reads Tags[2]. A tag of 0, a negative tag or one above kTag1Count gives an empty name.
    return s.Tags[static_cast<std::size_t>(tag - 1)];
}

QStringList Tag2Codes() {
    QStringList codes;
    // There are kTag2Count (13) letters counted from 'A', so the codes run from A to M.
    for (char c = 'A'; c < 'A' + kTag2Count; ++c)
        codes << QString(QLatin1Char(c));
    return codes;
}

bool IsTag2Code(const QString& mark) {
    return Tag2Codes().contains(mark);
}

QString Tag2Name(const Settings& s, const QString& mark) {
    const int i = Tag2Codes().indexOf(mark);
    return i < 0 ? QString() : s.MarkTagNames[static_cast<std::size_t>(i)];
}

QString CodeListItem(const QString& caption, const QString& code) {
    return caption + u'\t' + code;
}

CodeListEntry SplitCodeListItem(const QString& item) {
    const qsizetype tab = item.indexOf(u'\t');
    // An item without a tab becomes the whole caption with an empty code. Otherwise it is split at
    // the first tab, so "Retired\tR" gives the caption "Retired" and the code "R".
    if (tab < 0)
        return {item, {}};
    return {item.left(tab), item.mid(tab + 1)};
}

QStringList ClientStatusItems(const Settings& s) {
    QStringList items;
    for (const auto& c : ClientStatusCodes())
        items << CodeListItem(s.StatusNames[static_cast<std::size_t>(c.nameIndex)], c.code);
    return items;
}

QStringList ClientTypeItems(const Settings& s) {
    QStringList items;
    for (const auto& code : ClientTypeCodes())
        items << CodeListItem(ClientTypeName(s, code), code);
    return items;
}

QStringList Tag1Items(const Settings& s) {
    QStringList items;
    for (int tag = 1; tag <= kTag1Count; ++tag)
        items << CodeListItem(Tag1Name(s, tag), QString::number(tag));
    return items;
}

QStringList Tag2Items(const Settings& s) {
    QStringList items;
    for (const auto& code : Tag2Codes())
        items << CodeListItem(Tag2Name(s, code), code);
    return items;
}

} // namespace zentora
