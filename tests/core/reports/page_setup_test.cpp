/*
 * Tests page setup. PageSetupEntries holds the typed text of the setup boxes and is built by
 * PageSetupEntriesFrom from a Settings record and the merge fields. ApplyPageSetup checks the
 * entries and copies them into the record. SavePageSetup also writes the workstation ini, the
 * system file and merge.cfg, reporting progress through a gauge callback and errors through a
 * Prompter. Tests reload a fresh record from the written files, check that a bad number refuses
 * the save with nothing written, and cover label geometry, merge-field file handling and moves
 * between the merge-field lists.
 */
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/schema.h"
#include "core/reports/page_setup.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// The computer name is set before defaults are filled. Each call gives a fresh record for the same
// folder, so a second record can read back what the first one saved.
Settings folderSettings(const testsupport::TempDir& dir) {
    Settings s;
    s.ComputerName = QStringLiteral("DESK1");
    InitSettingsDefaults(s, QString::fromStdString(dir.path().string()));
    return s;
}

// Returns an empty string when the file cannot be opened, so a missing file and an empty file
// compare the same.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The typed text is messy on purpose. " 15 " reads back as 15, a font name is cut to its first 16
// characters, and trailing spaces are dropped from the font size. Choosing label type 6 fills in
// its geometry.
TEST(PageSetup, SavedValuesReadBackFromTheFiles) {
    testsupport::TempDir dir;
    Settings s = folderSettings(dir);
    PageSetupEntries e = PageSetupEntriesFrom(s, {});
    e.reportTop = QStringLiteral(" 15 ");
    e.listLeft = QStringLiteral("7");
    e.labelTop = QStringLiteral("4");
    e.labelLeft = QStringLiteral("-3");
    e.envelopeTop = QStringLiteral("120");
    e.envelopeLeft = QStringLiteral("170");
    e.paperSize = QStringLiteral("Letter");
    e.reportFont = QStringLiteral("A font name longer than sixteen");
    e.fontSizeEntry = QStringLiteral("N- Normal   ");
    e.boldName = true;
    ChooseLabelType(e, 6);
    e.letterCopies = 2;
    e.tray = 4;
    e.letterTray = 5;
    e.allTrays = true;
    e.mergeFields = {QStringLiteral("NAME"), QStringLiteral("SURNAME")};
    e.includeFieldNames = false;
    std::vector<int> gauge;
    ScriptedPrompter prompter;
    const ActionOutcome outcome =
        SavePageSetup(e, s, prompter, [&gauge](int value) { gauge.push_back(value); });
    ASSERT_TRUE(outcome.isDone()) << outcome.message.toStdString();
    // The gauge is called with 30, 60 and 100 as the save proceeds. No prompt is shown on success.
    EXPECT_EQ(gauge, (std::vector<int>{30, 60, 100}));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(readFile(MergeConfigPath(s.DataFolder)), QStringLiteral("NAME\r\nSURNAME\r\n"));

    // A second record loads only what the two settings files hold, so values kept only for the run
    // show their defaults there.
    Settings back = folderSettings(dir);
    ASSERT_TRUE(LoadWorkstationSettings(back, s.WorkstationIniPath));
    ASSERT_TRUE(LoadSystemSettings(back, s.SystemFilePath));
    EXPECT_EQ(back.TopMargins.Report, 15);
    EXPECT_EQ(back.LeftMargins.List, 7);
    EXPECT_EQ(back.TopMargins.Label, 4);
    EXPECT_EQ(back.LeftMargins.Label, -3);
    EXPECT_EQ(back.PaperSize, QStringLiteral("Letter"));
    EXPECT_EQ(back.ReportFont, QStringLiteral("A font name long"));
    EXPECT_EQ(back.LabelFontSize, QStringLiteral("N- Normal"));
    EXPECT_EQ(back.LabelBoldName, QStringLiteral("Y"));
    EXPECT_EQ(back.LabelType, 6);
    EXPECT_EQ(back.LabelVOffset, 9);
    EXPECT_EQ(back.LabelWidth, QStringLiteral("69.85"));
    EXPECT_EQ(back.LabelHeight, QStringLiteral("34.98"));
    EXPECT_EQ(back.LabelColumns, 3);
    EXPECT_EQ(back.LetterCopies, 2);
    EXPECT_EQ(back.PrinterBin, 4);
    EXPECT_FALSE(back.MergeFieldnames);
    // Envelope margins and the tray choices last for the run only.
    EXPECT_EQ(s.EnvelopeTopMargin, 120);
    EXPECT_EQ(s.LetterTray, 5);
    EXPECT_EQ(back.EnvelopeTopMargin, 150);
    EXPECT_EQ(back.LetterTray, 0);
    EXPECT_EQ(LoadMergeFields(s.DataFolder), e.mergeFields);
}

