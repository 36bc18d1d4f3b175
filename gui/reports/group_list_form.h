/*
 * Holds pointers to the group list window's controls, which build() creates on a host widget, plus
 * the footer form the list windows use.
 */
#pragma once

#include "gui/reports/list_window_base.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace zentora::gui {

// The layout of the group list window.
struct GroupListForm {
    QLabel* lblHeading = nullptr;
    QButtonGroup* options = nullptr;
    QButtonGroup* output = nullptr;
    QGroupBox* boxTag = nullptr;
    QComboBox* cboTag = nullptr;
    QLabel* lblTagPicture = nullptr;
    ListFooterForm footer;

    void build(QWidget* host);
};

} // namespace zentora::gui
