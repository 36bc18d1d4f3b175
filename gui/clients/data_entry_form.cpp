/*
 * Builds the widget tree of a read-only browse form and keeps pointers to its widgets in
 * DataEntryForm members and in maps keyed by field name. build() lays out a client grid beside a
 * stack holding the search panel and the tag panel, then tabbed client and test pages, a button
 * row, and an empty print layout. Each build helper creates one part and returns its top widget.
 * Most boxes are disabled, read-only line edits and check boxes. Their object names come from
 * field names through the name functions here. The builder sets no values.
 */
#include "gui/clients/data_entry_form.h"

#include "core/data/schema.h"
#include "gui/clients/browse_common.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/data/data_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// Column captions, indexed by frequency position. buildThresholds reads kEarFrequencyCount of
// them, so the list must hold at least that many.
const QStringList kFrequencyCaptions = {
    QStringLiteral("125"), QStringLiteral("250"),  QStringLiteral("500"), QStringLiteral("750"),
    QStringLiteral("1k"),  QStringLiteral("1.5k"), QStringLiteral("2k"),  QStringLiteral("3k"),
    QStringLiteral("4k"),  QStringLiteral("6k"),   QStringLiteral("8k")};

// Any ear other than Left gives "R".
QString EarLetter(Ear ear) {
    return ear == Ear::Left ? QStringLiteral("L") : QStringLiteral("R");
}

// A box the user cannot edit or focus. When chars is positive, its width is capped at that many
// average characters plus 12 pixels; for example, 10 characters at 7 pixels each gives 82. A chars
// of 0 leaves the width open.
QLineEdit* DisplayBox(const QString& name, int chars = 0) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setEnabled(false);
    if (chars > 0)
        box->setMaximumWidth(box->fontMetrics().averageCharWidth() * chars + 12);
    return box;
}

QCheckBox* DisplayCheck(const QString& name, const QString& caption) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setEnabled(false);
    return box;
}

// autoDefault is off, so in a dialog host a focused button does not become the default one that
// Enter presses.
QPushButton* Button(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(const char* caption) {
    return new QLabel(QString::fromLatin1(caption));
}

} // namespace

QString ClientFieldObjectName(const QString& field) {
    return QStringLiteral("Client") + field;
}

QString TestFieldObjectName(const QString& field) {
    return QStringLiteral("Test") + field;
}

// The number is the frequency position, not hertz: AirBoxObjectName(Ear::Left, 3) gives "AirL3".
QString AirBoxObjectName(Ear ear, int frequency) {
    return QStringLiteral("Air") + EarLetter(ear) + QString::number(frequency);
}

// The number is the bone box index, so box 0 of the right ear is "BoneR0".
QString BoneBoxObjectName(Ear ear, int box) {
    return QStringLiteral("Bone") + EarLetter(ear) + QString::number(box);
}

// Must be called once with the host, which takes ownership of the whole tree through the top
// layout.
void DataEntryForm::build(QWidget* host) {
    auto* top = new QVBoxLayout(host);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);

    auto* upper = new QHBoxLayout;
    clientGrid = new DataGrid;
    clientGrid->setObjectName(QStringLiteral("DBGridClient"));
    upper->addWidget(clientGrid, 1);
    rightStack = new QStackedWidget;
    rightStack->setObjectName(QStringLiteral("StackRight"));
    // Stack page 0 is the search panel and page 1 is the tag panel. The order they are added sets
    // their indices.
    rightStack->addWidget(buildRightPanel());
    rightStack->addWidget(buildTagPanel());
    upper->addWidget(rightStack);
    // Stretch factors 2 and 3 share the spare height between the upper row and the tab pages in a
    // 2:3 ratio.
    top->addLayout(upper, 2);

    pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("PageControl"));
    clientPage = buildClientPage();
    testPage = buildTestPage();
    pages->addTab(clientPage, QStringLiteral("Client"));
    pages->addTab(testPage, QStringLiteral("Test"));
    top->addWidget(pages, 3);

    top->addWidget(buildButtonPanel());
    // printSlot is left empty here, with no margins, at the bottom of the form.
    printSlot = new QVBoxLayout;
    printSlot->setContentsMargins(0, 0, 0, 0);
    top->addLayout(printSlot);
}

