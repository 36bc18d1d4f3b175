// Index commands of the dbf group: tags, index, reindex, dump --tag, seek, check.
#include "cli/command.h"

#include "xbase/codepage.h"
#include "xbase/table_index.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace zentoractl {

namespace {

const char* const kTagsUsage = "dbf tags FILE";
const char* const kIndexUsage = "dbf index FILE --tag NAME --on EXPR";
const char* const kReindexUsage = "dbf reindex FILE";
const char* const kDumpUsage = "dbf dump FILE --tag NAME [--scope FROM[:TO]]";
const char* const kSeekUsage = "dbf seek FILE --tag NAME KEY [--soft]";
const char* const kCheckUsage = "dbf check FILE";

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

void printJson(const Invocation& inv, const QJsonDocument& doc) {
    inv.out << doc.toJson(QJsonDocument::Indented).toStdString();
}

std::shared_ptr<xbase::TableIndex> requireIndex(xbase::Table& table) {
    auto index = xbase::TableIndex::open(table);
    if (!index)
        throw xbase::Error(table.path().string() + " has no structural index");
    if (!index->damage().empty())
        throw xbase::Error(index->damage());
    return index;
}

int tags(const Invocation& inv, const std::string& file) {
    xbase::Table table(file, {.readOnly = true});
    auto index = xbase::TableIndex::open(table);
    if (index && !index->damage().empty())
        throw xbase::Error(index->damage());
    QJsonArray list;
    for (std::size_t i = 0; index && i < index->tagCount(); ++i) {
        const xbase::CdxTag& tag = index->tag(i);
        QJsonObject o;
        o[QStringLiteral("name")] = text(tag.name());
        o[QStringLiteral("expression")] = text(tag.expression());
        o[QStringLiteral("for")] = text(tag.forExpression());
        o[QStringLiteral("key_length")] = static_cast<int>(tag.keyLength());
        o[QStringLiteral("unique")] = tag.unique();
        o[QStringLiteral("descending")] = tag.descending();
        list.append(o);
    }
    printJson(inv, QJsonDocument(list));
    return 0;
}

int createTag(const Invocation& inv, const std::string& file, const std::string& name,
              const std::string& expression) {
    xbase::Table table(file, {.exclusive = true});
    xbase::TagDefinition def{name, expression};
    auto index = xbase::TableIndex::open(table);
    std::size_t keys = 0;
    if (!index || !index->damage().empty()) {
        if (index)
            table.detachIndex(index.get());
        index = xbase::TableIndex::create(table, {def});
        keys = index->tag(0).entries().size();
    } else {
        keys = index->createTag(def).entries().size();
    }
    QJsonObject o;
    o[QStringLiteral("tag")] = text(xbase::TableIndex::normalName(name));
    o[QStringLiteral("keys")] = static_cast<qint64>(keys);
    printJson(inv, QJsonDocument(o));
    return 0;
}

int reindex(const Invocation& inv, const std::string& file) {
    xbase::Table table(file, {.exclusive = true});
    auto index = requireIndex(table);
    auto defs = index->definitions();
    table.detachIndex(index.get());
    index.reset();
    index = xbase::TableIndex::create(table, defs);
    QJsonArray list;
    for (const auto& def : defs)
        list.append(text(xbase::TableIndex::normalName(def.name)));
    printJson(inv, QJsonDocument(QJsonObject{{QStringLiteral("rebuilt"), list}}));
    return 0;
}

QJsonValue fieldJson(const xbase::Table& table, std::size_t i) {
    const xbase::FieldDef& f = table.fields()[i];
    if (table.isNull(i))
        return QJsonValue::Null;
    switch (f.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        if (f.type == 'B' && table.isBinaryField(i))
            break;
        return table.isBlank(i) ? QJsonValue(QJsonValue::Null) : QJsonValue(table.number(i));
    case 'D':
    case 'T': {
        std::int32_t julian = table.date(i);
        if (julian == 0)
            return QJsonValue::Null;
        std::string d = xbase::dtosFromJulian(julian);
        return text(d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2));
    }
    case 'L':
        return table.logical(i);
    default:
        break;
    }
    if (table.isBinaryField(i))
        return QJsonValue::Null;
    std::string bytes = f.type == 'M' || f.type == 'G' || f.type == 'W' || f.type == 'B'
                            ? table.memo(i)
                            : table.text(i);
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.pop_back();
    return text(xbase::toUtf8(bytes, table.codePage()));
}

