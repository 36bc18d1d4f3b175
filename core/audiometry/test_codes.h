#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

// One entry of a coded list: what the tester sees and what the row stores.
struct CodeItem {
    QString caption;
    QString code;
};

// Combo box item text: caption, a tab, the code.
QString comboItemText(const CodeItem& item);
QStringList comboItemTexts(const std::vector<CodeItem>& items);
// The caption of a stored code, or an empty text when the list has no such code.
QString captionOfCode(const std::vector<CodeItem>& items, const QString& code);

// TESTTYPE: the eight fixed codes with their default captions ("TestType 1".."TestType 8").
const std::vector<CodeItem>& testTypeDefaults();
// The same codes with the configured captions; a missing caption keeps the default.
std::vector<CodeItem> testTypes(const QStringList& configuredCaptions);

// FREEF: stimulus.
const std::vector<CodeItem>& stimulusCodes();
// VISUAL_L, VISUAL_R: otoscopy findings.
const std::vector<CodeItem>& otoscopyCodes();

// A yes/no question of the test and the field that stores its answer.
struct TestQuestion {
    QString field;
    QString caption;
};
// Default texts of the settings "Test Quest1".."Test Quest3".
const QStringList& testQuestionDefaults();
// The questions offered to the tester: the five fixed ones, then the configured ones whose
// text is not empty.
std::vector<TestQuestion> testQuestions(const QStringList& configuredQuestions);

} // namespace zentora
