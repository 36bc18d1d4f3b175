/*
 * Writes the mail-merge, client-export and test-export files. Each writer walks the selected rows
 * and hands each field's stored Windows-1252 bytes to a ListFile; a CsvFile quotes them into a
 * buffer that it flushes to a QSaveFile. ValueText chooses, by field type, how the bytes are
 * trimmed and whether they go out as text, a number or a date. StoredDateText turns stored dates
 * into the short date text of the settings. Each writer resolves its fields first, then opens the
 * file, writes the optional header and one line per row, and commits; a DataError at any point
 * becomes a Failed outcome.
 */
#include "core/reports/list_csv.h"

#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/data/code_page.h"
#include "core/data/data_module.h"
#include "core/reports/list_walk.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <array>
#include <cctype>
#include <string>
#include <unordered_map>

namespace zentora {

namespace {

// Buffered bytes are written once they reach 1 MiB (1 << 20), so memory stays bounded however long
// the list is.
constexpr qsizetype kFlushAt = 1 << 20;

// The UTF-8 bytes of each Windows-1252 byte.
const std::array<std::string, 256>& utf8Table() {
    // Built once, on first use: each of the 256 single bytes is converted through fromWindows1252,
    // so put can translate one byte with a single lookup instead of converting whole strings.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            t[static_cast<std::size_t>(b)] =
                fromWindows1252(std::string_view(&c, 1)).toUtf8().toStdString();
        }
        return t;
    }();
    return table;
}

// Stored character fields are padded with blanks or NULs; both are removed from the end only.
std::string_view rightTrimmed(std::string_view bytes) {
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.remove_suffix(1);
    return bytes;
}

// Numbers may be padded on either side, so their leading blanks go as well.
std::string_view trimmed(std::string_view bytes) {
    bytes = rightTrimmed(bytes);
    while (!bytes.empty() && bytes.front() == ' ')
        bytes.remove_prefix(1);
    return bytes;
}

// Values as the table gives them: character fields without their padding, dates in the short
// date format of the settings, numbers without blanks.
class ValueText {
public:
    explicit ValueText(const Settings& settings) : date_(settings) {}

    // For dates the view may point into the converter's own text, which the next date conversion
    // can overwrite, so it must be used before the next call.
    std::string_view of(const DataTable& table, const StoredField& field) {
        const std::string_view raw = table.storedBytes(field);
        // 'D' fields go through the date converter, and 'N' and 'F' fields lose blanks on both
        // sides; any other type keeps its leading blanks.
        switch (field.type) {
        case 'D':
            return date(raw);
        case 'N':
        case 'F':
            return trimmed(raw);
        default:
            return rightTrimmed(raw);
        }
    }

    std::string_view date(std::string_view raw) { return date_(raw); }

    // The value into a file, with its kind.
    void put(ListFile& file, const DataTable& table, const StoredField& field) {
        const std::string_view raw = table.storedBytes(field);
        switch (field.type) {
        case 'D':
            // The file gets both the trimmed stored digits and the shown text; CsvFile writes only
            // the shown text.
            file.date(trimmed(raw), date(raw));
            break;
        case 'N':
        case 'F':
            file.number(trimmed(raw));
            break;
        default:
            file.value(rightTrimmed(raw));
            break;
        }
    }

private:
    StoredDateText date_;
};

QString tr1252(std::string_view bytes) {
    return fromWindows1252(bytes);
}

// The lead text is joined directly to the native form of the path, with no separator added.
ListFileOutcome createFailed(const QString& lead, const QString& path) {
    ListFileOutcome outcome;
    outcome.status = ListFileOutcome::Status::CreateFailed;
    outcome.message = lead + QDir::toNativeSeparators(path);
    return outcome;
}

ListFileOutcome failed(const QString& message) {
    ListFileOutcome outcome;
    outcome.status = ListFileOutcome::Status::Failed;
    outcome.message = message;
    return outcome;
}

