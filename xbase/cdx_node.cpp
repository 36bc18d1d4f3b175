/*
 * Turns Node values into 512-byte index pages and back, and measures whether a node fits in one.
 * Every page starts with a little-endian header of attribute, entry count and left and right
 * sibling pointers. Interior entries hold the whole key followed by a big-endian record number and
 * child page. Leaf entries pack record number, duplicate-prefix count and trailing-pad count into
 * fixed-width little-endian words from offset 24, while the remaining key bytes fill the page from
 * its end downward. encodeNode refuses nodes that fit fails for, and decodeNode checks counts and
 * layout, throwing BadNode on any inconsistency.
 */
#include "xbase/cdx_node.h"

#include "xbase/error.h"

namespace xbase::cdx {

Node Node::takeTail(std::size_t from) {
    Node tail;
    // Only the leaf bit is copied, so the tail is never marked root; its offset and sibling
    // pointers keep their defaults for the caller to set.
    tail.attr = static_cast<std::uint16_t>(attr & kAttrLeaf);
    tail.keyLength = keyLength;
    // With five entries and from 3, entries 3 and 4 move to the tail and 0–2 stay here.
    tail.keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(from * keyLength), keys.end());
    tail.recnos.assign(recnos.begin() + static_cast<std::ptrdiff_t>(from), recnos.end());
    keys.resize(from * keyLength);
    recnos.resize(from);
    if (!leaf()) {
        tail.children.assign(children.begin() + static_cast<std::ptrdiff_t>(from), children.end());
        children.resize(from);
    }
    return tail;
}

// Returns the fixed info bytes per entry plus each entry's stored key bytes; the width depends on
// the largest record number, so one large recno can widen every entry. An empty node needs 0.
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
    // Each interior entry takes the key plus 8 bytes; with key length 10 that is 18 bytes, so at
    // most 27 entries fit in 500.
    return n.size() * (n.keyLength + 8) <= kInteriorSpace;
}

namespace {

// Interior entries: the whole key, then record number and child page, both big-endian.
void encodeInterior(const Node& n, unsigned char* page) {
    unsigned char* p = page + 12;
    for (std::size_t i = 0; i < n.size(); ++i) {
        std::memcpy(p, n.key(i).data(), n.keyLength);
        putBig32(p + n.keyLength, n.recnos[i]);
        putBig32(p + n.keyLength + 4, n.children[i]);
        p += n.keyLength + 8;
    }
}

// Leaf entries: packed numbers from the front, compressed key bytes from the back.
void encodeLeaf(const Node& n, char pad, unsigned char* page) {
    std::uint32_t maxRecno =
        n.size() ? *std::max_element(n.recnos.begin(), n.recnos.end()) : std::uint32_t{0};
    LeafLayout l = leafLayout(n.keyLength, maxRecno);
    // Duplicate and trailing counts both use dupBits, so one mask serves both fields.
    std::uint64_t dupMask = (1ULL << l.dupBits) - 1;
    std::uint64_t recMask = (1ULL << l.recBits) - 1;
    // recBits can exceed 32 (key length 1 with a 32-bit record number gives 38), so the stored
    // mask is capped at kNone.
    put32(page + 14, static_cast<std::uint32_t>(std::min<std::uint64_t>(recMask, kNone)));
    page[18] = static_cast<unsigned char>(dupMask);
    page[19] = static_cast<unsigned char>(dupMask);
    page[20] = static_cast<unsigned char>(l.recBits);
    page[21] = static_cast<unsigned char>(l.dupBits);
    page[22] = static_cast<unsigned char>(l.dupBits);
    page[23] = static_cast<unsigned char>(l.bytes);
    // Key bytes are placed from the page end toward the info area.
    std::size_t end = kPage;
    unsigned char* info = page + 24;
    for (std::size_t i = 0; i < n.size(); ++i) {
        std::string_view key = n.key(i);
        Compressed c = compress(key, i ? n.key(i - 1) : std::string_view{}, pad);
        // With recBits 24 and dupBits 4, recno 5, dup 2, trail 3 packs as 5 | 2<<24 | 3<<28.
        std::uint64_t v = n.recnos[i] | static_cast<std::uint64_t>(c.dup) << l.recBits |
                          static_cast<std::uint64_t>(c.trail) << (l.recBits + l.dupBits);
        for (int b = 0; b < l.bytes; ++b)
            info[b] = static_cast<unsigned char>(v >> (8 * b));
        info += l.bytes;
        end -= c.stored;
        // Only the bytes between the shared prefix and the trailing pad are stored.
        std::memcpy(page + end, key.data() + c.dup, c.stored);
    }
    // Offset 12 holds the free bytes left between the info area and the lowest key byte.
    put16(page + 12, static_cast<std::uint32_t>(end - static_cast<std::size_t>(info - page)));
}

void decodeInterior(const unsigned char* page, std::size_t count, Node& n,
                    const std::string& where) {
    // Checked before reading, so the loop never walks off the page.
    if (count * (n.keyLength + 8) > kInteriorSpace)
        throw BadNode("too many keys" + where);
    const unsigned char* p = page + 12;
    n.children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        n.keys.insert(n.keys.end(), p, p + n.keyLength);
        n.recnos.push_back(getBig32(p + n.keyLength));
        n.children.push_back(getBig32(p + n.keyLength + 4));
        p += n.keyLength + 8;
    }
}

