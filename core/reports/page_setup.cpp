/*
 * Moves the page-setup dialog's values between Settings and the text entries the dialog edits, and
 * keeps the list of merge fields. PageSetupEntriesFrom fills the entries from the settings, and
 * ChooseLabelType supplies defaults when a label type with custom sizes is picked. ApplyPageSetup
 * checks every number and writes the settings only when all of them pass. SavePageSetup applies
 * the entries and then writes MERGE.CFG, the workstation settings and the system settings,
 * reporting progress through an optional gauge. The Move functions edit the available and selected
 * merge-field lists together with each list's current row, where -1 means no row.
 */
#include "core/reports/page_setup.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/schema.h"
#include "core/reports/label_sheet.h"
#include "core/reports/report_engine.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace zentora {

// A stored size keeps only the first nine characters, so each entry is matched on that part
// trimmed; the trailing blanks of the entries never reach the settings.
const QStringList& LabelFontSizeEntries() {
    static const QStringList entries = {QStringLiteral("S- Small"), QStringLiteral("N- Normal   "),
                                        QStringLiteral("M- Medium "), QStringLiteral("L- Large")};
    return entries;
}

// "m- medium" matches index 2 because case is ignored; a blank or unknown value falls back to
// index 1, Normal.
int LabelFontSizeIndex(const QString& stored) {
    const QString wanted = stored.left(9).trimmed();
    for (int i = 0; i < LabelFontSizeEntries().size(); ++i)
        if (LabelFontSizeEntries()[i].left(9).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return 1;
}

// Fonts are stored trimmed and cut to 16 characters.
QString StoredFontName(const QString& family) {
    return family.trimmed().left(16);
}

// Anything but Letter, in any case, is shown as A4; an unknown label type shows type 3, zero or
// negative columns show a blank box, copies are at least 1, and trays are clamped into the tray
// list, so a bin of 9 with five trays shows tray 4.
PageSetupEntries PageSetupEntriesFrom(const Settings& s, const QStringList& mergeFields) {
    const auto number = [](int value) { return QString::number(value); };
    PageSetupEntries e;
    e.reportTop = number(s.TopMargins.Report);
    e.reportLeft = number(s.LeftMargins.Report);
    e.listTop = number(s.TopMargins.List);
    e.listLeft = number(s.LeftMargins.List);
    e.letterTop = number(s.TopMargins.Letter);
    e.letterLeft = number(s.LeftMargins.Letter);
    e.labelTop = number(s.TopMargins.Label);
    e.labelLeft = number(s.LeftMargins.Label);
    e.envelopeTop = number(s.EnvelopeTopMargin);
    e.envelopeLeft = number(s.EnvelopeLeftMargin);
    e.verticalOffset = number(s.LabelVOffset);
    e.paperSize = s.PaperSize.trimmed().compare(QStringLiteral("Letter"), Qt::CaseInsensitive) == 0
                      ? QStringLiteral("Letter")
                      : QStringLiteral("A4");
    e.reportFont = s.ReportFont.trimmed();
    e.listFont = s.ListFont.trimmed();
    e.labelFont = s.LabelFont.trimmed();
    e.fontSizeEntry = LabelFontSizeEntries()[LabelFontSizeIndex(s.LabelFontSize)];
    e.boldName = s.LabelBoldName.trimmed().compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0;
    e.labelType = LabelTypeFor(s.LabelType) ? s.LabelType : 3;
    e.customColumns = s.LabelColumns > 0 ? number(s.LabelColumns) : QString();
    e.customWidth = s.LabelWidth.trimmed();
    e.customHeight = s.LabelHeight.trimmed();
    e.letterCopies = std::max(1, s.LetterCopies);
    e.tray = std::clamp(s.PrinterBin, 0, int(PaperTrayNames().size()) - 1);
    e.letterTray = std::clamp(s.LetterTray, 0, int(PaperTrayNames().size()) - 1);
    e.allTrays = s.AllReportsUseTray;
    e.mergeFields = mergeFields;
    e.includeFieldNames = s.MergeFieldnames;
    return e;
}

// An unknown type is ignored. A type with custom sizes fills blank width and height and zero or
// unreadable columns with the defaults, keeping what the user typed; type 6 also resets the
// vertical offset entry to 9.
void ChooseLabelType(PageSetupEntries& e, int type) {
    const LabelType* chosen = LabelTypeFor(type);
    if (!chosen)
        return;
    e.labelType = type;
    if (chosen->customGeometry()) {
        if (e.customWidth.trimmed().isEmpty())
            e.customWidth = kDefaultLabelWidth;
        if (e.customHeight.trimmed().isEmpty())
            e.customHeight = kDefaultLabelHeight;
        if (e.customColumns.trimmed().toInt() == 0)
            e.customColumns = QString::number(kDefaultLabelColumns);
    }
    if (type == 6)
        e.verticalOffset = QStringLiteral("9");
}

namespace {

// Ties one entry's text to the value it sets and the name used in the refusal message, so all
// eleven boxes are checked by one loop.
struct WholeNumberBox {
    const QString* text;
    int* target;
    const char* name;
};

QString notANumber(const QString& text, const QString& what) {
    return QStringLiteral("\"%1\" is not a valid number.\n%2").arg(text.trimmed(), what);
}

// Blank text or text with a fraction such as "12.5" fails; the target is still set (to 0), which
// is harmless because ApplyPageSetup reads into copies.
bool readWholeNumber(const QString& text, int& value) {
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

ActionOutcome ApplyPageSetup(const PageSetupEntries& e, Settings& s) {
    // Margins are read into copies, so a refusal leaves the settings untouched; the first box that
    // fails, in the order listed, is the one reported.
    Settings::Margins top = s.TopMargins;
    Settings::Margins left = s.LeftMargins;
    int envelopeTop = 0, envelopeLeft = 0, offset = 0;
    const WholeNumberBox boxes[] = {
        {&e.reportTop, &top.Report, "Top Margin of reports"},
        {&e.reportLeft, &left.Report, "Left Margin of reports"},
        {&e.listTop, &top.List, "Top Margin of lists"},
        {&e.listLeft, &left.List, "Left Margin of lists"},
        {&e.letterTop, &top.Letter, "Top Margin of letters"},
        {&e.letterLeft, &left.Letter, "Left Margin of letters"},
        {&e.labelTop, &top.Label, "Top Margin of labels"},
        {&e.labelLeft, &left.Label, "Left Margin of labels"},
        {&e.envelopeTop, &envelopeTop, "Top Margin of envelopes"},
        {&e.envelopeLeft, &envelopeLeft, "Left Margin of envelopes"},
        {&e.verticalOffset, &offset, "Vertical offset of labels"},
    };
    for (const WholeNumberBox& box : boxes)
        if (!readWholeNumber(*box.text, *box.target))
            return ActionOutcome::refused(notANumber(*box.text, QString::fromUtf8(box.name)));

    // An unknown label type is saved as type 3.
    const LabelType* type = LabelTypeFor(e.labelType);
    if (!type)
        type = LabelTypeFor(3);
    QString width = type->width, height = type->height;
    int columns = type->columns;
    if (type->customGeometry()) {
        width = e.customWidth.trimmed().isEmpty() ? kDefaultLabelWidth : e.customWidth.trimmed();
        height =
            e.customHeight.trimmed().isEmpty() ? kDefaultLabelHeight : e.customHeight.trimmed();
        // The settings keep six characters of each size; a size that reads as none would leave
        // the labels without a place on the sheet.
        if (width.size() > 6 || LabelSizeMm(width) <= 0)
            return ActionOutcome::refused(notANumber(width, QStringLiteral("Width of the label")));
        if (height.size() > 6 || LabelSizeMm(height) <= 0)
            return ActionOutcome::refused(
                notANumber(height, QStringLiteral("Height of the label")));
        // Blank columns take the default; otherwise a whole number of at least 1 is needed.
        if (e.customColumns.trimmed().isEmpty())
            columns = kDefaultLabelColumns;
        else if (!readWholeNumber(e.customColumns, columns) || columns < 1)
            return ActionOutcome::refused(
                notANumber(e.customColumns, QStringLiteral("Columns of the label sheet")));
    }

    s.TopMargins = top;
    s.LeftMargins = left;
    s.EnvelopeTopMargin = envelopeTop;
    s.EnvelopeLeftMargin = envelopeLeft;
    s.LabelVOffset = offset;
    // Only a blank paper size is replaced, with A4; a blank font keeps the font already set.
    s.PaperSize = e.paperSize.trimmed().isEmpty() ? QStringLiteral("A4") : e.paperSize.trimmed();
    if (!StoredFontName(e.reportFont).isEmpty())
        s.ReportFont = StoredFontName(e.reportFont);
    if (!StoredFontName(e.listFont).isEmpty())
        s.ListFont = StoredFontName(e.listFont);
    if (!StoredFontName(e.labelFont).isEmpty())
        s.LabelFont = StoredFontName(e.labelFont);
    // "N- Normal   " is stored as "N- Normal".
    s.LabelFontSize = e.fontSizeEntry.left(9);
    s.LabelBoldName = e.boldName ? QStringLiteral("Y") : QStringLiteral("N");
    s.LabelType = type->number;
    s.LabelWidth = width;
    s.LabelHeight = height;
    s.LabelColumns = columns;
    s.LetterCopies = std::max(1, e.letterCopies);
    s.PrinterBin = std::clamp(e.tray, 0, int(PaperTrayNames().size()) - 1);
    s.LetterTray = std::clamp(e.letterTray, 0, int(PaperTrayNames().size()) - 1);
    s.AllReportsUseTray = e.allTrays;
    s.MergeFieldnames = e.includeFieldNames;
    return ActionOutcome::done();
}

// An existing file is found whatever the case of its name, so a "merge.cfg" is reused on a
// case-sensitive file system; with none, the upper-case name is used.
QString MergeConfigPath(const QString& dataFolder) {
    const QString name = QStringLiteral("MERGE.CFG");
    const QDir dir(dataFolder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}

// A missing or unreadable file gives an empty list; names are trimmed and upper-cased, and blanks
// and repeats are dropped while the file's order is kept.
QStringList LoadMergeFields(const QString& dataFolder) {
    QFile file(MergeConfigPath(dataFolder));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList fields;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString name = in.readLine().trimmed().toUpper();
        if (!name.isEmpty() && !fields.contains(name))
            fields << name;
    }
    return fields;
}

// QSaveFile writes to a temporary file and replaces the old one only on commit(), so a failed
// write leaves the previous list in place; names go out as Latin-1, one per line with CRLF, and an
// empty list writes an empty file.
bool SaveMergeFields(const QString& dataFolder, const QStringList& fields, QString* error) {
    const QString path = MergeConfigPath(dataFolder);
    QSaveFile file(path);
    QByteArray bytes;
    for (const QString& field : fields)
        bytes += field.toLatin1() + "\r\n";
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be written: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

// Client fields in schema order, without those already selected, compared ignoring case.
QStringList AvailableMergeFields(const QStringList& selected) {
    QStringList available;
    for (const FieldSpec& field : TableSpecFor(TableId::Client).fields)
        if (!selected.contains(field.name, Qt::CaseInsensitive))
            available << field.name;
    return available;
}

static bool validRow(const QStringList& list, int row) {
    return row >= 0 && row < list.size();
}

// The field goes in before the current selected row, or at the end when there is none, and becomes
// the selected row.
void MoveFieldToSelected(MergeFieldLists& l) {
    if (!validRow(l.available, l.availableRow))
        return;
    const QString field = l.available.takeAt(l.availableRow);
    const int at = validRow(l.selected, l.selectedRow) ? l.selectedRow : int(l.selected.size());
    l.selected.insert(at, field);
    l.selectedRow = at;
    l.availableRow = -1;
}

// The field goes to the end of the available list and becomes its current row.
void MoveFieldToAvailable(MergeFieldLists& l) {
    if (!validRow(l.selected, l.selectedRow))
        return;
    l.available << l.selected.takeAt(l.selectedRow);
    l.availableRow = int(l.available.size()) - 1;
    l.selectedRow = -1;
}

void MoveAllToSelected(MergeFieldLists& l) {
    l.selected << l.available;
    l.available.clear();
    l.availableRow = l.selectedRow = -1;
}

void MoveAllToAvailable(MergeFieldLists& l) {
    l.available << l.selected;
    l.selected.clear();
    l.availableRow = l.selectedRow = -1;
}

// Steps of -1 and +1 move a field up and down; a move past either end does nothing, so row 0 with
// step -1 stays put.
void MoveSelectedField(MergeFieldLists& l, int step) {
    const int to = l.selectedRow + step;
    if (!validRow(l.selected, l.selectedRow) || !validRow(l.selected, to))
        return;
    l.selected.move(l.selectedRow, to);
    l.selectedRow = to;
}

// The gauge shows 30 before applying, 0 on a refusal, then 60 and 100. A refusal returns before
// anything is written. A write that fails shows a warning, but the writes after it are still
// tried, and the outcome is then a failure with an empty message, since each failure has already
// been shown through the prompter.
ActionOutcome SavePageSetup(const PageSetupEntries& entries, Settings& settings, Prompter& prompter,
                            const std::function<void(int)>& gauge) {
    const auto show = [&gauge](int value) {
        if (gauge)
            gauge(value);
    };
    show(30);
    const ActionOutcome applied = ApplyPageSetup(entries, settings);
    if (!applied.isDone()) {
        show(0);
        return applied;
    }
    bool allWritten = true;
    QString error;
    if (!SaveMergeFields(settings.DataFolder, entries.mergeFields, &error)) {
        prompter.ask({error, {}, PromptIcon::Warning, unsigned(PromptButton::Cancel)});
        allWritten = false;
    }
    if (!SaveWorkstationSettings(settings, settings.WorkstationIniPath)) {
        prompter.ask({QStringLiteral("IniFile Write Error"),
                      {},
                      PromptIcon::Warning,
                      unsigned(PromptButton::Cancel)});
        allWritten = false;
    }
    show(60);
    if (!SaveSystemSettings(settings, settings.SystemFilePath)) {
        prompter.ask({QStringLiteral("CfgFile Write Error"),
                      {},
                      PromptIcon::Warning,
                      unsigned(PromptButton::Cancel)});
        allWritten = false;
    }
    show(100);
    return allWritten ? ActionOutcome::done() : ActionOutcome::failed(QString());
}

} // namespace zentora