// Ends a row of a client walk's file; every 100 rows the progress hears of it.
template <typename Walk>
void endRow(ListFile& file, Walk& walk, qint64& rows, qint64 total, const ListProgress& progress) {
    file.endLine();
    ++rows;
    // Progress counts rows scanned by the walk, not rows written, against the total. With 250 rows
    // written, it is reported after rows 100 and 200 only.
    if (progress && rows % 100 == 0) {
        walk.pause(); // the callback may run the event loop
        progress(walk.scanned(), total);
    }
}

// On failure the file's error text becomes the message and rows stays 0; on success rows is the
// count written.
ListFileOutcome finish(ListFile& file, qint64 rows) {
    QString error;
    if (!file.commit(&error))
        return failed(error);
    ListFileOutcome outcome;
    outcome.rows = rows;
    return outcome;
}

} // namespace

// --- dates

// The format as numbers and separators; empty when it holds anything else (names, quoted text,
// letters that are not fields, characters outside ASCII).
std::vector<StoredDateText::Part> StoredDateText::numericParts(const QString& format) {
    // Runs of one character are read together: "dd/MM/yyyy" gives day width 2, separator '/',
    // month width 2, separator '/', year width 4. A run such as "ddd" or "yyy" makes the whole
    // format non-numeric, and the caller then uses the cached path.
    std::vector<Part> parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        i += run;
        const char16_t u = c.unicode();
        if (u == u'd' || u == u'M') {
            if (run > 2)
                return {};
            parts.push_back({static_cast<char>(u), static_cast<int>(run), 0});
        } else if (u == u'y') {
            if (run != 2 && run != 4)
                return {};
            parts.push_back({'y', static_cast<int>(run), 0});
        } else if (u < 0x80 && !c.isLetter() && u != u'\'') {
            for (qsizetype k = 0; k < run; ++k)
                parts.push_back({0, 0, static_cast<char>(u)});
        } else {
            return {};
        }
    }
    return parts;
}

namespace {

// Digits are collected backwards and then appended in order, with zeros in front up to width: day
// 5 at width 2 gives "05", and at width 1 gives "5". At most 8 digits are kept.
void appendNumber(std::string& out, int value, int width) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 8);
    for (int k = n; k < width; ++k)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

} // namespace

// An empty ShortDateFormat falls back to the short format for the DateFormat setting. The parts
// are fixed here, once per converter.
StoredDateText::StoredDateText(const Settings& settings) : settings_(settings) {
    const QString format = settings.ShortDateFormat.isEmpty()
                               ? DateFormatFor(settings.DateFormat).shortFormat
                               : settings.ShortDateFormat;
    parts_ = numericParts(format);
}

// Only exactly eight ASCII digits are accepted; a blank or short value, or any other character,
// gives an empty view.
std::string_view StoredDateText::operator()(std::string_view stored) {
    if (stored.size() != 8)
        return {};
    int key = 0;
    for (char c : stored) {
        if (c < '0' || c > '9')
            return {};
        key = key * 10 + (c - '0');
    }
    // key / 10000 gives the first four digits as the year, key / 100 % 100 the middle two as the
    // month, and key % 100 the last two as the day. QDate::isValid then rejects a month of 13, day
    // 31 of a 30-day month, and the like.
    const int year = key / 10000, month = key / 100 % 100, day = key % 100;
    if (!QDate::isValid(year, month, day))
        return {};
    // Numeric formats are built digit by digit. Any other format goes through ShortDateText once
    // per distinct key, and the text is kept.
    return parts_.empty() ? cached(key, year, month, day) : written(year, month, day);
}

// The text is rebuilt in text_ on each call, so the returned view is good only until the next
// numeric date.
std::string_view StoredDateText::written(int year, int month, int day) {
    text_.clear();
    for (const Part& p : parts_) {
        switch (p.field) {
        case 'd':
            appendNumber(text_, day, p.width);
            break;
        case 'M':
            appendNumber(text_, month, p.width);
            break;
        case 'y':
            // A two-digit year keeps only its last two digits, so 1987 at width 2 gives "87".
            appendNumber(text_, p.width == 2 ? year % 100 : year, p.width);
            break;
        default:
            text_ += p.separator;
        }
    }
    return text_;
}

