/*
 * The client and test data entry dialog: a client grid with search, order and tagging above, and
 * below it Client and Test pages filled from the current client row and test row, with Add, Edit,
 * Del and Print acting on whichever page is showing. The constructor builds the form, fills the
 * combos, wires the signals and then opens the tables, which places the client table and limits
 * the tests to that client. A selection change runs clientRowChanged, then limitTestsTo when the
 * client ID changes, then testRowChanged, which either shows or clears the test. Threshold shift
 * summaries live in shifts_, keyed by test record number, and are re-read whenever the tests are
 * limited again or a test is entered. closeWindow saves the window's state once, from whichever of
 * done, closeEvent or the destructor runs first.
 */
#include "gui/clients/data_entry_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/test_codes.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/threshold_set.h"
#include "core/clients/client_actions.h"
#include "core/clients/client_codes.h"
#include "core/data/data_module.h"
#include "core/data/named_colours.h"
#include "core/data/table_model.h"
#include "core/richtext/memo_text.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/test_entry_window.h"
#include "gui/clients/client_entry_window.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/data/data_grid.h"
#include "gui/data/form_helpers.h"
#include "gui/reports/print_panel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace zentora::gui {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// The tab indexes last used, shared by every instance of the window in the process: tab changes
// and closeWindow write them, the constructor restores them, and forgetPages puts back these
// starting values.
int g_page = TFrmDataIn::ClientPage;
int g_subPage = TFrmDataIn::HearingTestPage;

// The key under which the size and position are stored in the workstation settings file.
// kMinimumSize is both the default size and a floor for setMinimumSize.
const QString kWindowKey = QStringLiteral("DataIn");
constexpr QSize kMinimumSize(790, 560);

// The ear pictures and the tag picture are drawn here rather than shipped as artwork.
QPixmap EarPicture(bool normal) {
    // A 28-pixel disc, green with a tick when normal and red with a cross otherwise. showTest sets
    // one on each ear picture and clearTest hides them again.
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(normal ? QColor(0, 150, 60) : QColor(210, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 24, 24);
    p.setPen(QPen(Qt::white, 3));
    if (normal) {
        p.drawLine(8, 14, 12, 19);
        p.drawLine(12, 19, 20, 9);
    } else {
        p.drawLine(9, 9, 19, 19);
        p.drawLine(19, 9, 9, 19);
    }
    return pixmap;
}

// A 20-pixel yellow tag outline with a white hole. The constructor sets it once on tagPicture, and
// showTagIndicators shows it only while the client has a first tag.
QPixmap TagIndicatorPicture() {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 200, 0));
    p.setPen(QPen(QColor(120, 80, 0), 1));
    const QPointF shape[] = {{2, 6}, {12, 2}, {18, 8}, {18, 18}, {2, 18}};
    p.drawPolygon(shape, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 8), 2, 2);
    return pixmap;
}

// Client grid columns: field, width in characters, title.
struct ClientColumn {
    // The field is held by reference, so each entry must name a string that outlives the table.
    // The cf constants used below do.
    const QString& field;
    int width;
    const char* title;
};
// The entries' order is the grid's column order. openTables collects the widths in the same order,
// shows RECALL_YES as a check column, formats RECAL_DATE as a short date and colours the client
// type by the TYPE field.
const ClientColumn kClientColumns[] = {
    {cf::TITLE, 4, "Title"},
    {cf::SURNAME, 18, "Surname"},
    {cf::NAME, 18, "Name"},
    {cf::STATUS, 6, "Status"},
    {cf::clienttype, 10, "Client type"},
    {cf::GROUP, 12, "Group"},
    {cf::MOB, 13, "Mobile"},
    {cf::TELH, 13, "Home phone"},
    {cf::RECALL_YES, 1, "Recall"},
    {cf::RECAL_DATE, 10, "Recall date"},
    {cf::RECALL_WHY, 25, "Recall reason"},
    {cf::CITY, 25, "Surburb"},
    {cf::STREET, 40, "Street"},
    {cf::STATE, 10, "State"},
};

// These fields go through ShortDateText in showClient. Every other client field is shown as
// trimmed text.
bool IsClientDate(const QString& field) {
    return field == cf::DOB || field == cf::ENTERED || field == cf::UPDATED ||
           field == cf::RECAL_DATE;
}

// Keeps the busy cursor and the hidden button panel for the time another window is open.
class EntryScope {
public:
    // The constructor pushes a wait cursor onto Qt's override stack and hides the panel, and the
    // destructor pops it and shows the panel again. Because this is done in the destructor, an
    // early return inside the scope, as in editClient, still restores both.
    explicit EntryScope(QWidget* panel) : panel_(panel) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        panel_->hide();
    }
    ~EntryScope() {
        QApplication::restoreOverrideCursor();
        panel_->show();
    }
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
    // The opened window, or a question, takes the normal cursor while it is up.
    static void idle() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    // idle pushes an arrow cursor over the scope's wait cursor, and busy pops it again. Each idle
    // must be paired with a busy before the scope ends, because the destructor pops only one
    // level.
    static void busy() { QApplication::restoreOverrideCursor(); }

private:
    QWidget* panel_;
};

} // namespace