// Each case types one bad entry: a fraction, an empty box, a word, a unit or two numbers. listTop
// is also set to 33, so an unchanged TopMargins.List of 10 shows that nothing was applied.
TEST(PageSetup, ANumberThatIsNotWholeStopsTheSaveWithNothingWritten) {
    const struct {
        QString PageSetupEntries::*box;
        const char* typed;
        const char* named;
    } cases[] = {{&PageSetupEntries::reportTop, "1.5", "Top Margin of reports"},
                 {&PageSetupEntries::letterLeft, "", "Left Margin of letters"},
                 {&PageSetupEntries::labelTop, "ten", "Top Margin of labels"},
                 {&PageSetupEntries::envelopeLeft, "70mm", "Left Margin of envelopes"},
                 {&PageSetupEntries::verticalOffset, "9 9", "Vertical offset of labels"}};
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        Settings s = folderSettings(dir);
        PageSetupEntries e = PageSetupEntriesFrom(s, {QStringLiteral("NAME")});
        e.listTop = QStringLiteral("33");
        // A pointer to member picks which box of the entries gets the bad text.
        e.*c.box = QString::fromLatin1(c.typed);
        ScriptedPrompter prompter;
        std::vector<int> gauge;
        const ActionOutcome outcome =
            SavePageSetup(e, s, prompter, [&gauge](int v) { gauge.push_back(v); });
        ASSERT_TRUE(outcome.isRefused()) << c.named;
        EXPECT_TRUE(outcome.message.contains(QString::fromLatin1(c.named)))
            << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("not a valid number")));
        EXPECT_EQ(s.TopMargins.List, 10) << "the record keeps its values";
        EXPECT_FALSE(QFile::exists(s.WorkstationIniPath)) << c.named;
        EXPECT_FALSE(QFile::exists(s.SystemFilePath)) << c.named;
        EXPECT_FALSE(QFile::exists(MergeConfigPath(s.DataFolder))) << c.named;
        // The gauge ends at 0 when the save is refused.
        EXPECT_EQ(gauge.back(), 0);
    }
}

// One temp folder is reused, but each case starts from a fresh record whose label type defaults to
// 3.
TEST(PageSetup, LabelTypeGeometry) {
    testsupport::TempDir dir;
    const struct {
        int type;
        const char *columns, *width, *height;
        int wantColumns;
        const char *wantWidth, *wantHeight;
    } cases[] = {
        // A user-measured type keeps what was stored when the panel is left alone.
        {10, "2", "50.8", "25.4", 2, "50.8", "25.4"},
        {8, "2", "105", "37", 2, "105", "37"},
        // An emptied box falls back to the default sheet.
        {5, "", "60", "", 3, "60", "35.98"},
        // A type of its own ignores the panel.
        {1, "7", "1", "1", 2, "105.04", "35.98"},
        {7, "", "", "", 2, "91", "51"},
    };
    for (const auto& c : cases) {
        Settings s = folderSettings(dir);
        PageSetupEntries e = PageSetupEntriesFrom(s, {});
        e.labelType = c.type;
        e.customColumns = QString::fromLatin1(c.columns);
        e.customWidth = QString::fromLatin1(c.width);
        e.customHeight = QString::fromLatin1(c.height);
        ASSERT_TRUE(ApplyPageSetup(e, s).isDone()) << c.type;
        EXPECT_EQ(s.LabelType, c.type);
        EXPECT_EQ(s.LabelColumns, c.wantColumns) << c.type;
        EXPECT_EQ(s.LabelWidth, QString::fromLatin1(c.wantWidth)) << c.type;
        EXPECT_EQ(s.LabelHeight, QString::fromLatin1(c.wantHeight)) << c.type;
    }

    // Sizes that would leave labels without a place refuse the save.
    for (const char* width : {"0", "-5", "wide", "123.456"}) {
        Settings s = folderSettings(dir);
        PageSetupEntries e = PageSetupEntriesFrom(s, {});
        e.labelType = 5;
        e.customWidth = QString::fromLatin1(width);
        EXPECT_TRUE(ApplyPageSetup(e, s).isRefused()) << width;
        EXPECT_EQ(s.LabelType, 3);
    }
    // Type 9 with zero columns is also refused.
    Settings s = folderSettings(dir);
    PageSetupEntries e = PageSetupEntriesFrom(s, {});
    e.labelType = 9;
    e.customColumns = QStringLiteral("0");
    EXPECT_TRUE(ApplyPageSetup(e, s).isRefused());
}

// Choosing type 5 overwrites the panel with that type's columns, width and height. Choosing type 9
// leaves the typed width of 50 and the offset as they were. Type 6 sets the vertical offset to 9.
// An unknown type such as 42 changes nothing, not even labelType.
TEST(PageSetup, ChoosingATypeFillsTheCustomPanel) {
    PageSetupEntries e;
    e.customColumns = QStringLiteral("0");
    e.verticalOffset = QStringLiteral("0");
    ChooseLabelType(e, 5);
    EXPECT_EQ(e.customColumns, QStringLiteral("3"));
    EXPECT_EQ(e.customWidth, QStringLiteral("69.85"));
    EXPECT_EQ(e.customHeight, QStringLiteral("35.98"));
    e.customWidth = QStringLiteral("50");
    ChooseLabelType(e, 9);
    EXPECT_EQ(e.customWidth, QStringLiteral("50"));
    EXPECT_EQ(e.verticalOffset, QStringLiteral("0"));
    ChooseLabelType(e, 6);
    EXPECT_EQ(e.verticalOffset, QStringLiteral("9"));
    EXPECT_EQ(e.labelType, 6);
    ChooseLabelType(e, 42);
    EXPECT_EQ(e.labelType, 6);
}

