/*
 * Runs the Browse Tests dialog over the data module's shared test and client tables. The
 * constructor builds the form, binds the grid to the test table in date order and holds the
 * workstation's control record. The show choice, date range and buttons then narrow the list or
 * act on the test at the current row, and most actions end in showCurrent to bring the grid back
 * to that row. While the print panel is open, it replaces the button row. closeWindow can be
 * reached from done, closeEvent or the destructor but runs only once; it restores the shared
 * tables' filter, scope, order and position, releases the control record and saves the settings.
 */
#include "gui/clients/test_browse_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/test_row.h"
#include "core/clients/client_actions.h"
#include "core/clients/data_entry_rules.h"
#include "core/data/data_module.h"
#include "core/data/named_colours.h"
#include "core/data/table_model.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/test_entry_window.h"
#include "gui/clients/browse_common.h"
#include "gui/data/data_grid.h"
#include "gui/data/date_field.h"
#include "gui/data/form_helpers.h"
#include "gui/reports/print_panel.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>

namespace zentora::gui {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// The key under which the window's placement is restored in the constructor and saved in
// closeWindow.
const QString kWindowKey = QStringLiteral("TeBrowse");

// The Shift column has no field. Its text comes from the shift cache for the current row, and it
// turns red when that text is exactly "Shift".
std::vector<BrowseColumn> Columns(ShiftIndicatorCache& shifts) {
    const auto shiftText = [&shifts](const DataTable& t) { return shifts.textFor(t); };
    return {
        {tf::DATETEST, 10, "Test date", true},
        {QStringLiteral("surname"), 32, "Surname"},
        {tf::ABNORMAL, 1, "Abn"},
        {QString(), 5, "Shift", false,
         [shiftText](const DataTable& t) { return QVariant(shiftText(t)); },
         [shiftText](const DataTable& t) {
             return shiftText(t) == QStringLiteral("Shift") ? colours::Red : QColor();
         }},
        {tf::PER_LEFT, 5, "% L"},
        {tf::PER_RIGHT, 5, "% R"},
        {tf::BINAURAL, 5, "% Bin"},
        {tf::TESTTYPE, 1, "Type"},
        {tf::AIRNORM_L, 1, "Left test"},
        {tf::AIRNORM_R, 1, "Right test"},
        {tf::AIR, 66, "AIR"},
    };
}

} // namespace

TFrmTeBrowse::TFrmTeBrowse(const EntryRequest& request, TDM& dm, Settings& settings,
                           Prompter& prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), dm_(dm), prompter_(prompter),
      shifts_(settings.DataFolder) {
    setObjectName(QStringLiteral("FrmTeBrowse"));
    setWindowTitle(QStringLiteral("Browse Tests"));
    form_.build(this);
    // The report card button is hidden for good. The panel itself stays hidden until Print is
    // pressed.
    printPanel_ = new PrintPanel(settings_, this);
    printPanel_->reportCardButton()->hide();
    printPanel_->hide();
    form_.printSlot->addWidget(printPanel_);
    // An empty format leaves both date fields at their default display format.
    if (!settings_.ShortDateFormat.isEmpty()) {
        form_.from->setDisplayFormat(settings_.ShortDateFormat);
        form_.to->setDisplayFormat(settings_.ShortDateFormat);
    }
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(kBrowseWidth, kBrowseHeight)));
    PlaceBrowseWindow(this, settings_, kWindowKey, request.callerPosition, false);
    form_.allTests->setChecked(true);

    // The tables are positioned and the grid bound before the control record is claimed.
    openTables();
    // The criteria of lists live in this workstation's control record; it is held meanwhile.
    if (dm_.TableControl.isOpen()) {
        // On failure the error is shown and controlHeld_ stays false, so closeWindow will not send
        // CLOSE.
        try {
            dm_.InitControl(QStringLiteral("OPEN"));
            controlHeld_ = true;
        } catch (const DataError& e) {
            prompter_.error(e.message());
        }
    }
    // Empty fields make Search pass null dates for both ends.
    form_.from->clear();
    form_.to->clear();
    applyColours();
    connectControls();
}

TFrmTeBrowse::~TFrmTeBrowse() {
    closeWindow();
}