// The order of the steps matters. form_.build must run before anything touches the form's widgets.
// The print panel goes into printSlot hidden. The minimum size is set from the finished layout
// before placeWindow resizes against it. The empty order item is added after the named orders.
TFrmDataIn::TFrmDataIn(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent), settings_(settings), dm_(dm), prompter_(prompter) {
    setWindowTitle(QStringLiteral(" - Client and Test data"));
    setObjectName(QStringLiteral("FrmDataIn"));
    form_.build(this);
    printPanel_ = new PrintPanel(settings_, this);
    printPanel_->setObjectName(QStringLiteral("PanelPrntest"));
    printPanel_->hide();
    form_.printSlot->addWidget(printPanel_);
    form_.tagPicture->setPixmap(TagIndicatorPicture());
    form_.surnameSearch->setMaxLength(kSearchFieldLength);
    form_.nameSearch->setMaxLength(kSearchFieldLength);
    for (const auto& entry : ClientOrders())
        form_.order->addItem(entry.choice);
    form_.order->addItem(QString());
    FillCodeCombo(form_.stimulus, stimulusCodes());
    for (auto* combo : form_.otoscopy)
        FillCodeCombo(combo, otoscopyCodes());
    form_.chart->setChartSettings(chartSettingsFrom(settings_));
    KeepDisabledTextReadable(form_.clientPage);
    KeepDisabledTextReadable(form_.testPage);
    // Nothing is squeezed below what it needs; the default size is the least.
    setMinimumSize(layout()->minimumSize().expandedTo(kMinimumSize));

    // placeWindow runs after setMinimumSize, because it expands the stored size to that minimum.
    placeWindow(request);
    dm_.ShowClientTypeName = true;
    dm_.ShowTestClientName = false;
    applyColours();
    fillCombos();
    connectControls();
    // openTables needs the combos and colours already in place, since it shows the first client
    // and test.
    openTables();

    // pageChanged is called directly because setCurrentIndex emits currentChanged only when the
    // index actually changes. When the remembered page is already index 0, the Add and Edit icons
    // would otherwise never be set.
    form_.pages->setCurrentIndex(g_page);
    form_.testPages->setCurrentIndex(g_subPage);
    pageChanged(form_.pages->currentIndex());
}

// Saving the state here covers a window that is destroyed without passing through done or
// closeEvent. The closed_ guard in closeWindow makes the extra call harmless.
TFrmDataIn::~TFrmDataIn() {
    closeWindow();
}

int TFrmDataIn::rememberedPage() {
    return g_page;
}

int TFrmDataIn::rememberedSubPage() {
    return g_subPage;
}

// Puts back the same starting tabs as the initial values above, so the next window opens on the
// Client page and the hearing test sub-page.
void TFrmDataIn::forgetPages() {
    g_page = ClientPage;
    g_subPage = HearingTestPage;
}

// --- building ----------------------------------------------------------------------------

// The stored size and place, else the default size beside the opener.
void TFrmDataIn::placeWindow(const EntryRequest& request) {
    // A stored size with a zero or negative side counts as none stored and falls back to
    // kMinimumSize. Either size is then raised to the minimum.
    QSize size = LoadWindowSize(settings_.WorkstationIniPath, kWindowKey);
    if (size.width() <= 0 || size.height() <= 0)
        size = kMinimumSize;
    resize(size.expandedTo(minimumSize()));
    QPoint at = LoadWindowPosition(settings_.WorkstationIniPath, kWindowKey);
    // A stored position of (0, 0) is null and counts as none stored. Such a window therefore
    // reopens at the caller's position rather than the top-left corner.
    if (at.isNull())
        at = request.callerPosition;
    move(at);
}

