/*
 * Builds the test browser's widgets into a host: a top panel holding the from and to date fields,
 * Search and Reset, and a row of action buttons beside an empty print slot; the test grid, which
 * takes the spare height; and a bottom panel with three exclusive show choices. build fills the
 * struct's pointers, so it must run once before any of them is read. Each widget ends up owned by
 * the host once its layout is installed there.
 */
#include "gui/clients/test_browse_form.h"

#include "gui/clients/browse_common.h"
#include "gui/data/data_grid.h"
#include "gui/data/date_field.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Auto-default is off, so a button does not become the dialog's default when focused, and Enter in
// a date field does not press it.
QPushButton* Button(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QRadioButton* Choice(const char* name, const char* caption) {
    auto* button = new QRadioButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

void TestBrowseForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(4, 4, 4, 4);

    topPanel = new QFrame;
    topPanel->setObjectName(QStringLiteral("PanelTop"));
    topPanel->setFrameShape(QFrame::StyledPanel);
    topPanel->setAutoFillBackground(true);
    auto* top = new QHBoxLayout(topPanel);
    top->setContentsMargins(4, 4, 4, 4);
    auto* dates = new QVBoxLayout;
    auto* fromRow = new QHBoxLayout;
    auto* fromLabel = new QLabel(QStringLiteral("from"));
    from = new DateField;
    from->setObjectName(QStringLiteral("DateFrom"));
    fromLabel->setBuddy(from->lineEdit());
    fromRow->addWidget(fromLabel);
    fromRow->addWidget(from);
    auto* toRow = new QHBoxLayout;
    auto* toLabel = new QLabel(QStringLiteral("to"));
    to = new DateField;
    to->setObjectName(QStringLiteral("DateTo"));
    toLabel->setBuddy(to->lineEdit());
    toRow->addWidget(toLabel);
    toRow->addWidget(to);
    // The two captions line up.
    toLabel->setMinimumWidth(fromLabel->sizeHint().width());
    // Each label's minimum is the other's natural width, so both are as wide as the wider caption
    // and the two date fields start at the same x.
    fromLabel->setMinimumWidth(toLabel->sizeHint().width());
    dates->addLayout(fromRow);
    dates->addLayout(toRow);
    top->addLayout(dates);
    auto* range = new QVBoxLayout;
    search = Button("BtnSearch", "&Search");
    reset = Button("BtnReset", "&Reset");
    range->addWidget(search);
    range->addWidget(reset);
    top->addLayout(range);

    buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("PanelButtons"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    edit = Button("BtnEdit", "Edit  ");
    view = Button("BtnView", "View");
    del = Button("BtnDel", "&Del / Undel");
    print = Button("BtnPrint", "&Print  ");
    exitButton = Button("BtnExit", "E&xit   ");
    reference = ReferenceButton(referenceBothEars, referenceLeftEar, referenceRightEar);
    // The four action buttons and the reference button sit on the left; the stretch pushes Exit to
    // the right edge.
    for (QPushButton* b : {edit, view, del, print, reference})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(exitButton);
    // The button row and the print slot both get stretch 1; the window shows only one of them at a
    // time, so whichever is visible takes the free width.
    top->addWidget(buttons, 1);
    printSlot = new QHBoxLayout;
    printSlot->setContentsMargins(0, 0, 0, 0);
    top->addLayout(printSlot, 1);
    layout->addWidget(topPanel);

    grid = new DataGrid;
    grid->setObjectName(QStringLiteral("DBGridTest"));
    grid->setAccessibleName(QStringLiteral("Tests"));
    layout->addWidget(grid, 1);

    bottomPanel = new QFrame;
    bottomPanel->setObjectName(QStringLiteral("PanelBottom"));
    bottomPanel->setFrameShape(QFrame::StyledPanel);
    bottomPanel->setAutoFillBackground(true);
    auto* bottom = new QHBoxLayout(bottomPanel);
    bottom->setContentsMargins(4, 2, 4, 2);
    show = new QGroupBox(QStringLiteral(" Show "));
    show->setObjectName(QStringLiteral("GroupShow"));
    auto* choices = new QHBoxLayout(show);
    allTests = Choice("rbAllTests", "All Tests");
    normalTests = Choice("rbNormalTests", "Normal tests only");
    abnormalTests = Choice("rbAbnormalTests", "Abnormal tests only");
    // The group makes the three choices mutually exclusive. None is checked here; the window
    // checks All Tests after building.
    auto* group = new QButtonGroup(show);
    for (QRadioButton* b : {allTests, normalTests, abnormalTests}) {
        group->addButton(b);
        choices->addWidget(b);
    }
    bottom->addWidget(show);
    bottom->addStretch(1);
    layout->addWidget(bottomPanel);
}

} // namespace zentora::gui
