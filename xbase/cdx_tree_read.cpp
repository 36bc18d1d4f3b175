/*
 * Reads and checks a tag's B-tree: descending from the root to a leaf position, walking and
 * counting along the leaf chain, and verifying a whole tree one level at a time. descend
 * binary-searches each node with firstNotBefore and records a (node, index) step per level, which
 * edit code uses to find where a pair goes. walk and countLeaves start at leftmostLeaf and follow
 * right sibling pointers; each hop must be pointed back at, and the chain may stop only at
 * rightmostLeaf, as requireChainEnd enforces. Key order is checked only when orderKnownFor accepts
 * the tag's collation.
 */
#include "xbase/cdx_file_impl.h"

#include <optional>
#include <unordered_set>

namespace xbase {

using namespace cdx;

namespace cdx {

// Order counts as known only for an unset or MACHINE collation; walk and the order checks skip
// comparisons for any other.
bool orderKnownFor(const CdxTagState& t) {
    return t.collation.empty() || t.collation == "MACHINE";
}

// Keys compare bytewise over their common length, and a descending tag flips only that result;
// equal keys fall back to ascending record numbers. Example: keys "AB" and "AC" give a negative
// memcmp, which a descending tag turns into 1.
int compareEntries(const CdxTagState& t, std::string_view a, std::uint32_t ra, std::string_view b,
                   std::uint32_t rb) {
    int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return (t.descending ? -c : c) < 0 ? -1 : 1;
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// Writes each key byte as two lowercase hex digits, then a slash and the record number, so bytes
// 0x41 0x0A with record 7 become "410a/7" and damage messages can show keys of any bytes.
std::string entryText(std::string_view key, std::uint32_t recno) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : key) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + "/" + std::to_string(recno);
}

} // namespace cdx

