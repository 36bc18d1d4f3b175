#include "gui/clients/data_entry_window.h"

#include "core/app/clock.h"
#include "core/app/passwords.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/test_codes.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/threshold_set.h"
#include "core/clients/client_codes.h"
#include "core/clients/client_id.h"
#include "core/data/data_module.h"
#include "core/data/table_model.h"
#include "core/reports/audiogram_report.h"
#include "core/reports/data_test_table.h"
#include "core/reports/loss_report.h"
#include "core/reports/report_card.h"
#include "core/richtext/memo_text.h"
#include "core/transfer/audio_setup.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/test_entry_window.h"
#include "gui/clients/client_entry_window.h"
#include "gui/clients/read_only_audiogram.h"
#include "gui/data/data_grid.h"
#include "gui/reports/print_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

int g_page = TFrmDataIn::ClientPage;
int g_subPage = TFrmDataIn::HearingTestPage;

const QString kWindowKey = QStringLiteral("DataIn");
constexpr int kMinWidth = 790;
constexpr int kMinHeight = 560;

const QStringList kFrequencyCaptions = {
    QStringLiteral("125"), QStringLiteral("250"),  QStringLiteral("500"), QStringLiteral("750"),
    QStringLiteral("1k"),  QStringLiteral("1.5k"), QStringLiteral("2k"),  QStringLiteral("3k"),
    QStringLiteral("4k"),  QStringLiteral("6k"),   QStringLiteral("8k")};

QString str(const char* text) {
    return QString::fromLatin1(text);
}

void fillBackground(QWidget* widget, const QColor& colour) {
    if (!colour.isValid())
        return;
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

QLineEdit* displayBox(int chars = 0) {
    auto* box = new QLineEdit;
    box->setReadOnly(true);
    box->setEnabled(false);
    if (chars > 0)
        box->setMaximumWidth(box->fontMetrics().averageCharWidth() * chars + 12);
    return box;
}

QCheckBox* displayCheck(const QString& caption) {
    auto* box = new QCheckBox(caption);
    box->setEnabled(false);
    return box;
}

// The ear pictures and the tag picture are drawn here rather than shipped as artwork.
QPixmap earPicture(bool normal) {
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

QPixmap tagPicture() {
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

int codeIndex(const QComboBox* combo, const QString& code) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == code)
            return i;
    return -1;
}

// A code the list does not hold still shows, as the stored text.
void showCode(QComboBox* combo, const QString& code) {
    const int index = codeIndex(combo, code);
    combo->setCurrentIndex(index);
    combo->setPlaceholderText(index < 0 ? code : QString());
}

// Display-only controls are disabled; their text stays as readable as an enabled one's.
void keepDisabledTextReadable(QWidget* page) {
    QPalette p = page->palette();
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    page->setPalette(p);
}

void addCodeItems(QComboBox* combo, const std::vector<CodeItem>& items) {
    for (const auto& item : items)
        combo->addItem(item.caption, item.code);
}

// Client grid columns: field, width in characters, title.
struct ClientColumn {
    const char* field;
    int width;
    const char* title;
};
const ClientColumn kClientColumns[] = {
    {"TITLE", 4, "Title"},
    {"SURNAME", 18, "Surname"},
    {"NAME", 18, "Name"},
    {"STATUS", 6, "Status"},
    {"clienttype", 10, "Client type"},
    {"GROUP", 12, "Group"},
    {"MOB", 13, "Mobile"},
    {"TELH", 13, "Home phone"},
    {"RECALL_YES", 1, "Recall"},
    {"RECAL_DATE", 10, "Recall date"},
    {"RECALL_WHY", 25, "Recall reason"},
    {"CITY", 25, "Surburb"},
    {"STREET", 40, "Street"},
    {"STATE", 10, "State"},
};

// Keeps the busy cursor and hidden panels for the time another window is open.
class EntryScope {
public:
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
    // The opened window takes the normal cursor while it is up.
    static void idle() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    static void busy() { QApplication::restoreOverrideCursor(); }

private:
    QWidget* panel_;
};

} // namespace