void decodeLeaf(const unsigned char* page, std::size_t count, char pad, Node& n,
                const std::string& where) {
    const std::size_t keyLength = n.keyLength;
    int recBits = page[20];
    int dupBits = page[21];
    int trailBits = page[22];
    int bytes = page[23];
    // At most 8 bytes fit the 64-bit word, record numbers must fit 32 bits, and the info area must
    // stay within the leaf space.
    if (bytes < 1 || bytes > 8 || recBits + dupBits + trailBits > bytes * 8 || recBits > 32 ||
        count * static_cast<std::size_t>(bytes) > kLeafSpace)
        throw BadNode("bad leaf layout" + where);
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
        // The first entry has no predecessor to copy from, and dup plus trail above the key length
        // would leave a negative stored length.
        if (dup + trail > keyLength || (i == 0 && dup > 0))
            throw BadNode("bad key compression" + where);
        std::size_t stored = keyLength - dup - trail;
        // Checked before subtracting, so key bytes never reach into the info area.
        if (end < infoEnd + stored)
            throw BadNode("keys overlap" + where);
        end -= stored;
        std::size_t at = n.keys.size();
        // Filling with pad supplies the trailing bytes that were not stored.
        n.keys.resize(at + keyLength, pad);
        if (dup)
            std::memcpy(n.keys.data() + at, prev, dup);
        std::memcpy(n.keys.data() + at + dup, page + end, stored);
        prev = n.keys.data() + at;
        n.recnos.push_back(static_cast<std::uint32_t>(v & recMask));
    }
}

} // namespace

void encodeNode(const Node& n, char pad, unsigned char* page) {
    if (!fits(n, pad))
        throw Error("index node overflow"); // callers split first; never write past the page
    // Zeroing leaves every unused byte of the page at 0.
    std::memset(page, 0, kPage);
    put16(page, n.attr);
    put16(page + 2, static_cast<std::uint32_t>(n.size()));
    put32(page + 4, n.left);
    put32(page + 8, n.right);
    if (n.leaf())
        encodeLeaf(n, pad, page);
    else
        encodeInterior(n, page);
}

Node decodeNode(const unsigned char* page, std::uint32_t offset, std::size_t keyLength, char pad) {
    Node n;
    n.offset = offset;
    n.attr = get16(page);
    n.left = get32(page + 4);
    n.right = get32(page + 8);
    n.keyLength = keyLength;
    std::size_t count = get16(page + 2);
    // Appended to every BadNode message so the failing page is named.
    std::string where = " in node " + std::to_string(offset);
    // Only attribute values 0–7 are accepted.
    if (n.attr > 7)
        throw BadNode("bad node type " + std::to_string(n.attr) + where);
    n.keys.reserve(count * keyLength);
    n.recnos.reserve(count);
    if (n.leaf())
        decodeLeaf(page, count, pad, n, where);
    else
        decodeInterior(page, count, n, where);
    return n;
}

} // namespace xbase::cdx
