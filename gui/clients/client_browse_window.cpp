/*
 * The client browser dialog: a client grid over a grid of the current client's tests, with
 * incremental search, tag and status panels, deletion, printing and child windows to view or
 * change a client or a test. The constructor builds the form, places the window, opens and binds
 * both tables, then connects the controls. Moving the client row re-limits the test table to that
 * client. activeGrid_, the grid that last had focus, decides what Delete acts on and where focus
 * returns. openPanel_ records an open tag or status panel, which blocks searching and
 * panel-opening. Every closing path runs closeWindow, guarded to act once.
 */
#include "gui/clients/client_browse_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/browse_rules.h"
#include "core/clients/client_actions.h"
#include "core/clients/client_codes.h"
#include "core/clients/data_entry_rules.h"
#include "core/data/data_module.h"
#include "core/data/named_colours.h"
#include "core/data/table_model.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/test_entry_window.h"
#include "gui/clients/browse_common.h"
#include "gui/clients/client_entry_window.h"
#include "gui/data/data_grid.h"
#include "gui/data/form_helpers.h"
#include "gui/reports/print_panel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <utility>

namespace zentora::gui {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// The key under which this window's place and size are stored in the workstation file.
const QString kWindowKey = QStringLiteral("ClBrowse");

// Built once and returned by reference. Widths are in characters, and the three date columns use
// the short date format.
const std::vector<BrowseColumn>& ClientColumns() {
    static const std::vector<BrowseColumn> columns = {
        {cf::SURNAME, 18, "Surname"},
        {cf::NAME, 18, "Name"},
        {cf::SEX, 1, "Sex"},
        {cf::STATUS, 1, "Stat"},
        {cf::CITY, 20, "Suburb"},
        {cf::DOB, 10, "DOB", true},
        {cf::ENTERED, 10, "Entered", true},
        {cf::OCCUPATION, 30, "Occupation"},
        {cf::RECAL_DATE, 10, "Recall date", true},
    };
    return columns;
}

// The extra test columns once planned name fields the test table does not have; the tester is the
// one that exists.
const std::vector<BrowseColumn>& TestColumns() {
    static const std::vector<BrowseColumn> columns = {
        {tf::DATETEST, 10, "Test date", true},
        {tf::ABNORMAL, 4, "Abn"},
        {tf::BINAURAL, 5, "% Bin"},
        {tf::PER_LEFT, 6, "% L"},
        {tf::PER_RIGHT, 6, "% R"},
        {tf::AGE, 2, "Age when tested"},
        {tf::TESTER, 25, "Tester"},
    };
    return columns;
}

// Empty text paints the label in the button-face colour so it reads as blank; any text gets the
// given colour.
void ShowIndicator(QLabel* label, const QString& text, const QColor& colour) {
    label->setText(text);
    SetPanelColour(label, text.isEmpty() ? colours::ButtonFace : colour);
}

} // namespace

// The least size is the larger of the layout's minimum and 790 by 560. Because callerWhenShort is
// true, a window stored no taller than 560 opens at the opener's position. Signals are connected
// last, after the tables are bound and placed.
TFrmClBrowse::TFrmClBrowse(const EntryRequest& request, TDM& dm, Settings& settings,
                           Prompter& prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), dm_(dm), prompter_(prompter) {
    setObjectName(QStringLiteral("FrmClBrowse"));
    setWindowTitle(QStringLiteral("Browse Employees"));
    form_.build(this);
    printPanel_ = new PrintPanel(settings_, this);
    printPanel_->reportCardButton()->hide();
    printPanel_->hide();
    form_.printSlot->addWidget(printPanel_);
    form_.surnameSearch->setMaxLength(kSearchFieldLength);
    form_.nameSearch->setMaxLength(kSearchFieldLength);
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(kBrowseWidth, kBrowseHeight)));
    PlaceBrowseWindow(this, settings_, kWindowKey, request.callerPosition, true);

    dm_.ShowTestClientName = false;
    fillCombos();
    openTables();
    applyColours();
    connectControls();
}