// The first reference action passes no ear, meaning both ears, and the other two pass one ear
// each. The print panel's three buttons pass report numbers 0, 1 and 2, which printReport casts to
// PanelReport.
void TFrmDataIn::connectControls() {
    const DataEntryForm& f = form_;
    connect(f.add, &QPushButton::clicked, this, &TFrmDataIn::BtnAddClick);
    connect(f.edit, &QPushButton::clicked, this, &TFrmDataIn::BtnEditClick);
    connect(f.del, &QPushButton::clicked, this, &TFrmDataIn::BtnDelClick);
    connect(f.print, &QPushButton::clicked, this, &TFrmDataIn::BtnPrintClick);
    connect(f.referenceBothEars, &QAction::triggered, this, [this] { BtnReferenceClick(); });
    connect(f.referenceLeftEar, &QAction::triggered, this,
            [this] { BtnReferenceClick(Ear::Left); });
    connect(f.referenceRightEar, &QAction::triggered, this,
            [this] { BtnReferenceClick(Ear::Right); });
    connect(f.pages, &QTabWidget::currentChanged, this, &TFrmDataIn::pageChanged);
    // The test sub-page index is stored directly. An index of -1, which means no current tab, is
    // ignored so it never overwrites the remembered page.
    connect(f.testPages, &QTabWidget::currentChanged, this, [](int index) {
        if (index >= 0)
            g_subPage = index;
    });
    connect(f.surnameSearch, &QLineEdit::textEdited, this, &TFrmDataIn::surnameTyped);
    connect(f.nameSearch, &QLineEdit::textEdited, this, &TFrmDataIn::nameTyped);
    connect(f.searchButton, &QPushButton::clicked, this, &TFrmDataIn::BtnSearchClick);
    connect(f.order, &QComboBox::activated, this, &TFrmDataIn::orderChosen);
    connect(f.tagButton, &QPushButton::clicked, this, &TFrmDataIn::BtnTagClick);
    connect(f.labelsButton, &QPushButton::clicked, this, [this] {
        // CallerMode is set to "C" before the window registered as "CustomLabels" is opened with
        // this dialog as parent.
        settings_.CallerMode = QStringLiteral("C");
        OpenRegisteredWindow(QStringLiteral("CustomLabels"), this);
    });
    // Accepting goes through done, so Exit also runs closeWindow.
    connect(f.exitButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(f.tag1, &QComboBox::activated, this, &TFrmDataIn::tagChosen);
    connect(f.tag2, &QComboBox::activated, this, &TFrmDataIn::tagChosen);
    connect(f.tagClose, &QPushButton::clicked, this, &TFrmDataIn::closeTagPanel);
    connect(printPanel_->audiogramButton(), &QPushButton::clicked, this,
            [this] { printReport(0); });
    connect(printPanel_->lossButton(), &QPushButton::clicked, this, [this] { printReport(1); });
    connect(printPanel_->reportCardButton(), &QPushButton::clicked, this,
            [this] { printReport(2); });
    connect(printPanel_->closeButton(), &QPushButton::clicked, this,
            [this] { showPrintPanel(false); });
}

// Colour 1 selects fixed system-like colours for the side panels, the button panel, the print
// panel and the active tab, in place of the scheme colours. Colour 4 makes the active tab's text
// red. The tag panel and tag indicators always use their own fixed colours.
void TFrmDataIn::applyColours() {
    const DataEntryForm& f = form_;
    const bool basic = settings_.Colour == 1;
    for (auto* grid : {f.clientGrid, f.testGrid}) {
        grid->setTitleColours(settings_.SchemeAccentColour, settings_.SchemeTextColour);
        grid->cellDelegate().palette.evenRow = settings_.SchemeWindowColour;
        grid->cellDelegate().palette.orderBackground = settings_.SchemeWindowColour;
    }
    // The casts give the initializer list one element type, since the entries are of different
    // widget classes.
    for (QWidget* w : {f.clientPage, f.testPage, static_cast<QWidget*>(f.pages),
                       static_cast<QWidget*>(f.lossPanel)})
        SetPanelColour(w, settings_.SchemeFormColour);
    SetPanelColour(f.historyPanel, settings_.SchemePanelColour);
    const QColor sidePanels = basic ? colours::ButtonFace : settings_.SchemePanelColour;
    SetPanelColour(f.rightPanel, sidePanels);
    SetPanelColour(f.buttonPanel, basic ? sidePanels : colours::PanelCoral);
    SetPanelColour(printPanel_, basic ? colours::Red : colours::PanelCoral);
    SetPanelColour(f.tagPanel, colours::TagPanel);
    for (auto* indicator : {f.tagIndicator1, f.tagIndicator2})
        SetPanelColour(indicator, colours::TagIndicator);
    const QColor activeTab = basic ? colours::Silver : settings_.SchemeFormColour;
    const QColor tabText = settings_.Colour == 4 ? colours::Red : settings_.SchemeTextColour;
    const QString tabStyle = QStringLiteral("QTabBar::tab:selected { background: %1; color: %2; }")
                                 .arg(activeTab.name(), tabText.name());
    // On the tab bars only: a style sheet on the page frame would stop the pages' palettes.
    f.pages->tabBar()->setStyleSheet(tabStyle);
    f.testPages->tabBar()->setStyleSheet(tabStyle);
}

// Each tag combo is rebuilt with a leading "No tag" item whose data is an empty string.
// closeTagPanel reads that empty string as tag 0 and an empty mark.
void TFrmDataIn::fillCombos() {
    const DataEntryForm& f = form_;
    f.tag1->clear();
    f.tag1->addItem(QStringLiteral("No tag"), QString());
    FillCodeCombo(f.tag1, Tag1Items(settings_));
    f.tag2->clear();
    f.tag2->addItem(QStringLiteral("No tag"), QString());
    FillCodeCombo(f.tag2, Tag2Items(settings_));

    QStringList captions;
    for (const auto& caption : settings_.TestTypes)
        captions << caption;
    f.testType->clear();
    FillCodeCombo(f.testType, testTypes(captions));

    // The three configurable questions label the matching OTHER checkboxes on both pages, and a
    // blank question hides its checkbox. at() throws if the form has no checkbox for one of these
    // fields.
    const QString* clientOthers[] = {&cf::OTHER1, &cf::OTHER2, &cf::OTHER3};
    const QString* testOthers[] = {&tf::OTHER1, &tf::OTHER2, &tf::OTHER3};
    for (std::size_t i = 0; i < 3; ++i) {
        QCheckBox* client = f.clientChecks.at(*clientOthers[i]);
        const QString question = settings_.Questions[i].trimmed();
        client->setText(question);
        client->setVisible(!question.isEmpty());
        QCheckBox* test = f.testChecks.at(*testOthers[i]);
        const QString testQuestion = settings_.TestQuests[i].trimmed();
        test->setText(testQuestion);
        test->setVisible(!testQuestion.isEmpty());
    }
}

// The models, widths and signal connections are set up even when a table is closed. Only
// positioning and showing the first records need both tables open.
void TFrmDataIn::openTables() {
    DataTable& clients = dm_.TableClient;
    DataTable& tests = dm_.TableTest;
    DataGrid* clientGrid = form_.clientGrid;
    DataGrid* testGrid = form_.testGrid;

    std::vector<TableColumn> columns;
    std::vector<int> widths;
    for (const auto& c : kClientColumns) {
        TableColumn column;
        column.field = c.field;
        column.title = QString::fromLatin1(c.title);
        if (column.field == cf::RECALL_YES)
            column.kind = TableColumn::Kind::Check;
        if (column.field == cf::RECAL_DATE)
            column.value = [this](const DataTable& t) {
                return QVariant(ShortDateText(settings_, t.date(cf::RECAL_DATE)));
            };
        if (column.field == cf::clienttype)
            column.foreground = [](const DataTable& t) {
                return ClientTypeTextColour(t.text(cf::TYPE));
            };
        columns.push_back(std::move(column));
        widths.push_back(c.width);
    }
    clientModel_ = new TableModel(clients, std::move(columns), this);
    clientGrid->setTableModel(clientModel_);
    clientGrid->setColumnCharWidths(widths);
    // The client grid's delegate gets the surname column as its deletedColumn, and the test grid's
    // delegate gets column 0 further down.
    clientGrid->cellDelegate().deletedColumn = clientGrid->columnOf(cf::SURNAME);

    TableColumn date;
    date.field = tf::DATETEST;
    date.title = QStringLiteral("Date");
    date.value = [this](const DataTable& t) {
        return QVariant(ShortDateText(settings_, t.date(tf::DATETEST)));
    };
    // "shift" is not a table field. Its text comes from shifts_ by the row's record number and is
    // empty when that test has no summary. The cell turns red only when the indicator text is
    // exactly "Shift".
    TableColumn shift;
    shift.field = QStringLiteral("shift");
    shift.title = QStringLiteral("Shift");
    shift.value = [this](const DataTable& t) {
        const auto it = shifts_.find(t.recNo());
        return QVariant(it == shifts_.end() ? QString() : ShiftIndicatorText(it->second));
    };
    shift.foreground = [this](const DataTable& t) {
        const auto it = shifts_.find(t.recNo());
        const bool shifted =
            it != shifts_.end() && ShiftIndicatorText(it->second) == QStringLiteral("Shift");
        return shifted ? colours::Red : QColor();
    };
    // The date column is 12 characters wide and the shift column 6, matching the order in the list
    // {date, shift}.
    testModel_ = new TableModel(tests, {date, shift}, this);
    testGrid->setTableModel(testModel_);
    testGrid->setColumnCharWidths({12, 6});
    testGrid->cellDelegate().deletedColumn = 0;

    connect(clientGrid, &DataGrid::recordChanged, this, &TFrmDataIn::clientRowChanged);
    connect(testGrid, &DataGrid::recordChanged, this, &TFrmDataIn::testRowChanged);
    connect(clientGrid, &QAbstractItemView::doubleClicked, this, &TFrmDataIn::BtnEditClick);
    connect(clientGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmDataIn::titleClicked);

    // With either table closed, both grids keep their models but no record is placed or shown.
    if (!clients.isOpen() || !tests.isOpen())
        return;
    clients.setActiveTag(tags::client::NAME);
    tests.setActiveTag(tags::test::ID);
    bool placed = false;
    // The remembered record is used only when it lies within 1 to recordCount, and a DataError
    // from goTo is swallowed. For example, a ClientRecno of 0, or of 500 with 300 records, starts
    // at the first client.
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
    // The Name order starts active, with the surname and name columns coloured. showEvent later
    // applies the "Name" choice in full through setOrderChoice.
    activeOrder_ = &ClientOrderEntryOf(ClientOrder::Name);
    clientGrid->setOrderColumns(
        {clientGrid->columnOf(cf::SURNAME), clientGrid->columnOf(cf::NAME)});
    clientGrid->showCurrentRecord();
    limitTestsTo(clientText(cf::ID));
    showClient();
    showTagIndicators();
    testRowChanged();
}

// --- following the selection -------------------------------------------------------------

bool TFrmDataIn::clientTableUsable() const {
    // clientText returns an empty string when there is no usable row, so callers can read fields
    // without checking first.
    return OnARow(dm_.TableClient);
}

QString TFrmDataIn::clientText(const QString& field) const {
    return clientTableUsable() ? dm_.TableClient.text(field) : QString();
}

bool TFrmDataIn::testInView() const {
    return TestInView(dm_.TableTest);
}

bool TFrmDataIn::onClientPage() const {
    return form_.pages->currentIndex() == ClientPage;
}

// The tests are filtered again only when the ID differs from settings_.CurrentClientId. Moving to
// a row of the same client keeps the current filter and the shift summaries.
void TFrmDataIn::clientRowChanged() {
    showTagIndicators();
    showClient();
    const QString id = clientText(cf::ID);
    if (id != settings_.CurrentClientId)
        limitTestsTo(id);
    testRowChanged();
}

// refreshShifts reads the summaries for settings_.CurrentClientId, not for the clientId argument
// passed here.
void TFrmDataIn::limitTestsTo(const QString& clientId) {
    LimitTestsToClient(dm_, settings_, clientId);
    refreshShifts();
    form_.testGrid->showCurrentRecord();
}

void TFrmDataIn::testRowChanged() {
    if (testInView())
        showTest();
    else
        clearTest();
}

// With no usable row every box is emptied and every check cleared. Each cursor is set to position
// 0 so long values show from their start. A check is ticked when the trimmed field is "Y" in any
// case: "y " ticks it, while "N" or an empty field does not.
void TFrmDataIn::showClient() {
    const bool any = clientTableUsable();
    DataTable& t = dm_.TableClient;
    for (const auto& [field, box] : form_.clientFields) {
        QString text;
        if (any)
            text = IsClientDate(field) ? ShortDateText(settings_, t.date(field))
                                       : t.text(field).trimmed();
        box->setText(text);
        box->setCursorPosition(0);
    }
    for (const auto& [field, box] : form_.clientChecks)
        box->setChecked(any && t.text(field).trimmed().toUpper() == u"Y");
    form_.clientSurname->setText(any ? t.text(cf::SURNAME).trimmed() : QString());
    form_.clientName->setText(any ? t.text(cf::NAME).trimmed() : QString());
    form_.sexWord->setText(any ? SexWord(t.text(cf::SEX)) : QString());
    form_.clientComment->setPlainText(any ? t.text(cf::COMMENT).trimmed() : QString());
}

// The first indicator comes from the numeric tag and the second from the mark. Each is hidden when
// its name is blank, and the tag picture follows the first indicator only.
void TFrmDataIn::showTagIndicators() {
    QString tag1, tag2;
    if (clientTableUsable()) {
        const ClientTags tags = CurrentClientTags(dm_.TableClient);
        tag1 = Tag1Name(settings_, tags.tag).trimmed();
        tag2 = Tag2Name(settings_, tags.mark).trimmed();
    }
    form_.tagIndicator1->setText(tag1);
    form_.tagIndicator1->setVisible(!tag1.isEmpty());
    form_.tagPicture->setVisible(!tag1.isEmpty());
    form_.tagIndicator2->setText(tag2);
    form_.tagIndicator2->setVisible(!tag2.isEmpty());
}

// DecodeTest must fill the current threshold set from the row before the boxes and the chart read
// it. The free-field flag is worked out once and passed on to showThresholds, which hides the
// right ear's air boxes when it is set.
void TFrmDataIn::showTest() {
    DataTable& t = dm_.TableTest;
    ThresholdSet& set = currentThresholdSet();
    DecodeTest(t, set);
    const bool freeField = isFreeField(t);
    for (const auto& [field, box] : form_.testFields) {
        box->setText(field == tf::DATETEST ? ShortDateText(settings_, t.date(field))
                                           : t.text(field).trimmed());
        box->setCursorPosition(0);
    }
    for (const auto& [field, box] : form_.testChecks)
        box->setChecked(t.text(field).trimmed().toUpper() == u"Y");
    ShowCode(form_.testType, t.text(tf::TESTTYPE));
    ShowCode(form_.stimulus, t.text(tf::FREEF));
    ShowCode(form_.otoscopy[0], t.text(tf::VISUAL_L));
    ShowCode(form_.otoscopy[1], t.text(tf::VISUAL_R));
    showThresholds(freeField);
    form_.chart->showTest(set, t.text(tf::FREEF).trimmed());
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        const QString norm = t.text(ear == Ear::Left ? tf::AIRNORM_L : tf::AIRNORM_R);
        QLabel* picture = form_.earPicture[static_cast<std::size_t>(ear)];
        picture->setPixmap(EarPicture(EarIsNormal(norm)));
        picture->setVisible(true);
    }
    showVerdicts();
    showShifts();
    loadMemoText(t.memo(tf::MEMO), form_.interpretation->document());
}

