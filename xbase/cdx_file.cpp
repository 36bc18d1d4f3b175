#include "xbase/cdx_file.h"

#include "xbase/cdx_key.h"
#include "xbase/os_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace xbase {

namespace {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kHeaderSize = 1024;
constexpr std::uint32_t kNone = 0xFFFFFFFFU;
constexpr std::size_t kLeafSpace = kPage - 24;
constexpr std::size_t kInteriorSpace = kPage - 12;
constexpr std::size_t kMaxKeyLength = 240;
constexpr std::size_t kPoolSize = 512;
constexpr std::size_t kNameLength = 10;
constexpr std::uint64_t kLockOffset = 0x7FFFFFFE;
constexpr std::size_t kMaxCachedNodes = 65536;
constexpr std::size_t kMaxDepth = 32;

constexpr std::uint8_t kOptUnique = 0x01;
constexpr std::uint8_t kOptNullable = 0x02;
constexpr std::uint8_t kOptFor = 0x08;
constexpr std::uint8_t kOptCompact = 0x20;
constexpr std::uint8_t kOptCompound = 0x40;
constexpr std::uint8_t kOptDirectory = 0x80;

constexpr std::uint16_t kAttrRoot = 1;
constexpr std::uint16_t kAttrLeaf = 2;

std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t getBig32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
           static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putBig32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[3 - i] = static_cast<unsigned char>(v >> (8 * i));
}

int bitsFor(std::uint64_t v) {
    int bits = 0;
    while (v) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

std::string upperName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string cString(const unsigned char* p, std::size_t max) {
    std::size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

} // namespace

CdxDamaged::CdxDamaged(const std::string& file, const std::string& tag, const std::string& detail)
    : Error("index damaged: " + file + ", tag " + tag + ": " + detail), file_(file), tag_(tag) {}

// ---------------------------------------------------------------------------------------------
// Nodes

namespace {

struct Node {
    std::uint32_t offset = 0;
    std::uint16_t attr = 0;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::size_t keyLength = 0;
    std::vector<char> keys; // size() * keyLength bytes
    std::vector<std::uint32_t> recnos;
    std::vector<std::uint32_t> children; // interior nodes only

    bool leaf() const { return attr & kAttrLeaf; }
    std::size_t size() const { return recnos.size(); }
    std::string_view key(std::size_t i) const { return {keys.data() + i * keyLength, keyLength}; }
    void insertAt(std::size_t i, std::string_view key, std::uint32_t recno,
                  std::uint32_t child = 0) {
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(i * keyLength), key.begin(),
                    key.end());
        recnos.insert(recnos.begin() + static_cast<std::ptrdiff_t>(i), recno);
        if (!leaf())
            children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), child);
    }
    void eraseAt(std::size_t i) {
        auto k = keys.begin() + static_cast<std::ptrdiff_t>(i * keyLength);
        keys.erase(k, k + static_cast<std::ptrdiff_t>(keyLength));
        recnos.erase(recnos.begin() + static_cast<std::ptrdiff_t>(i));
        if (!leaf())
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void setKey(std::size_t i, std::string_view key, std::uint32_t recno) {
        std::memcpy(keys.data() + i * keyLength, key.data(), keyLength);
        recnos[i] = recno;
    }
    // Entries [from, size) move to a new node.
    Node takeTail(std::size_t from) {
        Node tail;
        tail.attr = static_cast<std::uint16_t>(attr & kAttrLeaf);
        tail.keyLength = keyLength;
        tail.keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(from * keyLength), keys.end());
        tail.recnos.assign(recnos.begin() + static_cast<std::ptrdiff_t>(from), recnos.end());
        keys.resize(from * keyLength);
        recnos.resize(from);
        if (!leaf()) {
            tail.children.assign(children.begin() + static_cast<std::ptrdiff_t>(from),
                                 children.end());
            children.resize(from);
        }
        return tail;
    }
};

using NodePtr = std::shared_ptr<const Node>;

// Packing of record number, duplicate count and trailing count in a leaf entry.
struct LeafLayout {
    int dupBits = 0;
    int recBits = 0;
    int bytes = 0;
};

LeafLayout leafLayout(std::size_t keyLength, std::uint32_t maxRecno) {
    LeafLayout l;
    l.dupBits = bitsFor(keyLength);
    int need = std::max(bitsFor(maxRecno), 8) + 2 * l.dupBits;
    l.bytes = (need + 7) / 8;
    l.recBits = l.bytes * 8 - 2 * l.dupBits;
    return l;
}

std::size_t trailingCount(std::string_view key, char pad) {
    std::size_t n = 0;
    while (n < key.size() && key[key.size() - 1 - n] == pad)
        ++n;
    return n;
}

std::size_t commonPrefix(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    std::size_t max = std::min(a.size(), b.size());
    while (n < max && a[n] == b[n])
        ++n;
    return n;
}

// Bytes a leaf entry's key takes after compression against the entry before it.
struct Compressed {
    std::size_t dup = 0;
    std::size_t trail = 0;
    std::size_t stored = 0;
};

Compressed compress(std::string_view key, std::string_view previous, char pad) {
    Compressed c;
    c.trail = trailingCount(key, pad);
    c.dup = previous.empty() ? 0 : std::min(commonPrefix(key, previous), key.size() - c.trail);
    c.stored = key.size() - c.dup - c.trail;
    return c;
}

std::size_t leafBytesNeeded(const Node& n, char pad) {
    if (n.size() == 0)
        return 0;
    std::uint32_t maxRecno = *std::max_element(n.recnos.begin(), n.recnos.end());
    LeafLayout l = leafLayout(n.keyLength, maxRecno);
    std::size_t total = n.size() * static_cast<std::size_t>(l.bytes);
    for (std::size_t i = 0; i < n.size(); ++i)
        total += compress(n.key(i), i ? n.key(i - 1) : std::string_view{}, pad).stored;
    return total;
}

bool fits(const Node& n, char pad) {
    if (n.leaf())
        return leafBytesNeeded(n, pad) <= kLeafSpace;
    return n.size() * (n.keyLength + 8) <= kInteriorSpace;
}

void encodeNode(const Node& n, char pad, unsigned char* page) {
    if (!fits(n, pad))
        throw Error("index node overflow"); // callers split first; never write past the page
    std::memset(page, 0, kPage);
    put16(page, n.attr);
    put16(page + 2, static_cast<std::uint32_t>(n.size()));
    put32(page + 4, n.left);
    put32(page + 8, n.right);
    if (!n.leaf()) {
        unsigned char* p = page + 12;
        for (std::size_t i = 0; i < n.size(); ++i) {
            std::memcpy(p, n.key(i).data(), n.keyLength);
            putBig32(p + n.keyLength, n.recnos[i]);
            putBig32(p + n.keyLength + 4, n.children[i]);
            p += n.keyLength + 8;
        }
        return;
    }
    std::uint32_t maxRecno =
        n.size() ? *std::max_element(n.recnos.begin(), n.recnos.end()) : std::uint32_t{0};
    LeafLayout l = leafLayout(n.keyLength, maxRecno);
    std::uint64_t dupMask = (1ULL << l.dupBits) - 1;
    std::uint64_t recMask = (1ULL << l.recBits) - 1;
    put32(page + 14, static_cast<std::uint32_t>(std::min<std::uint64_t>(recMask, kNone)));
    page[18] = static_cast<unsigned char>(dupMask);
    page[19] = static_cast<unsigned char>(dupMask);
    page[20] = static_cast<unsigned char>(l.recBits);
    page[21] = static_cast<unsigned char>(l.dupBits);
    page[22] = static_cast<unsigned char>(l.dupBits);
    page[23] = static_cast<unsigned char>(l.bytes);
    std::size_t end = kPage;
    unsigned char* info = page + 24;
    for (std::size_t i = 0; i < n.size(); ++i) {
        std::string_view key = n.key(i);
        Compressed c = compress(key, i ? n.key(i - 1) : std::string_view{}, pad);
        std::uint64_t v = n.recnos[i] | static_cast<std::uint64_t>(c.dup) << l.recBits |
                          static_cast<std::uint64_t>(c.trail) << (l.recBits + l.dupBits);
        for (int b = 0; b < l.bytes; ++b)
            info[b] = static_cast<unsigned char>(v >> (8 * b));
        info += l.bytes;
        end -= c.stored;
        std::memcpy(page + end, key.data() + c.dup, c.stored);
    }
    put16(page + 12, static_cast<std::uint32_t>(end - static_cast<std::size_t>(info - page)));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// File state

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

namespace {

// Tags in another collation keep an order this engine does not know.
bool orderKnownFor(const CdxTagState& t) {
    return t.collation.empty() || t.collation == "MACHINE";
}

int compareEntries(const CdxTagState& t, std::string_view a, std::uint32_t ra, std::string_view b,
                   std::uint32_t rb) {
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return (t.descending ? -c : c) < 0 ? -1 : 1;
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

std::string entryText(std::string_view key, std::uint32_t recno) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : key) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + "/" + std::to_string(recno);
}

} // namespace