int dump(const Invocation& inv, const std::string& file, const std::string& tagName,
         const std::string& scope, bool hasScope) {
    xbase::Table table(file, {.readOnly = true});
    auto index = requireIndex(table);
    index->setActiveTag(tagName);
    std::size_t position = *index->activeTag();
    if (hasScope) {
        auto colon = scope.find(':');
        std::string from = scope.substr(0, colon);
        std::string to = colon == std::string::npos ? from : scope.substr(colon + 1);
        index->setScope(index->keyFromText(position, from), index->keyFromText(position, to));
    }
    QJsonArray rows;
    for (table.goTop(); !table.eof(); table.skip()) {
        QJsonObject row;
        row[QStringLiteral("_recno")] = static_cast<qint64>(table.recordNumber());
        row[QStringLiteral("_deleted")] = table.isDeleted();
        for (std::size_t i = 0; i < table.fieldCount(); ++i)
            row[text(table.fields()[i].name)] = fieldJson(table, i);
        rows.append(row);
    }
    printJson(inv, QJsonDocument(rows));
    return 0;
}

int seek(const Invocation& inv, const std::string& file, const std::string& tagName,
         const std::string& key, bool soft) {
    xbase::Table table(file, {.readOnly = true});
    auto index = requireIndex(table);
    index->setActiveTag(tagName);
    bool found = table.seek(index->keyFromText(*index->activeTag(), key), soft);
    if (found || (soft && !table.eof())) {
        inv.out << table.recordNumber() << '\n';
        return 0;
    }
    inv.out << (soft ? "eof" : "not found") << '\n';
    return 1;
}

int check(const Invocation& inv, const std::string& file) {
    xbase::Table table(file, {.readOnly = true});
    auto index = xbase::TableIndex::open(table);
    xbase::TableIndex::CheckReport report;
    if (!index)
        report.problems.push_back(table.path().string() + " has no structural index");
    else
        report = index->check();
    QJsonArray problems;
    for (const auto& p : report.problems) {
        problems.append(text(p));
        inv.err << p << '\n';
    }
    QJsonArray notes;
    for (const auto& n : report.notes)
        notes.append(text(n));
    QJsonObject o;
    o[QStringLiteral("ok")] = report.problems.empty();
    o[QStringLiteral("tags")] = index ? static_cast<int>(index->tagCount()) : 0;
    o[QStringLiteral("problems")] = problems;
    o[QStringLiteral("notes")] = notes;
    printJson(inv, QJsonDocument(o));
    return report.problems.empty() ? 0 : 1;
}

} // namespace

int runDbfIndexCommand(const Invocation& inv) {
    std::vector<std::string> args = inv.args;
    if (args.empty())
        return -1;
    const std::string command = args[0];
    args.erase(args.begin());
    std::string tagName;
    bool hasTag = takeOption(args, "--tag", tagName);
    if (command == "dump" && !hasTag)
        return -1; // plain dumps in record order belong to the table commands
    try {
        if (command == "tags") {
            if (args.size() != 1)
                return usageError(inv, kTagsUsage);
            return tags(inv, args[0]);
        }
        if (command == "index") {
            std::string expression;
            if (!hasTag || !takeOption(args, "--on", expression) || args.size() != 1)
                return usageError(inv, kIndexUsage);
            return createTag(inv, args[0], tagName, expression);
        }
        if (command == "reindex") {
            if (args.size() != 1)
                return usageError(inv, kReindexUsage);
            return reindex(inv, args[0]);
        }
        if (command == "dump") {
            std::string scope;
            bool hasScope = takeOption(args, "--scope", scope);
            if (args.size() != 1)
                return usageError(inv, kDumpUsage);
            return dump(inv, args[0], tagName, scope, hasScope);
        }
        if (command == "seek") {
            bool soft = takeFlag(args, "--soft");
            if (!hasTag || args.size() != 2)
                return usageError(inv, kSeekUsage);
            return seek(inv, args[0], tagName, args[1], soft);
        }
        if (command == "check") {
            if (args.size() != 1)
                return usageError(inv, kCheckUsage);
            return check(inv, args[0]);
        }
    } catch (const xbase::Error& e) {
        inv.err << "zentoractl dbf " << command << ": " << e.what() << '\n';
        return 1;
    }
    return -1;
}

const char* dbfIndexUsage() {
    return "dbf tags FILE | dbf index FILE --tag NAME --on EXPR | dbf reindex FILE |\n"
           "      dbf dump FILE --tag NAME [--scope FROM[:TO]] |\n"
           "      dbf seek FILE --tag NAME KEY [--soft] | dbf check FILE";
}

} // namespace zentoractl
