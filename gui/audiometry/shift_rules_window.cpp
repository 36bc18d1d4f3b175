/*
 * Runs the modal editor of threshold shift rules. The constructor loads the rules from the data
 * folder, or the built-in rules when a data error is thrown, and keeps a second list with each
 * rule's criteria text. Selecting a row first commits the shown rule's boxes through takeRule, and
 * the move is refused while those criteria do not parse. shown_ holds the row in the boxes, and
 * filling_ mutes the list's signal handlers while the code itself changes items. Save commits and
 * writes the rules, optionally evaluates every test again, and closes the dialog unless
 * ShowOutcome returns false.
 */
#include "gui/audiometry/shift_rules_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/data/data_module.h"
#include "gui/app/window_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zentora::gui {

namespace {

// Maps to the ears combo order: Left gives 1, Right gives 2, and any other value gives 0 (both
// ears).
int earsIndex(ShiftEars ears) {
    return ears == ShiftEars::Left ? 1 : ears == ShiftEars::Right ? 2 : 0;
}

// The inverse of earsIndex; -1 (no selection) or any other index gives Both.
ShiftEars earsAt(int index) {
    return index == 1 ? ShiftEars::Left : index == 2 ? ShiftEars::Right : ShiftEars::Both;
}

// For example, caption "Practice rule 1" with name "PRACTICE1" gives "Practice rule 1
// (PRACTICE1)", and an empty caption shows the name alone.
QString itemText(const ShiftRule& rule) {
    return rule.caption.isEmpty() ? rule.name
                                  : rule.caption + QStringLiteral("  (") + rule.name + u')';
}

} // namespace

TFrmShiftRules::TFrmShiftRules(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), dm_(dm), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("TFrmShiftRules"));
    setWindowTitle(QStringLiteral("Threshold Shift Rules"));
    form_.build(this);
    try {
        // ReadShiftRules can throw DataError; the dialog then still opens, with the built-in rules
        // after the message.
        rules_ = ReadShiftRules(settings_.DataFolder);
    } catch (const DataError& e) {
        prompter_.error(e.message() + QStringLiteral("\nThe built-in rules are shown."));
        rules_ = BuiltInShiftRules();
    }
    // criteria_ is index-aligned with rules_: every push_back or erase on one is repeated on the
    // other.
    for (const ShiftRule& r : rules_)
        criteria_.push_back(ShiftCriteriaText(r));
    fillList();

    // Skips changes made while filling_ is set and the move back to the row already shown.
    connect(form_.rules, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_ || row == shown_)
            return;
        // When the shown rule's criteria do not parse, the selection is put back under filling_ so
        // this handler does not run again, and the bad text stays in the box to be corrected.
        if (!takeRule()) {
            filling_ = true;
            form_.rules->setCurrentRow(shown_);
            filling_ = false;
            return;
        }
        showRule(row);
    });
    // Keeps each rule's inUse in step with its tick; filling_ skips the itemChanged signals that
    // setCheckState in fillList and setText in takeRule emit.
    connect(form_.rules, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = form_.rules->row(item);
        if (!filling_ && row >= 0 && row < int(rules_.size()))
            rules_[std::size_t(row)].inUse = item->checkState() == Qt::Checked;
    });
    connect(form_.add, &QPushButton::clicked, this, &TFrmShiftRules::BtnNewRuleClick);
    connect(form_.remove, &QPushButton::clicked, this, &TFrmShiftRules::BtnDeleteRuleClick);
    connect(form_.save, &QPushButton::clicked, this, &TFrmShiftRules::BtnSaveClick);
    // Cancel writes nothing, so all edits in rules_ are dropped with the dialog.
    connect(form_.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Placed after the connections so that the resulting row change reaches the handler, which
    // shows the rule in the boxes.
    form_.rules->setCurrentRow(0);
}

