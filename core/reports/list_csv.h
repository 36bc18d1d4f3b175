#pragma once

#include "core/data/data_table.h"
#include "core/reports/list_file.h"
#include "core/reports/list_selection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QSaveFile;

namespace zentora {

class TDM;
struct Settings;

// Text encoding of the comma-separated files. UTF-8 with a byte-order mark is what current
// spreadsheets and word processors recognise without asking; Windows-1252 suits older programs
// that read the tables' own code page.
enum class CsvEncoding { Utf8WithBom, Windows1252 };

// Lines of an RFC 4180 file: every value in double quotes with its own double quotes doubled,
// lines ended by CR LF. The file is written whole: to a temporary file renamed into place when
// finished, so a failure leaves any older file as it was.
class CsvFile : public ListFile {
public:
    CsvFile(const QString& path, CsvEncoding encoding);
    ~CsvFile() override;

    // Text values that a spreadsheet would take for a formula (beginning with = + - @) get an
    // apostrophe in front, which spreadsheets read as "text follows". Off for the mail-merge
    // file, which word processors read as it is.
    void setGuardFormulas(bool guard) { guardFormulas_ = guard; }

    QString path() const override { return path_; }
    bool open(QString* error) override;
    // A line written as it is (header lines).
    void line(const QString& text);
    void header(const QString& names, bool wanted) override;
    // One quoted value of the line being built.
    void value(std::string_view windows1252) override;
    void value(const QString& text) override;
    // Numbers, dates and percentages are written as their text.
    void number(std::string_view windows1252) override;
    void date(std::string_view stored, std::string_view shown) override;
    void percent(std::string_view windows1252) override;
    void endLine() override;
    bool commit(QString* error) override;

    // One value as the file holds it, without the line end (for tests and checks).
    static QByteArray quoted(const QString& text, CsvEncoding encoding);

private:
    void separate();
    void put(std::string_view windows1252);
    void flushIfFull();

    QString path_;
    CsvEncoding encoding_;
    std::unique_ptr<QSaveFile> file_;
    QByteArray buffer_;
    bool lineStarted_ = false;
    bool failed_ = false;
    bool guardFormulas_ = false;
};

// Whether a spreadsheet would read the text as a formula: it begins with = + - or @.
bool LooksLikeFormula(std::string_view text);

// What writing a list file did.
struct ListFileOutcome {
    enum class Status { Done, NoFields, CreateFailed, Failed };
    Status status = Status::Done;
    qint64 rows = 0;
    QString message; // the text to show when not done

    bool ok() const { return status == Status::Done; }
};

// Progress of a file being written: rows done out of rows to examine.
using ListProgress = std::function<void(qint64 done, qint64 total)>;

// MERGE.CFG of the data folder: one client field name per line (blank lines skipped).
QStringList ReadMergeFields(const QString& dataFolder);
// The four lines shown when MERGE.CFG lists no field.
QString NoMergeFieldsText();
// The result line: rows written, " Records saved in " and the file name.
QString RecordsSavedText(qint64 rows, const QString& path);

// The mail-merge data file: the listed client fields of every selected client (no status
// exclusion), with the field names first when MergeFieldnames is set.
ListFileOutcome WriteMailMerge(TDM& dm, const ListSelection& selection, const QStringList& fields,
                               const Settings& settings, const QString& path,
                               CsvEncoding encoding = CsvEncoding::Utf8WithBom,
                               const ListProgress& progress = {});
// The client export file: 36 columns per selected client.
ListFileOutcome WriteClientExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                  const QString& path,
                                  CsvEncoding encoding = CsvEncoding::Utf8WithBom,
                                  const ListProgress& progress = {});
// The test export file: 71 columns per selected test, in test-date order.
ListFileOutcome WriteTestExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                const QString& path,
                                CsvEncoding encoding = CsvEncoding::Utf8WithBom,
                                const ListProgress& progress = {});

// The same three files into a file of any kind, not yet opened (a workbook, a guarded CSV).
ListFileOutcome WriteMailMerge(TDM& dm, const ListSelection& selection, const QStringList& fields,
                               const Settings& settings, ListFile& file,
                               const ListProgress& progress = {});
ListFileOutcome WriteClientExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                  ListFile& file, const ListProgress& progress = {});
ListFileOutcome WriteTestExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                ListFile& file, const ListProgress& progress = {});

// The header lines of the two exports, as written when MergeFieldnames is set.
QString ClientExportHeader();
QString TestExportHeader();

// Stored dates (YYYYMMDD) as the short date text of the settings, in Windows-1252 bytes; empty
// for a blank or impossible date. Formats of day, month and year numbers (d, dd, M, MM, yy,
// yyyy) between plain separators are written digit by digit; any other goes through QDate,
// keeping each date's text.
class StoredDateText {
public:
    explicit StoredDateText(const Settings& settings);
    std::string_view operator()(std::string_view stored);

private:
    struct Part {
        char field; // 'd', 'M', 'y', or 0 for a separator
        int width;  // digits; 1: as many as the number needs
        char separator;
    };
    static std::vector<Part> numericParts(const QString& format);
    std::string_view written(int year, int month, int day);
    std::string_view cached(int key, int year, int month, int day);

    const Settings& settings_;
    std::vector<Part> parts_; // empty: the format is not one of numbers
    std::string text_;
    std::unordered_map<int, std::string> texts_;
};

// The names behind the codes in the exports.
QString TestTypeText(const Settings& settings, const QString& code);
QString TestMethodText(const QString& freef);
QString ExportSexWord(const QString& sex);

} // namespace zentora
