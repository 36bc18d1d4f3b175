/*
 * Runs the modal client entry dialog in add, change or view mode, editing a ClientRecord buffer
 * rather than the table row. The constructor builds the form, connects the controls, then
 * FormCreate loads the buffer: a new record in add mode, or the current TableClient row in change
 * and view mode, locked in change mode. exec() refuses to show when that load failed. The typing
 * handlers act only while live_ is set, which showEvent turns on and Save turns off while it runs.
 * Save gathers the controls, runs the save review and stores the record. Every way out goes
 * through closeWindow, which releases the lock, clears table scopes and saves settings before
 * done().
 */
#include "gui/clients/client_entry_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/clients/client_rules.h"
#include "core/clients/practice_link.h"
#include "core/data/data_module.h"
#include "core/data/named_colours.h"
#include "core/data/table_model.h"
#include "core/richtext/spell_checker.h"
#include "core/richtext/spelling_highlighter.h"
#include "gui/data/date_field.h"
#include "gui/data/form_helpers.h"
#include "gui/data/lookup_combo.h"
#include "gui/richtext/spell_check_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

#include <functional>

namespace zentora::gui {

namespace {

// One spell checker for every client window of the run: opening a dictionary takes a while.
SpellChecker& ClientSpellChecker(const Settings& s) {
    // Both statics outlive every window. opened is set before open() is called, so open() runs at
    // most once per run, even if it fails or throws.
    static SpellChecker checker;
    static bool opened = false;
    if (!opened) {
        opened = true;
        checker.open(QString(), SpellChecker::learningFilePath(s.DataFolder));
    }
    return checker;
}

// A free function with the case-rule shape, so it can be handed to KeepCase like the other rules.
QString Upper(const QString& text) {
    return text.toUpper();
}

} // namespace

// Order matters: form_ must exist before wireControls connects to its widgets, and FormCreate
// fills them last. live_ is still false then, so the handlers stay inert while the controls are
// filled.
TFrmClAdd::TFrmClAdd(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                     QWidget* parent)
    : QDialog(parent), dm_(dm), settings_(settings), prompter_(prompter), mode_(request.mode),
      callerPosition_(request.callerPosition) {
    setObjectName(QStringLiteral("FrmClAdd"));
    // FormCreate replaces this title with one for the mode.
    setWindowTitle(QStringLiteral(" - Client Data Entry "));
    setModal(true);
    // No close box: the window closes through Save or Cancel only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    form_.build(this, dm_);
    wireControls();
    FormCreate();
}

TFrmClAdd::~TFrmClAdd() = default;

// When FormCreate could not take the client, its message has already been shown, and the dialog
// returns Rejected without ever appearing.
int TFrmClAdd::exec() {
    if (!ready_)
        return QDialog::Rejected;
    return QDialog::exec();
}

// --- building

void TFrmClAdd::wireControls() {
    // Each edit is given its own case rule. The given name follows the UpperNam setting.
    KeepCase(form_.id, Upper);
    KeepCase(form_.surname, Upper);
    // The flag is copied into the lambda, so the given-name rule keeps the setting as it stood
    // when the window was built.
    const bool upperNam = settings_.UpperNam;
    KeepCase(form_.name, [upperNam](const QString& t) { return GivenNameCase(t, upperNam); });
    KeepCase(form_.title, UpperFirstLetter);
    KeepCase(form_.city, Upper);
    KeepCase(form_.state->lineEdit(), Upper);
    // A custom short date format wins. When it is blank, the format derived from the DateFormat
    // setting is used for every date box.
    const QString dateFormat = settings_.ShortDateFormat.isEmpty()
                                   ? DateFormatFor(settings_.DateFormat).shortFormat
                                   : settings_.ShortDateFormat;
    for (const auto& b : form_.dates)
        b.date->setDisplayFormat(dateFormat);

    // The grid shows TableFind through this model. The model is parented to the window, so it is
    // freed with it.
    findModel_ = new TableModel(
        dm_.TableFind,
        {TableColumn{fields::client::SURNAME, QStringLiteral("Existing Clients  Surname")},
         TableColumn{fields::client::NAME, QStringLiteral("Name")},
         TableColumn{fields::client::TITLE, QStringLiteral("Title")}},
        this);
    form_.findGrid->setModel(findModel_);
    // Widths are counted in average characters: 20 for the surname column and 14 for the name
    // column.
    form_.findGrid->setColumnWidth(0, form_.findGrid->fontMetrics().averageCharWidth() * 20);
    form_.findGrid->setColumnWidth(1, form_.findGrid->fontMetrics().averageCharWidth() * 14);

    QPlainTextEdit* comment = form_.comment;
    // Keeps the comment to one line no longer than the field. For example, pasting "ab\ncd"
    // becomes "ab cd". The cursor goes back to its old position, clamped to the new length: a
    // cursor at 80 in text cut to 60 ends at 60.
    connect(comment, &QPlainTextEdit::textChanged, this, [comment] {
        // One line of at most the field's width.
        const QString text = comment->toPlainText();
        QString fitted = text;
        fitted.replace(u'\n', u' ');
        fitted = fitted.left(ClientFieldLength(fields::client::COMMENT));
        // Text that already fits is left alone, so ordinary typing does not reset the cursor.
        if (fitted == text)
            return;
        const int at = comment->textCursor().position();
        // Without the blocker, setPlainText would emit textChanged and re-enter this same lambda.
        const QSignalBlocker block(comment);
        comment->setPlainText(fitted);
        QTextCursor c = comment->textCursor();
        c.setPosition(std::min(at, static_cast<int>(fitted.size())));
        comment->setTextCursor(c);
    });
    connect(form_.spellCheck, &QPushButton::clicked, this, &TFrmClAdd::SpellCheckClick);
    connect(form_.surname, &QLineEdit::textEdited, this, &TFrmClAdd::DBSurnameChange);
    connect(form_.name, &QLineEdit::editingFinished, this, &TFrmClAdd::wwDBEditNameExit);
    connect(form_.title, &QLineEdit::editingFinished, this, &TFrmClAdd::wwDBEdit1Exit);
    connect(form_.zip, &QLineEdit::textEdited, this, &TFrmClAdd::DBEditZipChange);
    connect(form_.recallWhy, &LookupCombo::aboutToShowList, this, &TFrmClAdd::RecallReasonDropDown);
    connect(form_.save, &QPushButton::clicked, this, &TFrmClAdd::BtnSaveClick);
    connect(form_.cancel, &QPushButton::clicked, this, &TFrmClAdd::BtnCancelClick);
}

// Marks a widget as required with a property and a colour on both Base and Button. A DateField's
// inner line edit gets the palette as well.
void TFrmClAdd::setCompulsory(QWidget* widget) {
    widget->setProperty("compulsory", true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, colours::Compulsory);
    pal.setColor(QPalette::Button, colours::Compulsory);
    widget->setPalette(pal);
    if (auto* date = qobject_cast<DateField*>(widget))
        date->lineEdit()->setPalette(pal);
}

void TFrmClAdd::colourPanels() {
    SetPanelColour(form_.fieldPanel, settings_.SchemeWindowColour);
    for (QWidget* panel : {form_.topPanel, form_.sidePanel, form_.buttonPanel})
        SetPanelColour(panel, settings_.SchemeFormColour);
}

// --- opening

void TFrmClAdd::FormCreate() {
    colourPanels();
    // The id edit shows only in debug mode.
    form_.id->setVisible(settings_.DebugMode);
    for (QWidget* w : std::initializer_list<QWidget*>{form_.surname, form_.name, form_.sex,
                                                      form_.dob, form_.state, form_.status})
        setCompulsory(w);

    // Highlighting is set up only when the Spelling setting is on. It uses the same checker as the
    // spell-check dialog.
    if (settings_.Spelling) {
        highlighter_ =
            new SpellingHighlighter(form_.comment->document(), &ClientSpellChecker(settings_));
        highlighter_->setChecking(true);
    }

    FillCodeCombo(form_.status, ClientStatusItems(settings_));
    FillCodeCombo(form_.type, ClientTypeItems(settings_));
    // Indexes settings_.Questions by the form's question count, so the settings must hold at least
    // that many entries. A blank caption hides its box.
    for (std::size_t i = 0; i < form_.questions.size(); ++i) {
        const QString caption = settings_.Questions[i].trimmed();
        form_.questions[i]->setText(caption);
        form_.questions[i]->setVisible(!caption.isEmpty());
    }
    form_.findGrid->setVisible(mode_ == ClientEntryMode::Add);
    // The recall table is scoped before the controls are filled. When opening fails, the else
    // branch below clears the scope again; otherwise closeWindow clears it.
    dm_.TableRecall.setScope(QStringLiteral("Y"), QStringLiteral("Y"));

    switch (mode_) {
    case ClientEntryMode::Add:
        setWindowTitle(QStringLiteral("Add an Employee"));
        // TableFind is ordered by name and rewound, because the surname search and the given-name
        // review read from it.
        record_ = NewClientRecord(settings_, today());
        dm_.TableFind.setActiveTag(tags::client::NAME);
        dm_.TableFind.first();
        ready_ = true;
        break;
    case ClientEntryMode::Change:
        setWindowTitle(QStringLiteral("Change a Client"));
        ready_ = takeClient();
        if (ready_) {
            // The names as they were at opening go to the save review, and Save can write them
            // back when the review asks for it.
            remembered_ = {record_.text(fields::client::SURNAME),
                           record_.text(fields::client::NAME)};
            record_.setDate(fields::client::UPDATED, today());
        }
        break;
    case ClientEntryMode::View:
        setWindowTitle(QStringLiteral("View a Client"));
        // The panels are disabled and Save is hidden whether or not the client was taken.
        // BtnSaveClick also refuses to run in view mode.
        ready_ = takeClient();
        form_.fieldPanel->setEnabled(false);
        form_.sidePanel->setEnabled(false);
        form_.id->setReadOnly(true);
        form_.save->hide();
        form_.cancel->setText(QStringLiteral("Exit"));
        break;
    }
    // closeWindow never runs for a window that did not open, so the scope is cleared here instead.
    if (ready_)
        fillControls(record_);
    else
        dm_.TableRecall.clearScope();
}

// Refuses when the table is closed, at either end, or has no current record. In change mode the
// row must also be locked. A DataError is shown as its message, and false is returned.
bool TFrmClAdd::takeClient() {
    DataTable& clients = dm_.TableClient;
    if (!clients.isOpen() || clients.eof() || clients.bof() || clients.recNo() == 0) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No Employee selected"));
        return false;
    }
    try {
        if (mode_ == ClientEntryMode::Change && !clients.lockRecord()) {
            prompter_.beep();
            prompter_.inform(LockedByAnotherUserMessage());
            return false;
        }
        clients.goTo(clients.recNo()); // what is on disk now
        record_ = ClientRecord::fromRow(clients);
    } catch (const DataError& e) {
        prompter_.error(e.message());
        return false;
    }
    return true;
}

