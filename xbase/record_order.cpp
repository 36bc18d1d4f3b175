/*
 * Supplies seek defaults that throw for orders without an index, and record-number stepping that
 * re-reads the table's header count only when a step goes past the count already known.
 */
#include "xbase/record_order.h"

#include "xbase/error.h"

namespace xbase {

RecordOrder::SeekResult RecordOrder::seek(std::string_view, const Visible&) {
    throw Error("seek needs an index order");
}

std::uint32_t RecordOrder::seekBefore(std::string_view, const Visible&) {
    throw Error("seek needs an index order");
}

std::uint32_t NaturalOrder::first() {
    if (knownCount_() > 0)
        return 1;
    return freshCount_() > 0 ? 1 : 0;
}

std::uint32_t NaturalOrder::last() {
    return freshCount_();
}

// Known 10, fresh 12: next(9) gives 10 without a re-read, next(10) gives 11, next(12) gives 0.
std::uint32_t NaturalOrder::next(std::uint32_t recno) {
    if (recno < knownCount_())
        return recno + 1;
    return recno < freshCount_() ? recno + 1 : 0;
}

std::uint32_t NaturalOrder::prev(std::uint32_t recno) {
    if (recno <= 1)
        return 0;
    const std::uint32_t count = knownCount_();
    // A record past the known count steps back to the last known record: with a known count of 10,
    // prev(15) gives 10.
    return recno - 1 <= count ? recno - 1 : count;
}

std::optional<std::uint64_t> NaturalOrder::positionOf(std::uint32_t recno) {
    if (recno == 0 || (recno > knownCount_() && recno > freshCount_()))
        return std::nullopt;
    return recno - 1;
}

std::uint32_t NaturalOrder::atPosition(std::uint64_t position) {
    if (position < knownCount_() || position < freshCount_())
        return static_cast<std::uint32_t>(position + 1);
    return 0;
}

} // namespace xbase