TFrmDataIn::TFrmDataIn(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), dm_(dm), prompter_(prompter) {
    setWindowTitle(QStringLiteral(" - Client and Test data"));
    setObjectName(QStringLiteral("FrmDataIn"));
    setMinimumSize(kMinWidth, kMinHeight);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);

    // Upper half: the client grid and the right-hand panel.
    auto* upper = new QHBoxLayout;
    clientGrid_ = new DataGrid;
    clientGrid_->setObjectName(QStringLiteral("DBGridClient"));
    upper->addWidget(clientGrid_, 1);
    rightPanel_ = new QFrame;
    rightPanel_->setObjectName(QStringLiteral("PanelRight"));
    rightPanel_->setFrameShape(QFrame::StyledPanel);
    buildRightPanel(rightPanel_);
    upper->addWidget(rightPanel_);
    top->addLayout(upper, 1);

    // Lower half: the two pages and the buttons under them.
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl"));
    clientPage_ = buildClientPage();
    testPage_ = buildTestPage();
    keepDisabledTextReadable(clientPage_);
    keepDisabledTextReadable(testPage_);
    pages_->addTab(clientPage_, QStringLiteral("Client"));
    pages_->addTab(testPage_, QStringLiteral("Test"));
    top->addWidget(pages_, 1);

    buttonPanel_ = new QFrame;
    buttonPanel_->setObjectName(QStringLiteral("PanelButtons"));
    auto* buttons = new QHBoxLayout(buttonPanel_);
    buttons->setContentsMargins(4, 2, 4, 2);
    add_ = new QPushButton(QStringLiteral("Add"));
    edit_ = new QPushButton(QStringLiteral("Edit"));
    del_ = new QPushButton(QStringLiteral("Del / Undel"));
    print_ = new QPushButton(QStringLiteral("Print"));
    for (auto* b : {add_, edit_, del_, print_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    top->addWidget(buttonPanel_);
    buildPrintPanel();

    connect(add_, &QPushButton::clicked, this, &TFrmDataIn::BtnAddClick);
    connect(edit_, &QPushButton::clicked, this, &TFrmDataIn::BtnEditClick);
    connect(del_, &QPushButton::clicked, this, &TFrmDataIn::BtnDelClick);
    connect(print_, &QPushButton::clicked, this, &TFrmDataIn::BtnPrintClick);
    connect(pages_, &QTabWidget::currentChanged, this, &TFrmDataIn::pageChanged);
    connect(testPages_, &QTabWidget::currentChanged, this, [](int index) {
        if (index >= 0)
            g_subPage = index;
    });

    // Geometry: stored size and place, else the defaults beside the opener.
    QSize size = LoadWindowSize(settings_.WorkstationIniPath, kWindowKey);
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize(790, 560);
    resize(size.expandedTo(QSize(kMinWidth, kMinHeight)));
    QPoint at = LoadWindowPosition(settings_.WorkstationIniPath, kWindowKey);
    if (at.isNull())
        at = QPoint(settings_.CallerLeft, settings_.CallerTop);
    move(at);

    dm_.ShowClientTypeName = true;
    dm_.ShowTestClientName = false;
    applyColours();
    fillCombos();
    openTables();

    pages_->setCurrentIndex(g_page);
    testPages_->setCurrentIndex(g_subPage);
    pageChanged(pages_->currentIndex());
}

TFrmDataIn::~TFrmDataIn() {
    closeWindow();
}

int TFrmDataIn::rememberedPage() {
    return g_page;
}

int TFrmDataIn::rememberedSubPage() {
    return g_subPage;
}

void TFrmDataIn::forgetPages() {
    g_page = ClientPage;
    g_subPage = HearingTestPage;
}

// --- building ----------------------------------------------------------------------------

void TFrmDataIn::buildRightPanel(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);

    surnameLabel_ = new QLabel(QStringLiteral("Surname"));
    surnameSearch_ = new QLineEdit;
    surnameSearch_->setObjectName(QStringLiteral("EditSurname"));
    surnameSearch_->setMaxLength(kSearchFieldLength);
    nameLabel_ = new QLabel(QStringLiteral("Name"));
    nameSearch_ = new QLineEdit;
    nameSearch_->setObjectName(QStringLiteral("EditName"));
    nameSearch_->setMaxLength(kSearchFieldLength);
    searchButton_ = new QPushButton(QStringLiteral("Search   "));
    // "Not Found" shows here instead of in a message box, which would take the next key typed.
    notFound_ = new QLabel(QStringLiteral("Not Found"));
    notFound_->setObjectName(QStringLiteral("LblNotFound"));
    QPalette warning = notFound_->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    notFound_->setPalette(warning);
    QSizePolicy keepRoom = notFound_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    notFound_->setSizePolicy(keepRoom);
    notFound_->hide();
    order_ = new QComboBox;
    order_->setObjectName(QStringLiteral("cboSequence"));
    for (const auto& entry : ClientOrders())
        order_->addItem(entry.choice);
    order_->addItem(QString());

    tagIndicator1_ = new QLabel(QStringLiteral("&TAGGED"));
    tagIndicator2_ = new QLabel(QStringLiteral("&TAGGED"));
    for (auto* indicator : {tagIndicator1_, tagIndicator2_}) {
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setTextFormat(Qt::PlainText);
        fillBackground(indicator, QColor(255, 255, 160));
    }
    tagPicture_ = new QLabel;
    tagPicture_->setPixmap(tagPicture());

    tagButton_ = new QPushButton(QStringLiteral("Tag     "));
    labelsButton_ = new QPushButton(QStringLiteral("Labels  "));
    exitButton_ = new QPushButton(QStringLiteral("Exit   "));
    for (auto* b : {searchButton_, tagButton_, labelsButton_, exitButton_})
        b->setAutoDefault(false);

    layout->addWidget(surnameLabel_);
    layout->addWidget(surnameSearch_);
    layout->addWidget(nameLabel_);
    layout->addWidget(nameSearch_);
    layout->addWidget(notFound_);
    layout->addWidget(searchButton_);
    layout->addWidget(new QLabel(QStringLiteral("Order")));
    layout->addWidget(order_);
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(tagPicture_);
    tagRow->addWidget(tagIndicator1_, 1);
    layout->addLayout(tagRow);
    layout->addWidget(tagIndicator2_);
    layout->addStretch();
    layout->addWidget(tagButton_);
    layout->addWidget(labelsButton_);
    layout->addWidget(exitButton_);

    // The tag panel lies over the top of the right-hand panel while it is open.
    tagPanel_ = new QFrame(this);
    tagPanel_->setObjectName(QStringLiteral("PanelGetTag"));
    tagPanel_->setFrameShape(QFrame::Box);
    fillBackground(tagPanel_, QColor(255, 255, 200));
    auto* tags = new QVBoxLayout(tagPanel_);
    tags->addWidget(new QLabel(QStringLiteral("Select a Tag 1")));
    tag1_ = new QComboBox;
    tags->addWidget(tag1_);
    tags->addWidget(new QLabel(QStringLiteral("Select a Tag 2")));
    tag2_ = new QComboBox;
    tags->addWidget(tag2_);
    tags->addWidget(new QLabel(QStringLiteral("You can select either or both tags")));
    auto* tagClose = new QPushButton(QStringLiteral("Close"));
    tagClose->setAutoDefault(false);
    tags->addWidget(tagClose);
    tagPanel_->hide();

    connect(surnameSearch_, &QLineEdit::textEdited, this, &TFrmDataIn::surnameTyped);
    connect(nameSearch_, &QLineEdit::textEdited, this, &TFrmDataIn::nameTyped);
    connect(searchButton_, &QPushButton::clicked, this, &TFrmDataIn::BtnSearchClick);
    connect(order_, &QComboBox::activated, this, &TFrmDataIn::orderChosen);
    connect(tagButton_, &QPushButton::clicked, this, &TFrmDataIn::BtnTagClick);
    connect(labelsButton_, &QPushButton::clicked, this, [this] {
        settings_.CallerMode = QStringLiteral("C");
        OpenRegisteredWindow(QStringLiteral("CustomLabels"), this);
    });
    connect(exitButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(tag1_, &QComboBox::activated, this, &TFrmDataIn::tagChosen);
    connect(tag2_, &QComboBox::activated, this, &TFrmDataIn::tagChosen);
    connect(tagClose, &QPushButton::clicked, this, &TFrmDataIn::closeTagPanel);
}

QWidget* TFrmDataIn::buildClientPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabClient"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* left = new QGridLayout;
    clientSurname_ = new QLabel;
    clientName_ = new QLabel;
    for (auto* big : {clientSurname_, clientName_}) {
        QFont font = big->font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        font.setBold(true);
        big->setFont(font);
        big->setTextFormat(Qt::PlainText);
    }
    left->addWidget(clientSurname_, 0, 0, 1, 2);
    left->addWidget(clientName_, 0, 2, 1, 2);
    struct Entry {
        const char* field;
        const char* caption;
        int row, column, chars;
    };
    const Entry entries[] = {
        {"STREET", "Street 1", 1, 0, 0},       {"STREET2", "Street 2", 2, 0, 0},
        {"CITY", "Suburb", 3, 0, 0},           {"STATE", "State", 4, 0, 6},
        {"ZIP", "Postcode", 5, 0, 8},          {"TELH", "Tel Home", 1, 2, 0},
        {"TELW", "Tel Work", 2, 2, 0},         {"MOB", "Mobile", 3, 2, 0},
        {"EMAIL", "Email", 4, 2, 0},           {"DOB", "Date of birth", 5, 2, 10},
        {"ENTERED", "Entered", 6, 0, 10},      {"UPDATED", "Updated", 6, 2, 10},
        {"OCCUPATION", "Occupation", 7, 0, 0}, {"REF_BY", "Refered by", 7, 2, 0},
        {"REFTYPE", "Reference", 8, 0, 0},     {"REFNO", "Reference No", 8, 2, 0},
        {"GROUP", "Group", 9, 0, 0},
    };
    for (const auto& e : entries) {
        auto* box = displayBox(e.chars);
        clientFields_[str(e.field)] = box;
        left->addWidget(new QLabel(str(e.caption)), e.row, e.column);
        left->addWidget(box, e.row, e.column + 1);
    }
    sexWord_ = displayBox(8);
    left->addWidget(new QLabel(QStringLiteral("Sex")), 9, 2);
    left->addWidget(sexWord_, 9, 3);
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    auto* recall = new QFrame;
    recall->setFrameShape(QFrame::StyledPanel);
    auto* recallLayout = new QFormLayout(recall);
    clientChecks_[QStringLiteral("RECALL_YES")] = displayCheck(QStringLiteral("Recall"));
    recallLayout->addRow(clientChecks_[QStringLiteral("RECALL_YES")]);
    clientFields_[QStringLiteral("RECAL_DATE")] = displayBox(10);
    recallLayout->addRow(QStringLiteral("Recall Date"),
                         clientFields_[QStringLiteral("RECAL_DATE")]);
    clientFields_[QStringLiteral("RECALL_WHY")] = displayBox();
    recallLayout->addRow(QStringLiteral("Recall Reason"),
                         clientFields_[QStringLiteral("RECALL_WHY")]);
    right->addWidget(recall);

    historyPanel_ = new QFrame;
    historyPanel_->setFrameShape(QFrame::StyledPanel);
    auto* history = new QGridLayout(historyPanel_);
    const std::pair<const char*, const char*> checks[] = {
        {"HOBBIES", "Noisy hobbies"},
        {"POWERTOOLS", "Use Power tools"},
        {"EXPLOSIVES", "Exposure to gun fire"},
        {"TROUBLE", "History of hearing trouble"},
        {"ANTIBIOTIC", "Exposure to childhood antibiotics"},
        {"REFERRED", "Referred medically"},
        {"OTHER1", ""},
        {"OTHER2", ""},
        {"OTHER3", ""},
    };
    int n = 0;
    for (const auto& [field, caption] : checks) {
        auto* box = displayCheck(str(caption));
        clientChecks_[str(field)] = box;
        history->addWidget(box, n % 5, n / 5);
        ++n;
    }
    right->addWidget(historyPanel_);
    clientComment_ = new QTextEdit;
    clientComment_->setReadOnly(true);
    clientComment_->setEnabled(false);
    clientComment_->setAcceptRichText(false);
    clientComment_->setMaximumHeight(48);
    right->addWidget(clientComment_);
    layout->addLayout(right, 2);
    return page;
}