// Rebuilds every item from rules_, with its tick and tooltip. filling_ keeps clear() and the new
// items from reaching the handlers.
void TFrmShiftRules::fillList() {
    filling_ = true;
    form_.rules->clear();
    for (const ShiftRule& r : rules_) {
        auto* item = new QListWidgetItem(itemText(r), form_.rules);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(r.inUse ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(r.description);
    }
    filling_ = false;
    // With shown_ at -1, the next setCurrentRow, even to the same row, passes the row == shown_
    // test and fills the boxes again.
    shown_ = -1;
}

void TFrmShiftRules::showRule(int row) {
    shown_ = row;
    // An out-of-range row, such as -1, disables the boxes and Delete and leaves their old contents
    // in place.
    const bool any = row >= 0 && row < int(rules_.size());
    for (QWidget* w : std::initializer_list<QWidget*>{form_.name, form_.caption, form_.description,
                                                      form_.criteria, form_.ears,
                                                      form_.ageCorrection, form_.remove})
        w->setEnabled(any);
    if (!any)
        return;
    const ShiftRule& r = rules_[std::size_t(row)];
    form_.name->setText(r.name);
    // A built-in rule's name can be read but not changed.
    form_.name->setReadOnly(r.builtIn);
    form_.caption->setText(r.caption);
    form_.description->setPlainText(r.description);
    form_.criteria->setText(criteria_[std::size_t(row)]);
    form_.ears->setCurrentIndex(earsIndex(r.ears));
    form_.ageCorrection->setChecked(r.ageCorrection);
    // The recordable test measures from audiometric zero; its rule is never corrected.
    const bool neverCorrected = r.builtIn && r.name == kOshaRecordableRule;
    // takeRule stores age correction only while this box is enabled, so the rule excluded here
    // always saves as uncorrected.
    form_.ageCorrection->setEnabled(!neverCorrected);
    form_.ageCorrection->setToolTip(neverCorrected ? QStringLiteral("Never corrected for age")
                                                   : QString());
    // Comes after the loop above, so for a built-in rule it overrides that loop's enabling of
    // Delete.
    form_.remove->setEnabled(!r.builtIn);
}

// With no rule shown, there is nothing to commit, and it returns true so callers go on.
bool TFrmShiftRules::takeRule() {
    if (shown_ < 0 || shown_ >= int(rules_.size()))
        return true;
    ShiftRule& r = rules_[std::size_t(shown_)];
    // Edits go into a copy, so a failed parse leaves the stored rule unchanged.
    ShiftRule edited = r;
    edited.name = form_.name->text().trimmed();
    edited.caption = form_.caption->text().trimmed();
    // simplified() turns each run of whitespace, including line breaks, into one space and trims
    // the ends.
    edited.description = form_.description->toPlainText().simplified();
    edited.ears = earsAt(form_.ears->currentIndex());
    edited.ageCorrection = form_.ageCorrection->isEnabled() && form_.ageCorrection->isChecked();
    QString error;
    // ParseShiftCriteria fills the criteria into edited, and error on failure.
    if (!ParseShiftCriteria(form_.criteria->text(), edited, &error)) {
        prompter_.beep();
        prompter_.warn(
            QStringLiteral("The criteria of %1 cannot be used:\n%2")
                .arg(edited.name.isEmpty() ? QStringLiteral("this rule") : edited.name, error));
        form_.criteria->setFocus();
        return false;
    }
    r = edited;
    // Keeps the text as typed (trimmed), not the regenerated ShiftCriteriaText, so the user's
    // wording is what shows again.
    criteria_[std::size_t(shown_)] = form_.criteria->text().trimmed();
    filling_ = true;
    form_.rules->item(shown_)->setText(itemText(r));
    filling_ = false;
    return true;
}

// Commits the shown rule first; while its criteria do not parse, no rule is added.
void TFrmShiftRules::BtnNewRuleClick() {
    if (!takeRule())
        return;
    ShiftRule rule;
    int n = 1;
    auto taken = [this](const QString& name) {
        for (const ShiftRule& r : rules_)
            if (r.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Finds the lowest number not yet used, ignoring case: with PRACTICE1 and practice2 present, n
    // ends at 3.
    while (taken(QStringLiteral("PRACTICE%1").arg(n)))
        ++n;
    rule.name = QStringLiteral("PRACTICE%1").arg(n);
    rule.caption = QStringLiteral("Practice rule %1").arg(n);
    // Gives the new rule a default criterion; its return value is not checked.
    ParseShiftCriteria(QStringLiteral("average 10 at 2000 3000 4000"), rule);
    rule.inUse = true;
    rules_.push_back(rule);
    criteria_.push_back(ShiftCriteriaText(rule));
    fillList();
    // fillList has set shown_ to -1, so takeRule in the handler returns at once and the new last
    // row is shown.
    form_.rules->setCurrentRow(int(rules_.size()) - 1);
    form_.name->setFocus();
    // Selecting the generated name lets the first keystroke replace it.
    form_.name->selectAll();
}

void TFrmShiftRules::BtnDeleteRuleClick() {
    if (shown_ < 0 || shown_ >= int(rules_.size()))
        return;
    const ShiftRule& r = rules_[std::size_t(shown_)];
    // Built-in rules are refused here as well as by disabling the button.
    if (r.builtIn) {
        prompter_.beep();
        prompter_.inform(QStringLiteral("A built-in rule can be taken out of use, not deleted."));
        return;
    }
    if (!prompter_.confirm(QStringLiteral("Delete the rule %1?").arg(r.name), PromptIcon::Question))
        return;
    // Both lists are erased at the same index so they stay aligned.
    rules_.erase(rules_.begin() + shown_);
    criteria_.erase(criteria_.begin() + shown_);
    fillList();
    form_.rules->setCurrentRow(0);
}

void TFrmShiftRules::BtnSaveClick() {
    if (!takeRule())
        return;
    // Runs only after takeRule succeeds, so the rule in the boxes is saved too; the clock and user
    // name go to the save.
    const ActionOutcome saved =
        SaveShiftRules(settings_.DataFolder, rules_, appClock(), settings_.UserName);
    // On a failed save the dialog stays open with the edits kept.
    if (!ShowOutcome(saved, prompter_))
        return;
    if (prompter_.confirm(QStringLiteral("Evaluate every test again by the rules now in use?\n"
                                         "This may take a while on a large register."),
                          PromptIcon::Question)) {
        // The wait cursor is restored on both the success path and the DataError path.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            const ShiftPassSummary pass = EvaluateAllShifts(settings_.DataFolder, today());
            QApplication::restoreOverrideCursor();
            prompter_.inform(QStringLiteral("%1 tests of %2 clients evaluated; %3 with a "
                                            "threshold shift.")
                                 .arg(pass.tests)
                                 .arg(pass.clients)
                                 .arg(pass.shifts));
        } catch (const DataError& e) {
            QApplication::restoreOverrideCursor();
            prompter_.error(QStringLiteral("The tests could not be evaluated.\n") + e.message());
        }
    }
    // Reached after a successful save, whether the evaluation was declined, done or failed.
    accept();
}

void RegisterShiftRulesWindow(TDM*& dm, Settings& settings, Prompter& prompter) {
    // The factory captures references and reads dm only when the window is opened, so it sees the
    // pointer as it is then; with a null dm nothing opens.
    RegisterWindow(QStringLiteral("ShiftRules"), [&dm, &settings, &prompter](QWidget* parent) {
        if (!dm)
            return;
        // The dialog lives on the stack, and exec blocks until it is accepted or rejected.
        TFrmShiftRules window(*dm, settings, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
