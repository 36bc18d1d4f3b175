/*
 * Runs the stored-paragraph window over the data module's shared comment table. The grid lists the
 * filtered rows through a TableModel, and a panel below it, hidden while browsing, edits the one
 * record the table cursor is on. The buttons drive add, edit, save, cancel, delete, select and
 * print. While editing_ is set, the filters, the grid and the browse buttons are disabled until
 * Save or Cancel closes the panel. restoreTable puts back the table's filter, scope and active
 * tag, and the caller's EntryMode, both in finish and in the destructor, because other windows use
 * the same table object.
 */
#include "gui/audiometry/paragraph_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/paragraphs.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"
#include "core/data/table_model.h"
#include "core/richtext/session_spell_checker.h"
#include "gui/app/help_files.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/paragraph_tag_icon.h"
#include "gui/data/data_grid.h"
#include "gui/data/date_field.h"
#include "gui/richtext/rich_text_editor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// This record name goes into the "locked" message and is passed to DoDelete.
const QString kWhat = QStringLiteral("Stored comment");
// These are the comment table's field names; kType names the TEST field, which holds the paragraph
// type code.
const QString kTitle = QStringLiteral("TITLE");
const QString kParagraph = QStringLiteral("PARAGRAPH");
const QString kType = QStringLiteral("TEST");
const QString kCategory = QStringLiteral("CATEGORY");
const QString kTag = QStringLiteral("TAG");
const QString kUpdated = QStringLiteral("UPDATED");

// "Lines shown" of browse mode, kept for the run of the program.
int browseLinesShown = 2;

// The printer is shared by every window through the static setter; an empty function means that no
// listing is installed.
TFrmGetComment::ListingPrinter& listingPrinter() {
    static TFrmGetComment::ListingPrinter printer;
    return printer;
}

void reportListingNotAvailable(Prompter& prompter) {
    prompter.inform(QStringLiteral("The paragraph listing is not available yet."));
}

// Only trailing whitespace is dropped, so padding at the end of a stored title is removed but
// leading spaces stay; for example, "Mild   " becomes "Mild".
QString rightTrimmed(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

int storedTag(const DataTable& row) {
    return static_cast<int>(row.number(kTag));
}

// autoDefault is off for every button, so pressing Enter in the title box or the editor does not
// press a button.
QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// A row of radio buttons "grp<name>" with "rb<name>0".."rb<name>n", the first one chosen; the
// button ids are the positions.
QGroupBox* radioGroup(const QString& title, const QStringList& captions, const char* name,
                      QButtonGroup* group, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("grp") + QLatin1String(name));
    auto* row = new QHBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        radio->setObjectName(QStringLiteral("rb%1%2").arg(QLatin1String(name)).arg(i));
        group->addButton(radio, i);
        row->addWidget(radio);
    }
    // Precondition: captions must not be empty, or button(0) is null. Checking a button from code
    // emits no idClicked, so the filters are not applied a second time during construction.
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

// Delegates to the full constructor, passing the global data module and the application settings.
TFrmGetComment::TFrmGetComment(ParagraphWindowMode mode, QWidget* parent)
    : TFrmGetComment(mode, *DM, appSettings(), parent) {}

// openedTag_ and callerEntryMode_ record the table's active tag and the caller's EntryMode so that
// restoreTable can put them back. newType_ and newTag_ start as typeFilterChosen would set them
// for a filter with an empty code.
TFrmGetComment::TFrmGetComment(ParagraphWindowMode mode, TDM& dm, Settings& settings,
                               QWidget* parent)
    : QDialog(parent), dm_(dm), settings_(settings), table_(dm.TableComment),
      prompter_(dm.prompter()), mode_(mode), callerEntryMode_(settings.EntryMode),
      openedTag_(dm.TableComment.activeTagPosition()), newType_(allParagraphTypesCode()),
      newTag_(paragraphTagForType(QStringLiteral("TEST"))) {
    setObjectName(QStringLiteral("FrmGetComment"));
    setWindowTitle(mode_ == ParagraphWindowMode::Select
                       ? QStringLiteral("Select a Paragraph")
                       : QStringLiteral("Browse Stored paragraphs"));
    // The order matters: applyFilters and setLinesShown use grid_ and spinLines_, which
    // buildLayout creates. closePanel then hides the panel and sets the buttons for browsing.
    buildLayout();
    applyFilters();
    // Select mode always starts at one line per row, while Browse mode reuses the last count
    // chosen during this run.
    setLinesShown(mode_ == ParagraphWindowMode::Select ? 1 : browseLinesShown);
    closePanel();
    move(settings_.CallerLeft, settings_.CallerTop);
}