// Both settings files fail, each with its own Warning prompt offering only Cancel, in the order
// ini then cfg. merge.cfg is still saved, and the outcome is failed.
TEST(PageSetup, WriteErrorsAreReportedAfterMergeConfigIsWritten) {
    testsupport::TempDir dir;
    Settings s = folderSettings(dir);
    // A folder where each settings file should be: neither can be written.
    ASSERT_TRUE(QDir().mkpath(s.WorkstationIniPath));
    ASSERT_TRUE(QDir().mkpath(s.SystemFilePath));
    ScriptedPrompter prompter;
    PageSetupEntries e = PageSetupEntriesFrom(s, {QStringLiteral("ID")});
    const ActionOutcome outcome = SavePageSetup(e, s, prompter);
    EXPECT_TRUE(outcome.isFailed());
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("IniFile Write Error"),
                                             QStringLiteral("CfgFile Write Error")}));
    EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompter.shown[0].buttons, unsigned(PromptButton::Cancel));
    EXPECT_EQ(LoadMergeFields(s.DataFolder), QStringList{QStringLiteral("ID")});
}

// The file is written in lower case. Loading upper-cases names, trims spaces, skips blank lines
// and drops repeats, so "name" and "NAME" give one entry.
TEST(PageSetup, MergeConfigFoundWithoutRegardToCase) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    writeFile(QDir(folder).filePath(QStringLiteral("merge.cfg")),
              "name\r\n\r\nSURNAME\nNAME\n  CITY  \n");
    EXPECT_EQ(
        LoadMergeFields(folder),
        (QStringList{QStringLiteral("NAME"), QStringLiteral("SURNAME"), QStringLiteral("CITY")}));
    QString error;
    // Saving writes over the existing lower-case file, with CRLF line ends, rather than adding a
    // second file.
    ASSERT_TRUE(SaveMergeFields(folder, {QStringLiteral("ZIP")}, &error));
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("merge.cfg"))),
              QStringLiteral("ZIP\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("merge.cfg")});

    // The available list is the client table's fields in schema order, minus those already
    // selected.
    const QStringList available = AvailableMergeFields({QStringLiteral("NAME")});
    const auto& fields = TableSpecFor(TableId::Client).fields;
    EXPECT_EQ(available.size(), qsizetype(fields.size()) - 1);
    EXPECT_FALSE(available.contains(QStringLiteral("NAME")));
    EXPECT_EQ(available.front(), fields.front().name);
}

TEST(PageSetup, MailMergeListMoves) {
    // The fields are available, selected, then the highlighted available row and the highlighted
    // selected row (-1 for none).
    MergeFieldLists l{{"A", "B", "C"}, {"X", "Y"}, 1, 0};
    MoveFieldToSelected(l); // B before X
    EXPECT_EQ(l.selected, (QStringList{"B", "X", "Y"}));
    EXPECT_EQ(l.available, (QStringList{"A", "C"}));
    EXPECT_EQ(l.selectedRow, 0);
    l.availableRow = 0;
    l.selectedRow = -1;
    MoveFieldToSelected(l); // A at the end
    EXPECT_EQ(l.selected, (QStringList{"B", "X", "Y", "A"}));
    EXPECT_EQ(l.selectedRow, 3);
    l.selectedRow = 1;
    MoveFieldToAvailable(l); // X to the end of available, highlighted
    EXPECT_EQ(l.available, (QStringList{"C", "X"}));
    EXPECT_EQ(l.availableRow, 1);
    l.selectedRow = 0;
    // A move by +1 swaps the highlighted entry with the next one and the highlight follows it. A
    // move past either end does nothing.
    MoveSelectedField(l, 1);
    EXPECT_EQ(l.selected, (QStringList{"Y", "B", "A"}));
    EXPECT_EQ(l.selectedRow, 1);
    MoveSelectedField(l, -1);
    MoveSelectedField(l, -1); // already first
    EXPECT_EQ(l.selected, (QStringList{"B", "Y", "A"}));
    EXPECT_EQ(l.selectedRow, 0);
    l.selectedRow = -1;
    MoveSelectedField(l, 1); // nothing highlighted: nothing moves
    MoveFieldToAvailable(l);
    EXPECT_EQ(l.selected, (QStringList{"B", "Y", "A"}));
    // Moving all appends the remaining entries in their current order and empties the source list.
    MoveAllToSelected(l);
    EXPECT_EQ(l.selected, (QStringList{"B", "Y", "A", "C", "X"}));
    EXPECT_TRUE(l.available.isEmpty());
    MoveAllToAvailable(l);
    EXPECT_EQ(l.available, (QStringList{"B", "Y", "A", "C", "X"}));
}
