/*
 * Builds and drives the re-index dialog. The constructor lays out a grid with one row per table
 * code, in ReindexGridOrder, plus index and purge tick columns, and prepareForm shapes it by
 * utility mode. On the first show, activate runs after the event loop turns, sets the ticks for
 * the mode and, in modes R and S, starts the run at once. StartProcess turns the ticks into two
 * code sets and hands them to a Reindexer, which reports back through the ReindexObserver methods
 * here. Tables are closed in prepareForm except in mode R, and done reopens them.
 */
#include "gui/data/reindex_window.h"

#include "gui/data/form_helpers.h"
#include "gui/data/window_placement.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Grid column of the index ticks; column 0 holds the table caption.
constexpr int kIndexColumn = 1;
constexpr int kPurgeColumn = 2;

} // namespace

TFrmReindex::TFrmReindex(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), dm_(dm), prompter_(prompter),
      utilityMode_(settings.UtilityMode.trimmed()), callerMode_(settings.CallerMode.trimmed()) {
    setObjectName(QStringLiteral("FrmReindex"));
    setWindowTitle(QStringLiteral("Re-Index files"));
    setModal(true);
    SetPanelColour(this, settings_.SchemeFormColour);

    auto* layout = new QVBoxLayout(this);
    indexText_ = new QLabel(QStringLiteral("Indexes control the display order of the data. "
                                           "Sometimes they get damaged and need to be rebuilt."),
                            this);
    purgeText_ = new QLabel(QStringLiteral("Deleted Employees and Tests are displayed in blue. "
                                           "They can be permanently purged from the system here."),
                            this);
    modeText_ = new QLabel(this);
    for (QLabel* l : {indexText_, purgeText_, modeText_}) {
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    modeText_->hide();

    auto* warning = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* warningText =
        new QLabel(QStringLiteral("*** Warning ***     : If you are on a network, all other users  "
                                  "must exit the Program before you can start Re-Indexing or "
                                  "Purging the deleted."),
                   this);
    warningText->setWordWrap(true);
    warning->addWidget(icon);
    warning->addWidget(warningText, 1);
    layout->addLayout(warning);

    for (TableId id : ReindexGridOrder())
        codes_ << TableSpecFor(id).code;
    grid_ = new QTableWidget(static_cast<int>(codes_.size()), 3, this);
    grid_->setObjectName(QStringLiteral("GridTables"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("File Group"), QStringLiteral("Index"), QStringLiteral("Purge Deleted")});
    grid_->verticalHeader()->hide();
    for (int row = 0; row < codes_.size(); ++row) {
        auto* caption = new QTableWidgetItem(TableSpecForCode(codes_[row])->caption);
        // Captions can't be selected or edited; only the tick cells are user-checkable.
        caption->setFlags(Qt::ItemIsEnabled);
        grid_->setItem(row, 0, caption);
        for (int column : {kIndexColumn, kPurgeColumn}) {
            auto* tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
            grid_->setItem(row, column, tick);
        }
    }
    grid_->resizeColumnsToContents();
    grid_->resizeRowsToContents();
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Every table's row is shown: the list is short and a hidden row could not be ticked
    // knowingly.
    int gridHeight = grid_->horizontalHeader()->sizeHint().height() + 2 * grid_->frameWidth();
    for (int row = 0; row < grid_->rowCount(); ++row)
        gridHeight += grid_->rowHeight(row);
    grid_->setMinimumHeight(gridHeight);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(grid_);

    purgeAll_ = new QCheckBox(QStringLiteral("Purge all deleted"), this);
    purgeAll_->setObjectName(QStringLiteral("CbPurgeAll"));
    connect(purgeAll_, &QCheckBox::toggled, this, &TFrmReindex::purgeAllToggled);
    layout->addWidget(purgeAll_);

    auto* progress = new QGroupBox(QStringLiteral(" Progress "), this);
    auto* pg = new QGridLayout(progress);
    group_ = new QLabel(progress);
    file_ = new QLabel(progress);
    step_ = new QLabel(progress);
    status_ = new QLabel(progress);
    status_->setObjectName(QStringLiteral("LblStatus"));
    fileBar_ = new QProgressBar(progress);
    runBar_ = new QProgressBar(progress);
    // The run gauge starts out ranged over the count of index variables; runGauge later resets the
    // range from the Reindexer's totals.
    runBar_->setRange(0, static_cast<int>(LoadIndexVar().size()));
    runBar_->setValue(0);
    pg->addWidget(new QLabel(QStringLiteral("Group :"), progress), 0, 0);
    pg->addWidget(group_, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("File :"), progress), 1, 0);
    pg->addWidget(file_, 1, 1);
    pg->addWidget(step_, 2, 0, 1, 2);
    pg->addWidget(fileBar_, 3, 0, 1, 2);
    pg->addWidget(runBar_, 4, 0, 1, 2);
    pg->addWidget(status_, 5, 0, 1, 2);
    // The file gauge stays hidden until fileGauge gets a positive total.
    fileBar_->hide();
    layout->addWidget(progress);

    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton(QStringLiteral("&Start"), this);
    start_->setObjectName(QStringLiteral("BtnStart"));
    close_ = new QPushButton(QStringLiteral("&Continue"), this);
    close_->setObjectName(QStringLiteral("BtnContinue"));
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, &TFrmReindex::StartProcess);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    prepareForm();
    adjustSize();
    // Centres the dialog on a fixed reference rectangle. Its right edge is 641 and its bottom 443,
    // so center() is (325, 226). Subtracting the dialog's own centre gives the top-left corner,
    // and PlaceWindow then pulls the window fully onto a screen.
    const QRect reference(10, 10, 632, 434);
    PlaceWindow(this, reference.center() - rect().center());
}

