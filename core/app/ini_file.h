#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zentora {

// A Windows initialisation file with the profile-string rules: sections and keys match without
// regard to case, the key is the text before the first "=" without surrounding blanks (inner
// blanks count), the value is the rest of the line without surrounding blanks or one pair of
// enclosing quotes, the first of duplicate sections or keys wins, lines that are neither a
// section nor a key are kept but ignored. Setting a key keeps every other line as it was.
class IniFile {
public:
    // False when the file is missing or unreadable; the object is then empty.
    bool load(const QString& path);
    static IniFile fromText(const QString& text);

    std::optional<QString> value(QStringView section, QStringView key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    bool contains(QStringView section, QStringView key) const;

    // Rewrites the whole file through a temporary file and a rename, so a crash never leaves
    // half a file. On failure returns false and sets *error when given.
    bool save(const QString& path, QString* error = nullptr) const;
    QString toText() const;

private:
    std::optional<std::size_t> findSection(QStringView section) const;
    std::optional<std::size_t> findKey(std::size_t sectionLine, QStringView key) const;

    std::vector<QString> lines_;
    bool utf8_ = false;
};

} // namespace zentora
