#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace xbase {

// The order a Table walks its records in. Natural (record-number) order is the default;
// an index tag, possibly limited by a scope, is another implementation. Orders know
// nothing of filters or deleted marks: Table applies those on top of whatever order is
// active. Record number 0 means "none".
//
// Table calls next/prev while it is positioned on `recno`, so an index order can compute
// that record's key from the table's record buffer when its own position is stale.
class RecordOrder {
public:
    virtual ~RecordOrder() = default;

    virtual std::uint32_t first() = 0;
    virtual std::uint32_t last() = 0;
    virtual std::uint32_t next(std::uint32_t recno) = 0;
    virtual std::uint32_t prev(std::uint32_t recno) = 0;

    // Seek: the first entry whose key is >= key (in key order), walking on while
    // `visible` says no. `found` when that entry's key begins with `key`.
    struct SeekResult {
        std::uint32_t recno = 0;
        bool found = false;
    };
    using Visible = std::function<bool(std::uint32_t recno)>;
    virtual bool canSeek() const { return false; }
    virtual SeekResult seek(std::string_view key, const Visible& visible);
    // The last entry before where `key` would go, walking back while `visible` says no; 0 when
    // none. Entries past it are not looked at, so a lookup of "the last of this prefix" reads
    // one record.
    virtual std::uint32_t seekBefore(std::string_view key, const Visible& visible);

    // Orders that count their entries without walking them: how many there are, how many come
    // before `recno` (nullopt when the order does not hold it; the table stands on it), and the
    // record with `position` entries before it (0 past the end). A grid finds any row this way
    // at the same cost wherever it lies.
    virtual bool canCount() const { return false; }
    virtual std::uint64_t size() { return 0; }
    virtual std::optional<std::uint64_t> positionOf(std::uint32_t) { return std::nullopt; }
    virtual std::uint32_t atPosition(std::uint64_t) { return 0; }
};

// Record-number order. The record count comes from the table, which re-reads it from the
// file header before anyone steps past the end it knows.
class NaturalOrder final : public RecordOrder {
public:
    // knownCount: the cheap count; freshCount: re-reads the header (shared tables).
    NaturalOrder(std::function<std::uint32_t()> knownCount,
                 std::function<std::uint32_t()> freshCount)
        : knownCount_(std::move(knownCount)), freshCount_(std::move(freshCount)) {}

    std::uint32_t first() override;
    std::uint32_t last() override;
    std::uint32_t next(std::uint32_t recno) override;
    std::uint32_t prev(std::uint32_t recno) override;

    bool canCount() const override { return true; }
    std::uint64_t size() override { return freshCount_(); }
    std::optional<std::uint64_t> positionOf(std::uint32_t recno) override;
    std::uint32_t atPosition(std::uint64_t position) override;

private:
    std::function<std::uint32_t()> knownCount_;
    std::function<std::uint32_t()> freshCount_;
};

} // namespace xbase