QWidget* TFrmDataIn::buildTestPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabTest"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* left = new QVBoxLayout;
    testGrid_ = new DataGrid;
    testGrid_->setObjectName(QStringLiteral("DbGridTest"));
    testGrid_->setMaximumWidth(testGrid_->fontMetrics().averageCharWidth() * 14 + 40);
    left->addWidget(testGrid_, 1);
    lossPanel_ = new QFrame;
    lossPanel_->setFrameShape(QFrame::StyledPanel);
    auto* loss = new QFormLayout(lossPanel_);
    loss->setContentsMargins(4, 2, 4, 2);
    for (const auto& [field, caption] :
         {std::pair{"PER_LEFT", "% Left"}, std::pair{"PER_RIGHT", "% Right"},
          std::pair{"BINAURAL", "Binaural"}}) {
        auto* box = displayBox(6);
        testFields_[str(field)] = box;
        loss->addRow(str(caption), box);
    }
    left->addWidget(lossPanel_);
    layout->addLayout(left);

    testPages_ = new QTabWidget;
    testPages_->setObjectName(QStringLiteral("PageControlTest"));
    testPages_->addTab(buildHearingTestPage(), QStringLiteral("Hearing Test   "));
    testPages_->addTab(buildQuestionsPage(), QStringLiteral("Questions"));
    testPages_->addTab(buildInterpretationPage(), QStringLiteral("Interpretation"));
    layout->addWidget(testPages_, 1);
    return page;
}

QWidget* TFrmDataIn::buildHearingTestPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* details = new QVBoxLayout;
    auto* head = new QGridLayout;
    auto addField = [&](const char* field, const char* caption, int row, int column, int chars) {
        auto* box = displayBox(chars);
        testFields_[str(field)] = box;
        head->addWidget(new QLabel(str(caption)), row, column);
        head->addWidget(box, row, column + 1);
    };
    addField("DATETEST", "Test date", 0, 0, 10);
    addField("TESTER", "Tester", 0, 2, 0);
    addField("SITE", "Site", 1, 0, 0);
    addField("AIRHL", "Unit", 1, 2, 4);
    testType_ = new QComboBox;
    testType_->setEnabled(false);
    head->addWidget(new QLabel(QStringLiteral("Test type")), 2, 0);
    head->addWidget(testType_, 2, 1);
    stimulus_ = new QComboBox;
    stimulus_->setEnabled(false);
    addCodeItems(stimulus_, stimulusCodes());
    head->addWidget(new QLabel(QStringLiteral("Stimulus")), 2, 2);
    head->addWidget(stimulus_, 2, 3);
    details->addLayout(head);

    // Thresholds: a row of boxes per ear and conduction, a masking mark under each box.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(0);
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        auto* caption = new QLabel(kFrequencyCaptions[f]);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, f + 1);
    }
    auto thresholdBox = [] {
        auto* box = displayBox(3);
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
    const char* rowCaptions[] = {"Air L", "Air R", "Bone L", "Bone R"};
    for (int ear = 0; ear < 2; ++ear) {
        const int row = 1 + ear * 2;
        grid->addWidget(new QLabel(str(rowCaptions[ear])), row, 0);
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            air_[ear][f] = thresholdBox();
            airMask_[ear][f] = maskMark();
            grid->addWidget(air_[ear][f], row, f + 1);
            grid->addWidget(airMask_[ear][f], row + 1, f + 1);
        }
    }
    for (int ear = 0; ear < 2; ++ear) {
        const int row = 5 + ear * 2;
        grid->addWidget(new QLabel(str(rowCaptions[2 + ear])), row, 0);
        for (int b = 0; b < 9; ++b) {
            bone_[ear][b] = thresholdBox();
            boneMask_[ear][b] = maskMark();
            grid->addWidget(bone_[ear][b], row, b + 2);
            grid->addWidget(boneMask_[ear][b], row + 1, b + 2);
        }
    }
    maskedLabel_ = new QLabel(QStringLiteral("Masked"));
    grid->addWidget(maskedLabel_, 9, 0, 1, 3);
    details->addLayout(grid);
    details->addStretch();
    layout->addLayout(details, 3);

    auto* chartColumn = new QVBoxLayout;
    chart_ = new ReadOnlyAudiogram;
    chart_->setObjectName(QStringLiteral("ImageAudiogram"));
    chart_->setChartSettings(chartSettingsFrom(settings_));
    chartColumn->addWidget(chart_, 1);
    auto* ears = new QHBoxLayout;
    for (int ear = 0; ear < 2; ++ear) {
        earPicture_[ear] = new QLabel;
        earPicture_[ear]->setObjectName(ear == 0 ? QStringLiteral("ImageLeft")
                                                 : QStringLiteral("ImageRight"));
        ears->addWidget(new QLabel(ear == 0 ? QStringLiteral("Left") : QStringLiteral("Right")));
        ears->addWidget(earPicture_[ear]);
    }
    ears->addStretch();
    chartColumn->addLayout(ears);
    layout->addLayout(chartColumn, 2);
    return page;
}

