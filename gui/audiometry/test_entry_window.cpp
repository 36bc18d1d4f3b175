#include "gui/audiometry/test_entry_window.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/audiogram_import.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_codes.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_entry.h"
#include "core/data/data_module.h"
#include "core/data/schema.h"
#include "core/richtext/session_spell_checker.h"
#include "core/transfer/audio_setup.h"
#include "gui/app/help_files.h"
#include "gui/audiometry/paragraph_window.h"
#include "gui/audiometry/test_entry_widgets.h"
#include "gui/richtext/rich_text_editor.h"
#include "gui/transfer/transfer_dispatch.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <map>

namespace zentora::gui {

namespace {

int& rememberedPage() {
    static int page = 0;
    return page;
}

const QStringList kColumnCaptions = {
    QStringLiteral(".125"), QStringLiteral(".25"), QStringLiteral(".5"), QStringLiteral(".75"),
    QStringLiteral("1"),    QStringLiteral("1.5"), QStringLiteral("2"),  QStringLiteral("3"),
    QStringLiteral("4"),    QStringLiteral("6"),   QStringLiteral("8")};

// Selects the item whose code (after the tab of "caption\tcode") matches.
void selectCode(QComboBox* combo, const QString& code) {
    const int index = combo->findData(code.trimmed());
    combo->setCurrentIndex(index);
}

void fillCodes(QComboBox* combo, const std::vector<CodeItem>& items) {
    for (const CodeItem& item : items)
        combo->addItem(item.caption, item.code.trimmed());
}

QString trimmedRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return text.left(end);
}

// A drop-down that lists rows of a lookup table in columns; the first column is the text.
QComboBox* lookupCombo(const QString& name, const QStringList& headers) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    auto* model = new QStandardItemModel(0, static_cast<int>(headers.size()), combo);
    model->setHorizontalHeaderLabels(headers);
    combo->setModel(model);
    auto* view = new QTableView(combo);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    combo->setView(view);
    view->setMinimumWidth(360);
    return combo;
}

} // namespace

struct TFrmTeAddC::Private {
    TFrmTeAddC* q;
    Settings& settings = appSettings();
    QString mode;
    bool active = false;
    bool activated = false;
    bool transferred = false;
    bool checkingBox = false;
    bool loading = false;
    MouseDrawMode drawMode = MouseDrawMode::Off;
    MemoryTestRow draft;
    // The test as the window opened it, to tell whether anything was typed since.
    MemoryTestRow openedDraft;
    ThresholdSet openedThresholds;
    QString openedMemo;
    QDate birth;
    QString sex;
    AudiogramChartSettings chartSettings;

    // Header.
    QLabel* clientName = nullptr;
    QDateEdit* date = nullptr;
    QComboBox* tester = nullptr;
    QLineEdit* age = nullptr;
    QComboBox* site = nullptr;
    QLineEdit* approval = nullptr;
    QLabel* id = nullptr;
    QTabWidget* pages = nullptr;

    // Hearing test page.
    QComboBox* stimulus = nullptr;
    QComboBox* testType = nullptr;
    QComboBox* audiometer = nullptr;
    QLineEdit* serial = nullptr;
    QLineEdit* calibrated = nullptr;
    QComboBox* units = nullptr;
    std::array<ThresholdBox*, kSlotCount> airBoxes{};
    std::array<ThresholdBox*, kSlotCount> boneBoxes{};
    std::array<QCheckBox*, kSlotCount> airMasks{};
    std::array<QCheckBox*, kSlotCount> boneMasks{};
    QLabel* leftAirLabel = nullptr;
    QWidget* rightAirCover = nullptr;
    QList<QWidget*> rightAirRow;
    QFrame* chartPanel = nullptr;
    EntryAudiogram* chart = nullptr;
    std::map<MouseDrawMode, QToolButton*> drawButtons;
    QButtonGroup* drawGroup = nullptr;
    QLabel* boneDrawLabel = nullptr;
    QLabel* status = nullptr;
    QPushButton* transferButton = nullptr;
    QPushButton* importButton = nullptr;

    // Questions page.
    std::vector<std::pair<QString, QCheckBox*>> questions;
    QComboBox* visualLeft = nullptr;
    QComboBox* visualRight = nullptr;

    // Interpretation page.
    QLineEdit* fahlLeft = nullptr;
    QLineEdit* fahlRight = nullptr;
    QLabel* verdictLeft = nullptr;
    QLabel* verdictRight = nullptr;
    QCheckBox* abnormal = nullptr;
    QLabel* testerName = nullptr;
    QLabel* testerTitle = nullptr;
    QLabel* testerApproval = nullptr;
    QLineEdit* perLeft = nullptr;
    QLineEdit* perRight = nullptr;
    QLineEdit* perBin = nullptr;
    RichTextEditor* editor = nullptr;

    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;

    explicit Private(TFrmTeAddC* window) : q(window) {}

    DataTable& tests() { return DM->TableTest; }
    DataTable& clients() { return DM->TableClient; }
    bool isNew() const { return mode == QStringLiteral("A"); }
    bool isView() const { return mode == QStringLiteral("V"); }
    bool freeField() const { return draft.text(testfield::FREEF).trimmed() == kFreeFieldCode; }
    Prompter& prompter() { return appPrompter(); }

    void write(const QString& field, const QString& value) {
        if (!loading && !isView())
            draft.setText(field, value);
    }

