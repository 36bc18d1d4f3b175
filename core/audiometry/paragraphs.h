#pragma once

#include "core/audiometry/test_codes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

class DataTable;

// The stored paragraph library (the comment table): types, icon tags and severity classes.

// The pseudo-type that stands for every type; new paragraphs take it until a type is chosen.
QString allParagraphTypesCode();
// The icon tag of a row without a known type.
inline constexpr int kNoParagraphTag = -1;

// The types offered when adding or editing a paragraph (caption, stored TEST code).
const std::vector<CodeItem>& paragraphTypes();
// The icon tag a type code sets: "TEST" 20, "TYMP" 13, ..., any other -1.
int paragraphTagForType(const QString& code);

// One choice of the type filter: the code the list is limited to (empty for all types) and
// the icon tag new paragraphs take while it is chosen.
struct ParagraphTypeFilter {
    QString caption;
    QString code;
    int newTag = kNoParagraphTag;
};
const std::vector<ParagraphTypeFilter>& paragraphTypeFilters();

// The severity classes, stored in CATEGORY as shown.
const QStringList& severityClasses();
// Whether a stored CATEGORY belongs to a severity class; an empty class takes every row.
bool categoryMatchesSeverity(const QString& category, const QString& severity);

// Limits the comment table to one type (empty: every type in record order) and one severity
// class (empty: all). The values never become part of an expression.
void applyParagraphFilters(DataTable& table, const QString& typeCode, const QString& severity);

// The paragraph's text without formatting, for a grid cell.
QString paragraphPlainText(const QString& memo);

} // namespace zentora
