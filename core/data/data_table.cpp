/*
 * Wraps the xbase engine's table and its structural compound index behind DataTable, the Qt object
 * the program uses to read and edit records. Every engine call runs inside guarded, which turns
 * engine errors into DataError and reports a damaged index through indexDamaged; engine() throws
 * while the table is closed. Text crosses the boundary as Windows-1252 bytes. Opening, closing,
 * tag, scope and filter changes, post, delete, recall, pack and index builds emit changed through
 * notify, and open and close also step generation_. RowCondition holds an expression compiled
 * against an open table and tests it on the current record.
 */
#include "core/data/data_table.h"

#include "core/data/code_page.h"

#include "xbase/cdx_file.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"
#include "xbase/table_index.h"

#include <QDir>
#include <QFileInfo>

namespace zentora {

// engine_ is allocated in the constructor and is never null; a null table means closed. scoped
// records whether setScope is in effect, and close and any tag change reset it.
struct DataTable::Engine {
    std::unique_ptr<xbase::Table> table;
    std::shared_ptr<xbase::TableIndex> index;
    QString filterText;
    bool scoped = false;
};

namespace {

std::string bytes(const QString& text) {
    return toWindows1252(text);
}

QString fromBytes(const std::string& data) {
    return fromWindows1252(data);
}

xbase::TagDefinition tagDefinition(const QString& name, const QString& expression) {
    xbase::TagDefinition def;
    // Tag names are upper-cased, matching setActiveTag, which upper-cases the name it looks up.
    def.name = name.toUpper().toStdString();
    def.expression = expression.toStdString();
    return def;
}

xbase::CdxProgress cdxProgress(const DataProgress& progress) {
    // A null progress callback gives an empty engine callback; otherwise the counts are widened to
    // qint64 and passed on.
    if (!progress)
        return {};
    return [progress](std::size_t done, std::size_t total) {
        progress(static_cast<qint64>(done), static_cast<qint64>(total));
    };
}

} // namespace

struct RowCondition::Impl {
    QString text;
    std::optional<xbase::Expr> expr; // none: always true
    const xbase::Table* table = nullptr;
};

RowCondition::RowCondition() {
    // Every default RowCondition shares one immutable Impl with text ".T." and no expression, so
    // holds() returns true without touching any table.
    static const auto always = std::make_shared<const Impl>(Impl{QStringLiteral(".T."), {}, {}});
    impl_ = always;
}

bool RowCondition::holds() const {
    if (!impl_->expr)
        return true;
    try {
        // Evaluates against the table the condition was compiled for, on that table's current
        // record; engine errors become DataError.
        return impl_->expr->isTrue(*impl_->table);
    } catch (const xbase::Error& e) {
        throw DataError(QString::fromStdString(e.what()));
    }
}

const QString& RowCondition::text() const {
    return impl_->text;
}

QString ConditionLiteral(const QString& text) {
    // Quoting works on the Windows-1252 bytes the table stores, and the result is decoded back.
    return fromBytes(xbase::quoteLiteral(bytes(text)));
}

QString ConditionNumber(double value) {
    return QString::fromStdString(xbase::numberLiteral(value));
}

QString ResolveDataFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    // The exact name is tried first. Otherwise all files, hidden and system ones included, are
    // searched for a case-insensitive match, so "CTRL.DBF" finds "ctrl.dbf" on a case-sensitive
    // file system. With no match the plain path is returned, which can be used to create the file.
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const auto entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const auto& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

DataTable::DataTable(TableId id, const QString& objectName, QObject* parent)
    : QObject(parent), spec_(&TableSpecFor(id)), fileName_(spec_->fileName),
      engine_(std::make_unique<Engine>()) {
    setObjectName(objectName);
}

DataTable::~DataTable() = default;

template <typename F>
auto DataTable::guarded(const char* what, F&& body) const -> decltype(body()) {
    try {
        return body();
    } catch (const xbase::CdxDamaged& e) {
        Q_UNUSED(what);
        const QString message = QString::fromStdString(e.what());
        emit const_cast<DataTable*>(this)->indexDamaged(message);
        throw DataError(message);
    } catch (const xbase::Error& e) {
        Q_UNUSED(what);
        throw DataError(QString::fromStdString(e.what()));
    }
}

DataTable::Engine& DataTable::engine() const {
    // Throws a DataError naming the file while the table is closed, so every operation that goes
    // through here fails the same way.
    if (!engine_->table)
        throw DataError(QStringLiteral("The table %1 is not open").arg(fileName_));
    return *engine_;
}

void DataTable::notify() {
    emit changed();
}

void DataTable::setTable(TableId id, const QString& fileName) {
    // Closes first so the spec and file name never change under an open table; an empty file name
    // falls back to the spec's name.
    close();
    spec_ = &TableSpecFor(id);
    fileName_ = fileName.isEmpty() ? spec_->fileName : fileName;
}

QString DataTable::filePath() const {
    return ResolveDataFile(folder_, fileName_);
}

void DataTable::setFullCommit(bool full) {
    // Kept for the next open and applied at once if a table is open.
    fullCommit_ = full;
    if (engine_->table)
        engine_->table->setCommitLevel(full ? xbase::CommitLevel::Full
                                            : xbase::CommitLevel::Normal);
}

void DataTable::open() {
    // Opening always closes first. The structural index is taken from the table as it opens, and a
    // table without one keeps a null index.
    close();
    guarded("open", [this] {
        xbase::OpenOptions options;
        options.exclusive = access_ == Access::Exclusive;
        options.commit = fullCommit_ ? xbase::CommitLevel::Full : xbase::CommitLevel::Normal;
        auto table = std::make_unique<xbase::Table>(filePath().toStdString(), options);
        engine_->index = table->structuralIndex(); // opened with the table, null when none
        engine_->table = std::move(table);
    });
    // generation_ increases on every open and close, so a value saved earlier differs once the
    // table was reopened or closed.
    ++generation_;
    notify();
}

void DataTable::close() {
    if (!engine_->table)
        return;
    // Close errors are dropped; the engine objects are still released and the filter and scope
    // state cleared.
    try {
        engine_->table->close();
    } catch (const xbase::Error&) {
        // Closing never stops the program; what could not be written stays as it was.
    }
    engine_->index.reset();
    engine_->table.reset();
    engine_->filterText.clear();
    engine_->scoped = false;
    ++generation_;
    notify();
}

bool DataTable::isOpen() const {
    return engine_->table != nullptr;
}

int DataTable::tagCount() const {
    return engine_->index ? static_cast<int>(engine_->index->tagCount()) : 0;
}

QStringList DataTable::tagNames() const {
    QStringList names;
    if (engine_->index)
        for (const auto& def : engine_->index->definitions())
            names << QString::fromStdString(def.name);
    return names;
}

void DataTable::setActiveTag(const QString& name) {
    auto& e = engine();
    if (!e.index)
        throw DataError(QStringLiteral("%1 has no index").arg(fileName_));
    // The engine counts tags from 0 and this class from 1: engine tag 0 becomes position 1. A
    // missing index or tag throws.
    const int position = e.index->tagPosition(name.toUpper().toStdString());
    if (position < 0)
        throw DataError(QStringLiteral("%1 has no tag %2").arg(fileName_, name));
    setActiveTagPosition(position + 1);
}

void DataTable::setActiveTagPosition(int position) {
    auto& e = engine();
    guarded("tag", [&] {
        e.scoped = false;
        // Position 0 or below, or no index, selects record order and moves to the top; the scope
        // flag is cleared in every case.
        if (position <= 0 || !e.index) {
            if (e.index)
                e.index->setActiveTag(std::nullopt);
            e.table->goTop();
            return;
        }
        // For example, position 3 on an index with 2 tags throws.
        if (position > static_cast<int>(e.index->tagCount()))
            throw DataError(QStringLiteral("%1 has no tag %2").arg(fileName_).arg(position));
        e.index->setActiveTag(static_cast<std::size_t>(position - 1));
    });
    notify();
}

QString DataTable::activeTag() const {
    const int position = activeTagPosition();
    return position > 0 ? tagNames().value(position - 1) : QString();
}

int DataTable::activeTagPosition() const {
    if (!engine_->index || !engine_->index->activeTag())
        return 0;
    return static_cast<int>(*engine_->index->activeTag()) + 1;
}

void DataTable::setScope(const QString& top, const QString& bottom) {
    auto& e = engine();
    if (!e.index || !e.index->activeTag())
        throw DataError(QStringLiteral("A scope needs an active tag on %1").arg(fileName_));
    // The bounds are encoded like stored keys, and the table moves to the first row in range.
    guarded("scope", [&] {
        e.index->setScope(bytes(top), bytes(bottom));
        e.table->goTop();
    });
    e.scoped = true;
    notify();
}

void DataTable::clearScope() {
    auto& e = engine();
    // Without an active tag only the flag is cleared, and no change is signalled.
    if (!e.index || !e.index->activeTag()) { // record order has no scope to clear
        e.scoped = false;
        return;
    }
    guarded("scope", [&] {
        e.index->clearScope();
        e.table->goTop();
    });
    e.scoped = false;
    notify();
}

bool DataTable::hasScope() const {
    return engine_->scoped;
}

qint64 DataTable::countInScope() const {
    auto& e = engine();
    return guarded("count", [&]() -> qint64 {
        // With an active tag the index counts the keys in scope; otherwise the table's record
        // count is returned.
        if (e.index && e.index->activeTag())
            return static_cast<qint64>(e.index->countInScope());
        return static_cast<qint64>(e.table->recordCount());
    });
}

void DataTable::setFilter(const QString& expression) {
    auto& e = engine();
    // A blank expression removes the filter instead of passing it to the engine.
    if (expression.trimmed().isEmpty()) {
        clearFilter();
        return;
    }
    guarded("filter", [&] {
        e.table->setFilter(expression.toStdString());
        e.table->goTop();
    });
    e.filterText = expression;
    notify();
}

void DataTable::setFilter(const QString& description,
                          std::function<bool(const DataTable&)> predicate) {
    auto& e = engine();
    guarded("filter", [&] {
        // The predicate receives this DataTable instead of the engine's record source, so it reads
        // fields through the same accessors; description becomes the filter text.
        e.table->setFilter(
            description.toStdString(),
            [this, predicate](const xbase::RecordSource&) { return predicate(*this); });
        e.table->goTop();
    });
    e.filterText = description;
    notify();
}

void DataTable::clearFilter() {
    auto& e = engine();
    e.table->clearFilter();
    e.filterText.clear();
    guarded("filter", [&] { e.table->goTop(); });
    notify();
}

QString DataTable::filter() const {
    return engine_->filterText;
}

void DataTable::setShowDeleted(bool show) {
    engine().table->setShowDeleted(show);
    notify();
}

bool DataTable::showDeleted() const {
    // A closed table reports true.
    return engine_->table ? engine_->table->showDeleted() : true;
}

void DataTable::first() {
    guarded("first", [this] { engine().table->goTop(); });
}

void DataTable::last() {
    guarded("last", [this] { engine().table->goBottom(); });
}

void DataTable::next() {
    skip(1);
}

void DataTable::prior() {
    skip(-1);
}

void DataTable::skip(int count) {
    guarded("skip", [&] { engine().table->skip(count); });
}

bool DataTable::eof() const {
    return engine().table->eof();
}

bool DataTable::bof() const {
    return engine().table->bof();
}

bool DataTable::isEmpty() {
    // The scope count is consulted only when eof and bof both hold; a table standing on a row
    // returns false without counting.
    if (!eof() || !bof())
        return false;
    return countInScope() == 0;
}

quint32 DataTable::recNo() const {
    return engine().table->recordNumber();
}

void DataTable::goTo(quint32 recno) {
    guarded("go", [&] { engine().table->go(recno); });
}

quint32 DataTable::recordCount() const {
    return guarded("count", [this] { return engine().table->recordCount(); });
}

bool DataTable::positionsCounted() const {
    return engine_->table && engine_->table->positionsCounted();
}

qint64 DataTable::countedRows() const {
    return guarded("count", [this] { return static_cast<qint64>(engine().table->countedSize()); });
}

std::optional<qint64> DataTable::position() const {
    return guarded("position", [this]() -> std::optional<qint64> {
        const auto at = engine().table->position();
        if (!at)
            return std::nullopt;
        return static_cast<qint64>(*at);
    });
}

bool DataTable::goToPosition(qint64 position) {
    // Negative positions are refused without calling the engine.
    if (position < 0)
        return false;
    return guarded(
        "go", [&] { return engine().table->goPosition(static_cast<std::uint64_t>(position)); });
}

bool DataTable::seek(const QString& key, bool soft) {
    // The key is converted to Windows-1252 before the seek; soft is passed to the engine
    // unchanged.
    return guarded("seek", [&] { return engine().table->seek(bytes(key), soft); });
}

bool DataTable::seekBefore(std::string_view storedKey) {
    // Takes a key already in stored byte form, with no conversion.
    return guarded("seek", [&] { return engine().table->seekBefore(storedKey); });
}

std::shared_ptr<void> DataTable::holdIndexRead() const {
    // Returns null, meaning no hold, when the table is closed, has no index, the index already
    // reports damage, or access is exclusive. Otherwise the read hold lasts as long as the caller
    // keeps the returned pointer.
    if (!engine_->table || !engine_->index || !engine_->index->damage().empty() ||
        access_ == Access::Exclusive)
        return nullptr;
    return guarded("read", [&] { return std::shared_ptr<void>(engine_->index->holdRead()); });
}

bool DataTable::found() const {
    return engine().table->found();
}

bool DataTable::isDeleted() const {
    return engine().table->isDeleted();
}

int DataTable::fieldIndex(const QString& field) const {
    // Also works on a closed table, answering from the spec.
    if (!engine_->table)
        return spec_->fieldIndex(field);
    return engine_->table->fieldIndex(field.toStdString());
}

int DataTable::requireField(const QString& field) const {
    const int i = engine().table->fieldIndex(field.toStdString());
    if (i < 0)
        throw DataError(QStringLiteral("%1 has no field %2").arg(fileName_, field));
    return i;
}

RowCondition DataTable::compileCondition(const QString& expression) const {
    const QString text = expression.trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral(".T."), Qt::CaseInsensitive) == 0)
        return RowCondition();
    auto& e = engine();
    return guarded("condition", [&] {
        auto impl = std::make_shared<RowCondition::Impl>();
        impl->text = text;
        impl->expr.emplace(xbase::Expr::compile(bytes(text), e.table->fields()));
        impl->table = e.table.get();
        RowCondition condition;
        condition.impl_ = std::move(impl);
        return condition;
    });
}

