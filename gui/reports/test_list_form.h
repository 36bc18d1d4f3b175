/*
 * Holds the widget pointers of the test list window. Each stays null until build runs on a host,
 * which then parents the widgets. The criteria widgets are passed on together through commonBoxes.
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

// The layout of the test list window.
struct TestListForm {
    QLabel* lblHeading = nullptr;
    // These button groups collect the radio buttons of the Option 1, Option 2, Date Range and
    // output choices.
    QButtonGroup* option1 = nullptr;
    QButtonGroup* option2 = nullptr;
    QButtonGroup* dateRange = nullptr;
    QButtonGroup* output = nullptr;

    // Each box and combo pair is the frame and the combo placed inside it.
    QGroupBox* boxTag1 = nullptr;
    QComboBox* cboTag1 = nullptr;
    QGroupBox* boxTag2 = nullptr;
    QComboBox* cboTag2 = nullptr;
    QGroupBox* boxPostcode = nullptr;
    // The two ends of the postcode range.
    QLineEdit* edtPostFrom = nullptr;
    QLineEdit* edtPostTo = nullptr;
    QGroupBox* boxGroup = nullptr;
    QComboBox* cboGroup = nullptr;
    QGroupBox* boxSite = nullptr;
    QComboBox* cboSite = nullptr;

    QGroupBox* boxKeyword = nullptr;
    QLineEdit* edtKeyword = nullptr;
    QGroupBox* boxStatus = nullptr;
    QComboBox* cboStatus = nullptr;
    QGroupBox* boxBinaural = nullptr;
    // The lower and upper ends of the binaural loss range.
    QSpinBox* spnBinFrom = nullptr;
    QSpinBox* spnBinTo = nullptr;

    QGroupBox* boxDate = nullptr;
    // The first and second dates of the date range.
    DateField* dtDate1 = nullptr;
    DateField* dtDate2 = nullptr;

    ListFooterForm footer;

    void build(QWidget* host);
    CommonCriteriaBoxes commonBoxes() const;
};

} // namespace zentora::gui