QWidget* DataEntryForm::buildRightPanel() {
    rightPanel = new QFrame;
    rightPanel->setObjectName(QStringLiteral("PanelRight"));
    rightPanel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(rightPanel);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(3);

    surnameLabel = Label("Surname");
    surnameLabel->setObjectName(QStringLiteral("LabelSurname"));
    surnameSearch = new QLineEdit;
    surnameSearch->setObjectName(QStringLiteral("EditSurname"));
    nameLabel = Label("Name");
    nameLabel->setObjectName(QStringLiteral("LabelName"));
    nameSearch = new QLineEdit;
    nameSearch->setObjectName(QStringLiteral("EditName"));
    auto* search = new QFormLayout;
    search->setContentsMargins(0, 0, 0, 0);
    search->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    search->addRow(surnameLabel, surnameSearch);
    search->addRow(nameLabel, nameSearch);
    // Orders without a name search hide it; the grid below keeps its rows.
    for (QWidget* keep : {static_cast<QWidget*>(nameLabel), static_cast<QWidget*>(nameSearch)}) {
        QSizePolicy policy = keep->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        keep->setSizePolicy(policy);
    }
    layout->addLayout(search);
    // "Not Found" shows here instead of in a message box, which would take the next key typed.
    notFound = Label("Not Found");
    notFound->setObjectName(QStringLiteral("LblNotFound"));
    QPalette warning = notFound->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    notFound->setPalette(warning);
    // Keeping the room means showing or hiding the label does not move the controls below it.
    QSizePolicy keepRoom = notFound->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    notFound->setSizePolicy(keepRoom);
    notFound->hide();
    layout->addWidget(notFound);

    searchButton = Button("BtnSearch", "Search   ");
    order = new QComboBox;
    order->setObjectName(QStringLiteral("cboSequence"));
    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(searchButton);
    orderRow->addWidget(Label("Order"));
    orderRow->addWidget(order, 1);
    layout->addLayout(orderRow);

    tagPicture = new QLabel;
    tagPicture->setObjectName(QStringLiteral("ImageTag"));
    tagIndicator1 = new QLabel(QStringLiteral("&TAGGED"));
    tagIndicator1->setObjectName(QStringLiteral("PanelTag1"));
    tagIndicator2 = new QLabel(QStringLiteral("&TAGGED"));
    tagIndicator2->setObjectName(QStringLiteral("PanelTag2"));
    // Both indicators share the sunken frame, centring and plain text.
    for (auto* indicator : {tagIndicator1, tagIndicator2}) {
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setTextFormat(Qt::PlainText);
    }
    // Indicator 1 sits beside the picture and indicator 2 on its own line. The stretch pushes the
    // buttons to the bottom of the panel.
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(tagPicture);
    tagRow->addWidget(tagIndicator1, 1);
    layout->addLayout(tagRow);
    layout->addWidget(tagIndicator2);
    layout->addStretch();

    tagButton = Button("BtnTag", "Tag     ");
    labelsButton = Button("BtnLabels", "Labels  ");
    exitButton = Button("BtnExit", "Exit   ");
    auto* buttons = new QHBoxLayout;
    for (auto* button : {tagButton, labelsButton, exitButton})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    return rightPanel;
}

// The second page of the stack: two tag choices and a Close button.
QWidget* DataEntryForm::buildTagPanel() {
    tagPanel = new QFrame;
    tagPanel->setObjectName(QStringLiteral("PanelGetTag"));
    tagPanel->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(tagPanel);
    layout->setContentsMargins(6, 4, 6, 4);
    tag1 = new QComboBox;
    tag1->setObjectName(QStringLiteral("cboTag1"));
    tag2 = new QComboBox;
    tag2->setObjectName(QStringLiteral("cboTag2"));
    tagClose = Button("BtnTagClose", "Close");
    layout->addWidget(Label("Select a Tag 1"));
    layout->addWidget(tag1);
    layout->addWidget(Label("Select a Tag 2"));
    layout->addWidget(tag2);
    auto* note = Label("You can select either or both tags");
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(tagClose);
    return tagPanel;
}

