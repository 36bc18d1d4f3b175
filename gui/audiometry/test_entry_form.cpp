/*
 * Lays out the test entry window: a header, a tab widget with the hearing test, questions and
 * interpretation pages, and a bottom row with Save and Cancel. build calls one builder per area.
 * Each builder creates its widgets, stores them in the struct's fields and returns the container
 * the caller places. The hearing page in turn builds the two threshold grids and the chart panel.
 * Nothing here fills values or connects signals; the owning window does that afterwards. questions
 * and rightAirRow are appended to, not reset, by the builders.
 */
#include "gui/audiometry/test_entry_form.h"

#include "core/audiometry/test_codes.h"
#include "core/data/schema.h"
#include "gui/audiometry/test_entry_widgets.h"
#include "gui/data/date_field.h"
#include "gui/data/form_helpers.h"
#include "gui/data/window_placement.h"
#include "gui/richtext/rich_text_editor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// One caption per frequency column, read with at(f) in the threshold grid, so the list must hold
// at least kEarFrequencyCount entries.
const QStringList kColumnCaptions = {
    QStringLiteral(".125"), QStringLiteral(".25"), QStringLiteral(".5"), QStringLiteral(".75"),
    QStringLiteral("1"),    QStringLiteral("1.5"), QStringLiteral("2"),  QStringLiteral("3"),
    QStringLiteral("4"),    QStringLiteral("6"),   QStringLiteral("8")};

// A drop-down that lists rows of a lookup table in columns; the first column is the text.
QComboBox* lookupCombo(const QString& name, const QStringList& headers) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    // Text can be typed to search or enter a value, but NoInsert keeps typed text from being added
    // as a new row.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // One model column per header. The model starts with no rows for the window to fill, and it is
    // parented to the combo so it goes with it.
    auto* model = new QStandardItemModel(0, static_cast<int>(headers.size()), combo);
    model->setHorizontalHeaderLabels(headers);
    combo->setModel(model);
    // A table view replaces the default list popup so every column shows, one row per record.
    auto* view = new QTableView(combo);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    combo->setView(view);
    // About 50 average characters wide, so the extra columns fit at any font size.
    view->setMinimumWidth(view->fontMetrics().averageCharWidth() * 50);
    return combo;
}

} // namespace

void TestEntryForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(buildHeader());
    pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("pages"));
    // The trailing spaces in some tab titles are part of the text and widen those tabs.
    pages->addTab(buildHearingPage(), QStringLiteral("Hearing Test    "));
    pages->addTab(buildQuestionsPage(), QStringLiteral("Questions"));
    pages->addTab(buildInterpretationPage(), QStringLiteral(" Interpretation    "));
    contentLayout->addWidget(pages, 1);
    // Save and Cancel stay in view when a high display scale makes the window scroll.
    layout->addWidget(ScrollingContent(content), 1);
    auto* bottom = new QHBoxLayout;
    save = new QPushButton(QStringLiteral("&Save"));
    save->setObjectName(QStringLiteral("saveButton"));
    cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Neither button becomes the default when it takes focus, so Enter in a field does not press
    // Save or Cancel.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
}

