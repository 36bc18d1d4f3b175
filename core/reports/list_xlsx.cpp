/*
 * Writes a list as a one-sheet Excel workbook through libxlsxwriter. open() creates the workbook
 * at the target path plus ".part" in constant-memory mode and adds the bold, date and percent
 * formats. header() and the value, number, date and percent calls then fill cells left to right,
 * each through cellWritten(), which moves to the next column and keeps the widest text seen per
 * column; endLine() starts the next row. commit() sets the column widths, closes the workbook and
 * renames the part file over the target. The first error recorded by fail() stops further cell
 * writes and makes commit() fail and remove the part file.
 */
#include "core/reports/list_xlsx.h"

#include "core/data/code_page.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zentora {

namespace {

// Excel's last row.
constexpr unsigned kMaxRows = 1048576;
// Cap on a column's width in characters at commit; a 60-character value still gives a width of 50.
constexpr int kMaxWidth = 50;

// Numbers, dates and percents are parsed from this decoded text, so padding on either side cannot
// make a parse fail.
QString trimmedText(std::string_view windows1252) {
    return fromWindows1252(windows1252).trimmed();
}

} // namespace

// Handles of one open workbook; `book` is cleared once the workbook is closed, so only an
// uncommitted workbook is still open when the destructor runs.
struct XlsxFile::Workbook {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* date = nullptr;
    lxw_format* percent = nullptr;
};

// The date format is converted to Excel's form once here and reused for every date cell and its
// width.
XlsxFile::XlsxFile(const QString& path, const QString& sheetName, const QString& dateFormat)
    : path_(path), partPath_(path + QStringLiteral(".part")), sheetName_(sheetName),
      dateFormat_(ExcelDateFormat(dateFormat)) {}

// Reached with a live handle only when commit() never ran: the workbook is closed to free its
// handles and the partial file is deleted, leaving any existing file at `path_` as it was.
XlsxFile::~XlsxFile() {
    if (book_ && book_->book) {
        workbook_close(book_->book);
        QFile::remove(partPath_);
    }
}

// The pattern accepts runs of d, M and y split by runs holding none of those, no quote and no
// letter: "dd/MM/yyyy" passes and lower-cases to "dd/mm/yyyy", while anything with hours, AM/PM or
// quoted text falls back to ISO.
QString XlsxFile::ExcelDateFormat(const QString& qtFormat) {
    static const QRegularExpression dateOnly(QStringLiteral(R"(^[dMy]+([^dMy'A-Za-z]+[dMy]+)*$)"));
    if (!dateOnly.match(qtFormat).hasMatch())
        return QStringLiteral("yyyy-mm-dd");
    return qtFormat.toLower();
}

// In constant-memory mode rows are written in order and cannot be revisited, so the header has to
// be written before any value.
bool XlsxFile::open(QString* error) {
    book_ = std::make_unique<Workbook>();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are finished
    const QByteArray part = QFile::encodeName(partPath_);
    book_->book = workbook_new_opt(part.constData(), &options);
    if (book_->book)
        book_->sheet = workbook_add_worksheet(book_->book, sheetName_.toUtf8().constData());
    // A null workbook or a null sheet fails the open alike; commit() later reports an unopened
    // workbook when `book` is null.
    if (!book_->book || !book_->sheet) {
        if (error)
            *error = QStringLiteral("cannot create ") + QDir::toNativeSeparators(path_);
        return false;
    }
    // Three formats are created once and shared by every cell that uses them.
    book_->bold = workbook_add_format(book_->book);
    format_set_bold(book_->bold);
    book_->date = workbook_add_format(book_->book);
    format_set_num_format(book_->date, dateFormat_.toUtf8().constData());
    book_->percent = workbook_add_format(book_->book);
    // The quoted percent sign is literal text, so Excel does not scale by 100: a stored 12.5 shows
    // as "12.5%".
    format_set_num_format(book_->percent, "0.0\"%\"");
    return true;
}

// Runs only on an empty sheet at the first cell; the second argument is ignored. "Name, Surname"
// gives bold cells "Name" and "Surname" with widths 4 and 7, row 0 stays frozen, and endLine()
// moves on to row 1.
void XlsxFile::header(const QString& names, bool) {
    if (!book_ || row_ != 0 || column_ != 0)
        return;
    for (const QString& name : names.split(u',')) {
        const QByteArray utf8 = name.trimmed().toUtf8();
        worksheet_write_string(book_->sheet, 0, lxw_col_t(column_), utf8.constData(), book_->bold);
        cellWritten(int(name.trimmed().size()));
    }
    worksheet_freeze_panes(book_->sheet, 1, 0);
    endLine();
}