// Besides emptying every box, this makes the right ear's air boxes and the masked label visible
// again, since showThresholds may have hidden them for a free-field test. showVerdicts and
// showShifts still run, and with no test in view they show the empty verdicts and clear the shift
// line.
void TFrmDataIn::clearTest() {
    for (const auto& [field, box] : form_.testFields)
        box->clear();
    for (const auto& [field, box] : form_.testChecks)
        box->setChecked(false);
    for (auto* combo : {form_.testType, form_.stimulus, form_.otoscopy[0], form_.otoscopy[1]})
        ShowCode(combo, QString());
    for (std::size_t ear = 0; ear < 2; ++ear) {
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            form_.air[ear][f]->clear();
            form_.airMask[ear][f]->clear();
            form_.air[ear][f]->setVisible(true);
            form_.airMask[ear][f]->setVisible(true);
        }
        for (int b = 0; b < DataEntryForm::kBoneBoxes; ++b) {
            form_.bone[ear][b]->clear();
            form_.boneMask[ear][b]->clear();
        }
        form_.earPicture[ear]->clear();
        form_.earPicture[ear]->setVisible(false);
    }
    form_.maskedLabel->setVisible(true);
    form_.chart->clearTest();
    showVerdicts();
    showShifts();
    form_.interpretation->clear();
}

