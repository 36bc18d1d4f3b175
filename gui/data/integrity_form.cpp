/*
 * Builds the "Data Integrity Check" page into a host widget and keeps pointers to the controls a
 * window drives. Small helpers create wrapped texts, hidden tick marks, named buttons, 0..1000
 * gauges and count labels. step() makes a titled panel and hands its text column back through a
 * reference. build() stacks a heading, the Re-Index, Backup and Integrity Check steps, a hidden
 * Purge panel, a hidden "No Errors" panel, a hidden file list and the Exit button. Any later
 * showing, hiding or enabling is left to the window that uses the form.
 */
#include "gui/data/integrity_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

QLabel* text(QWidget* host, const QString& content) {
    // Word wrap lets the long instructions fold to the panel width instead of widening the dialog.
    auto* label = new QLabel(content, host);
    label->setWordWrap(true);
    return label;
}

// A tick is the style's apply icon at 24 by 24 pixels, created hidden until its step is done.
QLabel* tick(QWidget* host, const char* name) {
    auto* label = new QLabel(host);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(host->style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24));
    label->hide();
    return label;
}

QPushButton* button(QWidget* host, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, host);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QProgressBar* gauge(QWidget* host, const char* name) {
    auto* bar = new QProgressBar(host);
    bar->setObjectName(QString::fromLatin1(name));
    // A thousand steps give a finer bar than percent; the window feeds it per-mille values.
    bar->setRange(0, 1000);
    bar->setValue(0);
    return bar;
}

QLabel* count(QWidget* host, const char* name) {
    auto* label = new QLabel(QStringLiteral("0"), host);
    label->setObjectName(QString::fromLatin1(name));
    // Room for seven zeros keeps the column from growing wider as the counts rise.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    return label;
}

// A step panel: its texts on the left, its button and tick on the right.
QGroupBox* step(QWidget* host, const QString& title, QVBoxLayout*& texts, QPushButton* action,
                QLabel* done) {
    auto* panel = new QGroupBox(title, host);
    auto* row = new QHBoxLayout(panel);
    // The new text column replaces what the caller held in texts, so every later add to texts
    // lands in this panel; the caller must fill one step before it makes the next.
    texts = new QVBoxLayout;
    row->addLayout(texts, 1);
    // The tick sits left of the button, both centred against the texts, and the texts take the
    // spare width.
    row->addWidget(done, 0, Qt::AlignVCenter);
    row->addWidget(action, 0, Qt::AlignVCenter);
    return panel;
}

} // namespace

void IntegrityForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);

    auto* heading = new QGroupBox(host);
    heading->setObjectName(QStringLiteral("PanelHeading"));
    auto* headingLayout = new QVBoxLayout(heading);
    auto* title = new QLabel(QStringLiteral("Data Integrity Check"), heading);
    // big is reused below for the "No Errors" text.
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    headingLayout->addWidget(title);
    headingLayout->addWidget(
        text(heading, QStringLiteral("This process will mark the orphan Tests for deletion. ")));
    headingLayout->addWidget(
        text(heading, QStringLiteral("Tests left behind when their Employee was deleted are "
                                     "called orphans.")));
    headingLayout->addWidget(
        text(heading, QStringLiteral("You will then have to purge the deleted from your system, "
                                     "as they would affect your accounts.")));
    layout->addWidget(heading);

    // Each step() call resets texts, and everything added to it until the next call belongs to
    // that step.
    QVBoxLayout* texts = nullptr;
    reindex = button(host, "BtnReindex", QStringLiteral("Re Index"));
    reindexTick = tick(host, "TickReindex");
    layout->addWidget(step(host, QStringLiteral("Re-Index"), texts, reindex, reindexTick));
    texts->addWidget(text(host, QStringLiteral("Re-Indexing is required to make sure the process "
                                               "hap.pens smoothly")));
    texts->addWidget(
        text(host, QStringLiteral("Close all other copies of the program before starting")));

    backup = button(host, "BtnBackup", QStringLiteral("Backup"));
    backupTick = tick(host, "TickBackup");
    layout->addWidget(step(host, QStringLiteral("Backup"), texts, backup, backupTick));
    texts->addWidget(text(host, QStringLiteral("The data is backed up to the backup folder of "
                                               "the preferences. It can be restored with the "
                                               "Restore item of the Utility menu (use "
                                               "\"Advanced\" to choose another folder).")));
    // The gauges sit in the Backup step's column, below its text; column 1 stretches so the bars
    // take the width.
    auto* gauges = new QGridLayout;
    thisFileLabel = new QLabel(QStringLiteral("This File"), host);
    thisFile = gauge(host, "GaugeFile");
    totalLabel = new QLabel(QStringLiteral("Total"), host);
    totalLabel->setObjectName(QStringLiteral("LblTotal"));
    total = gauge(host, "GaugeTotal");
    gauges->addWidget(thisFileLabel, 0, 0);
    gauges->addWidget(thisFile, 0, 1);
    gauges->addWidget(totalLabel, 1, 0);
    gauges->addWidget(total, 1, 1);
    gauges->setColumnStretch(1, 1);
    texts->addLayout(gauges);

    start = button(host, "BtnStart", QStringLiteral("Start"));
    checkTick = tick(host, "TickCheck");
    layout->addWidget(step(host, QStringLiteral("Integrity Check"), texts, start, checkTick));
    auto* counts = new QGridLayout;
    clientErrors = count(host, "LblClientErrors");
    clientLockErrors = count(host, "LblClientLockErrors");
    clientLockCaption = new QLabel(QStringLiteral("Lock error:"), host);
    clientGauge = gauge(host, "GaugeClients");
    testErrors = count(host, "LblTestErrors");
    testLockErrors = count(host, "LblTestLockErrors");
    testLockCaption = new QLabel(QStringLiteral("Lock error:"), host);
    testGauge = gauge(host, "GaugeTests");
    // Each pass lays out one grid row of six columns: name, "Errors:", error count, lock caption,
    // lock count and gauge. Row 0 is Clients and row 1 is Tests.
    int row = 0;
    // The tuples hold pointers, so binding them by value still places the members' own widgets.
    for (auto [caption, errors, lockCaption, lockErrors, bar] :
         {std::make_tuple(QStringLiteral("Clients"), clientErrors, clientLockCaption,
                          clientLockErrors, clientGauge),
          std::make_tuple(QStringLiteral("Tests"), testErrors, testLockCaption, testLockErrors,
                          testGauge)}) {
        counts->addWidget(new QLabel(caption, host), row, 0);
        counts->addWidget(new QLabel(QStringLiteral("Errors:"), host), row, 1);
        counts->addWidget(errors, row, 2);
        counts->addWidget(lockCaption, row, 3);
        counts->addWidget(lockErrors, row, 4);
        counts->addWidget(bar, row, 5);
        ++row;
    }
    // Only the gauge column stretches, so the counts keep their width.
    counts->setColumnStretch(5, 1);
    texts->addLayout(counts);
    orphanCaption = new QLabel(QStringLiteral("Orphan tests to remove from your system"), host);
    orphanCaption->setObjectName(QStringLiteral("LblOrphans"));
    // The orphan caption starts hidden.
    orphanCaption->hide();
    texts->addWidget(orphanCaption);

    purge = button(host, "BtnPurge", QStringLiteral("Purge"));
    purgeTick = tick(host, "TickPurge");
    // The Purge panel has no title; its texts are added below before it is hidden and placed.
    purgePanel = step(host, QString(), texts, purge, purgeTick);
    purgePanel->setObjectName(QStringLiteral("PanelPurge"));
    texts->addWidget(text(host, QStringLiteral("Errors have been found,   you MUST Purge the "
                                               "Deleted at some point to permanently fix the "
                                               "errors")));
    texts->addWidget(text(host, QStringLiteral("You do not have to purge now,   you may want to "
                                               "check that your data is OK first.")));
    purgePanel->hide();
    layout->addWidget(purgePanel);

    noErrorsPanel = new QGroupBox(host);
    noErrorsPanel->setObjectName(QStringLiteral("PanelNoErrors"));
    auto* noErrors = new QHBoxLayout(noErrorsPanel);
    auto* noErrorsText = new QLabel(QStringLiteral("No Errors"), noErrorsPanel);
    noErrorsText->setFont(big);
    noErrors->addWidget(noErrorsText, 0, Qt::AlignCenter);
    // The panel is laid out now but stays hidden.
    noErrorsPanel->hide();
    layout->addWidget(noErrorsPanel);

    files = new QListWidget(host);
    files->setObjectName(QStringLiteral("ListFiles"));
    files->hide();
    // When shown, the file list takes the spare height with stretch factor 1.
    layout->addWidget(files, 1);
    layout->addStretch(); // the room of the hidden file list

    auto* bottom = new QHBoxLayout;
    // The ampersand makes Alt+X press Exit.
    exit = button(host, "BtnExit", QStringLiteral("E&xit   "));
    bottom->addStretch();
    // The stretch before the button pushes Exit to the right edge.
    bottom->addWidget(exit);
    layout->addLayout(bottom);
}

} // namespace zentora::gui