QWidget* DataEntryForm::buildClientPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabClient"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    clientSurname = new QLabel;
    clientSurname->setObjectName(QStringLiteral("LabelClientSurname"));
    clientName = new QLabel;
    clientName->setObjectName(QStringLiteral("LabelClientName"));
    auto* names = new QHBoxLayout;
    // The client's names are shown 1.4 times the normal size and bold, as plain text so a name is
    // never read as markup.
    for (auto* big : {clientSurname, clientName}) {
        QFont font = big->font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        font.setBold(true);
        big->setFont(font);
        big->setTextFormat(Qt::PlainText);
        names->addWidget(big);
    }
    names->addStretch();
    layout->addLayout(names);

    // Three columns of captioned boxes.
    struct Entry {
        const QString& field;
        const char* caption;
        int chars;
    };
    // Entries are listed row by row, three to a row, in caption-and-box pairs.
    const Entry entries[] = {
        {cf::STREET, "Street 1", 0},    {cf::TELH, "Tel Home", 0},
        {cf::DOB, "Date of birth", 10}, {cf::STREET2, "Street 2", 0},
        {cf::TELW, "Tel Work", 0},      {cf::ENTERED, "Entered", 10},
        {cf::CITY, "Suburb", 0},        {cf::MOB, "Mobile", 0},
        {cf::UPDATED, "Updated", 10},   {cf::STATE, "State", 6},
        {cf::EMAIL, "Email", 0},        {cf::GROUP, "Group", 0},
        {cf::ZIP, "Postcode", 8},       {cf::OCCUPATION, "Occupation", 0},
        {cf::REFTYPE, "Reference", 0},  {cf::REF_BY, "Refered by", 0},
        {cf::REFNO, "Reference No", 0},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    int n = 0;
    // Entry n goes to row n/3 and caption column (n%3)*2. For example, n=4 goes to row 1, caption
    // in column 2 and box in column 3.
    for (const Entry& e : entries) {
        auto* box = DisplayBox(ClientFieldObjectName(e.field), e.chars);
        clientFields[e.field] = box;
        const int row = n / 3;
        const int column = (n % 3) * 2;
        grid->addWidget(Label(e.caption), row, column);
        grid->addWidget(box, row, column + 1);
        ++n;
    }
    // The 17 entries end with n=17, so Sex takes the next slot: row 5, columns 4 and 5.
    sexWord = DisplayBox(QStringLiteral("ClientSexWord"), 8);
    grid->addWidget(Label("Sex"), n / 3, (n % 3) * 2);
    grid->addWidget(sexWord, n / 3, (n % 3) * 2 + 1);
    // Only the box columns stretch, so the captions keep their natural width.
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);
    layout->addLayout(grid);

    auto* lower = new QHBoxLayout;
    auto* recall = new QFrame;
    recall->setObjectName(QStringLiteral("PanelRecall"));
    recall->setFrameShape(QFrame::StyledPanel);
    auto* recallLayout = new QFormLayout(recall);
    recallLayout->setContentsMargins(4, 2, 4, 2);
    recallLayout->setVerticalSpacing(2);
    // The recall group holds the recall tick, its date and its reason. All three go into the same
    // field maps as the grid boxes.
    clientChecks[cf::RECALL_YES] =
        DisplayCheck(ClientFieldObjectName(cf::RECALL_YES), QStringLiteral("Recall"));
    recallLayout->addRow(clientChecks[cf::RECALL_YES]);
    clientFields[cf::RECAL_DATE] = DisplayBox(ClientFieldObjectName(cf::RECAL_DATE), 10);
    recallLayout->addRow(QStringLiteral("Recall Date"), clientFields[cf::RECAL_DATE]);
    clientFields[cf::RECALL_WHY] = DisplayBox(ClientFieldObjectName(cf::RECALL_WHY));
    // The whole reason shows (25 characters).
    clientFields[cf::RECALL_WHY]->setMinimumWidth(
        clientFields[cf::RECALL_WHY]->fontMetrics().averageCharWidth() *
            CharacterFieldLength(TableId::Client, cf::RECALL_WHY) +
        12);
    recallLayout->addRow(QStringLiteral("Recall Reason"), clientFields[cf::RECALL_WHY]);
    lower->addWidget(recall);

    historyPanel = new QFrame;
    historyPanel->setObjectName(QStringLiteral("PanelHistory"));
    historyPanel->setFrameShape(QFrame::StyledPanel);
    auto* history = new QGridLayout(historyPanel);
    history->setContentsMargins(4, 2, 4, 2);
    history->setVerticalSpacing(1);
    // Nine ticks placed column by column, three to a column: box n goes to row n%3 and column n/3,
    // so n=5 ("Referred medically") lands in row 2, column 1. The three OTHER boxes start with no
    // caption.
    const std::pair<const QString&, const char*> checks[] = {
        {cf::HOBBIES, "Noisy hobbies"},
        {cf::POWERTOOLS, "Use Power tools"},
        {cf::EXPLOSIVES, "Exposure to gun fire"},
        {cf::TROUBLE, "History of hearing trouble"},
        {cf::ANTIBIOTIC, "Exposure to childhood antibiotics"},
        {cf::REFERRED, "Referred medically"},
        {cf::OTHER1, ""},
        {cf::OTHER2, ""},
        {cf::OTHER3, ""},
    };
    n = 0;
    for (const auto& [field, caption] : checks) {
        auto* box = DisplayCheck(ClientFieldObjectName(field), QString::fromLatin1(caption));
        clientChecks[field] = box;
        history->addWidget(box, n % 3, n / 3);
        ++n;
    }
    lower->addWidget(historyPanel, 1);
    layout->addLayout(lower);

    // Disabled, read-only and plain text only. It is at least one line tall plus 10 pixels, and it
    // takes the page's remaining height.
    clientComment = new QTextEdit;
    clientComment->setObjectName(QStringLiteral("ClientCOMMENT"));
    clientComment->setReadOnly(true);
    clientComment->setEnabled(false);
    clientComment->setAcceptRichText(false);
    clientComment->setMinimumHeight(clientComment->fontMetrics().height() + 10);
    layout->addWidget(clientComment, 1);
    return page;
}

