/*
 * Does the low-level file work of CdxFileImpl: bounded reads and writes, a one-byte OS lock with
 * nested acquire and release, change detection through a counter in the file header, tag headers,
 * a node cache, page allocation and the tag list. Every write goes through writeAt, which calls
 * announceChange once per locked operation, so the counter at offset 8 changes before any data
 * does. sync runs on each outermost acquire, compares that counter, and on a difference clears the
 * cache and rebuilds the tags from the directory tag. Freed pages form a singly linked list whose
 * head sits at offset 4 and whose links occupy the first four bytes of each free page.
 */
#include "xbase/cdx_file_impl.h"

#include <algorithm>

namespace xbase {

using namespace cdx;

namespace cdx {

// Uppercases ASCII letters only and drops trailing spaces: "tag1  " becomes "TAG1".
std::string upperName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Stops at the first zero byte or after max bytes, so no terminator is required.
std::string cString(const unsigned char* p, std::size_t max) {
    std::size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

} // namespace cdx

// --- raw I/O ---------------------------------------------------------------------------------

void CdxFileImpl::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    // A short read is reported as damage rather than returning partial data.
    if (file.readAt(offset, buffer, size) < size)
        throw CdxDamaged(fileName, "(file)", "read past the end of the file");
}

void CdxFileImpl::writeAt(std::uint64_t offset, const void* buffer, std::size_t size) {
    if (readOnly)
        throw Error("index " + fileName + " is open read-only");
    // dirty stays true until the outermost release, so the counter changes once per operation.
    if (!dirty)
        announceChange();
    file.writeAt(offset, buffer, size);
    // Tracking growth here lets checkPointer accept newly appended pages without asking the OS.
    fileSize = std::max<std::uint64_t>(fileSize, offset + size);
    dirty = true;
    ++generation;
}

// --- locking and change detection ------------------------------------------------------------

// One byte far past the data: readers share it, a writer holds it alone, each waiting for the
// others' short operations to end.
void CdxFileImpl::osLock(bool write) {
    // An exclusively opened file takes no OS locks.
    if (!exclusive)
        file.lockWaiting(kLockOffset, 1, write);
}

void CdxFileImpl::osUnlock() {
    if (!exclusive)
        file.unlock(kLockOffset, 1);
}

void CdxFileImpl::acquire(bool write) {
    // Nested calls only count depth; a write inside a read throws, because nesting does not change
    // the lock already held.
    if (lockDepth > 0) {
        if (write && !lockWrite)
            throw Error("index " + fileName + ": update started inside a read");
        ++lockDepth;
        return;
    }
    if (write && readOnly)
        throw Error("index " + fileName + " is open read-only");
    // The lock is taken before sync so the header is read under it; if sync throws, depth and lock
    // are undone.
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

void CdxFileImpl::release() {
    if (--lockDepth > 0)
        return;
    // Clearing dirty makes the next operation announce its change again.
    dirty = false;
    osUnlock();
}

// Bumps the change counter before the first change of an operation, so other processes drop
// what they cached even when this one dies half-way.
void CdxFileImpl::announceChange() {
    dirty = true;
    ++counter;
    unsigned char b[4];
    put32(b, counter);
    // Uses file.writeAt directly, because writeAt would call back into announceChange.
    file.writeAt(8, b, 4);
    fileSize = std::max<std::uint64_t>(fileSize, 12);
    ++generation;
}

void CdxFileImpl::refreshSize() {
    fileSize = file.size();
    if (fileSize < kHeaderSize + kPage)
        throw CdxDamaged(fileName, "(file)", "file too short for a compound index");
}

// Re-reads the header; when another process has changed the file, forgets every cached node and
// reloads the tag list.
void CdxFileImpl::sync() {
    // Once loaded, an exclusive file cannot be changed by anyone else, so there is nothing to
    // re-check.
    if (loaded && exclusive)
        return;
    unsigned char head[16];
    // The first load verifies the file holds at least a header and one page.
    if (!loaded)
        refreshSize();
    readAt(0, head, sizeof head);
    std::uint32_t seen = get32(head + 8);
    // An unchanged counter keeps the cache and tags as they are.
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

// Cuts off pages appended since sizeBefore, drops every cached node and leaf count, and clears
// loaded so the next sync rereads everything.
void CdxFileImpl::forgetChange(std::uint64_t sizeBefore) {
    try {
        if (file.size() > sizeBefore)
            file.truncate(sizeBefore);
    } catch (const Error&) {
        // the pages stay unused at the end of the file
    }
    cache.clear();
    leafCounts.clear();
    loaded = false;
    ++generation;
}

// --- headers ---------------------------------------------------------------------------------

void CdxFileImpl::checkPointer(const CdxTagState& t, std::uint64_t offset, const char* what) {
    // 0 lies in the header area and kNone marks no page; node pages must also be page-aligned.
    if (offset == 0 || offset == kNone || offset % kPage != 0)
        damaged(t, std::string(what) + " " + std::to_string(offset) + " outside the file");
    if (offset + kPage > fileSize) {
        refreshSize(); // another writer may have grown the file
        if (offset + kPage > fileSize)
            damaged(t, std::string(what) + " " + std::to_string(offset) + " outside the file");
    }
}

void CdxFileImpl::readTagHeader(CdxTagState& t) {
    unsigned char h[kHeaderSize];
    // The header must be page-aligned and its full 1024 bytes must lie inside the file.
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
    // Expressions sit in the second 512 bytes; a start past the pool or a zero length gives an
    // empty string, and the length is clipped at the pool's end.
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

void CdxFileImpl::writeTagHeader(const CdxTagState& t) {
    // Zero-filled, so unused fields and the expressions' terminators are zero.
    unsigned char h[kHeaderSize] = {};
    put32(h, t.root);
    put16(h + 12, static_cast<std::uint32_t>(t.keyLength));
    h[14] = t.options;
    h[15] = 1;
    put16(h + 502, t.descending ? 1 : 0);
    // Each length counts a terminating zero: key "NAME" with no filter gives keyLen 5 and forLen
    // 1, placing the filter at pool offset 5.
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

void CdxFileImpl::writeRootPointer(const CdxTagState& t) {
    unsigned char b[4];
    put32(b, t.root);
    // The root pointer is the first four bytes of the tag header, so only they are rewritten.
    writeAt(t.header, b, 4);
}

void CdxFileImpl::writeFreeList() {
    unsigned char b[4];
    put32(b, freeList);
    writeAt(4, b, 4);
}

// --- nodes -----------------------------------------------------------------------------------

void CdxFileImpl::remember(std::uint32_t offset, NodePtr node) {
    // A new offset in a full cache evicts the entry at cache.begin() to stay within
    // kMaxCachedNodes.
    if (cache.size() >= kMaxCachedNodes && !cache.count(offset))
        cache.erase(cache.begin());
    cache[offset] = std::move(node);
}

NodePtr CdxFileImpl::loadFromDisk(const CdxTagState& t, std::uint32_t offset) {
    checkPointer(t, offset, "node pointer");
    unsigned char page[kPage];
    readAt(offset, page, kPage);
    std::shared_ptr<Node> node;
    try {
        node = std::make_shared<Node>(decodeNode(page, offset, t.keyLength, t.pad()));
    } catch (const BadNode& e) {
        // A malformed page is reported through damaged, naming the tag.
        damaged(t, e.what());
    }
    remember(offset, node);
    return node;
}

void CdxFileImpl::store(const CdxTagState& t, const Node& n) {
    unsigned char page[kPage];
    encodeNode(n, t.pad(), page);
    writeAt(n.offset, page, kPage);
    // Caching a copy of the written node lets later reads skip the disk.
    remember(n.offset, std::make_shared<Node>(n));
}

// --- pages -----------------------------------------------------------------------------------

std::uint32_t CdxFileImpl::allocPage(const CdxTagState& t) {
    // Both 0 and kNone mean the free list is empty.
    if (freeList != 0 && freeList != kNone) {
        std::uint32_t offset = freeList;
        checkPointer(t, offset, "free page pointer");
        unsigned char b[4];
        // A free page's first four bytes link to the next free page, as freePage writes them.
        readAt(offset, b, 4);
        freeList = get32(b);
        writeFreeList();
        // The reused page may still be cached as its old node.
        cache.erase(offset);
        return offset;
    }
    return appendPages(1);
}

std::uint32_t CdxFileImpl::appendPages(std::size_t count) {
    // Rounds up to a page boundary: a fileSize of 1600 gives 2048.
    std::uint64_t offset = (fileSize + kPage - 1) / kPage * kPage;
    // Pages must stay below the lock byte at kLockOffset.
    if (offset + count * kPage >= kLockOffset)
        throw Error("index " + fileName + " is full");
    std::vector<unsigned char> zeros(count * kPage, 0);
    writeAt(offset, zeros.data(), zeros.size());
    return static_cast<std::uint32_t>(offset);
}

void CdxFileImpl::freePage(std::uint32_t offset) {
    unsigned char page[kPage] = {};
    put32(page, freeList);
    writeAt(offset, page, kPage);
    cache.erase(offset);
    freeList = offset;
    writeFreeList();
}

// --- tag list --------------------------------------------------------------------------------

CdxTag* CdxFileImpl::findLoaded(const std::string& name) {
    for (auto& tag : tags)
        if (tag->state_->name == name)
            return tag.get();
    return nullptr;
}

// Tags keep their objects across reloads while name and header stay, so callers' references
// stay good; the others are marked removed and kept until the file closes.
void CdxFileImpl::loadTags() {
    // The directory tag is created once with its header at 0 and reused across reloads.
    if (!directory) {
        auto state = std::make_unique<CdxTagState>();
        state->header = 0;
        directory.reset(new CdxTag(this, std::move(state)));
    }
    CdxTagState& dir = *directory->state_;
    readTagHeader(dir);
    dir.keyType = CdxKeyType::Character;
    // Each directory entry's key is a tag name and its record number is that tag's header offset;
    // sorting by offset fixes the tags' positions.
    std::vector<CdxEntry> list = walk(dir);
    std::sort(list.begin(), list.end(),
              [](const CdxEntry& a, const CdxEntry& b) { return a.recno < b.recno; });
    std::vector<std::unique_ptr<CdxTag>> next;
    for (const CdxEntry& e : list) {
        std::string name = upperName(e.key);
        std::unique_ptr<CdxTag> tag;
        // A reused tag is moved out, leaving null, so the removal loop below skips it.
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

} // namespace xbase
