/*
 * Implements the dbf command group, which inspects and edits xBase tables from the command line.
 * runDbf first offers the arguments to the index commands, then hands the rest to one function per
 * subcommand. These functions throw UsageError for a wrong argument shape and xbase::Error for bad
 * data, which runDbf turns into status 2 and 1. Output is JSON built by hand: text is converted
 * from the table's code page to UTF-8, binary and unknown types become base64, and blanks become
 * null or an empty string. Writes go through Assignment, so every input value is converted and
 * checked before any record is touched.
 */
#include "cli/command.h"

#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/expr.h"
#include "xbase/table.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

namespace zentoractl {

namespace {

const char* const kUsage =
    "dbf info FILE | dump FILE [--deleted] [--filter EXPR] [--tag NAME [--scope FROM[:TO]]] | "
    "create FILE --fields \"ID C 8, "
    "...\" [--memo-block N] [--vfp] | append FILE < JSON-LINES | set FILE RECNO FIELD=VALUE... "
    "| delete FILE RECNO [--recall] | pack FILE | eval FILE EXPR | tags FILE | index FILE --tag "
    "NAME --on EXPR | reindex FILE | seek FILE --tag NAME KEY [--soft] | "
    "check FILE";

// Thrown by subcommands when the argument count or option mix is wrong; runDbf prints kUsage for
// it.
class UsageError {};

// ---- JSON output ---------------------------------------------------------------------

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// std::to_chars gives the shortest text that reads back to the same double, e.g. 2.5 gives 2.5 and
// 100.0 gives 100.
std::string jsonNumber(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string base64(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// Masks the value to one byte and prints two uppercase hex digits, e.g. 48 gives "0x30".
std::string hexByte(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

// A julian of zero or less means no value and gives an empty string. Otherwise millis are
// truncated to whole seconds, e.g. 45296000 ms gives 12:34:56.
std::string dateTimeText(const xbase::Value& v) {
    if (v.julian <= 0)
        return "";
    int y, m, d;
    xbase::ymdFromJulian(v.julian, y, m, d);
    const int secs = v.millis / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, secs / 3600,
                  secs / 60 % 60, secs % 60);
    return buf;
}

// Finds the header layout of field i by name, because the memo test is on the layout rather than
// on the field definition; no match counts as not memo.
bool isMemoField(const xbase::Table& t, std::size_t i) {
    for (const auto& l : t.header().fields)
        if (l.def.name == t.fields()[i].name)
            return l.isMemo();
    return false;
}

// Null is checked first, so a null field is null whatever its type. Memo, Q, W and G fields come
// out as base64 when the table marks them binary, and as converted text otherwise. Blank numbers
// and logicals give null, a blank date gives an empty string, and unlisted types give their raw
// bytes in base64.
std::string fieldJson(xbase::Table& t, std::size_t i) {
    const auto& f = t.fields()[i];
    if (t.isNull(i))
        return "null";
    const bool memo = isMemoField(t, i);
    if (memo || f.type == 'Q' || f.type == 'W' || f.type == 'G') {
        std::string data = memo ? t.memo(i) : t.text(i);
        return t.isBinaryField(i) ? jsonString(base64(data))
                                  : jsonString(xbase::toUtf8(data, t.codePage()));
    }
    switch (f.type) {
    case 'C':
    case 'V':
        return jsonString(xbase::toUtf8(t.text(i), t.codePage()));
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        return t.isBlank(i) ? "null" : jsonNumber(t.number(i));
    case 'D':
        return jsonString(t.isBlank(i) ? "" : xbase::dtosFromJulian(t.date(i)));
    case 'T':
        return jsonString(dateTimeText(t.fieldValue(i)));
    case 'L':
        return t.isBlank(i) ? "null" : (t.logical(i) ? "true" : "false");
    default:
        return jsonString(base64(t.text(i)));
    }
}

// _recno and _deleted come first, then every field in table order, giving one JSON line per
// record.
std::string recordJson(xbase::Table& t) {
    std::string line = "{\"_recno\":" + std::to_string(t.recordNumber()) +
                       ",\"_deleted\":" + (t.isDeleted() ? "true" : "false");
    for (std::size_t i = 0; i < t.fieldCount(); ++i)
        line += "," + jsonString(t.fields()[i].name) + ":" + fieldJson(t, i);
    return line + "}";
}

std::string infoJson(xbase::Table& t) {
    const auto& h = t.header();
    // codepage is 0 when the header has no code page mark; has_cdx reflects the structural index
    // flag of the header.
    std::string out = "{\"version\":" + jsonString(hexByte(h.version)) +
                      ",\"records\":" + std::to_string(t.recordCount()) +
                      ",\"header_length\":" + std::to_string(h.headerLength) +
                      ",\"record_length\":" + std::to_string(h.recordLength) +
                      ",\"last_update\":" + jsonString(h.lastUpdate()) + ",\"codepage\":" +
                      std::to_string(h.codePageMark ? xbase::codePageFromMark(h.codePageMark) : 0) +
                      ",\"has_memo\":" + (h.hasMemoFields() ? "true" : "false") + ",\"has_cdx\":" +
                      ((h.flags & xbase::kFlagStructuralIndex) ? "true" : "false") +
                      ",\"fields\":[";
    for (std::size_t i = 0; i < t.fieldCount(); ++i) {
        const auto& f = t.fields()[i];
        out += std::string(i ? "," : "") + "{\"name\":" + jsonString(f.name) +
               ",\"type\":" + jsonString(std::string(1, f.type)) +
               ",\"length\":" + std::to_string(f.length) +
               ",\"decimals\":" + std::to_string(f.decimals) + "}";
    }
    return out + "]}";
}

// ---- Input values ----------------------------------------------------------------------

// Checks a number against an N/F field's width before anything is written.
void checkNumberFits(const xbase::FieldDef& f, double v) {
    if (f.type != 'N' && f.type != 'F')
        return;
    char buf[64];
    // The character count includes the sign and the decimal point. For example, 123.456 in N(5,2)
    // formats as 123.46, which is six characters and is rejected. I, Y and B fields return before
    // this check.
    int n = std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(f.decimals), v);
    if (!std::isfinite(v) || n > f.length)
        throw xbase::Error("field " + f.name + ": " + std::string(buf) + " does not fit N(" +
                           std::to_string(f.length) + "," + std::to_string(f.decimals) + ")");
}

// Only spaces are trimmed, and the whole remaining text must parse. " 12.5 " gives 12.5, while
// "12,5", an empty text and a text with tabs fail; std::from_chars also refuses a leading plus
// sign.
double parseNumberText(const std::string& text, const std::string& field) {
    std::string s = text;
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw xbase::Error("field " + field + ": '" + text + "' is not a number");
    return v;
}

// One field assignment, converted and checked before the record is touched.
struct Assignment {
    // kind chooses which of bytes, number, julian or logical apply reads; the other members keep
    // their defaults.
    std::size_t index;
    enum class Kind { Blank, Text, Number, Date, Logical, Memo } kind;
    std::string bytes;
    double number = 0;
    std::int32_t julian = 0;
    bool logical = false;
};

// Memo fields are handled before the type switch, so a memo field of any type letter takes base64
// when binary and code page text otherwise.
Assignment fromText(const xbase::Table& t, std::size_t i, const std::string& text) {
    const auto& f = t.fields()[i];
    Assignment a{i, Assignment::Kind::Text, {}};
    if (isMemoField(t, i)) {
        a.kind = Assignment::Kind::Memo;
        a.bytes = t.isBinaryField(i)
                      ? QByteArray::fromBase64(QByteArray::fromStdString(text),
                                               QByteArray::AbortOnBase64DecodingErrors)
                            .toStdString()
                      : toTableBytes(t, text, "field " + f.name);
        return a;
    }
    switch (f.type) {
    case 'C':
    case 'V':
        // The length is checked in table bytes after conversion, against the field's width.
        a.bytes = toTableBytes(t, text, "field " + f.name);
        if (a.bytes.size() > f.length)
            throw xbase::Error("field " + f.name + ": text longer than " +
                               std::to_string(f.length) + " bytes");
        return a;
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        // An empty or all-blank value clears the field instead of failing as a number.
        if (text.find_first_not_of(' ') == std::string::npos) {
            a.kind = Assignment::Kind::Blank;
            return a;
        }
        a.kind = Assignment::Kind::Number;
        a.number = parseNumberText(text, f.name);
        checkNumberFits(f, a.number);
        return a;
    case 'D':
    case 'T':
        // Blank text keeps kind Date with julian 0, which apply turns into setBlank; a T field is
        // only ever given a date here.
        a.kind = Assignment::Kind::Date;
        if (text.find_first_not_of(' ') == std::string::npos)
            return a;
        a.julian = xbase::julianFromDtos(text);
        // A date must parse and also be exactly eight characters long, so a seven-character text
        // fails even when julianFromDtos accepts it.
        if (a.julian == 0 || text.size() != 8)
            throw xbase::Error("field " + f.name + ": '" + text + "' is not a date YYYYMMDD");
        return a;
    case 'L': {
        a.kind = Assignment::Kind::Logical;
        std::string u = text;
        for (auto& c : u)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Matching ignores case but does not trim blanks, so "yes" is true while " yes" is an
        // error.
        if (u == "T" || u == ".T." || u == "TRUE" || u == "Y" || u == "YES")
            a.logical = true;
        else if (u == "F" || u == ".F." || u == "FALSE" || u == "N" || u == "NO")
            a.logical = false;
        else if (u.find_first_not_of(' ') == std::string::npos || u == "NULL")
            a.kind = Assignment::Kind::Blank;
        else
            throw xbase::Error("field " + f.name + ": '" + text + "' is not a logical value");
        return a;
    }
    default:
        throw xbase::Error("field " + f.name + " of type " + std::string(1, f.type) +
                           " cannot be set from the command line");
    }
}

// JSON null or a missing value blanks the field. Booleans are accepted only for L fields, and
// numbers only for numeric types; a B field counts as numeric only when it is not a memo. Strings
// go through fromText and follow the command-line rules.
Assignment fromJson(const xbase::Table& t, std::size_t i, const QJsonValue& v) {
    const auto& f = t.fields()[i];
    if (v.isNull() || v.isUndefined())
        return Assignment{i, Assignment::Kind::Blank, {}};
    if (v.isBool()) {
        if (f.type != 'L')
            throw xbase::Error("field " + f.name + ": true/false given for a non-logical field");
        Assignment a{i, Assignment::Kind::Logical, {}};
        a.logical = v.toBool();
        return a;
    }
    if (v.isDouble()) {
        if (f.type != 'N' && f.type != 'F' && f.type != 'I' && f.type != 'Y' &&
            !(f.type == 'B' && !isMemoField(t, i)))
            throw xbase::Error("field " + f.name + ": a number given for a non-numeric field");
        Assignment a{i, Assignment::Kind::Number, {}};
        a.number = v.toDouble();
        checkNumberFits(f, a.number);
        return a;
    }
    if (v.isString())
        return fromText(t, i, v.toString().toStdString());
    throw xbase::Error("field " + f.name + ": arrays and objects are not field values");
}

// Callers put the record into append or edit state first; a Date with julian 0 means blank.
void apply(xbase::Table& t, const Assignment& a) {
    switch (a.kind) {
    case Assignment::Kind::Blank:
        t.setBlank(a.index);
        break;
    case Assignment::Kind::Text:
        t.setText(a.index, a.bytes);
        break;
    case Assignment::Kind::Memo:
        t.setMemo(a.index, a.bytes);
        break;
    case Assignment::Kind::Number:
        t.setNumber(a.index, a.number);
        break;
    case Assignment::Kind::Date:
        if (a.julian == 0)
            t.setBlank(a.index);
        else
            t.setDate(a.index, a.julian);
        break;
    case Assignment::Kind::Logical:
        t.setLogical(a.index, a.logical);
        break;
    }
}

// Accepts digits only, with no blanks or sign, within uint32 and not zero. The memo block size
// also uses this function, so 0 is rejected there too.
std::uint32_t parseRecno(const std::string& text) {
    std::uint32_t recno = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), recno);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || recno == 0)
        throw xbase::Error("'" + text + "' is not a record number");
    return recno;
}