// The sex code is upper-cased before it is selected, so a stored lower-case code still matches. A
// check box is ticked only when its field is exactly "Y".
void TFrmClAdd::fillControls(const ClientRecord& r) {
    form_.idText->setText(r.text(fields::client::ID));
    for (const auto& b : form_.texts)
        b.edit->setText(r.text(b.field));
    SelectCode(form_.sex, r.text(fields::client::SEX).toUpper());
    SelectCode(form_.status, r.text(fields::client::STATUS));
    SelectCode(form_.type, r.text(fields::client::TYPE));
    form_.state->setEditText(r.text(fields::client::STATE));
    form_.refType->setEditText(r.text(fields::client::REFTYPE));
    form_.group->setValue(r.text(fields::client::GROUP));
    form_.site->setValue(r.text(fields::client::SITE));
    form_.recallWhy->setValue(r.text(fields::client::RECALL_WHY));
    for (const auto& b : form_.dates)
        b.date->setDate(r.date(b.field));
    for (const auto& b : form_.checks)
        b.box->setChecked(r.text(b.field) == QLatin1String("Y"));
    form_.comment->setPlainText(r.text(fields::client::COMMENT));
}

// Starts from record_, so fields with no control keep their loaded values. A code combo with
// nothing selected (index -1) leaves its field unchanged.
ClientRecord TFrmClAdd::gatheredRecord() const {
    ClientRecord r = record_;
    for (const auto& b : form_.texts)
        r.setText(b.field, b.edit->text());
    if (form_.sex->currentIndex() >= 0)
        r.setText(fields::client::SEX, form_.sex->currentData().toString());
    if (form_.status->currentIndex() >= 0)
        r.setText(fields::client::STATUS, form_.status->currentData().toString());
    if (form_.type->currentIndex() >= 0)
        r.setText(fields::client::TYPE, form_.type->currentData().toString());
    r.setText(fields::client::STATE, form_.state->currentText());
    r.setText(fields::client::REFTYPE, form_.refType->currentText());
    r.setText(fields::client::GROUP, form_.group->value());
    r.setText(fields::client::SITE, form_.site->value());
    r.setText(fields::client::RECALL_WHY, form_.recallWhy->value());
    for (const auto& b : form_.dates)
        r.setDate(b.field, b.date->date());
    // For example, a field holding "" shows unticked. If the box is left unticked, the field stays
    // "" rather than becoming "N".
    for (const auto& b : form_.checks) {
        // A field holding neither answer stays as it is until the box is used.
        if (b.box->isChecked() != (record_.text(b.field) == QLatin1String("Y")))
            r.setText(b.field, b.box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    r.setText(fields::client::COMMENT, form_.comment->toPlainText());
    return r;
}

// Placement and the first focus happen on the first show only. The handlers come alive on every
// show, but only for a window that loaded its client.
void TFrmClAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        move(callerPosition_);
        form_.surname->setFocus();
    }
    live_ = ready_;
}

