/*
 * Reads, edits and writes an INI file kept as a list of raw lines. Load picks an encoding and
 * splits the text. Lookups scan for a section header, then for a key line up to the next header.
 * setValue rewrites or inserts one line so everything else survives. The encoding seen on load is
 * remembered for save, which writes CRLF lines through a QSaveFile.
 */
#include "core/app/ini_file.h"

#include "core/data/code_page.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace zentora {

namespace {

// Gives the bracketed name of a line such as "[ Audio ] ;x", here "Audio". A line without '['
// first or without ']' is not a section.
std::optional<QString> sectionName(QStringView line) {
    auto t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    auto close = t.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed().toString();
}

struct KeyLine {
    QStringView key;
    QStringView value;
};

std::optional<KeyLine> keyLine(QStringView line) {
    auto eq = line.indexOf(u'=');
    // eq <= 0 rejects lines with no '=' and lines starting with it. Blank keys and keys starting
    // with ';' are rejected too, so commented-out key lines never match.
    if (eq <= 0)
        return std::nullopt;
    auto key = line.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(u';'))
        return std::nullopt;
    return KeyLine{key, line.mid(eq + 1).trimmed()};
}

// Strips one matching pair only: "abc" in double quotes gives abc, while a mismatched pair or a
// lone quote is kept as is.
QString unquoted(QStringView value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2).toString();
    return value.toString();
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Reset first, so a failed open or read leaves the object empty.
bool IniFile::load(const QString& path) {
    *this = IniFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text;
    bool asUtf8Text = false;
    bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString asUtf8 = utf8.decode(bytes);
    bool nonAscii = std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; });
    // UTF-8 is chosen only when it decodes cleanly and there is a BOM or some byte at or above
    // 0x80. Plain ASCII goes through Windows-1252, which gives the same text, and bytes invalid as
    // UTF-8 are read as Windows-1252.
    if (!utf8.hasError() && (bom || nonAscii)) {
        text = asUtf8;
        asUtf8Text = true;
    } else {
        text = fromWindows1252(std::string_view(bytes.constData(), bytes.size()));
    }
    *this = fromText(text);
    // Set after the assignment, which resets utf8_, so save writes back in the encoding that was
    // read.
    utf8_ = asUtf8Text;
    return true;
}

IniFile IniFile::fromText(const QString& text) {
    IniFile ini;
    const auto lines = QStringView(text).split(u'\n');
    for (auto line : lines) {
        // Drops the CR so CRLF and LF files give the same lines.
        if (line.endsWith(u'\r'))
            line.chop(1);
        ini.lines_.push_back(line.toString());
    }
    // Trailing empty lines are dropped, so "a\r\n" yields one line rather than a blank second one.
    while (!ini.lines_.empty() && ini.lines_.back().isEmpty())
        ini.lines_.pop_back();
    return ini;
}

std::optional<std::size_t> IniFile::findSection(QStringView section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto name = sectionName(lines_[i]);
        if (name && sameName(*name, section))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::findKey(std::size_t sectionLine, QStringView key) const {
    // Stops at the next header, so a key is found only in its own section; the first match wins.
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i]))
            break;
        auto kl = keyLine(lines_[i]);
        if (kl && sameName(kl->key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const {
    auto s = findSection(section);
    if (!s)
        return std::nullopt;
    auto k = findKey(*s, key);
    if (!k)
        return std::nullopt;
    // The dereference holds because findKey returns only lines that keyLine accepted.
    return unquoted(keyLine(lines_[*k])->value);
}

bool IniFile::contains(QStringView section, QStringView key) const {
    return value(section, key).has_value();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // An existing key is rewritten as key=value with the caller's spelling, losing the old line's
    // quotes and spacing.
    const QString line = key + u'=' + value;
    auto s = findSection(section);
    if (!s) {
        lines_.push_back(u'[' + section + u']');
        lines_.push_back(line);
        return;
    }
    if (auto k = findKey(*s, key)) {
        lines_[*k] = line;
        return;
    }
    // After the section's last key, before any blank lines that separate it from the next one.
    std::size_t insertAt = *s + 1;
    // Example: header at 0, keys at 1 and 2, a blank at 3, the next header at 4. insertAt becomes
    // 3, which is before the blank.
    for (std::size_t i = *s + 1; i < lines_.size() && !sectionName(lines_[i]); ++i)
        if (!lines_[i].trimmed().isEmpty())
            insertAt = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

QString IniFile::toText() const {
    QString out;
    for (const auto& line : lines_) {
        out += line;
        out += u"\r\n";
    }
    return out;
}

bool IniFile::save(const QString& path, QString* error) const {
    const QString text = toText();
    QByteArray bytes;
    // Text that Windows-1252 cannot hold is written as UTF-8 even if the file was read as
    // Windows-1252.
    if (utf8_ || !fitsWindows1252(text)) {
        bytes = text.toUtf8();
    } else {
        auto encoded = toWindows1252(text);
        bytes = QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size()));
    }
    QSaveFile file(path);
    // A short write or a failed commit leaves the target file untouched and reports the QSaveFile
    // error.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace zentora
