#pragma once

#include "core/audiometry/test_row.h"
#include "core/data/schema.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace zentora {

// A failure of the table layer (missing or damaged file, refused lock, bad expression), with a
// message a user can act on.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// An xBase condition compiled once against a table's fields and tested on the table's current
// row, as the lists select rows. Build its text with ConditionLiteral/ConditionNumber so that a
// user's value reaches it only as data. Valid while the table stays open.
class RowCondition {
public:
    RowCondition(); // always true
    bool holds() const;
    const QString& text() const;

private:
    friend class DataTable;
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// A literal standing for `text` exactly, whatever quotes or brackets it holds.
QString ConditionLiteral(const QString& text);
// A number in plain decimal (negative in parentheses).
QString ConditionNumber(double value);

// Where a field lies in the record, for writers that copy many rows without a lookup per value.
struct StoredField {
    int offset = -1;
    int length = 0;
    char type = 0; // 'C', 'D', 'N', ...
    bool isValid() const { return offset >= 0; }
};

// Progress of a long operation: done out of total.
using DataProgress = std::function<void(qint64 done, qint64 total)>;

// One table object of the data module: a cursor on a table file of the data folder with its
// compound index. Windows position, edit and filter it; grids bind to it through TableModel.
// Character fields are read and written as text (the files hold Windows-1252); field names
// match without regard to case.
class DataTable : public QObject, public TestRow {
    Q_OBJECT
public:
    DataTable(TableId id, const QString& objectName, QObject* parent = nullptr);
    ~DataTable() override;

    const TableSpec& specEntry() const { return *spec_; }
    TableId id() const { return spec_->id; }

    // Where the file is: the folder and a file name that matches without regard to case.
    void setFolder(const QString& folder) { folder_ = folder; }
    const QString& folder() const { return folder_; }
    // The scratch table object points itself at any table of the data folder.
    void setTable(TableId id, const QString& fileName = QString());
    const QString& fileName() const { return fileName_; }
    QString filePath() const;

    enum class Access { Shared, Exclusive };
    void setAccess(Access access) { access_ = access; }
    Access access() const { return access_; }
    // Full: each posted change is synced to disk before the post returns.
    void setFullCommit(bool full);
    bool fullCommit() const { return fullCommit_; }

    // Opens with the access and commit level set, and the compound index when the table has
    // one. Throws DataError.
    void open();
    void close();
    bool isOpen() const;
    // Bumped by every open and close: models bound to the table reset on it.
    quint64 generation() const { return generation_; }

    // Index tags: position 1 is the first tag of the file; 0 is record order.
    int tagCount() const;
    QStringList tagNames() const;
    void setActiveTag(const QString& name);
    void setActiveTagPosition(int position);
    QString activeTag() const;
    int activeTagPosition() const;
    // Scope on the active tag by key prefix ("Y" to "Y" keeps the keys beginning with "Y").
    void setScope(const QString& top, const QString& bottom);
    void clearScope();
    bool hasScope() const;
    // Rows in the active scope (keys counted on the index), or visible records without a tag.
    qint64 countInScope() const;

    // An xBase condition; rows where it is not true are skipped. Throws DataError.
    void setFilter(const QString& expression);
    void setFilter(const QString& description, std::function<bool(const DataTable&)> predicate);
    void clearFilter();
    QString filter() const;
    void setShowDeleted(bool show);
    bool showDeleted() const;

