#include "xbase/cdx_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace xbase {

namespace {

// Keys sort eight bytes at a time: each item carries the next eight bytes of its key as one
// number, so a pass reads no key bytes and compares no strings.
struct Item {
    std::uint64_t chunk;
    std::uint32_t index;
};

constexpr std::size_t kChunk = 8;
constexpr std::size_t kSmallRun = 48;

struct Sorter {
    const char* bytes;
    std::size_t keyLength;
    bool descending;

    // The key bytes [offset, offset + 8) as a big-endian number; missing bytes count as zero.
    // Descending tags sort the complement, so ascending order of chunks is their order.
    std::uint64_t chunkAt(std::uint32_t index, std::size_t offset) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes + index * keyLength + offset);
        const std::size_t n = std::min(kChunk, keyLength - offset);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = v << 8 | p[i];
        v <<= 8 * (kChunk - n);
        if (descending)
            v = ~v & (n == kChunk ? ~std::uint64_t{0} : ~std::uint64_t{0} << 8 * (kChunk - n));
        return v;
    }

    // Stable: equal keys keep the order they were added in.
    void sort(Item* items, Item* spare, std::size_t n, std::size_t offset) const {
        for (std::size_t i = 0; i < n; ++i)
            items[i].chunk = chunkAt(items[i].index, offset);
        if (n <= kSmallRun)
            std::stable_sort(items, items + n,
                             [](const Item& a, const Item& b) { return a.chunk < b.chunk; });
        else
            radix(items, spare, n);
        if (offset + kChunk >= keyLength)
            return;
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && items[j].chunk == items[i].chunk)
                ++j;
            if (j - i > 1)
                sort(items + i, spare + i, j - i, offset + kChunk);
            i = j;
        }
    }

    // Least significant byte first, one counting pass for all eight bytes; a byte every item
    // shares needs no pass.
    static void radix(Item* items, Item* spare, std::size_t n) {
        std::array<std::array<std::size_t, 256>, kChunk> counts{};
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t b = 0; b < kChunk; ++b)
                ++counts[b][(items[i].chunk >> (8 * b)) & 0xFF];
        Item* from = items;
        Item* to = spare;
        for (std::size_t b = 0; b < kChunk; ++b) {
            auto& count = counts[b];
            if (count[(items[0].chunk >> (8 * b)) & 0xFF] == n)
                continue;
            std::size_t at = 0;
            for (auto& c : count) {
                const std::size_t k = c;
                c = at;
                at += k;
            }
            for (std::size_t i = 0; i < n; ++i)
                to[count[(from[i].chunk >> (8 * b)) & 0xFF]++] = from[i];
            std::swap(from, to);
        }
        if (from != items)
            std::copy(from, from + n, items);
    }
};

} // namespace

void CdxKeyList::reserve(std::size_t count) {
    bytes_.reserve(count * keyLength_);
    recnos_.reserve(count);
    order_.reserve(count);
}

void CdxKeyList::add(std::string_view key, std::uint32_t recno, char pad) {
    std::size_t n = std::min(key.size(), keyLength_);
    bytes_.insert(bytes_.end(), key.data(), key.data() + n);
    bytes_.insert(bytes_.end(), keyLength_ - n, pad);
    if (!recnos_.empty() && recno < recnos_.back())
        recnosAscending_ = false;
    order_.push_back(static_cast<std::uint32_t>(recnos_.size()));
    recnos_.push_back(recno);
}

void CdxKeyList::sort(bool descending) {
    const std::size_t n = order_.size();
    std::vector<Item> items(n);
    std::vector<Item> spare(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i].index = order_[i];
    if (n > 0 && keyLength_ > 0)
        Sorter{bytes_.data(), keyLength_, descending}.sort(items.data(), spare.data(), n, 0);
    for (std::size_t i = 0; i < n; ++i)
        order_[i] = items[i].index;
    items = {};
    spare = {};
    if (!recnosAscending_) {
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && key(j) == key(i))
                ++j;
            std::sort(order_.begin() + static_cast<std::ptrdiff_t>(i),
                      order_.begin() + static_cast<std::ptrdiff_t>(j),
                      [&](std::uint32_t a, std::uint32_t b) { return recnos_[a] < recnos_[b]; });
            i = j;
        }
    }
    gatherInOrder();
}

// Moves the keys into sorted order once, so the tree is written from keys read in sequence
// rather than from all over memory.
void CdxKeyList::gatherInOrder() {
    const std::size_t n = order_.size();
    std::vector<char> bytes(n * keyLength_);
    std::vector<std::uint32_t> recnos(n);
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < n; ++i) {
#if defined(__GNUC__)
        if (i + kAhead < n)
            __builtin_prefetch(bytes_.data() + order_[i + kAhead] * keyLength_);
#endif
        std::memcpy(bytes.data() + i * keyLength_, bytes_.data() + order_[i] * keyLength_,
                    keyLength_);
        recnos[i] = recnos_[order_[i]];
        order_[i] = static_cast<std::uint32_t>(i);
    }
    bytes_ = std::move(bytes);
    recnos_ = std::move(recnos);
    recnosAscending_ = false; // now in key order
}

void CdxKeyList::keepFirstOfEqualKeys() {
    std::vector<std::uint32_t> kept;
    kept.reserve(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (i == 0 || key(i) != key(i - 1))
            kept.push_back(order_[i]);
    order_ = std::move(kept);
}

} // namespace xbase
