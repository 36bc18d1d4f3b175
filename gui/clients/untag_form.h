#pragma once

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zentora::gui {

// The layout of the untag window: the note, the tag choice, the gauge, the count and the
// buttons.
struct UntagForm {
    void build(QWidget* host);

    QLabel* note = nullptr;
    QComboBox* tag = nullptr;
    QProgressBar* gauge = nullptr;
    QLabel* count = nullptr;
    QPushButton* start = nullptr;
    QPushButton* close = nullptr;
};

} // namespace zentora::gui
