/*
 * Cuts one zip archive into a spanned set of size-limited pieces, and joins such a set back into
 * one archive. To split, findEnd and parseCentral read the end record and central directory, and
 * entries are copied in local-offset order through PieceWriter. Each central record then gets the
 * disk number and in-piece offset where its entry landed, and the central directory and end record
 * follow. To join, the pieces are concatenated while each piece's starting offset in the output is
 * recorded. Every central record and the end record are then rewritten to disk 0 with absolute
 * offsets.
 */
#include "core/data/split_zip.h"

#include "core/data/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zentora {

namespace {

// Signatures are compared with get32 results, so they match the little-endian words as the bytes
// appear on disk.
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kSpanSignature = 0x08074b50;
// Fixed lengths of the local header, central record and end record, before their variable-length
// name, extra and comment fields.
constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
constexpr int kEndSize = 22;
// Reads during copying go in chunks of at most 1048576 bytes.
constexpr qint64 kCopyChunk = 1 << 20;

// Little-endian: bytes 0x50 then 0x4b give 0x4b50. There is no bounds check, so `at + 1` must lie
// inside the array.
quint16 get16(const QByteArray& b, qsizetype at) {
    return static_cast<quint16>(static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8);
}

quint32 get32(const QByteArray& b, qsizetype at) {
    return static_cast<quint32>(get16(b, at)) | static_cast<quint32>(get16(b, at + 2)) << 16;
}

// Writes the low byte first and keeps only the low 16 bits of `v`; the caller must have sized the
// array to hold both bytes.
void put16(QByteArray& b, qsizetype at, quint32 v) {
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

void put32(QByteArray& b, qsizetype at, quint32 v) {
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The message names only the file's name, not its folder, and the call never returns.
[[noreturn]] void damaged(const QString& path, const QString& what) {
    throw SplitZipError(fileName(path) + QStringLiteral(" is damaged: ") + what);
}

// A failed seek and a short read both report truncation, so callers can pass offsets taken
// straight from archive fields.
QByteArray readAt(QFile& file, qint64 offset, qint64 length) {
    if (!file.seek(offset))
        damaged(file.fileName(), QStringLiteral("it ends too early"));
    QByteArray bytes = file.read(length);
    if (bytes.size() != length)
        damaged(file.fileName(), QStringLiteral("it ends too early"));
    return bytes;
}

void openOrThrow(QFile& file, QIODevice::OpenMode mode) {
    if (!file.open(mode))
        throw SplitZipError(QStringLiteral("Cannot open ") + file.fileName() +
                            QStringLiteral(": ") + file.errorString());
}

void writeOrThrow(QFile& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw SplitZipError(QStringLiteral("Cannot write ") + file.fileName() +
                            QStringLiteral(": ") + file.errorString());
}

// Writes the file's bytes to the disk before it is renamed into its final name.
void syncFile(QFile& file) {
    file.flush();
#ifdef Q_OS_UNIX
    ::fsync(file.handle());
#endif
}

// The end-of-central-directory record of an archive, found from the end of the file.
struct EndRecord {
    // Offset of the record from the start of the whole file; -1 until a record is found.
    qint64 position = -1;
    quint16 thisDisk = 0;
    quint16 centralDisk = 0;
    // Number of central records on this disk, as opposed to `entries`, which counts the whole
    // archive.
    quint16 entriesHere = 0;
    quint16 entries = 0;
    quint32 centralSize = 0;
    quint32 centralOffset = 0;
    QByteArray raw; // the record with its comment
};

// Scans backwards over at most the last 22 + 65535 bytes, because the comment length is 16 bits. A
// candidate counts only if its comment reaches exactly to the end of the file. For example, in a
// 1000-byte file with a 10-byte comment, the record sits at 968, because 968 + 22 + 10 = 1000.
EndRecord findEnd(QFile& file) {
    const qint64 size = file.size();
    if (size < kEndSize)
        damaged(file.fileName(), QStringLiteral("it holds no zip end record (truncated?)"));
    const qint64 tail = std::min<qint64>(size, kEndSize + 0xffff);
    const QByteArray bytes = readAt(file, size - tail, tail);
    for (qsizetype at = bytes.size() - kEndSize; at >= 0; --at) {
        if (get32(bytes, at) != kEndSignature)
            continue;
        const quint16 commentLength = get16(bytes, at + 20);
        if (at + kEndSize + commentLength != bytes.size())
            continue;
        EndRecord end;
        end.position = size - tail + at;
        end.thisDisk = get16(bytes, at + 4);
        end.centralDisk = get16(bytes, at + 6);
        end.entriesHere = get16(bytes, at + 8);
        end.entries = get16(bytes, at + 10);
        end.centralSize = get32(bytes, at + 12);
        end.centralOffset = get32(bytes, at + 16);
        end.raw = bytes.mid(at);
        // A Zip64 locator sits immediately before the end record, and its presence means 32-bit
        // fields cannot describe the archive.
        if (at >= 20 && get32(bytes, at - 20) == kZip64LocatorSignature)
            throw SplitZipError(fileName(file.fileName()) +
                                QStringLiteral(" is too large to be split into disk pieces"));
        return end;
    }
    // Reached when no candidate's comment length lines up with the end of the file.
    damaged(file.fileName(), QStringLiteral("it holds no zip end record (truncated?)"));
}

struct CentralEntry {
    QByteArray raw;
    quint32 localOffset = 0;
};

// Walks the records back to back. Each is 46 bytes plus the name, extra and comment lengths at
// offsets 28, 30 and 32. Parsing stops at the first position without a central signature, so the
// final check catches stray bytes as well as a wrong count.
std::vector<CentralEntry> parseCentral(const QString& path, const QByteArray& central,
                                       int expected) {
    std::vector<CentralEntry> entries;
    qsizetype at = 0;
    while (at + kCentralHeaderSize <= central.size() && get32(central, at) == kCentralSignature) {
        const qsizetype length = kCentralHeaderSize + get16(central, at + 28) +
                                 get16(central, at + 30) + get16(central, at + 32);
        if (at + length > central.size())
            damaged(path, QStringLiteral("its central directory is cut short"));
        CentralEntry entry;
        entry.raw = central.mid(at, length);
        entry.localOffset = get32(central, at + 42);
        // The all-ones local offset or disk number marks values kept in Zip64 extra fields, which
        // this code cannot move.
        if (entry.localOffset == 0xffffffffu || get16(central, at + 34) == 0xffff)
            throw SplitZipError(fileName(path) +
                                QStringLiteral(" is too large to be split into disk pieces"));
        entries.push_back(std::move(entry));
        at += length;
    }
    if (static_cast<int>(entries.size()) != expected || at != central.size())
        damaged(path, QStringLiteral("its central directory does not match its end record"));
    return entries;
}

// Writes a stream of bytes as pieces of at most `limit` bytes, opening the next piece only
// when more bytes come. Each piece is written under a temporary name. Pieces for separate disks
// take their final name as soon as they are complete; pieces that share one folder take theirs
// together at the end, so that a failed run never leaves a mixed set.
class PieceWriter {
public:
    // A callback marks the pieces as going to separate disks, which changes when pieces are
    // renamed.
    PieceWriter(QString folder, QString zipName, qint64 limit, NextPiece beforePiece)
        : folder_(std::move(folder)), zipName_(std::move(zipName)), limit_(limit),
          beforePiece_(std::move(beforePiece)), separateDisks_(static_cast<bool>(beforePiece_)) {}
    // Without finish, the temporary names still listed are removed. Pieces already renamed no
    // longer exist under those names, so they stay.
    ~PieceWriter() {
        if (out_.isOpen())
            out_.close();
        if (!finished_)
            for (const QString& part : parts_)
                QFile::remove(part);
    }

    int disk() const { return disk_; }
    qint64 position() const { return position_; }

    // Moves to a new piece unless `length` bytes still fit in this one.
    void keepTogether(qint64 length) {
        // Example with limit 65536: at position 65500, a 50-byte header moves to a new piece. A
        // length larger than the whole limit still just starts a fresh piece and then spills over.
        if (!out_.isOpen() || position_ + length > limit_)
            nextPiece();
    }

    // Fills each piece to exactly the limit before opening the next. At position 65000 of 65536,
    // 2000 bytes put 536 here and 1464 in the next piece.
    void write(const QByteArray& bytes) {
        qsizetype at = 0;
        while (at < bytes.size()) {
            if (!out_.isOpen() || position_ == limit_)
                nextPiece();
            const qint64 room = limit_ - position_;
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(room, bytes.size() - at));
            writeOrThrow(out_, bytes.mid(at, n));
            position_ += n;
            at += n;
        }
    }

    // The last piece becomes "NAME.zip". Returns the number of pieces.
    int finish() {
        closePiece();
        const int count = disk_ + 1;
        const QDir dir(folder_);
        if (separateDisks_) {
            place(parts_.last(), dir.filePath(zipName_));
        } else {
            // Without its last piece an old set cannot be mistaken for part of the new one.
            QFile::remove(dir.filePath(zipName_));
            for (int n = 1; n <= count; ++n)
                place(parts_[n - 1], dir.filePath(SplitPieceName(zipName_, n, count)));
        }
        finished_ = true;
        return count;
    }

private:
    // The finished piece is named as piece n of n + 1. SplitPieceName returns the numbered ".zNN"
    // form whenever n is below the count, so the final count need not be known yet.
    void nextPiece() {
        if (out_.isOpen()) {
            closePiece();
            if (separateDisks_)
                place(parts_.last(),
                      QDir(folder_).filePath(SplitPieceName(zipName_, disk_ + 1, disk_ + 2)));
        }
        ++disk_;
        // Disk numbers go into 16-bit fields, which caps the zero-based index at 0xfffe.
        if (disk_ > 0xfffe)
            throw SplitZipError(QStringLiteral("The archive needs too many pieces"));
        // The callback is asked only for piece 2 and up, before that piece's file is created.
        if (disk_ > 0 && beforePiece_ && !beforePiece_(disk_ + 1))
            throw SplitZipError(QStringLiteral("Cancelled at disk %1").arg(disk_ + 1));
        parts_ << QDir(folder_).filePath(zipName_ + QStringLiteral(".part%1").arg(disk_ + 1));
        out_.setFileName(parts_.last());
        openOrThrow(out_, QIODevice::WriteOnly | QIODevice::Truncate);
        position_ = 0;
        // The 4-byte span signature counts toward position_, so offsets recorded for disk 0 begin
        // at 4.
        if (disk_ == 0) {
            QByteArray signature(4, '\0');
            put32(signature, 0, kSpanSignature);
            writeOrThrow(out_, signature);
            position_ = 4;
        }
    }

    void closePiece() {
        syncFile(out_);
        out_.close();
    }

    static void place(const QString& part, const QString& target) {
        if (!ReplaceFileWith(part, target))
            throw SplitZipError(QStringLiteral("Cannot write ") + target);
    }

    QString folder_;
    QString zipName_;
    qint64 limit_;
    NextPiece beforePiece_;
    bool separateDisks_;
    QFile out_;
    QStringList parts_;
    int disk_ = -1;
    qint64 position_ = 0;
    bool finished_ = false;
};

// An empty read before `length` bytes arrive means the file is shorter than the archive fields
// claim.
void copyRange(QFile& from, qint64 offset, qint64 length,
               const std::function<void(QByteArray)>& to) {
    if (!from.seek(offset))
        damaged(from.fileName(), QStringLiteral("it ends too early"));
    while (length > 0) {
        const QByteArray chunk = from.read(std::min(length, kCopyChunk));
        if (chunk.isEmpty())
            damaged(from.fileName(), QStringLiteral("it ends too early"));
        to(chunk);
        length -= chunk.size();
    }
}

// Copies from `skip` to the end of the file at `path`.
void appendFile(QFile& out, const QString& path, qint64 skip) {
    QFile in(path);
    openOrThrow(in, QIODevice::ReadOnly);
    copyRange(in, skip, in.size() - skip,
              [&](const QByteArray& chunk) { writeOrThrow(out, chunk); });
}

} // namespace

// "backup.zip" with n = 3 and count = 12 gives "backup.z03", and n = 100 gives "backup.z100",
// since the width of 2 is only a minimum. A name without ".zip" keeps its whole stem.
QString SplitPieceName(const QString& zipName, int n, int count) {
    if (n >= count)
        return zipName;
    QString stem = zipName;
    if (stem.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        stem.chop(4);
    return stem + QStringLiteral(".z%1").arg(n, 2, 10, QChar(u'0'));
}

int WriteSplitArchive(const QString& single, const QString& folder, const QString& zipName,
                      qint64 pieceSize, const NextPiece& beforePiece) {
    // Limits below kMinimumPieceSize are raised to it.
    pieceSize = std::max(pieceSize, kMinimumPieceSize);
    QFile in(single);
    openOrThrow(in, QIODevice::ReadOnly);
    // An archive of exactly pieceSize bytes or less is copied unchanged, with no span signature.
    if (in.size() <= pieceSize) {
        in.close();
        const QString target = QDir(folder).filePath(zipName);
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(single, part))
            throw SplitZipError(QStringLiteral("Cannot write ") + target);
        QFile written(part);
        // If reopening fails, the sync is skipped and the copy is still renamed.
        if (written.open(QIODevice::ReadWrite))
            syncFile(written);
        if (!ReplaceFileWith(part, target))
            throw SplitZipError(QStringLiteral("Cannot write ") + target);
        return 1;
    }

    const EndRecord end = findEnd(in);
    // A nonzero disk number in the end record means the input is itself a piece of a spanned set.
    if (end.thisDisk != 0)
        damaged(single, QStringLiteral("it is already split"));
    // Central records in the archive's order; entries are written in file order.
    auto central =
        parseCentral(single, readAt(in, end.centralOffset, end.centralSize), end.entries);
    // Pointers let the entries be copied in file order while the records stay in directory order.
    // Each entry's span runs to the next local offset, and the last one to the central directory.
    // With offsets 0 and 500 and the central directory at 1200, the spans are 500 and 700 bytes.
    // Two entries at one offset fail the overlap check.
    std::vector<CentralEntry*> byOffset;
    for (auto& record : central)
        byOffset.push_back(&record);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const auto* a, const auto* b) { return a->localOffset < b->localOffset; });

    PieceWriter writer(folder, zipName, pieceSize, beforePiece);
    for (size_t i = 0; i < byOffset.size(); ++i) {
        const qint64 start = byOffset[i]->localOffset;
        const qint64 stop =
            i + 1 < byOffset.size() ? byOffset[i + 1]->localOffset : end.centralOffset;
        const QByteArray local = readAt(in, start, kLocalHeaderSize);
        if (get32(local, 0) != kLocalSignature)
            damaged(single, QStringLiteral("an entry has no local header"));
        // Local header length is 30 bytes plus the name length at offset 26 and the extra length
        // at offset 28.
        const qint64 headerSize = kLocalHeaderSize + get16(local, 26) + get16(local, 28);
        if (stop < start + headerSize)
            damaged(single, QStringLiteral("entries overlap"));
        // A header never straddles two pieces; file data may.
        writer.keepTogether(headerSize);
        // Disk and position are read after keepTogether, so they name where the header actually
        // begins. The patch goes into `central` through the pointer.
        put16(byOffset[i]->raw, 34, static_cast<quint32>(writer.disk()));
        put32(byOffset[i]->raw, 42, static_cast<quint32>(writer.position()));
        copyRange(in, start, stop - start, [&](const QByteArray& chunk) { writer.write(chunk); });
    }

    int centralDisk = -1;
    qint64 centralOffset = 0;
    std::vector<int> recordDisk;
    // Each record stays whole within one piece. The first record fixes the directory's starting
    // disk and offset, and recordDisk tallies records per disk.
    for (const auto& record : central) {
        writer.keepTogether(record.raw.size());
        if (centralDisk < 0) {
            centralDisk = writer.disk();
            centralOffset = writer.position();
        }
        recordDisk.push_back(writer.disk());
        writer.write(record.raw);
    }
    QByteArray record = end.raw;
    writer.keepTogether(record.size());
    const int lastDisk = writer.disk();
    // With no central records, the directory is empty and is placed where the end record starts.
    if (centralDisk < 0) {
        centralDisk = lastDisk;
        centralOffset = writer.position();
    }
    // Field 8 needs the number of records on the final disk. The total count at 10 and the
    // directory size at 12 keep their original values.
    const auto onLastDisk = std::count(recordDisk.begin(), recordDisk.end(), lastDisk);
    put16(record, 4, static_cast<quint32>(lastDisk));
    put16(record, 6, static_cast<quint32>(centralDisk));
    put16(record, 8, static_cast<quint32>(onLastDisk));
    put32(record, 16, static_cast<quint32>(centralOffset));
    writer.write(record);
    return writer.finish();
}

