/*
 * TFrmLookup is a modal dialog for one lookup list chosen by LookupKind. It builds its layout
 * through LookupForm, shows the table through a TableModel in the grid, and passes add, edit,
 * delete, default and print to the core lookup functions, showing their outcomes. The row being
 * added or edited lives in draft_. While draft_.editing() is true, the edit panel replaces the
 * grid, the other buttons are disabled, and closing is refused until Save or Cancel ends the
 * draft. The default seen at opening is kept, so a changed default is written to file once, either
 * by Exit or when done runs. RegisterLookupWindows registers one opener per kind that runs the
 * dialog modally on the global DM.
 */
#include "gui/clients/lookup_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/named_colours.h"
#include "core/data/table_model.h"
#include "core/data/tag_pictures.h"
#include "gui/app/window_registry.h"
#include "gui/data/data_grid.h"
#include "gui/data/form_helpers.h"
#include "gui/data/lookup_combo.h"
#include "gui/data/window_placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

namespace zentora::gui {

namespace {

const QString kActive = QStringLiteral("ACTIVE");
const QString kTag = QStringLiteral("TAG");

// Reads the row's TAG value and truncates it to the int that picks a tag picture.
int TagOf(const DataTable& table) {
    return int(table.number(kTag));
}

} // namespace

TFrmLookup::TFrmLookup(LookupKind kind, const EntryRequest& request, TDM& dm, Settings& settings,
                       Prompter& prompter, QWidget* parent)
    : QDialog(parent), spec_(LookupShapeFor(kind)), dm_(dm), table_(LookupTable(dm, kind)),
      settings_(settings), prompter_(prompter) {
    setObjectName(spec_.objectName);
    setWindowTitle(spec_.caption);
    form_.build(this, spec_, dm_);
    // Each line edit whose field is an UpperText edit field is kept in upper case, and so is the
    // search box.
    for (auto& [field, line] : form_.lines)
        for (const LookupEditField& f : spec_.editFields)
            if (f.field == field && f.editor == LookupEditor::UpperText)
                KeepUpperCase(line);
    KeepUpperCase(form_.search);
    if (form_.tag)
        FillPictureTagCombo(form_.tag, settings_);
    buildGrid();
    applyColours();
    connectControls();

    // openedDefault_ is compared in done to decide whether the default file needs writing.
    openedDefault_ = CurrentLookupDefault(kind, settings_);
    showDefault(openedDefault_);
    // An open table is reset to no filter, the order at tag position 1, no scope, and the first
    // record. A DataError is reported, and the window still opens.
    try {
        if (table_.isOpen()) {
            table_.clearFilter();
            table_.setActiveTagPosition(1);
            table_.clearScope();
            table_.first();
        }
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    refreshGrid();
    // Sizing comes after buildGrid, because startingSize reads the grid's full column width.
    resize(startingSize());
    placeWindow(request);
}

TFrmLookup::~TFrmLookup() {
    // A draft still open when the window is destroyed is abandoned by the same call that Cancel
    // uses.
    if (draft_.editing())
        AbandonLookupDraft(dm_, draft_);
}

// --- building ----------------------------------------------------------------------------

void TFrmLookup::buildGrid() {
    std::vector<TableColumn> columns;
    std::vector<int> widths;
    for (const LookupGridColumn& c : spec_.columns) {
        TableColumn column{c.field, c.title};
        if (c.kind == LookupGridColumn::Kind::Check)
            column.kind = TableColumn::Kind::Check;
        if (c.kind == LookupGridColumn::Kind::Picture) {
            column.kind = TableColumn::Kind::Picture;
            // Picture columns draw each row's TAG as its tag picture.
            column.picture = [](const DataTable& t) {
                return QVariant(QPixmap::fromImage(TagPicture(TagOf(t))));
            };
        }
        columns.push_back(std::move(column));
        // The widths are given in characters and are set on the grid after its model.
        widths.push_back(c.width);
    }
    model_ = new TableModel(table_, std::move(columns), this);
    form_.grid->setTableModel(model_);
    form_.grid->setColumnCharWidths(widths);
    // The key cell turns navy on a deleted row.
    form_.grid->cellDelegate().deletedColumn = 0;
}

// Wide enough for every column of the grid beside the buttons, as far as the screen allows.
QSize TFrmLookup::startingSize() const {
    // Say the grid is 600 wide, the right panel 150, and the left margin 9: the width is at least
    // 600 + 150 + 36 = 786. The height is at least 420, and both are bounded to 90% of the
    // screen's available size.
    const int gridWidth = form_.grid->fullWidth();
    QSize size = sizeHint();
    size.setWidth(std::max(size.width(), gridWidth + form_.rightPanel->sizeHint().width() +
                                             layout()->contentsMargins().left() * 4));
    size.setHeight(std::max(size.height(), 420));
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    return size;
}

void TFrmLookup::applyColours() {
    SetPanelColour(this, settings_.SchemeFormColour);
    SetPanelColour(form_.rightPanel, settings_.SchemePanelColour);
    SetPanelColour(form_.editPanel, settings_.SchemePanelColour);
    // Grid titles use the accent colour when the scheme sets one, and the panel colour otherwise.
    const QColor titles = settings_.SchemeAccentColour.isValid() ? settings_.SchemeAccentColour
                                                                 : settings_.SchemePanelColour;
    form_.grid->setTitleColours(titles, settings_.SchemeTextColour);
    form_.grid->cellDelegate().palette.evenRow = settings_.SchemeWindowColour;
    form_.grid->cellDelegate().palette.orderBackground = settings_.SchemeWindowColour;
}

void TFrmLookup::connectControls() {
    const LookupForm& f = form_;
    connect(f.add, &QPushButton::clicked, this, &TFrmLookup::BtnAddClick);
    connect(f.edit, &QPushButton::clicked, this, &TFrmLookup::BtnEditClick);
    connect(f.del, &QPushButton::clicked, this, &TFrmLookup::BtnDelClick);
    connect(f.save, &QPushButton::clicked, this, &TFrmLookup::BtnSaveClick);
    connect(f.cancel, &QPushButton::clicked, this, &TFrmLookup::BtnCancelClick);
    connect(f.exit, &QPushButton::clicked, this, &TFrmLookup::BtnExitClick);
    connect(f.searchButton, &QPushButton::clicked, this, &TFrmLookup::BtnSearchClick);
    connect(f.search, &QLineEdit::textEdited, this, &TFrmLookup::searchTyped);
    // Double-clicking a grid row acts as the Edit button.
    connect(f.grid, &QAbstractItemView::doubleClicked, this, &TFrmLookup::BtnEditClick);
    // The optional buttons are connected only when the form built them.
    if (f.print)
        connect(f.print, &QPushButton::clicked, this, &TFrmLookup::BtnPrintClick);
    if (f.setDefault)
        connect(f.setDefault, &QPushButton::clicked, this, &TFrmLookup::BtnSetDefaultClick);
    if (f.tag)
        connect(f.tag, &QComboBox::currentIndexChanged, this, &TFrmLookup::showTagPicture);
}

void TFrmLookup::placeWindow(const EntryRequest& request) {
    // Some lists open at the caller's position. The others are centred on the parent's screen, or
    // on the primary screen without a parent, and stay unplaced when there is no screen.
    if (spec_.atOpenerPosition) {
        PlaceWindow(this, request.callerPosition);
        return;
    }
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (screen)
        PlaceWindow(this, screen->availableGeometry().center() - rect().center());
}

void TFrmLookup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // After the dialog has given the focus to its first control.
    QTimer::singleShot(0, this, [this] {
        if (spec_.searchable)
            form_.search->setFocus();
        else
            form_.grid->setFocus();
    });
}

// --- browsing ----------------------------------------------------------------------------

void TFrmLookup::refreshGrid() {
    // The model is reloaded first, then the grid scrolls to the table's current record.
    model_->refresh();
    form_.grid->showCurrentRecord();
}

// A text past the last match is not worth a box: the note beside the field says it.
void TFrmLookup::searchTyped(const QString& text) {
    // Typing is ignored on unsearchable lists and while a draft is open. Blank text just hides the
    // note.
    if (!spec_.searchable || draft_.editing())
        return;
    if (text.trimmed().isEmpty()) {
        form_.notFound->hide();
        return;
    }
    bool found = false;
    try {
        // SeekLookupName moves the table's current record. After a DataError, found stays false,
        // so "Not Found" shows.
        found = SeekLookupName(table_, text);
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    form_.notFound->setVisible(!found);
    form_.grid->showCurrentRecord();
}

void TFrmLookup::BtnSearchClick() {
    // The button searches the whole field text again and hands the focus back to the field.
    searchTyped(form_.search->text());
    form_.search->setFocus();
}

// --- editing -----------------------------------------------------------------------------

void TFrmLookup::BtnAddClick() {
    // Add and Edit do nothing while a draft is open. When the start fails, its outcome is shown
    // and the panel stays closed.
    if (draft_.editing())
        return;
    if (!ShowOutcome(StartLookupAdd(dm_, prompter_, appClock(), spec_.kind, draft_), prompter_))
        return;
    showDraft();
    openEditPanel();
}

void TFrmLookup::BtnEditClick() {
    if (draft_.editing())
        return;
    if (!ShowOutcome(StartLookupEdit(dm_, prompter_, appClock(), spec_.kind, draft_), prompter_))
        return;
    showDraft();
    openEditPanel();
}

void TFrmLookup::showDraft() {
    // Fills the panel from the draft with trimmed texts. A check is on only for "Y", in any case
    // and with spaces trimmed. A TAG with no matching combo item selects item 0.
    const TestRow& row = draft_.row;
    for (auto& [field, line] : form_.lines)
        line->setText(row.text(field).trimmed());
    for (auto& [field, check] : form_.checks)
        check->setChecked(row.text(field).trimmed().toUpper() == u"Y");
    if (form_.tag) {
        const int index = form_.tag->findData(int(row.number(kTag)));
        form_.tag->setCurrentIndex(index < 0 ? 0 : index);
        showTagPicture();
    }
    if (form_.owner)
        form_.owner->setValue(row.text(fields::group::OWNER).trimmed());
    if (form_.titleChoice)
        form_.titleChoice->setEditText(row.text(fields::tester::TITLE).trimmed());
}

void TFrmLookup::readPanel() {
    // The reverse of showDraft: texts are trimmed, checks are stored as "Y" or "N", and the tag as
    // its item's data.
    TestRow& row = draft_.row;
    for (auto& [field, line] : form_.lines)
        row.setText(field, line->text().trimmed());
    for (auto& [field, check] : form_.checks)
        row.setText(field, check->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    if (form_.tag)
        row.setNumber(kTag, form_.tag->currentData().toInt());
    if (form_.owner)
        row.setText(fields::group::OWNER, form_.owner->value().trimmed());
    if (form_.titleChoice)
        row.setText(fields::tester::TITLE, form_.titleChoice->currentText().trimmed());
}

void TFrmLookup::showTagPicture() {
    if (form_.tag && form_.tagPicture)
        form_.tagPicture->setPixmap(
            QPixmap::fromImage(TagPicture(form_.tag->currentData().toInt())));
}

void TFrmLookup::openEditPanel() {
    // Every action button is disabled, including the search button, and null optional ones are
    // skipped. Then the panel is shown and its first editor takes the focus.
    for (QPushButton* b :
         {form_.add, form_.edit, form_.del, form_.print, form_.setDefault, form_.searchButton})
        if (b)
            b->setEnabled(false);
    form_.search->setEnabled(false);
    form_.pages->setCurrentWidget(form_.editPanel);
    if (form_.firstField)
        form_.firstField->setFocus();
}

void TFrmLookup::closeEditPanel() {
    // The search controls return only as far as the list is searchable. The refresh shows the rows
    // as saving or cancelling left them.
    for (QPushButton* b : {form_.add, form_.edit, form_.del, form_.print, form_.setDefault})
        if (b)
            b->setEnabled(true);
    form_.search->setEnabled(spec_.searchable);
    form_.searchButton->setEnabled(spec_.searchable);
    form_.pages->setCurrentWidget(form_.grid);
    refreshGrid();
    form_.grid->setFocus();
}

void TFrmLookup::BtnSaveClick() {
    if (!draft_.editing())
        return;
    readPanel();
    // The new default is taken from this copy of the panel's values, not from draft_ after the
    // save.
    const MemoryTestRow saved = draft_.row;
    if (!ShowOutcome(SaveLookupDraft(dm_, prompter_, appClock(), draft_), prompter_))
        return; // the panel stays open for another try or Cancel
    if (spec_.savedRowBecomesDefault) {
        SetLookupDefault(spec_.kind, settings_, LookupDefaultOf(spec_.kind, saved));
        showDefault(CurrentLookupDefault(spec_.kind, settings_));
    }
    closeEditPanel();
}

void TFrmLookup::BtnCancelClick() {
    if (!draft_.editing())
        return;
    // Cancel beeps and asks first; answering no keeps the panel and its values.
    prompter_.beep();
    if (!prompter_.confirm(QStringLiteral("Are you sure you want to cancel ?"), PromptIcon::Error))
        return;
    AbandonLookupDraft(dm_, draft_);
    closeEditPanel();
}

void TFrmLookup::BtnDelClick() {
    if (draft_.editing())
        return;
    // The outcome is shown whatever it was, and the grid is refreshed to show the row's new state.
    ShowOutcome(ToggleLookupDeleted(dm_, prompter_, appClock(), spec_.kind), prompter_);
    refreshGrid();
}

// --- default, print, exit -----------------------------------------------------------------

void TFrmLookup::showDefault(const LookupDefault& value) {
    // The key and the second and third values go to the boxes in order; a box the list lacks is
    // skipped.
    const QString texts[] = {value.key, value.second, value.third};
    for (std::size_t i = 0; i < form_.defaults.size(); ++i)
        if (form_.defaults[i])
            form_.defaults[i]->setText(texts[i]);
}

void TFrmLookup::BtnSetDefaultClick() {
    // Set Default needs an open table on a real record with at least one row in scope.
    if (draft_.editing() || !table_.isOpen() || table_.eof() || table_.bof() ||
        table_.countInScope() == 0)
        return;
    SetLookupDefault(spec_.kind, settings_, LookupDefaultOf(spec_.kind, table_));
    showDefault(CurrentLookupDefault(spec_.kind, settings_));
}

void TFrmLookup::BtnPrintClick() {
    if (draft_.editing())
        return;
    // The current record number is remembered, or 0 when the table is at its end. After the List
    // Groups window returns, the table is reset as in the constructor and put back on that record,
    // or on the first one.
    const quint32 current = table_.isOpen() && !table_.eof() ? table_.recNo() : 0;
    if (!OpenRegisteredWindow(QStringLiteral("ListGroups"), this))
        prompter_.inform(WindowNotBuiltText(QStringLiteral("List Groups")));
    try {
        table_.clearFilter();
        table_.setActiveTagPosition(1);
        table_.clearScope();
        if (current != 0)
            table_.goTo(current);
        else
            table_.first();
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    refreshGrid();
}

// Returns false after a beep and an error naming the system file path.
bool TFrmLookup::writeDefaultFile() {
    if (SaveLookupDefaultFile(spec_.kind, settings_))
        return true;
    prompter_.beep();
    prompter_.error(QStringLiteral("Could not write ") + settings_.SystemFilePath);
    return false;
}

void TFrmLookup::BtnExitClick() {
    if (refuseWhileEditing())
        return;
    // The gauge is set at half and repainted at once, so it shows while the file is written.
    // exiting_ stops done from writing a second time, and the window closes even when the write
    // fails.
    if (spec_.writesDefaultOnExit) {
        form_.gauge->show();
        form_.gauge->setValue(50);
        form_.gauge->repaint();
        exiting_ = true;
        writeDefaultFile();
    }
    accept();
}

// True, after a beep and a note, while a draft is open; callers then keep the window open.
bool TFrmLookup::refuseWhileEditing() {
    if (!draft_.editing())
        return false;
    prompter_.beep();
    prompter_.inform(QStringLiteral("Use Save or Cancel keys"));
    return true;
}

void TFrmLookup::closeEvent(QCloseEvent* event) {
    if (refuseWhileEditing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Every way of closing reaches done, Escape included. Once closed_ is set, later calls pass
// straight to QDialog. While a draft is open, the call returns without closing.
void TFrmLookup::done(int result) {
    if (closed_) {
        QDialog::done(result);
        return;
    }
    if (refuseWhileEditing())
        return;
    closed_ = true;
    // A default chosen here is kept, however the window was closed.
    if (!exiting_ && CurrentLookupDefault(spec_.kind, settings_) != openedDefault_)
        writeDefaultFile();
    QDialog::done(result);
}

// --- registration -------------------------------------------------------------------------

void RegisterLookupWindows(Settings& settings, Prompter& prompter) {
    // Each pair is the registry name and the list that the opener shows.
    const std::pair<const char*, LookupKind> windows[] = {
        {"Groups", LookupKind::Groups},
        {"Sites", LookupKind::Sites},
        {"Testers", LookupKind::Testers},
        {"RecallReasons", LookupKind::RecallReasons},
    };
    for (const auto& [name, kind] : windows)
        RegisterWindow(QLatin1String(name), [&settings, &prompter, kind](QWidget* parent) {
            // Without a running data module, the menu entry opens nothing.
            if (!DM)
                return;
            // The caller position is the parent's position, or the one stored in settings when
            // there is no parent.
            const QPoint caller =
                parent ? parent->pos() : QPoint(settings.CallerLeft, settings.CallerTop);
            // The window opens in View mode and runs modally; it is destroyed when exec returns.
            TFrmLookup window(kind, {EntryMode::View, {}, {}, caller}, *DM, settings, prompter,
                              parent);
            window.exec();
        });
}

} // namespace zentora::gui
