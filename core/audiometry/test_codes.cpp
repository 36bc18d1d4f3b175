/*
 * Holds the fixed coded lists a test row stores (test type, stimulus, otoscopy finding) as caption
 * and code pairs, turns them into combo box texts, and finds a caption from a stored code. The
 * static lists are built on first call and returned by reference. testTypes and testQuestions
 * return fresh copies that overlay configured captions or append configured questions, so the
 * defaults stay as built.
 */
#include "core/audiometry/test_codes.h"

#include "core/audiometry/test_row.h"

namespace zentora {

namespace {

// Both strings are read as Latin-1, so only plain single-byte literals belong in these tables.
CodeItem item(const char* caption, const char* code) {
    return {QString::fromLatin1(caption), QString::fromLatin1(code)};
}

} // namespace

QString comboItemText(const CodeItem& item) {
    return item.caption + QLatin1Char('\t') + item.code;
}

QStringList comboItemTexts(const std::vector<CodeItem>& items) {
    QStringList texts;
    for (const CodeItem& i : items)
        texts << comboItemText(i);
    return texts;
}

// Codes compare exactly, so a padded or lower-case code finds nothing and yields an empty string;
// with duplicate codes the first one wins.
QString captionOfCode(const std::vector<CodeItem>& items, const QString& code) {
    for (const CodeItem& i : items) {
        if (i.code == code)
            return i.caption;
    }
    return {};
}

const std::vector<CodeItem>& testTypeDefaults() {
    static const std::vector<CodeItem> items = {
        item("Yearly test", "Y"),    item("Re-test", "R"),      item("Baseline test", "B"),
        item("Pre-employment", "P"), item("Compensation", "C"), item("Diagnostic", "D"),
        item("Other", "O"),          item("Other", "2"),
    };
    return items;
}

// Captions replace by position: the first configured caption replaces the first default, and so
// on. Two captions rename only "Y" and "R". Captions past the list's end are ignored, and an empty
// configured caption still replaces its default.
std::vector<CodeItem> testTypes(const QStringList& configuredCaptions) {
    std::vector<CodeItem> items = testTypeDefaults();
    for (qsizetype i = 0; i < configuredCaptions.size() && i < qsizetype(items.size()); ++i)
        items[size_t(i)].caption = configuredCaptions.at(i);
    return items;
}

const std::vector<CodeItem>& stimulusCodes() {
    static const std::vector<CodeItem> items = {
        item("Headphones", "E"),
        item("Free field (VROA)", "F"),
        item("Inserts", "I"),
        item("Other", "O"),
    };
    return items;
}

const std::vector<CodeItem>& otoscopyCodes() {
    static const std::vector<CodeItem> items = {
        item("N/A", "N/A"),
        item("Normal ", "normal"),
        item("Abnormal ", "abnormal"),
        item("Wax", "wax"),
        item("Wax ++  ", "wax ++"),
        item("Dull drum", "dulldrum"),
        item("Scar on drum", "scared"),
        item("Fluid", "fluid"),
        item("Infected ", "infected"),
        item("Grommet", "grommet"),
        item("Narrow canal", "narrowed"),
        item("TM sighted", "tmseen"),
        item("Occluded", "occluded"),
        item("Perforation", "perforat"),
        item("Refer to specialist", "refer"),
    };
    return items;
}

const QStringList& testQuestionDefaults() {
    static const QStringList defaults = {
        QStringLiteral("Dizziness"),
        QStringLiteral("Ringing in the ear (tinnitus)"),
        QStringLiteral("Other (specify in interpretation)"),
    };
    return defaults;
}

std::vector<TestQuestion> testQuestions(const QStringList& configuredQuestions) {
    std::vector<TestQuestion> questions = {
        {testfield::DIZZINESS, QStringLiteral("Hearing protection usualy worn")},
        {testfield::RINGING, QStringLiteral("Hearing protection worn before test")},
        {testfield::COLDS, QStringLiteral("Currently has cold?")},
        {testfield::DISCHARGES, QStringLiteral("Currently has ear ache?")},
        {testfield::MUMPS, QStringLiteral("Discharges")},
    };
    // Configured question i always goes to the i-th of these fields, so a skipped entry does not
    // shift the later ones.
    const QString configurableFields[] = {testfield::OTHER1, testfield::OTHER2, testfield::OTHER3};
    // At most three configured questions are read, and blank ones are skipped: {"Noise", " ",
    // "Pain"} adds OTHER1 and OTHER3 only.
    for (qsizetype i = 0; i < 3 && i < configuredQuestions.size(); ++i) {
        if (!configuredQuestions.at(i).trimmed().isEmpty())
            questions.push_back({configurableFields[i], configuredQuestions.at(i)});
    }
    return questions;
}

} // namespace zentora