// Entries stay in texts_ for the converter's whole life, and the view points at a map element,
// which stays valid as the map grows.
std::string_view StoredDateText::cached(int key, int year, int month, int day) {
    auto it = texts_.find(key);
    if (it == texts_.end())
        it = texts_.emplace(key, toWindows1252(ShortDateText(settings_, QDate(year, month, day))))
                 .first;
    return it->second;
}

// --- the file

CsvFile::CsvFile(const QString& path, CsvEncoding encoding)
    : path_(path), encoding_(encoding), file_(std::make_unique<QSaveFile>(path)) {}

// A file still open here means commit was never reached, so the temporary file is dropped and any
// older file at the path is kept.
CsvFile::~CsvFile() {
    if (file_ && file_->isOpen())
        file_->cancelWriting();
}

bool CsvFile::open(QString* error) {
    // Without the direct-write fallback, QSaveFile fails to open when it cannot use a temporary
    // file, rather than writing over the target in place.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        if (error)
            *error = file_->errorString();
        return false;
    }
    // Room for a full flush threshold plus one more line, so the buffer rarely reallocates between
    // flushes.
    buffer_.reserve(kFlushAt + 4096);
    if (encoding_ == CsvEncoding::Utf8WithBom)
        buffer_.append("\xEF\xBB\xBF");
    return true;
}

void CsvFile::line(const QString& text) {
    if (encoding_ == CsvEncoding::Windows1252) {
        const std::string bytes = toWindows1252(text);
        buffer_.append(bytes.data(), qsizetype(bytes.size()));
    } else {
        buffer_.append(text.toUtf8());
    }
    buffer_.append("\r\n");
    flushIfFull();
}

void CsvFile::header(const QString& names, bool wanted) {
    if (wanted)
        line(names);
}

void CsvFile::number(std::string_view windows1252) {
    // Numbers go through the same quoting as text, so every value in the file is quoted.
    separate();
    put(windows1252);
}

// Only the shown text is written; the stored digits are ignored.
void CsvFile::date(std::string_view, std::string_view shown) {
    separate();
    put(shown);
}

void CsvFile::percent(std::string_view windows1252) {
    std::string text(windows1252);
    text += '%';
    separate();
    put(text);
}

// The first value of a line gets no comma, and every later value is preceded by one, until endLine
// clears the flag.
void CsvFile::separate() {
    if (lineStarted_)
        buffer_.append(',');
    lineStarted_ = true;
}

void CsvFile::put(std::string_view bytes) {
    buffer_.append('"');
    if (encoding_ == CsvEncoding::Windows1252) {
        for (char c : bytes) {
            buffer_.append(c);
            if (c == '"')
                buffer_.append('"');
        }
    } else {
        // In UTF-8 mode, bytes below 0x80 are the same in both encodings and are copied, with each
        // quote doubled. Other bytes are replaced by their UTF-8 sequence from the table.
        const auto& table = utf8Table();
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                buffer_.append(c);
                if (c == '"')
                    buffer_.append('"');
            } else {
                const std::string& u = table[b];
                buffer_.append(u.data(), qsizetype(u.size()));
            }
        }
    }
    buffer_.append('"');
}

void CsvFile::value(std::string_view windows1252) {
    // A formula-like value goes to the QString overload with an apostrophe in front. That overload
    // skips the check for text already starting with an apostrophe, so the call does not repeat.
    if (guardFormulas_ && LooksLikeFormula(windows1252)) {
        value(QStringLiteral("'") + fromWindows1252(windows1252));
        return;
    }
    separate();
    put(windows1252);
}

void CsvFile::value(const QString& text) {
    // For example, =SUM(A1) is written as '=SUM(A1), while a value already beginning with an
    // apostrophe is written unchanged.
    if (guardFormulas_ && !text.startsWith(u'\'') && LooksLikeFormula(text.toStdString())) {
        value(QStringLiteral("'") + text);
        return;
    }
    separate();
    if (encoding_ == CsvEncoding::Windows1252) {
        put(toWindows1252(text));
        return;
    }
    // UTF-8 text is quoted here directly, with its quotes doubled, rather than through put, which
    // takes Windows-1252 bytes.
    buffer_.append('"');
    QByteArray utf8 = text.toUtf8();
    utf8.replace('"', QByteArrayLiteral("\"\""));
    buffer_.append(utf8);
    buffer_.append('"');
}