// --- live handlers

void TFrmClAdd::DBSurnameChange(const QString& text) {
    // Works only while live, when FollowTypedSurname reports a match, and when the grid is showing
    // (add mode).
    if (!live_ || !FollowTypedSurname(dm_.TableFind, text) || !form_.findGrid->isVisible())
        return;
    // The list starts at the nearest name.
    if (findModel_->rowCount() == 0 && findModel_->canFetchMore({}))
        findModel_->fetchMore({});
    if (findModel_->rowCount() > 0)
        form_.findGrid->selectRow(0);
    form_.findGrid->scrollToTop();
}

// Runs only in add mode. live_ is off while the review asks its questions, so no other handler
// runs in the middle of it.
void TFrmClAdd::wwDBEditNameExit() {
    if (!live_ || mode_ != ClientEntryMode::Add)
        return;
    live_ = false;
    const GivenNameOutcome outcome =
        ReviewGivenName(form_.surname->text(), form_.name->text(), dm_.TableFind, prompter_);
    // Abandon moves TableClient to the existing client found by TableFind and closes. live_ stays
    // off because the window is closing.
    if (outcome == GivenNameOutcome::Abandon) {
        goToExistingClient();
        closeWindow(QDialog::Rejected);
        return;
    }
    form_.findGrid->hide();
    live_ = true;
}

