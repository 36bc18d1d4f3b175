/*
 * Maintains a table's structural compound index. It compiles each tag's key and FOR expressions
 * into a KeyMaker that turns a record into fixed-length key bytes, binds every tag in the file to
 * such a maker, and exposes the active tag as the table's record order. Keys come from the table's
 * current record or from raw record bytes through RecordView, so bulk builds and the append and
 * change hooks read records without moving the table's cursor. A full build writes a new file
 * beside the index and renames it into place; appends and changes update each maintained tag under
 * the file's update lock and then stamp the table with the index's change counter, which
 * checkStamp compares on open. A tag whose expression does not compile, whose collation is
 * unsupported or which is found damaged carries a problem text that refuses seeking and
 * maintenance until a rebuild.
 */
#include "xbase/table_index.h"

#include "xbase/cdx_key.h"
#include "xbase/expr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace xbase {

namespace {

// Each byte is cast to unsigned char before toupper, so bytes above 127 never reach it as negative
// values, which would be undefined.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Trims spaces only, not tabs or other whitespace; empty or all-space input gives an empty string.
// For "  AB ", b is 2 and e is 3, giving "AB".
std::string trimmed(std::string_view text) {
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    std::size_t e = text.find_last_not_of(' ');
    return std::string(text.substr(b, e - b + 1));
}

// A word starts with a letter or underscore; digits may follow, so "1ABC" is the digit '1'
// followed by the word "ABC".
bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Key expressions of tables in a database container use long field names; the table holds
// their first ten characters.
std::string shortenFieldNames(const std::string& text, const std::vector<FieldDef>& fields) {
    std::string out;
    // Copies the text left to right, replacing nothing but qualifying words, so operators, spacing
    // and literals come out exactly as written.
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        // Quoted and bracketed text is copied whole, so a word inside a literal is never
        // shortened; an unclosed quote or bracket runs to the end of the text.
        if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::size_t end = text.find(close, i + 1);
            // For `"abc"+X` at i = 0 the closing quote is at 4, so end becomes 5 and `"abc"` is
            // copied in one piece.
            end = end == std::string::npos ? text.size() : end + 1;
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        // Anything that cannot start a word, such as an operator, a space, a dot or a digit, is
        // copied one byte at a time.
        if (!identStart(c)) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && identChar(text[end]))
            ++end;
        std::string word = text.substr(i, end - i);
        // A word followed, after any spaces, by '(' is a function call and keeps its name however
        // long it is.
        std::size_t next = text.find_first_not_of(' ', end);
        bool call = next != std::string::npos && text[next] == '(';
        // Only words longer than ten characters are candidates: their first ten, upper-cased, must
        // equal a field name exactly. With a field CUSTOMERNA, "customername" becomes
        // "CUSTOMERNA"; with no match the word stays as written.
        if (word.size() > 10 && !call) {
            std::string cut = upper(word.substr(0, 10));
            for (const auto& f : fields)
                if (f.name == cut)
                    word = f.name;
        }
        out += word;
        i = end;
    }
    return out;
}

