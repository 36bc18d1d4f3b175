/*
 * Describes the four lookup lists (groups, sites, testers and recall reasons) as LookupShape
 * values. It runs their add, edit, save, abandon and delete steps against the matching TDM table.
 * A LookupDraft carries the row being typed. StartLookupAdd or StartLookupEdit fills it,
 * SaveLookupDraft posts it and returns it to View, and AbandonLookupDraft drops it.
 * StartLookupEdit locks the row and keeps it in edit until the draft is saved or abandoned. The
 * default functions move a list's default between Settings, a row and the system settings file.
 */
#include "core/clients/lookup_lists.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/tag_pictures.h"

namespace zentora {

namespace {

using Column = LookupGridColumn;
using Editor = LookupEditor;

// The label is converted from Latin-1 and the length comes from the table's character field.
// Suggestions start empty unless set afterwards, as TesterShape does for the title.
LookupEditField Edit(TableId table, const QString& field, const char* label, Editor editor) {
    return {field, QString::fromLatin1(label), editor, CharacterFieldLength(table, field), {}};
}

LookupShape GroupShape() {
    namespace g = fields::group;
    const TableId t = TableId::Group;
    LookupShape s{LookupKind::Groups,
                  QStringLiteral("FrmGetGroup"),
                  QStringLiteral("Browse Groups"),
                  QStringLiteral("Client Groups"),
                  &TDM::TableGroup,
                  g::GROUP,
                  {{g::GROUP, QStringLiteral("Group"), 20},
                   {g::COMMENT, QStringLiteral("Description"), 59},
                   {g::ACTIVE, QStringLiteral("Active"), 6, Column::Kind::Check},
                   {g::OWNER, QStringLiteral("Owner"), 25}},
                  QStringLiteral("Group Details"),
                  {Edit(t, g::COMMENT, "Description", Editor::Text),
                   Edit(t, g::GROUP, "Group", Editor::UpperText),
                   Edit(t, g::OWNER, "Owner", Editor::TesterPick),
                   Edit(t, g::ACTIVE, "Active", Editor::Check)},
                  QStringLiteral("Group")};
    // A group has one default caption, which matches the single value CurrentLookupDefault returns
    // for groups.
    s.defaultCaptions = {QStringLiteral("Default Group")};
    s.printsGroupList = true;
    s.atOpenerPosition = true;
    // StartLookupAdd sets the spare fields to "N". SaveLookupDraft copies them to the table only
    // when adding.
    s.spareFlags = {g::SPARE1, g::SPARE2};
    return s;
}

LookupShape SiteShape() {
    namespace si = fields::site;
    const TableId t = TableId::Site;
    LookupShape s{LookupKind::Sites,
                  QStringLiteral("FrmGetSite"),
                  QStringLiteral("Browse Sites"),
                  QStringLiteral("List of Sites"),
                  &TDM::TableSite,
                  si::SITE,
                  {{si::SITE, QStringLiteral("Name"), 20},
                   {si::SITE_ID, QStringLiteral("Site ID"), 20},
                   {si::ACTIVE, QStringLiteral("Active"), 6, Column::Kind::Check},
                   {si::TAG, QStringLiteral("Tag"), 4, Column::Kind::Picture}},
                  QStringLiteral("Sites"),
                  {Edit(t, si::SITE, "Name", Editor::UpperText),
                   Edit(t, si::SITE_ID, "Site ID", Editor::UpperText),
                   Edit(t, si::TAG, "Tag", Editor::PictureTag),
                   Edit(t, si::ACTIVE, "Valid", Editor::Check)},
                  QStringLiteral("Site")};
    // A site has two default captions, matching the site name and site ID that the default
    // functions carry.
    s.defaultCaptions = {QStringLiteral("Default Site"), QStringLiteral("Site ID")};
    s.savedRowBecomesDefault = true;
    s.writesDefaultOnExit = true;
    s.spareFlags = {si::SPARE1};
    s.hasPictureTag = true;
    return s;
}

LookupShape TesterShape() {
    namespace te = fields::tester;
    const TableId t = TableId::Tester;
    // The title is the only edit field with a suggestion list.
    LookupEditField title = Edit(t, te::TITLE, "Title", Editor::Suggestions);
    title.suggestions = TesterTitleSuggestions();
    LookupShape s{LookupKind::Testers,
                  QStringLiteral("FrmGetTester"),
                  QStringLiteral("Browse Testers"),
                  QStringLiteral("List of Testers"),
                  &TDM::TableTester,
                  te::NAME,
                  {{te::NAME, QStringLiteral("NAME"), 24},
                   {te::TAG, QStringLiteral("Tag"), 4, Column::Kind::Picture}},
                  QStringLiteral("Tester "),
                  {Edit(t, te::NAME, "Name", Editor::UpperText), title,
                   Edit(t, te::APPRO_NO, "Approval number", Editor::UpperText),
                   Edit(t, te::TAG, "Tag", Editor::PictureTag),
                   Edit(t, te::ACTIVE, "Active", Editor::Check)},
                  QStringLiteral("Testers")};
    // A tester has three default captions, matching the name, title and approval number in a
    // tester's LookupDefault.
    s.defaultCaptions = {QStringLiteral("Default tester"), QStringLiteral("Title"),
                         QStringLiteral("Approval number")};
    s.writesDefaultOnExit = true;
    s.spareFlags = {te::SPARE1, te::SPARE2};
    s.hasPictureTag = true;
    return s;
}

LookupShape RecallShape() {
    namespace r = fields::recall;
    const TableId t = TableId::Recall;
    LookupShape s{
        LookupKind::RecallReasons,
        QStringLiteral("FrmGetRecall"),
        QStringLiteral("Browse Recall Reasons"),
        QStringLiteral("Recall Reasons"),
        &TDM::TableRecall,
        r::REASON,
        {{r::REASON, QStringLiteral("Reason for recall"), 35},
         {r::ACTIVE, QStringLiteral("Active"), 6, Column::Kind::Check}},
        QStringLiteral("Recall Reasons"),
        {Edit(t, r::REASON, "Reason", Editor::Text), Edit(t, r::ACTIVE, "Active", Editor::Check)},
        QStringLiteral("Recall Reasons")};
    // A recall reason has no default captions, and the default functions have no value for this
    // kind.
    s.searchable = false;
    s.atOpenerPosition = true;
    s.spareFlags = {r::SPARE1};
    return s;
}

// The row must be inside the open table's bounds and the scope must hold at least one row.
bool OnARowInScope(const DataTable& table) {
    return table.isOpen() && !table.eof() && !table.bof() && !(table.countInScope() == 0);
}

// The draft functions read and write these two fields on every kind, whether or not the kind lists
// them as edit fields.
const QString kActive = QStringLiteral("ACTIVE");
const QString kTag = QStringLiteral("TAG");

} // namespace

const LookupShape& LookupShapeFor(LookupKind kind) {
    // The array is built once. It is indexed by the kind's integer value, so its order must follow
    // LookupKind, and kind must be one of the four.
    static const LookupShape shapes[] = {GroupShape(), SiteShape(), TesterShape(), RecallShape()};
    return shapes[static_cast<int>(kind)];
}

DataTable& LookupTable(TDM& dm, LookupKind kind) {
    // The shape stores a pointer to a TDM member, so this picks the table belonging to the given
    // module.
    return dm.*(LookupShapeFor(kind).table);
}

const QStringList& TesterTitleSuggestions() {
    static const QStringList titles = {
        QStringLiteral("Tester"),       QStringLiteral("Health Nurse"),
        QStringLiteral("Audiometrist"), QStringLiteral("Audiologist"),
        QStringLiteral("Practitioner"), QStringLiteral("Doctor")};
    return titles;
}

bool SeekLookupName(DataTable& table, const QString& typed) {
    // An empty text or a closed table returns false without seeking.
    const QString text = typed.trimmed().toUpper();
    if (text.isEmpty() || !table.isOpen())
        return false;
    // The keys are tried in turn and the first seek that succeeds wins: "smith " tries "YSMITH",
    // then "NSMITH", then "SMITH".
    for (const QString& key : {QStringLiteral("Y") + text, QStringLiteral("N") + text, text})
        if (SeekOrStay(table, key))
            return true;
    return false;
}

ActionOutcome StartLookupAdd(TDM& dm, Prompter&, const Clock&, LookupKind kind,
                             LookupDraft& draft) {
    const LookupShape& shape = LookupShapeFor(kind);
    // A closed table fails with the file name from its table spec.
    if (!LookupTable(dm, kind).isOpen())
        return ActionOutcome::failed(TableSpecFor(LookupTable(dm, kind).id()).fileName +
                                     QStringLiteral(" is not open."));
    draft = LookupDraft();
    draft.kind = kind;
    draft.mode = EntryMode::Add;
    // Only text editors are blanked here. Check fields, spare fields and TAG get their starting
    // values below. The table itself is not touched until the draft is saved.
    for (const LookupEditField& f : shape.editFields)
        if (f.editor != LookupEditor::Check && f.editor != LookupEditor::PictureTag)
            draft.row.setText(f.field, QString());
    draft.row.setText(kActive, QStringLiteral("Y"));
    for (const QString& spare : shape.spareFlags)
        draft.row.setText(spare, QStringLiteral("N"));
    draft.row.setNumber(kTag, kNoTag);
    return ActionOutcome::done();
}

ActionOutcome StartLookupEdit(TDM& dm, Prompter&, const Clock&, LookupKind kind,
                              LookupDraft& draft) {
    const LookupShape& shape = LookupShapeFor(kind);
    DataTable& table = LookupTable(dm, kind);
    // Without a row in scope, edit is refused with no message.
    if (!OnARowInScope(table))
        return ActionOutcome::refused();
    try {
        // The lock comes before the re-read and the edit. A failed lock refuses the edit and shows
        // the lock message.
        if (!table.lockRecord())
            return ActionOutcome::refused(LockedByAnotherUserMessage());
        // Read what is stored now: another workstation may have changed the row meanwhile.
        table.goTo(table.recNo());
        table.edit();
        draft = LookupDraft();
        draft.kind = kind;
        draft.mode = EntryMode::Change;
        draft.recno = table.recNo();
        // Picture-tag fields are skipped because TAG is carried separately as a number.
        for (const LookupEditField& f : shape.editFields)
            if (f.editor != LookupEditor::PictureTag)
                draft.row.setText(f.field, table.text(f.field).trimmed());
        draft.row.setText(kActive, table.text(kActive).trimmed());
        draft.row.setNumber(kTag, table.number(kTag));
    } catch (const DataError& e) {
        // Errors during cleanup are swallowed so that the first error's message reaches the
        // caller. The draft drops to View.
        try {
            if (table.isEditing())
                table.cancel();
            table.unlockAll();
        } catch (const DataError&) {
        }
        draft.mode = EntryMode::View;
        return ActionOutcome::failed(e.message());
    }
    return ActionOutcome::done();
}

ActionOutcome SaveLookupDraft(TDM& dm, Prompter&, const Clock&, LookupDraft& draft) {
    // Only Add and Change drafts can be saved.
    if (!draft.editing())
        return ActionOutcome::refused();
    const LookupShape& shape = LookupShapeFor(draft.kind);
    DataTable& table = LookupTable(dm, draft.kind);
    const bool adding = draft.mode == EntryMode::Add;
    bool appended = false;
    try {
        if (adding) {
            table.append();
            appended = true;
            // The spare flags are written only on add, so a change keeps the stored spare values.
            for (const QString& spare : shape.spareFlags)
                table.setText(spare, draft.row.text(spare));
        } else if (!table.isEditing() || table.recNo() != draft.recno) {
            if (table.isEditing())
                table.cancel();
            table.goTo(draft.recno);
            table.edit();
        }
        for (const LookupEditField& f : shape.editFields)
            if (f.editor != LookupEditor::PictureTag)
                table.setText(f.field, draft.row.text(f.field));
        table.setText(kActive, draft.row.text(kActive));
        table.setNumber(kTag, draft.row.number(kTag));
        table.post();
        table.unlockAll();
    } catch (const DataError& error) {
        try {
            table.cancel();
            // A shared append is on disk already: leave no blank row behind.
            if (appended) {
                table.deleteRecord();
                table.unlockAll();
            } else if (!adding) {
                table.edit(); // keep the row ours for another try
            }
        } catch (const DataError&) {
        }
        // The draft keeps its mode so the user can try again. For example, a noun of "Site" gives
        // "The site could not be saved." with the error's message on the next line.
        return ActionOutcome::failed(QStringLiteral("The ") + shape.noun.toLower() +
                                     QStringLiteral(" could not be saved.") + u'\n' +
                                     error.message());
    }
    // On success the draft records the posted row and returns to View.
    draft.recno = table.recNo();
    draft.mode = EntryMode::View;
    return ActionOutcome::done();
}

void AbandonLookupDraft(TDM& dm, LookupDraft& draft) {
    // Only a Change draft holds an edited, locked row. An Add draft has touched no table, so it
    // just returns to View.
    const bool changing = draft.mode == EntryMode::Change;
    draft.mode = EntryMode::View;
    if (!changing)
        return;
    DataTable& table = LookupTable(dm, draft.kind);
    try {
        if (table.isEditing())
            table.cancel();
        table.unlockAll();
    } catch (const DataError&) {
    }
}

ActionOutcome ToggleLookupDeleted(TDM& dm, Prompter& prompter, const Clock&, LookupKind kind) {
    return ToggleDeleteMark(LookupTable(dm, kind), LookupShapeFor(kind).noun, prompter);
}

LookupDefault CurrentLookupDefault(LookupKind kind, const Settings& s) {
    // Values come from Settings, trimmed. Recall reasons have no default and get an empty value.
    switch (kind) {
    case LookupKind::Groups:
        return {s.DefaultWorkGroup.trimmed(), {}, {}};
    case LookupKind::Sites:
        return {s.DefSite.trimmed(), s.DefSiteID.trimmed(), {}};
    case LookupKind::Testers:
        return {s.TesterName.trimmed(), s.TesterTitle.trimmed(), s.TesterAppro.trimmed()};
    case LookupKind::RecallReasons:
        break;
    }
    return {};
}

LookupDefault LookupDefaultOf(LookupKind kind, const TestRow& row) {
    // The key comes from the shape's key field. Sites add the site ID, and testers add the title
    // and approval number.
    const QString key = row.text(LookupShapeFor(kind).keyField).trimmed();
    switch (kind) {
    case LookupKind::Groups:
        return {key, {}, {}};
    case LookupKind::Sites:
        return {key, row.text(fields::site::SITE_ID).trimmed(), {}};
    case LookupKind::Testers:
        return {key, row.text(fields::tester::TITLE).trimmed(),
                row.text(fields::tester::APPRO_NO).trimmed()};
    case LookupKind::RecallReasons:
        break;
    }
    return {};
}

void SetLookupDefault(LookupKind kind, Settings& s, const LookupDefault& value) {
    // Values are stored exactly as given. Recall reasons change nothing.
    switch (kind) {
    case LookupKind::Groups:
        s.DefaultWorkGroup = value.key;
        break;
    case LookupKind::Sites:
        s.DefSite = value.key;
        s.DefSiteID = value.second;
        break;
    case LookupKind::Testers:
        s.TesterName = value.key;
        s.TesterTitle = value.second;
        s.TesterAppro = value.third;
        break;
    case LookupKind::RecallReasons:
        break;
    }
}

bool SaveLookupDefaultFile(LookupKind kind, const Settings& settings) {
    // Recall reasons report success without writing. The other kinds write all the settings to
    // SystemFilePath and return that result.
    if (kind == LookupKind::RecallReasons)
        return true;
    return SaveSystemSettings(settings, settings.SystemFilePath);
}

} // namespace zentora
