/*
 * A cursor over one tag of a compound index moves through the leaf chain in key order, within an
 * optional top and bottom scope. A position is a Place holding a leaf, an index in it and the
 * file's generation at landing. When the generation has moved on, settle finds the pair again by
 * descending with the saved key and record number. The CdxCursorOps helpers do the tree work:
 * descending to a bound, stepping across leaves with a guard against loops, and converting between
 * places and ordinals using per-leaf counts. Each public method takes a Guard on the file and
 * checks the tag is live before reading.
 */
#include "xbase/cdx_file_impl.h"

namespace xbase {

using namespace cdx;

struct CdxCursorOps {
    // Moves a place that is past the end of its leaf right through the chain to the first pair of
    // the next non-empty leaf; false when the chain ends.
    static bool normalize(CdxFileImpl& f, const CdxTagState& t, CdxCursor::Place& p) {
        std::size_t hops = 0;
        while (!p.atEnd()) {
            NodePtr n = f.load(t, p.leaf);
            if (p.index < n->size())
                return true;
            // A walk needing more hops than the file has pages must be going round a cycle.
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

    // Descends to the first pair at or past (probe, recno) under the given bound; an empty path
    // leaves the place at its default.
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
        // before[slot] counts the pairs in all leaves left of this one, e.g. leaves of 3 and 5
        // keys with the place on the second leaf at index 1 give 3 + 1 = 4.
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
        // Top takes the first pair not below it; bottom takes the first pair past it, so the range
        // ends after the last key equal to bottom.
        const std::uint64_t first =
            top ? ordinalOf(f, t, lower(f, t, *top, 0, CdxFileImpl::Bound::Lower)) : 0;
        const std::uint64_t end =
            bottom ? ordinalOf(f, t, lower(f, t, *bottom, 0, CdxFileImpl::Bound::Upper))
                   : f.countLeaves(t).total;
        // If top sorts above bottom the range becomes empty instead of having end below first.
        return {first, std::max(first, end)};
    }

    // Moves to the pair before the place, starting just past the rightmost leaf's last pair when
    // the place is the end, and hops left across empty leaves.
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
            // The index becomes the left leaf's size so the decrement on the next turn lands on
            // its last pair.
            p.index = f.followSibling(t, p.leaf, n->left, false)->size();
            p.leaf = n->left;
        }
    }
};

CdxCursor::CdxCursor(CdxTag& tag) : tag_(&tag), place_(std::make_unique<Place>()) {}
CdxCursor::~CdxCursor() = default;

// Scope bounds are cut to the tag's key length, so a longer bound still compares against whole
// stored keys.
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

// valid_ is cleared first, so an end place or a key out of scope leaves the cursor invalid; the
// key and record number are kept so settle can find the pair after the tree changes.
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
    // The generation changed, so the saved place may be wrong; descend again to the saved key and
    // record number.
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
    // With a bottom, start at the first pair past it and step back once to reach the last pair in
    // scope.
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
    // When the pair is gone, p already stands on the pair after it, so it must not be advanced
    // again.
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
    // The result is not needed: whether the old pair was found or p stands after it, one step back
    // gives the pair before the old one.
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
    // Keys longer than the tag's key length are cut to it before the descent.
    std::string_view probe = key.substr(0, t.keyLength);
    Place p = CdxCursorOps::lower(f, t, probe, 0, CdxFileImpl::Bound::Lower);
    // A match below top is out of scope, so the search restarts at top.
    if (top_ && !p.atEnd()) {
        NodePtr n = f.load(t, p.leaf);
        if (CdxFileImpl::compareKey(t, n->key(p.index), *top_) < 0)
            p = CdxCursorOps::lower(f, t, *top_, 0, CdxFileImpl::Bound::Lower);
    }
    landOn(p, true);
    bool found = valid_ && CdxFileImpl::compareKey(t, key_, probe) == 0;
    // A soft seek stays on the next pair in scope when there is no exact match; a hard seek leaves
    // the cursor invalid.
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
    // The key is padded to full length with the tag's pad so it equals a stored key exactly and
    // the check on the last line can compare bytes.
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
    // An invalid cursor reports the count in scope, one past the last valid ordinal.
    if (!valid_)
        return countInScope();
    Place p;
    settle(p);
    const std::uint64_t at = CdxCursorOps::ordinalOf(f, t, p);
    const std::uint64_t first = CdxCursorOps::scopeRange(f, t, top_, bottom_).first;
    // A place before the scope's first pair counts as ordinal 0.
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
    // upper_bound finds the first leaf whose count of earlier pairs exceeds the wanted ordinal;
    // the leaf before it holds that pair. With before = {0, 3, 8} and wanted 4, slot is 1 and the
    // index is 1.
    auto after = std::upper_bound(counts.before.begin(), counts.before.end(), wanted);
    const auto slot = static_cast<std::size_t>(after - counts.before.begin()) - 1;
    Place p;
    p.leaf = counts.leaves[slot];
    p.index = static_cast<std::size_t>(wanted - counts.before[slot]);
    p.generation = f.generation;
    // The counts promised the pair is in this leaf, so a shorter leaf means its header and its
    // contents disagree.
    if (p.index >= f.load(t, p.leaf)->size())
        f.damaged(t, "leaf " + std::to_string(p.leaf) + " holds fewer keys than its header says");
    return landOn(p, true);
}

} // namespace xbase
