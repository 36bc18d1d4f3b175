#pragma once

#include "xbase/error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// A compound index that cannot be trusted: bad node, pointer outside the file, keys out of
// order. The message reads "index damaged: FILE, tag NAME: what was found".
class CdxDamaged : public Error {
public:
    CdxDamaged(const std::string& file, const std::string& tag, const std::string& detail);
    const std::string& file() const { return file_; }
    const std::string& tag() const { return tag_; }

private:
    std::string file_;
    std::string tag_;
};

// Which byte fills the compressed tail of a key: blanks for character keys, 0x00 otherwise.
enum class CdxKeyType { Character, Binary };

struct CdxTagSpec {
    std::string name; // stored upper case, at most 10 characters
    std::string expression;
    std::string forExpression;
    std::size_t keyLength = 0;
    CdxKeyType keyType = CdxKeyType::Character;
    bool unique = false;
    bool descending = false;
    bool nullable = false;
};

struct CdxEntry {
    std::string key;
    std::uint32_t recno = 0;
    bool operator==(const CdxEntry&) const = default;
};

// Keys gathered for a bulk build, sorted in place without a string per key.
class CdxKeyList {
public:
    explicit CdxKeyList(std::size_t keyLength) : keyLength_(keyLength) {}
    void reserve(std::size_t count);
    // The key is cut or padded with `pad` to the key length.
    void add(std::string_view key, std::uint32_t recno, char pad = ' ');
    std::size_t size() const { return order_.size(); }
    std::size_t keyLength() const { return keyLength_; }
    std::string_view key(std::size_t i) const {
        return {bytes_.data() + order_[i] * keyLength_, keyLength_};
    }
    std::uint32_t recno(std::size_t i) const { return recnos_[order_[i]]; }
    // Key order (reversed for descending tags), record number order within equal keys.
    void sort(bool descending);
    // Unique tags hold only the first record of each key.
    void keepFirstOfEqualKeys();

private:
    void gatherInOrder();
    std::size_t keyLength_;
    std::vector<char> bytes_;
    std::vector<std::uint32_t> recnos_;
    std::vector<std::uint32_t> order_;
    bool recnosAscending_ = true; // added in record number order, as bulk builds add them
};

using CdxProgress = std::function<void(std::size_t done, std::size_t total)>;

class CdxFile;
struct CdxFileImpl;
struct CdxTagState;
struct CdxCursorOps;

// One named tag of a compound index: a B+tree of (key, record number) pairs.
class CdxTag {
public:
    ~CdxTag();
    const std::string& name() const;
    const std::string& expression() const;
    const std::string& forExpression() const;
    std::size_t keyLength() const;
    std::uint8_t options() const;
    bool unique() const;
    bool descending() const;
    bool nullable() const;
    bool hasFor() const;
    // Sort order name from the tag header; empty for machine order.
    const std::string& collation() const;
    // Seeks, scopes, updates and checks work only on machine-order tags; walking works always.
    bool seekable() const;
    CdxKeyType keyType() const;
    void setKeyType(CdxKeyType type);
    char padByte() const;
    std::size_t position() const; // 0-based, creation order
    CdxFile& file() const;

    // Both keep equal keys in record number order. insert returns false when a unique tag
    // already holds the key; remove returns false when the pair is not there.
    bool insert(std::string_view key, std::uint32_t recno);
    bool remove(std::string_view key, std::uint32_t recno);
    bool contains(std::string_view key, std::uint32_t recno) const;

    // Every pair in tag order.
    std::vector<CdxEntry> entries() const;
    // Walks the whole tree: node types, pointers inside the file, sibling chains, separators,
    // key order (not for a collation other than machine order, whose order is unknown here).
    // Throws CdxDamaged; returns the pairs in tag order.
    std::vector<CdxEntry> check() const;

private:
    friend class CdxFile;
    friend struct CdxFileImpl;
    friend class CdxCursor;
    CdxTag(CdxFileImpl* file, std::unique_ptr<CdxTagState> state);
    CdxFileImpl* file_;
    std::unique_ptr<CdxTagState> state_;
};

// A position in one tag with an optional scope. Survives changes to the tree: after any change
// it finds its place again from the key and record number it stands on.
class CdxCursor {
public:
    explicit CdxCursor(CdxTag& tag);
    ~CdxCursor();
    CdxCursor(const CdxCursor&) = delete;
    CdxCursor& operator=(const CdxCursor&) = delete;

