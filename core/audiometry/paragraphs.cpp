/*
 * Holds the fixed lists behind the paragraph (comment) table, namely the type captions and codes,
 * the icon tag each code maps to, the type filter choices and the severity classes, and applies
 * the type and severity filters to a DataTable. applyParagraphFilters either scopes the table to
 * one type on the TEST tag or clears the scope and returns to tag position 0. It then installs a
 * row filter that compares CATEGORY with the chosen class, or clears the filter when no class is
 * chosen. paragraphPlainText renders stored memo text through a QTextDocument to drop its
 * formatting.
 */
#include "core/audiometry/paragraphs.h"

#include "core/data/data_table.h"
#include "core/richtext/memo_text.h"

#include <QTextDocument>

namespace zentora {

namespace {

// The index tag that a type scope is set on; the type code itself becomes both bounds of that
// scope.
const QString kTypeTag = QStringLiteral("TEST");

// Codes are compared after trimming and upper-casing, so " tymp" and "TYMP" name the same type.
QString normalisedCode(const QString& code) {
    return code.trimmed().toUpper();
}

} // namespace

QString allParagraphTypesCode() {
    return QStringLiteral("ALL-");
}

const std::vector<CodeItem>& paragraphTypes() {
    static const std::vector<CodeItem> types = {
        {QStringLiteral("Hearing Test"), QStringLiteral("TEST")},
        {QStringLiteral("Tympanometry"), QStringLiteral("TYMP")},
        {QStringLiteral("History"), QStringLiteral("HIST")},
        {QStringLiteral("Note"), QStringLiteral("NOTE")},
    };
    return types;
}

int paragraphTagForType(const QString& code) {
    struct TypeTag {
        const char16_t* code;
        int tag;
    };
    // Scanned in order for an exact match on the normalised code. Example: "tymp " becomes "TYMP"
    // and gives 13, while "XYZ" matches nothing and gives kNoParagraphTag.
    static constexpr TypeTag tags[] = {{u"TEST", 20}, {u"TYMP", 13}, {u"ENG-", 14}, {u"BOA-", 15},
                                       {u"BERA", 16}, {u"OAE-", 17}, {u"NOTE", 7},  {u"HIST", 11}};
    const QString key = normalisedCode(code);
    for (const auto& entry : tags)
        if (key == QStringView(entry.code))
            return entry.tag;
    return kNoParagraphTag;
}

const std::vector<ParagraphTypeFilter>& paragraphTypeFilters() {
    static const std::vector<ParagraphTypeFilter> filters = {
        {QStringLiteral("All"), {}, kNoParagraphTag},
        {QStringLiteral("Hearing Test"), QStringLiteral("TEST"), 20},
        {QStringLiteral("Tymp"), QStringLiteral("TYMP"), 13},
        {QStringLiteral("History"), QStringLiteral("HIST"), 11},
        {QStringLiteral("Note"), QStringLiteral("NOTE"), 7},
    };
    return filters;
}

const QStringList& severityClasses() {
    static const QStringList classes = {
        QStringLiteral("None"),     QStringLiteral("Normal"), QStringLiteral("Mild"),
        QStringLiteral("Moderate"), QStringLiteral("Severe"), QStringLiteral("Profound"),
    };
    return classes;
}

bool categoryMatchesSeverity(const QString& category, const QString& severity) {
    if (severity.isEmpty())
        return true;
    // Surrounding blanks and letter case are ignored on both sides, so a stored " mild" matches
    // the class "Mild".
    return category.trimmed().compare(severity.trimmed(), Qt::CaseInsensitive) == 0;
}

void applyParagraphFilters(DataTable& table, const QString& typeCode, const QString& severity) {
    const QString code = normalisedCode(typeCode);
    // An empty or all-blank code means every type: any scope is dropped and the first tag position
    // is made active.
    if (code.isEmpty()) {
        if (table.hasScope())
            table.clearScope();
        table.setActiveTagPosition(0);
    } else {
        table.setActiveTag(kTypeTag);
        // Low and high bound are the same code, so only rows keyed by that one type remain in
        // view.
        table.setScope(code, code);
    }
    if (severity.isEmpty()) {
        table.clearFilter();
        return;
    }
    const QString wanted = severity.trimmed();
    // The trimmed class is captured by value, so the predicate keeps its own copy. Each row's
    // CATEGORY is matched through categoryMatchesSeverity rather than through the filter text.
    table.setFilter(QStringLiteral("CATEGORY is ") + wanted, [wanted](const DataTable& row) {
        return categoryMatchesSeverity(row.text(QStringLiteral("CATEGORY")), wanted);
    });
}

QString paragraphPlainText(const QString& memo) {
    // An empty memo returns at once, without building a QTextDocument.
    if (memo.isEmpty())
        return {};
    QTextDocument document;
    loadMemoText(memo, &document);
    return document.toPlainText();
}

} // namespace zentora