// If the window is destroyed with an edit still open, the edit is discarded through the same
// DoSave(false) call that Cancel uses.
TFrmGetComment::~TFrmGetComment() {
    if (table_.isOpen() && table_.isEditing())
        dm_.DoSave(false, table_);
    restoreTable();
}

void TFrmGetComment::setListingPrinter(ListingPrinter printer) {
    listingPrinter() = std::move(printer);
}

int TFrmGetComment::linesShown() const {
    return spinLines_->value();
}

// --- layout ---------------------------------------------------------------------------------

void TFrmGetComment::buildLayout() {
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    filters_ = buildFilters();
    layout->addWidget(filters_);

    hint_ = new QLabel(
        QStringLiteral("You can doubleclick a Paragraph to select it, or press the Select button"),
        this);
    hint_->setObjectName(QStringLiteral("lblHint"));
    hint_->setVisible(mode_ == ParagraphWindowMode::Select);
    layout->addWidget(hint_);

    buildGrid();
    // The grid gets stretch 1 and the panel stretch 2, so the open panel takes two thirds of the
    // spare height.
    layout->addWidget(grid_, 1);
    panel_ = buildEditPanel();
    layout->addWidget(panel_, 2);

    auto* buttons = new QHBoxLayout;
    buildButtons(buttons);
    layout->addLayout(buttons);
}

QWidget* TFrmGetComment::buildFilters() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);

    // The captions are in filter order, so the button id passed to typeFilterChosen indexes
    // paragraphTypeFilters() directly.
    QStringList types;
    for (const auto& filter : paragraphTypeFilters())
        types << filter.caption;
    typeGroup_ = new QButtonGroup(this);
    row->addWidget(radioGroup(QStringLiteral("Category"), types, "Type", typeGroup_, box));
    connect(typeGroup_, &QButtonGroup::idClicked, this, &TFrmGetComment::typeFilterChosen);

    severityGroup_ = new QButtonGroup(this);
    // Id 0 is "All", and id n is severityClasses()[n-1]; severityFilterChosen relies on this.
    row->addWidget(radioGroup(QStringLiteral("Severity"),
                              QStringList{QStringLiteral("All")} + severityClasses(), "Severity",
                              severityGroup_, box));
    connect(severityGroup_, &QButtonGroup::idClicked, this, &TFrmGetComment::severityFilterChosen);

    auto* lines = new QVBoxLayout;
    lines->addWidget(new QLabel(QStringLiteral("Lines shown"), box));
    spinLines_ = new QSpinBox(box);
    spinLines_->setObjectName(QStringLiteral("spinLines"));
    // The 1..20 range also clamps the saved browse line count. valueChanged calls setLinesShown,
    // which the constructor also calls directly.
    spinLines_->setRange(1, 20);
    connect(spinLines_, &QSpinBox::valueChanged, this, &TFrmGetComment::setLinesShown);
    lines->addWidget(spinLines_);
    row->addLayout(lines);
    row->addStretch();
    return box;
}

void TFrmGetComment::buildGrid() {
    std::vector<TableColumn> columns;
    // The tag column shows only a picture: its value is empty, and the icon comes from the row's
    // TAG.
    TableColumn tag{kTag, QStringLiteral("Tag"), TableColumn::Kind::Picture};
    tag.value = [](const DataTable&) { return QVariant(); };
    tag.picture = [](const DataTable& row) { return QVariant(paragraphTagIcon(storedTag(row))); };
    columns.push_back(std::move(tag));
    columns.push_back({kTitle, QStringLiteral("Title")});
    columns.push_back({kType, QStringLiteral("Type")});
    columns.push_back({kCategory, QStringLiteral("Category")});
    TableColumn text{kParagraph, QStringLiteral("Paragraph")};
    text.value = [](const DataTable& row) {
        return QVariant(paragraphPlainText(row.memo(kParagraph)));
    };
    columns.push_back(std::move(text));
    TableColumn updated{kUpdated, QStringLiteral("Updated")};
    // The lambda captures this. The model is the window's child, so the model and the lambda are
    // destroyed together with the window.
    updated.value = [this](const DataTable& row) {
        return QVariant(ShortDateText(settings_, row.date(kUpdated)));
    };
    columns.push_back(std::move(updated));

    model_ = new TableModel(table_, std::move(columns), this);
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("grdParagraphs"));
    grid_->setTableModel(model_);
    grid_->setTitleColours(settings_.SchemeAccentColour, settings_.SchemeTextColour);
    grid_->cellDelegate().palette.evenRow = settings_.SchemeWindowColour;
    grid_->cellDelegate().palette.orderBackground = settings_.SchemeWindowColour;
    grid_->setWordWrap(true);
    // There is one width per column, in the order pushed above: tag, title, type, category,
    // paragraph, updated.
    grid_->setColumnCharWidths({3, 28, 5, 9, 48, 10});
    connect(grid_, &DataGrid::doubleClicked, this, &TFrmGetComment::gridDoubleClicked);
}