// Every cell write ends here exactly once, even for an empty value, so the column index stays in
// step with the caller's fields.
void XlsxFile::cellWritten(int width) {
    if (std::size_t(column_) >= widths_.size())
        widths_.resize(std::size_t(column_) + 1, 0);
    widths_[std::size_t(column_)] = std::max(widths_[std::size_t(column_)], width);
    ++column_;
}

// Only the first message is kept; later failures do not overwrite it.
void XlsxFile::fail(const QString& message) {
    if (error_.isEmpty())
        error_ = message;
}

void XlsxFile::text(const QByteArray& utf8) {
    if (!book_ || !error_.isEmpty())
        return;
    // An empty value writes no cell but still takes its column, leaving a blank cell.
    if (!utf8.isEmpty() && worksheet_write_string(book_->sheet, row_, lxw_col_t(column_),
                                                  utf8.constData(), nullptr) != LXW_NO_ERROR)
        fail(QStringLiteral("a value of row %1 could not be written").arg(row_ + 1));
    cellWritten(int(QString::fromUtf8(utf8).size()));
}

void XlsxFile::value(std::string_view windows1252) {
    // Trailing blanks are the field's padding; leading ones are kept as the CSV file keeps them.
    text(fromWindows1252(windows1252).toUtf8());
}

void XlsxFile::value(const QString& value) {
    text(value.toUtf8());
}

// A value that does not parse as a double, such as "n/a", is written as its trimmed text.
void XlsxFile::number(std::string_view windows1252) {
    const QString t = trimmedText(windows1252);
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || !book_ || !error_.isEmpty()) {
        text(t.toUtf8());
        return;
    }
    worksheet_write_number(book_->sheet, row_, lxw_col_t(column_), n, nullptr);
    cellWritten(int(t.size()));
}

// `stored` has to read as a valid date in yyyyMMdd form; otherwise the `shown` text is written as
// plain text. A date cell's width is the length of the format, 10 for "dd/mm/yyyy".
void XlsxFile::date(std::string_view stored, std::string_view shown) {
    const QString s = trimmedText(stored);
    const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    if (!d.isValid() || !book_ || !error_.isEmpty()) {
        text(fromWindows1252(shown).toUtf8());
        return;
    }
    lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0.0};
    worksheet_write_datetime(book_->sheet, row_, lxw_col_t(column_), &when, book_->date);
    cellWritten(int(dateFormat_.size()));
}

// "12.5" becomes the number 12.5 with width 5 (the sign counted); text that does not parse is
// written with '%' appended, and an empty value stays an empty cell.
void XlsxFile::percent(std::string_view windows1252) {
    const QString t = trimmedText(windows1252);
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || !book_ || !error_.isEmpty()) {
        text(t.isEmpty() ? QByteArray() : (t + u'%').toUtf8());
        return;
    }
    worksheet_write_number(book_->sheet, row_, lxw_col_t(column_), n, book_->percent);
    cellWritten(int(t.size()) + 1);
}

// Once the row index reaches Excel's row count the error is recorded, which stops further cell
// writes and makes commit() fail.
void XlsxFile::endLine() {
    column_ = 0;
    if (++row_ >= kMaxRows)
        fail(QStringLiteral("more rows than a workbook sheet holds (%1)").arg(kMaxRows));
}

bool XlsxFile::commit(QString* error) {
    if (!book_ || !book_->book) {
        if (error)
            *error = QStringLiteral("the workbook was not opened");
        return false;
    }
    // Two characters of padding per column, capped: a longest value of 12 gives a width of 14.
    for (std::size_t c = 0; c < widths_.size(); ++c)
        worksheet_set_column(book_->sheet, lxw_col_t(c), lxw_col_t(c),
                             std::min(widths_[c] + 2, kMaxWidth), nullptr);
    const lxw_error closed = workbook_close(book_->book);
    // Cleared straight away so the destructor does not close the workbook a second time.
    book_->book = nullptr;
    if (error_.isEmpty() && closed != LXW_NO_ERROR)
        error_ = QString::fromUtf8(lxw_strerror(closed));
    // rename() replaces the older file in one step.
    if (error_.isEmpty() && std::rename(QFile::encodeName(partPath_).constData(),
                                        QFile::encodeName(path_).constData()) != 0)
        error_ = QString::fromLocal8Bit(std::strerror(errno));
    // On any error the partial file is removed and the message is given the target path in front.
    if (!error_.isEmpty()) {
        QFile::remove(partPath_);
        if (error)
            *error = QStringLiteral("Could not write ") + QDir::toNativeSeparators(path_) +
                     QStringLiteral(": ") + error_;
        return false;
    }
    return true;
}

} // namespace zentora