QWidget* TFrmDataIn::buildQuestionsPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    const std::pair<const char*, const char*> questions[] = {
        {"DIZZINESS", "Dizziness"},
        {"DISCHARGES", "Discharges"},
        {"COLDS", "Frequent colds"},
        {"RINGING", "Ringing in ears"},
        {"MUMPS", "Mumps /  measles"},
        {"OTHER1", ""},
        {"OTHER2", ""},
        {"OTHER3", ""},
        {"HISTCHANGE", "Significant history changes"},
    };
    int n = 0;
    for (const auto& [field, caption] : questions) {
        auto* box = displayCheck(str(caption));
        testChecks_[str(field)] = box;
        layout->addWidget(box, n % 5, 0);
        if (n >= 5 && n < 8)
            layout->addWidget(box, n - 5, 1);
        ++n;
    }
    layout->addWidget(testChecks_[QStringLiteral("HISTCHANGE")], 4, 1);
    for (int ear = 0; ear < 2; ++ear) {
        otoscopy_[ear] = new QComboBox;
        otoscopy_[ear]->setEnabled(false);
        addCodeItems(otoscopy_[ear], otoscopyCodes());
        layout->addWidget(new QLabel(ear == 0 ? QStringLiteral("Otoscopy left")
                                              : QStringLiteral("Otoscopy right")),
                          ear, 2);
        layout->addWidget(otoscopy_[ear], ear, 3);
    }
    layout->setRowStretch(5, 1);
    return page;
}

QWidget* TFrmDataIn::buildInterpretationPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    for (int ear = 0; ear < 2; ++ear) {
        layout->addWidget(
            new QLabel(ear == 0 ? QStringLiteral("Left ear") : QStringLiteral("Right ear")), 0,
            ear * 2);
        verdict_[ear] = new QLabel;
        verdict_[ear]->setMinimumWidth(80);
        verdict_[ear]->setFrameShape(QFrame::Panel);
        verdict_[ear]->setTextFormat(Qt::PlainText);
        layout->addWidget(verdict_[ear], 0, ear * 2 + 1);
    }
    auto* fahl = new QHBoxLayout;
    for (const auto& [field, caption] :
         {std::pair{"FAHLL", "Average L"}, std::pair{"FAHLR", "Average R"}}) {
        auto* box = displayBox(4);
        testFields_[str(field)] = box;
        fahl->addWidget(new QLabel(str(caption)));
        fahl->addWidget(box);
    }
    testChecks_[QStringLiteral("ABNORMAL")] = displayCheck(QStringLiteral("Abnormal  test"));
    fahl->addWidget(testChecks_[QStringLiteral("ABNORMAL")]);
    fahl->addStretch();
    layout->addLayout(fahl, 1, 0, 1, 4);
    interpretation_ = new QTextEdit;
    interpretation_->setObjectName(QStringLiteral("DBRichEditInterpretation"));
    interpretation_->setReadOnly(true);
    layout->addWidget(interpretation_, 2, 0, 1, 4);
    layout->setRowStretch(2, 1);
    return page;
}

void TFrmDataIn::buildPrintPanel() {
    printPanel_ = new PrintPanel(settings_, this);
    printPanel_->setObjectName(QStringLiteral("PanelPrntest"));
    printPanel_->hide();
    connect(printPanel_->audiogramButton(), &QPushButton::clicked, this,
            [this] { printReport(0); });
    connect(printPanel_->lossButton(), &QPushButton::clicked, this, [this] { printReport(1); });
    connect(printPanel_->reportCardButton(), &QPushButton::clicked, this,
            [this] { printReport(2); });
    connect(printPanel_->closeButton(), &QPushButton::clicked, printPanel_, &QWidget::hide);
}

void TFrmDataIn::applyColours() {
    const bool basic = settings_.Colour == 1;
    for (auto* grid : {clientGrid_, testGrid_}) {
        grid->setTitleColours(settings_.SchemeAccentColour, settings_.SchemeTextColour);
        grid->cellDelegate().palette.evenRow = settings_.SchemeWindowColour;
        grid->cellDelegate().palette.orderBackground = settings_.SchemeWindowColour;
    }
    for (QWidget* w :
         {clientPage_, testPage_, static_cast<QWidget*>(pages_), static_cast<QWidget*>(lossPanel_)})
        fillBackground(w, settings_.SchemeFormColour);
    fillBackground(historyPanel_, settings_.SchemePanelColour);
    const QColor sidePanels = basic ? QColor(240, 240, 240) : settings_.SchemePanelColour;
    fillBackground(rightPanel_, sidePanels);
    fillBackground(buttonPanel_, basic ? sidePanels : ColourFromWindowsNumber(0x637BFC));
    fillBackground(printPanel_, basic ? QColor(255, 0, 0) : ColourFromWindowsNumber(0x637BFC));
    const QColor activeTab = basic ? QColor(192, 192, 192) : settings_.SchemeFormColour;
    const QColor tabText = settings_.Colour == 4 ? QColor(255, 0, 0) : settings_.SchemeTextColour;
    const QString tabStyle = QStringLiteral("QTabBar::tab:selected { background: %1; color: %2; }")
                                 .arg(activeTab.name(), tabText.name());
    // On the tab bars only: a style sheet on the page frame would stop the pages' palettes.
    pages_->tabBar()->setStyleSheet(tabStyle);
    testPages_->tabBar()->setStyleSheet(tabStyle);
}