QWidget* TFrmGetComment::buildEditPanel() {
    auto* panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("pnlEdit"));
    auto* layout = new QVBoxLayout(panel);
    auto* form = new QFormLayout;

    edtTitle_ = new QLineEdit(panel);
    edtTitle_->setObjectName(QStringLiteral("edtTitle"));
    edtTitle_->setMaxLength(CharacterFieldLength(TableId::Comment, kTitle));
    form->addRow(QStringLiteral("Title"), edtTitle_);

    auto* typeRow = new QHBoxLayout;
    cboType_ = new QComboBox(panel);
    cboType_->setObjectName(QStringLiteral("cboType"));
    for (const CodeItem& type : paragraphTypes())
        cboType_->addItem(type.caption, type.code);
    // activated fires only when the user chooses an item, so the setCurrentIndex call in fillPanel
    // does not overwrite the stored tag.
    connect(cboType_, &QComboBox::activated, this, &TFrmGetComment::panelTypeChosen);
    lblTagIcon_ = new QLabel(panel);
    lblTagIcon_->setObjectName(QStringLiteral("lblTagIcon"));
    lblTagIcon_->setFixedSize(20, 20);
    typeRow->addWidget(cboType_);
    typeRow->addWidget(lblTagIcon_);
    typeRow->addStretch();
    form->addRow(QStringLiteral("Test Type"), typeRow);

    cboCategory_ = new QComboBox(panel);
    cboCategory_->setObjectName(QStringLiteral("cboCategory"));
    cboCategory_->addItems(severityClasses());
    form->addRow(QStringLiteral("Category"), cboCategory_);

    dtUpdated_ = new DateField(panel);
    dtUpdated_->setObjectName(QStringLiteral("dtUpdated"));
    if (!settings_.ShortDateFormat.isEmpty())
        dtUpdated_->setDisplayFormat(settings_.ShortDateFormat);
    form->addRow(QStringLiteral("Date updated"), dtUpdated_);
    layout->addLayout(form);

    editor_ = new RichTextEditor(panel);
    editor_->setObjectName(QStringLiteral("edtParagraph"));
    editor_->setPrompter(&prompter_);
    connect(editor_, &RichTextEditor::helpRequested, this,
            [this](const QString& file) { OpenHelpFile(ProgramHelpFolder(), file, prompter_); });
    layout->addWidget(editor_, 1);
    return panel;
}

void TFrmGetComment::buildButtons(QHBoxLayout* row) {
    btnAdd_ = button(QStringLiteral("&Add"), "BtnAdd", this);
    btnEdit_ = button(QStringLiteral("&Edit"), "BtnEdit", this);
    btnDel_ = button(QStringLiteral("&Del / Undel"), "BtnDel", this);
    btnSelect_ = button(QStringLiteral("&Select"), "BtnSelect", this);
    btnSave_ = button(QStringLiteral("&Save "), "BtnSave", this);
    btnCancel_ = button(QStringLiteral("&Cancel"), "BtnCancel", this);
    btnPrint_ = button(QStringLiteral("&Print "), "BtnPrint", this);
    btnExit_ = button(QStringLiteral("E&xit  "), "BtnExit", this);
    connect(btnAdd_, &QPushButton::clicked, this, &TFrmGetComment::BtnAddClick);
    connect(btnEdit_, &QPushButton::clicked, this, &TFrmGetComment::BtnEditClick);
    connect(btnDel_, &QPushButton::clicked, this, &TFrmGetComment::BtnDelClick);
    connect(btnSelect_, &QPushButton::clicked, this, &TFrmGetComment::BtnSelectClick);
    connect(btnSave_, &QPushButton::clicked, this, &TFrmGetComment::BtnSaveClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TFrmGetComment::BtnCancelClick);
    connect(btnPrint_, &QPushButton::clicked, this, &TFrmGetComment::BtnPrintClick);
    connect(btnExit_, &QPushButton::clicked, this, &TFrmGetComment::BtnExitClick);
    for (auto* b : {btnAdd_, btnEdit_, btnDel_, btnSelect_, btnSave_, btnCancel_, btnPrint_})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(btnExit_);
}