// "ID C 8, SURNAME C 25, DOB D, NBTEST N 5 0, OK L, NOTES M, PIC B"
std::vector<xbase::FieldDef> parseFieldList(const std::string& text) {
    // Items are split at commas and read as NAME TYPE [LENGTH [DEC]]; the type letter is
    // upper-cased, but the name is kept as typed. C, N and F need a length of 1 to 254, and other
    // types default to length 0, so "DOB D" gives DOB, D, 0, 0.
    std::vector<xbase::FieldDef> fields;
    std::stringstream all(text);
    std::string item;
    while (std::getline(all, item, ',')) {
        std::stringstream parts(item);
        std::string name, type;
        int length = 0, decimals = 0;
        if (!(parts >> name >> type) || type.size() != 1)
            throw xbase::Error("field definition '" + item + "' must be NAME TYPE [LENGTH [DEC]]");
        const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
        if (parts >> length)
            parts >> decimals;
        std::string rest;
        if (parts >> rest)
            throw xbase::Error("field definition '" + item + "' has extra words");
        if ((t == 'C' || t == 'N' || t == 'F') && (length < 1 || length > 254))
            throw xbase::Error("field " + name + " needs a length");
        if (decimals < 0 || decimals > 18)
            throw xbase::Error("field " + name + " has a bad number of decimals");
        fields.push_back(xbase::FieldDef{name, t, static_cast<std::uint8_t>(length),
                                         static_cast<std::uint8_t>(decimals)});
    }
    return fields;
}