void TFrmDataIn::fillCombos() {
    tag1_->clear();
    tag1_->addItem(QStringLiteral("No tag"), QString());
    for (int i = 0; i < 9; ++i)
        tag1_->addItem(settings_.Tags[static_cast<std::size_t>(i)].trimmed(),
                       QString::number(i + 1));
    tag2_->clear();
    tag2_->addItem(QStringLiteral("No tag"), QString());
    for (int i = 0; i < 13; ++i)
        tag2_->addItem(settings_.MarkTagNames[static_cast<std::size_t>(i)].trimmed(),
                       QString(QChar(u'A' + i)));

    QStringList captions;
    for (const auto& caption : settings_.TestTypes)
        captions << caption;
    testType_->clear();
    addCodeItems(testType_, testTypes(captions));

    for (int i = 0; i < 3; ++i) {
        auto* client = clientChecks_[QStringLiteral("OTHER%1").arg(i + 1)];
        const QString question = settings_.Questions[static_cast<std::size_t>(i)].trimmed();
        client->setText(question);
        client->setVisible(!question.isEmpty());
        auto* test = testChecks_[QStringLiteral("OTHER%1").arg(i + 1)];
        const QString testQuestion = settings_.TestQuests[static_cast<std::size_t>(i)].trimmed();
        test->setText(testQuestion);
        test->setVisible(!testQuestion.isEmpty());
    }
}

void TFrmDataIn::openTables() {
    DataTable& clients = dm_.TableClient;
    DataTable& tests = dm_.TableTest;

    std::vector<TableColumn> columns;
    std::vector<int> widths;
    for (const auto& c : kClientColumns) {
        TableColumn column;
        column.field = str(c.field);
        column.title = str(c.title);
        if (column.field == u"RECALL_YES")
            column.kind = TableColumn::Kind::Check;
        if (column.field == u"RECAL_DATE")
            column.value = [this](const DataTable& t) {
                return QVariant(ShortDateText(settings_, t.date(QStringLiteral("RECAL_DATE"))));
            };
        if (column.field == u"clienttype")
            column.foreground = [](const DataTable& t) {
                return ClientTypeTextColour(t.text(QStringLiteral("TYPE")));
            };
        columns.push_back(std::move(column));
        widths.push_back(c.width);
    }
    clientModel_ = new TableModel(clients, std::move(columns), this);
    clientGrid_->setTableModel(clientModel_);
    clientGrid_->setColumnCharWidths(widths);
    clientGrid_->cellDelegate().deletedColumn = clientGrid_->columnOf(QStringLiteral("SURNAME"));

    TableColumn date;
    date.field = QStringLiteral("DATETEST");
    date.title = QStringLiteral("Date");
    date.value = [this](const DataTable& t) {
        return QVariant(ShortDateText(settings_, t.date(QStringLiteral("DATETEST"))));
    };
    testModel_ = new TableModel(tests, {date}, this);
    testGrid_->setTableModel(testModel_);
    testGrid_->setColumnCharWidths({12});
    testGrid_->cellDelegate().deletedColumn = 0;

    connect(clientGrid_, &DataGrid::recordChanged, this, &TFrmDataIn::clientRowChanged);
    connect(testGrid_, &DataGrid::recordChanged, this, &TFrmDataIn::testRowChanged);
    connect(clientGrid_, &QAbstractItemView::doubleClicked, this, &TFrmDataIn::BtnEditClick);
    connect(clientGrid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmDataIn::titleClicked);

    if (!clients.isOpen() || !tests.isOpen())
        return;
    clients.setActiveTag(QStringLiteral("NAME"));
    tests.setActiveTag(QStringLiteral("ID"));
    bool placed = false;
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
    activeOrder_ = &ClientOrderEntryOf(ClientOrder::Name);
    clientGrid_->setOrderColumns({clientGrid_->columnOf(QStringLiteral("SURNAME")),
                                  clientGrid_->columnOf(QStringLiteral("NAME"))});
    clientGrid_->showCurrentRecord();
    limitTestsTo(clientText(QStringLiteral("ID")));
    showClient();
    showTagIndicators();
    testRowChanged();
}

// --- following the selection -------------------------------------------------------------

bool TFrmDataIn::clientTableUsable() const {
    const DataTable& t = dm_.TableClient;
    return t.isOpen() && !t.eof() && !t.bof();
}

QString TFrmDataIn::clientText(const QString& field) const {
    return clientTableUsable() ? dm_.TableClient.text(field) : QString();
}

bool TFrmDataIn::testInView() const {
    DataTable& t = dm_.TableTest;
    return t.isOpen() && !t.eof() && !t.bof() && t.countInScope() > 0;
}

bool TFrmDataIn::onClientPage() const {
    return pages_->currentIndex() == ClientPage;
}

void TFrmDataIn::clientRowChanged() {
    showTagIndicators();
    showClient();
    const QString id = clientText(QStringLiteral("ID"));
    if (id != settings_.CurrentClientId)
        limitTestsTo(id);
    testRowChanged();
}

void TFrmDataIn::limitTestsTo(const QString& clientId) {
    settings_.CurrentClientId = clientId;
    DataTable& tests = dm_.TableTest;
    if (!tests.isOpen())
        return;
    const TestScope scope = TestScopeFor(clientId);
    tests.setScope(scope.top, scope.bottom);
    if (!clientId.trimmed().isEmpty())
        tests.last();
    testGrid_->showCurrentRecord();
}

void TFrmDataIn::testRowChanged() {
    if (testInView())
        showTest();
    else
        clearTest();
}

void TFrmDataIn::showClient() {
    const bool any = clientTableUsable();
    DataTable& t = dm_.TableClient;
    for (auto& [field, box] : clientFields_) {
        QString text;
        if (any) {
            const bool isDate = field == u"DOB" || field == u"ENTERED" || field == u"UPDATED" ||
                                field == u"RECAL_DATE";
            text = isDate ? ShortDateText(settings_, t.date(field)) : t.text(field).trimmed();
        }
        box->setText(text);
        box->setCursorPosition(0);
    }
    for (auto& [field, box] : clientChecks_)
        box->setChecked(any && t.text(field).trimmed().toUpper() == u"Y");
    clientSurname_->setText(any ? t.text(QStringLiteral("SURNAME")).trimmed() : QString());
    clientName_->setText(any ? t.text(QStringLiteral("NAME")).trimmed() : QString());
    sexWord_->setText(any ? SexWord(t.text(QStringLiteral("SEX"))) : QString());
    clientComment_->setPlainText(any ? t.text(QStringLiteral("COMMENT")).trimmed() : QString());
}