StoredField DataTable::storedField(const QString& field) const {
    const auto& table = *engine().table;
    // System and memo fields are skipped; the name match is case-insensitive and gives the field's
    // offset, width and type within the raw record.
    for (const auto& layout : table.header().fields) {
        if (layout.isSystem() || layout.isMemo())
            continue;
        if (QString::fromStdString(layout.def.name).compare(field, Qt::CaseInsensitive) == 0)
            return {layout.offset, static_cast<int>(layout.def.length), layout.def.type};
    }
    throw DataError(QStringLiteral("%1 has no field %2").arg(fileName_, field));
}

std::string_view DataTable::storedBytes(const StoredField& field) const {
    const std::string_view record = engine_->table->recordBytes();
    // A field that reaches past the current record, for example offset 10 and length 5 in a
    // 12-byte record, yields an empty view.
    if (field.offset < 0 || std::size_t(field.offset + field.length) > record.size())
        return {};
    return record.substr(std::size_t(field.offset), std::size_t(field.length));
}

void DataTable::addCalculatedField(const QString& name, int width,
                                   std::function<QString()> compute) {
    calculated_.push_back({name, width, std::move(compute)});
}

bool DataTable::isCalculated(const QString& field) const {
    for (const auto& c : calculated_)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString DataTable::text(const QString& field) const {
    // Calculated fields take precedence over stored ones and are padded or cut to their width:
    // "Industrial worker" at width 10 gives "Industrial".
    for (const auto& c : calculated_)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return c.compute().leftJustified(c.width, u' ', true);
    const auto i = static_cast<std::size_t>(requireField(field));
    return guarded("read", [&]() -> QString {
        const auto& table = *engine().table;
        const auto value = table.fieldValue(i);
        switch (value.kind) {
        case xbase::Value::Kind::Character:
            return fromBytes(value.text);
        case xbase::Value::Kind::Numeric:
            // Numbers use the field's decimals, so 3.5 in a field with 2 decimals reads "3.50".
            return QString::number(value.number, 'f', table.fields()[i].decimals);
        case xbase::Value::Kind::Date:
            return QString::fromStdString(xbase::dtosFromJulian(value.julian));
        case xbase::Value::Kind::Logical:
            return value.logical ? QStringLiteral("T") : QStringLiteral("F");
        default:
            return QString();
        }
    });
}

double DataTable::number(const QString& field) const {
    const auto i = static_cast<std::size_t>(requireField(field));
    return guarded("read", [&] { return engine().table->number(i); });
}

QDate DataTable::date(const QString& field) const {
    const auto i = static_cast<std::size_t>(requireField(field));
    const auto julian = guarded("read", [&] { return engine().table->date(i); });
    // Julian day 0 means an empty date and maps to a null QDate; setDate writes 0 for an invalid
    // date.
    return julian == 0 ? QDate() : QDate::fromJulianDay(julian);
}

QString DataTable::memo(const QString& field) const {
    return fromBytes(memoBytes(field).toStdString());
}

QByteArray DataTable::memoBytes(const QString& field) const {
    const auto i = static_cast<std::size_t>(requireField(field));
    const auto data = guarded("read", [&] { return engine().table->memo(i); });
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

bool DataTable::isEditing() const {
    return engine_->table && engine_->table->isEditing();
}

void DataTable::append() {
    guarded("append", [this] { engine().table->appendBlank(); });
}

void DataTable::edit() {
    guarded("edit", [this] { engine().table->edit(); });
}

// Posting signals a change; append, edit and cancel do not.
void DataTable::post() {
    guarded("post", [this] { engine().table->post(); });
    notify();
}

void DataTable::cancel() {
    guarded("cancel", [this] { engine().table->cancel(); });
}

void DataTable::setText(const QString& field, const QString& value) {
    // Writing needs edit mode, entered through append or edit; otherwise RowNotEditable is thrown.
    if (!isEditing())
        throw RowNotEditable(field);
    const auto i = static_cast<std::size_t>(requireField(field));
    guarded("write", [&] {
        auto& table = *engine().table;
        std::string data = bytes(value);
        const auto width = table.fields()[i].length;
        // Character values are padded with blanks or cut to the field width: "ABC" in an 8-wide
        // field is stored as "ABC" followed by five blanks.
        if (table.fields()[i].type == 'C') {
            data.resize(width, ' ');
        }
        table.setText(i, data);
    });
}

void DataTable::setNumber(const QString& field, double value) {
    if (!isEditing())
        throw RowNotEditable(field);
    const auto i = static_cast<std::size_t>(requireField(field));
    guarded("write", [&] { engine().table->setNumber(i, value); });
}

void DataTable::setDate(const QString& field, const QDate& value) {
    if (!isEditing())
        throw RowNotEditable(field);
    const auto i = static_cast<std::size_t>(requireField(field));
    const auto julian = value.isValid() ? static_cast<std::int32_t>(value.toJulianDay()) : 0;
    guarded("write", [&] { engine().table->setDate(i, julian); });
}

void DataTable::setMemo(const QString& field, const QString& value) {
    // Encoded to Windows-1252 and written through setMemoBytes, which performs the edit-mode
    // check.
    const auto data = bytes(value);
    setMemoBytes(field, QByteArray(data.data(), static_cast<qsizetype>(data.size())));
}

void DataTable::setMemoBytes(const QString& field, const QByteArray& value) {
    if (!isEditing())
        throw RowNotEditable(field);
    const auto i = static_cast<std::size_t>(requireField(field));
    guarded("write",
            [&] { engine().table->setMemo(i, std::string_view(value.constData(), value.size())); });
}

void DataTable::deleteRecord() {
    guarded("delete", [this] { engine().table->deleteRecord(); });
    notify();
}

void DataTable::recall() {
    guarded("recall", [this] { engine().table->recall(); });
    notify();
}

bool DataTable::lockRecord() {
    return guarded("lock", [this] { return engine().table->lockRecord(); });
}

void DataTable::unlockAll() {
    // Does nothing on a closed table.
    if (engine_->table)
        guarded("unlock", [this] { engine_->table->unlockAll(); });
}

bool DataTable::lockFile() {
    return guarded("lock", [this] { return engine().table->lockFile(); });
}

void DataTable::commit() {
    guarded("commit", [this] {
        auto& e = engine();
        // The table file is flushed before the index file.
        e.table->flush();
        if (e.index)
            e.index->flush();
    });
}

void DataTable::pack(const DataProgress& progress) {
    guarded("pack", [&] {
        // Progress is reported only as 0 of 1 before the pack and 1 of 1 after it.
        if (progress)
            progress(0, 1);
        engine().table->pack();
        if (progress)
            progress(1, 1);
    });
    notify();
}

void DataTable::createTag(const QString& name, const QString& expression,
                          const DataProgress& progress) {
    guarded("index", [&] {
        auto& e = engine();
        const auto def = tagDefinition(name, expression);
        // Without an index this creates the structural index holding just this tag; otherwise the
        // tag is added to the existing index.
        if (!e.index)
            e.index = xbase::TableIndex::create(*e.table, {def}, cdxProgress(progress));
        else
            e.index->createTag(def, cdxProgress(progress));
    });
    notify();
}

void DataTable::rebuildIndex(const DataProgress& progress) {
    guarded("index", [&] {
        auto& e = engine();
        std::vector<xbase::TagDefinition> defs;
        // A fresh index is built from every tag of the spec and replaces the current index object,
        // whatever tags it held.
        for (const auto& tag : spec_->tags)
            defs.push_back(tagDefinition(tag.name, tag.expression));
        e.index = xbase::TableIndex::create(*e.table, defs, cdxProgress(progress));
    });
    notify();
}

QStringList DataTable::checkIndex() {
    QStringList problems;
    guarded("check", [&] {
        auto& e = engine();
        // With no index the list stays empty; checkIndexTrees behaves the same.
        if (!e.index)
            return;
        for (const auto& p : e.index->check().problems)
            problems << QString::fromStdString(p);
    });
    return problems;
}

QStringList DataTable::checkIndexTrees() {
    QStringList problems;
    guarded("check", [&] {
        auto& e = engine();
        if (!e.index)
            return;
        for (const auto& p : e.index->checkTrees())
            problems << QString::fromStdString(p);
    });
    return problems;
}

QString DataTable::indexDamage() const {
    // Empty when there is no index or it reports no damage.
    return engine_->index ? QString::fromStdString(engine_->index->damage()) : QString();
}

} // namespace zentora
