#pragma once

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zentora::gui {

class DataGrid;

// The layout of the client browser: the indicators and the print panel's place along the top,
// the client grid with the right-hand panel (search and buttons; the tag and status panels are
// its other pages), and the test grid along the bottom. The window fills, colours and wires it.
struct ClientBrowseForm {
    void build(QWidget* host);

    QFrame* topPanel = nullptr;
    QLabel* tagIndicator = nullptr;
    QLabel* statusIndicator = nullptr;
    QVBoxLayout* printSlot = nullptr;

    DataGrid* clientGrid = nullptr;
    QStackedWidget* rightStack = nullptr;
    QFrame* rightPanel = nullptr;
    QLineEdit* surnameSearch = nullptr;
    QLineEdit* nameSearch = nullptr;
    QLabel* notFound = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* viewClient = nullptr;
    QPushButton* tagButton = nullptr;
    QPushButton* statusButton = nullptr;
    QPushButton* del = nullptr;
    QPushButton* print = nullptr;
    QPushButton* exitButton = nullptr;

    QFrame* tagPanel = nullptr;
    QComboBox* tag = nullptr;
    QPushButton* tagClose = nullptr;
    QFrame* statusPanel = nullptr;
    QComboBox* status = nullptr;
    QPushButton* statusClose = nullptr;

    QFrame* bottomPanel = nullptr;
    DataGrid* testGrid = nullptr;
    QPushButton* viewTest = nullptr;

private:
    QWidget* buildTopPanel();
    QWidget* buildRightPanel();
    QFrame* buildChoicePanel(const char* name, const char* text, QComboBox*& combo,
                             const char* comboName, QPushButton*& close, const char* closeName);
    QWidget* buildBottomPanel();
};

} // namespace zentora::gui