// closeWindow checks closed_, so a window already closed through done() or its close box does
// nothing more here.
TFrmClBrowse::~TFrmClBrowse() {
    closeWindow();
}

// --- building ----------------------------------------------------------------------------

void TFrmClBrowse::fillCombos() {
    form_.tag->clear();
    // The tag combo box starts with "No tag" carrying code 0, so an untagged client finds an item.
    // The status combo box has no such item.
    form_.tag->addItem(QStringLiteral("No tag"), QStringLiteral("0"));
    FillCodeCombo(form_.tag, Tag1Items(settings_));
    form_.status->clear();
    FillCodeCombo(form_.status, ClientStatusItems(settings_));
}

void TFrmClBrowse::applyColours() {
    ColourBrowseGrid(form_.clientGrid, settings_);
    ColourBrowseGrid(form_.testGrid, settings_);
    SetPanelColour(this, settings_.SchemeWindowColour);
    for (QWidget* panel :
         {static_cast<QWidget*>(form_.rightPanel), static_cast<QWidget*>(form_.topPanel),
          static_cast<QWidget*>(form_.bottomPanel)})
        SetPanelColour(panel, settings_.SchemeFormColour);
    SetPanelColour(form_.tagPanel, colours::Fuchsia);
    SetPanelColour(form_.statusPanel, colours::Yellow);
    // A Colour setting of 1 gives the print panel red; any other value gives coral.
    SetPanelColour(printPanel_, settings_.Colour == 1 ? colours::Red : colours::PanelCoral);
}