// --- filters and grid -----------------------------------------------------------------------

void TFrmGetComment::applyFilters() {
    // Refilters the shared table and then makes the first row current. Columns 1 and 2, which are
    // marked for ordering, are Title and Type.
    applyParagraphFilters(table_, typeFilter_, severityFilter_);
    // A type limit lists in TEST+TITLE order.
    grid_->setOrderColumns(typeFilter_.isEmpty() ? std::set<int>{} : std::set<int>{1, 2});
    showFirstRow();
}

void TFrmGetComment::showFirstRow() {
    // When no rows are loaded yet, one batch is fetched so that a filter matching some rows still
    // gets a current row. With no matching rows, nothing is selected.
    if (model_->rowCount() == 0 && model_->canFetchMore({}))
        model_->fetchMore({});
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 1));
}

void TFrmGetComment::typeFilterChosen(int id) {
    // at() throws for an id outside the filter list; the ids here are radioGroup positions.
    const auto& filter = paragraphTypeFilters().at(static_cast<std::size_t>(id));
    typeFilter_ = filter.code;
    // An empty code means no type limit, but a new paragraph still needs a type, so it takes the
    // all-types code.
    newType_ = filter.code.isEmpty() ? allParagraphTypesCode() : filter.code;
    newTag_ = filter.newTag;
    applyFilters();
}

void TFrmGetComment::severityFilterChosen(int id) {
    // Example: with classes {A, B}, id 2 filters on B and id 0 clears the filter.
    severityFilter_ = id == 0 ? QString() : severityClasses().at(id - 1);
    applyFilters();
}

// Example: the constructor calls this with 3 while the spin box shows 1. setValue(3) emits
// valueChanged, and the nested call finds the two values equal and sets the row height. The outer
// call then returns.
void TFrmGetComment::setLinesShown(int lines) {
    if (spinLines_->value() != lines) {
        spinLines_->setValue(lines); // comes back here through valueChanged
        return;
    }
    if (mode_ == ParagraphWindowMode::Browse)
        browseLinesShown = lines;
    const int lineHeight = grid_->fontMetrics().lineSpacing();
    // The row height is the number of lines times the line spacing, plus 6 pixels; for example, 2
    // lines at 15-pixel spacing give 36.
    grid_->verticalHeader()->setDefaultSectionSize(lines * lineHeight + 6);
}

void TFrmGetComment::gridDoubleClicked(const QModelIndex& index) {
    if (!index.isValid() || editing_)
        return;
    grid_->setCurrentIndex(index);
    if (mode_ == ParagraphWindowMode::Select)
        BtnSelectClick();
    else
        BtnEditClick();
}

// Moves the table cursor to the grid's current row, so that table_ reads and writes that record.
// Returns false, and leaves the cursor where it was, when no row is current.
bool TFrmGetComment::makeGridRowCurrent() {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid())
        return false;
    model_->makeCurrent(current.row());
    return true;
}

void TFrmGetComment::showRecord(quint32 recno) {
    // A negative row means the record is not among the loaded, filtered rows, for example after a
    // delete hides it; the first row is shown instead.
    const int row = model_->rowOf(recno);
    if (row >= 0) {
        grid_->setCurrentIndex(model_->index(row, 1));
        grid_->scrollTo(grid_->currentIndex());
    } else {
        showFirstRow();
    }
}

// --- the edit panel -------------------------------------------------------------------------

// The new row reaches the table only on Save, so a cancelled addition leaves nothing behind.
void TFrmGetComment::BtnAddClick() {
    if (editing_)
        return;
    openPanel(true);
}

void TFrmGetComment::BtnEditClick() {
    if (editing_ || !makeGridRowCurrent())
        return;
    try {
        // edit() locks the record, and a DataError here is reported to the user as the record
        // being locked.
        table_.edit();
    } catch (const DataError&) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("This ") + kWhat + QStringLiteral(" is now locked,") +
                         u'\n' + QStringLiteral("try again later") + QStringLiteral("\n\n"));
        return;
    }
    openPanel(false);
}