void TFrmDataIn::showTagIndicators() {
    QString tag1, tag2;
    if (clientTableUsable()) {
        const DataTable& t = dm_.TableClient;
        tag1 = Tag1Name(settings_, TagNumber(t.text(QStringLiteral("TAG")))).trimmed();
        tag2 = Tag2Name(settings_, t.text(QStringLiteral("MARK")).trimmed()).trimmed();
    }
    tagIndicator1_->setText(tag1);
    tagIndicator1_->setVisible(!tag1.isEmpty());
    tagPicture_->setVisible(!tag1.isEmpty());
    tagIndicator2_->setText(tag2);
    tagIndicator2_->setVisible(!tag2.isEmpty());
}

void TFrmDataIn::showTest() {
    DataTable& t = dm_.TableTest;
    ThresholdSet& set = currentThresholdSet();
    DecodeTest(t, set);
    const bool freeField = isFreeField(t);
    for (auto& [field, box] : testFields_) {
        box->setText(field == u"DATETEST" ? ShortDateText(settings_, t.date(field))
                                          : t.text(field).trimmed());
        box->setCursorPosition(0);
    }
    for (auto& [field, box] : testChecks_)
        box->setChecked(t.text(field).trimmed().toUpper() == u"Y");
    showCode(testType_, t.text(QStringLiteral("TESTTYPE")).trimmed());
    showCode(stimulus_, t.text(QStringLiteral("FREEF")).trimmed());
    showCode(otoscopy_[0], t.text(QStringLiteral("VISUAL_L")).trimmed());
    showCode(otoscopy_[1], t.text(QStringLiteral("VISUAL_R")).trimmed());
    showThresholds(freeField);
    chart_->showTest(set, t.text(QStringLiteral("FREEF")).trimmed());
    for (int ear = 0; ear < 2; ++ear) {
        const QString norm =
            t.text(ear == 0 ? QStringLiteral("AIRNORM_L") : QStringLiteral("AIRNORM_R"));
        earPicture_[ear]->setPixmap(earPicture(EarIsNormal(norm)));
        earPicture_[ear]->setVisible(true);
    }
    showVerdicts();
    loadMemoText(t.memo(QStringLiteral("MEMO")), interpretation_->document());
}

void TFrmDataIn::clearTest() {
    ThresholdSet empty;
    for (auto& [field, box] : testFields_)
        box->clear();
    for (auto& [field, box] : testChecks_)
        box->setChecked(false);
    for (auto* combo : {testType_, stimulus_, otoscopy_[0], otoscopy_[1]})
        showCode(combo, QString());
    for (int ear = 0; ear < 2; ++ear) {
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            air_[ear][f]->clear();
            airMask_[ear][f]->clear();
            air_[ear][f]->setVisible(true);
        }
        for (int b = 0; b < 9; ++b) {
            bone_[ear][b]->clear();
            boneMask_[ear][b]->clear();
        }
        earPicture_[ear]->clear();
        earPicture_[ear]->setVisible(false);
    }
    maskedLabel_->setVisible(true);
    chart_->clearTest();
    showVerdicts();
    interpretation_->clear();
}

void TFrmDataIn::showThresholds(bool freeField) {
    const ThresholdSet& set = currentThresholdSet();
    auto mark = [](bool masked) { return masked ? QStringLiteral("m") : QString(); };
    for (int ear = 0; ear < 2; ++ear) {
        const Ear e = ear == 0 ? Ear::Left : Ear::Right;
        const bool hidden = freeField && e == Ear::Right;
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            air_[ear][f]->setText(set.airAt(e, f));
            airMask_[ear][f]->setText(mark(set.isMasked(Conduction::Air, e, f)));
            air_[ear][f]->setVisible(!hidden);
            airMask_[ear][f]->setVisible(!hidden);
        }
        for (int b = 0; b < 9; ++b) {
            bone_[ear][b]->setText(set.boneAt(e, b + 1));
            boneMask_[ear][b]->setText(mark(set.isMasked(Conduction::Bone, e, b + 1)));
        }
    }
    maskedLabel_->setVisible(!freeField);
}

void TFrmDataIn::showVerdicts() {
    const bool any = testInView();
    for (int ear = 0; ear < 2; ++ear) {
        const QString norm = any ? dm_.TableTest.text(ear == 0 ? QStringLiteral("AIRNORM_L")
                                                               : QStringLiteral("AIRNORM_R"))
                                 : QString();
        const EarVerdictText verdict = EarVerdict(norm);
        verdict_[ear]->setText(verdict.text);
        QPalette p = verdict_[ear]->palette();
        p.setColor(QPalette::Window, verdict.background);
        p.setColor(QPalette::WindowText, Qt::white);
        verdict_[ear]->setPalette(p);
        verdict_[ear]->setAutoFillBackground(true);
    }
}

// --- search and order ----------------------------------------------------------------------

bool TFrmDataIn::seekClient(const QString& key) {
    DataTable& t = dm_.TableClient;
    if (!t.isOpen() || tagPanelOpen_)
        return false;
    const quint32 remembered = clientTableUsable() ? t.recNo() : 0;
    const bool found = t.seek(key, true);
    notFound_->setVisible(!found);
    if (!found) {
        prompter_.beep();
        if (remembered != 0)
            t.goTo(remembered);
        else
            t.first();
    } else if (t.eof()) {
        t.last();
    }
    clientGrid_->showCurrentRecord();
    clientRowChanged();
    return found;
}

void TFrmDataIn::surnameTyped(const QString& text) {
    if (const auto key = SurnameSearchKey(text))
        seekClient(*key);
}

void TFrmDataIn::nameTyped(const QString& text) {
    const auto key = NameSearchKey(surnameSearch_->text(), text);
    if (!key) {
        prompter_.beep();
        return;
    }
    seekClient(*key);
}

void TFrmDataIn::BtnSearchClick() {
    if (const auto key = SearchButtonKey(surnameSearch_->text(), nameSearch_->text()))
        seekClient(*key);
}

void TFrmDataIn::orderChosen(int index) {
    const ClientOrderEntry* entry = ClientOrderByChoice(order_->itemText(index));
    if (!entry)
        return;
    applyOrder(*entry);
    clientGrid_->setFocus();
}

void TFrmDataIn::setOrderChoice(const QString& choice) {
    const int index = order_->findText(choice);
    if (index < 0)
        return;
    order_->setCurrentIndex(index);
    orderChosen(index);
}

void TFrmDataIn::titleClicked(int column) {
    if (!clientModel_ || column < 0 || column >= static_cast<int>(clientModel_->columns().size()))
        return;
    const auto* entry =
        ClientOrderForColumn(clientModel_->columns()[static_cast<std::size_t>(column)].field);
    if (!entry)
        return;
    order_->setCurrentIndex(order_->findText(entry->choice));
    applyOrder(*entry);
}