// Bone box b reads threshold position b + 1, so box 0 (250 Hz) reads position 1 and box 8 reads
// position 9. Bone thresholds therefore never read position 0. A masked threshold shows "m" beside
// it. In free field only the right ear's air row is hidden, never the bone row.
void TFrmDataIn::showThresholds(bool freeField) {
    const ThresholdSet& set = currentThresholdSet();
    auto mark = [](bool masked) { return masked ? QStringLiteral("m") : QString(); };
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        const auto e = static_cast<std::size_t>(ear);
        const bool hidden = freeField && ear == Ear::Right;
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            form_.air[e][f]->setText(set.airAt(ear, f));
            form_.airMask[e][f]->setText(mark(set.isMasked(Conduction::Air, ear, f)));
            form_.air[e][f]->setVisible(!hidden);
            form_.airMask[e][f]->setVisible(!hidden);
        }
        for (int b = 0; b < DataEntryForm::kBoneBoxes; ++b) {
            form_.bone[e][b]->setText(set.boneAt(ear, b + 1));
            form_.boneMask[e][b]->setText(mark(set.isMasked(Conduction::Bone, ear, b + 1)));
        }
    }
    form_.maskedLabel->setVisible(!freeField);
}

// shifts_ is cleared first, so a read failure leaves no summaries and puts the error on the shift
// line. If ReadShiftRules itself throws, shiftRules_ keeps its previous value. The model is
// refreshed so the Shift column is recomputed either way.
void TFrmDataIn::refreshShifts() {
    shifts_.clear();
    try {
        shiftRules_ = ReadShiftRules(settings_.DataFolder);
        shifts_ = ClientShiftSummaries(settings_.DataFolder, settings_.CurrentClientId);
    } catch (const DataError& e) {
        form_.shiftLine->setText(QStringLiteral("Threshold shifts cannot be read: ") + e.message());
    }
    if (testModel_)
        testModel_->refresh();
}

