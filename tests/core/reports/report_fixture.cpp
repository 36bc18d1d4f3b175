/*
 * Builds the shared inputs of the report tests: Settings for a sample practice, one client row,
 * test rows with chosen audiogram slots and figures, and dBase tables written from such rows. The
 * builders return rows held in memory; writeDataFolder then writes the client and test tables
 * through the table specifications, so field order and types follow the schema. Text values carry
 * the blank padding a fixed-width field would hold, so code reading them back has to trim.
 */
#include "tests/core/reports/report_fixture.h"

#include "core/audiometry/test_encoding.h"
#include "core/data/code_page.h"
#include "core/data/schema.h"
#include "xbase/table.h"

#include <QDir>

#include <algorithm>

using namespace zentora;

namespace reporttest {

// InitSettingsDefaults runs first so every field not set here keeps its default; ApplyDateFormat
// runs after DateFormat is assigned, so whatever it derives sees the day-month-year form rather
// than the default.
Settings sampleSettings(const QString& dataFolder) {
    Settings s;
    InitSettingsDefaults(s, dataFolder);
    s.Licencee = QStringLiteral("Hearing & Co");
    s.Street1 = QStringLiteral("1 Main Street");
    s.Street2 = QString();
    s.City = QStringLiteral("Perth WA 6000");
    s.Tel = QStringLiteral("08 9123 4567");
    s.Fax = QStringLiteral("08 9123 4568");
    s.ABN = QString();
    s.SubTitle = QStringLiteral("Occupational Screening");
    s.Questions = {QStringLiteral("Night shift work"), QString(), QString()};
    s.TestQuests = {QStringLiteral("Headaches"), QString(), QString()};
    s.DateFormat = QStringLiteral("D/M/Y");
    ApplyDateFormat(s);
    return s;
}

// The values are set between setEditing(true) and setEditing(false); STREET2 is all blanks and
// most texts have trailing blanks, as a fixed-width field stores them.
MemoryTestRow sampleClient() {
    MemoryTestRow c(false);
    c.setEditing(true);
    c.setText(QStringLiteral("ID"), QStringLiteral("LEE00001"));
    c.setText(QStringLiteral("TITLE"), QStringLiteral("Ms  "));
    c.setText(QStringLiteral("NAME"), QStringLiteral("Ann               "));
    c.setText(QStringLiteral("SURNAME"), QStringLiteral("Lee                      "));
    c.setText(QStringLiteral("STREET"), QStringLiteral("12 Ocean Road"));
    c.setText(QStringLiteral("STREET2"), QStringLiteral("   "));
    c.setText(QStringLiteral("CITY"), QStringLiteral("Fremantle "));
    c.setText(QStringLiteral("STATE"), QStringLiteral("WA "));
    c.setText(QStringLiteral("ZIP"), QStringLiteral("6160"));
    c.setText(QStringLiteral("TELH"), QStringLiteral("9335 1111"));
    c.setText(QStringLiteral("TELW"), QStringLiteral("9335 2222"));
    c.setText(QStringLiteral("SEX"), QStringLiteral("F"));
    c.setDate(QStringLiteral("DOB"), QDate(1970, 3, 15));
    c.setText(QStringLiteral("EXPLOSIVES"), QStringLiteral("Y"));
    c.setText(QStringLiteral("HOBBIES"), QStringLiteral("N"));
    c.setText(QStringLiteral("REFERRED"), QStringLiteral("Y"));
    c.setText(QStringLiteral("OTHER1"), QStringLiteral("Y"));
    c.setEditing(false);
    return c;
}

// Each slot is right-justified to width 3, left ear first then right, with no separator: left
// {"25", "5"} gives " 25  5". Longer texts are not cut, and the number of slots is whatever the
// caller passes.
QString slotTexts(std::initializer_list<const char*> left,
                  std::initializer_list<const char*> right) {
    QString out;
    for (const char* s : left)
        out += QString::fromLatin1(s).rightJustified(3, u' ');
    for (const char* s : right)
        out += QString::fromLatin1(s).rightJustified(3, u' ');
    return out;
}

// Fills every field the reports show; bone thresholds and both masks start from newThresholdsText
// and newMasksText, and numeric texts keep a leading blank like their padded field width.
MemoryTestRow sampleTest(const QDate& date, const QString& airSlots, const QString& fahlLeft,
                         const QString& fahlRight) {
    MemoryTestRow t;
    t.setText(testfield::ID, QStringLiteral("LEE00001"));
    t.setDate(testfield::DATETEST, date);
    t.setText(testfield::TESTER, QStringLiteral("Jo Tester"));
    t.setText(testfield::APPRO_NO, QStringLiteral("AP-778"));
    t.setText(testfield::REFEREE, QStringLiteral("Dr Wong"));
    t.setText(testfield::SITE, QStringLiteral("North Mine"));
    t.setText(testfield::AGE, QStringLiteral(" 54"));
    t.setText(testfield::FREEF, QStringLiteral("E"));
    t.setText(testfield::AIRHL, QStringLiteral("HL "));
    t.setText(testfield::AIR, airSlots);
    t.setText(testfield::BONE, newThresholdsText());
    t.setText(testfield::AMASK, newMasksText());
    t.setText(testfield::BMASK, newMasksText());
    t.setText(testfield::VISUAL_L, QStringLiteral("normal"));
    t.setText(testfield::VISUAL_R, QStringLiteral("wax"));
    t.setText(testfield::AIRNORM_L, QStringLiteral("N"));
    t.setText(testfield::AIRNORM_R, QStringLiteral("A"));
    t.setText(testfield::PER_LEFT, QStringLiteral(" 12.3"));
    t.setText(testfield::PER_RIGHT, QStringLiteral(" 20.1"));
    t.setText(testfield::BINAURAL, QStringLiteral(" 13.6"));
    t.setText(testfield::FAHLL, fahlLeft);
    t.setText(testfield::FAHLR, fahlRight);
    t.setText(testfield::DIZZINESS, QStringLiteral("Y"));
    t.setText(testfield::OTHER1, QStringLiteral("Y"));
    t.setText(testfield::MEMO, QStringLiteral("Mild loss at 4 kHz in the right ear."));
    t.setEditing(false);
    return t;
}

// Field definitions follow the spec's order, so table field i matches specEntry.fields[i] in the
// loop below. Each row appends a blank record, sets only the fields the row holds according to
// their kind, posts, and then marks the record deleted when its index is in deleted.
static void writeTable(const QString& folder, TableId id, const std::vector<MemoryTestRow>& rows,
                       const std::vector<int>& deleted) {
    const TableSpec& specEntry = TableSpecFor(id);
    std::vector<xbase::FieldDef> defs;
    for (const FieldSpec& f : specEntry.fields)
        defs.push_back({f.name.toStdString(), f.typeLetter(), std::uint8_t(f.width()),
                        std::uint8_t(f.decimals()), 0});
    const std::string path = QDir(folder).filePath(specEntry.fileName.toUpper()).toStdString();
    xbase::createTable(path, defs);
    xbase::Table table(path, {true, false});
    for (std::size_t r = 0; r < rows.size(); ++r) {
        table.appendBlank();
        for (std::size_t i = 0; i < specEntry.fields.size(); ++i) {
            const FieldSpec& f = specEntry.fields[i];
            const MemoryTestRow& row = rows[r];
            if (!row.has(f.name))
                continue;
            switch (f.kind) {
            case FieldKind::Date:
                // An invalid date is left blank instead of writing a bogus Julian day.
                if (row.date(f.name).isValid())
                    table.setDate(i, std::int32_t(row.date(f.name).toJulianDay()));
                break;
            case FieldKind::SmallNumber:
            case FieldKind::RealNumber:
                table.setNumber(i, row.number(f.name));
                break;
            case FieldKind::Memo:
            case FieldKind::BinaryMemo:
                // Memo and character texts are converted to Windows-1252 before storing.
                table.setMemo(i, toWindows1252(row.text(f.name)));
                break;
            case FieldKind::Character:
                table.setText(i, toWindows1252(row.text(f.name)));
                break;
            }
        }
        table.post();
        // The mark is set after post, so the record is still written to the file and only carries
        // the deleted flag.
        if (std::find(deleted.begin(), deleted.end(), int(r)) != deleted.end())
            table.deleteRecord();
    }
    table.close();
}

// deleted positions refer to the tests vector; client rows are never marked.
void writeDataFolder(const QString& folder, const std::vector<MemoryTestRow>& clients,
                     const std::vector<MemoryTestRow>& tests, const std::vector<int>& deleted) {
    writeTable(folder, TableId::Client, clients, {});
    writeTable(folder, TableId::Test, tests, deleted);
}

} // namespace reporttest