namespace {

using Bound = CdxFileImpl::Bound;

// Lower: entries before (probe, recno); a partial probe ignores record numbers.
// Upper: entries whose key does not come after the probe.
bool before(const CdxTagState& t, std::string_view key, std::uint32_t recno, std::string_view probe,
            std::uint32_t probeRecno, Bound bound) {
    int c = CdxFileImpl::compareKey(t, key, probe);
    if (c != 0)
        return c < 0;
    // On an equal key, Upper counts the entry as before, so the search lands past every equal key;
    // a short probe returns false and lands on the first of them.
    if (bound == Bound::Upper)
        return true;
    if (probe.size() < t.keyLength)
        return false;
    return recno < probeRecno;
}

// Returns n.size() when every entry is before the probe. Example with five entries, the first
// three before: mid 2 is before, so lo becomes 3; mid 4 is not, so hi becomes 4; mid 3 is not, so
// hi becomes 3, and 3 is returned.
std::size_t firstNotBefore(const CdxTagState& t, const Node& n, std::string_view probe,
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

} // namespace

// --- descending from the root ----------------------------------------------------------------

std::vector<CdxFileImpl::Step> CdxFileImpl::descend(const CdxTagState& t, std::string_view probe,
                                                    std::uint32_t recno, Bound bound,
                                                    bool clampToLast) {
    std::vector<Step> path;
    std::uint32_t offset = t.root;
    for (;;) {
        // The depth limit stops a cycle of child pointers from descending forever.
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
        // The probe is above every separator here. With clampToLast, used when inserting, the last
        // child is taken so the pair goes after the tree's last entry; otherwise the empty path
        // tells the caller nothing comes at or after the probe.
        if (i == n->size()) {
            if (!clampToLast)
                return {};
            i = n->size() - 1;
        }
        path.push_back({offset, i});
        // Each separator is its child's last pair, so the first separator not before the probe
        // leads to the only child that can hold it.
        offset = n->children[i];
    }
}

// This throws a plain Error rather than reporting damage: the tree may be sound, but seeking
// relies on byte order.
void CdxFileImpl::requireSeekable(const CdxTagState& t) const {
    if (!t.collation.empty() && t.collation != "MACHINE")
        throw Error("index " + fileName + ", tag " + t.name + ": the " + t.collation +
                    " collation is not supported for seeking or checking");
}

std::uint32_t CdxFileImpl::leftmostLeaf(const CdxTagState& t) {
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

// Mirrors leftmostLeaf through last children; requireChainEnd uses the two to know where a chain
// must stop.
std::uint32_t CdxFileImpl::rightmostLeaf(const CdxTagState& t) {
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

// Gathers the offsets of a subtree in preorder, the starting node included; the depth limit also
// ends recursion through a cycle of child pointers.
void CdxFileImpl::collectNodes(const CdxTagState& t, std::uint32_t offset, std::size_t depth,
                               std::vector<std::uint32_t>& out) {
    if (depth > kMaxDepth)
        damaged(t, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
    NodePtr n = load(t, offset);
    out.push_back(offset);
    if (!n->leaf())
        for (std::uint32_t child : n->children)
            collectNodes(t, child, depth + 1, out);
}

// --- the leaf chain --------------------------------------------------------------------------

std::vector<CdxEntry> CdxFileImpl::walk(const CdxTagState& t) {
    std::vector<CdxEntry> out;
    std::uint32_t offset = leftmostLeaf(t);
    std::unordered_set<std::uint32_t> seen;
    for (;;) {
        // The set catches a loop whose links agree with each other, such as three leaves pointing
        // round in a ring, which the back-pointer check alone cannot.
        if (!seen.insert(offset).second)
            damaged(t, "leaf chain loops at node " + std::to_string(offset));
        NodePtr n = load(t, offset);
        for (std::size_t i = 0; i < n->size(); ++i) {
            // The tag list (header 0) is read before any order is known.
            if (t.header != 0 && !out.empty() && orderKnownFor(t) &&
                compareEntries(t, out.back().key, out.back().recno, n->key(i), n->recnos[i]) >= 0)
                damaged(t, "keys out of order in the leaf chain at node " + std::to_string(offset));
            out.push_back({std::string(n->key(i)), n->recnos[i]});
        }
        if (n->right == kNone) {
            requireChainEnd(t, offset, true);
            return out;
        }
        // followSibling confirms that the next leaf points back before its keys are read.
        offset = followSibling(t, offset, n->right, true)->offset;
    }
}

// The leaf a sibling pointer leads to, when it leads back to `from`: a chain that turns back on
// itself or jumps past its neighbour would repeat or lose rows.
NodePtr CdxFileImpl::followSibling(const CdxTagState& t, std::uint32_t from, std::uint32_t to,
                                   bool rightwards) {
    const std::string where = std::to_string(from);
    if (to == from)
        damaged(t, "leaf chain loops at node " + where + " (it points at itself)");
    NodePtr n = load(t, to);
    if (!n->leaf())
        damaged(t, "leaf chain reaches interior node " + std::to_string(to));
    // A rightward step checks the target's left pointer, a leftward step its right pointer.
    if ((rightwards ? n->left : n->right) != from)
        damaged(t, "leaf chain broken between nodes " + where + " and " + std::to_string(to) +
                       " (their sibling pointers disagree)");
    return n;
}

// A chain may end only at the tree's outermost leaf; an early "none" would hide the rest.
void CdxFileImpl::requireChainEnd(const CdxTagState& t, std::uint32_t leaf, bool rightwards) {
    const std::uint32_t outermost = rightwards ? rightmostLeaf(t) : leftmostLeaf(t);
    if (leaf != outermost)
        damaged(t, std::string("leaf chain ends early at node ") + std::to_string(leaf) +
                       " (the tree " + (rightwards ? "continues to" : "begins at") + " node " +
                       std::to_string(outermost) + ")");
}

namespace {

// Only the header fields countLeaves needs, so leaves are counted without decoding their keys.
struct LeafHead {
    std::uint16_t attr = 0;
    std::size_t count = 0;
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
};

// A leaf's header from the cache when it is there, else its first bytes from the file.
LeafHead readLeafHead(CdxFileImpl& f, const CdxTagState& t, std::uint32_t offset) {
    auto it = f.cache.find(offset);
    // The cache is looked up by offset alone, so a node decoded with another key length is not
    // used for this tag.
    if (it != f.cache.end() && it->second->keyLength == t.keyLength) {
        const Node& n = *it->second;
        return {n.attr, n.size(), n.left, n.right};
    }
    f.checkPointer(t, offset, "leaf pointer");
    unsigned char head[12];
    f.readAt(offset, head, sizeof head);
    // The 12 bytes hold a 16-bit attribute word, a 16-bit key count, then the 32-bit left and
    // right sibling offsets.
    return {get16(head), get16(head + 2), get32(head + 4), get32(head + 8)};
}

} // namespace

// --- counting keys ---------------------------------------------------------------------------

// The leaves' key counts, read from their headers along the chain (a leaf already decoded is
// not read again). Kept until the file changes.
const CdxFileImpl::LeafCounts& CdxFileImpl::countLeaves(const CdxTagState& t) {
    LeafCounts& c = leafCounts[t.label()];
    // The counts are reused only while the file's generation and the tag's root are unchanged, and
    // only if a walk filled them.
    if (c.generation == generation && c.root == t.root && !c.leaves.empty())
        return c;
    c = LeafCounts{};
    std::uint32_t offset = leftmostLeaf(t);
    std::uint32_t from = kNone;
    std::size_t hops = 0;
    for (;;) {
        // A chain with more hops than the file has pages must loop, so no set of visited offsets
        // is needed.
        if (++hops > pageCount())
            damaged(t, "leaf chain loops at node " + std::to_string(offset));
        const LeafHead h = readLeafHead(*this, t, offset);
        if (!(h.attr & kAttrLeaf))
            damaged(t, "leaf chain reaches interior node " + std::to_string(offset));
        if (from != kNone && h.left != from)
            damaged(t, "leaf chain broken between nodes " + std::to_string(from) + " and " +
                           std::to_string(offset) + " (their sibling pointers disagree)");
        c.slot[offset] = c.leaves.size();
        c.leaves.push_back(offset);
        // before holds the number of keys in earlier leaves: leaves of 3, 5 and 2 keys give 0, 3
        // and 8, and a total of 10.
        c.before.push_back(c.total);
        c.total += h.count;
        if (h.right == kNone) {
            requireChainEnd(t, offset, true);
            break;
        }
        if (h.right == offset)
            damaged(t, "leaf chain loops at node " + std::to_string(offset) +
                           " (it points at itself)");
        from = offset;
        offset = h.right;
    }
    // Generation and root are stamped only after the chain has been walked to its end.
    c.generation = generation;
    c.root = t.root;
    return c;
}

// --- checking a whole tree -------------------------------------------------------------------

namespace {

// Walks a tree a level at a time: each node reached once, the nodes of a level linked left to
// right, leaves all at one depth, keys in order across each level and none above the separator
// that leads to its node.
class TreeCheck {
public:
    // With ordered false, key order and separator limits go unchecked, but structure is still
    // verified.
    TreeCheck(CdxFileImpl& f, const CdxTagState& t, bool ordered)
        : f_(f), t_(t), ordered_(ordered) {}

    std::vector<CdxEntry> run() {
        f_.checkPointer(t_, t_.root, "root pointer");
        Level level;
        level.nodes.push_back(t_.root);
        // The root has no parent entry, so nothing limits its keys.
        level.limits.push_back(std::nullopt);
        for (std::size_t depth = 0;; ++depth) {
            if (depth > kMaxDepth)
                f_.damaged(t_, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
            Level below;
            if (checkLevel(depth, level, below))
                return std::move(pairs_);
            level = std::move(below);
        }
    }

private:
    // The nodes of one level, each with the separator of its parent entry (none at the root).
    struct Level {
        std::vector<std::uint32_t> nodes;
        std::vector<std::optional<CdxEntry>> limits;
    };

    // Checks a level and gathers the one below it; true when this was the leaf level.
    bool checkLevel(std::size_t depth, const Level& level, Level& below) {
        // The first node's leaf flag sets what every node of the level must be, so checkPlace
        // flags a leaf and an interior node on one level.
        std::optional<bool> leafLevel;
        // Order is compared across one level only, so each level starts with no previous pair.
        previous_.reset();
        for (std::size_t i = 0; i < level.nodes.size(); ++i) {
            const std::uint32_t offset = level.nodes[i];
            f_.checkPointer(t_, offset, "node pointer");
            if (!seen_.insert(offset).second)
                f_.damaged(t_, "node " + std::to_string(offset) + " reached twice");
            NodePtr n = f_.load(t_, offset);
            if (!leafLevel)
                leafLevel = n->leaf();
            checkPlace(*n, level, i, depth, *leafLevel);
            checkKeys(*n, level.limits[i], below);
        }
        return *leafLevel;
    }

    void checkPlace(const Node& n, const Level& level, std::size_t i, std::size_t depth,
                    bool leafLevel) {
        const std::string where = " node " + std::to_string(n.offset);
        if (n.leaf() != leafLevel)
            f_.damaged(t_, "leaves at different depths at" + where);
        const std::uint32_t left = i ? level.nodes[i - 1] : kNone;
        const std::uint32_t right = i + 1 < level.nodes.size() ? level.nodes[i + 1] : kNone;
        // Sibling pointers must match the neighbours in level order, so the outer nodes of each
        // level must point at kNone outward.
        if (n.left != left || n.right != right)
            f_.damaged(t_, "sibling pointers broken at" + where);
        // Only an empty root leaf, a tree with no keys, may have no entries.
        if (n.size() == 0 && !(depth == 0 && n.leaf()))
            f_.damaged(t_, "empty" + where);
    }

    void checkKeys(const Node& n, const std::optional<CdxEntry>& limit, Level& below) {
        const std::string where = " node " + std::to_string(n.offset);
        for (std::size_t k = 0; k < n.size(); ++k) {
            CdxEntry pair{std::string(n.key(k)), n.recnos[k]};
            if (ordered_ && previous_ &&
                compareEntries(t_, previous_->key, previous_->recno, pair.key, pair.recno) >= 0)
                f_.damaged(t_, "keys out of order at" + where + " (" +
                                   entryText(previous_->key, previous_->recno) + " before " +
                                   entryText(pair.key, pair.recno) + ")");
            previous_ = pair;
            if (n.leaf()) {
                pairs_.push_back(std::move(pair));
            } else {
                below.nodes.push_back(n.children[k]);
                // Each child inherits its entry as its limit: its last pair may not exceed the
                // separator that leads to it.
                below.limits.push_back(std::move(pair));
            }
        }
        // Only the node's last pair is compared with the limit; within the node the order check
        // already makes it the largest.
        if (ordered_ && limit && n.size() > 0 &&
            compareEntries(t_, n.key(n.size() - 1), n.recnos.back(), limit->key, limit->recno) > 0)
            f_.damaged(t_, "keys above their separator in" + where);
    }

    CdxFileImpl& f_;
    const CdxTagState& t_;
    const bool ordered_;
    std::unordered_set<std::uint32_t> seen_;
    std::optional<CdxEntry> previous_; // the last pair met on the current level
    std::vector<CdxEntry> pairs_;      // the leaves' pairs in tag order
};

} // namespace

// Returns the leaves' pairs in tag order once every level has passed.
std::vector<CdxEntry> CdxFileImpl::checkTree(const CdxTagState& t, bool ordered) {
    return TreeCheck(*this, t, ordered).run();
}

} // namespace xbase