void TFrmDataIn::showShifts() {
    // The reference button is enabled only when the test in view has a summary. A summary that
    // yields no lines shows the "No threshold shift evaluated." text.
    const auto it = testInView() ? shifts_.find(dm_.TableTest.recNo()) : shifts_.end();
    form_.referenceButton->setEnabled(it != shifts_.end());
    if (it == shifts_.end()) {
        form_.shiftLine->clear();
        return;
    }
    const QStringList lines = ShiftSummaryLines(it->second, shiftRules_);
    form_.shiftLine->setText(lines.isEmpty() ? QStringLiteral("No threshold shift evaluated.")
                                             : lines.join(u'\n'));
}

// No ear means both ears. After MakeReference the summaries are re-read and the shift line
// redrawn, so the new reference shows at once.
void TFrmDataIn::BtnReferenceClick(std::optional<Ear> ear) {
    const auto it = testInView() ? shifts_.find(dm_.TableTest.recNo()) : shifts_.end();
    if (it == shifts_.end()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No test selected"));
        return;
    }
    ShowOutcome(MakeReference(dm_, prompter_, appClock(), it->second, ear), prompter_);
    refreshShifts();
    showShifts();
}

// This also runs with no test in view, when EarVerdict gets an empty string. autoFillBackground is
// needed for a QLabel to paint its palette's Window colour behind the white text.
void TFrmDataIn::showVerdicts() {
    const bool any = testInView();
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        const QString norm =
            any ? dm_.TableTest.text(ear == Ear::Left ? tf::AIRNORM_L : tf::AIRNORM_R) : QString();
        const EarVerdictText verdict = EarVerdict(norm);
        QLabel* label = form_.verdict[static_cast<std::size_t>(ear)];
        label->setText(verdict.text);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, verdict.background);
        p.setColor(QPalette::WindowText, colours::White);
        label->setPalette(p);
        label->setAutoFillBackground(true);
    }
}

// --- search and order ----------------------------------------------------------------------

bool TFrmDataIn::seekClient(const QString& key) {
    // Seeking is refused while the tag panel is open. A failed seek shows the not-found label and
    // beeps, and either way the grid and the pages follow whatever row the table is left on.
    DataTable& t = dm_.TableClient;
    if (!t.isOpen() || tagPanelOpen_)
        return false;
    const bool found = SeekClientKey(t, key);
    form_.notFound->setVisible(!found);
    if (!found)
        prompter_.beep();
    form_.clientGrid->showCurrentRecord();
    clientRowChanged();
    return found;
}

void TFrmDataIn::surnameTyped(const QString& text) {
    // A typed surname that gives no key is ignored silently, whereas nameTyped beeps when it
    // cannot form a key.
    if (const auto key = SurnameSearchKey(text))
        seekClient(*key);
}

void TFrmDataIn::nameTyped(const QString& text) {
    const auto key = NameSearchKey(form_.surnameSearch->text(), text);
    if (!key) {
        prompter_.beep();
        return;
    }
    seekClient(*key);
}

void TFrmDataIn::BtnSearchClick() {
    if (const auto key = SearchButtonKey(form_.surnameSearch->text(), form_.nameSearch->text()))
        seekClient(*key);
}

// index comes from the activated signal. A choice with no matching order entry is ignored. Focus
// goes back to the grid so the arrow keys move through the newly ordered rows.
void TFrmDataIn::orderChosen(int index) {
    const ClientOrderEntry* entry = ClientOrderByChoice(form_.order->itemText(index));
    if (!entry)
        return;
    applyOrder(*entry);
    form_.clientGrid->setFocus();
}

// setCurrentIndex does not emit activated, so orderChosen is called directly to apply the order.
void TFrmDataIn::setOrderChoice(const QString& choice) {
    const int index = form_.order->findText(choice);
    if (index < 0)
        return;
    form_.order->setCurrentIndex(index);
    orderChosen(index);
}

void TFrmDataIn::titleClicked(int column) {
    // Clicks outside the model's columns, or on a column whose field has no order, change nothing.
    if (!clientModel_ || column < 0 || column >= static_cast<int>(clientModel_->columns().size()))
        return;
    const auto* entry =
        ClientOrderForColumn(clientModel_->columns()[static_cast<std::size_t>(column)].field);
    if (!entry)
        return;
    form_.order->setCurrentIndex(form_.order->findText(entry->choice));
    applyOrder(*entry);
}

// The search labels and the coloured columns change even when the table is closed or the tag panel
// is open. Only the index switch is skipped then. The current record number is taken before
// setActiveTag and sought again afterwards, so the same client stays selected. With no row it is 0
// and is not sought.
void TFrmDataIn::applyOrder(const ClientOrderEntry& entry) {
    DataTable& t = dm_.TableClient;
    DataGrid* grid = form_.clientGrid;
    activeOrder_ = &entry;
    form_.surnameLabel->setText(entry.searchLabel);
    form_.nameLabel->setVisible(entry.nameFieldShown);
    form_.nameSearch->setVisible(entry.nameFieldShown);
    std::set<int> coloured;
    for (const auto& field : entry.coloured)
        if (const int c = grid->columnOf(field); c >= 0)
            coloured.insert(c);
    grid->setOrderColumns(coloured);
    if (!t.isOpen() || tagPanelOpen_)
        return;
    const quint32 recno = clientTableUsable() ? t.recNo() : 0;
    t.setActiveTag(entry.tag);
    if (recno != 0)
        t.goTo(recno);
    grid->showCurrentRecord();
}

// Every page change closes the print panel first. An index of -1 is ignored. Add and Edit get a
// home icon on the Client page and a contents icon on the Test page.
void TFrmDataIn::pageChanged(int index) {
    showPrintPanel(false);
    if (index < 0)
        return;
    g_page = index;
    const QIcon icon = style()->standardIcon(
        index == ClientPage ? QStyle::SP_DirHomeIcon : QStyle::SP_FileDialogContentsView);
    form_.add->setIcon(icon);
    form_.edit->setIcon(icon);
}