    // ---- building
    QWidget* buildHeader();
    QWidget* buildHearingPage();
    QWidget* buildThresholdGrid(Conduction conduction);
    QWidget* buildChartPanel();
    QWidget* buildQuestionsPage();
    QWidget* buildInterpretationPage();
    void fillLookups();
    void connectControls();
    void setTabOrder();

    // ---- state
    void openRow();
    void showRow();
    void activate();
    void showCalculations();
    void redraw();
    ThresholdBoxes boxContents() const;
    void showBoxes(const ThresholdSet& set);
    void refreshSetFromBoxes();

    // ---- rules
    bool leaveBox(ThresholdBox* box);
    bool commitFocusedBox();
    void stimulusChanged();
    void applyStimulusLayout();
    void chartClicked(QPoint point);
    void setDrawMode(MouseDrawMode mode);
    void copyChart();
    void transfer();
    void chooseImportFile();
    bool importFile(const QString& path);
    void dateChanged(const QDate& date);
    void testerChosen(int index);
    void siteChosen(int index);
    void audiometerChosen(int index);
    void insertParagraph();
    void openHelp(const QString& file);
    void recalculate();
    void saveTest();
    void cancelTest();
    // Whether the tester has put anything into the new test since the window opened.
    bool anythingTyped();
    void cancelRow();
};

// ---------------------------------------------------------------- building

QWidget* TFrmTeAddC::Private::buildHeader() {
    auto* header = new QWidget;
    auto* grid = new QGridLayout(header);
    clientName = new QLabel(settings.CurrentClientName);
    clientName->setObjectName(QStringLiteral("clientName"));
    QFont bold = clientName->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    clientName->setFont(bold);
    grid->addWidget(clientName, 0, 0, 1, 6);

    date = new QDateEdit;
    date->setObjectName(QStringLiteral("date"));
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCalendarPopup(true);
    date->setMinimumDate(QDate(1950, 1, 1));
    tester = lookupCombo(QStringLiteral("tester"), {QStringLiteral("Name"), QStringLiteral("Title"),
                                                    QStringLiteral("Approval No")});
    age = new QLineEdit;
    age->setObjectName(QStringLiteral("age"));
    age->setReadOnly(true);
    age->setMaximumWidth(50);
    site = lookupCombo(QStringLiteral("site"),
                       {QStringLiteral("Site name"), QStringLiteral("Site ID")});
    approval = new QLineEdit;
    approval->setObjectName(QStringLiteral("approval"));
    approval->setMaxLength(CharacterFieldLength(TableId::Test, testfield::APPRO_NO));
    id = new QLabel;
    id->setObjectName(QStringLiteral("id"));
    id->setVisible(settings.DebugMode);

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
    grid->addWidget(id, 2, 4, 1, 2);
    return header;
}

QWidget* TFrmTeAddC::Private::buildThresholdGrid(Conduction conduction) {
    const bool air = conduction == Conduction::Air;
    auto* box = new QGroupBox(air ? QStringLiteral("Air Conduction thresholds")
                                  : QStringLiteral("Bone Conduction thresholds"));
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        if (!HasThresholdBox(conduction, f))
            continue;
        grid->addWidget(new QLabel(kColumnCaptions.at(f)), 0, f + 1, Qt::AlignCenter);
    }
    for (const Ear ear : {Ear::Left, Ear::Right}) {
        const int row = ear == Ear::Left ? 1 : 3;
        auto* label =
            new QLabel(ear == Ear::Left ? QStringLiteral("Left") : QStringLiteral("Right"));
        auto* maskLabel = new QLabel(QStringLiteral("Masked"));
        grid->addWidget(label, row, 0);
        grid->addWidget(maskLabel, row + 1, 0);
        if (air && ear == Ear::Left)
            leftAirLabel = label;
        if (air && ear == Ear::Right)
            rightAirRow << label << maskLabel;
        for (int f = 0; f < kEarFrequencyCount; ++f) {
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
        rightAirCover->hide();
    }
    return box;
}

QWidget* TFrmTeAddC::Private::buildChartPanel() {
    chartPanel = new QFrame;
    chartPanel->setObjectName(QStringLiteral("chartPanel"));
    chartPanel->setFrameShape(QFrame::StyledPanel);
    chartPanel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(chartPanel);
    chart = new EntryAudiogram;
    chart->setToolTip(QStringLiteral("To draw on graph, select a Mouse draw button, then click on "
                                     "each threshold."));
    layout->addWidget(chart, 0, Qt::AlignCenter);

    auto* buttons = new QHBoxLayout;
    drawGroup = new QButtonGroup(chartPanel);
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
        drawGroup->addButton(button, static_cast<int>(drawMode));
        drawButtons[drawMode] = button;
        if (drawMode == MouseDrawMode::BoneLeft) {
            boneDrawLabel = new QLabel(QStringLiteral("Bone"));
            boneDrawLabel->setObjectName(QStringLiteral("boneDrawLabel"));
            buttons->addWidget(boneDrawLabel);
        }
        buttons->addWidget(button);
    }
    drawButtons[MouseDrawMode::Off]->setText(QStringLiteral("Off"));
    drawButtons[MouseDrawMode::Off]->setChecked(true);
    drawButtons[MouseDrawMode::AirRight]->setText(chartSettings.airRight);
    drawButtons[MouseDrawMode::BoneLeft]->setText(chartSettings.boneLeft);
    drawButtons[MouseDrawMode::BoneRight]->setText(chartSettings.boneRight);
    QPalette red = drawButtons[MouseDrawMode::AirRight]->palette();
    red.setColor(QPalette::ButtonText, chartSettings.rightColor);
    drawButtons[MouseDrawMode::AirRight]->setPalette(red);
    drawButtons[MouseDrawMode::BoneRight]->setPalette(red);
    auto* copy = new QToolButton;
    copy->setObjectName(QStringLiteral("copyChart"));
    copy->setText(QStringLiteral("C"));
    copy->setToolTip(QStringLiteral("Copy audiogram to clipboard") + u'\n' +
                     QStringLiteral("To paste in your documents"));
    QObject::connect(copy, &QToolButton::clicked, q, [this] { copyChart(); });
    buttons->addStretch();
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral(
        "To draw on graph, select a Mouse draw button, then click on each threshold.")));
    layout->addWidget(new QLabel(QStringLiteral(
        "To erase threshold click on bottom of graph or enter --- .  No response = V ")));
    return chartPanel;
}