// ---- Commands --------------------------------------------------------------------------

int info(const Invocation& inv, std::vector<std::string> args) {
    if (args.size() != 1)
        throw UsageError();
    // The table is opened read-only for info.
    xbase::Table t(args[0], {.readOnly = true});
    inv.out << infoJson(t) << '\n';
    return 0;
}

int dump(const Invocation& inv, std::vector<std::string> args) {
    // --scope is only valid together with --tag. The tag order is set first, then deletion
    // visibility and the filter, all before goTop starts the walk. The filter text is converted to
    // the table's code page.
    const bool deleted = takeFlag(args, "--deleted");
    std::string filter, tag, scope;
    const bool filtered = takeOption(args, "--filter", filter);
    const bool tagged = takeOption(args, "--tag", tag);
    const bool scoped = takeOption(args, "--scope", scope);
    if (args.size() != 1 || (scoped && !tagged))
        throw UsageError();
    xbase::Table t(args[0], {.readOnly = true});
    if (tagged)
        orderByTag(t, tag, scoped ? &scope : nullptr);
    t.setShowDeleted(deleted);
    if (filtered)
        t.setFilter(toTableBytes(t, filter, "filter"));
    for (t.goTop(); !t.eof(); t.skip())
        inv.out << recordJson(t) << '\n';
    return 0;
}