void TFrmDataIn::setPage(Page page) {
    form_.pages->setCurrentIndex(page);
}

// --- tag panel -----------------------------------------------------------------------------

// The tag panel takes the place of the right-hand panel while it is open.
void TFrmDataIn::setTagPanelOpen(bool open) {
    // The client grid is disabled while the panel is open, so the row being tagged cannot change
    // before the tags are written.
    tagPanelOpen_ = open;
    form_.clientGrid->setEnabled(!open);
    form_.rightStack->setCurrentWidget(open ? static_cast<QWidget*>(form_.tagPanel)
                                            : form_.rightPanel);
}

void TFrmDataIn::BtnTagClick() {
    // The panel opens only when StartClientTagging succeeds. Each combo is preset to the client's
    // current value, and a value not in the list gives index -1, which std::max turns into 0, the
    // "No tag" item.
    if (tagPanelOpen_ || !clientTableUsable())
        return;
    if (!ShowOutcome(StartClientTagging(dm_, prompter_, appClock()), prompter_))
        return;
    const ClientTags tags = CurrentClientTags(dm_.TableClient);
    form_.tag1->setCurrentIndex(std::max(0, CodeIndex(form_.tag1, QString::number(tags.tag))));
    form_.tag2->setCurrentIndex(std::max(0, CodeIndex(form_.tag2, tags.mark)));
    setTagPanelOpen(true);
    form_.tag1->setFocus();
}

void TFrmDataIn::tagChosen() {
    // Choosing in either combo closes the panel, which writes both tags together.
    if (tagPanelOpen_)
        closeTagPanel();
}

void TFrmDataIn::closeTagPanel() {
    if (!tagPanelOpen_)
        return;
    // Empty data means no tag and becomes 0. The tags are written whether or not they changed, and
    // the panel closes even when the write fails, after its outcome is shown.
    const QString tag = form_.tag1->currentData().toString();
    const ClientTags tags{tag.isEmpty() ? 0 : tag.toInt(), form_.tag2->currentData().toString()};
    ShowOutcome(WriteClientTags(dm_, prompter_, appClock(), tags), prompter_);
    setTagPanelOpen(false);
    form_.clientGrid->showCurrentRecord();
    showTagIndicators();
}

// --- Add, Edit, Del, Print -------------------------------------------------------------------

// The request for a window this one opens; the run-time fields of the settings still carry it
// for code that reads them.
EntryRequest TFrmDataIn::requestFor(EntryMode mode) {
    // This window's own position becomes the caller position, and it is also copied into CallerTop
    // and CallerLeft.
    EntryRequest request{mode, clientText(cf::ID),
                         ClientDisplayName(clientText(cf::NAME), clientText(cf::SURNAME)), pos()};
    settings_.EntryMode = EntryModeLetter(mode);
    settings_.CallerTop = request.callerPosition.y();
    settings_.CallerLeft = request.callerPosition.x();
    return request;
}

void TFrmDataIn::BtnAddClick() {
    showPrintPanel(false);
    if (onClientPage())
        addClient();
    else
        addTest();
}