QWidget* TFrmTeAddC::Private::buildHearingPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;

    auto* top = new QGridLayout;
    stimulus = new QComboBox;
    stimulus->setObjectName(QStringLiteral("stimulus"));
    fillCodes(stimulus, stimulusCodes());
    testType = new QComboBox;
    testType->setObjectName(QStringLiteral("testType"));
    audiometer =
        lookupCombo(QStringLiteral("audiometer"),
                    {QStringLiteral("Make"), QStringLiteral("Tag"), QStringLiteral("Serial No")});
    serial = new QLineEdit;
    serial->setObjectName(QStringLiteral("serial"));
    serial->setMaxLength(CharacterFieldLength(TableId::Test, testfield::SN1));
    calibrated = new QLineEdit;
    calibrated->setObjectName(QStringLiteral("calibrated"));
    calibrated->setMaxLength(CharacterFieldLength(TableId::Test, testfield::CAL1));
    units = new QComboBox;
    units->setObjectName(QStringLiteral("units"));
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
    left->addWidget(buildThresholdGrid(Conduction::Bone));

    auto* actions = new QHBoxLayout;
    transferButton = new QPushButton;
    transferButton->setObjectName(QStringLiteral("transferButton"));
    importButton = new QPushButton(QStringLiteral("Import file"));
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setToolTip(QStringLiteral("Import an audiogram file from Aurical, Affinity or "
                                            "Medrx"));
    auto* help = new QPushButton(QStringLiteral("Help "));
    help->setObjectName(QStringLiteral("importHelp"));
    QObject::connect(help, &QPushButton::clicked, q,
                     [this] { openHelp(QStringLiteral("XML.HLP")); });
    actions->addWidget(transferButton);
    actions->addWidget(importButton);
    actions->addWidget(help);
    actions->addStretch();
    left->addLayout(actions);
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(buildChartPanel());
    status = new QLabel;
    status->setObjectName(QStringLiteral("statusLine"));
    QPalette red = status->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    status->setPalette(red);
    right->addWidget(status);
    right->addStretch();

    layout->addLayout(left, 1);
    layout->addLayout(right);
    return page;
}

QWidget* TFrmTeAddC::Private::buildQuestionsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const QStringList configured(settings.TestQuests.begin(), settings.TestQuests.end());
    for (const TestQuestion& question : testQuestions(configured)) {
        auto* tick = new QCheckBox(question.caption);
        tick->setObjectName(question.field);
        questions.emplace_back(question.field, tick);
        layout->addWidget(tick);
    }
    auto* history = new QCheckBox(QStringLiteral("Significant history changes"));
    history->setObjectName(testfield::HISTCHANGE);
    questions.emplace_back(testfield::HISTCHANGE, history);
    layout->addWidget(history);

    auto* visual = new QGridLayout;
    visualLeft = new QComboBox;
    visualLeft->setObjectName(QStringLiteral("visualLeft"));
    visualRight = new QComboBox;
    visualRight->setObjectName(QStringLiteral("visualRight"));
    fillCodes(visualLeft, otoscopyCodes());
    fillCodes(visualRight, otoscopyCodes());
    visual->addWidget(new QLabel(QStringLiteral("Visual examination of the left ear")), 0, 0);
    visual->addWidget(visualLeft, 0, 1);
    visual->addWidget(new QLabel(QStringLiteral("Visual examination of the right ear")), 1, 0);
    visual->addWidget(visualRight, 1, 1);
    layout->addLayout(visual);
    layout->addStretch();
    return page;
}