    CdxTag& tag() const { return *tag_; }

    // Scope limits compare by prefix: a top and bottom of "Y" keep every key beginning "Y".
    void setScope(std::optional<std::string> top, std::optional<std::string> bottom);
    void clearScope() { setScope(std::nullopt, std::nullopt); }
    const std::optional<std::string>& scopeTop() const { return top_; }
    const std::optional<std::string>& scopeBottom() const { return bottom_; }

    bool first();
    bool last();
    bool next();
    bool prev();
    // Lands on the first key (in scope) not before `key`; a partial key matches every key that
    // begins with it. Returns whether such a key matches. An exact seek that does not match
    // leaves the cursor at eof; a soft one stays on the key it landed on (or eof).
    bool seek(std::string_view key, bool soft);
    // Lands on the first pair (in scope) not before this one; true when it is this pair.
    bool goTo(std::string_view key, std::uint32_t recno);
    // True when the tree changed (here or in another process) since the cursor last moved.
    bool stale() const;
    // Pairs in the scope, counted from the leaves' key counts (the walk over the leaf headers
    // is kept until the file changes), so the count costs the same on any file of a size.
    std::size_t countInScope() const;
    // Pairs of the scope before the current one; the cost does not grow with where it lies.
    std::size_t ordinal() const;
    // Stands on the pair with `ordinal` pairs of the scope before it; false past the last.
    bool goToOrdinal(std::size_t ordinal);

    bool valid() const { return valid_; }
    bool eof() const { return !valid_; }
    const std::string& key() const { return key_; }
    std::uint32_t recno() const { return recno_; }

    struct Place;

private:
    friend struct CdxCursorOps;
    bool inScope(std::string_view key) const;
    bool landOn(const Place& place, bool forward);
    bool settle(Place& place) const;
    CdxTag* tag_;
    std::optional<std::string> top_;
    std::optional<std::string> bottom_;
    bool valid_ = false;
    std::string key_;
    std::uint32_t recno_ = 0;
    std::unique_ptr<Place> place_;
};

// A FoxPro compound index file: a directory of tag names and one tree per tag.
// Shared opens take a lock of the index file around every operation and drop cached nodes when
// another process has changed the file (a change counter in the file header).
class CdxFile {
public:
    enum class Mode { Shared, Exclusive };

    static std::unique_ptr<CdxFile> open(const std::filesystem::path& path, Mode mode,
                                         bool readOnly = false);
    // A new file with no tags; an existing file is replaced.
    static std::unique_ptr<CdxFile> create(const std::filesystem::path& path, Mode mode);
    ~CdxFile();
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    const std::filesystem::path& path() const;
    bool readOnly() const;

    std::size_t tagCount() const;
    CdxTag& tag(std::size_t position);
    // Tag names match without regard to case; nullptr when absent.
    CdxTag* findTag(std::string_view name);
    std::vector<CdxTag*> tags();

    // Writes the tree bottom-up from the keys (sorted here) and adds the tag, replacing one
    // of the same name. Progress counts keys written.
    CdxTag& createTag(const CdxTagSpec& specEntry, CdxKeyList& keys,
                      const CdxProgress& progress = {});
    void removeTag(std::string_view name);

    // Holds the update lock over several changes, e.g. every tag of one appended record.
    class UpdateLock {
    public:
        explicit UpdateLock(CdxFile& file);
        ~UpdateLock();
        UpdateLock(const UpdateLock&) = delete;
        UpdateLock& operator=(const UpdateLock&) = delete;

    private:
        CdxFileImpl* impl_;
    };

    // Holds the shared lock over several reads (one movement of a table in tag order).
    class ReadLock {
    public:
        explicit ReadLock(CdxFile& file);
        ~ReadLock();
        ReadLock(const ReadLock&) = delete;
        ReadLock& operator=(const ReadLock&) = delete;

    private:
        CdxFileImpl* impl_;
    };

    // Bumped by every change this or another process makes.
    std::uint32_t changeCounter() const;
    // Sets the counter of a file nobody else has open yet: a rebuilt index carries on the
    // count its table was last written with.
    void setChangeCounter(std::uint32_t value);
    // Writes cached changes through to the disk.
    void flush();

private:
    friend class CdxTag;
    friend class CdxCursor;
    explicit CdxFile(std::unique_ptr<CdxFileImpl> impl);
    std::unique_ptr<CdxFileImpl> impl_;
};

} // namespace xbase