// Clears the test table's filter and scope, orders it by date and moves to the last row, but only
// when both tables are open. The grid is bound either way. ShowTestClientName is switched on for
// the name column.
void TFrmTeBrowse::openTables() {
    DataTable& tests = dm_.TableTest;
    dm_.ShowTestClientName = true;
    if (tests.isOpen() && dm_.TableClient.isOpen()) {
        tests.clearFilter();
        tests.setActiveTag(tags::test::DATE);
        tests.clearScope();
        tests.last();
        // The name column looks each test's client up by its identifier.
        dm_.TableClient.setActiveTag(tags::client::ID);
    }
    model_ = BindBrowseGrid(form_.grid, tests, Columns(shifts_), tf::DATETEST, settings_);
    // Every model reset empties the shift cache, so the Shift texts are worked out again for the
    // rows now shown.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { shifts_.clear(); });
    form_.grid->verticalHeader()->setVisible(true);
}

void TFrmTeBrowse::applyColours() {
    ColourBrowseGrid(form_.grid, settings_);
    SetPanelColour(this, settings_.SchemeFormColour);
    SetPanelColour(form_.topPanel, settings_.SchemeFormColour);
    SetPanelColour(form_.bottomPanel, settings_.SchemeFormColour);
    // The print panel is red when Colour is 1 and coral for any other value.
    SetPanelColour(printPanel_, settings_.Colour == 1 ? colours::Red : colours::PanelCoral);
}

