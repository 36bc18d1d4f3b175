#include "xbase/cdx_file_impl.h"

namespace xbase {

using namespace cdx;

// --- single pairs ----------------------------------------------------------------------------

bool CdxFileImpl::insert(CdxTagState& t, std::string_view key, std::uint32_t recno) {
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

bool CdxFileImpl::remove(CdxTagState& t, std::string_view key, std::uint32_t recno) {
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

// --- splits and merges -----------------------------------------------------------------------

// Writes a changed node, splitting it when it no longer fits.
void CdxFileImpl::put(CdxTagState& t, const std::vector<Step>& path, std::size_t level, Node n) {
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
        growRoot(t, n, right);
        return;
    }
    Node parent = *load(t, path[level - 1].node);
    std::size_t at = path[level - 1].index;
    parent.setKey(at, n.key(n.size() - 1), n.recnos.back());
    parent.insertAt(at + 1, right.key(right.size() - 1), right.recnos.back(), right.offset);
    put(t, path, level - 1, std::move(parent));
}

// A root that was split gets a new root above its two halves.
void CdxFileImpl::growRoot(CdxTagState& t, const Node& left, const Node& right) {
    Node root;
    root.offset = allocPage(t);
    root.attr = kAttrRoot;
    root.keyLength = t.keyLength;
    root.insertAt(0, left.key(left.size() - 1), left.recnos.back(), left.offset);
    root.insertAt(1, right.key(right.size() - 1), right.recnos.back(), right.offset);
    store(t, root);
    t.root = root.offset;
    writeRootPointer(t);
}

// Where to cut an overfull node: near the middle by bytes, both halves fitting.
std::size_t CdxFileImpl::splitPoint(const CdxTagState& t, const Node& n) const {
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
void CdxFileImpl::fixSeparator(const CdxTagState& t, const std::vector<Step>& path,
                               std::size_t level, const Node& n) {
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
void CdxFileImpl::unlinkNode(const CdxTagState& t, const std::vector<Step>& path, std::size_t level,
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

// --- bulk build ------------------------------------------------------------------------------

namespace {

Node emptyLeaf(std::size_t keyLength) {
    Node n;
    n.attr = kAttrLeaf;
    n.keyLength = keyLength;
    return n;
}

// The sorted keys cut into leaves, each filled as far as its page allows.
std::vector<Node> packLeaves(const CdxTagState& t, const CdxKeyList& keys,
                             const CdxProgress& progress) {
    std::vector<Node> level;
    char pad = t.pad();
    std::size_t total = keys.size();
    Node cur = emptyLeaf(t.keyLength);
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
            cur = emptyLeaf(t.keyLength);
            used = 0;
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
    return level;
}

// Gives one level's nodes consecutive pages from `first` and links them as siblings.
void placeLevel(std::vector<Node>& level, std::uint32_t first) {
    for (std::size_t i = 0; i < level.size(); ++i) {
        level[i].offset = first + static_cast<std::uint32_t>(i * kPage);
        level[i].left = i ? level[i].offset - kPage : kNone;
        level[i].right = i + 1 < level.size() ? level[i].offset + kPage : kNone;
    }
    if (level.size() == 1)
        level[0].attr = static_cast<std::uint16_t>(level[0].attr | kAttrRoot);
}

// Interior nodes over a level, one entry (its last pair) per child.
std::vector<Node> parentLevel(const std::vector<Node>& level, std::size_t keyLength) {
    std::size_t perNode = kInteriorSpace / (keyLength + 8);
    std::vector<Node> upper;
    for (std::size_t i = 0; i < level.size(); i += perNode) {
        Node p;
        p.keyLength = keyLength;
        for (std::size_t j = i; j < std::min(level.size(), i + perNode); ++j) {
            const Node& c = level[j];
            p.insertAt(p.size(), c.key(c.size() - 1), c.recnos.back(), c.offset);
        }
        upper.push_back(std::move(p));
    }
    return upper;
}

} // namespace

// The whole tree is encoded into memory, leaves first, and written with one call.
std::uint32_t CdxFileImpl::build(const CdxTagState& t, const CdxKeyList& keys,
                                 const CdxProgress& progress) {
    std::vector<Node> level = packLeaves(t, keys, progress);
    std::uint32_t next = appendPages(0);
    std::vector<unsigned char> out;
    for (;;) {
        placeLevel(level, next);
        next += static_cast<std::uint32_t>(level.size() * kPage);
        std::size_t at = out.size();
        out.resize(at + level.size() * kPage);
        for (std::size_t i = 0; i < level.size(); ++i)
            encodeNode(level[i], t.pad(), out.data() + at + i * kPage);
        if (level.size() == 1)
            break;
        level = parentLevel(level, t.keyLength);
    }
    std::uint32_t root = level[0].offset;
    std::uint64_t base = (fileSize + kPage - 1) / kPage * kPage;
    writeAt(base, out.data(), out.size());
    if (progress)
        progress(keys.size(), keys.size());
    return root;
}

// --- adding and removing tags ----------------------------------------------------------------

// The new tree, its header and a new tag list all go past the end of the file, where nothing
// points yet; one write of the tag list's root pointer then puts them in use. A failure or a
// crash before that write leaves the index as it was.
CdxTag& CdxFileImpl::addTag(std::unique_ptr<CdxTagState> state, const CdxKeyList& keys,
                            const CdxProgress& progress) {
    CdxTagState& dir = *directory->state_;
    const std::uint64_t sizeBefore = fileSize;
    const std::uint32_t oldDirectory = dir.root;
    try {
        state->header = appendPages(2);
        state->root = build(*state, keys, progress);
        writeTagHeader(*state);
        const std::uint32_t newDirectory = buildDirectory(state->name, state->header);
        dir.root = newDirectory;
        writeRootPointer(dir);
    } catch (...) {
        dir.root = oldDirectory;
        forgetChange(sizeBefore);
        throw;
    }
    CdxTag* old = findLoaded(state->name);
    const CdxTagState oldState = old ? *old->state_ : CdxTagState{};
    adoptTag(std::move(state));
    try {
        freeTree(dir, oldDirectory);
        if (old)
            freeTagPages(oldState);
    } catch (const Error&) {
        forgetChange(fileSize); // pages not yet on the free list stay unused
    }
    return *tags.back();
}

// The tag list with `name` pointing at `header`, as a fresh tree after the end of the file.
std::uint32_t CdxFileImpl::buildDirectory(const std::string& name, std::uint32_t header) {
    const CdxTagState& dir = *directory->state_;
    CdxKeyList keys(dir.keyLength);
    for (const CdxEntry& e : walk(dir))
        if (upperName(e.key) != name)
            keys.add(e.key, e.recno);
    keys.add(cdxkey::character(name, dir.keyLength), header);
    keys.sort(false);
    return build(dir, keys, {});
}

// The tag takes the place of one of its name (marked removed) at the end of the tag list.
void CdxFileImpl::adoptTag(std::unique_ptr<CdxTagState> state) {
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if ((*it)->state_->name == state->name) {
            (*it)->state_->removed = true;
            dropped.push_back(std::move(*it));
            tags.erase(it);
            break;
        }
    state->position = tags.size();
    tags.emplace_back(new CdxTag(this, std::move(state)));
    for (std::size_t i = 0; i < tags.size(); ++i)
        tags[i]->state_->position = i;
}

// Puts a tree no longer in use on the free list; a damaged tree's pages are left where they
// are.
void CdxFileImpl::freeTree(const CdxTagState& t, std::uint32_t root) {
    std::vector<std::uint32_t> nodes;
    try {
        collectNodes(t, root, 0, nodes);
    } catch (const CdxDamaged&) {
        nodes.clear();
    }
    for (std::uint32_t offset : nodes)
        freePage(offset);
}

void CdxFileImpl::freeTagPages(const CdxTagState& t) {
    freeTree(t, t.root);
    freePage(t.header);
    freePage(t.header + kPage);
}

void CdxFileImpl::removeTagLocked(CdxTag& tag) {
    CdxTagState& t = *tag.state_;
    CdxTagState& dir = *directory->state_;
    remove(dir, cdxkey::character(t.name, kNameLength), t.header);
    freeTagPages(t);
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

} // namespace xbase