void TFrmClBrowse::connectControls() {
    const ClientBrowseForm& f = form_;
    connect(f.clientGrid, &DataGrid::recordChanged, this, &TFrmClBrowse::clientRowChanged);
    connect(f.clientGrid, &QAbstractItemView::doubleClicked, this, &TFrmClBrowse::editClient);
    connect(f.testGrid, &QAbstractItemView::doubleClicked, this, &TFrmClBrowse::editTest);
    connect(f.searchButton, &QPushButton::clicked, this, &TFrmClBrowse::BtnSearchClick);
    connect(f.viewClient, &QPushButton::clicked, this, &TFrmClBrowse::BtnViewClientClick);
    connect(f.viewTest, &QPushButton::clicked, this, &TFrmClBrowse::BtnViewTestClick);
    connect(f.del, &QPushButton::clicked, this, &TFrmClBrowse::BtnDelClick);
    connect(f.tagButton, &QPushButton::clicked, this, &TFrmClBrowse::BtnTagClick);
    connect(f.statusButton, &QPushButton::clicked, this, &TFrmClBrowse::BtnStatusClick);
    connect(f.print, &QPushButton::clicked, this, &TFrmClBrowse::BtnPrintClick);
    connect(f.exitButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(f.tag, &QComboBox::activated, this, &TFrmClBrowse::closeTagPanel);
    connect(f.tagClose, &QPushButton::clicked, this, &TFrmClBrowse::closeTagPanel);
    connect(f.status, &QComboBox::activated, this, &TFrmClBrowse::closeStatusPanel);
    connect(f.statusClose, &QPushButton::clicked, this, &TFrmClBrowse::closeStatusPanel);
    connect(f.surnameSearch, &QLineEdit::textEdited, this,
            [this](const QString& text) { searchTyped(form_.surnameSearch, text); });
    connect(f.nameSearch, &QLineEdit::textEdited, this,
            [this](const QString& text) { searchTyped(form_.nameSearch, text); });
    connect(printPanel_->audiogramButton(), &QPushButton::clicked, this,
            [this] { printReport(0); });
    connect(printPanel_->lossButton(), &QPushButton::clicked, this, [this] { printReport(1); });
    connect(printPanel_->closeButton(), &QPushButton::clicked, this,
            [this] { showPrintPanel(false); });
    // The filter tracks which grid last took focus and turns clicks on the two indicators into the
    // Tag and Status buttons.
    for (QObject* watched :
         {static_cast<QObject*>(f.clientGrid), static_cast<QObject*>(f.testGrid),
          static_cast<QObject*>(f.tagIndicator), static_cast<QObject*>(f.statusIndicator)})
        watched->installEventFilter(this);
}

// When both tables are open, the client filter is cleared, the name and id orders are chosen, and
// the row is restored from ClientRecno if it lies in 1 to the record count. A 0, a value past the
// end or a failed goTo lands on the first row instead; for example, ClientRecno 12 in a 10-record
// table gives the first row.
void TFrmClBrowse::openTables() {
    DataTable& clients = dm_.TableClient;
    DataTable& tests = dm_.TableTest;
    if (clients.isOpen() && tests.isOpen()) {
        if (!clients.filter().isEmpty())
            clients.clearFilter();
        clients.setActiveTag(tags::client::NAME);
        tests.setActiveTag(tags::test::ID);
        bool placed = false;
        if (settings_.ClientRecno >= 1 &&
            static_cast<quint32>(settings_.ClientRecno) <= clients.recordCount()) {
            try {
                clients.goTo(static_cast<quint32>(settings_.ClientRecno));
                placed = true;
            } catch (const DataError&) {
            }
        }
        if (!placed)
            clients.first();
    }
    // The grids are bound whether or not the tables were open.
    clientModel_ =
        BindBrowseGrid(form_.clientGrid, clients, ClientColumns(), cf::SURNAME, settings_);
    testModel_ = BindBrowseGrid(form_.testGrid, tests, TestColumns(), tf::DATETEST, settings_);
    form_.clientGrid->showCurrentRecord();
    // The tests are limited to the current client before the test grid shows its row.
    LimitTestsToClient(dm_, settings_, clientText(cf::ID));
    form_.testGrid->showCurrentRecord();
}

// --- following the selection -------------------------------------------------------------

bool TFrmClBrowse::clientTableUsable() const {
    return OnARow(dm_.TableClient);
}

// Returns empty when the client table has no current row, so callers get an empty id or name
// instead of reading off a row.
QString TFrmClBrowse::clientText(const QString& field) const {
    return clientTableUsable() ? dm_.TableClient.text(field) : QString();
}

// The indicators are refreshed on every call. The tests are re-limited only when the row's id
// differs from CurrentClientId in settings.
void TFrmClBrowse::clientRowChanged() {
    showIndicators();
    const QString id = clientText(cf::ID);
    if (id != settings_.CurrentClientId) {
        LimitTestsToClient(dm_, settings_, id);
        form_.testGrid->showCurrentRecord();
    }
}

void TFrmClBrowse::showIndicators() {
    const ClientTags tags = CurrentClientTags(dm_.TableClient);
    // Tag 0 yields empty text, so the tag indicator goes blank.
    ShowIndicator(form_.tagIndicator,
                  tags.tag > 0 ? Tag1Name(settings_, tags.tag).trimmed() : QString(),
                  colours::Fuchsia);
    ShowIndicator(form_.statusIndicator,
                  ClientStatusName(settings_, clientText(cf::STATUS)).trimmed(), colours::Yellow);
}

void TFrmClBrowse::focusActiveGrid() {
    (activeGrid_ == u'T' ? form_.testGrid : form_.clientGrid)->setFocus();
}

// The events are only observed; the base class still receives them.
bool TFrmClBrowse::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == form_.clientGrid)
            activeGrid_ = u'C';
        else if (watched == form_.testGrid)
            activeGrid_ = u'T';
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == form_.tagIndicator)
            BtnTagClick();
        else if (watched == form_.statusIndicator)
            BtnStatusClick();
    }
    return QDialog::eventFilter(watched, event);
}

// --- search --------------------------------------------------------------------------------

void TFrmClBrowse::searchTyped(QLineEdit* field, const QString& text) {
    // Both fields hold upper case.
    const QString upper = text.toUpper();
    // setText does not emit textEdited, so upper-casing does not re-enter this handler. The cursor
    // is saved first because setText moves it to the end.
    if (upper != text) {
        const int cursor = field->cursorPosition();
        field->setText(upper);
        field->setCursorPosition(cursor);
    }
    if (field == form_.surnameSearch) {
        // A surname that gives no key does nothing, with no beep; the name field beeps when no key
        // can be made.
        if (const auto key = SurnameSearchKey(upper))
            seekClient(*key);
        return;
    }
    const auto key = NameSearchKey(form_.surnameSearch->text(), upper);
    if (!key) {
        prompter_.beep();
        return;
    }
    seekClient(*key);
}

