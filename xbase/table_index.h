#pragma once

#include "xbase/cdx_file.h"
#include "xbase/table.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

class Expr;

// What a tag is built from: the rebuild list holds these in creation order.
struct TagDefinition {
    std::string name;
    std::string expression;
    std::string forExpression;
    bool unique = false;
    bool descending = false;
};

// Turns one tag's key expression into key bytes for a record.
class KeyMaker {
public:
    // Compiles against the table's fields; long field names of a database container are cut
    // to the ten characters they stand for. Throws ExprError.
    KeyMaker(const std::vector<FieldDef>& fields, const std::string& expression,
             const std::string& forExpression);
    ~KeyMaker();
    KeyMaker(KeyMaker&&) noexcept;
    KeyMaker& operator=(KeyMaker&&) noexcept;

    // Shape a new tag on this expression gets: key length, key type, nullable marker.
    CdxTagSpec specEntry(const TagDefinition& def) const;
    // Matches the key layout of an existing tag (its length and null marker).
    void adoptLayout(const CdxTag& tag);

    bool included(const RecordSource& row) const;
    std::string key(const RecordSource& row) const;
    // The same key into `out`, reusing its buffer (bulk builds: no allocation per record).
    void keyInto(const RecordSource& row, std::string& out) const;
    // A key typed by a user: text for character tags, a number or YYYYMMDD for the others.
    std::string keyFromText(std::string_view text) const;
    CdxKeyType keyType() const;

private:
    void encodeInto(const Value& value, std::string& out) const;
    std::unique_ptr<Expr> key_;
    mutable Value value_; // the last key's value, its text buffer reused
    std::unique_ptr<Expr> for_;
    std::size_t keyLength_ = 0;
    bool nullable_ = false;
    bool integerKey_ = false;
};

// The structural compound index of an open table, kept in step with every append, post and
// deleted-mark change. Tags are chosen by name or position; the active tag (or none, for
// record order) drives the table's movement and seeks.
class TableIndex final : public IndexMaintainer {
public:
    // Opens the table's structural index (Table does this when it opens); nullptr when the
    // table has none. A damaged index still opens: damage() says what is wrong and its tags
    // refuse use, while the table works in record order.
    static std::shared_ptr<TableIndex> load(Table& table);
    // Deletes the structural index and builds the given tags, in this order, from the
    // table's records in one pass (the table should be open exclusively), and makes it the
    // table's structural index. Progress: records read / total.
    static std::shared_ptr<TableIndex> create(Table& table, const std::vector<TagDefinition>& tags,
                                              const CdxProgress& progress = {});
    ~TableIndex() override;

    // A tag name as stored: upper case, no blanks around it.
    static std::string normalName(std::string_view name);

    const std::filesystem::path& path() const { return path_; }
    const std::string& damage() const { return damage_; }

    std::size_t tagCount() const;
    std::vector<TagDefinition> definitions() const;
    CdxTag& tag(std::size_t position) const;
    // -1 when there is no such tag.
    int tagPosition(std::string_view name) const;

    // Makes the tag the table's order (nullopt: record order) and goes to the first record.
    void setActiveTag(std::optional<std::size_t> position);
    void setActiveTag(std::string_view name);
    std::optional<std::size_t> activeTag() const { return active_; }
    // As setActiveTag, and also for a tag in a collation other than machine order, which the
    // table then walks in its stored order (seeks and scopes on it stay refused).
    void walkTag(std::string_view name);

    // Scope on the active tag, by key prefix.
    void setScope(std::optional<std::string> top, std::optional<std::string> bottom);
    void clearScope() { setScope(std::nullopt, std::nullopt); }
    std::size_t countInScope() const;

    // Holds the index's shared lock over a run of movements, so each step does not take and
    // drop it again.
    std::unique_ptr<CdxFile::ReadLock> holdRead() {
        return std::make_unique<CdxFile::ReadLock>(*file_);
    }

    // A user's key text as key bytes of a tag.
    std::string keyFromText(std::size_t position, std::string_view text) const;

    // INDEX ON expression TAG name: builds from the table's records, replacing a tag of
    // the same name. Progress: records done / total.
    CdxTag& createTag(const TagDefinition& def, const CdxProgress& progress = {});

    // Every tag against the table: each record has exactly its key, keys in order, tree sound.
    // Tags in a collation other than machine order get the tree check only and a note.
    struct CheckReport {
        std::vector<std::string> problems; // empty when sound
        std::vector<std::string> notes;
    };
    CheckReport check();

    void recordAppended(std::uint32_t recno, std::string_view record) override;
    void recordChanged(std::uint32_t recno, std::string_view before,
                       std::string_view after) override;
    void rebuild() override;
    void flush() override;
    std::string whyNotMaintained() const override;
    bool repair() override;

    // The trees of every tag without reading the table: sibling chains, key order, and record
    // numbers within the table. Cheap enough for every start-up; empty when sound.
    std::vector<std::string> checkTrees();

private:
    struct Binding;
    class Order;
    TableIndex(Table& table, std::filesystem::path path);
    void bindTags();
    Binding& usable(std::size_t position) const;
    std::vector<CdxKeyList> collectKeys(const std::vector<const KeyMaker*>& makers,
                                        const std::vector<std::size_t>& lengths,
                                        const CdxProgress& progress) const;
    CdxKeyList collectKeys(const KeyMaker& maker, std::size_t keyLength,
                           const CdxProgress& progress) const;
    void buildTags(const std::vector<TagDefinition>& defs, const CdxProgress& progress);
    void writeWholeFile(const std::vector<TagDefinition>& defs, const CdxProgress& progress);
    void markDamaged(Binding& b, const std::string& message);
    // The table's header notes the index's change counter; see Table::IndexStamp.
    void stamp();
    void checkStamp();

    Table& table_;
    std::filesystem::path path_;
    std::unique_ptr<CdxFile> file_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::string damage_;
    std::optional<std::size_t> active_;
};

} // namespace xbase
