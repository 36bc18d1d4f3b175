/*
 * Writes and reads zip archives through libzip. WriteZipArchive registers each named file of a
 * folder as a callback source, whose callback feeds per-file and total progress to the
 * ArchiveObserver and fails reads once it reports a cancel. The archive is built at the path plus
 * ".part", synced, and renamed over the target only on success. ZipReader opens an archive with
 * consistency checks and lists its entries once. Its extract streams one entry through a 1 MiB
 * buffer into a file, mapping libzip password and read errors to ArchiveError kinds.
 */
#include "core/data/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zentora {

namespace {

// 1 MiB, the read size and buffer of extract.
constexpr qint64 kBlock = 1 << 20;
// libzip's own default is the slowest level (9); 6 is zlib's and Info-ZIP's balance, and the
// tables gain little from more.
constexpr zip_uint32_t kDeflateLevel = 6;

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Builds a libzip error from a bare code only to get its message, then releases it.
QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// On Unix the data is forced to disk before the close, so a file renamed into place afterwards is
// complete.
void syncAndClose(QFile& file) {
    file.flush();
#ifdef Q_OS_UNIX
    ::fsync(file.handle());
#endif
    file.close();
}

// The bytes of the whole backup, for the total gauge.
struct WriteRun {
    ArchiveObserver& observer;
    // The sum of file sizes taken as each source is registered.
    qint64 total = 0;
    qint64 done = 0;
};

// One file of the data folder as a libzip source: libzip reads it inside zip_close, so the
// per-file and total progress come from here.
struct FileSource {
    WriteRun* run = nullptr;
    QString name;
    QFile file;
    qint64 size = 0;
    qint64 read = 0;
    time_t modified = 0;
    zip_error_t error{};
};

zip_int64_t fileSourceCallback(void* state, void* data, zip_uint64_t length,
                               zip_source_cmd_t command) {
    auto* source = static_cast<FileSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (!source->file.open(QIODevice::ReadOnly)) {
            zip_error_set(&source->error, ZIP_ER_OPEN, ENOENT);
            return -1;
        }
        // libzip may open a source more than once; the bytes already counted are taken back, so
        // 300 bytes read before a reopen drop done by 300.
        source->run->done -= source->read; // a source opened again counts again
        source->read = 0;
        source->run->observer.fileStarted(source->name);
        return 0;
    case ZIP_SOURCE_READ: {
        // Checked before every read, so a cancel stops the write within one read.
        if (source->run->observer.cancelled()) {
            zip_error_set(&source->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        const qint64 n = source->file.read(static_cast<char*>(data), static_cast<qint64>(length));
        if (n < 0) {
            zip_error_set(&source->error, ZIP_ER_READ, EIO);
            return -1;
        }
        source->read += n;
        source->run->done += n;
        source->run->observer.fileProgress(source->read, source->size);
        source->run->observer.totalProgress(source->run->done, source->run->total);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        source->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        // Size and time come from the QFileInfo taken at registration, not from the open file.
        st->size = static_cast<zip_uint64_t>(source->size);
        st->mtime = source->modified;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        // Copies this source's error into libzip's buffer, which is how zip_close learns why a
        // read failed.
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        // Nothing to free: the FileSource objects belong to the sources vector in WriteZipArchive.
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of handled commands ends with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

int cancelCallback(zip_t*, void* state) {
    // A non-zero return makes libzip abandon zip_close.
    return static_cast<WriteRun*>(state)->observer.cancelled() ? 1 : 0;
}

[[noreturn]] void failWrite(zip_t* archive, const QString& path, const QString& why) {
    // Discarding drops the unwritten archive, and the .part file is removed before the error is
    // thrown.
    zip_discard(archive);
    QFile::remove(path);
    throw ArchiveError(why, QStringLiteral("WriteFailed"));
}

} // namespace

bool ReplaceFileWith(const QString& from, const QString& to) {
#ifdef Q_OS_UNIX
    // rename replaces an existing target in one step; elsewhere the target is removed first and
    // the part renamed after.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return QFile::remove(to) && QFile::rename(from, to);
#endif
}

void WriteZipArchive(const QString& path, const QString& folder, const QStringList& names,
                     const QString& password, ArchiveObserver& observer) {
    const QString part = path + QStringLiteral(".part");
    // A .part left by an earlier failed run is removed before zip_open creates it afresh.
    QFile::remove(part);
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw ArchiveError(QStringLiteral("Cannot create ") + path + QStringLiteral(": ") +
                               zipErrorText(code),
                           QStringLiteral("WriteFailed"));

    WriteRun run{observer};
    // unique_ptr keeps each FileSource at a fixed address as the vector grows, since libzip holds
    // that address as callback state until zip_close.
    std::vector<std::unique_ptr<FileSource>> sources;
    const QByteArray secret = password.toUtf8();
    for (const QString& name : names) {
        auto source = std::make_unique<FileSource>();
        source->run = &run;
        source->name = name;
        const QFileInfo info(QDir(folder).filePath(name));
        source->file.setFileName(info.filePath());
        source->size = info.size();
        source->modified = static_cast<time_t>(info.lastModified().toSecsSinceEpoch());
        zip_error_init(&source->error);
        run.total += source->size;
        zip_source_t* zs = zip_source_function(archive, fileSourceCallback, source.get());
        if (!zs)
            failWrite(archive, part, zipErrorText(zip_get_error(archive)));
        const zip_int64_t index =
            zip_file_add(archive, name.toUtf8().constData(), zs, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add did not take the source, so it is freed here before failing.
            zip_source_free(zs);
            failWrite(archive, part, zipErrorText(zip_get_error(archive)));
        }
        const auto at = static_cast<zip_uint64_t>(index);
        // Each entry is deflated at kDeflateLevel; a non-empty password adds AES-256 encryption
        // per entry.
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
            (!password.isEmpty() &&
             zip_file_set_encryption(archive, at, ZIP_EM_AES_256, secret.constData()) != 0))
            failWrite(archive, part, zipErrorText(zip_get_error(archive)));
        sources.push_back(std::move(source));
    }
    // Registered after every entry, so the cancel callback only acts during zip_close.
    zip_register_cancel_callback_with_state(archive, cancelCallback, nullptr, &run);

    if (zip_close(archive) != 0) {
        QString why = zipErrorText(zip_get_error(archive));
        // A source's own error is more telling than the archive's, so it replaces the text; with
        // several failing sources the last one wins.
        for (auto& source : sources)
            if (zip_error_code_zip(&source->error) != ZIP_ER_OK)
                why = source->name + QStringLiteral(": ") + zipErrorText(&source->error);
        // Read before discarding, so a cancel is reported as Cancelled rather than as a write
        // failure.
        const bool cancelled = observer.cancelled();
        zip_discard(archive);
        QFile::remove(part);
        if (cancelled)
            throw ArchiveError(QStringLiteral("Cancelled"), QStringLiteral("Cancelled"));
        throw ArchiveError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + why,
                           QStringLiteral("WriteFailed"));
    }
    for (auto& source : sources)
        zip_error_fini(&source->error);
    // The record is written at the .part path, so the sync and rename below treat it like any
    // other archive.
    if (names.isEmpty()) {
        // libzip writes no file for an empty archive; an empty archive is still an archive.
        QFile empty(part);
        if (empty.open(QIODevice::WriteOnly)) {
            QByteArray end(22, '\0');
            end[0] = 'P';
            end[1] = 'K';
            end[2] = 5;
            end[3] = 6;
            empty.write(end);
            empty.close();
        }
    }
    // Reopening the finished file gives a handle to fsync, since libzip has closed its own.
    QFile written(part);
    if (written.open(QIODevice::ReadWrite))
        syncAndClose(written);
    // The target is replaced only here, after the whole archive is written and synced.
    if (!ReplaceFileWith(part, path)) {
        QFile::remove(part);
        throw ArchiveError(QStringLiteral("Cannot write ") + path, QStringLiteral("WriteFailed"));
    }
}

struct ZipReader::Handle {
    zip_t* archive = nullptr;
    // Discard rather than close: the archive was opened read-only and has nothing to write.
    ~Handle() {
        if (archive)
            zip_discard(archive);
    }
};

// handle_ is built before the body runs, so when the body throws, its Handle destructor still
// discards the archive.
ZipReader::ZipReader(const QString& path) : handle_(std::make_unique<Handle>()), path_(path) {
    int code = 0;
    handle_->archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!handle_->archive)
        throw ArchiveError(QFileInfo(path).fileName() +
                               QStringLiteral(" is damaged or not a zip "
                                              "archive: ") +
                               zipErrorText(code),
                           QStringLiteral("ArchiveDamaged"));
    const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(handle_->archive, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            throw ArchiveError(QFileInfo(path).fileName() + QStringLiteral(" is damaged: ") +
                                   zipErrorText(zip_get_error(handle_->archive)),
                               QStringLiteral("ArchiveDamaged"));
        Entry entry;
        entry.name = QString::fromUtf8(st.name);
        entry.size = static_cast<qint64>(st.size);
        entry.crc = st.crc;
        // Set only when libzip reports an encryption method and that method is not none.
        entry.encrypted =
            (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
        entry.isFolder = entry.name.endsWith(u'/');
        if (st.valid & ZIP_STAT_MTIME)
            entry.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(handle_->archive, static_cast<zip_uint64_t>(i), 0,
                                             &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            entry.isLink = ((attributes >> 16) & 0170000u) == 0120000u;
        entries_.push_back(entry);
    }
}

ZipReader::~ZipReader() = default;

bool ZipReader::anyEncrypted() const {
    for (const auto& entry : entries_)
        if (entry.encrypted)
            return true;
    return false;
}

void ZipReader::extract(size_t index, const QString& target, const QString& password,
                        ArchiveObserver& observer, const std::function<void(qint64)>& progressed) {
    // at() throws std::out_of_range for an index past the entry list.
    const Entry& entry = entries_.at(index);
    const QByteArray secret = password.toUtf8();
    zip_file_t* in =
        entry.encrypted
            ? zip_fopen_index_encrypted(handle_->archive, index, 0,
                                        password.isEmpty() ? nullptr : secret.constData())
            : zip_fopen_index(handle_->archive, index, 0);
    if (!in) {
        const int code = zip_error_code_zip(zip_get_error(handle_->archive));
        // The archive-wide error is cleared so a later extract does not see this one.
        zip_error_clear(handle_->archive);
        if (code == ZIP_ER_NOPASSWD)
            throw ArchiveError(QStringLiteral("The archive is protected by a password"),
                               QStringLiteral("PasswordNeeded"));
        if (code == ZIP_ER_WRONGPASSWD)
            throw ArchiveError(QStringLiteral("Wrong password for this archive"),
                               QStringLiteral("WrongPassword"));
        throw ArchiveError(entry.name + QStringLiteral(": ") + zipErrorText(code),
                           QStringLiteral("ArchiveDamaged"));
    }
    // Closes the entry on every exit, including the throws below.
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{in};

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ArchiveError(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") +
                               out.errorString(),
                           QStringLiteral("WriteFailed"));
    QByteArray buffer(static_cast<qsizetype>(kBlock), Qt::Uninitialized);
    qint64 done = 0;
    observer.fileProgress(0, entry.size);
    for (;;) {
        // Checked before each block, so a cancel stops within one 1 MiB read.
        if (observer.cancelled())
            throw ArchiveError(QStringLiteral("Cancelled"), QStringLiteral("Cancelled"));
        const zip_int64_t n = zip_fread(in, buffer.data(), static_cast<zip_uint64_t>(kBlock));
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(in));
            if (code == ZIP_ER_WRONGPASSWD)
                throw ArchiveError(QStringLiteral("Wrong password for this archive"),
                                   QStringLiteral("WrongPassword"));
            throw ArchiveError(entry.name + QStringLiteral(" is damaged in the archive: ") +
                                   zipErrorText(zip_file_get_error(in)),
                               QStringLiteral("ArchiveDamaged"));
        }
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            throw ArchiveError(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") +
                                   out.errorString(),
                               QStringLiteral("WriteFailed"));
        done += n;
        observer.fileProgress(done, entry.size);
        // progressed gets each block's byte count, not the running total.
        if (progressed)
            progressed(n);
    }
    // A short read libzip did not report still counts as damage: 900 bytes of a 1000-byte entry
    // throws.
    if (done != entry.size)
        throw ArchiveError(entry.name + QStringLiteral(" is damaged in the archive: %1 bytes "
                                                       "instead of %2")
                                            .arg(done)
                                            .arg(entry.size),
                           QStringLiteral("ArchiveDamaged"));
    // The stored time is set before the sync and close.
    if (entry.modified.isValid())
        out.setFileTime(entry.modified, QFileDevice::FileModificationTime);
    syncAndClose(out);
}

} // namespace zentora