int create(const Invocation& inv, std::vector<std::string> args) {
    std::string fields, block;
    xbase::CreateOptions options;
    // --memo-block accepts 1 to 65535. The table is created, then reopened read-only, so the
    // printed info is read from the new file.
    options.visualFoxPro = takeFlag(args, "--vfp");
    if (!takeOption(args, "--fields", fields))
        throw UsageError();
    if (takeOption(args, "--memo-block", block)) {
        std::uint32_t size = parseRecno(block);
        if (size > 65535)
            throw xbase::Error("memo block size must be 1 to 65535");
        options.memoBlockSize = static_cast<std::uint16_t>(size);
    }
    if (args.size() != 1)
        throw UsageError();
    xbase::createTable(args[0], parseFieldList(fields), options);
    xbase::Table t(args[0], {.readOnly = true});
    inv.out << infoJson(t) << '\n';
    return 0;
}

int append(const Invocation& inv, std::vector<std::string> args) {
    if (args.size() != 1)
        throw UsageError();
    xbase::Table t(args[0]);
    // Everything is read and checked first, so bad input appends nothing.
    std::vector<std::vector<Assignment>> rows;
    std::string line;
    int lineNo = 0;
    // Blank lines are skipped but still counted, so error messages give the line number as it
    // appears in the input.
    while (std::getline(inv.in, line)) {
        ++lineNo;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        QJsonParseError error;
        auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        if (!doc.isObject())
            throw xbase::Error("line " + std::to_string(lineNo) + ": not a JSON object (" +
                               error.errorString().toStdString() + ")");
        std::vector<Assignment> row;
        const QJsonObject obj = doc.object();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const std::string name = it.key().toStdString();
            const int index = t.fieldIndex(name);
            if (index < 0)
                throw xbase::Error("line " + std::to_string(lineNo) + ": the table has no field " +
                                   name);
            try {
                row.push_back(fromJson(t, static_cast<std::size_t>(index), it.value()));
            } catch (const xbase::Error& e) {
                // Field errors are rethrown with the line number in front.
                throw xbase::Error("line " + std::to_string(lineNo) + ": " + e.what());
            }
        }
        rows.push_back(std::move(row));
    }
    // first holds the record number of the first appended row and stays 0 when the input had no
    // rows; each row is posted before the next appendBlank.
    std::uint32_t first = 0;
    for (const auto& row : rows) {
        t.appendBlank();
        if (!first)
            first = t.recordNumber();
        for (const auto& a : row)
            apply(t, a);
        t.post();
    }
    // The table is closed before the summary is printed.
    t.close();
    inv.out << "{\"appended\":" << rows.size() << ",\"first_recno\":" << first << "}\n";
    return 0;
}