void CsvFile::endLine() {
    buffer_.append("\r\n");
    lineStarted_ = false;
    flushIfFull();
}

void CsvFile::flushIfFull() {
    if (buffer_.size() < kFlushAt)
        return;
    // Once a write fails, later buffers are thrown away unwritten; the failure is reported only by
    // commit.
    if (!failed_ && file_->write(buffer_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

bool CsvFile::commit(QString* error) {
    // The remainder is written before the rename. A failed write at any point, or a failed rename,
    // cancels the temporary file and puts the path and the file's error text into error.
    if (!failed_ && !buffer_.isEmpty() && file_->write(buffer_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
    if (failed_ || !file_->commit()) {
        if (error)
            *error = QStringLiteral("Could not write ") + QDir::toNativeSeparators(path_) +
                     QStringLiteral(": ") + file_->errorString();
        file_->cancelWriting();
        return false;
    }
    return true;
}

// Gives the bytes that value(QString) would write, with no formula guard and no separator.
QByteArray CsvFile::quoted(const QString& text, CsvEncoding encoding) {
    QByteArray out;
    if (encoding == CsvEncoding::Windows1252) {
        const std::string bytes = toWindows1252(text);
        out = QByteArray(bytes.data(), qsizetype(bytes.size()));
    } else {
        out = text.toUtf8();
    }
    out.replace('"', QByteArrayLiteral("\"\""));
    return '"' + out + '"';
}

bool LooksLikeFormula(std::string_view text) {
    return !text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' ||
                             text.front() == '@');
}

// --- texts

QStringList ReadMergeFields(const QString& dataFolder) {
    // A missing or unreadable MERGE.CFG gives an empty list, which WriteMailMerge reports as no
    // fields.
    QFile file(ResolveDataFile(dataFolder, QStringLiteral("MERGE.CFG")));
    QStringList fields;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fields;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString name = in.readLine().trimmed();
        if (!name.isEmpty())
            fields << name;
    }
    return fields;
}

QString NoMergeFieldsText() {
    return QStringLiteral("No Fields Defined\n- Press the to Page Setup button,\n"
                          "- Select the Mailmerge tab\n- Create the list of fields\n");
}

QString RecordsSavedText(qint64 rows, const QString& path) {
    return QString::number(rows) + QStringLiteral(" Records saved in ") +
           QDir::toNativeSeparators(path);
}

QString ClientExportHeader() {
    return QStringLiteral(
        "ID,Create Date,Title,First Name,Last Name,Sex,DOB,Reference type, Reference no,Address1"
        ",Address2,City,State,Zip,Home Phone,Work Phone,mobile,E-Mail,Status,Client type"
        ",Recall,Recall date,Recall reason,Occupation,Group,Site,Referred by,Uses Explosive,"
        "Noisy hobbies"
        ",Uses powertools,Hearing troubles,Antibiotics,Referred,Other1,Other2,Other3");
}

QString TestExportHeader() {
    return QStringLiteral(
        "Client ID,Client title,Client Name,Client Surname,DateTest,TestType,Tester,TesterTitle,"
        "ApproNo,Referee,Group,Site,Age,TestMethod,"
        "Air-125L,250L,500L,750L,1000L,1500L,2000L,3000L,4000L,6000L,8000L,"
        "Air-125R,250R,500R,750R,1000R,1500R,2000R,3000R,4000R,6000R,8000R,"
        "Bone-250L,500L,750L,1000L,1500L,2000L,3000L,4000L,6000L,"
        "Bone-250R,500R,750R,1000R,1500R,2000R,3000R,4000R,6000R,"
        "Normal-L, Normal-R,Abnormal,PerLoss-L, PerLoss-R,PerLoss-Binau,"
        "FAHL-L,FAHSl-R,HistChange,Dizziness,Tinnitus,Colds,Discharges,Mumps,Other1,Other2,"
        "Other3");
}

QString TestTypeText(const Settings& s, const QString& code) {
    const QString c = code.trimmed().toUpper();
    // Y, R and B have fixed texts. A one-character code found in others takes the settings text at
    // 3 plus its position, so P uses TestTypes[3] and C uses TestTypes[4]. Other codes give empty
    // text.
    if (c == u"Y")
        return QStringLiteral("Yearly test");
    if (c == u"R")
        return QStringLiteral("Re test");
    if (c == u"B")
        return QStringLiteral("Baseline test");
    static const QString others = QStringLiteral("PCDO2");
    const qsizetype i = c.size() == 1 ? others.indexOf(c) : -1;
    return i < 0 ? QString() : s.TestTypes[static_cast<std::size_t>(3 + i)];
}

QString TestMethodText(const QString& freef) {
    // Codes are trimmed and upper-cased first, so " e " reads as E; unknown codes give empty text.
    const QString c = freef.trimmed().toUpper();
    if (c == u"E")
        return QStringLiteral("Headphones");
    if (c == u"F")
        return QStringLiteral("Free Field");
    if (c == u"I")
        return QStringLiteral("Inserts");
    if (c == u"O")
        return QStringLiteral("Other");
    return {};
}

// A sex that is neither M nor F is written as it is not known instead of as Female.
QString ExportSexWord(const QString& sex) {
    const QString c = sex.trimmed().toUpper();
    if (c == u"M")
        return QStringLiteral("Male");
    if (c == u"F")
        return QStringLiteral("Female");
    return {};
}

// --- mail merge

ListFileOutcome WriteMailMerge(TDM& dm, const ListSelection& selection, const QStringList& fields,
                               const Settings& settings, const QString& path, CsvEncoding encoding,
                               const ListProgress& progress) {
    CsvFile file(path, encoding);
    return WriteMailMerge(dm, selection, fields, settings, file, progress);
}

ListFileOutcome WriteMailMerge(TDM& dm, const ListSelection& selection, const QStringList& fields,
                               const Settings& settings, ListFile& file,
                               const ListProgress& progress) {
    // Checked before walking or opening, so an empty field list creates no file.
    if (fields.isEmpty()) {
        ListFileOutcome outcome;
        outcome.status = ListFileOutcome::Status::NoFields;
        outcome.message = NoMergeFieldsText();
        return outcome;
    }
    try {
        ClientListWalk walk(dm, selection, ClientListWalk::Purpose::Mailing, false);
        std::vector<StoredField> stored;
        for (const QString& name : fields) {
            // Every name is checked against the client table before the file is opened, so a wrong
            // MERGE.CFG entry leaves no partial file.
            if (walk.clients().fieldIndex(name) < 0)
                return failed(QStringLiteral("MERGE.CFG names a field the client table does not "
                                             "have: ") +
                              name);
            stored.push_back(walk.clients().storedField(name));
        }
        if (!file.open(nullptr))
            return createFailed(QStringLiteral("Error creating"), file.path());
        file.header(fields.join(u','), settings.MergeFieldnames);
        // Built once per file, so the date format and its cache serve every row.
        ValueText values(settings);
        const qint64 total = walk.countInRange();
        qint64 rows = 0;
        while (walk.next()) {
            for (const auto& field : stored)
                values.put(file, walk.clients(), field);
            endRow(file, walk, rows, total, progress);
        }
        return finish(file, rows);
    } catch (const DataError& e) {
        return failed(e.message());
    }
}

// --- client export

ListFileOutcome WriteClientExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                  const QString& path, CsvEncoding encoding,
                                  const ListProgress& progress) {
    CsvFile file(path, encoding);
    file.setGuardFormulas(true);
    return WriteClientExport(dm, selection, settings, file, progress);
}

ListFileOutcome WriteClientExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                  ListFile& file, const ListProgress& progress) {
    enum class Kind { Field, Sex, Status, Type };
    struct Column {
        Kind kind;
        StoredField field;
    };
    // One stored field per header column, in header order. SEX, STATUS and TYPE are written as
    // words; every other field is written as stored.
    static const char* const names[] = {
        "ID",      "ENTERED",    "TITLE",      "NAME",       "SURNAME",    "SEX",
        "DOB",     "REFTYPE",    "REFNO",      "STREET",     "STREET2",    "CITY",
        "STATE",   "ZIP",        "TELH",       "TELW",       "MOB",        "EMAIL",
        "STATUS",  "TYPE",       "RECALL_YES", "RECAL_DATE", "RECALL_WHY", "OCCUPATION",
        "GROUP",   "SITE",       "REF_BY",     "EXPLOSIVES", "HOBBIES",    "POWERTOOLS",
        "TROUBLE", "ANTIBIOTIC", "REFERRED",   "OTHER1",     "OTHER2",     "OTHER3"};
    try {
        ClientListWalk walk(dm, selection, ClientListWalk::Purpose::Mailing, false);
        std::vector<Column> columns;
        for (const char* name : names) {
            const QString field = QString::fromLatin1(name);
            const Kind kind = field == u"SEX"      ? Kind::Sex
                              : field == u"STATUS" ? Kind::Status
                              : field == u"TYPE"   ? Kind::Type
                                                   : Kind::Field;
            columns.push_back({kind, walk.clients().storedField(field)});
        }
        if (!file.open(nullptr))
            return createFailed(QStringLiteral("Error creating "), file.path());
        file.header(ClientExportHeader(), settings.MergeFieldnames);
        ValueText values(settings);
        const qint64 total = walk.countInRange();
        qint64 rows = 0;
        while (walk.next()) {
            const DataTable& client = walk.clients();
            for (const auto& column : columns) {
                switch (column.kind) {
                case Kind::Field:
                    values.put(file, client, column.field);
                    break;
                case Kind::Sex:
                    // The stored code is decoded from Windows-1252 before it is translated, and
                    // the word goes through the QString overload of value.
                    file.value(ExportSexWord(tr1252(client.storedBytes(column.field))));
                    break;
                case Kind::Status:
                    file.value(
                        ClientStatusName(settings, tr1252(client.storedBytes(column.field))));
                    break;
                case Kind::Type:
                    file.value(ClientTypeName(settings, tr1252(client.storedBytes(column.field))));
                    break;
                }
            }
            endRow(file, walk, rows, total, progress);
        }
        return finish(file, rows);
    } catch (const DataError& e) {
        return failed(e.message());
    }
}

// --- test export

ListFileOutcome WriteTestExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                const QString& path, CsvEncoding encoding,
                                const ListProgress& progress) {
    CsvFile file(path, encoding);
    file.setGuardFormulas(true);
    return WriteTestExport(dm, selection, settings, file, progress);
}

