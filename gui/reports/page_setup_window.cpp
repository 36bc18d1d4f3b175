/*
 * Runs the page setup dialog. Values travel from the settings into a PageSetupEntries, through
 * fillFromEntries onto the widgets, and back through entries() when Save hands them to
 * SavePageSetup. The merge field lists are never edited in place: each move reads both lists into
 * a MergeFieldLists snapshot, changes the snapshot and redraws both lists from it. A file-level
 * variable remembers which tab was open when any page setup dialog last closed, and the next
 * dialog opens on that tab unless the caller names one.
 */
#include "gui/reports/page_setup_window.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/reports/label_sheet.h"
#include "gui/data/form_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace zentora::gui {

namespace {

// Shared by every dialog in the process. It starts at Report and is updated on each close in
// done().
PageSetupTab g_lastTab = PageSetupTab::Report;

// Default font chooser. It keeps only the family of the chosen font, dropping size and style, and
// gives nullopt when the dialog is cancelled.
std::optional<QString> fontDialog(const QString& family, QWidget* parent) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, QFont(family), parent);
    return ok ? std::optional<QString>(chosen.family()) : std::nullopt;
}

} // namespace

TFrmPageSetup::TFrmPageSetup(Settings& settings, Prompter& prompter,
                             std::optional<PageSetupTab> firstTab, QWidget* parent)
    : QDialog(parent), settings_(settings), prompter_(prompter), chooseFont_(fontDialog) {
    setObjectName(QStringLiteral("FrmPageSetup"));
    setWindowTitle(QStringLiteral("Page Setup"));
    // The form is built first because wire() needs its widget pointers. Values are loaded after
    // wiring, and the tab is chosen last.
    form_.build(this);
    wire();
    FormCreate();
    // The enum value is used directly as the tab index. With no firstTab, the tab from the last
    // close is shown.
    form_.tabs->setCurrentIndex(int(firstTab.value_or(g_lastTab)));
}

void TFrmPageSetup::FormCreate() {
    // The merge fields found in the data folder feed the entries built from the settings.
    const QStringList merge = LoadMergeFields(settings_.DataFolder);
    fillFromEntries(PageSetupEntriesFrom(settings_, merge));
    SetPanelColour(this, settings_.SchemeFormColour);
    // The dialog takes the scheme's form colour, while each entry of panels takes the panel
    // colour.
    for (QWidget* panel : form_.panels)
        SetPanelColour(panel, settings_.SchemePanelColour);
}

void TFrmPageSetup::wire() {
    connect(form_.save, &QPushButton::clicked, this, &TFrmPageSetup::BtnSaveClick);
    connect(form_.cancel, &QPushButton::clicked, this, &TFrmPageSetup::BtnCancelClick);
    // activated fires only on a user's choice, so setting the index in fillFromEntries does not
    // overwrite the stored custom geometry.
    connect(form_.labelType, &QComboBox::activated, this, &TFrmPageSetup::labelTypeChosen);
    // Both arrow buttons share stepColumns; only the sign differs.
    connect(form_.columnsUp, &QToolButton::clicked, this, [this] { stepColumns(1); });
    connect(form_.columnsDown, &QToolButton::clicked, this, [this] { stepColumns(-1); });
    connect(form_.allTrays, &QCheckBox::toggled, this,
            [this](bool all) { form_.letterTrayPanel->setVisible(!all); });
    connect(form_.reportFontButton, &QPushButton::clicked, this,
            [this] { chooseFont(form_.reportFont); });
    connect(form_.listFontButton, &QPushButton::clicked, this,
            [this] { chooseFont(form_.listFont); });
    connect(form_.labelFontButton, &QPushButton::clicked, this,
            [this] { chooseFont(form_.labelFont); });
    connect(form_.addField, &QPushButton::clicked, this,
            [this] { moveFields(MoveFieldToSelected); });
    connect(form_.removeField, &QPushButton::clicked, this,
            [this] { moveFields(MoveFieldToAvailable); });
    // A double click moves a field across, as the arrow buttons do.
    connect(form_.available, &QListWidget::itemDoubleClicked, this,
            [this] { moveFields(MoveFieldToSelected); });
    connect(form_.selected, &QListWidget::itemDoubleClicked, this,
            [this] { moveFields(MoveFieldToAvailable); });
    connect(form_.addAll, &QPushButton::clicked, this, [this] { moveFields(MoveAllToSelected); });
    connect(form_.removeAll, &QPushButton::clicked, this,
            [this] { moveFields(MoveAllToAvailable); });
    // A direction of -1 moves the highlighted selected field up one place, and 1 moves it down.
    connect(form_.fieldUp, &QPushButton::clicked, this,
            [this] { moveFields([](MergeFieldLists& l) { MoveSelectedField(l, -1); }); });
    connect(form_.fieldDown, &QPushButton::clicked, this,
            [this] { moveFields([](MergeFieldLists& l) { MoveSelectedField(l, 1); }); });
}

