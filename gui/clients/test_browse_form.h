#pragma once

class QAction;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QHBoxLayout;
class QWidget;

namespace zentora::gui {

class DataGrid;
class DateField;

// The layout of the test browser: the date range and the buttons along the top (the print
// panel, added to printSlot, takes the buttons' place while it is open), the test grid, and the
// show choice along the bottom. The window fills, colours and wires it.
struct TestBrowseForm {
    void build(QWidget* host);

    QFrame* topPanel = nullptr;
    DateField* from = nullptr;
    DateField* to = nullptr;
    QPushButton* search = nullptr;
    QPushButton* reset = nullptr;
    QWidget* buttons = nullptr;
    QHBoxLayout* printSlot = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* view = nullptr;
    QPushButton* del = nullptr;
    QPushButton* print = nullptr;
    QPushButton* reference = nullptr; // its menu chooses the ears
    QAction* referenceBothEars = nullptr;
    QAction* referenceLeftEar = nullptr;
    QAction* referenceRightEar = nullptr;
    QPushButton* exitButton = nullptr;

    DataGrid* grid = nullptr;

    QFrame* bottomPanel = nullptr;
    QGroupBox* show = nullptr;
    QRadioButton* allTests = nullptr;
    QRadioButton* normalTests = nullptr;
    QRadioButton* abnormalTests = nullptr;
};

} // namespace zentora::gui