// Leaving the title hides the find grid. When SexForTitle gives a code, that code is selected; an
// empty result leaves the current choice.
void TFrmClAdd::wwDBEdit1Exit() {
    if (!live_)
        return;
    form_.findGrid->hide();
    const QString sex = SexForTitle(form_.title->text());
    if (!sex.isEmpty())
        SelectCode(form_.sex, sex);
}

void TFrmClAdd::DBEditZipChange(const QString& text) {
    if (!live_)
        return;
    // The state is overwritten only when the postcode gives one.
    const QString state = StateForPostcode(text);
    if (!state.isEmpty())
        form_.state->setEditText(state);
}

// Each time the reason list opens, the recall table is scoped again and rewound.
void TFrmClAdd::RecallReasonDropDown() {
    dm_.TableRecall.setScope(QStringLiteral("Y"), QStringLiteral("Y"));
    dm_.TableRecall.first();
}

void TFrmClAdd::SpellCheckClick() {
    // The dialog checks the comment's own document. wordSelected moves the comment's cursor to the
    // word being checked. exec() runs only when start() returns true.
    SpellCheckDialog dialog(form_.comment->document(), &ClientSpellChecker(settings_), prompter_,
                            this);
    connect(&dialog, &SpellCheckDialog::wordSelected, this,
            [this](const QTextCursor& cursor) { form_.comment->setTextCursor(cursor); });
    if (dialog.start())
        dialog.exec();
}

// --- Save and Cancel

QWidget* TFrmClAdd::focusTarget(ClientFocus focus) const {
    // ClientFocus::None gives nullptr, so BackToField then only returns.
    switch (focus) {
    case ClientFocus::Surname:
        return form_.surname;
    case ClientFocus::Sex:
        return form_.sex;
    case ClientFocus::DateOfBirth:
        return form_.dob;
    case ClientFocus::Status:
        return form_.status;
    case ClientFocus::Type:
        return form_.type;
    case ClientFocus::None:
        break;
    }
    return nullptr;
}

