#pragma once

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zentora::gui {

class DataGrid;

// The layout of the switch window: the instructions, the upper pair (the wrong client and its
// tests) over the lower pair (the client receiving the test), each client list with its
// "Find Surname" field, and the buttons.
struct SwitchForm {
    void build(QWidget* host);

    // Index 0: the upper pair; 1: the lower pair.
    std::array<QLineEdit*, 2> find{};
    std::array<QLabel*, 2> notFound{};
    std::array<DataGrid*, 2> clients{};
    std::array<DataGrid*, 2> tests{};
    std::array<QWidget*, 2> pairs{};
    QLabel* instructions = nullptr;
    QPushButton* move = nullptr;
    QPushButton* del = nullptr;
    QPushButton* exit = nullptr;
};

} // namespace zentora::gui