void TFrmGetComment::openPanel(bool adding) {
    // EntryMode is "A" or "E" only while the panel is open; restoreTable puts the caller's value
    // back when the window closes.
    adding_ = adding;
    editing_ = true;
    settings_.EntryMode = adding ? QStringLiteral("A") : QStringLiteral("E");
    fillPanel();
    panel_->show();
    updateButtons();
    if (adding)
        edtTitle_->setFocus();
    else
        editor_->textEdit()->setFocus();
}

void TFrmGetComment::fillPanel() {
    // Adding takes the type and tag of the current type filter, while editing reads the record the
    // table cursor is on.
    if (adding_) {
        edtTitle_->clear();
        panelType_ = newType_;
        panelTag_ = newTag_;
    } else {
        edtTitle_->setText(rightTrimmed(table_.text(kTitle)));
        panelType_ = table_.text(kType).trimmed();
        panelTag_ = storedTag(table_);
    }
    // A new paragraph starts in "None". findText matches case-insensitively and returns -1 for a
    // class that is not in the list, which leaves the combo with no selection; writePanelToRow
    // then keeps the stored class.
    const QString category = adding_ ? QStringLiteral("None") : table_.text(kCategory).trimmed();
    // For a stored type that is not in the list, findData returns -1 and the combo is cleared,
    // while panelType_ still holds the stored code.
    cboType_->setCurrentIndex(cboType_->findData(panelType_));
    cboCategory_->setCurrentIndex(cboCategory_->findText(category, Qt::MatchFixedString));
    dtUpdated_->setDate(today());
    // The spell checker and the live-spelling switch are set on every open, so a changed data
    // folder or spelling setting takes effect the next time the panel opens.
    editor_->setSpellChecker(&sessionSpellChecker(settings_.DataFolder));
    editor_->setLiveSpelling(settings_.Spelling);
    editor_->setMemoText(adding_ ? QString() : table_.memo(kParagraph));
    showPanelTag();
}

void TFrmGetComment::panelTypeChosen(int index) {
    panelType_ = cboType_->itemData(index).toString();
    // Choosing a type replaces the tag with that type's default, so a stored custom tag is lost
    // once the type is changed.
    panelTag_ = paragraphTagForType(panelType_);
    showPanelTag();
}

void TFrmGetComment::showPanelTag() {
    // For the no-tag value the icon is empty, so the label shows no picture.
    lblTagIcon_->setPixmap(paragraphTagIcon(panelTag_).pixmap(18, 18));
}

// Writes to the record the table cursor is on. The caller must already have called edit(), or
// append() when adding.
void TFrmGetComment::writePanelToRow() {
    table_.setText(kTitle, edtTitle_->text());
    table_.setText(kType, panelType_);
    table_.setNumber(kTag, panelTag_);
    // A stored class the list does not know stays as it is unless another is chosen.
    if (cboCategory_->currentIndex() >= 0)
        table_.setText(kCategory, cboCategory_->currentText());
    // Text that is no date keeps the date the panel opened with.
    table_.setDate(kUpdated, dtUpdated_->date().isValid() ? dtUpdated_->date() : today());
    // An untouched text keeps its stored form byte for byte.
    if (adding_ || editor_->isModified())
        table_.setMemo(kParagraph, editor_->memoText());
}

void TFrmGetComment::BtnSaveClick() {
    if (!editing_)
        return;
    // recno is read after the save, so that the number of a newly added record is known to
    // showRecord.
    quint32 recno = 0;
    try {
        if (adding_)
            table_.append();
        writePanelToRow();
        dm_.DoSave(true, table_);
        recno = table_.recNo();
    } catch (const DataError& e) {
        // A failed addition cancels the appended row. A failed edit is left as it is, so Save can
        // be pressed again.
        if (adding_ && table_.isEditing())
            table_.cancel();
        prompter_.error(e.message()); // the panel stays open with what was typed
        return;
    }
    closePanel();
    showRecord(recno);
}

void TFrmGetComment::BtnCancelClick() {
    if (!editing_)
        return;
    prompter_.beep();
    if (!prompter_.confirm(QStringLiteral("Are you sure you want to cancel ?")))
        return;
    if (adding_) {
        closePanel();
        return;
    }
    // The record number is taken before DoSave(false), so that the grid can return to the same row
    // afterwards.
    const quint32 recno = table_.recNo();
    dm_.DoSave(false, table_);
    closePanel();
    showRecord(recno);
}

