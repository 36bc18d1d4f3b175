#pragma once

// The state behind a CdxFile, shared by its parts: page I/O and locks (cdx_pages.cpp), reading
// the trees (cdx_tree_read.cpp), changing them (cdx_tree_edit.cpp), cursors (cdx_cursor.cpp)
// and the public classes (cdx_file.cpp). Not part of the engine's public interface.

#include "xbase/cdx_file.h"
#include "xbase/cdx_key.h"
#include "xbase/cdx_node.h"
#include "xbase/os_file.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xbase {

struct CdxTagState {
    std::string name;
    std::string expression;
    std::string forExpression;
    std::string collation;
    std::uint32_t header = 0;
    std::uint32_t root = 0;
    std::size_t keyLength = 0;
    std::uint8_t options = 0;
    bool descending = false;
    CdxKeyType keyType = CdxKeyType::Character;
    bool keyTypeSet = false;
    std::size_t position = 0;
    bool removed = false;
    char pad() const { return keyType == CdxKeyType::Character ? ' ' : '\0'; }
    std::string label() const { return name.empty() ? std::string("(tag list)") : name; }
};

namespace cdx {

// Upper case, trailing blanks dropped: how tag names are stored and compared.
std::string upperName(std::string_view name);
// The bytes up to the first zero, at most `max` of them.
std::string cString(const unsigned char* p, std::size_t max);

// Tags in another collation keep an order this engine does not know.
bool orderKnownFor(const CdxTagState& t);
// Order of two pairs in the tag: key bytes (reversed for descending tags), then record number.
int compareEntries(const CdxTagState& t, std::string_view a, std::uint32_t ra, std::string_view b,
                   std::uint32_t rb);
// A pair as hex key bytes and record number, for messages about damage.
std::string entryText(std::string_view key, std::uint32_t recno);

} // namespace cdx

// Where a cursor stands: entry `index` of leaf `leaf`, valid while the file's generation holds.
struct CdxCursor::Place {
    std::uint32_t leaf = cdx::kNone;
    std::size_t index = 0;
    std::uint64_t generation = 0;
    bool atEnd() const { return leaf == cdx::kNone; }
};

struct CdxFileImpl {
    std::filesystem::path path;
    std::string fileName;
    os::File file;
    bool exclusive = false;
    bool readOnly = false;
    std::uint64_t fileSize = 0;
    std::uint32_t counter = 0;
    std::uint32_t freeList = 0;
    std::uint64_t generation = 1;
    bool loaded = false;
    int lockDepth = 0;
    bool lockWrite = false;
    bool dirty = false;
    std::unordered_map<std::uint32_t, cdx::NodePtr> cache;
    // Key counts of each tag's leaves in chain order, valid for one generation.
    struct LeafCounts {
        std::uint64_t generation = 0;
        std::uint32_t root = 0;
        std::vector<std::uint32_t> leaves;
        std::vector<std::uint64_t> before; // keys in the leaves before each
        std::unordered_map<std::uint32_t, std::size_t> slot;
        std::uint64_t total = 0;
    };
    std::unordered_map<std::string, LeafCounts> leafCounts;
    CdxFile* owner = nullptr;
    std::unique_ptr<CdxTag> directory;
    std::vector<std::unique_ptr<CdxTag>> tags;
    std::vector<std::unique_ptr<CdxTag>> dropped;

    [[noreturn]] void damaged(const CdxTagState& t, const std::string& detail) const {
        throw CdxDamaged(fileName, t.label(), detail);
    }

    // --- page I/O, locks and headers (cdx_pages.cpp) ----------------------------------------

    void readAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    void writeAt(std::uint64_t offset, const void* buffer, std::size_t size);

    // Lock of the whole file around one operation; the outermost acquire syncs with other
    // processes, the first write under it bumps the change counter.
    void acquire(bool write);
    void release();
    void osLock(bool write);
    void osUnlock();
    void announceChange();
    void refreshSize();
    void sync();
    // After a failed change: the pages it appended cut off again (nothing points at them) and
    // everything read again from the disk before the next use.
    void forgetChange(std::uint64_t sizeBefore);

    void checkPointer(const CdxTagState& t, std::uint64_t offset, const char* what);
    void readTagHeader(CdxTagState& t);
    void writeTagHeader(const CdxTagState& t);
    void writeRootPointer(const CdxTagState& t);
    void writeFreeList();

