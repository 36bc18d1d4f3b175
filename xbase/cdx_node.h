#pragma once

// Pages of a compound index and the nodes they hold: the on-disk layout shared by the parts of
// the index code. Not part of the engine's public interface.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::cdx {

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

inline std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint32_t getBig32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
           static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}
inline void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putBig32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[3 - i] = static_cast<unsigned char>(v >> (8 * i));
}

inline int bitsFor(std::uint64_t v) {
    int bits = 0;
    while (v) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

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
    Node takeTail(std::size_t from);
};

using NodePtr = std::shared_ptr<const Node>;

// Packing of record number, duplicate count and trailing count in a leaf entry.
struct LeafLayout {
    int dupBits = 0;
    int recBits = 0;
    int bytes = 0;
};

inline LeafLayout leafLayout(std::size_t keyLength, std::uint32_t maxRecno) {
    LeafLayout l;
    l.dupBits = bitsFor(keyLength);
    int need = std::max(bitsFor(maxRecno), 8) + 2 * l.dupBits;
    l.bytes = (need + 7) / 8;
    l.recBits = l.bytes * 8 - 2 * l.dupBits;
    return l;
}

inline std::size_t trailingCount(std::string_view key, char pad) {
    std::size_t n = 0;
    while (n < key.size() && key[key.size() - 1 - n] == pad)
        ++n;
    return n;
}

inline std::size_t commonPrefix(std::string_view a, std::string_view b) {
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

inline Compressed compress(std::string_view key, std::string_view previous, char pad) {
    Compressed c;
    c.trail = trailingCount(key, pad);
    c.dup = previous.empty() ? 0 : std::min(commonPrefix(key, previous), key.size() - c.trail);
    c.stored = key.size() - c.dup - c.trail;
    return c;
}

std::size_t leafBytesNeeded(const Node& n, char pad);
bool fits(const Node& n, char pad);

// Writes one page; throws when the node does not fit (callers split first).
void encodeNode(const Node& n, char pad, unsigned char* page);

// A page that cannot hold a sound node; `what` says what was found.
struct BadNode : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the node stored at `offset`; throws BadNode.
Node decodeNode(const unsigned char* page, std::uint32_t offset, std::size_t keyLength, char pad);

} // namespace xbase::cdx