QWidget* TestEntryForm::buildHeader() {
    auto* header = new QWidget;
    auto* grid = new QGridLayout(header);
    clientName = new QLabel;
    clientName->setObjectName(QStringLiteral("clientName"));
    QFont bold = clientName->font();
    bold.setBold(true);
    // Bold and two points above the inherited size, so the client's name stands out over the
    // header.
    bold.setPointSize(bold.pointSize() + 2);
    clientName->setFont(bold);
    // Spans all six columns of the label/field pairs below.
    grid->addWidget(clientName, 0, 0, 1, 6);

    date = new DateField;
    date->setObjectName(QStringLiteral("date"));
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    tester = lookupCombo(QStringLiteral("tester"), {QStringLiteral("Name"), QStringLiteral("Title"),
                                                    QStringLiteral("Approval No")});
    age = new QLineEdit;
    age->setObjectName(QStringLiteral("age"));
    // Read-only: the window fills the age, and the user does not type it.
    age->setReadOnly(true);
    age->setMaximumWidth(50);
    site = lookupCombo(QStringLiteral("site"),
                       {QStringLiteral("Site name"), QStringLiteral("Site ID")});
    approval = new QLineEdit;
    approval->setObjectName(QStringLiteral("approval"));
    // The length comes from the schema width of the stored field, so typed text cannot exceed what
    // the Test table holds.
    approval->setMaxLength(CharacterFieldLength(TableId::Test, fields::test::APPRO_NO));
    id = new QLabel;
    id->setObjectName(QStringLiteral("id"));

    grid->addWidget(new QLabel(QStringLiteral("Date")), 1, 0);
    grid->addWidget(date, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tested by")), 1, 2);
    grid->addWidget(tester, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Age")), 1, 4);
    grid->addWidget(age, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Site")), 2, 0);
    grid->addWidget(site, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Approval No")), 2, 2);
    grid->addWidget(approval, 2, 3);
    // The id label takes the last two columns of row 2, beside the approval number.
    grid->addWidget(id, 2, 4, 1, 2);
    return header;
}

// Column 0 holds the row labels, and frequency f sits in column f + 1. Row 0 holds the captions.
QWidget* TestEntryForm::buildThresholdGrid(Conduction conduction) {
    const bool air = conduction == Conduction::Air;
    auto* box = new QGroupBox(air ? QStringLiteral("Air Conduction thresholds")
                                  : QStringLiteral("Bone Conduction thresholds"));
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        // A caption shows only above a frequency that has a box for this conduction.
        if (!HasThresholdBox(conduction, f))
            continue;
        grid->addWidget(new QLabel(kColumnCaptions.at(f)), 0, f + 1, Qt::AlignCenter);
    }
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        // The left ear uses rows 1 and 2 and the right ear rows 3 and 4: thresholds above, mask
        // ticks below.
        const int row = ear == Ear::Left ? 1 : 3;
        auto* label =
            new QLabel(ear == Ear::Left ? QStringLiteral("Left") : QStringLiteral("Right"));
        auto* maskLabel = new QLabel(QStringLiteral("Masked"));
        grid->addWidget(label, row, 0);
        grid->addWidget(maskLabel, row + 1, 0);
        if (air && ear == Ear::Left)
            leftAirLabel = label;
        // Collects the right ear's air labels, boxes and ticks in rightAirRow, in creation order.
        if (air && ear == Ear::Right)
            rightAirRow << label << maskLabel;
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            // slotIndex turns ear and frequency into the index of the four per-slot arrays, so a
            // box and its tick share one slot.
            const int slot = slotIndex(ear, f);
            if (!HasThresholdBox(conduction, slot))
                continue;
            auto* edit = new ThresholdBox(conduction, slot);
            auto* tick = new QCheckBox;
            tick->setObjectName(
                (air ? QStringLiteral("airMask%1") : QStringLiteral("boneMask%1")).arg(slot + 1));
            tick->setToolTip(QStringLiteral("Masked"));
            grid->addWidget(edit, row, f + 1);
            grid->addWidget(tick, row + 1, f + 1, Qt::AlignCenter);
            (air ? airBoxes : boneBoxes)[slot] = edit;
            (air ? airMasks : boneMasks)[slot] = tick;
            if (air && ear == Ear::Right)
                rightAirRow << edit << tick;
        }
    }
    if (air) {
        // Covers the right-ear air row of a free-field test.
        rightAirCover = new QWidget(box);
        rightAirCover->setObjectName(QStringLiteral("rightAirCover"));
        rightAirCover->setAutoFillBackground(true);
        grid->addWidget(rightAirCover, 3, 0, 2, kEarFrequencyCount + 1);
        // Hidden until the window shows it.
        rightAirCover->hide();
    }
    return box;
}

QWidget* TestEntryForm::buildChartPanel() {
    chartPanel = new QFrame;
    chartPanel->setObjectName(QStringLiteral("chartPanel"));
    chartPanel->setFrameShape(QFrame::StyledPanel);
    chartPanel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(chartPanel);
    chart = new EntryAudiogram;
    chart->setToolTip(QStringLiteral("To draw on graph, select a Mouse draw button, then click on "
                                     "each threshold."));
    layout->addWidget(chart, 1);

    auto* buttons = new QHBoxLayout;
    drawGroup = new QButtonGroup(chartPanel);
    // Exclusive, so exactly one draw mode is checked at a time.
    drawGroup->setExclusive(true);
    const std::pair<MouseDrawMode, const char*> modes[] = {
        {MouseDrawMode::AirLeft, "drawAirLeft"},
        {MouseDrawMode::AirRight, "drawAirRight"},
        {MouseDrawMode::BoneLeft, "drawBoneLeft"},
        {MouseDrawMode::BoneRight, "drawBoneRight"},
        {MouseDrawMode::Off, "drawOff"}};
    buttons->addWidget(new QLabel(QStringLiteral("Air")));
    for (const auto& [drawMode, name] : modes) {
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setMinimumWidth(28);
        // The button id is the enum value, so checkedId() converts straight back to a
        // MouseDrawMode.
        drawGroup->addButton(button, static_cast<int>(drawMode));
        drawButtons[drawMode] = button;
        // Inserting the label before the BoneLeft button makes the row read: Air, two buttons,
        // Bone, two buttons, Off.
        if (drawMode == MouseDrawMode::BoneLeft) {
            boneDrawLabel = new QLabel(QStringLiteral("Bone"));
            boneDrawLabel->setObjectName(QStringLiteral("boneDrawLabel"));
            buttons->addWidget(boneDrawLabel);
        }
        buttons->addWidget(button);
    }
    // Only Off gets text here; the other draw buttons are left without text.
    drawButtons[MouseDrawMode::Off]->setText(QStringLiteral("Off"));
    // Off starts checked, so clicks on the chart draw nothing until a mode is chosen.
    drawButtons[MouseDrawMode::Off]->setChecked(true);
    copy = new QToolButton;
    copy->setObjectName(QStringLiteral("copyChart"));
    copy->setText(QStringLiteral("C"));
    copy->setToolTip(QStringLiteral("Copy audiogram to clipboard") + u'\n' +
                     QStringLiteral("To paste in your documents"));
    buttons->addStretch();
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    // Two help lines go under the button row, wrapped to the panel's width.
    for (const char* help :
         {"To draw on graph, select a Mouse draw button, then click on each threshold.",
          "To erase threshold click on bottom of graph or enter --- .  No response = V "}) {
        auto* label = new QLabel(QString::fromLatin1(help));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    return chartPanel;
}

QWidget* TestEntryForm::buildHearingPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;

    auto* top = new QGridLayout;
    stimulus = new QComboBox;
    stimulus->setObjectName(QStringLiteral("stimulus"));
    // stimulus is filled from its code list here, while testType is left empty for the window to
    // fill.
    FillCodeCombo(stimulus, stimulusCodes());
    testType = new QComboBox;
    testType->setObjectName(QStringLiteral("testType"));
    audiometer =
        lookupCombo(QStringLiteral("audiometer"),
                    {QStringLiteral("Make"), QStringLiteral("Tag"), QStringLiteral("Serial No")});
    serial = new QLineEdit;
    serial->setObjectName(QStringLiteral("serial"));
    // As with the approval number, these maximum lengths follow the schema so entries fit the Test
    // table.
    serial->setMaxLength(CharacterFieldLength(TableId::Test, fields::test::SN1));
    calibrated = new QLineEdit;
    calibrated->setObjectName(QStringLiteral("calibrated"));
    calibrated->setMaxLength(CharacterFieldLength(TableId::Test, fields::test::CAL1));
    // The calibration date shows whole at any font size.
    calibrated->setMinimumWidth(
        calibrated->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    units = new QComboBox;
    units->setObjectName(QStringLiteral("units"));
    // Each unit's item data equals its text, so either can be read back.
    units->addItem(QStringLiteral("HL"), QStringLiteral("HL"));
    units->addItem(QStringLiteral("SPL"), QStringLiteral("SPL"));
    top->addWidget(new QLabel(QStringLiteral("Stimuli via")), 0, 0);
    top->addWidget(stimulus, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Test type")), 0, 2);
    top->addWidget(testType, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Test Units")), 0, 4);
    top->addWidget(units, 0, 5);
    top->addWidget(new QLabel(QStringLiteral("Audiometer")), 1, 0);
    top->addWidget(audiometer, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("SN")), 1, 2);
    top->addWidget(serial, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Calibrated")), 1, 4);
    top->addWidget(calibrated, 1, 5);
    left->addLayout(top);
    left->addWidget(buildThresholdGrid(Conduction::Air));
    // Air above bone, each in its own group box, under the stimulus and audiometer fields.
    left->addWidget(buildThresholdGrid(Conduction::Bone));

    auto* actions = new QHBoxLayout;
    transferButton = new QPushButton;
    transferButton->setObjectName(QStringLiteral("transferButton"));
    importButton = new QPushButton(QStringLiteral("Import file"));
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setToolTip(QStringLiteral("Import an audiogram file from Aurical, Affinity or "
                                            "Medrx"));
    help = new QPushButton(QStringLiteral("Help "));
    help->setObjectName(QStringLiteral("importHelp"));
    actions->addWidget(transferButton);
    actions->addWidget(importButton);
    actions->addWidget(help);
    actions->addStretch();
    left->addLayout(actions);
    // The final stretch keeps the grids and buttons at the top when the page is taller than they
    // are.
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(buildChartPanel(), 1);
    status = new QLabel;
    status->setObjectName(QStringLiteral("statusLine"));
    QPalette red = status->palette();
    // Red text marks the status line as the place for messages.
    red.setColor(QPalette::WindowText, Qt::red);
    status->setPalette(red);
    // Room for a refused entry's four lines, so the page does not jump when they show.
    status->setMinimumHeight(4 * status->fontMetrics().lineSpacing());
    // Top-aligned, so a short message stays at the top of the reserved height.
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    right->addWidget(status);

    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    return page;
}

QWidget* TestEntryForm::buildQuestionsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Every question; the window captions the configurable ones and hides those without one.
    for (const TestQuestion& question : testQuestions(testQuestionDefaults())) {
        auto* tick = new QCheckBox(question.caption);
        // The object name is the question's field name, so the tick can be found by the field it
        // stores.
        tick->setObjectName(question.field);
        // Each tick is paired with its field name so the window can read and write them without
        // searching.
        questions.emplace_back(question.field, tick);
        layout->addWidget(tick);
    }
    // Appended after the listed questions, so it is always the last entry in questions.
    auto* history = new QCheckBox(QStringLiteral("Significant history changes"));
    history->setObjectName(fields::test::HISTCHANGE);
    questions.emplace_back(fields::test::HISTCHANGE, history);
    layout->addWidget(history);

    auto* visual = new QGridLayout;
    visualLeft = new QComboBox;
    visualLeft->setObjectName(QStringLiteral("visualLeft"));
    visualRight = new QComboBox;
    visualRight->setObjectName(QStringLiteral("visualRight"));
    FillCodeCombo(visualLeft, otoscopyCodes());
    // Both ears are offered the same otoscopy codes.
    FillCodeCombo(visualRight, otoscopyCodes());
    visual->addWidget(new QLabel(QStringLiteral("Visual examination of the left ear")), 0, 0);
    visual->addWidget(visualLeft, 0, 1);
    visual->addWidget(new QLabel(QStringLiteral("Visual examination of the right ear")), 1, 0);
    visual->addWidget(visualRight, 1, 1);
    layout->addLayout(visual);
    layout->addStretch();
    return page;
}

QWidget* TestEntryForm::buildInterpretationPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* side = new QVBoxLayout;

    auto* calc = new QGroupBox(QStringLiteral("Calculations"));
    auto* grid = new QGridLayout(calc);
    // Shared by the 3FAHL and percentage boxes: read-only, named and no wider than 60 pixels.
    auto readOnly = [](const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setMaximumWidth(60);
        return edit;
    };
    fahlLeft = readOnly("fahlLeft");
    fahlRight = readOnly("fahlRight");
    grid->addWidget(new QLabel(QStringLiteral("3FAHL")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Left")), 0, 1);
    grid->addWidget(fahlLeft, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Right")), 0, 3);
    grid->addWidget(fahlRight, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Test evaluation")), 1, 0, 1, 5);
    // The filled background lets a colour set in the label's palette show behind the verdict text.
    auto verdictBox = [](const char* name) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(name));
        label->setAutoFillBackground(true);
        label->setMinimumWidth(130);
        return label;
    };
    verdictLeft = verdictBox("verdictLeft");
    verdictRight = verdictBox("verdictRight");
    grid->addWidget(new QLabel(QStringLiteral("Left")), 2, 0);
    grid->addWidget(verdictLeft, 2, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Right")), 3, 0);
    grid->addWidget(verdictRight, 3, 1, 1, 4);
    abnormal = new QCheckBox(QStringLiteral("Abnormal"));
    // Named after its field, like the question ticks, so it is stored the same way.
    abnormal->setObjectName(fields::test::ABNORMAL);
    grid->addWidget(abnormal, 4, 0, 1, 5);
    testerName = new QLabel;
    testerName->setObjectName(QStringLiteral("testerName"));
    testerTitle = new QLabel;
    // The title and approval labels have no object names, unlike testerName.
    testerApproval = new QLabel;
    grid->addWidget(testerName, 5, 0, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Title :")), 6, 0);
    grid->addWidget(testerTitle, 6, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Approval No :")), 7, 0);
    grid->addWidget(testerApproval, 7, 1, 1, 4);
    grid->addWidget(
        new QLabel(QStringLiteral("Calculations are performed automatically when saving")), 8, 0, 1,
        5);
    recalc = new QPushButton(QStringLiteral("Recalculate"));
    recalc->setObjectName(QStringLiteral("recalculate"));
    // Spans the group's five columns under the note about automatic calculation.
    grid->addWidget(recalc, 9, 0, 1, 5);
    side->addWidget(calc);

    auto* loss = new QGroupBox(QStringLiteral("Percentage loss"));
    auto* lossGrid = new QGridLayout(loss);
    perLeft = readOnly("perLeft");
    perRight = readOnly("perRight");
    perBin = readOnly("perBin");
    lossGrid->addWidget(new QLabel(QStringLiteral("Left")), 0, 0);
    lossGrid->addWidget(perLeft, 0, 1);
    lossGrid->addWidget(new QLabel(QStringLiteral("Right")), 1, 0);
    lossGrid->addWidget(perRight, 1, 1);
    lossGrid->addWidget(new QLabel(QStringLiteral("Bin")), 2, 0);
    lossGrid->addWidget(perBin, 2, 1);
    side->addWidget(loss);
    side->addStretch();

    // The editor takes stretch 1, so it gets all spare width beside the calculation column.
    editor = new RichTextEditor;
    editor->setObjectName(QStringLiteral("editor"));
    layout->addLayout(side);
    layout->addWidget(editor, 1);
    return page;
}

} // namespace zentora::gui