void TFrmDataIn::applyOrder(const ClientOrderEntry& entry) {
    DataTable& t = dm_.TableClient;
    activeOrder_ = &entry;
    surnameLabel_->setText(entry.searchLabel);
    nameLabel_->setVisible(entry.nameFieldShown);
    nameSearch_->setVisible(entry.nameFieldShown);
    std::set<int> coloured;
    for (const auto& field : entry.coloured)
        if (const int c = clientGrid_->columnOf(field); c >= 0)
            coloured.insert(c);
    clientGrid_->setOrderColumns(coloured);
    if (!t.isOpen() || tagPanelOpen_)
        return;
    const quint32 recno = clientTableUsable() ? t.recNo() : 0;
    t.setActiveTag(entry.tag);
    if (recno != 0)
        t.goTo(recno);
    clientGrid_->showCurrentRecord();
}

void TFrmDataIn::pageChanged(int index) {
    printPanel_->hide();
    if (index < 0)
        return;
    g_page = index;
    const QIcon icon = style()->standardIcon(
        index == ClientPage ? QStyle::SP_DirHomeIcon : QStyle::SP_FileDialogContentsView);
    add_->setIcon(icon);
    edit_->setIcon(icon);
}

void TFrmDataIn::setPage(Page page) {
    pages_->setCurrentIndex(page);
}

// --- tag panel -----------------------------------------------------------------------------

void TFrmDataIn::BtnTagClick() {
    DataTable& t = dm_.TableClient;
    if (tagPanelOpen_ || !clientTableUsable())
        return;
    try {
        t.edit();
    } catch (const DataError&) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("This record is locked by another user") + u'\n' +
                         QStringLiteral("try again later") + u'\n');
        return;
    }
    tagPanelOpen_ = true;
    const QString tag = QString::number(TagNumber(t.text(QStringLiteral("TAG"))));
    tag1_->setCurrentIndex(std::max(0, codeIndex(tag1_, tag)));
    tag2_->setCurrentIndex(std::max(0, codeIndex(tag2_, t.text(QStringLiteral("MARK")).trimmed())));
    clientGrid_->setEnabled(false);
    rightPanel_->setEnabled(false);
    tagPanel_->adjustSize();
    tagPanel_->move(rightPanel_->mapTo(this, QPoint(0, 0)));
    tagPanel_->show();
    tagPanel_->raise();
}

void TFrmDataIn::tagChosen() {
    if (!tagPanelOpen_)
        return;
    closeTagPanel();
}

void TFrmDataIn::closeTagPanel() {
    if (!tagPanelOpen_)
        return;
    DataTable& t = dm_.TableClient;
    tagPanelOpen_ = false;
    try {
        if (t.isEditing()) {
            const QString tag = tag1_->currentData().toString();
            t.setNumber(QStringLiteral("TAG"), tag.isEmpty() ? 0 : tag.toInt());
            t.setText(QStringLiteral("MARK"), tag2_->currentData().toString());
            t.post();
        }
    } catch (const DataError& e) {
        t.cancel();
        prompter_.error(e.message());
    }
    t.unlockAll();
    tagPanel_->hide();
    clientGrid_->setEnabled(true);
    rightPanel_->setEnabled(true);
    clientGrid_->showCurrentRecord();
    showTagIndicators();
}

// --- Add, Edit, Del, Print -------------------------------------------------------------------

void TFrmDataIn::storeCallerPosition() {
    settings_.CallerTop = y();
    settings_.CallerLeft = x();
}

void TFrmDataIn::BtnAddClick() {
    printPanel_->hide();
    if (onClientPage())
        addClient();
    else
        addTest();
}

void TFrmDataIn::addClient() {
    {
        EntryScope scope(buttonPanel_);
        settings_.EntryMode = QStringLiteral("A");
        settings_.CallerMode = QStringLiteral("B");
        storeCallerPosition();
        dm_.ShowTestClientName = false;
        TFrmClAdd window(dm_, settings_, prompter_, this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
    }
    clientGrid_->showCurrentRecord();
    clientRowChanged();
}

bool TFrmDataIn::giveClientIdentifier() {
    DataTable& t = dm_.TableClient;
    const QString id = AllocateClientId(dm_, t.text(QStringLiteral("SURNAME"))).id;
    if (!t.lockRecord()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("Error in Client Record, ") + u'\n' +
                         QStringLiteral("Please re-enter Client as new Employee entry"));
        return false;
    }
    try {
        t.edit();
        t.setText(QStringLiteral("ID"), id);
        t.post();
    } catch (const DataError& e) {
        if (t.isEditing())
            t.cancel();
        t.unlockAll();
        prompter_.error(e.message());
        return false;
    }
    t.unlockAll();
    clientGrid_->showCurrentRecord();
    limitTestsTo(id);
    return true;
}

