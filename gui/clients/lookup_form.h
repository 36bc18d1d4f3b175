#pragma once

#include <QString>

#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace zentora {
class TDM;
struct LookupShape;
} // namespace zentora

namespace zentora::gui {

class DataGrid;
class LookupCombo;

// The layout of a lookup window, built from the list's description: the title and grid, whose
// place the edit panel takes while a row is added or changed; the search, the buttons and the
// default boxes at the right.
struct LookupForm {
    void build(QWidget* host, const LookupShape& shape, TDM& dm);

    QLabel* title = nullptr;
    QStackedWidget* pages = nullptr;
    DataGrid* grid = nullptr;
    QWidget* rightPanel = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* searchButton = nullptr;
    QLabel* notFound = nullptr;
    QPushButton* add = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* del = nullptr;
    QPushButton* print = nullptr; // groups only
    QPushButton* setDefault = nullptr;
    QPushButton* exit = nullptr;
    QGroupBox* defaultBox = nullptr;
    std::array<QLineEdit*, 3> defaults{}; // read-only; as many as the list has
    QProgressBar* gauge = nullptr;

    // The edit panel.
    QGroupBox* editPanel = nullptr;
    std::map<QString, QLineEdit*> lines;  // by field
    std::map<QString, QCheckBox*> checks; // by field
    QComboBox* tag = nullptr;             // picture tag (sites, testers)
    QLabel* tagPicture = nullptr;
    LookupCombo* owner = nullptr;     // groups
    QComboBox* titleChoice = nullptr; // testers
    QWidget* firstField = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
};

} // namespace zentora::gui