void TFrmPageSetup::fillFromEntries(const PageSetupEntries& e) {
    form_.reportTop->setText(e.reportTop);
    form_.reportLeft->setText(e.reportLeft);
    form_.listTop->setText(e.listTop);
    form_.listLeft->setText(e.listLeft);
    form_.letterTop->setText(e.letterTop);
    form_.letterLeft->setText(e.letterLeft);
    form_.labelTop->setText(e.labelTop);
    form_.labelLeft->setText(e.labelLeft);
    form_.envelopeTop->setText(e.envelopeTop);
    form_.envelopeLeft->setText(e.envelopeLeft);
    form_.verticalOffset->setText(e.verticalOffset);
    // On a non-editable combo box, setCurrentText selects a matching item; with no match the
    // current item stays as it was.
    form_.paperSize->setCurrentText(e.paperSize);
    showFont(form_.reportFont, e.reportFont);
    showFont(form_.listFont, e.listFont);
    showFont(form_.labelFont, e.labelFont);
    // The stored entry is turned into a list index here, while entries() saves the shown text
    // back.
    form_.fontSize->setCurrentIndex(LabelFontSizeIndex(e.fontSizeEntry));
    form_.boldName->setChecked(e.boldName);
    // findData returns -1 for an unknown number, which leaves the combo box with no current item.
    form_.labelType->setCurrentIndex(form_.labelType->findData(e.labelType));
    form_.customColumns->setText(e.customColumns);
    form_.customWidth->setText(e.customWidth);
    form_.customHeight->setText(e.customHeight);
    form_.letterCopies->setValue(e.letterCopies);
    form_.tray->setCurrentIndex(e.tray);
    form_.letterTray->setCurrentIndex(e.letterTray);
    form_.allTrays->setChecked(e.allTrays);
    // setChecked emits toggled only when the state changes, so the tray panel's visibility is set
    // explicitly as well.
    form_.letterTrayPanel->setVisible(!e.allTrays);
    form_.includeFieldNames->setChecked(e.includeFieldNames);
    // The available list is derived from the stored selection. Rows of -1 leave nothing
    // highlighted in either list.
    showFieldLists({AvailableMergeFields(e.mergeFields), e.mergeFields, -1, -1});
    // Must come after labelType is set, because it reads the current item's data.
    showCustomPanel();
}

// Mirrors fillFromEntries widget by widget, so a field added to one must be added to the other.
PageSetupEntries TFrmPageSetup::entries() const {
    PageSetupEntries e;
    e.reportTop = form_.reportTop->text();
    e.reportLeft = form_.reportLeft->text();
    e.listTop = form_.listTop->text();
    e.listLeft = form_.listLeft->text();
    e.letterTop = form_.letterTop->text();
    e.letterLeft = form_.letterLeft->text();
    e.labelTop = form_.labelTop->text();
    e.labelLeft = form_.labelLeft->text();
    e.envelopeTop = form_.envelopeTop->text();
    e.envelopeLeft = form_.envelopeLeft->text();
    e.verticalOffset = form_.verticalOffset->text();
    e.paperSize = form_.paperSize->currentText();
    e.reportFont = form_.reportFont->text();
    e.listFont = form_.listFont->text();
    e.labelFont = form_.labelFont->text();
    e.fontSizeEntry = form_.fontSize->currentText();
    e.boldName = form_.boldName->isChecked();
    e.labelType = form_.labelType->currentData().toInt();
    e.customColumns = form_.customColumns->text();
    e.customWidth = form_.customWidth->text();
    e.customHeight = form_.customHeight->text();
    e.letterCopies = form_.letterCopies->value();
    e.tray = form_.tray->currentIndex();
    e.letterTray = form_.letterTray->currentIndex();
    e.allTrays = form_.allTrays->isChecked();
    // The merge order saved is the order of the selected list as shown.
    e.mergeFields = fieldLists().selected;
    e.includeFieldNames = form_.includeFieldNames->isChecked();
    return e;
}

void TFrmPageSetup::labelTypeChosen() {
    // Starts from the whole current form so that ChooseLabelType sees every value. Only the four
    // geometry fields it may rewrite are copied back; every other widget is left as the user set
    // it.
    PageSetupEntries e = entries();
    // The type number is taken from the shown caption here, while showCustomPanel uses the item
    // data.
    ChooseLabelType(e, LabelTypeNumber(form_.labelType->currentText()));
    form_.customColumns->setText(e.customColumns);
    form_.customWidth->setText(e.customWidth);
    form_.customHeight->setText(e.customHeight);
    form_.verticalOffset->setText(e.verticalOffset);
    showCustomPanel();
}