void TFrmClBrowse::seekClient(const QString& key) {
    DataTable& t = dm_.TableClient;
    // Searching is ignored while the table is closed or a tag or status panel is open.
    if (!t.isOpen() || openPanel_ != Panel::None)
        return;
    bool found = false;
    try {
        found = SeekClientKey(t, key);
    } catch (const DataError& e) {
        prompter_.error(e.message());
        return;
    }
    form_.notFound->setVisible(!found);
    if (!found)
        prompter_.beep();
    // Even after a miss, the grid shows wherever the seek left the table, and clientRowChanged
    // follows that row.
    form_.clientGrid->showCurrentRecord();
    clientRowChanged();
}

void TFrmClBrowse::BtnSearchClick() {
    if (const auto key = SearchButtonKey(form_.surnameSearch->text(), form_.nameSearch->text()))
        seekClient(*key);
    focusActiveGrid();
}

// --- clients and tests ---------------------------------------------------------------------

EntryRequest TFrmClBrowse::requestFor(EntryMode mode) {
    // Besides building the request, this stores in settings the mode letter, caller mode "B" and
    // the window's position, for the window about to open.
    EntryRequest request{mode, clientText(cf::ID),
                         ClientDisplayName(clientText(cf::NAME), clientText(cf::SURNAME)), pos()};
    settings_.EntryMode = EntryModeLetter(mode);
    settings_.CallerMode = QStringLiteral("B");
    settings_.CallerTop = request.callerPosition.y();
    settings_.CallerLeft = request.callerPosition.x();
    return request;
}

// Showing a client takes the row's lock as changing it does: the client window reads a row
// no other workstation is halfway through changing.
void TFrmClBrowse::openClientWindow(EntryMode mode) {
    if (!clientTableUsable() || openPanel_ != Panel::None)
        return;
    {
        // The wait cursor covers opening; idle() lets the child window run with the normal cursor,
        // and busy() restores the wait cursor before the lock ends. A failed StartClientEdit
        // returns inside the scope, so the cursor is still restored and EndRecordEdit is skipped.
        BusyCursor busy;
        const EntryRequest request = requestFor(mode);
        if (!ShowOutcome(StartClientEdit(dm_, prompter_, appClock()), prompter_))
            return;
        TFrmClAdd window(request, dm_, settings_, prompter_, this);
        BusyCursor::idle();
        window.exec();
        BusyCursor::busy();
        EndRecordEdit(dm_.TableClient);
    }
    // The grid and indicators are refreshed after the scope, so they show whatever the client
    // window changed.
    form_.clientGrid->showCurrentRecord();
    clientRowChanged();
}

void TFrmClBrowse::BtnViewClientClick() {
    openClientWindow(EntryMode::View);
    focusActiveGrid();
}

void TFrmClBrowse::editClient() {
    openClientWindow(EntryMode::Change);
}

// Viewing a test has no EndRecordEdit afterwards. The client's id and name go into settings before
// the test window opens.
void TFrmClBrowse::BtnViewTestClick() {
    {
        BusyCursor busy;
        const EntryRequest request = requestFor(EntryMode::View);
        if (!ShowOutcome(StartClientTestView(dm_), prompter_))
            return;
        settings_.CurrentClientId = request.clientId;
        settings_.CurrentClientName = request.clientName;
        TFrmTeAddC window(request, dm_, settings_, prompter_, this);
        BusyCursor::idle();
        window.exec();
        BusyCursor::busy();
    }
    form_.testGrid->showCurrentRecord();
    focusActiveGrid();
}