TFrmReindex::~TFrmReindex() = default;

void TFrmReindex::prepareForm() {
    // Mode R hides the buttons and explanatory texts and returns before the tables are closed or
    // the status text is set.
    if (utilityMode_ == u"R") {
        close_->setText(QStringLiteral("&More"));
        for (QWidget* w : {static_cast<QWidget*>(start_), static_cast<QWidget*>(close_),
                           static_cast<QWidget*>(indexText_), static_cast<QWidget*>(purgeText_)})
            w->hide();
        modeText_->setText(QStringLiteral("Some indexes are missing and need to be re-built"));
        modeText_->show();
        return;
    }
    close_->setText(QStringLiteral("&Close"));
    // Tables are closed here, before the user can start, and tablesClosed_ makes done reopen them
    // exactly once.
    dm_.mCloseDbf();
    tablesClosed_ = true;
    status_->setText(QStringLiteral("press Start to commence"));
    // Mode S hides Close until StartProcess shows it again after the run.
    if (utilityMode_ == u"S") {
        for (QWidget* w : {static_cast<QWidget*>(close_), static_cast<QWidget*>(indexText_),
                           static_cast<QWidget*>(purgeText_)})
            w->hide();
        modeText_->setText(QStringLiteral("Data has changed. Indexes need to be re-built"));
        modeText_->show();
    }
}

void TFrmReindex::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // activated_ limits this to the first show. The zero-delay timer lets the dialog appear before
    // activate blocks in a run.
    if (!activated_) {
        activated_ = true;
        QTimer::singleShot(0, this, &TFrmReindex::activate);
    }
}

void TFrmReindex::activate() {
    if (utilityMode_ == u"R") {
        setWindowTitle(QStringLiteral("Generating Index files"));
        purgeAll_->setChecked(false);
        purgeAll_->hide();
        grid_->setColumnHidden(kPurgeColumn, true);
        grid_->setEnabled(false);
        for (const auto& code : codes_) {
            // Only the table named by RebuildTableCode, trimmed, is ticked, so the run rebuilds
            // that one table.
            setIndexTicked(code, code == settings_.RebuildTableCode.trimmed());
            setPurgeTicked(code, false);
        }
        StartProcess();
        // The dialog closes itself once the run is over; mode R shows no button to close it.
        QTimer::singleShot(0, this, &QDialog::accept);
        return;
    }
    if (utilityMode_ == u"S") {
        grid_->setEnabled(false);
        setWindowTitle(QStringLiteral("Re-Index files"));
        grid_->setColumnHidden(kPurgeColumn, true);
        purgeAll_->hide();
        for (const auto& code : codes_) {
            setIndexTicked(code, true);
            setPurgeTicked(code, false);
        }
        StartProcess();
        return;
    }
    for (const auto& code : codes_) {
        setIndexTicked(code, true);
        setPurgeTicked(code, false);
    }
    // Caller mode D shows the purge column with every table ticked for both purge and index.
    if (callerMode_ == u"D") {
        setWindowTitle(QStringLiteral("Purge deleted records"));
        purgeAll_->show();
        purgeAll_->setChecked(true);
        purgeAllToggled(true);
    } else {
        setWindowTitle(QStringLiteral("Re-Index files"));
        purgeAll_->hide();
        purgeText_->hide();
        grid_->setColumnHidden(kPurgeColumn, true);
    }
}

void TFrmReindex::purgeAllToggled(bool on) {
    for (const auto& code : codes_) {
        setPurgeTicked(code, on);
        // The index tick is set whether purge is turned on or off, so unticking purge-all still
        // leaves every table to be re-indexed.
        setIndexTicked(code, true);
    }
}

