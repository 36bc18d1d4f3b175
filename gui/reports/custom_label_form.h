#pragma once

#include <vector>

class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace zentora::gui {

// The widgets of the "Print Custom Labels" window, laid out by build().
struct CustomLabelForm {
    // The sheet picture: one box per label position, named "lblC<column>R<row>".
    QFrame* sheet = nullptr;
    QGridLayout* sheetGrid = nullptr;
    std::vector<std::vector<QPushButton*>> boxes; // [column][row], from 0

    QSpinBox* startColumn = nullptr;
    QSpinBox* startRow = nullptr;
    QSpinBox* count = nullptr;

    QGroupBox* labelsFor = nullptr;
    QRadioButton* client = nullptr;
    QRadioButton* screen = nullptr;
    QRadioButton* printer = nullptr;

    QGroupBox* margins = nullptr;
    QSpinBox* labelTop = nullptr;
    QSpinBox* labelLeft = nullptr;
    QSpinBox* envelopeTop = nullptr;
    QSpinBox* envelopeLeft = nullptr;

    QPushButton* labels = nullptr;
    QPushButton* envelope = nullptr;
    QPushButton* setup = nullptr;
    QPushButton* select = nullptr;
    QLabel* printerName = nullptr;
    QPushButton* exit = nullptr;

    void build(QWidget* host);
    // The sheet picture with at least three columns and eight rows.
    void buildSheet(int columns, int rows);
};

} // namespace zentora::gui