void TFrmClBrowse::editTest() {
    {
        BusyCursor busy;
        const EntryRequest request = requestFor(EntryMode::Change);
        settings_.CurrentClientId = request.clientId;
        // StartTestEdit is handed the prompter, so the normal cursor is shown while it runs.
        BusyCursor::idle();
        const ActionOutcome opened =
            StartTestEdit(dm_, prompter_, appClock(), settings_, request.clientId);
        BusyCursor::busy();
        if (!ShowOutcome(opened, prompter_))
            return;
        // The client name is stored only once the edit could start. The id was stored before the
        // call, which also receives settings.
        settings_.CurrentClientName = request.clientName;
        TFrmTeAddC window(request, dm_, settings_, prompter_, this);
        BusyCursor::idle();
        window.exec();
        BusyCursor::busy();
        EndRecordEdit(dm_.TableTest);
    }
    form_.testGrid->showCurrentRecord();
}

void TFrmClBrowse::BtnDelClick() {
    if (openPanel_ != Panel::None)
        return;
    // The grid that last had focus picks the target: 'T' deletes the current test, anything else
    // the current client.
    if (activeGrid_ == u'T') {
        if (dm_.TableTest.isOpen())
            ShowOutcome(DeleteTest(dm_, prompter_, appClock(), settings_), prompter_);
        form_.testGrid->showCurrentRecord();
        form_.testGrid->setFocus();
        return;
    }
    if (dm_.TableClient.isOpen())
        ShowOutcome(DeleteClient(dm_, prompter_, appClock()), prompter_);
    form_.clientGrid->showCurrentRecord();
    // After a client delete the indicators and test list follow whatever row is now current.
    clientRowChanged();
    form_.clientGrid->setFocus();
}

// --- tag and status panels -------------------------------------------------------------------

void TFrmClBrowse::BtnTagClick() {
    openPanel(Panel::Tag);
}

void TFrmClBrowse::BtnStatusClick() {
    openPanel(Panel::Status);
}

// The buttons and client grid are disabled before StartClientTagging, so no row change or second
// panel starts meanwhile. If the call fails they are enabled again and no panel opens.
void TFrmClBrowse::openPanel(Panel panel) {
    if (openPanel_ != Panel::None || !clientTableUsable())
        return;
    form_.tagButton->setEnabled(false);
    form_.statusButton->setEnabled(false);
    form_.clientGrid->setEnabled(false);
    if (!ShowOutcome(StartClientTagging(dm_, prompter_, appClock(), ClientInUseMessage()),
                     prompter_)) {
        form_.tagButton->setEnabled(true);
        form_.statusButton->setEnabled(true);
        form_.clientGrid->setEnabled(true);
        return;
    }
    openPanel_ = panel;
    if (panel == Panel::Tag) {
        const int tag = CurrentClientTags(dm_.TableClient).tag;
        // A negative index from CodeIndex becomes 0, the "No tag" item.
        form_.tag->setCurrentIndex(std::max(0, CodeIndex(form_.tag, QString::number(tag))));
        form_.rightStack->setCurrentWidget(form_.tagPanel);
        form_.tag->setFocus();
    } else {
        // A code outside the ten shows no choice.
        SelectCode(form_.status, dm_.TableClient.text(cf::STATUS));
        form_.rightStack->setCurrentWidget(form_.statusPanel);
        form_.status->setFocus();
    }
}

void TFrmClBrowse::closeTagPanel() {
    closePanel(Panel::Tag);
}

void TFrmClBrowse::closeStatusPanel() {
    closePanel(Panel::Status);
}

void TFrmClBrowse::closePanel(Panel panel) {
    if (openPanel_ != panel)
        return;
    // openPanel_ is cleared before writing, so a repeated close of the same panel returns early.
    openPanel_ = Panel::None;
    if (panel == Panel::Tag) {
        ClientTags tags = CurrentClientTags(dm_.TableClient);
        // The chosen item's code becomes the tag, so "No tag" writes 0.
        tags.tag = form_.tag->currentData().toString().toInt();
        ShowOutcome(WriteClientTags(dm_, prompter_, appClock(), tags), prompter_);
    } else {
        // No choice keeps what is stored, also a code outside the ten.
        const QString status = form_.status->currentIndex() >= 0
                                   ? form_.status->currentData().toString()
                                   : dm_.TableClient.text(cf::STATUS);
        ShowOutcome(WriteClientStatus(dm_, prompter_, appClock(), status), prompter_);
    }
    form_.rightStack->setCurrentWidget(form_.rightPanel);
    form_.clientGrid->setEnabled(true);
    form_.tagButton->setEnabled(true);
    form_.statusButton->setEnabled(true);
    // The grid and indicators are redrawn to show the tag or status just written.
    form_.clientGrid->showCurrentRecord();
    form_.clientGrid->viewport()->update();
    showIndicators();
    // After the tag panel, focus goes to the client grid; after the status panel, to the grid last
    // used.
    if (panel == Panel::Tag)
        form_.clientGrid->setFocus();
    else
        focusActiveGrid();
}