void TFrmPageSetup::showCustomPanel() {
    const LabelType* type = LabelTypeFor(form_.labelType->currentData().toInt());
    // An unknown type number gives null, which hides the panel.
    form_.customPanel->setVisible(type && type->customGeometry());
}

void TFrmPageSetup::stepColumns(int step) {
    // Text that is not a number reads as 0, so stepping up from "abc" gives 1. Stepping up from
    // "99" gives 100, which is clamped to 99.
    const int columns = std::clamp(form_.customColumns->text().toInt() + step, 1, 99);
    form_.customColumns->setText(QString::number(columns));
}

void TFrmPageSetup::chooseFont(QLabel* shown) {
    // With the chooser emptied, the font buttons do nothing.
    if (!chooseFont_)
        return;
    // A cancelled chooser leaves the label unchanged. A chosen family is passed through
    // StoredFontName before it is shown.
    if (const auto family = chooseFont_(shown->text(), this))
        showFont(shown, StoredFontName(*family));
}

// Both the label's text and its own font become the family, so the label previews the font it
// names.
void TFrmPageSetup::showFont(QLabel* shown, const QString& family) {
    shown->setText(family);
    QFont font = shown->font();
    font.setFamily(family);
    shown->setFont(font);
}

// Takes a snapshot of both lists. A row is recorded only for an item that is both current and
// selected; otherwise it is -1.
MergeFieldLists TFrmPageSetup::fieldLists() const {
    MergeFieldLists lists;
    for (int i = 0; i < form_.available->count(); ++i)
        lists.available << form_.available->item(i)->text();
    for (int i = 0; i < form_.selected->count(); ++i)
        lists.selected << form_.selected->item(i)->text();
    const auto highlighted = [](const QListWidget* list) {
        const QListWidgetItem* item = list->currentItem();
        return item && item->isSelected() ? list->row(item) : -1;
    };
    lists.availableRow = highlighted(form_.available);
    lists.selectedRow = highlighted(form_.selected);
    return lists;
}

void TFrmPageSetup::showFieldLists(const MergeFieldLists& lists) {
    // Clearing and refilling drops any old highlight. A row of -1 leaves no current item.
    const auto fill = [](QListWidget* list, const QStringList& items, int row) {
        list->clear();
        list->addItems(items);
        if (row >= 0)
            list->setCurrentRow(row);
        else
            list->setCurrentRow(-1);
    };
    fill(form_.available, lists.available, lists.availableRow);
    fill(form_.selected, lists.selected, lists.selectedRow);
}

// Every edit to the field lists goes through here, so the widgets are always rebuilt from the
// snapshot after the change.
void TFrmPageSetup::moveFields(const std::function<void(MergeFieldLists&)>& move) {
    MergeFieldLists lists = fieldLists();
    move(lists);
    showFieldLists(lists);
}

void TFrmPageSetup::BtnSaveClick() {
    // SavePageSetup reports progress through the callback, which moves the gauge.
    const ActionOutcome outcome = SavePageSetup(
        entries(), settings_, prompter_, [this](int value) { form_.gauge->setValue(value); });
    // A refused save beeps, shows the message and keeps the dialog open with the user's values.
    if (outcome.isRefused()) {
        prompter_.beep();
        prompter_.error(outcome.message);
        return;
    }
    // Goes through done(), which records the open tab.
    done(QDialog::Accepted);
}

void TFrmPageSetup::BtnCancelClick() {
    // Answering no keeps the dialog open.
    if (prompter_.confirm(QStringLiteral("Are you sure you want to cancel ?")))
        done(QDialog::Rejected);
}

// Escape and the title bar's close button ask as Cancel does.
void TFrmPageSetup::reject() {
    BtnCancelClick();
}

void TFrmPageSetup::done(int result) {
    // Every close, accepted or rejected, passes through here, so the tab is always remembered.
    g_lastTab = PageSetupTab(form_.tabs->currentIndex());
    QDialog::done(result);
}

void TFrmPageSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred only on the first show; later shows keep wherever the dialog was moved.
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

bool OpenPageSetup(Settings& settings, Prompter& prompter, std::optional<PageSetupTab> firstTab,
                   QWidget* parent) {
    // The dialog lives on the stack for one modal run. Only a successful Save ends it as Accepted,
    // so only then does this return true.
    TFrmPageSetup window(settings, prompter, firstTab, parent);
    return window.exec() == QDialog::Accepted;
}

} // namespace zentora::gui