// Expects FILE RECNO FIELD=VALUE... and parses every assignment before the record is positioned
// and edited, so one bad value changes nothing.
int set(const Invocation& inv, std::vector<std::string> args) {
    if (args.size() < 3)
        throw UsageError();
    xbase::Table t(args[0]);
    const std::uint32_t recno = parseRecno(args[1]);
    std::vector<Assignment> changes;
    for (std::size_t k = 2; k < args.size(); ++k) {
        // Splits at the first '=', so a value may itself contain '='. An empty field name is
        // refused, and an empty value blanks numeric, date and logical fields.
        const auto eq = args[k].find('=');
        if (eq == std::string::npos || eq == 0)
            throw xbase::Error("'" + args[k] + "' must be FIELD=VALUE");
        const auto index = t.requireField(args[k].substr(0, eq));
        changes.push_back(fromText(t, index, args[k].substr(eq + 1)));
    }
    t.go(recno);
    t.edit();
    for (const auto& a : changes)
        apply(t, a);
    t.post();
    inv.out << recordJson(t) << '\n';
    return 0;
}

// Named remove because delete is a C++ keyword. --recall clears the deletion mark instead of
// setting it, and the printed state is read back from the table.
int remove(const Invocation& inv, std::vector<std::string> args) {
    const bool recall = takeFlag(args, "--recall");
    if (args.size() != 2)
        throw UsageError();
    xbase::Table t(args[0]);
    t.go(parseRecno(args[1]));
    if (recall)
        t.recall();
    else
        t.deleteRecord();
    inv.out << "{\"_recno\":" << t.recordNumber()
            << ",\"_deleted\":" << (t.isDeleted() ? "true" : "false") << "}\n";
    return 0;
}

