#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace zentora {

// The standard split-zip form: pieces "NAME.z01", "NAME.z02", ... and the last one "NAME.zip",
// each at most a given size. The first piece begins with the spanning signature; every
// central-directory record names the piece (disk) that holds its entry and the offset within
// it. Info-ZIP reads it (`zip -s 0` joins it), and so does JoinSplitArchive. libzip writes and
// reads only whole archives, so splitting and joining work on its single file.

// The disk size of the archives the program writes across removable disks.
constexpr qint64 kDiskPieceSize = 1457600;
// The smallest piece the format allows.
constexpr qint64 kMinimumPieceSize = 65536;

class SplitZipError : public std::runtime_error {
public:
    explicit SplitZipError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The file name of piece n (1-based) of a set of `count`: "backup.z01" ... and "backup.zip".
QString SplitPieceName(const QString& zipName, int n, int count);

// Called before piece n (2 and up) is written or read; false stops the work.
using NextPiece = std::function<bool(int n)>;

// Writes the single archive at `single` as pieces of at most `pieceSize` bytes into `folder`
// under the names of SplitPieceName, each written under a temporary name first and renamed
// when complete. An archive that fits one piece is copied as the plain "NAME.zip". Returns the
// number of pieces. Throws SplitZipError (a damaged input, a refused next piece, a write that
// failed; pieces written so far stay).
int WriteSplitArchive(const QString& single, const QString& folder, const QString& zipName,
                      qint64 pieceSize, const NextPiece& beforePiece = {});

// How many pieces the archive whose last piece is `lastPiece` has: 1 for a plain zip. Throws
// SplitZipError when the file is no zip archive (missing end record: damaged or truncated).
int SplitPieceCount(const QString& lastPiece);

// Joins the set whose last piece is folder/zipName into one plain archive at `joined`. Piece n
// is looked for as folder/SplitPieceName(...); when it is missing, `missing(n)` may make it
// appear (a disk swap) and returns false to give up. Throws SplitZipError naming the problem.
void JoinSplitArchive(const QString& folder, const QString& zipName, const QString& joined,
                      const NextPiece& missing = {});

} // namespace zentora
