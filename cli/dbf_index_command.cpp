// Index commands of the dbf group: tags, index, reindex, seek, check, and dump's --tag.
#include "cli/command.h"

#include "xbase/codepage.h"
#include "xbase/table_index.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace zentoractl {

namespace {

// Each usage text is printed by usageError when a subcommand's positional count or required
// options do not match.
const char* const kTagsUsage = "dbf tags FILE";
const char* const kIndexUsage = "dbf index FILE --tag NAME --on EXPR";
const char* const kReindexUsage = "dbf reindex FILE";
const char* const kSeekUsage = "dbf seek FILE --tag NAME KEY [--soft]";
const char* const kCheckUsage = "dbf check FILE";

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Every JSON result of these commands goes to the invocation's output stream in indented form.
void printJson(const Invocation& inv, const QJsonDocument& doc) {
    inv.out << doc.toJson(QJsonDocument::Indented).toStdString();
}

// Returns the structural index for commands that cannot work without one. A missing index, or any
// damage text, throws xbase::Error, which runDbfIndexCommand reports with exit status 1.
std::shared_ptr<xbase::TableIndex> requireIndex(xbase::Table& table) {
    auto index = table.structuralIndex();
    if (!index)
        throw xbase::Error(table.path().string() + " has no structural index");
    if (!index->damage().empty())
        throw xbase::Error(index->damage());
    return index;
}

// Lists each tag as a JSON object in an array. A table with no structural index gives an empty
// array, but a damaged index still throws.
int tags(const Invocation& inv, const std::string& file) {
    xbase::Table table(file, {.readOnly = true});
    auto index = table.structuralIndex();
    if (index && !index->damage().empty())
        throw xbase::Error(index->damage());
    QJsonArray list;
    // Checking index in the loop condition keeps a null index from being used and leaves the list
    // empty.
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

// Adds one tag to a table opened exclusively. With no index, or a damaged one, a new index is
// created that holds only this definition, so the old tags are not kept. Otherwise the tag is
// added to the existing index. Prints the normalised tag name and the number of key entries built.
int createTag(const Invocation& inv, const std::string& file, const std::string& name,
              const std::string& expression) {
    xbase::Table table(file, {.exclusive = true});
    xbase::TagDefinition def{name, expression};
    auto index = table.structuralIndex();
    std::size_t keys = 0;
    if (!index || !index->damage().empty()) {
        index = xbase::TableIndex::create(table, {def});
        // The new index holds only def, so tag 0 is the tag just built.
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

// Rebuilds the structural index from copies of its own tag definitions. The index pointer is
// released before TableIndex::create, so this function holds no reference to the old index while
// the new one is built. A damaged index is refused by requireIndex, whereas createTag replaces it.
int reindex(const Invocation& inv, const std::string& file) {
    xbase::Table table(file, {.exclusive = true});
    auto index = requireIndex(table);
    auto defs = index->definitions();
    index.reset();
    xbase::TableIndex::create(table, defs);
    QJsonArray list;
    for (const auto& def : defs)
        list.append(text(xbase::TableIndex::normalName(def.name)));
    printJson(inv, QJsonDocument(QJsonObject{{QStringLiteral("rebuilt"), list}}));
    return 0;
}

// The key text is converted to table bytes, then to a key for the active tag. A match prints the
// record number with exit 0. With --soft, a miss that does not end at eof also prints the current
// record number with exit 0. Otherwise the command prints eof or not found and exits with 1.
int seek(const Invocation& inv, const std::string& file, const std::string& tagName,
         const std::string& key, bool soft) {
    xbase::Table table(file, {.readOnly = true});
    auto index = requireIndex(table);
    index->setActiveTag(tagName);
    bool found =
        table.seek(index->keyFromText(*index->activeTag(), toTableBytes(table, key, "key")), soft);
    if (found || (soft && !table.eof())) {
        inv.out << table.recordNumber() << '\n';
        return 0;
    }
    inv.out << (soft ? "eof" : "not found") << '\n';
    return 1;
}

// Reports the index check as JSON and also copies each problem to the error stream. A missing
// index counts as a problem. Exit 0 happens only when there are no problems; notes never change
// the status.
int check(const Invocation& inv, const std::string& file) {
    xbase::Table table(file, {.readOnly = true});
    auto index = table.structuralIndex();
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
    // tags is 0 when there is no index.
    o[QStringLiteral("tags")] = index ? static_cast<int>(index->tagCount()) : 0;
    o[QStringLiteral("problems")] = problems;
    o[QStringLiteral("notes")] = notes;
    printJson(inv, QJsonDocument(o));
    return report.problems.empty() ? 0 : 1;
}

} // namespace

// Returns -1 when there are no arguments or the subcommand is unknown. Each known subcommand
// returns its own status, or 1 after an xbase::Error.
int runDbfIndexCommand(const Invocation& inv) {
    std::vector<std::string> args = inv.args;
    if (args.empty())
        return -1;
    const std::string command = args[0];
    args.erase(args.begin());
    std::string tagName;
    // --tag is taken out before dispatch. For tags, reindex and check, a given --tag is removed
    // and then ignored.
    bool hasTag = takeOption(args, "--tag", tagName);
    try {
        if (command == "tags") {
            if (args.size() != 1)
                return usageError(inv, kTagsUsage);
            return tags(inv, args[0]);
        }
        if (command == "index") {
            std::string expression;
            // takeOption removes --on before the size check, so FILE must be the only word left.
            if (!hasTag || !takeOption(args, "--on", expression) || args.size() != 1)
                return usageError(inv, kIndexUsage);
            return createTag(inv, args[0], tagName, expression);
        }
        if (command == "reindex") {
            if (args.size() != 1)
                return usageError(inv, kReindexUsage);
            return reindex(inv, args[0]);
        }
        if (command == "seek") {
            // --soft is removed before counting, so exactly FILE and KEY must remain.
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
        // The message names the subcommand that failed.
        inv.err << "zentoractl dbf " << command << ": " << e.what() << '\n';
        return 1;
    }
    return -1;
}

// Without a scope the tag is only walked, which needs no collation: tags sorted in another
// program's collation list in their stored order.
void orderByTag(xbase::Table& table, const std::string& tag, const std::string* scope) {
    auto index = requireIndex(table);
    if (!scope) {
        index->walkTag(tag);
        return;
    }
    // With a scope, both ends become keys of the active tag. The scope is split at its first
    // colon, so "A:M" covers A to M. Text with no colon, such as "K", gives K for both ends,
    // because substr up to npos takes the whole string.
    index->setActiveTag(tag);
    std::size_t position = *index->activeTag();
    const std::string bytes = toTableBytes(table, *scope, "scope");
    auto colon = bytes.find(':');
    std::string from = bytes.substr(0, colon);
    std::string to = colon == std::string::npos ? from : bytes.substr(colon + 1);
    index->setScope(index->keyFromText(position, from), index->keyFromText(position, to));
}

} // namespace zentoractl
