/*
 * Holds pointers to the client list window's controls, which build() creates on a host widget for
 * the window to read and to show or hide. Three button groups choose the criteria, one the output
 * and one the report format. Each value box below belongs to one choice, and the window shows it
 * only while that button is checked.
 */
#pragma once

#include "gui/reports/list_form_parts.h"
#include "gui/reports/list_window_base.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace zentora::gui {

class DateField;

// The layout of the client list window.
struct ClientListForm {
    QLabel* lblHeading = nullptr;
    QButtonGroup* option1 = nullptr;
    QButtonGroup* option2 = nullptr;
    QButtonGroup* dateRange = nullptr;
    QButtonGroup* output = nullptr;
    QButtonGroup* format = nullptr;
    QGroupBox* grpFormat = nullptr;

    // Option 1 value boxes.
    QGroupBox* boxPostcode = nullptr;
    QLineEdit* edtPostFrom = nullptr;
    QLineEdit* edtPostTo = nullptr;
    QGroupBox* boxTag1 = nullptr;
    QComboBox* cboTag1 = nullptr;
    QGroupBox* boxTag2 = nullptr;
    QComboBox* cboTag2 = nullptr;
    // Shown for both the date-entered and the recall-date choices of option 1.
    QGroupBox* boxDate12 = nullptr;
    DateField* dtDate1 = nullptr;
    DateField* dtDate2 = nullptr;
    QGroupBox* boxReference = nullptr;
    QComboBox* cboReference = nullptr;
    QGroupBox* boxGroup = nullptr;
    QComboBox* cboGroup = nullptr;
    // Option 2 value boxes.
    QGroupBox* boxStatus = nullptr;
    QComboBox* cboStatus = nullptr;
    QGroupBox* boxSite = nullptr;
    QComboBox* cboSite = nullptr;
    QGroupBox* boxBinaural = nullptr;
    QSpinBox* spnBinFrom = nullptr;
    QSpinBox* spnBinTo = nullptr;
    QGroupBox* boxGroup2 = nullptr;
    QComboBox* cboGroup2 = nullptr;
    QGroupBox* boxReason = nullptr;
    QComboBox* cboReason = nullptr;
    // Date Range value box.
    QGroupBox* boxDate34 = nullptr;
    DateField* dtDate3 = nullptr;
    DateField* dtDate4 = nullptr;
    QLabel* lblNote = nullptr;

    ListFooterForm footer;

    void build(QWidget* host);
    CommonCriteriaBoxes commonBoxes() const;
};

} // namespace zentora::gui