    // Movement in the active order with scope and filter applied.
    void first();
    void last();
    void next();
    void prior();
    void skip(int count);
    bool eof() const;
    bool bof() const;
    bool isEmpty();
    quint32 recNo() const;
    // Goes to a record by number, whatever the order, scope or filter.
    void goTo(quint32 recno);
    // Records in the file, deleted-marked ones included.
    quint32 recordCount() const;
    // Keeps the index's read lock for a walk over many rows while the result lives (nothing
    // when the table has no index).
    std::shared_ptr<void> holdIndexRead() const;
    // Rows counted on the active order without walking them: possible while no filter hides
    // rows and deleted rows show. Then countedRows() is the number of rows, position() the
    // current row's (0 for the first; none off a row) and goToPosition() moves to a row; each
    // costs the same wherever the row lies.
    bool positionsCounted() const;
    qint64 countedRows() const;
    std::optional<qint64> position() const;
    bool goToPosition(qint64 position);
    // Seeks the key on the active tag; soft lands on the next key when none begins with it.
    bool seek(const QString& key, bool soft = false);
    // Stands on the last row before where the key (stored bytes) would go on the active tag;
    // false, at the end, when there is none. Rows past it are not read.
    bool seekBefore(std::string_view storedKey);
    bool found() const;

    // The current record.
    bool isDeleted() const;
    QString text(const QString& field) const override;
    double number(const QString& field) const override;
    QDate date(const QString& field) const override;
    QString memo(const QString& field) const;
    QByteArray memoBytes(const QString& field) const;
    int fieldIndex(const QString& field) const;

    // Compiles an xBase condition against this table's fields. Throws DataError.
    RowCondition compileCondition(const QString& expression) const;
    // The place of a stored field; throws DataError when the table has no such field.
    StoredField storedField(const QString& field) const;
    // The field's bytes in the current record as the file holds them (Windows-1252 text,
    // blank-padded; dates YYYYMMDD), valid until the cursor moves.
    std::string_view storedBytes(const StoredField& field) const;

    // Calculated fields read like stored ones; the data module defines them.
    void addCalculatedField(const QString& name, int width, std::function<QString()> compute);
    bool isCalculated(const QString& field) const;

    // Changes. edit/append lock the record; post writes it and releases the lock.
    bool isEditing() const override;
    void append();
    void edit();
    void post();
    void cancel();
    void setText(const QString& field, const QString& value) override;
    void setNumber(const QString& field, double value) override;
    void setDate(const QString& field, const QDate& value) override;
    void setMemo(const QString& field, const QString& value);
    void setMemoBytes(const QString& field, const QByteArray& value);
    void deleteRecord();
    void recall();

    // Locks: false when another workstation holds it.
    bool lockRecord();
    void unlockAll();
    bool lockFile();
    // Writes everything through to the disk.
    void commit();

    // Needs an exclusive open. Removes the deleted-marked records for good.
    void pack(const DataProgress& progress = {});
    // Builds one tag of the compound index (creating the file when missing).
    void createTag(const QString& name, const QString& expression,
                   const DataProgress& progress = {});
    // Builds every tag of the table's shape in one pass into a new index file beside the old
    // one, which it replaces only once complete: a failure or a crash leaves the old file.
    // Needs an exclusive open.
    void rebuildIndex(const DataProgress& progress = {});
    // Problems found checking every tag against the table; empty when sound.
    QStringList checkIndex();
    // The same for the trees alone (chains, order, record numbers), without reading the table:
    // quick enough for every start-up.
    QStringList checkIndexTrees();
    QString indexDamage() const;

signals:
    // Rows changed: a post, delete mark, append, pack, filter, scope, tag or open/close.
    void changed();
    // A movement or change found the index damaged; it stays refused until rebuilt.
    void indexDamaged(const QString& message);

private:
    struct Engine;
    Engine& engine() const;
    void notify();
    int requireField(const QString& field) const;
    template <typename F> auto guarded(const char* what, F&& body) const -> decltype(body());

    const TableSpec* spec_;
    QString folder_;
    QString fileName_;
    Access access_ = Access::Shared;
    bool fullCommit_ = true;
    quint64 generation_ = 0;
    struct Calculated {
        QString name;
        int width;
        std::function<QString()> compute;
    };
    std::vector<Calculated> calculated_;
    std::unique_ptr<Engine> engine_;
};

// The file of a folder whose name matches without regard to case, or folder/name when none.
QString ResolveDataFile(const QString& folder, const QString& name);

} // namespace zentora