QWidget* TFrmTeAddC::Private::buildInterpretationPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* side = new QVBoxLayout;

    auto* calc = new QGroupBox(QStringLiteral("Calculations"));
    auto* grid = new QGridLayout(calc);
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
    abnormal->setObjectName(testfield::ABNORMAL);
    grid->addWidget(abnormal, 4, 0, 1, 5);
    testerName = new QLabel;
    testerName->setObjectName(QStringLiteral("testerName"));
    testerTitle = new QLabel;
    testerApproval = new QLabel;
    grid->addWidget(testerName, 5, 0, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Title :")), 6, 0);
    grid->addWidget(testerTitle, 6, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Approval No :")), 7, 0);
    grid->addWidget(testerApproval, 7, 1, 1, 4);
    grid->addWidget(
        new QLabel(QStringLiteral("Calculations are performed automatically when saving")), 8, 0, 1,
        5);
    auto* recalc = new QPushButton(QStringLiteral("Recalculate"));
    recalc->setObjectName(QStringLiteral("recalculate"));
    QObject::connect(recalc, &QPushButton::clicked, q, [this] { recalculate(); });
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

    editor = new RichTextEditor;
    editor->setObjectName(QStringLiteral("editor"));
    layout->addLayout(side);
    layout->addWidget(editor, 1);
    return page;
}

// The drop-downs list the lookup tables; the tables' cursors are put back afterwards.
void TFrmTeAddC::Private::fillLookups() {
    if (!DM)
        return;
    auto fill = [](DataTable& table, QComboBox* combo, const QStringList& fields,
                   const std::function<bool(const DataTable&)>& keep) {
        auto* model = static_cast<QStandardItemModel*>(combo->model());
        if (!table.isOpen())
            return;
        const quint32 at = table.recNo();
        try {
            for (table.first(); !table.eof(); table.next()) {
                if (table.isDeleted() || (keep && !keep(table)))
                    continue;
                QList<QStandardItem*> row;
                for (const QString& field : fields) {
                    QString value;
                    if (table.specEntry().fields.empty() || table.fieldIndex(field) < 0)
                        value.clear();
                    else if (field == QStringLiteral("CALDATE"))
                        value = table.date(field).toString(QStringLiteral("dd/MM/yyyy"));
                    else
                        value = table.text(field).trimmed();
                    row << new QStandardItem(value);
                }
                model->appendRow(row);
            }
            if (at > 0 && at <= table.recordCount())
                table.goTo(at);
        } catch (const DataError&) {
        }
    };
    fill(DM->TableTester, tester,
         {QStringLiteral("NAME"), QStringLiteral("TITLE"), QStringLiteral("APPRO_NO")}, {});
    fill(DM->TableSite, site, {QStringLiteral("SITE"), QStringLiteral("SITE_ID")}, {});
    fill(DM->TableMake, audiometer,
         {QStringLiteral("MAKE"), QStringLiteral("TAG"), QStringLiteral("SERIAL"),
          QStringLiteral("CALDATE")},
         [](const DataTable& t) { return t.text(QStringLiteral("ACTIVE")).trimmed() == u"Y"; });
    static_cast<QTableView*>(audiometer->view())->hideColumn(3);
}

void TFrmTeAddC::Private::connectControls() {
    for (auto* box : airBoxes)
        QObject::connect(box, &ThresholdBox::left, q, [this](ThresholdBox* b) { leaveBox(b); });
    for (auto* box : boneBoxes)
        if (box)
            QObject::connect(box, &ThresholdBox::left, q, [this](ThresholdBox* b) { leaveBox(b); });
    auto maskToggled = [this] {
        if (!active || loading)
            return;
        refreshSetFromBoxes();
        redraw();
    };
    for (auto* tick : airMasks)
        QObject::connect(tick, &QCheckBox::toggled, q, maskToggled);
    for (auto* tick : boneMasks)
        if (tick)
            QObject::connect(tick, &QCheckBox::toggled, q, maskToggled);

    QObject::connect(stimulus, &QComboBox::currentIndexChanged, q, [this] { stimulusChanged(); });
    QObject::connect(testType, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::TESTTYPE, testType->currentData().toString()); });
    QObject::connect(units, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::AIRHL, units->currentData().toString()); });
    QObject::connect(date, &QDateEdit::dateChanged, q, [this](const QDate& d) { dateChanged(d); });
    QObject::connect(tester, &QComboBox::activated, q, [this](int i) { testerChosen(i); });
    QObject::connect(tester, &QComboBox::editTextChanged, q, [this](const QString& text) {
        write(testfield::TESTER, text);
        testerName->setText(text);
    });
    QObject::connect(site, &QComboBox::activated, q, [this](int i) { siteChosen(i); });
    QObject::connect(site, &QComboBox::editTextChanged, q,
                     [this](const QString& text) { write(testfield::SITE, text); });
    QObject::connect(audiometer, &QComboBox::activated, q, [this](int i) { audiometerChosen(i); });
    QObject::connect(audiometer, &QComboBox::editTextChanged, q,
                     [this](const QString& text) { write(testfield::MAKE1, text); });
    QObject::connect(serial, &QLineEdit::textEdited, q,
                     [this](const QString& text) { write(testfield::SN1, text); });
    QObject::connect(calibrated, &QLineEdit::textEdited, q,
                     [this](const QString& text) { write(testfield::CAL1, text); });
    QObject::connect(approval, &QLineEdit::textEdited, q, [this](const QString& text) {
        write(testfield::APPRO_NO, text);
        testerApproval->setText(text);
    });
    for (const auto& [field, tick] : questions) {
        QObject::connect(tick, &QCheckBox::toggled, q, [this, name = field](bool on) {
            write(name, on ? QStringLiteral("Y") : QStringLiteral("N"));
        });
    }
    QObject::connect(abnormal, &QCheckBox::toggled, q, [this](bool on) {
        write(testfield::ABNORMAL, on ? QStringLiteral("Y") : QStringLiteral("N"));
    });
    QObject::connect(visualLeft, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::VISUAL_L, visualLeft->currentData().toString()); });
    QObject::connect(visualRight, &QComboBox::currentIndexChanged, q,
                     [this] { write(testfield::VISUAL_R, visualRight->currentData().toString()); });
    QObject::connect(drawGroup, &QButtonGroup::idClicked, q,
                     [this](int id) { setDrawMode(static_cast<MouseDrawMode>(id)); });
    QObject::connect(chart, &EntryAudiogram::clicked, q, [this](QPoint p) { chartClicked(p); });
    QObject::connect(transferButton, &QPushButton::clicked, q, [this] { transfer(); });
    QObject::connect(importButton, &QPushButton::clicked, q, [this] { chooseImportFile(); });
    QObject::connect(editor, &RichTextEditor::insertParagraphRequested, q,
                     [this] { insertParagraph(); });
    QObject::connect(editor, &RichTextEditor::helpRequested, q,
                     [this](const QString& file) { openHelp(file); });
    QObject::connect(pages, &QTabWidget::currentChanged, q,
                     [](int page) { rememberedPage() = page; });
    QObject::connect(save, &QPushButton::clicked, q, [this] { saveTest(); });
    QObject::connect(cancel, &QPushButton::clicked, q, [this] { cancelTest(); });
}