void TFrmTeBrowse::connectControls() {
    const TestBrowseForm& f = form_;
    connect(f.search, &QPushButton::clicked, this, &TFrmTeBrowse::BtnSearchClick);
    connect(f.reset, &QPushButton::clicked, this, &TFrmTeBrowse::BtnResetClick);
    connect(f.edit, &QPushButton::clicked, this, &TFrmTeBrowse::BtnEditClick);
    connect(f.grid, &QAbstractItemView::doubleClicked, this, &TFrmTeBrowse::BtnEditClick);
    connect(f.view, &QPushButton::clicked, this, &TFrmTeBrowse::BtnViewClick);
    connect(f.del, &QPushButton::clicked, this, &TFrmTeBrowse::BtnDelClick);
    connect(f.print, &QPushButton::clicked, this, &TFrmTeBrowse::BtnPrintClick);
    // Exit goes through accept and therefore done, which runs closeWindow.
    connect(f.exitButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(f.referenceBothEars, &QAction::triggered, this, [this] { BtnReferenceClick(); });
    connect(f.referenceLeftEar, &QAction::triggered, this,
            [this] { BtnReferenceClick(Ear::Left); });
    connect(f.referenceRightEar, &QAction::triggered, this,
            [this] { BtnReferenceClick(Ear::Right); });
    for (QRadioButton* b : {f.allTests, f.normalTests, f.abnormalTests})
        connect(b, &QRadioButton::clicked, this, &TFrmTeBrowse::showChoiceClicked);
    connect(printPanel_->audiogramButton(), &QPushButton::clicked, this,
            [this] { printReport(0); });
    connect(printPanel_->lossButton(), &QPushButton::clicked, this, [this] { printReport(1); });
    connect(printPanel_->closeButton(), &QPushButton::clicked, this,
            [this] { showPrintPanel(false); });
}

void TFrmTeBrowse::showCurrent() {
    form_.grid->showCurrentRecord();
    form_.grid->setFocus();
}

// --- show choice and date range ------------------------------------------------------------

void TFrmTeBrowse::showChoiceClicked() {
    // The checked button decides the choice; when neither Normal nor Abnormal is checked, the
    // choice is All.
    const TestShowChoice choice = form_.normalTests->isChecked()     ? TestShowChoice::Normal
                                  : form_.abnormalTests->isChecked() ? TestShowChoice::Abnormal
                                                                     : TestShowChoice::All;
    if (!dm_.TableTest.isOpen())
        return;
    QString message;
    {
        // The busy cursor ends with this block, so the message below is shown with the normal
        // cursor. A DataError's text is reported in the same way as a message from the rule
        // itself.
        BusyCursor busy;
        try {
            message = ApplyTestShowChoice(dm_.TableTest, choice);
        } catch (const DataError& e) {
            message = e.message();
        }
    }
    showCurrent();
    if (!message.isEmpty()) {
        prompter_.beep();
        prompter_.inform(message);
    }
}

// setChecked does not emit clicked, so the choice is applied by calling the handler directly.
void TFrmTeBrowse::setShowChoice(TestShowChoice choice) {
    QRadioButton* button = choice == TestShowChoice::Normal     ? form_.normalTests
                           : choice == TestShowChoice::Abnormal ? form_.abnormalTests
                                                                : form_.allTests;
    button->setChecked(true);
    showChoiceClicked();
}

void TFrmTeBrowse::BtnSearchClick() {
    // A field whose text is not a valid date counts as empty (a null QDate). An empty result from
    // TestDateRangeFor means the range was refused, and nothing is applied.
    const auto range = TestDateRangeFor(form_.from->hasValidText() ? form_.from->date() : QDate(),
                                        form_.to->hasValidText() ? form_.to->date() : QDate());
    if (!range) {
        prompter_.inform(DateEntryErrorMessage());
        return;
    }
    if (dm_.TableTest.isOpen()) {
        BusyCursor busy;
        ApplyTestDateRange(dm_.TableTest, *range);
    }
    showCurrent();
}

// Clearing the fields and the table's date range together keeps the display in step with the
// filter.
void TFrmTeBrowse::BtnResetClick() {
    form_.from->clear();
    form_.to->clear();
    if (dm_.TableTest.isOpen()) {
        BusyCursor busy;
        ClearTestDateRange(dm_.TableTest);
    }
    showCurrent();
}

// --- edit, view, delete --------------------------------------------------------------------

void TFrmTeBrowse::openTestWindow(EntryMode mode) {
    // Records the window position, the entry mode and the current test's ID field in settings for
    // the entry window. The cursor is idled while the start checks or the entry window may prompt,
    // then set busy again.
    showPrintPanel(false);
    {
        BusyCursor busy;
        settings_.CallerTop = pos().y();
        settings_.CallerLeft = pos().x();
        settings_.EntryMode = EntryModeLetter(mode);
        if (dm_.TableTest.isOpen() && !dm_.TableTest.eof())
            settings_.CurrentClientId = dm_.TableTest.text(tf::ID);
        BusyCursor::idle();
        const ActionOutcome opened =
            mode == EntryMode::Change ? StartBrowsedTestEdit(dm_, prompter_, appClock(), settings_)
                                      : StartBrowsedTestView(dm_, prompter_, appClock());
        BusyCursor::busy();
        // A refused start only reselects the row. The entry window is opened only after a
        // successful start.
        if (!ShowOutcome(opened, prompter_)) {
            showCurrent();
            return;
        }
        const DataTable& client = dm_.TableClient;
        settings_.CurrentClientName =
            ClientDisplayName(client.text(cf::NAME), client.text(cf::SURNAME));
        const EntryRequest request{mode, settings_.CurrentClientId, settings_.CurrentClientName,
                                   pos()};
        TFrmTeAddC window(request, dm_, settings_, prompter_, this);
        BusyCursor::idle();
        window.exec();
        BusyCursor::busy();
        // Only Change mode ends a record edit, once the entry window has closed.
        if (mode == EntryMode::Change)
            EndRecordEdit(dm_.TableTest);
    }
    showCurrent();
}

void TFrmTeBrowse::BtnEditClick() {
    openTestWindow(EntryMode::Change);
}

void TFrmTeBrowse::BtnViewClick() {
    openTestWindow(EntryMode::View);
}

void TFrmTeBrowse::BtnDelClick() {
    showPrintPanel(false);
    if (dm_.TableTest.isOpen())
        ShowOutcome(DeleteTest(dm_, prompter_, appClock(), settings_), prompter_);
    showCurrent();
}

// --- reference -----------------------------------------------------------------------------

void TFrmTeBrowse::BtnReferenceClick(std::optional<Ear> ear) {
    showPrintPanel(false);
    DataTable& tests = dm_.TableTest;
    std::map<quint32, TestShiftSummary> summaries;
    try {
        // The summaries cover the current test's client and are looked up by the current record
        // number. Without a row, or without a match, nothing is made.
        if (OnARow(tests))
            summaries = ClientShiftSummaries(settings_.DataFolder, tests.text(tf::ID));
    } catch (const DataError& e) {
        prompter_.error(e.message());
        return;
    }
    const auto it = OnARow(tests) ? summaries.find(tests.recNo()) : summaries.end();
    if (it == summaries.end()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No test selected"));
        return;
    }
    // A new reference changes the Shift texts of the client's tests, so the cache is emptied and
    // the model refreshed.
    if (ShowOutcome(MakeReference(dm_, prompter_, appClock(), it->second, ear), prompter_)) {
        // The Shift column of the client's tests changes.
        shifts_.clear();
        if (model_)
            model_->refresh();
    }
    showCurrent();
}

// --- print ---------------------------------------------------------------------------------

// The print panel takes the place of the buttons while it is open.
void TFrmTeBrowse::showPrintPanel(bool shown) {
    form_.buttons->setVisible(!shown);
    printPanel_->setVisible(shown);
    // Keeps the current row in view after the swap between the button row and the print panel.
    form_.grid->scrollTo(form_.grid->currentIndex());
}

void TFrmTeBrowse::BtnPrintClick() {
    printPanel_->preset();
    showPrintPanel(true);
    form_.grid->setFocus();
}

void TFrmTeBrowse::printReport(int which) {
    showPrintPanel(false);
    // Lets the hidden panel repaint before printing starts; user input is held back meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DataTable& tests = dm_.TableTest;
    // Refuses when the test table is closed or not on a row.
    if (!tests.isOpen() || tests.eof() || tests.bof()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No test to print"));
        return;
    }
    ReportOutcome outcome;
    try {
        // A test whose client is gone still prints, without the client's details.
        MemoryTestRow noClient;
        const bool found = FindTestClient(dm_);
        // When FindTestClient finds no client, an empty in-memory row stands in for the client
        // table.
        const TestRow& client = found ? static_cast<const TestRow&>(dm_.TableClient) : noClient;
        outcome =
            PrintPanelReport(which == 0 ? PanelReport::Audiogram : PanelReport::Loss, *printPanel_,
                             client, tests, tests.text(tf::ID), false, settings_, this);
    } catch (const DataError& e) {
        outcome = ReportOutcome::failed(e.message());
    }
    // Only a failed outcome is reported; any other status just reselects the row.
    if (outcome.status == ReportOutcome::Status::Failed)
        prompter_.error(outcome.message);
    showCurrent();
}

// --- opening and closing -------------------------------------------------------------------

void TFrmTeBrowse::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The work below runs on the first show only. A failed client lookup is ignored there, and the
    // grid is refreshed so the name column is filled.
    if (activated_)
        return;
    activated_ = true;
    try {
        FindTestClient(dm_);
    } catch (const DataError&) {
    }
    dm_.ShowTestClientName = true;
    if (model_)
        model_->refresh();
    showCurrent();
}