int pack(const Invocation& inv, std::vector<std::string> args) {
    if (args.size() != 1)
        throw UsageError();
    // Packing opens the table exclusively; removed is the record count before the pack minus the
    // count after.
    xbase::Table t(args[0], {.exclusive = true});
    const auto before = t.recordCount();
    t.pack();
    inv.out << "{\"records\":" << t.recordCount() << ",\"removed\":" << before - t.recordCount()
            << "}\n";
    return 0;
}

// Null prints as .NULL. and logicals as .T. or .F.; an empty date (julian 0) prints as an empty
// string.
std::string evalText(const xbase::Value& v, int codePage) {
    switch (v.kind) {
    case xbase::Value::Kind::Null:
        return ".NULL.";
    case xbase::Value::Kind::Character:
        return xbase::toUtf8(v.text, codePage);
    case xbase::Value::Kind::Numeric:
        return jsonNumber(v.number);
    case xbase::Value::Kind::Date:
        return v.julian ? xbase::dtosFromJulian(v.julian) : "";
    case xbase::Value::Kind::DateTime:
        return dateTimeText(v);
    case xbase::Value::Kind::Logical:
        return v.logical ? ".T." : ".F.";
    }
    return "";
}

// The expression is compiled once against the table's fields as code page bytes, then evaluated
// for each visible record. Each output line holds the record number, a tab and the value.
int eval(const Invocation& inv, std::vector<std::string> args) {
    if (args.size() != 2)
        throw UsageError();
    xbase::Table t(args[0], {.readOnly = true});
    const auto expr = xbase::Expr::compile(toTableBytes(t, args[1], "expression"), t.fields());
    for (t.goTop(); !t.eof(); t.skip())
        inv.out << t.recordNumber() << '\t' << evalText(expr.evaluate(t), t.codePage()) << '\n';
    return 0;
}

} // namespace

// fromUtf8 reports through lossless whether every character survived; any loss throws an error
// naming what, so no altered text reaches the table.
std::string toTableBytes(const xbase::Table& t, std::string_view utf8, const std::string& what) {
    bool lossless = true;
    std::string bytes = xbase::fromUtf8(utf8, t.codePage(), &lossless);
    if (!lossless)
        throw xbase::Error(what + ": the text has characters code page " +
                           std::to_string(t.codePage()) + " cannot hold");
    return bytes;
}

int runDbf(const Invocation& inv) {
    std::vector<std::string> args = inv.args;
    if (args.empty())
        return usageError(inv, kUsage);
    // The index commands see the full argument list, subcommand included. A negative status means
    // none of them matched, and the basic commands are tried next.
    if (int status = runDbfIndexCommand(inv); status >= 0)
        return status;
    const std::string command = args[0];
    args.erase(args.begin());
    try {
        if (command == "info")
            return info(inv, args);
        if (command == "dump")
            return dump(inv, args);
        if (command == "create")
            return create(inv, args);
        if (command == "append")
            return append(inv, args);
        if (command == "set")
            return set(inv, args);
        if (command == "delete")
            return remove(inv, args);
        if (command == "pack")
            return pack(inv, args);
        if (command == "eval")
            return eval(inv, args);
        // An unknown subcommand prints usage with status 2.
        return usageError(inv, kUsage);
    } catch (const UsageError&) {
        return usageError(inv, kUsage);
    } catch (const xbase::ExprError& e) {
        // Expression errors also report the position, counted from 1.
        inv.err << "zentoractl dbf " << command << ": " << e.what() << " (at position "
                << e.position() + 1 << ")\n";
        return 1;
    } catch (const xbase::Error& e) {
        inv.err << "zentoractl dbf " << command << ": " << e.what() << '\n';
        return 1;
    }
}

} // namespace zentoractl
