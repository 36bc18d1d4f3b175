/*
 * Public face of the compound index. CdxFile and CdxTag forward each call to the shared
 * CdxFileImpl inside a Guard, which holds the file lock for that one call: shared for reads, write
 * for changes. Each tag keeps a pointer to the impl and owns its own CdxTagState. Every tag
 * operation first checks that its state has not been removed. create writes an empty image beside
 * the target and renames it into place, then opens it like any existing file.
 */
#include "xbase/cdx_file_impl.h"

#include <cctype>

namespace xbase {

using namespace cdx;

CdxDamaged::CdxDamaged(const std::string& file, const std::string& tag, const std::string& detail)
    : Error("index damaged: " + file + ", tag " + tag + ": " + detail), file_(file), tag_(tag) {}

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
    // Names compare exactly, so any name other than an empty one or "MACHINE" counts as an order
    // this code cannot seek in.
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
    // Nodes are decoded with the pad byte the key type selects, so cached nodes may hold tails
    // filled with the old pad; the cache of every tag is dropped, but only when the type really
    // changes.
    if (state_->keyType != type)
        file_->cache.clear();
    state_->keyType = type;
    state_->keyTypeSet = true;
}

bool CdxTag::insert(std::string_view key, std::uint32_t recno) {
    // The lock is taken before the removed check, so a tag dropped by another call cannot slip
    // between the check and the change.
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
    // A probe of another length can never equal a stored key, so this answers without touching the
    // tree.
    if (key.size() != state_->keyLength)
        return false;
    // A lower-bound descent without clamping leaves the path empty when the pair sorts after every
    // entry; otherwise the last step is the first pair not before (key, recno), and only an exact
    // match there means present.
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
    // Key order is checked only for machine-order tags; other collations get the structural checks
    // alone.
    return file_->checkTree(*state_, seekable());
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

bool validTagName(std::string_view name) {
    // For example, "_A1" passes, while "1ABC" and an 11-character name fail when kNameLength is
    // 10.
    if (name.empty() || name.size() > kNameLength)
        return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::vector<unsigned char> emptyFileImage() {
    // A header followed by one page, which holds an empty root leaf for the tag directory, whose
    // keys are tag names.
    std::vector<unsigned char> image(kHeaderSize + kPage, 0);
    unsigned char* h = image.data();
    // The first header field is set to kHeaderSize, the offset where the root leaf below is
    // encoded.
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
    // The back pointer lets CdxTag::file() hand out the public object; it is set before any Guard
    // runs.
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
    // Taking and releasing the lock once makes the outermost acquire sync with the file now, so a
    // file that cannot be read fails here and the new object is destroyed.
    Guard g(*file->impl_, false);
    return file;
}

std::unique_ptr<CdxFile> CdxFile::create(const std::filesystem::path& path, Mode mode) {
    std::vector<unsigned char> image = emptyFileImage();
    // Written beside and renamed into place: an old file is replaced whole or not at all.
    std::filesystem::path temp = path;
    temp += ".tmp";
    // The temp file is opened with Create::New, so a leftover from an earlier failed attempt is
    // removed first.
    os::removeFile(temp);
    try {
        os::File file(temp, os::File::Access::ReadWrite, os::File::Create::New);
        file.writeAt(0, image.data(), image.size());
        // Synced before the rename, so the name never points at a file whose contents are not yet
        // on disk.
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
    // upperName drops case and trailing blanks, so "cust " and "CUST" find the same tag.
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
    // The whole spec is checked before any lock is taken or any key is sorted.
    if (specEntry.keyLength == 0 || specEntry.keyLength > kMaxKeyLength)
        throw Error("index " + impl_->fileName + ", tag " + name + ": key length " +
                    std::to_string(specEntry.keyLength) + " out of range (1 to 240)");
    if (keys.keyLength() != specEntry.keyLength)
        throw Error("index " + impl_->fileName + ", tag " + name + ": keys of the wrong length");
    if (specEntry.expression.empty())
        throw Error("index " + impl_->fileName + ", tag " + name + ": no key expression");
    // Sorting first puts equal keys side by side with the lowest record number first, which is the
    // one keepFirstOfEqualKeys keeps.
    keys.sort(specEntry.descending);
    if (specEntry.unique)
        keys.keepFirstOfEqualKeys();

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
    // The write lock is taken only here; validation and sorting touch no file state.
    Guard g(*impl_, true);
    return impl_->addTag(std::move(state), keys, progress);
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
    // Destructors must not throw, so a failed release is swallowed here, unlike in Guard.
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

void CdxFile::setChangeCounter(std::uint32_t value) {
    Guard g(*impl_, true);
    impl_->counter = value;
    unsigned char b[4];
    cdx::put32(b, value);
    // Written straight to the counter field at offset 8 of the header, so the new value is on disk
    // before the lock is released.
    impl_->file.writeAt(8, b, 4);
    // Bumping the generation invalidates cursor places and cached leaf counts taken under the old
    // value.
    ++impl_->generation;
}

void CdxFile::flush() {
    // No Guard is taken, so this only syncs the open handle and takes no lock.
    impl_->file.sync();
}

} // namespace xbase