// --- print ---------------------------------------------------------------------------------

// The panel takes room from the grids for a while; their selected rows stay in sight.
void TFrmClBrowse::showPrintPanel(bool shown) {
    // activate() applies the new layout at once, so scrollTo works on the grids' new heights.
    printPanel_->setVisible(shown);
    layout()->activate();
    for (DataGrid* grid : {form_.clientGrid, form_.testGrid})
        grid->scrollTo(grid->currentIndex());
}

void TFrmClBrowse::BtnPrintClick() {
    printPanel_->preset();
    showPrintPanel(true);
    focusActiveGrid();
}

void TFrmClBrowse::printReport(int which) {
    showPrintPanel(false);
    // A which of 0 prints the audiogram report and any other value the loss report. The panel is
    // hidden first, and the callback passed in refreshes the test grid.
    const bool printed =
        PrintClientPanelReport(which == 0 ? PanelReport::Audiogram : PanelReport::Loss,
                               *printPanel_, dm_.TableClient, dm_.TableTest, false, settings_,
                               prompter_, this, [this] { form_.testGrid->showCurrentRecord(); });
    // Focus returns to the active grid only when a report was printed.
    if (printed)
        focusActiveGrid();
}

// --- opening and closing -------------------------------------------------------------------

void TFrmClBrowse::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show refreshes the indicators and focuses the client grid; later shows leave
    // the active grid as it was.
    if (activated_)
        return;
    activated_ = true;
    showIndicators();
    form_.clientGrid->setFocus();
    activeGrid_ = u'C';
}

// Escape closes an open panel and otherwise nothing: the window ends through "Exit" or its
// close box.
void TFrmClBrowse::keyPressEvent(QKeyEvent* event) {
    // The key is accepted and not passed to QDialog, whose own Escape handling would reject and
    // close the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        closePanel(openPanel_);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmClBrowse::closeEvent(QCloseEvent* event) {
    closeWindow();
    QDialog::closeEvent(event);
}

// Both done() and closeEvent run closeWindow before the base class, so Exit, the close box and the
// destructor store the same state.
void TFrmClBrowse::done(int result) {
    closeWindow();
    QDialog::done(result);
}

void TFrmClBrowse::closeWindow() {
    if (closed_)
        return;
    closed_ = true;
    // A panel still open (tag or status) is stored as it stands.
    const bool panelOpen = std::exchange(openPanel_, Panel::None) != Panel::None;
    KeepClientWindowState(dm_, prompter_, appClock(), settings_, panelOpen);
    DataTable& clients = dm_.TableClient;
    // A failure clearing the filter is reported, and the geometry is still saved after it.
    try {
        if (clients.isOpen() && !clients.filter().isEmpty())
            clients.clearFilter();
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    SaveBrowseWindow(this, settings_, kWindowKey);
}

void RegisterClientBrowseWindow(Settings& settings, Prompter& prompter) {
    // Without a data module, the registered opener does nothing. The caller position is the
    // parent's, or the stored caller left and top when there is no parent. The window opens in
    // view mode with an empty client id and name.
    RegisterWindow(QStringLiteral("BrowseClients"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        const QPoint caller =
            parent ? parent->pos() : QPoint(settings.CallerLeft, settings.CallerTop);
        TFrmClBrowse window({EntryMode::View, {}, {}, caller}, *DM, settings, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