// The test page: a narrow column on the left with the test grid and the loss panel, and nested
// tabs on the right.
QWidget* DataEntryForm::buildTestPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabTest"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* left = new QVBoxLayout;
    testGrid = new DataGrid;
    testGrid->setObjectName(QStringLiteral("DbGridTest"));
    // The test grid is capped at 21 average characters plus 48 pixels.
    testGrid->setMaximumWidth(testGrid->fontMetrics().averageCharWidth() * 21 + 48);
    left->addWidget(testGrid, 1);
    lossPanel = new QFrame;
    lossPanel->setObjectName(QStringLiteral("PanelLoss"));
    lossPanel->setFrameShape(QFrame::StyledPanel);
    auto* loss = new QFormLayout(lossPanel);
    loss->setContentsMargins(4, 2, 4, 2);
    loss->setVerticalSpacing(1);
    // Each loss field gets a six-character box and is recorded in testFields.
    for (const auto& [field, caption] :
         {std::pair{tf::PER_LEFT, "% Left"}, std::pair{tf::PER_RIGHT, "% Right"},
          std::pair{tf::BINAURAL, "Binaural"}}) {
        auto* box = DisplayBox(TestFieldObjectName(field), 6);
        testFields[field] = box;
        loss->addRow(QString::fromLatin1(caption), box);
    }
    left->addWidget(lossPanel);
    layout->addLayout(left);

    testPages = new QTabWidget;
    testPages->setObjectName(QStringLiteral("PageControlTest"));
    testPages->addTab(buildHearingTestPage(), QStringLiteral("Hearing Test   "));
    testPages->addTab(buildQuestionsPage(), QStringLiteral("Questions"));
    testPages->addTab(buildInterpretationPage(), QStringLiteral("Interpretation"));
    layout->addWidget(testPages, 1);
    return page;
}