ListFileOutcome WriteTestExport(TDM& dm, const ListSelection& selection, const Settings& settings,
                                ListFile& file, const ListProgress& progress) {
    try {
        TestListWalk walk(dm, selection, TestListWalk::Purpose::Export);
        DataTable& tests = walk.tests();
        DataTable& clients = walk.clients();
        // t and c look up stored fields in the test and client tables; every field is resolved
        // once, before the loop.
        auto t = [&tests](const char* name) {
            return tests.storedField(QString::fromLatin1(name));
        };
        auto c = [&clients](const char* name) {
            return clients.storedField(QString::fromLatin1(name));
        };
        const StoredField id = t("ID"), dateTest = t("DATETEST"), testType = t("TESTTYPE"),
                          freef = t("FREEF"), air = t("AIR"), bone = t("BONE");
        const StoredField clientFields[] = {c("TITLE"), c("NAME"), c("SURNAME")};
        const StoredField middle[] = {t("TESTER"), t("TITLE"), t("APPRO_NO"), c("REF_BY"),
                                      c("GROUP"),  t("SITE"),  t("AGE")};
        // Runs parallel to middle: true takes REF_BY and GROUP from the client table, and false
        // takes the rest from the test table.
        const bool middleFromClient[] = {false, false, false, true, true, false, false};
        const StoredField verdicts[] = {t("AIRNORM_L"), t("AIRNORM_R"), t("ABNORMAL")};
        const StoredField percents[] = {t("PER_LEFT"), t("PER_RIGHT"), t("BINAURAL")};
        const StoredField answers[] = {t("FAHLL"),   t("FAHLR"),  t("HISTCHANGE"), t("DIZZINESS"),
                                       t("RINGING"), t("COLDS"),  t("DISCHARGES"), t("MUMPS"),
                                       t("OTHER1"),  t("OTHER2"), t("OTHER3")};

        // The texts behind the type and method codes, in the file's encoding.
        std::unordered_map<char, std::string> typeTexts, methodTexts;
        // The code texts are converted once per export, so each row does only a map lookup; codes
        // not in these strings give empty text.
        for (char code : std::string("YRBPCDO2"))
            typeTexts[code] = toWindows1252(TestTypeText(settings, QString(QLatin1Char(code))));
        for (char code : std::string("EFIO"))
            methodTexts[code] = toWindows1252(TestMethodText(QString(QLatin1Char(code))));
        // The code must be one character after trimming, and it is upper-cased before lookup, so "
        // y " finds Y.
        auto codeText = [](const std::unordered_map<char, std::string>& texts,
                           std::string_view raw) -> std::string_view {
            raw = trimmed(raw);
            if (raw.size() != 1)
                return {};
            auto it =
                texts.find(static_cast<char>(std::toupper(static_cast<unsigned char>(raw[0]))));
            return it == texts.end() ? std::string_view() : std::string_view(it->second);
        };

        if (!file.open(nullptr))
            return createFailed(QStringLiteral("Error creating "), file.path());
        file.header(TestExportHeader(), settings.MergeFieldnames);
        ValueText values(settings);
        const qint64 total = walk.countInRange();
        qint64 rows = 0;
        while (walk.next()) {
            // Reported before every tenth test, counting the tests scanned before this one: with
            // scanned() at 1, 11 and 21, the reports show 0, 10 and 20. A final report of total
            // follows the loop.
            if (progress && (walk.scanned() - 1) % 10 == 0) {
                walk.pause(); // the callback may run the event loop
                progress(walk.scanned() - 1, total);
            }
            values.put(file, tests, id);
            for (const auto& f : clientFields)
                values.put(file, clients, f);
            values.put(file, tests, dateTest);
            file.value(codeText(typeTexts, tests.storedBytes(testType)));
            for (int i = 0; i < 6; ++i)
                values.put(file, middleFromClient[i] ? clients : tests, middle[i]);
            file.number(values.of(tests, middle[6])); // the age, stored as text
            file.value(codeText(methodTexts, tests.storedBytes(freef)));
            const std::string_view airSlots = tests.storedBytes(air);
            // AIR holds 3-byte slots, one for each of the 22 air columns. substr clamps the start
            // to the value's length, so a short value gives empty numbers instead of throwing.
            for (std::size_t slot = 0; slot < 22; ++slot)
                file.number(airSlots.substr(std::min(airSlots.size(), slot * 3), 3));
            const std::string_view boneSlots = tests.storedBytes(bone);
            // 18 bone slots are written, matching the 18 bone columns of the header; slots 0, 10,
            // 11 and any past 20 are skipped.
            for (std::size_t slot : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20})
                file.number(boneSlots.substr(std::min(boneSlots.size(), slot * 3), 3));
            for (const auto& f : verdicts)
                values.put(file, tests, f);
            for (const auto& f : percents)
                file.percent(values.of(tests, f));
            // The two averages are numbers stored as text ("---" when incomplete).
            file.number(values.of(tests, answers[0]));
            file.number(values.of(tests, answers[1]));
            for (std::size_t i = 2; i < std::size(answers); ++i)
                values.put(file, tests, answers[i]);
            // Rows are ended here directly rather than through endRow, since this walk reports
            // progress by tests scanned, above.
            file.endLine();
            ++rows;
        }
        if (progress)
            progress(total, total);
        return finish(file, rows);
    } catch (const DataError& e) {
        return failed(e.message());
    }
}

} // namespace zentora
