#pragma once

#include "core/audiometry/test_row.h"
#include "core/data/record_action.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

class Clock;
class DataTable;
class Prompter;
class TDM;
struct Settings;

// The four lookup lists the client and test windows offer in their drop-downs. One window
// implementation serves all four; what differs between them is told by LookupShapeFor.
enum class LookupKind { Groups, Sites, Testers, RecallReasons };

struct LookupGridColumn {
    enum class Kind { Text, Check, Picture };
    QString field;
    QString title;
    int width = 10; // characters
    Kind kind = Kind::Text;
};

// How the edit panel edits a field.
enum class LookupEditor {
    Text,        // free text
    UpperText,   // upper case as typed
    Check,       // "Y" ticked, "N" not
    PictureTag,  // "No Tag" or one of the fifteen picture names
    TesterPick,  // pick-only list of the tester names
    Suggestions, // free text with a list of suggestions
};

struct LookupEditField {
    QString field;
    QString label;
    LookupEditor editor = LookupEditor::Text;
    int maxLength = 0; // the field's width
    QStringList suggestions;
};

// What a lookup default is: the row's key, and for sites the site ID, for testers the title
// and approval number.
struct LookupDefault {
    QString key;
    QString second;
    QString third;
    bool operator==(const LookupDefault&) const = default;
};

struct LookupShape {
    LookupKind kind;
    QString objectName; // "FrmGetGroup"
    QString caption;    // window caption
    QString listTitle;  // title above the grid
    DataTable TDM::*table;
    QString keyField;
    std::vector<LookupGridColumn> columns;
    QString panelTitle;
    std::vector<LookupEditField> editFields; // first field first
    QString noun;                            // of the delete question
    bool searchable = true;
    // Captions of the default boxes (key, second, third); empty: the window has no default.
    QStringList defaultCaptions;
    bool printsGroupList = false;
    bool atOpenerPosition = false; // else screen centre
    // Saving a row also makes it the default (sites).
    bool savedRowBecomesDefault = false;
    // Exit writes the settings file of the default with a gauge (sites, testers); groups write
    // theirs on closing only when the default changed.
    bool writesDefaultOnExit = false;
    QStringList spareFlags; // "N" in a new row
    bool hasPictureTag = false;
};

const LookupShape& LookupShapeFor(LookupKind kind);
DataTable& LookupTable(TDM& dm, LookupKind kind);

// ---- search

// The trimmed, upper-cased search text, sought on the table's tag, whose keys begin with the
// ACTIVE flag. A name typed without its flag letter is found: an active entry first ("Y" in
// front), then an inactive one ("N"); the text as typed comes last, for users who type the
// flag themselves. False (position restored) when nothing begins with any of them; an empty
// text finds nothing and leaves the position.
bool SeekLookupName(DataTable& table, const QString& typed);

// ---- the row being added or changed

// An added row reaches the table only on save; a changed row is held under its lock from the
// start of the edit until save or cancel.
struct LookupDraft {
    LookupKind kind = LookupKind::Groups;
    EntryMode mode = EntryMode::View; // Add or Change while editing; View when not editing
    quint32 recno = 0;                // the changed row
    MemoryTestRow row{true};
    bool editing() const { return mode != EntryMode::View; }
};

// Add: ACTIVE "Y", the spare flags "N", TAG -1, everything else empty. Nothing is written.
ActionOutcome StartLookupAdd(TDM& dm, Prompter& prompter, const Clock& clock, LookupKind kind,
                             LookupDraft& draft);
// Edit: locks the current row and reads it as stored now. Refused with the locked message when
// another workstation holds it, without a message when the table shows no row.
ActionOutcome StartLookupEdit(TDM& dm, Prompter& prompter, const Clock& clock, LookupKind kind,
                              LookupDraft& draft);
// Save: appends the added row or writes over the locked one, posts and releases the lock; no
// field is validated (an empty name is stored empty). The table then stands on the saved row.
// A failure leaves no blank row behind, keeps a changed row locked for another try and says why.
ActionOutcome SaveLookupDraft(TDM& dm, Prompter& prompter, const Clock& clock, LookupDraft& draft);
// Cancel: a changed row leaves its lock; an added one was never written.
void AbandonLookupDraft(TDM& dm, LookupDraft& draft);

// Del / Undel on the current row, with the window's noun.
ActionOutcome ToggleLookupDeleted(TDM& dm, Prompter& prompter, const Clock& clock, LookupKind kind);

// ---- defaults

// The default as the settings hold it now (empty for recall reasons).
LookupDefault CurrentLookupDefault(LookupKind kind, const Settings& settings);
// The default the current row (or a saved draft) would give.
LookupDefault LookupDefaultOf(LookupKind kind, const TestRow& row);
void SetLookupDefault(LookupKind kind, Settings& settings, const LookupDefault& value);
// Writes the shared settings file, which holds every lookup default; false when it cannot be
// written.
bool SaveLookupDefaultFile(LookupKind kind, const Settings& settings);

// The suggestions of the tester's title.
const QStringList& TesterTitleSuggestions();

} // namespace zentora
