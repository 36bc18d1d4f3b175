#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace zentora::gui {

// The widgets of "Threshold Shift Rules": the rules with their in-use ticks on the left, the
// chosen rule's fields on the right, laid out in one place.
struct ShiftRulesForm {
    QListWidget* rules = nullptr;          // ListRules: a tick per rule in use
    QLineEdit* name = nullptr;             // EditName
    QLineEdit* caption = nullptr;          // EditCaption
    QPlainTextEdit* description = nullptr; // EditDescription
    QLineEdit* criteria = nullptr;         // EditCriteria
    QLabel* criteriaHelp = nullptr;
    QComboBox* ears = nullptr;          // cboEars
    QCheckBox* ageCorrection = nullptr; // CheckAgeCorrection
    QPushButton* add = nullptr;         // BtnNewRule
    QPushButton* remove = nullptr;      // BtnDeleteRule
    QPushButton* save = nullptr;        // BtnSave
    QPushButton* cancel = nullptr;      // BtnCancel

    void build(QWidget* host);
};

} // namespace zentora::gui
