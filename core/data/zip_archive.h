#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zentora {

// A failure of the archive work, with the reason a user can act on and a short class name for
// the session log ("ArchiveDamaged", "WrongPassword", ...).
class ArchiveError : public std::runtime_error {
public:
    ArchiveError(const QString& message, QString errorClass)
        : std::runtime_error(message.toStdString()), message_(message),
          errorClass_(std::move(errorClass)) {}
    const QString& message() const { return message_; }
    const QString& errorClass() const { return errorClass_; }

private:
    QString message_;
    QString errorClass_;
};

// What the archive work shows while it runs. Every method has a quiet default.
class ArchiveObserver {
public:
    virtual ~ArchiveObserver() = default;
    // A file begins ("Backup - " / "Restore - " + name in the window's list).
    virtual void fileStarted(const QString& name) { Q_UNUSED(name); }
    virtual void fileProgress(qint64 done, qint64 total) {
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
    virtual void totalProgress(qint64 done, qint64 total) {
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
    // A restored file has taken its place in the data folder.
    virtual void fileMoved(const QString& name) { Q_UNUSED(name); }
    // True stops the work at the next file or block.
    virtual bool cancelled() { return false; }
};

// Puts `from` in the place of `to` in one rename, so that `to` stays whole until the new file
// replaces it. False when the rename fails (both files stay).
bool ReplaceFileWith(const QString& from, const QString& to);

// Writes the named files of `folder` (names stored without paths, in the order given) into a new
// zip archive at `path`, deflated, each encrypted with AES-256 when a password is given. The
// archive replaces `path` only when it is complete. Throws ArchiveError.
void WriteZipArchive(const QString& path, const QString& folder, const QStringList& names,
                     const QString& password, ArchiveObserver& observer);

// Reads a plain (single-file) zip archive. Opening checks the directory against the entries;
// extracting checks each entry's size and checksum (or its AES authentication).
class ZipReader {
public:
    struct Entry {
        QString name;
        qint64 size = 0;
        quint32 crc = 0;
        bool encrypted = false;
        bool isFolder = false;
        bool isLink = false;
        QDateTime modified;
    };

    // Throws ArchiveError ("ArchiveDamaged") when the file is not a sound zip archive.
    explicit ZipReader(const QString& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    bool anyEncrypted() const;

    // Writes entry `index` to `target` (created or truncated) and syncs it to the disk. Throws
    // ArchiveError: "PasswordNeeded", "WrongPassword", "ArchiveDamaged" (checksum, size), or
    // "WriteFailed".
    void extract(size_t index, const QString& target, const QString& password,
                 ArchiveObserver& observer, const std::function<void(qint64)>& progressed = {});

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString path_;
    std::vector<Entry> entries_;
};

} // namespace zentora