void TFrmTeAddC::Private::setTabOrder() {
    QWidget* previous = nullptr;
    for (const GridControl& control : ThresholdGridTabOrder(false)) {
        QWidget* widget = nullptr;
        if (control.conduction == Conduction::Air)
            widget = control.mask ? static_cast<QWidget*>(airMasks[control.slot])
                                  : airBoxes[control.slot];
        else
            widget = control.mask ? static_cast<QWidget*>(boneMasks[control.slot])
                                  : boneBoxes[control.slot];
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// ---------------------------------------------------------------- state

// Puts the row the window works on into the draft: a new one with its defaults, or a copy of
// the current test. The table row itself changes only when the test is saved.
void TFrmTeAddC::Private::openRow() {
    if (!DM || !tests().isOpen()) {
        prompter().beep();
        prompter().error(QStringLiteral("The test file is not open."));
        mode = QStringLiteral("V");
        return;
    }
    DataTable& client = clients();
    if (client.isOpen() && !client.eof()) {
        birth = client.date(QStringLiteral("DOB"));
        sex = client.text(QStringLiteral("SEX"));
    }
    if (isNew()) {
        NewTestClient facts{settings.CurrentClientId, {}, {}, birth};
        if (client.isOpen() && !client.eof()) {
            facts.group = trimmedRight(client.text(QStringLiteral("GROUP")));
            facts.site = trimmedRight(client.text(QStringLiteral("SITE")));
        }
        InitNewTestRow(draft, settings, facts, QDate::currentDate());
        draft.setText(testfield::MEMO, QString());
        return;
    }
    if (mode == QStringLiteral("E")) {
        try {
            tests().edit();
        } catch (const DataError&) {
            prompter().beep();
            prompter().warn(QStringLiteral("This Test is now locked,") + u'\n' +
                            QStringLiteral("try again later") + u'\n');
            mode = QStringLiteral("V");
        }
    }
    // Read after the lock, so the window shows what is stored now.
    CopyTestRow(tests(), draft);
}

void TFrmTeAddC::Private::showRow() {
    loading = true;
    using namespace testfield;
    id->setText(QStringLiteral("ID: ") + draft.text(ID).trimmed());
    date->setDate(draft.date(DATETEST).isValid() ? draft.date(DATETEST) : QDate::currentDate());
    tester->setEditText(trimmedRight(draft.text(TESTER)));
    testerName->setText(trimmedRight(draft.text(TESTER)));
    testerTitle->setText(trimmedRight(draft.text(TITLE)));
    testerApproval->setText(trimmedRight(draft.text(APPRO_NO)));
    age->setText(draft.text(AGE).trimmed());
    site->setEditText(trimmedRight(draft.text(SITE)));
    approval->setText(trimmedRight(draft.text(APPRO_NO)));
    selectCode(stimulus, draft.text(FREEF));
    selectCode(testType, draft.text(TESTTYPE));
    audiometer->setEditText(trimmedRight(draft.text(MAKE1)));
    serial->setText(trimmedRight(draft.text(SN1)));
    calibrated->setText(trimmedRight(draft.text(CAL1)));
    selectCode(units, draft.text(AIRHL));
    for (const auto& [field, tick] : questions)
        tick->setChecked(draft.text(field).trimmed() == u"Y");
    selectCode(visualLeft, draft.text(VISUAL_L));
    selectCode(visualRight, draft.text(VISUAL_R));
    DecodeTest(draft, currentThresholdSet());
    showBoxes(currentThresholdSet());
    showCalculations();
    loading = false;
}

void TFrmTeAddC::Private::activate() {
    loading = true;
    const TransferSettings transfer = TransferSettingsFrom(settings);
    transferButton->setVisible(TransferButtonVisible(transfer));
    transferButton->setText(QStringLiteral("Get test from ") + transfer.currentAudio.trimmed());
    applyStimulusLayout();
    if (freeField()) {
        ApplyFreeFieldToSet(currentThresholdSet());
        showBoxes(currentThresholdSet());
    }
    editor->setSpellChecker(&sessionSpellChecker(settings.DataFolder));
    editor->setLiveSpelling(settings.Spelling);
    editor->setMemoText(isNew() ? QString() : draft.text(testfield::MEMO));
    editor->setReadOnly(isView());
    loading = false;
    active = true;
    refreshSetFromBoxes();
    openedThresholds = currentThresholdSet();
    openedDraft = draft;
    openedMemo = editor->memoText();
    redraw();
}

void TFrmTeAddC::Private::showCalculations() {
    using namespace testfield;
    fahlLeft->setText(draft.text(FAHLL));
    fahlRight->setText(draft.text(FAHLR));
    perLeft->setText(draft.text(PER_LEFT));
    perRight->setText(draft.text(PER_RIGHT));
    perBin->setText(draft.text(BINAURAL));
    const bool wasLoading = loading;
    loading = true;
    abnormal->setChecked(draft.text(ABNORMAL).trimmed() == u"Y");
    loading = wasLoading;
    for (const auto& [label, field] :
         {std::pair{verdictLeft, AIRNORM_L}, std::pair{verdictRight, AIRNORM_R}}) {
        const VerdictDisplay verdict = VerdictDisplayFor(draft.text(field));
        label->setText(verdict.text);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, verdict.background);
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }
}

void TFrmTeAddC::Private::redraw() {
    chart->setChart(currentThresholdSet(), draft.text(testfield::FREEF).trimmed(), chartSettings);
    showCalculations();
}

ThresholdBoxes TFrmTeAddC::Private::boxContents() const {
    ThresholdBoxes boxes;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        boxes.air[slot] = airBoxes[slot]->text();
        boxes.airMasked[slot] = airMasks[slot]->isChecked();
        if (boneBoxes[slot]) {
            boxes.bone[slot] = boneBoxes[slot]->text();
            boxes.boneMasked[slot] = boneMasks[slot]->isChecked();
        }
    }
    return boxes;
}