void TFrmGetComment::closePanel() {
    editing_ = false;
    adding_ = false;
    panel_->hide();
    updateButtons();
    grid_->setFocus();
}

// Save and Cancel show only while the panel is open, and Select and its hint show only in Select
// mode while browsing. Exit is never disabled; instead, finish refuses to close while editing.
void TFrmGetComment::updateButtons() {
    const bool browsing = !editing_;
    const bool selecting = mode_ == ParagraphWindowMode::Select;
    filters_->setEnabled(browsing);
    grid_->setEnabled(browsing);
    btnAdd_->setEnabled(browsing);
    btnEdit_->setEnabled(browsing);
    btnDel_->setEnabled(browsing);
    btnPrint_->setEnabled(browsing);
    btnSelect_->setVisible(selecting && browsing);
    hint_->setVisible(selecting && browsing);
    btnSave_->setVisible(editing_);
    btnCancel_->setVisible(editing_);
}

// --- delete, select, print, close -----------------------------------------------------------

void TFrmGetComment::BtnDelClick() {
    if (editing_)
        return;
    // With no current grid row, the table cursor stays where it was, and that record is the one
    // DoDelete acts on.
    makeGridRowCurrent();
    const quint32 recno = table_.recNo();
    try {
        dm_.DoDelete(table_, kWhat);
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    // The same recno is used whether or not the delete failed; if that row is no longer listed,
    // the first row is shown.
    showRecord(recno);
}

void TFrmGetComment::BtnSelectClick() {
    if (editing_ || !makeGridRowCurrent())
        return;
    // Both Select and Exit accept the dialog, so a caller must check paragraphChosen rather than
    // the result of exec().
    chosenText_ = table_.memo(kParagraph);
    chosen_ = true;
    finish(QDialog::Accepted);
}

void TFrmGetComment::BtnPrintClick() {
    if (editing_)
        return;
    makeGridRowCurrent();
    const quint32 recno = table_.recNo();
    // The listing covers the whole table, so both filters are dropped while it runs. The window's
    // filters are then reapplied and the previous row is found again.
    applyParagraphFilters(table_, QString(), QString());
    if (listingPrinter())
        listingPrinter()(this);
    else
        reportListingNotAvailable(prompter_);
    applyParagraphFilters(table_, typeFilter_, severityFilter_);
    showRecord(recno);
}

void TFrmGetComment::BtnExitClick() {
    finish(QDialog::Accepted);
}

// Escape and the close box both end up here, so an open panel blocks them as well.
void TFrmGetComment::reject() {
    finish(QDialog::Rejected);
}

bool TFrmGetComment::mayClose() {
    if (!editing_)
        return true;
    prompter_.beep();
    prompter_.inform(QStringLiteral("Use Save or Cancel keys"));
    return false;
}

void TFrmGetComment::finish(int result) {
    if (!mayClose())
        return;
    // Workstation settings are saved on every close when a path is set; a failed write only warns,
    // and the window still closes.
    if (!settings_.WorkstationIniPath.isEmpty() &&
        !SaveWorkstationSettings(settings_, settings_.WorkstationIniPath))
        prompter_.warn(QStringLiteral("Could not write ") + settings_.WorkstationIniPath);
    // restoreTable runs before done(), so the table is back in its opened state when exec()
    // returns to the caller.
    restoreTable();
    done(result);
}

// Other windows and the lists use the same table object: leave it as the data module opened it.
void TFrmGetComment::restoreTable() {
    // This runs from finish and again from the destructor, so it must work when repeated.
    // EntryMode is restored first, even when the table is closed.
    settings_.EntryMode = callerEntryMode_;
    if (!table_.isOpen())
        return;
    try {
        table_.clearFilter();
        if (table_.hasScope())
            table_.clearScope();
        // Puts back the active tag that was recorded when the window was built.
        table_.setActiveTagPosition(openedTag_);
    } catch (const DataError&) {
        // closing must not fail over the table's order
    }
}

void RegisterParagraphWindow() {
    // Each use of the menu item builds a new browse window on the stack and blocks in exec() until
    // that window closes.
    RegisterWindow(QStringLiteral("Paragraphs"), [](QWidget* parent) {
        TFrmGetComment window(ParagraphWindowMode::Browse, parent);
        window.exec();
    });
}

} // namespace zentora::gui