// The hearing-test page: test details, a threshold grid and a shift line on the left, and an
// audiogram with ear pictures on the right, sharing width 3:2.
QWidget* DataEntryForm::buildHearingTestPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabHearingTest"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* details = new QVBoxLayout;
    auto* head = new QGridLayout;
    head->setVerticalSpacing(2);
    // Puts a caption and box pair into the header grid and registers the box in testFields by
    // field name.
    auto addField = [&](const QString& field, const char* caption, int row, int column, int chars) {
        auto* box = DisplayBox(TestFieldObjectName(field), chars);
        testFields[field] = box;
        head->addWidget(Label(caption), row, column);
        head->addWidget(box, row, column + 1);
    };
    addField(tf::DATETEST, "Test date", 0, 0, 10);
    addField(tf::TESTER, "Tester", 0, 2, 0);
    addField(tf::SITE, "Site", 1, 0, 0);
    addField(tf::AIRHL, "Unit", 1, 2, 4);
    // The test type and stimulus combos are disabled and are not part of the field maps.
    testType = new QComboBox;
    testType->setObjectName(QStringLiteral("TestTESTTYPE"));
    testType->setEnabled(false);
    head->addWidget(Label("Test type"), 2, 0);
    head->addWidget(testType, 2, 1);
    stimulus = new QComboBox;
    stimulus->setObjectName(QStringLiteral("TestFREEF"));
    stimulus->setEnabled(false);
    head->addWidget(Label("Stimulus"), 2, 2);
    head->addWidget(stimulus, 2, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    details->addLayout(head);
    details->addWidget(buildThresholds());
    auto* shiftRow = new QHBoxLayout;
    shiftLine = new QLabel;
    shiftLine->setObjectName(QStringLiteral("LabelShift"));
    shiftLine->setWordWrap(true);
    shiftLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shiftRow->addWidget(shiftLine, 1);
    referenceButton = ReferenceButton(referenceBothEars, referenceLeftEar, referenceRightEar);
    shiftRow->addWidget(referenceButton, 0, Qt::AlignTop);
    details->addLayout(shiftRow);
    details->addStretch();
    layout->addLayout(details, 3);

    auto* chartColumn = new QVBoxLayout;
    chart = new ReadOnlyAudiogram;
    chart->setObjectName(QStringLiteral("ImageAudiogram"));
    chartColumn->addWidget(chart, 1);
    auto* ears = new QHBoxLayout;
    // The ear value indexes earPicture, as it does air, bone, otoscopy and verdict below.
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        auto*& picture = earPicture[static_cast<std::size_t>(ear)];
        picture = new QLabel;
        picture->setObjectName(ear == Ear::Left ? QStringLiteral("ImageLeft")
                                                : QStringLiteral("ImageRight"));
        ears->addWidget(
            new QLabel(ear == Ear::Left ? QStringLiteral("Left") : QStringLiteral("Right")));
        ears->addWidget(picture);
    }
    ears->addStretch();
    chartColumn->addLayout(ears);
    layout->addLayout(chartColumn, 2);
    return page;
}

// A row of boxes per ear and conduction, a masking mark under each box.
QWidget* DataEntryForm::buildThresholds() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelThresholds"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(0);
    // Row 0 holds the frequency captions in columns 1 onward, because column 0 holds the row
    // captions.
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        auto* caption = new QLabel(kFrequencyCaptions[f]);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, f + 1);
    }
    auto thresholdBox = [](const QString& name) {
        auto* box = DisplayBox(name, 3);
        box->setAlignment(Qt::AlignRight);
        return box;
    };
    auto maskMark = [] {
        auto* mark = new QLabel;
        mark->setAlignment(Qt::AlignCenter);
        QPalette p = mark->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        mark->setPalette(p);
        return mark;
    };
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        const auto e = static_cast<std::size_t>(ear);
        // With ear indices 0 and 1, the air rows are 1 and 3 and the bone rows are 5 and 7. Each
        // is followed by its mask row.
        const int airRow = 1 + static_cast<int>(e) * 2;
        const int boneRow = 5 + static_cast<int>(e) * 2;
        grid->addWidget(new QLabel(QStringLiteral("Air ") + EarLetter(ear)), airRow, 0);
        grid->addWidget(new QLabel(QStringLiteral("Bone ") + EarLetter(ear)), boneRow, 0);
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            // The air boxes and their masking marks are stored by ear and frequency position, so
            // air[e][f] sits under caption f.
            air[e][f] = thresholdBox(AirBoxObjectName(ear, f));
            airMask[e][f] = maskMark();
            grid->addWidget(air[e][f], airRow, f + 1);
            grid->addWidget(airMask[e][f], airRow + 1, f + 1);
        }
        // Bone box b sits in column b+2, under caption b+1. Box 0 therefore lines up with the
        // second frequency ("250").
        for (int b = 0; b < kBoneBoxes; ++b) {
            bone[e][b] = thresholdBox(BoneBoxObjectName(ear, b));
            boneMask[e][b] = maskMark();
            grid->addWidget(bone[e][b], boneRow, b + 2);
            grid->addWidget(boneMask[e][b], boneRow + 1, b + 2);
        }
    }
    maskedLabel = new QLabel(QStringLiteral("Masked"));
    maskedLabel->setObjectName(QStringLiteral("LabelMasked"));
    // The Masked caption sits in row 9, spanning three columns, below the right ear's bone mask
    // row.
    grid->addWidget(maskedLabel, 9, 0, 1, 3);
    return panel;
}