void TFrmTeBrowse::closeEvent(QCloseEvent* event) {
    closeWindow();
    QDialog::closeEvent(event);
}

void TFrmTeBrowse::done(int result) {
    closeWindow();
    QDialog::done(result);
}

void TFrmTeBrowse::closeWindow() {
    if (closed_)
        return;
    // The flag is set first, so a second call from done, closeEvent or the destructor does
    // nothing.
    closed_ = true;
    dm_.ShowTestClientName = false;
    try {
        if (!settings_.WorkstationIniPath.isEmpty())
            SaveWorkstationSettings(settings_, settings_.WorkstationIniPath);
        DataTable& tests = dm_.TableTest;
        // Puts the shared tables back to ID order for tests and NAME order for clients, unfiltered
        // and on their first rows.
        if (tests.isOpen()) {
            tests.clearFilter();
            tests.clearScope();
            tests.setActiveTag(tags::test::ID);
            tests.first();
        }
        DataTable& clients = dm_.TableClient;
        if (clients.isOpen()) {
            clients.setActiveTag(tags::client::NAME);
            clients.first();
        }
        if (controlHeld_) {
            // The flag is cleared before CLOSE is sent, so a throw from InitControl is not
            // followed by a second attempt.
            controlHeld_ = false;
            dm_.InitControl(QStringLiteral("CLOSE"));
        }
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    // The placement is saved even when a DataError was reported above.
    SaveBrowseWindow(this, settings_, kWindowKey);
}

void RegisterTestBrowseWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("BrowseTests"), [&settings, &prompter](QWidget* parent) {
        // Opens nothing when there is no data module. The caller position comes from the parent,
        // or from the saved caller coordinates when there is no parent.
        if (!DM)
            return;
        const QPoint caller =
            parent ? parent->pos() : QPoint(settings.CallerLeft, settings.CallerTop);
        TFrmTeBrowse window({EntryMode::View, {}, {}, caller}, *DM, settings, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