void TFrmDataIn::addTest() {
    if (!clientTableUsable()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No client selected"));
        return;
    }
    DataTable& t = dm_.TableClient;
    settings_.CurrentClientId = t.text(QStringLiteral("ID"));
    settings_.CurrentClientName =
        ClientDisplayName(t.text(QStringLiteral("NAME")), t.text(QStringLiteral("SURNAME")));
    if (settings_.CurrentClientId.trimmed().isEmpty() && !giveClientIdentifier())
        return;
    {
        EntryScope scope(buttonPanel_);
        settings_.EntryMode = QStringLiteral("A");
        storeCallerPosition();
        TFrmTeAddC window(this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
    }
    afterTestEntry();
}

void TFrmDataIn::afterTestEntry() {
    testGrid_->showCurrentRecord();
    testRowChanged();
    testPages_->setCurrentIndex(HearingTestPage);
}

void TFrmDataIn::BtnEditClick() {
    printPanel_->hide();
    if (onClientPage())
        editClient();
    else
        editTest();
}

void TFrmDataIn::editClient() {
    if (!clientTableUsable())
        return;
    DataTable& t = dm_.TableClient;
    {
        EntryScope scope(buttonPanel_);
        settings_.EntryMode = QStringLiteral("E");
        settings_.CallerMode = QStringLiteral("B");
        storeCallerPosition();
        if (!t.lockRecord()) {
            prompter_.beep();
            prompter_.inform(QStringLiteral("This record is locked by another user") + u'\n' +
                             QStringLiteral("try again later") + u'\n');
            return;
        }
        TFrmClAdd window(dm_, settings_, prompter_, this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
        t.unlockAll();
    }
    clientGrid_->showCurrentRecord();
    clientRowChanged();
}

void TFrmDataIn::editTest() {
    DataTable& tests = dm_.TableTest;
    if (!testInView()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No test to edit!"));
        return;
    }
    {
        EntryScope scope(buttonPanel_);
        settings_.EntryMode = QStringLiteral("E");
        settings_.CallerMode = QStringLiteral("B");
        storeCallerPosition();
        if (TestEditNeedsMasterPassword(tests.date(QStringLiteral("DATETEST")), today())) {
            EntryScope::idle();
            const bool granted = CheckPassword(AccessLevel::Master, settings_, prompter_);
            EntryScope::busy();
            if (!granted)
                return;
        }
        if (!tests.lockRecord()) {
            prompter_.beep();
            prompter_.inform(QStringLiteral("This record is locked by another user") + u'\n' +
                             QStringLiteral("try again later") + u'\n');
            return;
        }
        settings_.CurrentClientId = clientText(QStringLiteral("ID"));
        if (tests.text(QStringLiteral("ID")) != settings_.CurrentClientId) {
            tests.unlockAll();
            prompter_.beep();
            prompter_.inform(QStringLiteral("No Test to Edit"));
            return;
        }
        settings_.CurrentClientName = ClientDisplayName(clientText(QStringLiteral("NAME")),
                                                        clientText(QStringLiteral("SURNAME")));
        TFrmTeAddC window(this);
        EntryScope::idle();
        window.exec();
        EntryScope::busy();
        tests.unlockAll();
    }
    afterTestEntry();
}

void TFrmDataIn::BtnDelClick() {
    printPanel_->hide();
    if (onClientPage()) {
        if (!dm_.TableClient.isOpen())
            return;
        dm_.DoDelete(dm_.TableClient, QStringLiteral("Employee"));
        clientGrid_->showCurrentRecord();
        clientRowChanged();
    } else {
        deleteTest();
    }
}

void TFrmDataIn::deleteTest() {
    DataTable& tests = dm_.TableTest;
    if (!tests.isOpen())
        return;
    const bool any = testInView();
    const bool wasDeleted = any && tests.isDeleted();
    dm_.DoDelete(tests, QStringLiteral("Test"));
    const bool deletedNow = any && testInView() && tests.isDeleted();
    testGrid_->showCurrentRecord();
    testRowChanged();
    // The practice program hears of a test deletion only when one was made.
    if (settings_.SAP && !wasDeleted && deletedNow) {
        const QString path = SapFilePath(settings_);
        const QString message =
            AppendSapLine(path, SapDeletionLine(clientText(QStringLiteral("SURNAME")),
                                                clientText(QStringLiteral("NAME"))));
        if (!message.isEmpty()) {
            prompter_.beep();
            prompter_.inform(message);
        }
    }
}

void TFrmDataIn::BtnPrintClick() {
    printPanel_->preset();
    printPanel_->adjustSize();
    printPanel_->move(buttonPanel_->mapTo(this, add_->pos()) -
                      QPoint(0, printPanel_->height() - add_->height()));
    printPanel_->show();
    printPanel_->raise();
}

void TFrmDataIn::printReport(int which) {
    // The panel goes before the report runs, whatever its destination.
    printPanel_->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!clientTableUsable()) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("No client selected"));
        return;
    }
    DataTable& client = dm_.TableClient;
    DataTestTable tests(dm_.TableTest, settings_.CurrentClientId);
    static const QString suffixes[] = {QStringLiteral("_Test.pdf"), QStringLiteral("_Loss.pdf"),
                                       QStringLiteral("_RepCard.pdf")};
    static const QString titles[] = {QStringLiteral("Audiogram"), QStringLiteral("% Loss"),
                                     QStringLiteral("Report card")};
    static const PdfReportKind kinds[] = {PdfReportKind::AudiogramSet, PdfReportKind::LossReport,
                                          PdfReportKind::ReportCard};
    PdfRequest pdf{client.text(QStringLiteral("NAME")), client.text(QStringLiteral("SURNAME")),
                   suffixes[which], titles[which], kinds[which]};
    auto destination = MakeReportDestination(printPanel_->target(), settings_, pdf, this);
    ReportOutcome outcome;
    try {
        switch (which) {
        case 0: {
            AudiogramReportOptions options;
            options.doubleChart = printPanel_->doubleChart();
            options.fitted1500 = FittedWith1500Hz();
            outcome = PrintAudiogramReport(client, tests, onClientPage(), settings_, options,
                                           *destination);
            break;
        }
        case 1: {
            LossReportOptions options;
            options.conduction = printPanel_->conduction();
            outcome =
                PrintLossReport(client, tests, onClientPage(), settings_, options, *destination);
            break;
        }
        default:
            outcome = PrintReportCard(client, tests, settings_, *destination);
            break;
        }
    } catch (const DataError& e) {
        outcome = ReportOutcome::failed(e.message());
    }
    testGrid_->showCurrentRecord();
    testRowChanged();
    if (outcome.status == ReportOutcome::Status::Failed)
        prompter_.error(outcome.message);
}

// --- opening and closing -----------------------------------------------------------------

void TFrmDataIn::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    setOrderChoice(QStringLiteral("Name"));
    showTagIndicators();
    showVerdicts();
    surnameSearch_->setFocus();
}

// Escape closes the tag panel when it is open, and otherwise nothing: the window ends only
// through "Exit" or its close box.
void TFrmDataIn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (tagPanelOpen_)
            closeTagPanel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmDataIn::closeEvent(QCloseEvent* event) {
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
    closed_ = true;
    dm_.ShowClientTypeName = false;
    DataTable& clients = dm_.TableClient;
    try {
        if (tagPanelOpen_) {
            tagPanelOpen_ = false;
            if (clients.isEditing())
                clients.post();
            clients.unlockAll();
        }
        if (clientTableUsable())
            settings_.ClientRecno = static_cast<int>(clients.recNo());
        if (!settings_.WorkstationIniPath.isEmpty())
            SaveWorkstationSettings(settings_, settings_.WorkstationIniPath);
        if (dm_.TableTest.isOpen())
            dm_.TableTest.clearScope();
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    g_page = pages_->currentIndex();
    g_subPage = testPages_->currentIndex();
    if (!settings_.WorkstationIniPath.isEmpty()) {
        SaveWindowPosition(settings_.WorkstationIniPath, kWindowKey, pos());
        SaveWindowSize(settings_.WorkstationIniPath, kWindowKey, size());
    }
}

QLineEdit* TFrmDataIn::clientField(const QString& field) const {
    const auto it = clientFields_.find(field);
    return it == clientFields_.end() ? nullptr : it->second;
}

QLineEdit* TFrmDataIn::testField(const QString& field) const {
    const auto it = testFields_.find(field);
    return it == testFields_.end() ? nullptr : it->second;
}

QLineEdit* TFrmDataIn::airBox(int ear, int position) const {
    return air_[ear][position];
}

void RegisterDataEntryWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("DataEntry"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        TFrmDataIn window(settings, *DM, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