// Nine ticks placed five to a column: box n goes to row n%5 and column n/5, so the last one lands
// in row 3, column 1. The otoscopy combos go in columns 2 and 3, one row per ear index.
QWidget* DataEntryForm::buildQuestionsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabQuestions"));
    auto* layout = new QGridLayout(page);
    layout->setVerticalSpacing(2);
    const std::pair<const QString&, const char*> questions[] = {
        {tf::DIZZINESS, "Dizziness"},
        {tf::DISCHARGES, "Discharges"},
        {tf::COLDS, "Frequent colds"},
        {tf::RINGING, "Ringing in ears"},
        {tf::MUMPS, "Mumps /  measles"},
        {tf::OTHER1, ""},
        {tf::OTHER2, ""},
        {tf::OTHER3, ""},
        {tf::HISTCHANGE, "Significant history changes"},
    };
    int n = 0;
    for (const auto& [field, caption] : questions) {
        auto* box = DisplayCheck(TestFieldObjectName(field), QString::fromLatin1(caption));
        testChecks[field] = box;
        layout->addWidget(box, n % 5, n / 5);
        ++n;
    }
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        auto*& combo = otoscopy[static_cast<std::size_t>(ear)];
        combo = new QComboBox;
        combo->setObjectName(ear == Ear::Left ? TestFieldObjectName(tf::VISUAL_L)
                                              : TestFieldObjectName(tf::VISUAL_R));
        combo->setEnabled(false);
        const int row = static_cast<int>(ear);
        layout->addWidget(new QLabel(ear == Ear::Left ? QStringLiteral("Otoscopy left")
                                                      : QStringLiteral("Otoscopy right")),
                          row, 2);
        layout->addWidget(combo, row, 3);
    }
    layout->setColumnStretch(3, 1);
    // Stretching row 5 keeps the ticks packed at the top of the page.
    layout->setRowStretch(5, 1);
    return page;
}

// The interpretation page: a verdict label per ear, with the ear's caption in column ear*2 and the
// label beside it, then the averages and the abnormal tick, then the read-only interpretation text
// filling the rest.
QWidget* DataEntryForm::buildInterpretationPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabInterpretation"));
    auto* layout = new QGridLayout(page);
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        const int column = static_cast<int>(ear) * 2;
        auto*& label = verdict[static_cast<std::size_t>(ear)];
        layout->addWidget(
            new QLabel(ear == Ear::Left ? QStringLiteral("Left ear") : QStringLiteral("Right ear")),
            0, column);
        label = new QLabel;
        label->setObjectName(ear == Ear::Left ? QStringLiteral("VerdictLeft")
                                              : QStringLiteral("VerdictRight"));
        // Each verdict label is plain text, framed, and at least 80 pixels wide.
        label->setMinimumWidth(80);
        label->setFrameShape(QFrame::Panel);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label, 0, column + 1);
    }
    auto* fahl = new QHBoxLayout;
    for (const auto& [field, caption] :
         {std::pair{tf::FAHLL, "Average L"}, std::pair{tf::FAHLR, "Average R"}}) {
        auto* box = DisplayBox(TestFieldObjectName(field), 4);
        testFields[field] = box;
        fahl->addWidget(new QLabel(QString::fromLatin1(caption)));
        fahl->addWidget(box);
    }
    testChecks[tf::ABNORMAL] =
        DisplayCheck(TestFieldObjectName(tf::ABNORMAL), QStringLiteral("Abnormal  test"));
    fahl->addWidget(testChecks[tf::ABNORMAL]);
    fahl->addStretch();
    layout->addLayout(fahl, 1, 0, 1, 4);
    interpretation = new QTextEdit;
    interpretation->setObjectName(QStringLiteral("DBRichEditInterpretation"));
    interpretation->setReadOnly(true);
    layout->addWidget(interpretation, 2, 0, 1, 4);
    layout->setRowStretch(2, 1);
    return page;
}

// The bottom row of action buttons, pushed to the left by the trailing stretch.
QWidget* DataEntryForm::buildButtonPanel() {
    buttonPanel = new QFrame;
    buttonPanel->setObjectName(QStringLiteral("PanelButtons"));
    auto* buttons = new QHBoxLayout(buttonPanel);
    buttons->setContentsMargins(4, 2, 4, 2);
    add = Button("BtnAdd", "Add");
    edit = Button("BtnEdit", "Edit");
    del = Button("BtnDel", "Del / Undel");
    print = Button("BtnPrint", "Print");
    for (auto* button : {add, edit, del, print})
        buttons->addWidget(button);
    buttons->addStretch();
    return buttonPanel;
}

} // namespace zentora::gui