// Gives the field only when the whole expression, trimmed and upper-cased, is just its name;
// UPPER(NAME) or NAME+CITY gives null. The pointer points into fields and lives only as long as
// that vector.
const FieldDef* bareField(const std::string& text, const std::vector<FieldDef>& fields) {
    std::string name = upper(trimmed(text));
    for (const auto& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// memcpy reads the four bytes without assuming alignment, since fields sit at any byte offset in a
// record.
std::uint32_t le32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One record's bytes read as field values, for keys of records other than the current one.
class RecordView final : public RecordSource {
public:
    // Collects the non-system field layouts in header order, so fieldValue's index counts only
    // those. The view holds a reference to the table and a view of the bytes: both must outlive
    // it.
    RecordView(const Table& table, std::string_view bytes, std::uint32_t recno)
        : table_(table), bytes_(bytes), recno_(recno) {
        for (const auto& f : table.header().fields)
            if (!f.isSystem())
                layouts_.push_back(&f);
    }
    // Points the view at another record without rebuilding the layout list, which lets collectKeys
    // use one view for every record it reads.
    void reset(std::string_view bytes, std::uint32_t recno) {
        bytes_ = bytes;
        recno_ = recno;
    }
    const std::vector<FieldDef>& fields() const override { return table_.fields(); }
    // The deletion mark is '*' in the record's first byte; an empty byte view counts as not
    // deleted.
    bool isDeleted() const override { return !bytes_.empty() && bytes_[0] == '*'; }
    std::uint32_t recordNumber() const override { return recno_; }

    Value fieldValue(std::size_t index) const override {
        // at throws std::out_of_range for an index past the non-system fields.
        const FieldLayout& f = *layouts_.at(index);
        // A set null flag wins over whatever bytes the field holds.
        if (nullBit(f.nullBit))
            return Value::null();
        const char* p = bytes_.data() + f.offset;
        std::size_t len = f.def.length;
        // A record too short to hold the whole field reads as null rather than reading past the
        // bytes.
        if (f.offset + len > bytes_.size())
            return Value::null();
        // The memo text is not read here: keys and FOR conditions computed through this view see
        // every memo as empty.
        if (f.isMemo())
            return Value::character({});
        switch (f.def.type) {
        case 'C':
        case 'Q':
            return Value::character(std::string(p, len));
        case 'V': {
            std::size_t n = len;
            // When the field's length bit is set, its last byte holds the used length, capped at
            // the width: width 10 with a last byte of 4 gives the first 4 bytes.
            if (nullBit(f.varLengthBit) && len > 0)
                n = std::min<std::size_t>(static_cast<unsigned char>(p[len - 1]), len);
            return Value::character(std::string(p, n));
        }
        case 'N':
        case 'F': {
            // Numeric text is space-padded, so it is trimmed first; from_chars leaves d at 0 when
            // the text does not parse, so a blank field reads as 0.
            std::string t = trimmed(std::string_view(p, len));
            double d = 0;
            std::from_chars(t.data(), t.data() + t.size(), d);
            return Value::numeric(d);
        }
        case 'I':
            return Value::numeric(static_cast<std::int32_t>(le32(p)));
        // Currency is a 64-bit integer in ten-thousandths: a stored 123456 reads as 12.3456.
        case 'Y': {
            std::int64_t v;
            std::memcpy(&v, p, 8);
            return Value::numeric(static_cast<double>(v) / 10000.0);
        }
        case 'B': {
            double d;
            std::memcpy(&d, p, 8);
            return Value::numeric(d);
        }
        // Dates are stored as text, turned into a julian day number by julianFromDtos.
        case 'D':
            return Value::date(julianFromDtos(std::string_view(p, len)));
        // A datetime is two 32-bit integers, the julian day then the milliseconds, taken as
        // stored.
        case 'T': {
            Value v;
            v.kind = Value::Kind::DateTime;
            v.julian = static_cast<std::int32_t>(le32(p));
            v.millis = static_cast<std::int32_t>(le32(p + 4));
            return v;
        }
        case 'L':
            // Only T, t, Y or y read as true; any other byte, a space or '?' included, reads as
            // false.
            return Value::boolean(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
        // Any other field type is handed out as its raw bytes.
        default:
            return Value::character(std::string(p, len));
        }
    }

    // Hands out a plain character field's bytes without building a Value; other types, memos, null
    // fields and records too short to hold the field give false and leave bytes untouched.
    bool characterBytes(std::size_t index, std::string_view& bytes) const override {
        const FieldLayout& f = *layouts_.at(index);
        if (f.def.type != 'C' || f.isMemo() || nullBit(f.nullBit) ||
            f.offset + f.def.length > bytes_.size())
            return false;
        bytes = bytes_.substr(f.offset, f.def.length);
        return true;
    }

private:
    // The header names one null-flags field; bit n sits in its byte n / 8, counted from the least
    // significant bit. Bit 10 reads byte offset + 1, bit 2. A negative bit or no such field means
    // the flag is clear.
    bool nullBit(int bit) const {
        int field = table_.header().nullFlagsField;
        if (bit < 0 || field < 0)
            return false;
        const FieldLayout& nf = table_.header().fields[static_cast<std::size_t>(field)];
        std::size_t at = nf.offset + static_cast<std::size_t>(bit / 8);
        return at < bytes_.size() && (static_cast<unsigned char>(bytes_[at]) >> (bit % 8)) & 1;
    }

    // table_ is a reference and bytes_ a view: the view owns neither.
    const Table& table_;
    std::string_view bytes_;
    std::uint32_t recno_;
    std::vector<const FieldLayout*> layouts_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Keys

KeyMaker::KeyMaker(const std::vector<FieldDef>& fields, const std::string& expression,
                   const std::string& forExpression) {
    // Long field names are cut to their stored ten characters first, so the compiled expression
    // names the table's fields as they are stored.
    std::string keyText = shortenFieldNames(expression, fields);
    key_ = std::make_unique<Expr>(Expr::compile(keyText, fields));
    // A FOR condition of only spaces counts as none; any other must compile to a logical result,
    // or the constructor throws.
    if (!trimmed(forExpression).empty()) {
        for_ =
            std::make_unique<Expr>(Expr::compile(shortenFieldNames(forExpression, fields), fields));
        if (for_->resultKind() != Value::Kind::Logical)
            throw ExprError("the FOR condition is not a logical expression", 0);
    }
    // bareField sees the shortened text, so a lone long field name counts as a bare field too.
    const FieldDef* field = bareField(keyText, fields);
    // Integer and nullable layouts apply only to a bare field: a bare 'I' field gives 4-byte keys,
    // and flag 0x02 on the field adds a leading marker byte.
    integerKey_ = field && field->type == 'I';
    nullable_ = field && (field->flags & 0x02);
    switch (key_->resultKind()) {
    case Value::Kind::Character:
        keyLength_ = key_->resultWidth();
        break;
    case Value::Kind::Logical:
        keyLength_ = 1;
        break;
    default:
        keyLength_ = integerKey_ ? 4 : 8;
        break;
    }
    // The range is checked on the bare length, before the marker byte is added, so a nullable key
    // can reach 241 bytes.
    if (keyLength_ == 0 || keyLength_ > 240)
        throw ExprError("key length " + std::to_string(keyLength_) + " out of range (1 to 240)", 0);
    if (nullable_)
        ++keyLength_;
}

KeyMaker::~KeyMaker() = default;
KeyMaker::KeyMaker(KeyMaker&&) noexcept = default;
KeyMaker& KeyMaker::operator=(KeyMaker&&) noexcept = default;

// The definition's texts go in as written, not shortened, together with the layout this maker
// computed; the spec is what CdxFile::createTag is given.
CdxTagSpec KeyMaker::specEntry(const TagDefinition& def) const {
    CdxTagSpec s;
    s.name = def.name;
    s.expression = def.expression;
    s.forExpression = def.forExpression;
    s.keyLength = keyLength_;
    s.keyType = keyType();
    s.unique = def.unique;
    s.descending = def.descending;
    s.nullable = nullable_;
    return s;
}

// An existing tag's stored layout replaces what the constructor worked out, so new keys match the
// file. For a numeric key a bare length of 4 means integer keys: a stored 5 with a marker byte
// leaves 4.
void KeyMaker::adoptLayout(const CdxTag& tag) {
    nullable_ = tag.nullable();
    keyLength_ = tag.keyLength();
    std::size_t bare = keyLength_ - (nullable_ ? 1 : 0);
    if (key_->resultKind() == Value::Kind::Numeric)
        integerKey_ = bare == 4;
}

// Only character keys are Character; logical, date, datetime and numeric keys are all Binary,
// which pads with zero bytes instead of spaces.
CdxKeyType KeyMaker::keyType() const {
    return key_->resultKind() == Value::Kind::Character ? CdxKeyType::Character
                                                        : CdxKeyType::Binary;
}

// With no FOR condition every record is included.
bool KeyMaker::included(const RecordSource& row) const {
    return !for_ || for_->isTrue(row);
}

std::string KeyMaker::key(const RecordSource& row) const {
    std::string out;
    keyInto(row, out);
    return out;
}

// The evaluated value lands in the member value_, whose storage is reused from record to record.
void KeyMaker::keyInto(const RecordSource& row, std::string& out) const {
    key_->evaluateInto(row, value_);
    encodeInto(value_, out);
}

// A nullable key starts with 0 for null, then padding to the bare length, or 0x80 for a value,
// then the encoded value.
void KeyMaker::encodeInto(const Value& v, std::string& out) const {
    const std::size_t length = keyLength_ - (nullable_ ? 1 : 0);
    const char pad = keyType() == CdxKeyType::Character ? ' ' : '\0';
    out.clear();
    if (nullable_) {
        if (v.kind == Value::Kind::Null) {
            out.push_back('\0');
            out.append(length, pad);
            return;
        }
        out.push_back('\x80');
    }
    switch (key_->resultKind()) {
    case Value::Kind::Character: {
        // Character values are cut or space-padded to the bare length: "AB" in a 5-byte key
        // becomes "AB   ".
        const std::size_t n = std::min(v.text.size(), length);
        out.append(v.text, 0, n);
        out.append(length - n, ' ');
        break;
    }
    case Value::Kind::Logical:
        out += cdxkey::logical(v.logical);
        break;
    case Value::Kind::Date:
        out += cdxkey::date(v.julian);
        break;
    case Value::Kind::DateTime:
        out += cdxkey::dateTime(v.julian, v.millis);
        break;
    // Numeric and every kind not named above: integer keys take the number truncated to int32,
    // others the 8-byte number encoding.
    default:
        out += integerKey_ ? cdxkey::integer(static_cast<std::int32_t>(v.number))
                           : cdxkey::number(v.number);
        break;
    }
}

// Turns typed text into key bytes for seeking. Unlike encodeInto, a character key is only cut to
// the bare length, not padded, so a shorter text stays shorter than a stored key.
std::string KeyMaker::keyFromText(std::string_view text) const {
    std::string key;
    switch (key_->resultKind()) {
    case Value::Kind::Character:
        key = std::string(text.substr(0, keyLength_ - (nullable_ ? 1 : 0)));
        break;
    case Value::Kind::Logical:
        key = cdxkey::logical(!text.empty() && std::strchr("TtYy", text[0]));
        break;
    case Value::Kind::Date:
    case Value::Kind::DateTime:
        key = cdxkey::date(julianFromDtos(trimmed(text)));
        break;
    // Numeric text is parsed like a numeric field: trimmed, and 0 when it does not parse.
    default: {
        std::string t = trimmed(text);
        double d = 0;
        std::from_chars(t.data(), t.data() + t.size(), d);
        key = integerKey_ ? cdxkey::integer(static_cast<std::int32_t>(d)) : cdxkey::number(d);
        break;
    }
    }
    // A nullable tag's keys need the leading marker byte, which withNullMarker adds.
    return nullable_ ? cdxkey::withNullMarker(std::move(key)) : key;
}

// ---------------------------------------------------------------------------------------------
// Index of a table

struct TableIndex::Binding {
    // tag comes from file_->tags(); every place in this file that resets file_ clears bindings_ as
    // well.
    CdxTag* tag = nullptr;
    // Left empty when the collation is unsupported or the expression does not compile; each such
    // binding has a problem text.
    std::optional<KeyMaker> maker;
    std::string problem;           // why the tag cannot be used
    bool foreignCollation = false; // the only problem: it can still be walked in stored order
    bool damaged = false;          // found damaged in use: a rebuild mends it
};

// The active tag as the table's order; the table adds filter and deleted handling on top.
class TableIndex::Order final : public RecordOrder {
public:
    // A walk-only order follows a tag in stored order without computing keys: seeks, scopes
    // and finding a record's place again are refused with the tag's problem.
    Order(TableIndex& index, std::size_t position, bool walkOnly)
        : index_(index), position_(position), walkOnly_(walkOnly),
          cursor_(walkOnly ? *index.bindings_.at(position)->tag : *index.usable(position).tag) {}

    // setScope and countInScope reach the cursor through this.
    CdxCursor& cursor() { return cursor_; }

    // Every step goes through guarded, which takes the file's read lock and marks the tag damaged
    // on CdxDamaged; landed turns the cursor position into a record number, 0 meaning none.
    std::uint32_t first() override {
        return guarded([&] { return landed(cursor_.first()); });
    }

    std::uint32_t last() override {
        return guarded([&] { return landed(cursor_.last()); });
    }

    // When align fails, the cursor already stands on the entry after recno's place, so that entry
    // is the next one rather than the one after it.
    std::uint32_t next(std::uint32_t recno) override {
        return guarded([&] {
            if (!align(recno))
                return landed(cursor_.valid());
            return landed(cursor_.next());
        });
    }

    // After a failed align with the cursor off the end, the last entry is the one before;
    // otherwise prev steps back from the aligned entry or from the entry after recno's place.
    std::uint32_t prev(std::uint32_t recno) override {
        return guarded([&] {
            if (!align(recno) && !cursor_.valid())
                return landed(cursor_.last());
            return landed(cursor_.prev());
        });
    }

    bool canSeek() const override { return !walkOnly_; }

    // Walk-only orders are made only for tags that are not seekable, so they report no count.
    bool canCount() const override { return cursor_.tag().seekable(); }

    std::uint64_t size() override {
        return guarded([&] { return static_cast<std::uint64_t>(cursor_.countInScope()); });
    }

    // A record the cursor cannot stand on has no ordinal.
    std::optional<std::uint64_t> positionOf(std::uint32_t recno) override {
        return guarded([&]() -> std::optional<std::uint64_t> {
            if (!align(recno) || !cursor_.valid())
                return std::nullopt;
            return cursor_.ordinal();
        });
    }

    std::uint32_t atPosition(std::uint64_t position) override {
        return guarded(
            [&] { return landed(cursor_.goToOrdinal(static_cast<std::size_t>(position))); });
    }

    // After the cursor's seek, steps forward past entries whose records visible rejects. The flag
    // compares the landed key with key cut to the tag's key length, so extra probe bytes are
    // ignored.
    SeekResult seek(std::string_view key, const Visible& visible) override {
        if (walkOnly_)
            throw Error(index_.bindings_.at(position_)->problem);
        return guarded([&]() -> SeekResult {
            cursor_.seek(key, true);
            while (landed(cursor_.valid()) != 0 && !visible(cursor_.recno()))
                cursor_.next();
            if (!cursor_.valid())
                return {};
            std::string_view probe = key.substr(0, cursor_.tag().keyLength());
            return {cursor_.recno(), cdxkey::comparePrefix(cursor_.key(), probe) == 0};
        });
    }

    // Finds the last visible record before key's place: if the seek ran off the end that starts at
    // the last entry, and stepping back continues past invisible records until 0 means none is
    // left.
    std::uint32_t seekBefore(std::string_view key, const Visible& visible) override {
        if (walkOnly_)
            throw Error(index_.bindings_.at(position_)->problem);
        return guarded([&] {
            cursor_.seek(key, true);
            std::uint32_t recno = landed(cursor_.valid() ? cursor_.prev() : cursor_.last());
            while (recno != 0 && !visible(recno))
                recno = landed(cursor_.prev());
            return recno;
        });
    }

private:
    // Stands on the table's current record `recno`; false when the tag does not hold it (the
    // cursor then stands on the entry after where it would be).
    bool align(std::uint32_t recno) {
        // Fast path: the cursor already stands on recno and is not stale.
        if (cursor_.valid() && cursor_.recno() == recno && !cursor_.stale())
            return true;
        if (walkOnly_)
            throw Error(index_.bindings_.at(position_)->problem);
        Binding& b = index_.usable(position_);
        const Table& table = index_.table_;
        // A key can be computed only from the table's current record; for any other recno the
        // answer is just whether the cursor stands on it, and the cursor is not moved.
        if (table.recordNumber() != recno)
            return cursor_.valid() && cursor_.recno() == recno;
        // goTo looks for the entry by key and record number, so among equal keys it finds this
        // record's entry.
        return cursor_.goTo(b.maker->key(table), recno);
    }

    // A walk that finds the tag damaged marks it so: nothing reads or maintains it any more
    // until it is rebuilt.
    template <typename F> auto guarded(F&& step) -> decltype(step()) {
        // A walk-only order has a standing problem (its collation) yet walks in stored order.
        if (!walkOnly_)
            index_.usable(position_);
        // The lock is held for the whole step, including the visible callbacks that seek makes.
        CdxFile::ReadLock lock(cursor_.tag().file());
        try {
            return step();
        } catch (const CdxDamaged& e) {
            // The binding keeps the message, so later steps on this order, except walk-only ones,
            // fail in usable with it.
            index_.markDamaged(*index_.bindings_[position_], e.what());
            throw;
        }
    }

    // The record the cursor landed on, or 0. An entry for no record of the table would make
    // the walk skip it without a word.
    std::uint32_t landed(bool valid) {
        if (!valid)
            return 0;
        const std::uint32_t recno = cursor_.recno();
        Table& table = index_.table_;
        // A record number counts as damage only when it is 0 or above both the known and the
        // current record count.
        if (recno == 0 || (recno > table.knownRecordCount() && recno > table.recordCount()))
            throw CdxDamaged(index_.path_.string(), cursor_.tag().name(),
                             "entry for record " + std::to_string(recno) + " of a table of " +
                                 std::to_string(table.knownRecordCount()) + " records");
        return recno;
    }

    TableIndex& index_;
    std::size_t position_;
    bool walkOnly_;
    CdxCursor cursor_;
};

TableIndex::TableIndex(Table& table, std::filesystem::path path)
    : table_(table), path_(std::move(path)) {}

TableIndex::~TableIndex() = default;

// Tag names compare trimmed and upper-cased: " cust " becomes "CUST".
std::string TableIndex::normalName(std::string_view name) {
    return upper(trimmed(name));
}

// Null when the table names no structural index or the file is absent. An Error while opening,
// binding or checking the stamp is kept in damage_ with no file and no bindings: the object
// exists, and usable throws that message.
std::shared_ptr<TableIndex> TableIndex::load(Table& table) {
    const auto& path = table.structuralIndexPath();
    if (path.empty() || !std::filesystem::exists(path))
        return nullptr;
    std::shared_ptr<TableIndex> index(new TableIndex(table, path));
    try {
        // The table's read-only state is passed on to the index file.
        index->file_ = CdxFile::open(
            path, table.isExclusive() ? CdxFile::Mode::Exclusive : CdxFile::Mode::Shared,
            table.isReadOnly());
        index->bindTags();
        index->checkStamp();
    } catch (const Error& e) {
        index->damage_ = e.what();
        index->file_.reset();
        index->bindings_.clear();
    }
    return index;
}

std::shared_ptr<TableIndex> TableIndex::create(Table& table, const std::vector<TagDefinition>& tags,
                                               const CdxProgress& progress) {
    std::filesystem::path path = table.structuralIndexPath();
    // With no named path the index goes beside the table, its extension in the table's case:
    // CUST.DBF gives CUST.CDX, cust.dbf or cust.Dbf gives cust.cdx.
    if (path.empty())
        path = std::filesystem::path(table.path())
                   .replace_extension(table.path().extension() == ".DBF" ? ".CDX" : ".cdx");
    // Compile every expression before the old file goes.
    for (const auto& def : tags)
        KeyMaker(table.fields(), def.expression, def.forExpression);
    if (!(table.header().flags & kFlagStructuralIndex)) {
        // The table announces its structural index in header byte 28. First: should the
        // build fail, a table announcing a missing index works in record order until the
        // next rebuild, while an index the table does not announce would go stale unseen.
        os::File f(table.path(), os::File::Access::ReadWrite);
        // The other bits of the header's flags byte are kept; only kFlagStructuralIndex is added.
        const auto flags = static_cast<char>(table.header().flags | kFlagStructuralIndex);
        f.writeAt(28, &flags, 1);
    }
    std::shared_ptr<TableIndex> index(new TableIndex(table, path));
    // The table learns of the index only after the file is complete; if writeWholeFile throws,
    // setStructuralIndex is never reached.
    index->writeWholeFile(tags, progress);
    table.setStructuralIndex(index);
    return index;
}

// Builds the tags into a new file beside the index and puts it in place only when it is
// complete, so a failure on the way leaves the old index (or none) as it was.
void TableIndex::writeWholeFile(const std::vector<TagDefinition>& defs,
                                const CdxProgress& progress) {
    const auto mode = table_.isExclusive() ? CdxFile::Mode::Exclusive : CdxFile::Mode::Shared;
    // The new file is built at the index path plus ".new"; any file already there is removed
    // first.
    const std::filesystem::path building(path_.string() + ".new");
    os::removeFile(building);
    try {
        file_ = CdxFile::create(building, mode);
        buildTags(defs, progress);
        // The count the table was last written with: a lower one would pass for an older copy
        // of the index, and the table's header stays as it was.
        if (const std::uint32_t stamped = table_.readIndexStamp().counter; stamped != 0)
            file_->setChangeCounter(stamped);
        // The file is flushed and closed, with the bindings that point into it dropped first,
        // before the rename puts it in place.
        file_->flush();
        bindings_.clear();
        file_.reset();
        os::renameFile(building, path_);
    } catch (...) {
        // On failure no file and no bindings remain, the partial file is removed and the error
        // goes on.
        bindings_.clear();
        file_.reset();
        os::removeFile(building);
        throw;
    }
    // Reopened under its final name, so the bound tags and later locks use the renamed file.
    file_ = CdxFile::open(path_, mode);
    bindTags();
    damage_.clear();
    // The stamp is written under the update lock, as checkStamp expects.
    CdxFile::UpdateLock lock(*file_);
    stamp();
}

// The table keeps the index's change counter, so a later open can tell an index older than the
// table.
void TableIndex::stamp() {
    table_.stampIndex(file_->changeCounter());
}

// The stamp is written under the index's update lock, so read under its lock both agree unless
// one was written without the other. An append elsewhere raises the record count just before
// it takes the lock: a difference in the count alone is looked at again a moment later.
void TableIndex::checkStamp() {
    // At most four reads, attempts 0 to 3, 20 ms apart. A stamp counter of 0 means the table was
    // never stamped and nothing is checked. With stamp 7, counter 5 throws at once; counter 9 with
    // 100 stamped records against 101 now retries, then throws.
    for (int attempt = 0;; ++attempt) {
        Table::IndexStamp stamp;
        std::uint32_t counter = 0;
        {
            CdxFile::ReadLock lock(*file_);
            stamp = table_.readIndexStamp();
            counter = file_->changeCounter();
        }
        // The index is written after the table and the stamp after both, so a writer stopped
        // half-way leaves the index ahead of the stamp, never behind it.
        if (stamp.counter == 0 || (counter >= stamp.counter && stamp.records == stamp.recordsNow))
            return;
        if (counter < stamp.counter || attempt == 3)
            throw CdxDamaged(path_.string(), "(file)",
                             counter < stamp.counter
                                 ? "older than its table (change " + std::to_string(counter) +
                                       ", the table was written with change " +
                                       std::to_string(stamp.counter) + ")"
                                 : "made for " + std::to_string(stamp.records) +
                                       " records, the table has " +
                                       std::to_string(stamp.recordsNow));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Rebuilds every binding in the file's tag order, so positions match file_->tags(); a tag the
// engine cannot follow is still listed, with its problem.
void TableIndex::bindTags() {
    bindings_.clear();
    for (CdxTag* tag : file_->tags()) {
        auto b = std::make_unique<Binding>();
        b->tag = tag;
        if (!tag->seekable()) {
            b->problem = "index " + path_.string() + ", tag " + tag->name() + ": the " +
                         tag->collation() + " collation is not supported for seeking or checking";
            b->foreignCollation = true;
        } else {
            try {
                KeyMaker maker(table_.fields(), tag->expression(), tag->forExpression());
                maker.adoptLayout(*tag);
                // The tag is told whether its keys are character or binary, as the maker's
                // expression decides.
                tag->setKeyType(maker.keyType());
                b->maker = std::move(maker);
            } catch (const Error& e) {
                // The message is built as a CdxDamaged would word it, without being thrown.
                b->problem = CdxDamaged(path_.string(), tag->name(),
                                        std::string("key expression does not compile: ") + e.what())
                                 .what();
            }
        }
        bindings_.push_back(std::move(b));
    }
}

// Refuses in this order: whole-file damage, then a missing position, then the tag's own problem.
// Positions in messages count from 1.
TableIndex::Binding& TableIndex::usable(std::size_t position) const {
    if (!damage_.empty())
        throw Error(damage_);
    if (position >= bindings_.size())
        throw Error("index " + path_.string() + " has no tag number " +
                    std::to_string(position + 1));
    Binding& b = *bindings_[position];
    if (!b.problem.empty())
        throw Error(b.problem);
    return b;
}

// Only the first problem is kept: a binding that already has one, such as a foreign collation, is
// not marked damaged, so repair still refuses it.
void TableIndex::markDamaged(Binding& b, const std::string& message) {
    if (b.problem.empty()) {
        b.problem = message;
        b.damaged = true;
    }
}

std::size_t TableIndex::tagCount() const {
    return bindings_.size();
}

// Unlike usable, gives the tag even when it has a problem.
CdxTag& TableIndex::tag(std::size_t position) const {
    if (position >= bindings_.size())
        throw Error("index " + path_.string() + " has no tag number " +
                    std::to_string(position + 1));
    return *bindings_[position]->tag;
}

// Built from the texts stored in the file, in tag order; rebuild recreates the same tags from it.
std::vector<TagDefinition> TableIndex::definitions() const {
    std::vector<TagDefinition> out;
    for (const auto& b : bindings_)
        out.push_back({b->tag->name(), b->tag->expression(), b->tag->forExpression(),
                       b->tag->unique(), b->tag->descending()});
    return out;
}

// The wanted name is trimmed and upper-cased before comparison; -1 when no tag matches.
int TableIndex::tagPosition(std::string_view name) const {
    std::string wanted = upper(trimmed(name));
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i]->tag->name() == wanted)
            return static_cast<int>(i);
    return -1;
}

// usable runs before the order is made, so a refused tag throws and leaves the previous order in
// place. Either way the table then goes to its top record.
void TableIndex::setActiveTag(std::optional<std::size_t> position) {
    if (!position) {
        table_.setOrder(nullptr);
        active_.reset();
    } else {
        usable(*position);
        table_.setOrder(std::make_unique<Order>(*this, *position, false));
        active_ = position;
    }
    table_.goTop();
}

// A tag whose only problem is its collation gets a walk-only order; any other tag, or a file with
// whole-file damage, goes through setActiveTag, which throws whatever problem stands.
void TableIndex::walkTag(std::string_view name) {
    const int position = tagPosition(name);
    if (position < 0)
        throw Error("index " + path_.string() + " has no tag " + upper(trimmed(name)));
    const auto at = static_cast<std::size_t>(position);
    if (!damage_.empty() || !bindings_[at]->foreignCollation) {
        setActiveTag(at);
        return;
    }
    table_.setOrder(std::make_unique<Order>(*this, at, true));
    active_ = at;
    table_.goTop();
}

void TableIndex::setActiveTag(std::string_view name) {
    int position = tagPosition(name);
    if (position < 0)
        throw Error("index " + path_.string() + " has no tag " + upper(trimmed(name)));
    setActiveTag(static_cast<std::size_t>(position));
}

// Scopes belong to the active order's cursor; the cast fails when the table's order is not a tag
// order.
void TableIndex::setScope(std::optional<std::string> top, std::optional<std::string> bottom) {
    auto* order = dynamic_cast<Order*>(&table_.order());
    if (!order)
        throw Error("a scope needs an active tag");
    order->cursor().setScope(std::move(top), std::move(bottom));
}

std::size_t TableIndex::countInScope() const {
    auto* order = dynamic_cast<Order*>(&table_.order());
    if (!order)
        return table_.knownRecordCount();
    return order->cursor().countInScope();
}

// Throws the tag's problem when it has no maker.
std::string TableIndex::keyFromText(std::size_t position, std::string_view text) const {
    return usable(position).maker->keyFromText(text);
}

// One pass over the records fills one key list per maker at the given lengths; a record failing
// one maker's FOR is left out of that list only. Lists are reserved for the record count read at
// the start.
std::vector<CdxKeyList> TableIndex::collectKeys(const std::vector<const KeyMaker*>& makers,
                                                const std::vector<std::size_t>& lengths,
                                                const CdxProgress& progress) const {
    const std::uint32_t expected = table_.recordCount();
    std::vector<CdxKeyList> keys;
    for (std::size_t length : lengths) {
        keys.emplace_back(length);
        keys.back().reserve(expected);
    }
    std::vector<char> pads;
    for (const KeyMaker* maker : makers)
        pads.push_back(maker->keyType() == CdxKeyType::Character ? ' ' : '\0');
    const std::size_t len = table_.header().recordLength;
    RecordView view(table_, {}, 0);
    std::string key; // one buffer for every key: no allocation per record
    // The records come straight from the file in large runs: the table's cursor stays put.
    table_.readRecords([&](std::uint32_t first, std::string_view run) {
        // A run holds whole records back to back: 3000 bytes of 300-byte records holds records
        // first to first + 9.
        const std::size_t n = run.size() / len;
        for (std::size_t i = 0; i < n; ++i) {
            const auto recno = first + static_cast<std::uint32_t>(i);
            view.reset(run.substr(i * len, len), recno);
            for (std::size_t m = 0; m < makers.size(); ++m) {
                if (!makers[m]->included(view))
                    continue;
                makers[m]->keyInto(view, key);
                keys[m].add(key, recno, pads[m]);
            }
        }
        // progress gets the last record number of the run and the count read at the start.
        if (progress)
            progress(first + n - 1, expected);
    });
    return keys;
}

CdxKeyList TableIndex::collectKeys(const KeyMaker& maker, std::size_t keyLength,
                                   const CdxProgress& progress) const {
    // The single-maker form moves its one list out of the result.
    return std::move(collectKeys({&maker}, {keyLength}, progress).front());
}

// makers is filled completely before pointers are taken, since emplace_back can move the elements
// and leave earlier pointers dangling.
void TableIndex::buildTags(const std::vector<TagDefinition>& defs, const CdxProgress& progress) {
    std::vector<KeyMaker> makers;
    std::vector<const KeyMaker*> pointers;
    std::vector<std::size_t> lengths;
    std::vector<CdxTagSpec> specEntries;
    for (const auto& def : defs) {
        makers.emplace_back(table_.fields(), def.expression, def.forExpression);
        specEntries.push_back(makers.back().specEntry(def));
        lengths.push_back(specEntries.back().keyLength);
    }
    for (const auto& m : makers)
        pointers.push_back(&m);
    std::vector<CdxKeyList> keys = collectKeys(pointers, lengths, progress);
    // Tags are created in definition order, then bindTags rebinds all of them.
    for (std::size_t i = 0; i < defs.size(); ++i)
        file_->createTag(specEntries[i], keys[i]);
    bindTags();
}

CdxTag& TableIndex::createTag(const TagDefinition& def, const CdxProgress& progress) {
    if (!file_)
        throw Error(damage_.empty() ? "no index file" : damage_);
    KeyMaker maker(table_.fields(), def.expression, def.forExpression);
    CdxTagSpec specEntry = maker.specEntry(def);
    // Keys are collected before the file or the order changes, so a failure here leaves both as
    // they were.
    CdxKeyList keys = collectKeys(maker, specEntry.keyLength, progress);
    // When the new tag carries the active tag's name, the order is dropped before the file changes
    // and set again on the new tag afterwards.
    bool wasActive = active_ && *active_ < bindings_.size() &&
                     bindings_[*active_]->tag->name() == upper(def.name);
    if (wasActive)
        setActiveTag(std::nullopt);
    CdxTag* tag = nullptr;
    try {
        tag = &file_->createTag(specEntry, keys);
    } catch (...) {
        // The file holds its old tags again: bind to them.
        bindTags();
        if (wasActive && tagPosition(def.name) >= 0)
            setActiveTag(def.name);
        throw;
    }
    // No new stamp: the index is now ahead of the table's, which a writer stopped between the
    // two leaves as well, and the records are as they were.
    bindTags();
    if (wasActive)
        setActiveTag(def.name);
    return *tag;
}

// Compares each tag's entries with keys computed afresh from the records, sorted in the tag's
// direction and, for a unique tag, keeping only the first of equal keys. The first mismatch is
// reported with its entry counted from 1; with none, a count difference is reported.
TableIndex::CheckReport TableIndex::check() {
    CheckReport report;
    if (!damage_.empty()) {
        report.problems.push_back(damage_);
        return report;
    }
    for (auto& binding : bindings_) {
        Binding& b = *binding;
        std::string where = "index damaged: " + path_.string() + ", tag " + b.tag->name();
        try {
            // Keys of an unsupported collation cannot be recomputed, so only the tree is walked; a
            // non-unique tag without FOR should hold one key per record.
            if (!b.tag->seekable()) {
                std::size_t keys = b.tag->check().size();
                if (!b.tag->unique() && !b.tag->hasFor() && keys != table_.recordCount())
                    report.problems.push_back(where + ": " + std::to_string(keys) + " keys for " +
                                              std::to_string(table_.recordCount()) + " records");
                report.notes.push_back(b.problem + "; its tree was checked, not its keys");
                continue;
            }
            // Any other standing problem is reported as it stands.
            if (!b.problem.empty()) {
                report.problems.push_back(b.problem);
                continue;
            }
            std::vector<CdxEntry> entries = b.tag->check();
            CdxKeyList expected = collectKeys(*b.maker, b.tag->keyLength(), {});
            expected.sort(b.tag->descending());
            if (b.tag->unique())
                expected.keepFirstOfEqualKeys();
            std::size_t n = std::min(entries.size(), expected.size());
            std::size_t k = 0;
            for (; k < n; ++k)
                if (entries[k].key != expected.key(k) || entries[k].recno != expected.recno(k))
                    break;
            if (k < n)
                report.problems.push_back(where + ": record " + std::to_string(expected.recno(k)) +
                                          " is not where its key puts it (entry " +
                                          std::to_string(k + 1) + " holds record " +
                                          std::to_string(entries[k].recno) + ")");
            else if (entries.size() != expected.size())
                report.problems.push_back(where + ": " + std::to_string(entries.size()) +
                                          " keys for " + std::to_string(expected.size()) +
                                          " indexed records");
        } catch (const Error& e) {
            // An Error on one tag is reported and the next tag is still checked.
            report.problems.push_back(e.what());
        }
    }
    return report;
}

// With no file, whether none exists or it failed at open, there is nothing to maintain.
void TableIndex::recordAppended(std::uint32_t recno, std::string_view record) {
    if (!file_)
        return;
    RecordView view(table_, record, recno);
    std::string failure;
    {
        CdxFile::UpdateLock lock(*file_);
        for (auto& b : bindings_) {
            // Tags without a maker or already damaged are skipped and get no key for the new
            // record.
            if (!b->maker || b->damaged)
                continue;
            try {
                if (b->maker->included(view))
                    b->tag->insert(b->maker->key(view), recno);
            } catch (const Error& e) {
                // Whatever stopped it (damage, a failed write), the tag now lags the table.
                markDamaged(*b, e.what());
                // Every tag is tried; only the first failure is thrown, and the stamp is written
                // only when all tags took the record.
                if (failure.empty())
                    failure = e.what();
            }
        }
        if (failure.empty())
            stamp();
    }
    // The error is thrown after the update lock has been released.
    if (!failure.empty())
        throw Error(failure);
}

void TableIndex::recordChanged(std::uint32_t recno, std::string_view before,
                               std::string_view after) {
    if (!file_)
        return;
    RecordView old(table_, before, recno);
    RecordView now(table_, after, recno);
    std::string failure;
    {
        CdxFile::UpdateLock lock(*file_);
        const std::uint32_t counterBefore = file_->changeCounter();
        for (auto& b : bindings_) {
            if (!b->maker || b->damaged)
                continue;
            try {
                // An unchanged key and inclusion do nothing; a record leaving the FOR is removed,
                // one entering is inserted, and a changed key is removed then inserted: "SMITH" to
                // "SMYTH" removes ("SMITH", recno) and inserts ("SMYTH", recno).
                bool wasIn = b->maker->included(old);
                bool isIn = b->maker->included(now);
                std::string oldKey = wasIn ? b->maker->key(old) : std::string();
                std::string newKey = isIn ? b->maker->key(now) : std::string();
                if (wasIn == isIn && oldKey == newKey)
                    continue;
                if (wasIn)
                    b->tag->remove(oldKey, recno);
                if (isIn)
                    b->tag->insert(newKey, recno);
            } catch (const Error& e) {
                // Whatever stopped it (damage, a failed write), the tag now lags the table.
                markDamaged(*b, e.what());
                if (failure.empty())
                    failure = e.what();
            }
        }
        // Stamped only when some tag was written, seen as a moved change counter; a change that
        // touches no key leaves the stamp as it was.
        if (failure.empty() && file_->changeCounter() != counterBefore)
            stamp();
    }
    if (!failure.empty())
        throw Error(failure);
}

// Rebuilds from the file's own definitions; the active tag is dropped first and set again by
// position when that position still exists.
void TableIndex::rebuild() {
    if (!file_)
        return;
    std::vector<TagDefinition> defs = definitions();
    std::optional<std::size_t> active = active_;
    if (active_)
        setActiveTag(std::nullopt);
    // The old file speaks of record numbers that are gone: none at all is safer should the
    // build fail (the table then works in record order until the next rebuild).
    bindings_.clear();
    file_.reset();
    os::removeFile(path_);
    // Should this throw, no index file and no order remain.
    writeWholeFile(defs, {});
    if (active && *active < bindings_.size())
        setActiveTag(active);
}

// Whole-file damage first, else the first tag's problem; empty means every tag is maintained.
std::string TableIndex::whyNotMaintained() const {
    if (!damage_.empty())
        return damage_;
    for (const auto& b : bindings_)
        if (!b->problem.empty())
            return b->problem;
    return {};
}

bool TableIndex::repair() {
    // Only damage found in use is mended here: a tag whose expression or collation this
    // engine cannot follow would be rebuilt into something else.
    if (!file_)
        return false;
    // Any problem not found in use stops the repair before anything changes.
    for (const auto& b : bindings_)
        if (!b->problem.empty() && !b->damaged)
            return false;
    rebuild();
    // True only when, after the rebuild, no tag has a problem.
    return whyNotMaintained().empty();
}

// Walks each tag's tree without computing keys, checking that every record number lies in the
// table and that a non-unique tag without FOR holds one entry per record; each problem found is
// marked as damage, so repair can rebuild it.
std::vector<std::string> TableIndex::checkTrees() {
    if (!damage_.empty())
        return {damage_};
    std::vector<std::string> problems;
    const std::uint32_t records = table_.recordCount();
    for (auto& binding : bindings_) {
        Binding& b = *binding;
        // Tags with an unsupported collation are walked anyway; any other tag with a problem is
        // only reported.
        if (!b.problem.empty() && b.tag->seekable()) {
            problems.push_back(b.problem);
            continue;
        }
        try {
            std::size_t keys = 0;
            for (const CdxEntry& e : b.tag->check()) {
                if (e.recno == 0 || e.recno > records)
                    throw CdxDamaged(path_.string(), b.tag->name(),
                                     "entry for record " + std::to_string(e.recno) +
                                         " of a table of " + std::to_string(records) + " records");
                ++keys;
            }
            if (!b.tag->unique() && !b.tag->hasFor() && keys != records)
                throw CdxDamaged(path_.string(), b.tag->name(),
                                 std::to_string(keys) + " keys for " + std::to_string(records) +
                                     " records");
        } catch (const Error& e) {
            markDamaged(b, e.what());
            problems.push_back(e.what());
        }
    }
    return problems;
}

// Nothing is flushed when there is no file or it is read-only.
void TableIndex::flush() {
    if (file_ && !file_->readOnly())
        file_->flush();
}

} // namespace xbase