void TFrmClAdd::BtnSaveClick() {
    // live_ is switched off for the whole save. The scope guard turns it back on at every return
    // unless the window is closing.
    if (!ready_ || closing_ || mode_ == ClientEntryMode::View)
        return;
    live_ = false;
    const auto resume = qScopeGuard([this] { live_ = !closing_; });

    // The first date box with invalid text stops the save and takes the focus.
    for (const auto& b : form_.dates) {
        if (!b.date->hasValidText()) {
            prompter_.beep();
            prompter_.error(QStringLiteral("%1 is not a valid date").arg(b.caption));
            b.date->setFocus();
            return;
        }
    }
    ClientRecord record = gatheredRecord();
    const SaveReview review =
        ReviewClientSave(mode_, record, remembered_, settings_, dm_.TableFind, prompter_);
    // Only the Save outcome falls through. The others return to a field, or close the window as
    // Rejected.
    switch (review.outcome) {
    case SaveReview::Outcome::BackToField:
        if (QWidget* w = focusTarget(review.focus))
            w->setFocus();
        return;
    case SaveReview::Outcome::Abandon:
        closeWindow(QDialog::Rejected);
        return;
    case SaveReview::Outcome::ShowExisting:
        goToExistingClient();
        closeWindow(QDialog::Rejected);
        return;
    case SaveReview::Outcome::Save:
        break;
    }
    // The remembered names go back into both the record and the edits, so the window and the
    // stored row agree.
    if (review.restoreNames) {
        record.setText(fields::client::SURNAME, remembered_.surname);
        record.setText(fields::client::NAME, remembered_.givenName);
        form_.surname->setText(remembered_.surname);
        form_.name->setText(remembered_.givenName);
    }
    // When storing fails, the window stays open with the buffer and controls as they were, so the
    // user can try again.
    try {
        const StoredClient stored = StoreClient(dm_, mode_, record);
        form_.idText->setText(stored.id);
    } catch (const DataError& e) {
        prompter_.beep();
        prompter_.error(e.message());
        return;
    }
    // record_ is updated only after the store succeeds. The practice link is written from the
    // stored record when MDLink is on.
    record_ = record;
    if (settings_.MDLink)
        WritePracticeLink(record, settings_, mode_ == ClientEntryMode::Add, prompter_);
    closeWindow(QDialog::Accepted);
}

void TFrmClAdd::BtnCancelClick() {
    if (closing_)
        return;
    // Closes only when ConfirmClientCancel agrees.
    if (!ConfirmClientCancel(mode_, prompter_))
        return;
    closeWindow(QDialog::Rejected);
}

// Closing is skipped when closeWindow has already begun, so the lock release and settings save
// never run twice.
void TFrmClAdd::reject() {
    if (!closing_)
        closeWindow(QDialog::Rejected);
}

void TFrmClAdd::keyPressEvent(QKeyEvent* event) {
    // Escape goes through the Cancel rules; reject() itself abandons without asking.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BtnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A close request that closeWindow did not start is ignored, so the window can only close through
// Save, Cancel or reject().
void TFrmClAdd::closeEvent(QCloseEvent* event) {
    if (!closing_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFrmClAdd::goToExistingClient() {
    // When TableFind is at its end there is no match, and TableClient stays where it was.
    if (!dm_.TableFind.eof())
        dm_.TableClient.goTo(dm_.TableFind.recNo());
}

void TFrmClAdd::closeWindow(int result) {
    // Set first, so the guards in the handlers and in reject() and closeEvent see the window as
    // closing.
    closing_ = true;
    live_ = false;
    DataTable& clients = dm_.TableClient;
    try {
        // Locks are released only in change mode, the only mode that takes one.
        if (mode_ == ClientEntryMode::Change)
            clients.unlockAll();
        dm_.TableRecall.clearScope();
        if (dm_.TableFind.hasScope())
            dm_.TableFind.clearScope();
    } catch (const DataError&) {
        // Closing must not fail over a lock or a scope.
    }
    // The current client's record number is kept in settings, then the workstation settings are
    // written when a path is set. CallerMode is cleared before done() ends exec().
    if (clients.isOpen() && !clients.eof())
        settings_.ClientRecno = static_cast<int>(clients.recNo());
    if (!settings_.WorkstationIniPath.isEmpty())
        SaveWorkstationSettings(settings_, settings_.WorkstationIniPath);
    settings_.CallerMode.clear();
    QDialog::done(result);
}

} // namespace zentora::gui