bool TFrmReindex::indexTicked(const QString& code) const {
    const int row = static_cast<int>(codes_.indexOf(code));
    // Unknown codes read as unticked; row numbers follow codes_, which was filled in grid order.
    return row >= 0 && grid_->item(row, kIndexColumn)->checkState() == Qt::Checked;
}

bool TFrmReindex::purgeTicked(const QString& code) const {
    const int row = static_cast<int>(codes_.indexOf(code));
    return row >= 0 && grid_->item(row, kPurgeColumn)->checkState() == Qt::Checked;
}

void TFrmReindex::setIndexTicked(const QString& code, bool ticked) {
    const int row = static_cast<int>(codes_.indexOf(code));
    // Unknown codes are ignored.
    if (row >= 0)
        grid_->item(row, kIndexColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TFrmReindex::setPurgeTicked(const QString& code, bool ticked) {
    const int row = static_cast<int>(codes_.indexOf(code));
    if (row >= 0)
        grid_->item(row, kPurgeColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QString TFrmReindex::statusText() const {
    return status_->text();
}

int TFrmReindex::runGaugeValue() const {
    return runBar_->value();
}

void TFrmReindex::StartProcess() {
    clearLabels();
    close_->hide();
    steps_.clear();
    QSet<QString> indexCodes, purgeCodes;
    for (const auto& code : codes_) {
        if (indexTicked(code))
            indexCodes.insert(code);
        // A hidden purge column drops any purge ticks left in it, so modes without the column
        // never purge.
        if (purgeTicked(code) && !grid_->isColumnHidden(kPurgeColumn))
            purgeCodes.insert(code);
    }
    Reindexer::Outcome outcome;
    {
        // WaitCursor lives only in this block, so the normal cursor is back before the outcome is
        // handled.
        WaitCursor wait;
        // Start is disabled for the run and re-enabled only when nothing was selected.
        start_->setEnabled(false);
        Reindexer reindexer(settings_.DataFolder, dm_.xTable, *this);
        outcome = reindexer.StartProcess(indexCodes, purgeCodes);
    }
    // With nothing ticked, the form goes back to how it was, so the user can choose again.
    if (outcome == Reindexer::Outcome::NothingSelected) {
        start_->setEnabled(true);
        if (utilityMode_ != u"R")
            close_->show();
        return;
    }
    purgeAll_->hide();
    // Caller mode D forces the run gauge to full after the run.
    if (callerMode_ == u"D")
        runBar_->setValue(runBar_->maximum());
    if (utilityMode_ != u"R") {
        close_->show();
        close_->setFocus();
    }
}

void TFrmReindex::done(int result) {
    WaitCursor wait;
    if (tablesClosed_) {
        tablesClosed_ = false;
        // Tables are reopened before the dialog closes, however it closes. The flag is cleared
        // first, so a second done does not open them twice.
        dm_.mOpenDbf();
    }
    QDialog::done(result);
}

void TFrmReindex::showGroup(const QString& code) {
    group_->setText(code);
    KeepResponsive();
}

void TFrmReindex::showFile(const QString& file) {
    file_->setText(file);
    KeepResponsive();
}

void TFrmReindex::showStep(const QString& label) {
    step_->setText(label);
    // Every step label is also recorded for stepsShown.
    steps_ << label;
    KeepResponsive();
}

void TFrmReindex::showStatus(const QString& text) {
    status_->setText(text);
    KeepResponsive();
}

void TFrmReindex::fileGauge(qint64 done, qint64 total) {
    if (total <= 0) {
        fileBar_->hide();
        return;
    }
    fileBar_->show();
    fileBar_->setRange(0, 1000);
    // Scaled to 0..1000 so large byte counts fit an int: done 3,000,000 of total 8,000,000 gives
    // 375.
    fileBar_->setValue(static_cast<int>(done * 1000 / total));
    KeepResponsive();
}

void TFrmReindex::runGauge(int done, int total) {
    runBar_->setRange(0, total);
    runBar_->setValue(done);
    KeepResponsive();
}

void TFrmReindex::clearLabels() {
    group_->clear();
    file_->clear();
    step_->clear();
}

void TFrmReindex::message(const QString& text) {
    prompter_.inform(text);
}

void CheckIndex(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent) {
    // One modal dialog is shown per table needing indexes. Each pass first sets mode R and the
    // table code in Settings, which the constructor reads. UtilityMode stays R after any rebuild.
    for (const auto& code : TablesNeedingIndexes(settings.DataFolder)) {
        settings.UtilityMode = QStringLiteral("R");
        settings.RebuildTableCode = code;
        TFrmReindex window(settings, dm, prompter, parent);
        window.exec();
    }
}

} // namespace zentora::gui