    void remember(std::uint32_t offset, cdx::NodePtr node);
    cdx::NodePtr load(const CdxTagState& t, std::uint32_t offset) {
        auto it = cache.find(offset);
        if (it != cache.end() && it->second->keyLength == t.keyLength)
            return it->second;
        return loadFromDisk(t, offset);
    }
    cdx::NodePtr loadFromDisk(const CdxTagState& t, std::uint32_t offset);
    void store(const CdxTagState& t, const cdx::Node& n);
    std::uint32_t allocPage(const CdxTagState& t);
    std::uint32_t appendPages(std::size_t count);
    void freePage(std::uint32_t offset);
    // Pages a sound chain can pass at most.
    std::size_t pageCount() const { return static_cast<std::size_t>(fileSize / cdx::kPage) + 1; }

    CdxTag* findLoaded(const std::string& name);
    void loadTags();

    // --- reading the trees (cdx_tree_read.cpp) ---------------------------------------------

    // Sign of (entry key) against the probe over the probe's length, in tag order.
    static int compareKey(const CdxTagState& t, std::string_view key, std::string_view probe) {
        int c = cdxkey::comparePrefix(key, probe);
        return t.descending ? -c : c;
    }

    enum class Bound { Lower, Upper };

    struct Step {
        std::uint32_t node;
        std::size_t index;
    };

    // Path from the root to the leaf where (probe, recno) belongs. With `clampToLast` a probe
    // after every key goes to the last leaf (insertion); otherwise the path is left empty.
    std::vector<Step> descend(const CdxTagState& t, std::string_view probe, std::uint32_t recno,
                              Bound bound, bool clampToLast);
    void requireSeekable(const CdxTagState& t) const;

    std::vector<CdxEntry> walk(const CdxTagState& t);
    cdx::NodePtr followSibling(const CdxTagState& t, std::uint32_t from, std::uint32_t to,
                               bool rightwards);
    void requireChainEnd(const CdxTagState& t, std::uint32_t leaf, bool rightwards);
    const LeafCounts& countLeaves(const CdxTagState& t);
    std::uint32_t leftmostLeaf(const CdxTagState& t);
    std::uint32_t rightmostLeaf(const CdxTagState& t);
    void collectNodes(const CdxTagState& t, std::uint32_t offset, std::size_t depth,
                      std::vector<std::uint32_t>& out);
    // Every node level by level (key order too when `ordered`); throws CdxDamaged.
    std::vector<CdxEntry> checkTree(const CdxTagState& t, bool ordered);

    // --- changing the trees (cdx_tree_edit.cpp) ---------------------------------------------

    bool insert(CdxTagState& t, std::string_view key, std::uint32_t recno);
    bool remove(CdxTagState& t, std::string_view key, std::uint32_t recno);
    void put(CdxTagState& t, const std::vector<Step>& path, std::size_t level, cdx::Node n);
    void growRoot(CdxTagState& t, const cdx::Node& left, const cdx::Node& right);
    std::size_t splitPoint(const CdxTagState& t, const cdx::Node& n) const;
    void fixSeparator(const CdxTagState& t, const std::vector<Step>& path, std::size_t level,
                      const cdx::Node& n);
    void unlinkNode(const CdxTagState& t, const std::vector<Step>& path, std::size_t level,
                    const cdx::Node& n);
    // Writes the keys as a fresh tree after the end of the file and returns its root.
    std::uint32_t build(const CdxTagState& t, const CdxKeyList& keys, const CdxProgress& progress);
    void removeTagLocked(CdxTag& tag);
    // Adds the tag (replacing one of its name) in one step a failure or a crash cannot split.
    CdxTag& addTag(std::unique_ptr<CdxTagState> state, const CdxKeyList& keys,
                   const CdxProgress& progress);
    std::uint32_t buildDirectory(const std::string& name, std::uint32_t header);
    void freeTree(const CdxTagState& t, std::uint32_t root);
    void freeTagPages(const CdxTagState& t);
    void adoptTag(std::unique_ptr<CdxTagState> state);
};

namespace cdx {

// Holds the file's lock for one public operation; an exception already on its way wins over
// one from publishing the changes.
class Guard {
public:
    Guard(CdxFileImpl& file, bool write) : file_(file) { file_.acquire(write); }
    ~Guard() noexcept(false) {
        if (std::uncaught_exceptions() > exceptions_) {
            try {
                file_.release();
            } catch (...) {
            }
        } else {
            file_.release();
        }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    CdxFileImpl& file_;
    int exceptions_ = std::uncaught_exceptions();
};

inline void requireLive(const CdxTagState& t, const CdxFileImpl& f) {
    if (t.removed)
        throw Error("index " + f.fileName + ": tag " + t.name + " no longer exists");
}

} // namespace cdx

} // namespace xbase