// Where a cursor stands: entry `index` of leaf `leaf`, valid while the file's generation holds.
struct CdxCursor::Place {
    std::uint32_t leaf = kNone;
    std::size_t index = 0;
    std::uint64_t generation = 0;
    bool atEnd() const { return leaf == kNone; }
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
    std::unordered_map<std::uint32_t, NodePtr> cache;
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

    // --- raw I/O -------------------------------------------------------------------------

    void readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
        if (file.readAt(offset, buffer, size) < size)
            throw CdxDamaged(fileName, "(file)", "read past the end of the file");
    }

    void writeAt(std::uint64_t offset, const void* buffer, std::size_t size) {
        if (readOnly)
            throw Error("index " + fileName + " is open read-only");
        file.writeAt(offset, buffer, size);
        fileSize = std::max<std::uint64_t>(fileSize, offset + size);
        dirty = true;
        ++generation;
    }

    // --- locking and change detection ----------------------------------------------------

    // One byte far past the data: readers share it, a writer holds it alone, each waiting for
    // the others' short operations to end.
    void osLock(bool write) {
        if (!exclusive)
            file.lockWaiting(kLockOffset, 1, write);
    }

    void osUnlock() {
        if (!exclusive)
            file.unlock(kLockOffset, 1);
    }

    void acquire(bool write) {
        if (lockDepth > 0) {
            if (write && !lockWrite)
                throw Error("index " + fileName + ": update started inside a read");
            ++lockDepth;
            return;
        }
        if (write && readOnly)
            throw Error("index " + fileName + " is open read-only");
        osLock(write);
        lockDepth = 1;
        lockWrite = write;
        try {
            sync();
        } catch (...) {
            lockDepth = 0;
            osUnlock();
            throw;
        }
    }

    void release() {
        if (--lockDepth > 0)
            return;
        try {
            if (dirty && lockWrite) {
                ++counter;
                unsigned char b[4];
                put32(b, counter);
                writeAt(8, b, 4);
            }
        } catch (...) {
            dirty = false;
            osUnlock();
            throw;
        }
        dirty = false;
        osUnlock();
    }

    void refreshSize() {
        fileSize = file.size();
        if (fileSize < kHeaderSize + kPage)
            throw CdxDamaged(fileName, "(file)", "file too short for a compound index");
    }

    // Re-reads the header; when another process has changed the file, forgets every cached
    // node and reloads the tag list.
    void sync() {
        if (loaded && exclusive)
            return;
        unsigned char head[16];
        if (!loaded)
            refreshSize();
        readAt(0, head, sizeof head);
        std::uint32_t seen = get32(head + 8);
        if (loaded && seen == counter)
            return;
        refreshSize();
        counter = seen;
        freeList = get32(head + 4);
        cache.clear();
        ++generation;
        loadTags();
        loaded = true;
    }

    // --- headers ---------------------------------------------------------------------------

    void checkPointer(const CdxTagState& t, std::uint64_t offset, const char* what) {
        if (offset == 0 || offset == kNone || offset % kPage != 0)
            damaged(t, std::string(what) + " " + std::to_string(offset) + " outside the file");
        if (offset + kPage > fileSize) {
            refreshSize(); // another writer may have grown the file
            if (offset + kPage > fileSize)
                damaged(t, std::string(what) + " " + std::to_string(offset) + " outside the file");
        }
    }

    void readTagHeader(CdxTagState& t) {
        unsigned char h[kHeaderSize];
        if (t.header % kPage != 0 || t.header + kHeaderSize > fileSize)
            damaged(t, "tag header pointer outside the file");
        readAt(t.header, h, sizeof h);
        t.root = get32(h);
        t.keyLength = get16(h + 12);
        t.options = h[14];
        t.collation = cString(h + 0x1EE, 8);
        t.descending = get16(h + 502) != 0;
        std::size_t forStart = get16(h + 504);
        std::size_t forLen = get16(h + 506);
        std::size_t keyStart = get16(h + 508);
        std::size_t keyLen = get16(h + 510);
        auto pooled = [&](std::size_t start, std::size_t len) {
            if (start >= kPoolSize || len == 0)
                return std::string();
            return cString(h + kPoolSize + start, std::min(len, kPoolSize - start));
        };
        t.expression = pooled(keyStart, keyLen);
        t.forExpression = pooled(forStart, forLen);
        if (t.keyLength == 0 || t.keyLength > kMaxKeyLength)
            damaged(t, "key length " + std::to_string(t.keyLength) + " out of range");
        checkPointer(t, t.root, "root pointer");
    }

    void writeTagHeader(const CdxTagState& t) {
        unsigned char h[kHeaderSize] = {};
        put32(h, t.root);
        put16(h + 12, static_cast<std::uint32_t>(t.keyLength));
        h[14] = t.options;
        h[15] = 1;
        put16(h + 502, t.descending ? 1 : 0);
        std::size_t keyLen = t.expression.size() + 1;
        std::size_t forLen = t.forExpression.size() + 1;
        if (keyLen + forLen > kPoolSize)
            throw Error("index " + fileName + ": expressions of tag " + t.name + " too long");
        put16(h + 504, static_cast<std::uint32_t>(keyLen));
        put16(h + 506, static_cast<std::uint32_t>(forLen));
        put16(h + 508, 0);
        put16(h + 510, static_cast<std::uint32_t>(keyLen));
        std::memcpy(h + kPoolSize, t.expression.data(), t.expression.size());
        std::memcpy(h + kPoolSize + keyLen, t.forExpression.data(), t.forExpression.size());
        writeAt(t.header, h, sizeof h);
    }

    void writeRootPointer(const CdxTagState& t) {
        unsigned char b[4];
        put32(b, t.root);
        writeAt(t.header, b, 4);
    }

    void writeFreeList() {
        unsigned char b[4];
        put32(b, freeList);
        writeAt(4, b, 4);
    }

    // --- nodes -----------------------------------------------------------------------------

    void remember(std::uint32_t offset, NodePtr node) {
        if (cache.size() >= kMaxCachedNodes && !cache.count(offset))
            cache.erase(cache.begin());
        cache[offset] = std::move(node);
    }

    NodePtr load(const CdxTagState& t, std::uint32_t offset) {
        auto it = cache.find(offset);
        if (it != cache.end() && it->second->keyLength == t.keyLength)
            return it->second;
        checkPointer(t, offset, "node pointer");
        unsigned char page[kPage];
        readAt(offset, page, kPage);
        auto node = std::make_shared<Node>(decode(t, offset, page));
        remember(offset, node);
        return node;
    }

    Node decode(const CdxTagState& t, std::uint32_t offset, const unsigned char* page) const {
        Node n;
        n.offset = offset;
        n.attr = get16(page);
        n.left = get32(page + 4);
        n.right = get32(page + 8);
        n.keyLength = t.keyLength;
        std::size_t count = get16(page + 2);
        std::string where = " in node " + std::to_string(offset);
        if (n.attr > 7)
            damaged(t, "bad node type " + std::to_string(n.attr) + where);
        n.keys.reserve(count * t.keyLength);
        n.recnos.reserve(count);
        if (!n.leaf()) {
            if (count * (t.keyLength + 8) > kInteriorSpace)
                damaged(t, "too many keys" + where);
            const unsigned char* p = page + 12;
            n.children.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                n.keys.insert(n.keys.end(), p, p + t.keyLength);
                n.recnos.push_back(getBig32(p + t.keyLength));
                n.children.push_back(getBig32(p + t.keyLength + 4));
                p += t.keyLength + 8;
            }
            return n;
        }
        int recBits = page[20];
        int dupBits = page[21];
        int trailBits = page[22];
        int bytes = page[23];
        if (bytes < 1 || bytes > 8 || recBits + dupBits + trailBits > bytes * 8 || recBits > 32 ||
            count * static_cast<std::size_t>(bytes) > kLeafSpace)
            damaged(t, "bad leaf layout" + where);
        std::uint64_t recMask = (1ULL << recBits) - 1;
        std::uint64_t dupMask = (1ULL << dupBits) - 1;
        std::uint64_t trailMask = (1ULL << trailBits) - 1;
        std::size_t infoEnd = 24 + count * static_cast<std::size_t>(bytes);
        std::size_t end = kPage;
        const char* prev = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t v = 0;
            const unsigned char* info = page + 24 + i * static_cast<std::size_t>(bytes);
            for (int b = bytes - 1; b >= 0; --b)
                v = v << 8 | info[b];
            std::size_t dup = (v >> recBits) & dupMask;
            std::size_t trail = (v >> (recBits + dupBits)) & trailMask;
            if (dup + trail > t.keyLength || (i == 0 && dup > 0))
                damaged(t, "bad key compression" + where);
            std::size_t stored = t.keyLength - dup - trail;
            if (end < infoEnd + stored)
                damaged(t, "keys overlap" + where);
            end -= stored;
            std::size_t at = n.keys.size();
            n.keys.resize(at + t.keyLength, t.pad());
            if (dup)
                std::memcpy(n.keys.data() + at, prev, dup);
            std::memcpy(n.keys.data() + at + dup, page + end, stored);
            prev = n.keys.data() + at;
            n.recnos.push_back(static_cast<std::uint32_t>(v & recMask));
        }
        return n;
    }

    void store(const CdxTagState& t, const Node& n) {
        unsigned char page[kPage];
        encodeNode(n, t.pad(), page);
        writeAt(n.offset, page, kPage);
        remember(n.offset, std::make_shared<Node>(n));
    }

    std::uint32_t allocPage(const CdxTagState& t) {
        if (freeList != 0 && freeList != kNone) {
            std::uint32_t offset = freeList;
            checkPointer(t, offset, "free page pointer");
            unsigned char b[4];
            readAt(offset, b, 4);
            freeList = get32(b);
            writeFreeList();
            cache.erase(offset);
            return offset;
        }
        return appendPages(1);
    }

    std::uint32_t appendPages(std::size_t count) {
        std::uint64_t offset = (fileSize + kPage - 1) / kPage * kPage;
        if (offset + count * kPage >= kLockOffset)
            throw Error("index " + fileName + " is full");
        std::vector<unsigned char> zeros(count * kPage, 0);
        writeAt(offset, zeros.data(), zeros.size());
        return static_cast<std::uint32_t>(offset);
    }

    void freePage(std::uint32_t offset) {
        unsigned char page[kPage] = {};
        put32(page, freeList);
        writeAt(offset, page, kPage);
        cache.erase(offset);
        freeList = offset;
        writeFreeList();
    }

    // --- ordering --------------------------------------------------------------------------

    // Sign of (entry key) against the probe over the probe's length, in tag order.
    static int compareKey(const CdxTagState& t, std::string_view key, std::string_view probe) {
        int c = cdxkey::comparePrefix(key, probe);
        return t.descending ? -c : c;
    }

    enum class Bound { Lower, Upper };

    // Lower: entries before (probe, recno); a partial probe ignores record numbers.
    // Upper: entries whose key does not come after the probe.
    static bool before(const CdxTagState& t, std::string_view key, std::uint32_t recno,
                       std::string_view probe, std::uint32_t probeRecno, Bound bound) {
        int c = compareKey(t, key, probe);
        if (c != 0)
            return c < 0;
        if (bound == Bound::Upper)
            return true;
        if (probe.size() < t.keyLength)
            return false;
        return recno < probeRecno;
    }

    static std::size_t firstNotBefore(const CdxTagState& t, const Node& n, std::string_view probe,
                                      std::uint32_t recno, Bound bound) {
        std::size_t lo = 0;
        std::size_t hi = n.size();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (before(t, n.key(mid), n.recnos[mid], probe, recno, bound))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    struct Step {
        std::uint32_t node;
        std::size_t index;
    };

    // Path from the root to the leaf where (probe, recno) belongs. With `clampToLast` a probe
    // after every key goes to the last leaf (insertion); otherwise the path is left empty.
    std::vector<Step> descend(const CdxTagState& t, std::string_view probe, std::uint32_t recno,
                              Bound bound, bool clampToLast) {
        std::vector<Step> path;
        std::uint32_t offset = t.root;
        for (;;) {
            if (path.size() > kMaxDepth)
                damaged(t, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
            NodePtr n = load(t, offset);
            std::size_t i = firstNotBefore(t, *n, probe, recno, bound);
            if (n->leaf()) {
                path.push_back({offset, i});
                return path;
            }
            if (n->size() == 0)
                damaged(t, "empty interior node " + std::to_string(offset));
            if (i == n->size()) {
                if (!clampToLast)
                    return {};
                i = n->size() - 1;
            }
            path.push_back({offset, i});
            offset = n->children[i];
        }
    }

    // --- updates ---------------------------------------------------------------------------

    void requireSeekable(const CdxTagState& t) const {
        if (!t.collation.empty() && t.collation != "MACHINE")
            throw Error("index " + fileName + ", tag " + t.name + ": the " + t.collation +
                        " collation is not supported for seeking or checking");
    }

    bool insert(CdxTagState& t, std::string_view key, std::uint32_t recno) {
        requireSeekable(t);
        if (key.size() != t.keyLength)
            throw Error("index " + fileName + ", tag " + t.name + ": key of " +
                        std::to_string(key.size()) + " bytes for a key length of " +
                        std::to_string(t.keyLength));
        if (t.options & kOptUnique) {
            auto path = descend(t, key, 0, Bound::Lower, false);
            if (!path.empty()) {
                NodePtr leaf = load(t, path.back().node);
                std::size_t i = path.back().index;
                if (i < leaf->size() && leaf->key(i) == key)
                    return false;
            }
        }
        auto path = descend(t, key, recno, Bound::Lower, true);
        Node n = *load(t, path.back().node);
        std::size_t i = path.back().index;
        if (i < n.size() && n.key(i) == key && n.recnos[i] == recno)
            return true;
        n.insertAt(i, key, recno);
        put(t, path, path.size() - 1, std::move(n));
        return true;
    }

    bool remove(CdxTagState& t, std::string_view key, std::uint32_t recno) {
        requireSeekable(t);
        if (key.size() != t.keyLength)
            return false;
        auto path = descend(t, key, recno, Bound::Lower, false);
        if (path.empty())
            return false;
        Node n = *load(t, path.back().node);
        std::size_t i = path.back().index;
        if (i >= n.size() || n.key(i) != key || n.recnos[i] != recno)
            return false;
        n.eraseAt(i);
        std::size_t level = path.size() - 1;
        if (n.size() == 0 && level > 0)
            unlinkNode(t, path, level, n);
        else {
            store(t, n);
            fixSeparator(t, path, level, n);
        }
        return true;
    }

    // Writes a changed node, splitting it when it no longer fits.
    void put(CdxTagState& t, const std::vector<Step>& path, std::size_t level, Node n) {
        if (fits(n, t.pad())) {
            store(t, n);
            fixSeparator(t, path, level, n);
            return;
        }
        std::size_t cut = splitPoint(t, n);
        Node right = n.takeTail(cut);
        right.offset = allocPage(t);
        right.left = n.offset;
        right.right = n.right;
        n.right = right.offset;
        if (right.right != kNone) {
            Node after = *load(t, right.right);
            after.left = right.offset;
            store(t, after);
        }
        bool wasRoot = n.attr & kAttrRoot;
        n.attr = static_cast<std::uint16_t>(n.attr & ~kAttrRoot);
        store(t, n);
        store(t, right);
        if (wasRoot) {
            Node root;
            root.offset = allocPage(t);
            root.attr = kAttrRoot;
            root.keyLength = t.keyLength;
            root.insertAt(0, n.key(n.size() - 1), n.recnos.back(), n.offset);
            root.insertAt(1, right.key(right.size() - 1), right.recnos.back(), right.offset);
            store(t, root);
            t.root = root.offset;
            writeRootPointer(t);
            return;
        }
        Node parent = *load(t, path[level - 1].node);
        std::size_t at = path[level - 1].index;
        parent.setKey(at, n.key(n.size() - 1), n.recnos.back());
        parent.insertAt(at + 1, right.key(right.size() - 1), right.recnos.back(), right.offset);
        put(t, path, level - 1, std::move(parent));
    }

    // Where to cut an overfull node: near the middle by bytes, both halves fitting.
    std::size_t splitPoint(const CdxTagState& t, const Node& n) const {
        std::size_t balanced = n.size() / 2;
        if (n.leaf()) {
            std::size_t total = leafBytesNeeded(n, t.pad());
            std::size_t running = 0;
            for (std::size_t i = 0; i + 1 < n.size(); ++i) {
                running +=
                    compress(n.key(i), i ? n.key(i - 1) : std::string_view{}, t.pad()).stored + 4;
                if (running * 2 >= total) {
                    balanced = i + 1;
                    break;
                }
            }
        }
        for (std::size_t distance = 0; distance < n.size(); ++distance) {
            for (std::size_t cut : {balanced + distance, balanced - distance}) {
                if (cut < 1 || cut >= n.size() || cut > n.size())
                    continue;
                Node left = n;
                Node right = left.takeTail(cut);
                if (fits(left, t.pad()) && fits(right, t.pad()))
                    return cut;
            }
        }
        damaged(t, "node " + std::to_string(n.offset) + " cannot be split");
    }

    // Keeps the parent's separator equal to the last key of its child, up the path.
    void fixSeparator(const CdxTagState& t, const std::vector<Step>& path, std::size_t level,
                      const Node& n) {
        while (level > 0 && n.size() > 0) {
            NodePtr parent = load(t, path[level - 1].node);
            std::size_t at = path[level - 1].index;
            std::string_view last = n.key(n.size() - 1);
            if (parent->key(at) == last && parent->recnos[at] == n.recnos.back())
                return;
            Node p = *parent;
            p.setKey(at, last, n.recnos.back());
            store(t, p);
            fixSeparator(t, path, level - 1, p);
            return;
        }
    }

    // Drops an emptied node from the sibling chain and its parent.
    void unlinkNode(const CdxTagState& t, const std::vector<Step>& path, std::size_t level,
                    const Node& n) {
        if (n.left != kNone) {
            Node l = *load(t, n.left);
            l.right = n.right;
            store(t, l);
        }
        if (n.right != kNone) {
            Node r = *load(t, n.right);
            r.left = n.left;
            store(t, r);
        }
        freePage(n.offset);
        Node parent = *load(t, path[level - 1].node);
        parent.eraseAt(path[level - 1].index);
        if (parent.size() == 0) {
            if (level - 1 == 0) {
                parent.attr = kAttrRoot | kAttrLeaf;
                store(t, parent);
            } else {
                unlinkNode(t, path, level - 1, parent);
            }
            return;
        }
        store(t, parent);
        fixSeparator(t, path, level - 1, parent);
    }

    // --- tag list --------------------------------------------------------------------------

    std::vector<CdxEntry> walk(const CdxTagState& t) {
        std::vector<CdxEntry> out;
        std::uint32_t offset = leftmostLeaf(t);
        std::unordered_set<std::uint32_t> seen;
        for (;;) {
            if (!seen.insert(offset).second)
                damaged(t, "leaf chain loops at node " + std::to_string(offset));
            NodePtr n = load(t, offset);
            for (std::size_t i = 0; i < n->size(); ++i) {
                // The tag list (header 0) is read before any order is known.
                if (t.header != 0 && !out.empty() && orderKnownFor(t) &&
                    compareEntries(t, out.back().key, out.back().recno, n->key(i), n->recnos[i]) >=
                        0)
                    damaged(t, "keys out of order in the leaf chain at node " +
                                   std::to_string(offset));
                out.push_back({std::string(n->key(i)), n->recnos[i]});
            }
            if (n->right == kNone) {
                requireChainEnd(t, offset, true);
                return out;
            }
            offset = followSibling(t, offset, n->right, true)->offset;
        }
    }

    // The leaf a sibling pointer leads to, when it leads back to `from`: a chain that turns
    // back on itself or jumps past its neighbour would repeat or lose rows.
    NodePtr followSibling(const CdxTagState& t, std::uint32_t from, std::uint32_t to,
                          bool rightwards) {
        const std::string where = std::to_string(from);
        if (to == from)
            damaged(t, "leaf chain loops at node " + where + " (it points at itself)");
        NodePtr n = load(t, to);
        if (!n->leaf())
            damaged(t, "leaf chain reaches interior node " + std::to_string(to));
        if ((rightwards ? n->left : n->right) != from)
            damaged(t, "leaf chain broken between nodes " + where + " and " + std::to_string(to) +
                           " (their sibling pointers disagree)");
        return n;
    }

    // A chain may end only at the tree's outermost leaf; an early "none" would hide the rest.
    void requireChainEnd(const CdxTagState& t, std::uint32_t leaf, bool rightwards) {
        const std::uint32_t outermost = rightwards ? rightmostLeaf(t) : leftmostLeaf(t);
        if (leaf != outermost)
            damaged(t, std::string("leaf chain ends early at node ") + std::to_string(leaf) +
                           " (the tree " + (rightwards ? "continues to" : "begins at") + " node " +
                           std::to_string(outermost) + ")");
    }

    // The leaves' key counts, read from their headers along the chain (a leaf already decoded
    // is not read again). Kept until the file changes.
    const LeafCounts& countLeaves(const CdxTagState& t) {
        LeafCounts& c = leafCounts[t.label()];
        if (c.generation == generation && c.root == t.root && !c.leaves.empty())
            return c;
        c = LeafCounts{};
        std::uint32_t offset = leftmostLeaf(t);
        std::uint32_t from = kNone;
        std::size_t hops = 0;
        for (;;) {
            if (++hops > pageCount())
                damaged(t, "leaf chain loops at node " + std::to_string(offset));
            std::uint16_t attr = 0;
            std::size_t count = 0;
            std::uint32_t left = kNone;
            std::uint32_t right = kNone;
            auto it = cache.find(offset);
            if (it != cache.end() && it->second->keyLength == t.keyLength) {
                attr = it->second->attr;
                count = it->second->size();
                left = it->second->left;
                right = it->second->right;
            } else {
                checkPointer(t, offset, "leaf pointer");
                unsigned char head[12];
                readAt(offset, head, sizeof head);
                attr = get16(head);
                count = get16(head + 2);
                left = get32(head + 4);
                right = get32(head + 8);
            }
            if (!(attr & kAttrLeaf))
                damaged(t, "leaf chain reaches interior node " + std::to_string(offset));
            if (from != kNone && left != from)
                damaged(t, "leaf chain broken between nodes " + std::to_string(from) + " and " +
                               std::to_string(offset) + " (their sibling pointers disagree)");
            c.slot[offset] = c.leaves.size();
            c.leaves.push_back(offset);
            c.before.push_back(c.total);
            c.total += count;
            if (right == kNone) {
                requireChainEnd(t, offset, true);
                break;
            }
            if (right == offset)
                damaged(t, "leaf chain loops at node " + std::to_string(offset) +
                               " (it points at itself)");
            from = offset;
            offset = right;
        }
        c.generation = generation;
        c.root = t.root;
        return c;
    }

    // Pages a sound chain can pass at most.
    std::size_t pageCount() const { return static_cast<std::size_t>(fileSize / kPage) + 1; }

    std::uint32_t leftmostLeaf(const CdxTagState& t) {
        std::uint32_t offset = t.root;
        for (std::size_t depth = 0;; ++depth) {
            if (depth > kMaxDepth)
                damaged(t, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
            NodePtr n = load(t, offset);
            if (n->leaf())
                return offset;
            if (n->size() == 0)
                damaged(t, "empty interior node " + std::to_string(offset));
            offset = n->children.front();
        }
    }

    std::uint32_t rightmostLeaf(const CdxTagState& t) {
        std::uint32_t offset = t.root;
        for (std::size_t depth = 0;; ++depth) {
            if (depth > kMaxDepth)
                damaged(t, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
            NodePtr n = load(t, offset);
            if (n->leaf())
                return offset;
            if (n->size() == 0)
                damaged(t, "empty interior node " + std::to_string(offset));
            offset = n->children.back();
        }
    }

    CdxTag* findLoaded(const std::string& name) {
        for (auto& tag : tags)
            if (tag->state_->name == name)
                return tag.get();
        return nullptr;
    }

    void loadTags() {
        if (!directory) {
            auto state = std::make_unique<CdxTagState>();
            state->header = 0;
            directory.reset(new CdxTag(this, std::move(state)));
        }
        CdxTagState& dir = *directory->state_;
        readTagHeader(dir);
        dir.keyType = CdxKeyType::Character;
        std::vector<CdxEntry> list = walk(dir);
        std::sort(list.begin(), list.end(),
                  [](const CdxEntry& a, const CdxEntry& b) { return a.recno < b.recno; });
        std::vector<std::unique_ptr<CdxTag>> next;
        for (const CdxEntry& e : list) {
            std::string name = upperName(e.key);
            std::unique_ptr<CdxTag> tag;
            for (auto& old : tags)
                if (old && old->state_->name == name && old->state_->header == e.recno)
                    tag = std::move(old);
            if (!tag) {
                auto state = std::make_unique<CdxTagState>();
                state->name = name;
                state->header = e.recno;
                tag.reset(new CdxTag(this, std::move(state)));
            }
            readTagHeader(*tag->state_);
            tag->state_->position = next.size();
            next.push_back(std::move(tag));
        }
        for (auto& old : tags)
            if (old) {
                old->state_->removed = true;
                dropped.push_back(std::move(old));
            }
        tags = std::move(next);
    }

    // --- bulk build ------------------------------------------------------------------------

    // Writes the keys as a fresh tree after the end of the file and returns its root.
    std::uint32_t build(const CdxTagState& t, const CdxKeyList& keys, const CdxProgress& progress) {
        std::vector<Node> level;
        char pad = t.pad();
        std::size_t total = keys.size();
        Node cur;
        cur.attr = kAttrLeaf;
        cur.keyLength = t.keyLength;
        std::size_t used = 0;
        std::uint32_t maxRecno = 0;
        for (std::size_t i = 0; i < total; ++i) {
            std::string_view key = keys.key(i);
            std::uint32_t recno = keys.recno(i);
            std::string_view prev = cur.size() ? cur.key(cur.size() - 1) : std::string_view{};
            std::size_t stored = compress(key, prev, pad).stored;
            std::uint32_t m = std::max(maxRecno, recno);
            auto bytes = static_cast<std::size_t>(leafLayout(t.keyLength, m).bytes);
            if (cur.size() > 0 && (cur.size() + 1) * bytes + used + stored > kLeafSpace) {
                level.push_back(std::move(cur));
                cur = Node{};
                cur.attr = kAttrLeaf;
                cur.keyLength = t.keyLength;
                used = 0;
                maxRecno = 0;
                stored = compress(key, {}, pad).stored;
                m = recno;
                if (progress && level.size() % 64 == 0)
                    progress(i, total);
            }
            cur.insertAt(cur.size(), key, recno);
            used += stored;
            maxRecno = m;
        }
        level.push_back(std::move(cur));

        std::uint32_t next = appendPages(0);
        std::vector<unsigned char> out;
        for (;;) {
            for (std::size_t i = 0; i < level.size(); ++i) {
                level[i].offset = next + static_cast<std::uint32_t>(i * kPage);
                level[i].left = i ? level[i].offset - kPage : kNone;
                level[i].right = i + 1 < level.size() ? level[i].offset + kPage : kNone;
            }
            next += static_cast<std::uint32_t>(level.size() * kPage);
            if (level.size() == 1)
                level[0].attr = static_cast<std::uint16_t>(level[0].attr | kAttrRoot);
            std::size_t at = out.size();
            out.resize(at + level.size() * kPage);
            for (std::size_t i = 0; i < level.size(); ++i)
                encodeNode(level[i], pad, out.data() + at + i * kPage);
            if (level.size() == 1)
                break;
            std::size_t perNode = kInteriorSpace / (t.keyLength + 8);
            std::vector<Node> upper;
            for (std::size_t i = 0; i < level.size(); i += perNode) {
                Node p;
                p.keyLength = t.keyLength;
                for (std::size_t j = i; j < std::min(level.size(), i + perNode); ++j) {
                    const Node& c = level[j];
                    p.insertAt(p.size(), c.key(c.size() - 1), c.recnos.back(), c.offset);
                }
                upper.push_back(std::move(p));
            }
            level = std::move(upper);
        }
        std::uint32_t root = level[0].offset;
        std::uint64_t base = (fileSize + kPage - 1) / kPage * kPage;
        writeAt(base, out.data(), out.size());
        if (progress)
            progress(total, total);
        return root;
    }

    void collectNodes(const CdxTagState& t, std::uint32_t offset, std::size_t depth,
                      std::vector<std::uint32_t>& out) {
        if (depth > kMaxDepth)
            damaged(t, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
        NodePtr n = load(t, offset);
        out.push_back(offset);
        if (!n->leaf())
            for (std::uint32_t child : n->children)
                collectNodes(t, child, depth + 1, out);
    }

    void removeTagLocked(CdxTag& tag) {
        CdxTagState& t = *tag.state_;
        CdxTagState& dir = *directory->state_;
        remove(dir, cdxkey::character(t.name, kNameLength), t.header);
        std::vector<std::uint32_t> nodes;
        try {
            collectNodes(t, t.root, 0, nodes);
        } catch (const CdxDamaged&) {
            nodes.clear(); // a damaged tree's pages are left where they are
        }
        for (std::uint32_t offset : nodes)
            freePage(offset);
        freePage(t.header);
        freePage(t.header + kPage);
        t.removed = true;
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it->get() == &tag) {
                dropped.push_back(std::move(*it));
                tags.erase(it);
                break;
            }
        for (std::size_t i = 0; i < tags.size(); ++i)
            tags[i]->state_->position = i;
    }
};

namespace {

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

void requireLive(const CdxTagState& t, const CdxFileImpl& f) {
    if (t.removed)
        throw Error("index " + f.fileName + ": tag " + t.name + " no longer exists");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tags

CdxTag::CdxTag(CdxFileImpl* file, std::unique_ptr<CdxTagState> state)
    : file_(file), state_(std::move(state)) {}
CdxTag::~CdxTag() = default;

const std::string& CdxTag::name() const {
    return state_->name;
}
const std::string& CdxTag::expression() const {
    return state_->expression;
}
const std::string& CdxTag::forExpression() const {
    return state_->forExpression;
}
std::size_t CdxTag::keyLength() const {
    return state_->keyLength;
}
std::uint8_t CdxTag::options() const {
    return state_->options;
}
bool CdxTag::unique() const {
    return state_->options & kOptUnique;
}
bool CdxTag::descending() const {
    return state_->descending;
}
bool CdxTag::nullable() const {
    return state_->options & kOptNullable;
}
bool CdxTag::hasFor() const {
    return !state_->forExpression.empty();
}
const std::string& CdxTag::collation() const {
    return state_->collation;
}
bool CdxTag::seekable() const {
    return state_->collation.empty() || state_->collation == "MACHINE";
}
CdxKeyType CdxTag::keyType() const {
    return state_->keyType;
}
char CdxTag::padByte() const {
    return state_->pad();
}
std::size_t CdxTag::position() const {
    return state_->position;
}
CdxFile& CdxTag::file() const {
    return *file_->owner;
}

void CdxTag::setKeyType(CdxKeyType type) {
    if (state_->keyType != type)
        file_->cache.clear();
    state_->keyType = type;
    state_->keyTypeSet = true;
}

bool CdxTag::insert(std::string_view key, std::uint32_t recno) {
    Guard g(*file_, true);
    requireLive(*state_, *file_);
    return file_->insert(*state_, key, recno);
}

bool CdxTag::remove(std::string_view key, std::uint32_t recno) {
    Guard g(*file_, true);
    requireLive(*state_, *file_);
    return file_->remove(*state_, key, recno);
}

bool CdxTag::contains(std::string_view key, std::uint32_t recno) const {
    Guard g(*file_, false);
    requireLive(*state_, *file_);
    file_->requireSeekable(*state_);
    if (key.size() != state_->keyLength)
        return false;
    auto path = file_->descend(*state_, key, recno, CdxFileImpl::Bound::Lower, false);
    if (path.empty())
        return false;
    NodePtr n = file_->load(*state_, path.back().node);
    std::size_t i = path.back().index;
    return i < n->size() && n->key(i) == key && n->recnos[i] == recno;
}

std::vector<CdxEntry> CdxTag::entries() const {
    Guard g(*file_, false);
    requireLive(*state_, *file_);
    return file_->walk(*state_);
}

std::vector<CdxEntry> CdxTag::check() const {
    Guard g(*file_, false);
    requireLive(*state_, *file_);
    CdxFileImpl& f = *file_;
    const CdxTagState& t = *state_;
    f.checkPointer(t, t.root, "root pointer");
    std::vector<std::uint32_t> level{t.root};
    // Separator of each node's parent entry: every key below it is at most that pair.
    std::vector<std::optional<CdxEntry>> limits{std::nullopt};
    std::unordered_set<std::uint32_t> seen;
    std::vector<CdxEntry> out;
    const bool ordered = seekable();
    for (std::size_t depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            f.damaged(t, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
        std::vector<std::uint32_t> nextLevel;
        std::vector<std::optional<CdxEntry>> nextLimits;
        std::optional<bool> leafLevel;
        const CdxEntry* previous = nullptr;
        CdxEntry previousHolder;
        for (std::size_t i = 0; i < level.size(); ++i) {
            std::uint32_t offset = level[i];
            std::string where = " node " + std::to_string(offset);
            f.checkPointer(t, offset, "node pointer");
            if (!seen.insert(offset).second)
                f.damaged(t, "node " + std::to_string(offset) + " reached twice");
            NodePtr n = f.load(t, offset);
            if (!leafLevel)
                leafLevel = n->leaf();
            if (n->leaf() != *leafLevel)
                f.damaged(t, "leaves at different depths at" + where);
            std::uint32_t left = i ? level[i - 1] : kNone;
            std::uint32_t right = i + 1 < level.size() ? level[i + 1] : kNone;
            if (n->left != left || n->right != right)
                f.damaged(t, "sibling pointers broken at" + where);
            if (n->size() == 0 && !(depth == 0 && n->leaf()))
                f.damaged(t, "empty" + where);
            for (std::size_t k = 0; k < n->size(); ++k) {
                std::string_view key = n->key(k);
                std::uint32_t recno = n->recnos[k];
                if (ordered && previous &&
                    compareEntries(t, previous->key, previous->recno, key, recno) >= 0)
                    f.damaged(t, "keys out of order at" + where + " (" +
                                     entryText(previous->key, previous->recno) + " before " +
                                     entryText(key, recno) + ")");
                previousHolder = {std::string(key), recno};
                previous = &previousHolder;
                if (!n->leaf()) {
                    nextLevel.push_back(n->children[k]);
                    nextLimits.push_back(previousHolder);
                } else {
                    out.push_back(previousHolder);
                }
            }
            if (ordered && limits[i] && n->size() > 0 &&
                compareEntries(t, n->key(n->size() - 1), n->recnos.back(), limits[i]->key,
                               limits[i]->recno) > 0)
                f.damaged(t, "keys above their separator in" + where);
        }
        if (*leafLevel)
            return out;
        level = std::move(nextLevel);
        limits = std::move(nextLimits);
    }
}

// ---------------------------------------------------------------------------------------------
// Cursors

struct CdxCursorOps {
    static bool normalize(CdxFileImpl& f, const CdxTagState& t, CdxCursor::Place& p) {
        std::size_t hops = 0;
        while (!p.atEnd()) {
            NodePtr n = f.load(t, p.leaf);
            if (p.index < n->size())
                return true;
            if (++hops > f.pageCount())
                f.damaged(t, "leaf chain loops");
            if (n->right == kNone)
                f.requireChainEnd(t, p.leaf, true);
            else
                f.followSibling(t, p.leaf, n->right, true);
            p.leaf = n->right;
            p.index = 0;
        }
        return false;
    }

    // Each step of a walk must move strictly on in tag order: a cycle in the chain or keys out
    // of order would otherwise repeat rows or skip them without a word.
    static void requireStepOrder(CdxFileImpl& f, const CdxTagState& t, const CdxCursor::Place& p,
                                 std::string_view fromKey, std::uint32_t fromRecno, bool forward) {
        if (p.atEnd() || !orderKnownFor(t))
            return;
        NodePtr n = f.load(t, p.leaf);
        const int c = compareEntries(t, n->key(p.index), n->recnos[p.index], fromKey, fromRecno);
        if (forward ? c > 0 : c < 0)
            return;
        f.damaged(t, "keys out of order in the leaf chain at node " + std::to_string(p.leaf) +
                         " (" + entryText(n->key(p.index), n->recnos[p.index]) +
                         (forward ? " after " : " before ") + entryText(fromKey, fromRecno) + ")");
    }

    static CdxCursor::Place lower(CdxFileImpl& f, const CdxTagState& t, std::string_view probe,
                                  std::uint32_t recno, CdxFileImpl::Bound bound) {
        CdxCursor::Place p;
        p.generation = f.generation;
        auto path = f.descend(t, probe, recno, bound, false);
        if (path.empty())
            return p;
        p.leaf = path.back().node;
        p.index = path.back().index;
        normalize(f, t, p);
        return p;
    }

    static CdxCursor::Place leftmost(CdxFileImpl& f, const CdxTagState& t) {
        CdxCursor::Place p;
        p.generation = f.generation;
        p.leaf = f.leftmostLeaf(t);
        normalize(f, t, p);
        return p;
    }

    // Pairs of the tag before a place (all of them for the end).
    static std::uint64_t ordinalOf(CdxFileImpl& f, const CdxTagState& t,
                                   const CdxCursor::Place& p) {
        const auto& counts = f.countLeaves(t);
        if (p.atEnd())
            return counts.total;
        auto it = counts.slot.find(p.leaf);
        if (it == counts.slot.end())
            f.damaged(t, "leaf " + std::to_string(p.leaf) + " is not in the leaf chain");
        return counts.before[it->second] + p.index;
    }

    // The scope as a range of ordinals of the whole tag: [first, end).
    static std::pair<std::uint64_t, std::uint64_t>
    scopeRange(CdxFileImpl& f, const CdxTagState& t, const std::optional<std::string>& top,
               const std::optional<std::string>& bottom) {
        const std::uint64_t first =
            top ? ordinalOf(f, t, lower(f, t, *top, 0, CdxFileImpl::Bound::Lower)) : 0;
        const std::uint64_t end =
            bottom ? ordinalOf(f, t, lower(f, t, *bottom, 0, CdxFileImpl::Bound::Upper))
                   : f.countLeaves(t).total;
        return {first, std::max(first, end)};
    }

    static bool stepBack(CdxFileImpl& f, const CdxTagState& t, CdxCursor::Place& p) {
        if (p.atEnd()) {
            p.leaf = f.rightmostLeaf(t);
            p.index = f.load(t, p.leaf)->size();
        }
        std::size_t hops = 0;
        for (;;) {
            if (p.index > 0) {
                --p.index;
                return true;
            }
            NodePtr n = f.load(t, p.leaf);
            if (n->left == kNone) {
                f.requireChainEnd(t, p.leaf, false);
                p.leaf = kNone;
                return false;
            }
            if (++hops > f.pageCount())
                f.damaged(t, "leaf chain loops");
            p.index = f.followSibling(t, p.leaf, n->left, false)->size();
            p.leaf = n->left;
        }
    }
};

CdxCursor::CdxCursor(CdxTag& tag) : tag_(&tag), place_(std::make_unique<Place>()) {}
CdxCursor::~CdxCursor() = default;

void CdxCursor::setScope(std::optional<std::string> top, std::optional<std::string> bottom) {
    const CdxTagState& t = *tag_->state_;
    if (top || bottom)
        tag_->file_->requireSeekable(t);
    if (top && top->size() > t.keyLength)
        top->resize(t.keyLength);
    if (bottom && bottom->size() > t.keyLength)
        bottom->resize(t.keyLength);
    top_ = std::move(top);
    bottom_ = std::move(bottom);
}

bool CdxCursor::inScope(std::string_view key) const {
    const CdxTagState& t = *tag_->state_;
    if (top_ && CdxFileImpl::compareKey(t, key, *top_) < 0)
        return false;
    if (bottom_ && CdxFileImpl::compareKey(t, key, *bottom_) > 0)
        return false;
    return true;
}

bool CdxCursor::landOn(const Place& place, bool) {
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    valid_ = false;
    if (place.atEnd())
        return false;
    NodePtr n = f.load(t, place.leaf);
    std::string_view key = n->key(place.index);
    if (!inScope(key))
        return false;
    key_.assign(key);
    recno_ = n->recnos[place.index];
    *place_ = place;
    place_->generation = f.generation;
    valid_ = true;
    return true;
}

// Finds the current pair again after a change; false when it is gone and `place` already
// stands on the pair after it.
bool CdxCursor::settle(Place& place) const {
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    if (place_->generation == f.generation) {
        place = *place_;
        return true;
    }
    place = CdxCursorOps::lower(f, t, key_, recno_, CdxFileImpl::Bound::Lower);
    if (place.atEnd())
        return false;
    NodePtr n = f.load(t, place.leaf);
    return n->key(place.index) == key_ && n->recnos[place.index] == recno_;
}

bool CdxCursor::first() {
    Guard g(*tag_->file_, false);
    requireLive(*tag_->state_, *tag_->file_);
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    Place p = top_ ? CdxCursorOps::lower(f, t, *top_, 0, CdxFileImpl::Bound::Lower)
                   : CdxCursorOps::leftmost(f, t);
    return landOn(p, true);
}

bool CdxCursor::last() {
    Guard g(*tag_->file_, false);
    requireLive(*tag_->state_, *tag_->file_);
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    Place p;
    if (bottom_)
        p = CdxCursorOps::lower(f, t, *bottom_, 0, CdxFileImpl::Bound::Upper);
    if (!CdxCursorOps::stepBack(f, t, p)) {
        valid_ = false;
        return false;
    }
    return landOn(p, false);
}

bool CdxCursor::next() {
    if (!valid_)
        return false;
    Guard g(*tag_->file_, false);
    requireLive(*tag_->state_, *tag_->file_);
    Place p;
    if (settle(p)) {
        ++p.index;
        CdxCursorOps::normalize(*tag_->file_, *tag_->state_, p);
    }
    CdxCursorOps::requireStepOrder(*tag_->file_, *tag_->state_, p, key_, recno_, true);
    return landOn(p, true);
}

bool CdxCursor::prev() {
    if (!valid_)
        return false;
    Guard g(*tag_->file_, false);
    requireLive(*tag_->state_, *tag_->file_);
    Place p;
    settle(p);
    if (!CdxCursorOps::stepBack(*tag_->file_, *tag_->state_, p)) {
        valid_ = false;
        return false;
    }
    CdxCursorOps::requireStepOrder(*tag_->file_, *tag_->state_, p, key_, recno_, false);
    return landOn(p, false);
}

bool CdxCursor::seek(std::string_view key, bool soft) {
    Guard g(*tag_->file_, false);
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    requireLive(t, f);
    f.requireSeekable(t);
    std::string_view probe = key.substr(0, t.keyLength);
    Place p = CdxCursorOps::lower(f, t, probe, 0, CdxFileImpl::Bound::Lower);
    if (top_ && !p.atEnd()) {
        NodePtr n = f.load(t, p.leaf);
        if (CdxFileImpl::compareKey(t, n->key(p.index), *top_) < 0)
            p = CdxCursorOps::lower(f, t, *top_, 0, CdxFileImpl::Bound::Lower);
    }
    landOn(p, true);
    bool found = valid_ && CdxFileImpl::compareKey(t, key_, probe) == 0;
    if (!found && !soft)
        valid_ = false;
    return found;
}

bool CdxCursor::goTo(std::string_view key, std::uint32_t recno) {
    Guard g(*tag_->file_, false);
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    requireLive(t, f);
    f.requireSeekable(t);
    std::string probe = cdxkey::character(key, t.keyLength);
    if (key.size() < t.keyLength)
        std::fill(probe.begin() + static_cast<std::ptrdiff_t>(key.size()), probe.end(), t.pad());
    Place p = CdxCursorOps::lower(f, t, probe, recno, CdxFileImpl::Bound::Lower);
    if (top_ && !p.atEnd()) {
        NodePtr n = f.load(t, p.leaf);
        if (CdxFileImpl::compareKey(t, n->key(p.index), *top_) < 0)
            p = CdxCursorOps::lower(f, t, *top_, 0, CdxFileImpl::Bound::Lower);
    }
    if (!landOn(p, true))
        return false;
    return key_ == probe && recno_ == recno;
}

bool CdxCursor::stale() const {
    Guard g(*tag_->file_, false);
    return !valid_ || place_->generation != tag_->file_->generation;
}

std::size_t CdxCursor::countInScope() const {
    Guard g(*tag_->file_, false);
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    requireLive(t, f);
    const auto [first, end] = CdxCursorOps::scopeRange(f, t, top_, bottom_);
    return static_cast<std::size_t>(end - first);
}

std::size_t CdxCursor::ordinal() const {
    Guard g(*tag_->file_, false);
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    requireLive(t, f);
    if (!valid_)
        return countInScope();
    Place p;
    settle(p);
    const std::uint64_t at = CdxCursorOps::ordinalOf(f, t, p);
    const std::uint64_t first = CdxCursorOps::scopeRange(f, t, top_, bottom_).first;
    return static_cast<std::size_t>(at > first ? at - first : 0);
}

bool CdxCursor::goToOrdinal(std::size_t ordinal) {
    Guard g(*tag_->file_, false);
    CdxFileImpl& f = *tag_->file_;
    const CdxTagState& t = *tag_->state_;
    requireLive(t, f);
    const auto [first, end] = CdxCursorOps::scopeRange(f, t, top_, bottom_);
    valid_ = false;
    if (ordinal >= end - first)
        return false;
    const std::uint64_t wanted = first + ordinal;
    const auto& counts = f.countLeaves(t);
    auto after = std::upper_bound(counts.before.begin(), counts.before.end(), wanted);
    const auto slot = static_cast<std::size_t>(after - counts.before.begin()) - 1;
    Place p;
    p.leaf = counts.leaves[slot];
    p.index = static_cast<std::size_t>(wanted - counts.before[slot]);
    p.generation = f.generation;
    if (p.index >= f.load(t, p.leaf)->size())
        f.damaged(t, "leaf " + std::to_string(p.leaf) + " holds fewer keys than its header says");
    return landOn(p, true);
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

bool validTagName(std::string_view name) {
    if (name.empty() || name.size() > kNameLength)
        return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::vector<unsigned char> emptyFileImage() {
    std::vector<unsigned char> image(kHeaderSize + kPage, 0);
    unsigned char* h = image.data();
    put32(h, kHeaderSize);
    put16(h + 12, kNameLength);
    h[14] = kOptCompact | kOptCompound | kOptDirectory;
    h[15] = 1;
    put16(h + 504, 1);
    put16(h + 506, 1);
    put16(h + 510, 1);
    Node root;
    root.attr = kAttrRoot | kAttrLeaf;
    root.keyLength = kNameLength;
    encodeNode(root, ' ', h + kHeaderSize);
    return image;
}

} // namespace

CdxFile::CdxFile(std::unique_ptr<CdxFileImpl> impl) : impl_(std::move(impl)) {
    impl_->owner = this;
}
CdxFile::~CdxFile() = default;

std::unique_ptr<CdxFile> CdxFile::open(const std::filesystem::path& path, Mode mode,
                                       bool readOnly) {
    auto impl = std::make_unique<CdxFileImpl>();
    impl->path = path;
    impl->fileName = path.string();
    impl->exclusive = mode == Mode::Exclusive;
    impl->readOnly = readOnly;
    impl->file =
        os::File(path, readOnly ? os::File::Access::ReadOnly : os::File::Access::ReadWrite);
    std::unique_ptr<CdxFile> file(new CdxFile(std::move(impl)));
    Guard g(*file->impl_, false);
    return file;
}

std::unique_ptr<CdxFile> CdxFile::create(const std::filesystem::path& path, Mode mode) {
    std::vector<unsigned char> image = emptyFileImage();
    // Written beside and renamed into place: an old file is replaced whole or not at all.
    std::filesystem::path temp = path;
    temp += ".tmp";
    os::removeFile(temp);
    try {
        os::File file(temp, os::File::Access::ReadWrite, os::File::Create::New);
        file.writeAt(0, image.data(), image.size());
        file.sync();
        file.close();
        os::renameFile(temp, path);
    } catch (...) {
        os::removeFile(temp);
        throw;
    }
    return open(path, mode);
}

const std::filesystem::path& CdxFile::path() const {
    return impl_->path;
}
bool CdxFile::readOnly() const {
    return impl_->readOnly;
}

std::size_t CdxFile::tagCount() const {
    Guard g(*impl_, false);
    return impl_->tags.size();
}

CdxTag& CdxFile::tag(std::size_t position) {
    Guard g(*impl_, false);
    if (position >= impl_->tags.size())
        throw Error("index " + impl_->fileName + " has no tag number " +
                    std::to_string(position + 1));
    return *impl_->tags[position];
}

CdxTag* CdxFile::findTag(std::string_view name) {
    Guard g(*impl_, false);
    return impl_->findLoaded(upperName(name));
}

std::vector<CdxTag*> CdxFile::tags() {
    Guard g(*impl_, false);
    std::vector<CdxTag*> out;
    for (auto& t : impl_->tags)
        out.push_back(t.get());
    return out;
}

CdxTag& CdxFile::createTag(const CdxTagSpec& specEntry, CdxKeyList& keys,
                           const CdxProgress& progress) {
    std::string name = upperName(specEntry.name);
    if (!validTagName(name))
        throw Error("index " + impl_->fileName + ": invalid tag name '" + specEntry.name + "'");
    if (specEntry.keyLength == 0 || specEntry.keyLength > kMaxKeyLength)
        throw Error("index " + impl_->fileName + ", tag " + name + ": key length " +
                    std::to_string(specEntry.keyLength) + " out of range (1 to 240)");
    if (keys.keyLength() != specEntry.keyLength)
        throw Error("index " + impl_->fileName + ", tag " + name + ": keys of the wrong length");
    if (specEntry.expression.empty())
        throw Error("index " + impl_->fileName + ", tag " + name + ": no key expression");
    keys.sort(specEntry.descending);
    if (specEntry.unique)
        keys.keepFirstOfEqualKeys();

    Guard g(*impl_, true);
    CdxFileImpl& f = *impl_;
    if (CdxTag* old = f.findLoaded(name))
        f.removeTagLocked(*old);
    auto state = std::make_unique<CdxTagState>();
    state->name = name;
    state->expression = specEntry.expression;
    state->forExpression = specEntry.forExpression;
    state->keyLength = specEntry.keyLength;
    state->keyType = specEntry.keyType;
    state->keyTypeSet = true;
    state->descending = specEntry.descending;
    state->options = static_cast<std::uint8_t>(
        kOptCompact | kOptCompound | (specEntry.unique ? kOptUnique : 0) |
        (specEntry.nullable ? kOptNullable : 0) | (specEntry.forExpression.empty() ? 0 : kOptFor));
    state->header = f.appendPages(2);
    state->root = f.build(*state, keys, progress);
    f.writeTagHeader(*state);
    f.insert(*f.directory->state_, cdxkey::character(name, kNameLength), state->header);
    state->position = f.tags.size();
    f.tags.emplace_back(new CdxTag(&f, std::move(state)));
    return *f.tags.back();
}

void CdxFile::removeTag(std::string_view name) {
    Guard g(*impl_, true);
    CdxTag* tag = impl_->findLoaded(upperName(name));
    if (!tag)
        throw Error("index " + impl_->fileName + " has no tag " + upperName(name));
    impl_->removeTagLocked(*tag);
}

CdxFile::ReadLock::ReadLock(CdxFile& file) : impl_(file.impl_.get()) {
    impl_->acquire(false);
}
CdxFile::ReadLock::~ReadLock() {
    try {
        impl_->release();
    } catch (...) {
    }
}

CdxFile::UpdateLock::UpdateLock(CdxFile& file) : impl_(file.impl_.get()) {
    impl_->acquire(true);
}
CdxFile::UpdateLock::~UpdateLock() {
    try {
        impl_->release();
    } catch (...) {
    }
}

std::uint32_t CdxFile::changeCounter() const {
    Guard g(*impl_, false);
    return impl_->counter;
}

void CdxFile::flush() {
    impl_->file.sync();
}

} // namespace xbase
