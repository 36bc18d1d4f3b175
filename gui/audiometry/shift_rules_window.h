#pragma once

#include "core/audiometry/threshold_shift.h"
#include "gui/audiometry/shift_rules_form.h"

#include <QDialog>

#include <vector>

namespace zentora {
class Prompter;
class TDM;
struct Settings;
} // namespace zentora

namespace zentora::gui {

// "Threshold Shift Rules": which rules the folder evaluates, and the practice's own rules.
// Saving stores them in the folder and, when asked, evaluates every test again.
class TFrmShiftRules : public QDialog {
    Q_OBJECT
public:
    TFrmShiftRules(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent = nullptr);

    void BtnNewRuleClick();
    void BtnDeleteRuleClick();
    void BtnSaveClick();

private:
    void fillList();
    void showRule(int row);
    // Takes the boxes into the rule shown; false (with the message shown) when its criteria
    // cannot be read.
    bool takeRule();

    TDM& dm_;
    Settings& settings_;
    Prompter& prompter_;
    ShiftRulesForm form_;
    std::vector<ShiftRule> rules_;
    std::vector<QString> criteria_; // the criteria as typed, one per rule
    int shown_ = -1;
    bool filling_ = false;
};

void RegisterShiftRulesWindow(TDM*& dm, Settings& settings, Prompter& prompter);

} // namespace zentora::gui