// A plain zip has disk number 0, which gives 1.
int SplitPieceCount(const QString& lastPiece) {
    QFile in(lastPiece);
    openOrThrow(in, QIODevice::ReadOnly);
    return findEnd(in).thisDisk + 1;
}

void JoinSplitArchive(const QString& folder, const QString& zipName, const QString& joined,
                      const NextPiece& missing) {
    const QString lastPath = QDir(folder).filePath(zipName);
    if (!QFileInfo::exists(lastPath))
        throw SplitZipError(QStringLiteral("Missing ") + lastPath);
    EndRecord end;
    {
        QFile last(lastPath);
        openOrThrow(last, QIODevice::ReadOnly);
        end = findEnd(last);
    }
    // The output is truncated before the pieces are checked, so a failed join leaves a partial
    // file at `joined`.
    const int count = end.thisDisk + 1;
    QFile out(joined);
    openOrThrow(out, QIODevice::WriteOnly | QIODevice::Truncate);
    if (count == 1) {
        appendFile(out, lastPath, 0);
        syncFile(out);
        return;
    }

    // The last piece is read first: on removable disks it goes away when disk 1 comes in.
    const QString lastCopy = joined + QStringLiteral(".last");
    QFile::remove(lastCopy);
    if (!QFile::copy(lastPath, lastCopy))
        throw SplitZipError(QStringLiteral("Cannot read ") + lastPath);
    // The guard deletes the temporary copy on every exit, including a thrown error.
    struct Removal {
        QString path;
        ~Removal() { QFile::remove(path); }
    } removeLastCopy{lastCopy};

    // base[d] is the output offset that corresponds to offset 0 within piece d. Disk 0's signature
    // is skipped, so its base is -4, and an entry recorded at offset 4 lands at output offset 0.
    std::vector<qint64> base(static_cast<size_t>(count), 0);
    qint64 written = 0;
    for (int n = 1; n < count; ++n) {
        const QString piecePath = QDir(folder).filePath(SplitPieceName(zipName, n, count));
        // Asks the callback again after each swap until the file appears. Without a callback, the
        // join stops at the first missing piece.
        while (!QFileInfo::exists(piecePath)) {
            if (!missing || !missing(n))
                throw SplitZipError(QStringLiteral("Missing piece %1 of %2: ").arg(n).arg(count) +
                                    SplitPieceName(zipName, n, count));
        }
        qint64 skip = 0;
        // Only the first piece is checked for the span signature. A set without it is copied
        // whole, with skip 0.
        if (n == 1) {
            QFile first(piecePath);
            openOrThrow(first, QIODevice::ReadOnly);
            const QByteArray head = first.read(4);
            if (head.size() == 4 && get32(head, 0) == kSpanSignature)
                skip = 4;
        }
        base[static_cast<size_t>(n - 1)] = written - skip;
        appendFile(out, piecePath, skip);
        written = out.pos();
    }
    base[static_cast<size_t>(count - 1)] = written;
    appendFile(out, lastCopy, 0);
    const qint64 total = out.pos();
    syncFile(out);
    out.close();

    // Checked before base is indexed with this disk number.
    if (end.centralDisk >= count)
        damaged(lastPath, QStringLiteral("its end record names a piece that is not in the set"));
    const qint64 centralStart = base[end.centralDisk] + end.centralOffset;
    openOrThrow(out, QIODevice::ReadWrite);
    if (centralStart + end.centralSize > total)
        damaged(lastPath, QStringLiteral("its central directory lies beyond the pieces"));
    QByteArray central = readAt(out, centralStart, end.centralSize);
    auto entries = parseCentral(lastPath, central, end.entries);
    QByteArray rewritten;
    // Only fixed-size fields change, so `rewritten` keeps the directory's length and can overwrite
    // it in place.
    for (auto& entry : entries) {
        const quint16 disk = get16(entry.raw, 34);
        if (disk >= count)
            damaged(lastPath, QStringLiteral("an entry names a piece that is not in the set"));
        const qint64 offset = base[disk] + entry.localOffset;
        // A local signature at the computed offset shows that the piece order and sizes agree with
        // the directory.
        const QByteArray local = readAt(out, offset, 4);
        if (get32(local, 0) != kLocalSignature)
            damaged(lastPath, QStringLiteral("an entry does not start where the directory says "
                                             "(a piece is from another set?)"));
        put16(entry.raw, 34, 0);
        put32(entry.raw, 42, static_cast<quint32>(offset));
        rewritten += entry.raw;
    }
    out.seek(centralStart);
    writeOrThrow(out, rewritten);
    // After joining, everything is on disk 0, and the last disk holds every entry. The directory
    // size field needs no change.
    QByteArray record = end.raw;
    put16(record, 4, 0);
    put16(record, 6, 0);
    put16(record, 8, end.entries);
    put32(record, 16, static_cast<quint32>(centralStart));
    // The end record's position counts from the start of the last piece.
    out.seek(base[static_cast<size_t>(count - 1)] + end.position);
    writeOrThrow(out, record);
    syncFile(out);
}

} // namespace zentora
