#pragma once

#include "core/data/record_action.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zentora {

struct Settings;
class Prompter;

// The tabs of the page setup window, in order; the caller chooses the one shown first.
enum class PageSetupTab { Report, List, Letter, Label, MailMerge };

// The "Font size" list as it shows; the settings keep the first 9 characters of an entry.
const QStringList& LabelFontSizeEntries();
// The entry of a stored value; the Normal entry for anything unknown.
int LabelFontSizeIndex(const QString& stored);
// Font names are kept to 16 characters.
QString StoredFontName(const QString& family);

// What the page setup's boxes hold, as typed: the margins and the offset are checked only when
// saving.
struct PageSetupEntries {
    QString reportTop, reportLeft;
    QString listTop, listLeft;
    QString letterTop, letterLeft;
    QString labelTop, labelLeft;
    QString envelopeTop, envelopeLeft;
    QString verticalOffset;
    QString paperSize;
    QString reportFont, listFont, labelFont;
    QString fontSizeEntry;
    bool boldName = false;
    int labelType = 3;
    QString customColumns, customWidth, customHeight;
    int letterCopies = 1;
    int tray = 0;
    int letterTray = 0;
    bool allTrays = false;
    QStringList mergeFields;
    bool includeFieldNames = true;
};

// The boxes filled from the settings and the MERGE.CFG field list.
PageSetupEntries PageSetupEntriesFrom(const Settings& settings, const QStringList& mergeFields);

// Choosing a label type: the custom types fill an empty Width, an empty Height and a zero
// column count with the default sheet; type 6 sets the vertical offset to 9.
void ChooseLabelType(PageSetupEntries& entries, int type);

// Checks every number and, when all are good, stores the entries in the settings record (not
// yet the files). Refused, with the message to show and the record untouched, when a margin or
// the offset is not a whole number or a custom width, height or column count is not usable.
ActionOutcome ApplyPageSetup(const PageSetupEntries& entries, Settings& settings);

// MERGE.CFG in the data folder (the name matched without regard to case): one client field name
// per line. Missing file: no fields.
QString MergeConfigPath(const QString& dataFolder);
QStringList LoadMergeFields(const QString& dataFolder);
// Written whole through a temporary file; false with the reason when it cannot be.
bool SaveMergeFields(const QString& dataFolder, const QStringList& fields, QString* error);
// The client table's field names in table order, less those selected.
QStringList AvailableMergeFields(const QStringList& selected);

// The two lists of the MailMerge tab with their highlighted rows (-1: none).
struct MergeFieldLists {
    QStringList available;
    QStringList selected;
    int availableRow = -1;
    int selectedRow = -1;
};
// ">": the highlighted available field goes before the highlighted selected one (at the end when
// none is), highlighted there.
void MoveFieldToSelected(MergeFieldLists& lists);
// "<": the highlighted selected field goes to the end of the available list, highlighted there.
void MoveFieldToAvailable(MergeFieldLists& lists);
// ">>" and "<<": every field of one list, in order, to the end of the other.
void MoveAllToSelected(MergeFieldLists& lists);
void MoveAllToAvailable(MergeFieldLists& lists);
// Up (-1) or down (+1): the highlighted selected field one place, still highlighted.
void MoveSelectedField(MergeFieldLists& lists, int step);

// Saving: the gauge at 30; the entries checked and stored; MERGE.CFG written; the workstation
// file (gauge 60) and the system file (gauge 100) written. A file that cannot be written gets
// its warning ("IniFile Write Error", "CfgFile Write Error", or the MERGE.CFG reason) and the
// outcome is Failed (already shown). An entry that is not a number refuses with its message
// and writes nothing.
ActionOutcome SavePageSetup(const PageSetupEntries& entries, Settings& settings, Prompter& prompter,
                            const std::function<void(int)>& gauge = {});

} // namespace zentora