void TFrmTeAddC::Private::showBoxes(const ThresholdSet& set) {
    const bool wasLoading = loading;
    loading = true;
    const ThresholdBoxes boxes = BoxesFromThresholdSet(set, freeField());
    for (int slot = 0; slot < kSlotCount; ++slot) {
        airBoxes[slot]->setText(boxes.air[slot]);
        airMasks[slot]->setChecked(boxes.airMasked[slot]);
        if (boneBoxes[slot]) {
            boneBoxes[slot]->setText(boxes.bone[slot]);
            boneMasks[slot]->setChecked(boxes.boneMasked[slot]);
        }
    }
    loading = wasLoading;
}

void TFrmTeAddC::Private::refreshSetFromBoxes() {
    currentThresholdSet() = ThresholdSetFromBoxes(boxContents(), freeField());
}

// ---------------------------------------------------------------- rules

bool TFrmTeAddC::Private::leaveBox(ThresholdBox* box) {
    if (!active || checkingBox || box->isReadOnly())
        return false;
    checkingBox = true;
    const bool lastRightAir = box->conduction() == Conduction::Air && box->slot() == kSlotCount - 1;
    const ThresholdBoxCheck check = CheckThresholdBox(box->text(), lastRightAir);
    status->setText(check.status);
    if (check.accepted) {
        box->setText(check.text);
        refreshSetFromBoxes();
        redraw();
    } else {
        prompter().beep();
        prompter().warn(check.message);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
    checkingBox = false;
    return check.accepted;
}

// A box that still has focus is checked before anything reads the boxes.
bool TFrmTeAddC::Private::commitFocusedBox() {
    auto* box = qobject_cast<ThresholdBox*>(QApplication::focusWidget());
    if (!box || box->window() != q)
        return true;
    return leaveBox(box);
}

void TFrmTeAddC::Private::stimulusChanged() {
    if (!active || loading || isView())
        return;
    const QString code = stimulus->currentData().toString();
    draft.setText(testfield::FREEF, code);
    applyStimulusLayout();
    if (const auto newUnits = UnitsAfterStimulusChange(code, isNew())) {
        draft.setText(testfield::AIRHL, *newUnits);
        loading = true;
        selectCode(units, *newUnits);
        loading = false;
    }
    if (freeField()) {
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            airBoxes[slotIndex(Ear::Right, f)]->setText(kNoResult);
            airMasks[slotIndex(Ear::Right, f)]->setChecked(false);
        }
    }
    refreshSetFromBoxes();
    redraw();
}

void TFrmTeAddC::Private::applyStimulusLayout() {
    const StimulusLayout layout = StimulusLayoutFor(draft.text(testfield::FREEF), chartSettings);
    for (QWidget* widget : std::as_const(rightAirRow))
        widget->setVisible(!layout.rightAirCovered);
    rightAirCover->setVisible(layout.rightAirCovered);
    leftAirLabel->setText(layout.leftRowLabel);
    QToolButton* airLeft = drawButtons[MouseDrawMode::AirLeft];
    airLeft->setText(layout.airLeftSymbol);
    QPalette palette = airLeft->palette();
    palette.setColor(QPalette::ButtonText, layout.airLeftColour);
    airLeft->setPalette(palette);
    drawButtons[MouseDrawMode::AirRight]->setVisible(layout.airRightButtonShown);
    boneDrawLabel->setVisible(layout.boneLabelShown);
    if (!layout.airRightButtonShown && drawMode == MouseDrawMode::AirRight)
        setDrawMode(MouseDrawMode::Off);
}

