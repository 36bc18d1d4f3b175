/*
 * Holds the paragraph list window's widgets, all null until build(host) creates them. The five
 * button groups carry the choices the window reads as criteria.
 */
#pragma once

#include "gui/reports/list_window_base.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QWidget;

namespace zentora::gui {

class DateField;

// The layout of the paragraph list window.
struct ParagraphListForm {
    QLabel* lblHeading = nullptr;
    QButtonGroup* testType = nullptr;
    QButtonGroup* category = nullptr;
    QButtonGroup* range = nullptr;
    QButtonGroup* output = nullptr;
    QButtonGroup* format = nullptr;
    QGroupBox* boxDate = nullptr;
    DateField* dtFrom = nullptr;
    DateField* dtTo = nullptr;
    ListFooterForm footer;

    void build(QWidget* host);
};

} // namespace zentora::gui
