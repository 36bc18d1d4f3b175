/*
 * Builds the client browser's widget tree into a host and keeps each widget in the form's public
 * pointers for the window to fill and wire. build() puts the top panel over a vertical splitter.
 * The splitter's upper pane holds the client grid beside a stacked right-hand area, and its lower
 * pane holds the test grid. Each build helper creates one area and assigns its pointers as it
 * goes. The stack's pages are added as search panel, tag panel, status panel, so the search panel
 * is the first page shown. Nothing here connects signals or sets colours.
 */
#include "gui/clients/client_browse_form.h"

#include "gui/data/data_grid.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Buttons are not auto-default, so focus landing on one does not make it the dialog's default for
// Enter.
QPushButton* Button(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QFrame* Panel(const char* name) {
    auto* panel = new QFrame;
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

// An indicator is a label that takes clicks (the window listens for them).
QLabel* Indicator(const char* name) {
    // A least width of 18 average characters keeps the indicator the same size whether its text is
    // empty or a long name.
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 18);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAutoFillBackground(true);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

void ClientBrowseForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildTopPanel());

    auto* middle = new QWidget;
    auto* middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    clientGrid = new DataGrid;
    clientGrid->setObjectName(QStringLiteral("DBGridClient"));
    clientGrid->setAccessibleName(QStringLiteral("Employees"));
    middleLayout->addWidget(clientGrid, 1);
    middleLayout->addWidget(buildRightPanel());

    // The client area gets three parts of spare height to the test area's one, and neither pane
    // can be dragged shut.
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("SplitterBrowse"));
    split->setChildrenCollapsible(false);
    split->addWidget(middle);
    split->addWidget(buildBottomPanel());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
}

QWidget* ClientBrowseForm::buildTopPanel() {
    topPanel = Panel("PanelTop");
    topPanel->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(topPanel);
    row->setContentsMargins(4, 2, 4, 2);
    tagIndicator = Indicator("PanelTagIndicator");
    statusIndicator = Indicator("PanelStatusIndicator");
    row->addWidget(tagIndicator, 0, Qt::AlignTop);
    row->addWidget(statusIndicator, 0, Qt::AlignTop);
    row->addStretch(1);
    // An empty slot that the window later fills with its print panel; the stretch before it pushes
    // it to the right.
    printSlot = new QVBoxLayout;
    printSlot->setContentsMargins(0, 0, 0, 0);
    row->addLayout(printSlot);
    return topPanel;
}

QWidget* ClientBrowseForm::buildRightPanel() {
    rightStack = new QStackedWidget;
    rightStack->setObjectName(QStringLiteral("StackRight"));

    rightPanel = Panel("PanelRight");
    rightPanel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(rightPanel);
    auto* search = new QGridLayout;
    auto* surnameLabel = new QLabel(QStringLiteral("Surname"));
    surnameSearch = new QLineEdit;
    surnameSearch->setObjectName(QStringLiteral("EditSurname"));
    surnameLabel->setBuddy(surnameSearch);
    auto* nameLabel = new QLabel(QStringLiteral("Name"));
    nameSearch = new QLineEdit;
    nameSearch->setObjectName(QStringLiteral("EditName"));
    nameLabel->setBuddy(nameSearch);
    // Both search boxes share one least width: 20 average characters plus 12 pixels.
    const int boxWidth = surnameSearch->fontMetrics().averageCharWidth() * 20 + 12;
    surnameSearch->setMinimumWidth(boxWidth);
    nameSearch->setMinimumWidth(boxWidth);
    search->addWidget(surnameLabel, 0, 0);
    search->addWidget(surnameSearch, 0, 1);
    search->addWidget(nameLabel, 1, 0);
    search->addWidget(nameSearch, 1, 1);
    column->addLayout(search);
    // The label is hidden until a search fails.
    notFound = new QLabel(QStringLiteral("Not Found"));
    notFound->setObjectName(QStringLiteral("LabelNotFound"));
    notFound->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    notFound->hide();
    column->addWidget(notFound);
    searchButton = Button("BtnSearch", "&Search ");
    viewClient = Button("BtnViewClient", "&View");
    tagButton = Button("BtnTag", "&Tag ");
    statusButton = Button("BtnStatus", "&Status");
    del = Button("BtnDel", "&Del / Undel");
    print = Button("BtnPrint", "&Print  ");
    exitButton = Button("BtnExit", "E&xit");
    // The action buttons stack at the top, and the stretch below them pushes Exit to the bottom of
    // the panel.
    for (QPushButton* b : {searchButton, viewClient, tagButton, statusButton, del, print})
        column->addWidget(b);
    column->addStretch(1);
    column->addWidget(exitButton);
    rightStack->addWidget(rightPanel);

    // buildChoicePanel writes the new combo box and close button through its reference parameters,
    // here into tag and tagClose, then status and statusClose.
    tagPanel = buildChoicePanel("PanelTag", "Select a Tag", tag, "cboTag", tagClose, "BtnTagClose");
    statusPanel = buildChoicePanel("PanelStatus", "Select a Status", status, "cboStatus",
                                   statusClose, "BtnStatusClose");
    rightStack->addWidget(tagPanel);
    rightStack->addWidget(statusPanel);
    return rightStack;
}

QFrame* ClientBrowseForm::buildChoicePanel(const char* name, const char* text, QComboBox*& combo,
                                           const char* comboName, QPushButton*& close,
                                           const char* closeName) {
    QFrame* panel = Panel(name);
    panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panel);
    auto* caption = new QLabel(QString::fromLatin1(text));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    column->addWidget(caption);
    combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(comboName));
    // The combo box widens to fit its longest item.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The bold caption is made the combo box's buddy, tying the label to it.
    caption->setBuddy(combo);
    column->addWidget(combo);
    close = Button(closeName, "&Close");
    column->addWidget(close);
    column->addStretch(1);
    return panel;
}

QWidget* ClientBrowseForm::buildBottomPanel() {
    bottomPanel = Panel("PanelBottom");
    bottomPanel->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(bottomPanel);
    row->setContentsMargins(4, 4, 4, 4);
    testGrid = new DataGrid;
    testGrid->setObjectName(QStringLiteral("DbGridTest"));
    testGrid->setAccessibleName(QStringLiteral("Tests"));
    row->addWidget(testGrid, 1);
    auto* column = new QVBoxLayout;
    viewTest = Button("BtnViewTest", "&View");
    column->addWidget(viewTest);
    column->addStretch(1);
    row->addLayout(column);
    return bottomPanel;
}

} // namespace zentora::gui