void TFrmTeAddC::Private::setDrawMode(MouseDrawMode mode) {
    drawMode = mode;
    drawButtons[mode]->setChecked(true);
    chart->setCursor(mode == MouseDrawMode::Off ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TFrmTeAddC::Private::chartClicked(QPoint point) {
    if (!active || isView())
        return;
    if (drawMode == MouseDrawMode::Off) {
        prompter().beep();
        prompter().warn(QStringLiteral("Select a Mouse Draw Button"));
        return;
    }
    if (!commitFocusedBox())
        return;
    const auto target = MouseDrawTargetAt(drawMode, point.x(), point.y());
    if (!target)
        return;
    refreshSetFromBoxes();
    currentThresholdSet().thresholds(target->conduction)[target->slot] = target->text;
    showBoxes(currentThresholdSet());
    redraw();
}

void TFrmTeAddC::Private::copyChart() {
    QGuiApplication::clipboard()->setPixmap(chartPanel->grab());
}

void TFrmTeAddC::Private::transfer() {
    if (!active || isView() || !commitFocusedBox())
        return;
    refreshSetFromBoxes();
    const TransferSettings transferSettings = TransferSettingsFrom(settings);
    const TransferAction action = transferActionFor(transferSettings.currentAudio);
    ThresholdSet& set = currentThresholdSet();
    if (action == TransferAction::NoWindow || action == TransferAction::Hidden)
        return;
    // The transfer fills a prepared copy: cancelled, or with nothing received, it leaves the
    // typed thresholds as they were.
    ThresholdSet prepared = set;
    if (action != TransferAction::TakeBoxes)
        PrepareTransfer(prepared, isNew());
    ThresholdSet received = prepared;
    const QString keptMode = settings.EntryMode;
    RunTransfer(q, transferSettings, received);
    settings.EntryMode = keptMode;
    if (!TakeTransferResult(set, prepared, received) && action != TransferAction::TakeBoxes)
        return;
    if (freeField())
        ApplyFreeFieldToSet(set);
    showBoxes(set);
    refreshSetFromBoxes();
    transferred = true;
    redraw();
}

void TFrmTeAddC::Private::chooseImportFile() {
    if (!active || isView() || !commitFocusedBox())
        return;
    QString folder = settings.XMLPath.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QCoreApplication::applicationDirPath();
    const QString path = QFileDialog::getOpenFileName(q, QStringLiteral("Import file"), folder,
                                                      AudiogramImportFilter());
    if (!path.isEmpty())
        importFile(path);
}

bool TFrmTeAddC::Private::importFile(const QString& path) {
    if (isView())
        return false;
    ThresholdSet imported;
    const AudiogramImportResult result = ImportAudiogramFile(path, imported);
    const QString name = QDir::toNativeSeparators(path);
    if (!result.ok || result.points == 0) {
        prompter().beep();
        prompter().error(QStringLiteral("No thresholds were imported from ") + name + u'\n' +
                         result.message);
        return false;
    }
    currentThresholdSet() = imported;
    if (freeField())
        ApplyFreeFieldToSet(currentThresholdSet());
    showBoxes(currentThresholdSet());
    refreshSetFromBoxes();
    transferred = true;
    status->setText(result.message);
    redraw();
    return true;
}

void TFrmTeAddC::Private::dateChanged(const QDate& newDate) {
    if (loading || isView())
        return;
    draft.setDate(testfield::DATETEST, newDate);
    if (active && birth.isValid()) {
        draft.setText(testfield::AGE, AgeAtTest(birth, newDate));
        age->setText(draft.text(testfield::AGE).trimmed());
    }
}

void TFrmTeAddC::Private::testerChosen(int index) {
    if (index < 0 || isView())
        return;
    const auto* model = tester->model();
    const QString name = model->index(index, 0).data().toString();
    const QString title = model->index(index, 1).data().toString();
    const QString appro = model->index(index, 2).data().toString();
    ApplyTesterChoice(draft, name, title, appro);
    loading = true;
    tester->setEditText(name);
    approval->setText(appro);
    loading = false;
    testerName->setText(name);
    testerTitle->setText(title);
    testerApproval->setText(appro);
}

void TFrmTeAddC::Private::siteChosen(int index) {
    if (index < 0 || isView())
        return;
    draft.setText(testfield::SITE, site->model()->index(index, 0).data().toString());
}

void TFrmTeAddC::Private::audiometerChosen(int index) {
    if (index < 0 || isView())
        return;
    const auto* model = audiometer->model();
    const QString make = model->index(index, 0).data().toString();
    const QString sn = model->index(index, 2).data().toString();
    const QDate cal =
        QDate::fromString(model->index(index, 3).data().toString(), QStringLiteral("dd/MM/yyyy"));
    ApplyAudiometerChoice(draft, make, sn, cal, QStringLiteral("dd/MM/yyyy"));
    loading = true;
    audiometer->setEditText(make);
    loading = false;
    serial->setText(trimmedRight(draft.text(testfield::SN1)));
    calibrated->setText(trimmedRight(draft.text(testfield::CAL1)));
}

// The library may set the calling-context fields for its own panels; this window keeps its
// mode and its row, which the library never touches.
void TFrmTeAddC::Private::insertParagraph() {
    if (isView())
        return;
    const QString keptMode = settings.EntryMode;
    TFrmGetComment library(ParagraphWindowMode::Select, q);
    library.exec();
    settings.EntryMode = keptMode;
    if (library.paragraphChosen())
        editor->insertMemoText(library.chosenRichText());
    editor->textEdit()->setFocus();
}

void TFrmTeAddC::Private::openHelp(const QString& file) {
    OpenHelpFile(ProgramHelpFolder(), file, prompter());
}

void TFrmTeAddC::Private::recalculate() {
    if (!active || isView() || !commitFocusedBox())
        return;
    refreshSetFromBoxes();
    RecalculateTest(currentThresholdSet(), sex, birth, lossSettingsFrom(settings), lastLossDetail(),
                    draft);
    age->setText(draft.text(testfield::AGE).trimmed());
    showCalculations();
}

void TFrmTeAddC::Private::saveTest() {
    if (!active || isView() || !commitFocusedBox())
        return;
    settings.EntryMode = QStringLiteral(" ");
    refreshSetFromBoxes();
    draft.setText(testfield::MEMO, editor->memoText());
    RecalculateTest(currentThresholdSet(), sex, birth, lossSettingsFrom(settings), lastLossDetail(),
                    draft);
    bool appended = false;
    try {
        if (isNew()) {
            tests().append();
            appended = true;
        } else {
            tests().edit();
        }
        CopyTestRow(draft, tests());
        tests().post();
    } catch (const DataError& error) {
        try {
            tests().cancel();
            if (appended)
                tests().deleteRecord();
            if (!isNew())
                tests().edit();
        } catch (const DataError&) {
        }
        settings.EntryMode = mode;
        prompter().beep();
        prompter().error(QStringLiteral("The test could not be saved.") + u'\n' + error.message());
        showCalculations();
        return;
    }
    active = false;
    q->QDialog::accept();
}

void TFrmTeAddC::Private::cancelTest() {
    if (isNew() && active &&
        !prompter().confirm(QStringLiteral("Are you sure ?") + u'\n', PromptIcon::Question))
        return;
    settings.EntryMode = QStringLiteral(" ");
    cancelRow();
    q->QDialog::reject();
}

bool TFrmTeAddC::Private::anythingTyped() {
    refreshSetFromBoxes();
    if (currentThresholdSet() != openedThresholds || editor->memoText() != openedMemo)
        return true;
    for (const FieldSpec& field : TableSpecFor(TableId::Test).fields) {
        const bool differs = field.kind == FieldKind::Date
                                 ? draft.date(field.name) != openedDraft.date(field.name)
                                 : draft.text(field.name) != openedDraft.text(field.name);
        if (differs && field.name != testfield::MEMO)
            return true;
    }
    return false;
}

void TFrmTeAddC::Private::cancelRow() {
    active = false;
    if (mode == QStringLiteral("E")) {
        try {
            tests().cancel();
        } catch (const DataError&) {
        }
    }
}

// ---------------------------------------------------------------- window

TFrmTeAddC::TFrmTeAddC(QWidget* parent) : QDialog(parent), d_(std::make_unique<Private>(this)) {
    Private& d = *d_;
    d.mode = d.settings.EntryMode.trimmed();
    if (d.mode != QStringLiteral("A") && d.mode != QStringLiteral("E"))
        d.mode = QStringLiteral("V");
    setObjectName(QStringLiteral("TFrmTeAddC"));
    setWindowTitle(QStringLiteral(" - Test Data Entry Screen"));
    setModal(true);
    move(d.settings.CallerLeft, d.settings.CallerTop);

    d.settings.DbMax = 120;
    d.chartSettings = chartSettingsFrom(d.settings);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(d.buildHeader());
    d.pages = new QTabWidget;
    d.pages->setObjectName(QStringLiteral("pages"));
    d.pages->addTab(d.buildHearingPage(), QStringLiteral("Hearing Test    "));
    d.pages->addTab(d.buildQuestionsPage(), QStringLiteral("Questions"));
    d.pages->addTab(d.buildInterpretationPage(), QStringLiteral(" Interpretation    "));
    layout->addWidget(d.pages, 1);
    auto* bottom = new QHBoxLayout;
    d.save = new QPushButton(QStringLiteral("&Save"));
    d.save->setObjectName(QStringLiteral("saveButton"));
    d.cancel = new QPushButton(QStringLiteral("&Cancel"));
    d.cancel->setObjectName(QStringLiteral("cancelButton"));
    d.save->setAutoDefault(false);
    d.cancel->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(d.save);
    bottom->addWidget(d.cancel);
    layout->addLayout(bottom);

    const QStringList typeCaptions(d.settings.TestTypes.begin(), d.settings.TestTypes.end());
    fillCodes(d.testType, testTypes(typeCaptions));
    // The code lists show their longest caption whole ("Yearly test", "Free field (VROA)").
    for (QComboBox* codes : {d.testType, d.stimulus}) {
        codes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        codes->setMinimumWidth(codes->sizeHint().width());
    }
    d.fillLookups();
    d.setTabOrder();

    d.openRow();
    d.showRow();
    d.connectControls();

    d.pages->setCurrentIndex(0);
    if (d.mode == QStringLiteral("E"))
        d.pages->setCurrentIndex(rememberedPage());
    if (d.isView()) {
        d.save->hide();
        d.cancel->setText(QStringLiteral("Exit"));
        for (int i = 0; i < d.pages->count(); ++i)
            d.pages->widget(i)->setEnabled(false);
        for (QWidget* header : {static_cast<QWidget*>(d.date), static_cast<QWidget*>(d.tester),
                                static_cast<QWidget*>(d.site), static_cast<QWidget*>(d.approval)})
            header->setEnabled(false);
    }
}

TFrmTeAddC::~TFrmTeAddC() {
    if (d_->active)
        d_->cancelRow();
}

QString TFrmTeAddC::mode() const {
    return d_->mode;
}

bool TFrmTeAddC::isActive() const {
    return d_->active;
}

bool TFrmTeAddC::transferred() const {
    return d_->transferred;
}

bool TFrmTeAddC::importFile(const QString& path) {
    return d_->importFile(path);
}

int TFrmTeAddC::lastPage() {
    return rememberedPage();
}

void TFrmTeAddC::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!d_->activated) {
        d_->activated = true;
        d_->activate();
    }
}

// Escape would throw away a whole test without a question; only the buttons and the close box
// end the window.
void TFrmTeAddC::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close box asks as Cancel does before a typed new test is thrown away.
void TFrmTeAddC::reject() {
    if (d_->active && d_->isNew() && d_->anythingTyped() &&
        !d_->prompter().confirm(QStringLiteral("Are you sure ?") + u'\n', PromptIcon::Question))
        return;
    if (d_->active) {
        d_->settings.EntryMode = QStringLiteral(" ");
        d_->cancelRow();
    }
    QDialog::reject();
}

} // namespace zentora::gui
