#pragma once

#include "gui/reports/list_window_base.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace zentora::gui {

class DateField;

// The layout of the threshold shift report window.
struct ShiftListForm {
    QLabel* lblHeading = nullptr;
    QComboBox* cboRule = nullptr;  // first item: every rule
    QComboBox* cboGroup = nullptr; // first item: every group
    QComboBox* cboSite = nullptr;  // first item: every site
    DateField* dtFrom = nullptr;
    DateField* dtTo = nullptr;
    QButtonGroup* output = nullptr;
    ListFooterForm footer;

    void build(QWidget* host);
};

} // namespace zentora::gui