void TFrmDataIn::addClient() {
    {
        // The inner block ends the scope, bringing back the cursor and the buttons, before the
        // grid and pages refresh. exec makes the client window modal.
        EntryScope scope(form_.buttonPanel);
        const EntryRequest request = requestFor(EntryMode::Add);
        settings_.CallerMode = QStringLiteral("B");
        dm_.ShowTestClientName = false;
        TFrmClAdd window(request, dm_, settings_, prompter_, this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
    }
    form_.clientGrid->showCurrentRecord();
    clientRowChanged();
}

void TFrmDataIn::addTest() {
    // A test needs a client row. A client without an ID is given one first, and the tests are then
    // limited to that new ID before the test window opens.
    if (!clientTableUsable()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No client selected"));
        return;
    }
    if (clientText(cf::ID).trimmed().isEmpty()) {
        if (!ShowOutcome(GiveClientIdentifier(dm_, prompter_, appClock()), prompter_))
            return;
        form_.clientGrid->showCurrentRecord();
        limitTestsTo(clientText(cf::ID));
    }
    {
        EntryScope scope(form_.buttonPanel);
        const EntryRequest request = requestFor(EntryMode::Add);
        // The current client's ID and name are put into the settings before the test window is
        // built.
        settings_.CurrentClientId = request.clientId;
        settings_.CurrentClientName = request.clientName;
        TFrmTeAddC window(request, dm_, settings_, prompter_, this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
    }
    afterTestEntry();
}

void TFrmDataIn::afterTestEntry() {
    // The summaries are re-read because a test was just added or changed. The test pages then
    // switch to the hearing test page.
    refreshShifts();
    form_.testGrid->showCurrentRecord();
    testRowChanged();
    form_.testPages->setCurrentIndex(HearingTestPage);
}

void TFrmDataIn::BtnEditClick() {
    showPrintPanel(false);
    if (onClientPage())
        editClient();
    else
        editTest();
}

void TFrmDataIn::editClient() {
    // A failed StartClientEdit returns inside the scope, and the scope's destructor still restores
    // the cursor and the buttons. EndRecordEdit runs only after the window has closed.
    if (!clientTableUsable())
        return;
    {
        EntryScope scope(form_.buttonPanel);
        const EntryRequest request = requestFor(EntryMode::Change);
        settings_.CallerMode = QStringLiteral("B");
        if (!ShowOutcome(StartClientEdit(dm_, prompter_, appClock()), prompter_))
            return;
        TFrmClAdd window(request, dm_, settings_, prompter_, this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
        EndRecordEdit(dm_.TableClient);
    }
    form_.clientGrid->showCurrentRecord();
    clientRowChanged();
}

void TFrmDataIn::editTest() {
    // With no test in view, StartTestEdit is called with an empty client ID and its outcome is
    // shown, without opening any window.
    if (!testInView()) {
        ShowOutcome(StartTestEdit(dm_, prompter_, appClock(), settings_, {}), prompter_);
        return;
    }
    {
        EntryScope scope(form_.buttonPanel);
        const EntryRequest request = requestFor(EntryMode::Change);
        settings_.CallerMode = QStringLiteral("B");
        settings_.CurrentClientId = request.clientId;
        // StartTestEdit runs under the arrow cursor, since it is handed the prompter. The wait
        // cursor returns before its outcome is checked.
        EntryScope::idle();
        const ActionOutcome opened =
            StartTestEdit(dm_, prompter_, appClock(), settings_, request.clientId);
        EntryScope::busy();
        if (!ShowOutcome(opened, prompter_))
            return;
        settings_.CurrentClientName = request.clientName;
        TFrmTeAddC window(request, dm_, settings_, prompter_, this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
        EndRecordEdit(dm_.TableTest);
    }
    afterTestEntry();
}

void TFrmDataIn::BtnDelClick() {
    showPrintPanel(false);
    // On the Client page the client under the grid's cursor is deleted, and the grid and pages
    // then follow whatever row is left current.
    if (onClientPage()) {
        if (!dm_.TableClient.isOpen())
            return;
        ShowOutcome(DeleteClient(dm_, prompter_, appClock()), prompter_);
        form_.clientGrid->showCurrentRecord();
        clientRowChanged();
    } else {
        deleteTest();
    }
}

void TFrmDataIn::deleteTest() {
    if (!dm_.TableTest.isOpen())
        return;
    // The outcome is shown only after the grid and the test pages are refreshed, so the display
    // already reflects the deletion when the message appears.
    const ActionOutcome outcome = DeleteTest(dm_, prompter_, appClock(), settings_);
    form_.testGrid->showCurrentRecord();
    testRowChanged();
    ShowOutcome(outcome, prompter_);
}

// The print panel takes the place of the buttons while it is open.
void TFrmDataIn::showPrintPanel(bool shown) {
    // Does nothing until the print panel exists.
    if (!printPanel_)
        return;
    printPanel_->setVisible(shown);
    form_.buttonPanel->setVisible(!shown);
}

void TFrmDataIn::BtnPrintClick() {
    // The panel is preset before it is shown.
    printPanel_->preset();
    showPrintPanel(true);
}

void TFrmDataIn::printReport(int which) {
    // The panel goes before the report runs, whatever its destination.
    showPrintPanel(false);
    // which is 0 for the audiogram, 1 for the loss report and 2 for the report card, as wired in
    // connectControls. The callback refreshes the test grid and the test pages.
    PrintClientPanelReport(static_cast<PanelReport>(which), *printPanel_, dm_.TableClient,
                           dm_.TableTest, onClientPage(), settings_, prompter_, this, [this] {
                               form_.testGrid->showCurrentRecord();
                               testRowChanged();
                           });
}

// --- opening and closing -----------------------------------------------------------------

void TFrmDataIn::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show does this: it applies the Name order in full, including the index
    // switch, and puts focus on the surname search box.
    if (activated_)
        return;
    activated_ = true;
    setOrderChoice(QStringLiteral("Name"));
    showTagIndicators();
    showVerdicts();
    form_.surnameSearch->setFocus();
}

// Escape closes the tag panel when it is open, and otherwise nothing: the window ends only
// through "Exit" or its close box.
void TFrmDataIn::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape is swallowed. Escape with any modifier, and every other key, goes to
    // QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (tagPanelOpen_)
            closeTagPanel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmDataIn::closeEvent(QCloseEvent* event) {
    // Both this route and done call closeWindow, and the closed_ flag makes the second call do
    // nothing.
    closeWindow();
    QDialog::closeEvent(event);
}

void TFrmDataIn::done(int result) {
    closeWindow();
    QDialog::done(result);
}

void TFrmDataIn::closeWindow() {
    if (closed_)
        return;
    // tagPanelOpen_ is cleared here, and its old value is passed to KeepClientWindowState as
    // tagsPending. The current tabs are stored for the next window, and the position and size are
    // saved only when there is a workstation settings file path.
    closed_ = true;
    dm_.ShowClientTypeName = false;
    const bool tagsPending = std::exchange(tagPanelOpen_, false);
    KeepClientWindowState(dm_, prompter_, appClock(), settings_, tagsPending);
    g_page = form_.pages->currentIndex();
    g_subPage = form_.testPages->currentIndex();
    if (!settings_.WorkstationIniPath.isEmpty()) {
        SaveWindowPosition(settings_.WorkstationIniPath, kWindowKey, pos());
        SaveWindowSize(settings_.WorkstationIniPath, kWindowKey, size());
    }
}

void RegisterDataEntryWindow(Settings& settings, Prompter& prompter) {
    // The factory does nothing when DM is null. The caller position is the parent's position, or
    // else CallerLeft and CallerTop from the settings, and the window opens modally in View mode
    // with an empty client ID and name.
    RegisterWindow(QStringLiteral("DataEntry"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        const QPoint caller =
            parent ? parent->pos() : QPoint(settings.CallerLeft, settings.CallerTop);
        TFrmDataIn window({EntryMode::View, {}, {}, caller}, *DM, settings, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
