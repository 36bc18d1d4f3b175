/*
 * Lays out the backup dialog's widgets from top to bottom in one vertical layout: a warning row
 * with an icon, three notes, two check boxes, the file list, a grid of progress gauges with their
 * labels, and a row of buttons. Every pointer in the form is filled here, with host as the parent.
 * The form starts with its progress parts hidden, and showProgress shows the file list, both
 * gauges and their labels together. The file-name label stays visible throughout, and the window
 * clears it instead.
 */
#include "gui/data/backup_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Word wrap lets long notes break within the dialog's width instead of widening it.
QLabel* wrappedLabel(QWidget* host, const char* name, const QString& text = {}) {
    auto* label = new QLabel(text, host);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QProgressBar* gauge(QWidget* host, const char* name) {
    auto* bar = new QProgressBar(host);
    bar->setObjectName(QString::fromLatin1(name));
    // The range runs from 0 to 1000, so callers pass per-mille values. For example, a value of 375
    // shows 37.5 percent.
    bar->setRange(0, 1000);
    bar->setValue(0);
    return bar;
}

} // namespace

void BackupForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);

    auto* warningRow = new QHBoxLayout;
    auto* icon = new QLabel(host);
    // The icon is the current style's standard warning icon, drawn at 32 by 32 pixels.
    icon->setPixmap(host->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    warning = wrappedLabel(host, "LblWarning",
                           QStringLiteral("*** Warning ***     : If you are on a network, all "
                                          "other users  must exit the Program before you can "
                                          "start the Backup or Restore procedure."));
    warningRow->addWidget(icon, 0, Qt::AlignTop);
    // A stretch factor of 1 gives the warning text all the spare width, while the icon stays its
    // own size and sits at the top.
    warningRow->addWidget(warning, 1);
    layout->addLayout(warningRow);

    disksNote = wrappedLabel(
        host, "LblDisks",
        QStringLiteral("If more than one disk is required, make sure to number the disks"));
    directionNote = wrappedLabel(host, "LblDirection");
    destination = wrappedLabel(host, "LblDestination");
    // A copy of the label's own font is made bold, so only the weight changes from the style's
    // default.
    QFont bold = destination->font();
    bold.setBold(true);
    destination->setFont(bold);
    layout->addWidget(disksNote);
    layout->addWidget(directionNote);
    layout->addWidget(destination);

    split = new QCheckBox(QStringLiteral("Split into pieces that fit on disks (1.44 MB)"), host);
    split->setObjectName(QStringLiteral("CbSplit"));
    protect = new QCheckBox(QStringLiteral("Protect the backup with a password"), host);
    protect->setObjectName(QStringLiteral("CbPassword"));
    layout->addWidget(split);
    layout->addWidget(protect);

    files = new QListWidget(host);
    files->setObjectName(QStringLiteral("ListFiles"));
    // A stretch factor of 1 makes the list take the extra height when the dialog grows.
    layout->addWidget(files, 1);
    // Takes the room of the file list while it is hidden, so the texts stay together.
    layout->addStretch();

    auto* progress = new QGridLayout;
    thisFileLabel = new QLabel(QStringLiteral("This File"), host);
    thisFileLabel->setObjectName(QStringLiteral("LblThisFile"));
    thisFile = gauge(host, "GaugeFile");
    totalLabel = new QLabel(QStringLiteral("Total"), host);
    totalLabel->setObjectName(QStringLiteral("LblTotal"));
    total = gauge(host, "GaugeTotal");
    fileName = new QLabel(host);
    fileName->setObjectName(QStringLiteral("LblFileName"));
    progress->addWidget(thisFileLabel, 0, 0);
    progress->addWidget(thisFile, 0, 1);
    progress->addWidget(totalLabel, 1, 0);
    progress->addWidget(total, 1, 1);
    // The file name spans both grid columns, below the two gauges.
    progress->addWidget(fileName, 2, 0, 1, 2);
    // Only the gauge column stretches, so the two labels stay as narrow as their text.
    progress->setColumnStretch(1, 1);
    layout->addLayout(progress);

    auto* buttons = new QHBoxLayout;
    start = new QPushButton(QStringLiteral("Start"), host);
    start->setObjectName(QStringLiteral("BtnStart"));
    advanced = new QPushButton(QStringLiteral("Advanced"), host);
    advanced->setObjectName(QStringLiteral("BtnAdvanced"));
    // The ampersand sets Alt+X as the shortcut key for the button.
    exit = new QPushButton(QStringLiteral("E&xit   "), host);
    exit->setObjectName(QStringLiteral("BtnExit"));
    buttons->addWidget(advanced);
    // The stretch keeps Advanced on the left and pushes Start and Exit to the right.
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    // The dialog opens with only the texts, the check boxes and the buttons showing.
    showProgress(false);
}

void BackupForm::showProgress(bool shown) {
    for (QWidget* w : {static_cast<QWidget*>(files), static_cast<QWidget*>(thisFileLabel),
                       static_cast<QWidget*>(thisFile), static_cast<QWidget*>(totalLabel),
                       static_cast<QWidget*>(total)})
        w->setVisible(shown);
}

} // namespace zentora::gui
