#pragma once

#include "core/audiometry/threshold_set.h"

#include <QString>

#include <array>
#include <map>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace zentora::gui {

class DataGrid;
class ReadOnlyAudiogram;

// The layout of the data entry window: every widget with its object name, in layouts. The
// window fills, colours and wires it.
struct DataEntryForm {
    void build(QWidget* host);

    static constexpr int kBoneBoxes = 9; // 250 Hz to 6000 Hz

    // Upper half: the client grid and the right-hand panel, whose second page is the tag
    // panel.
    DataGrid* clientGrid = nullptr;
    QStackedWidget* rightStack = nullptr;
    QFrame* rightPanel = nullptr;
    QLabel* surnameLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* surnameSearch = nullptr;
    QLineEdit* nameSearch = nullptr;
    QLabel* notFound = nullptr;
    QPushButton* searchButton = nullptr;
    QComboBox* order = nullptr;
    QLabel* tagPicture = nullptr;
    QLabel* tagIndicator1 = nullptr;
    QLabel* tagIndicator2 = nullptr;
    QPushButton* tagButton = nullptr;
    QPushButton* labelsButton = nullptr;
    QPushButton* exitButton = nullptr;
    QFrame* tagPanel = nullptr;
    QComboBox* tag1 = nullptr;
    QComboBox* tag2 = nullptr;
    QPushButton* tagClose = nullptr;

    // Lower half: the Client and Test pages.
    QTabWidget* pages = nullptr;
    QWidget* clientPage = nullptr;
    QLabel* clientSurname = nullptr;
    QLabel* clientName = nullptr;
    std::map<QString, QLineEdit*> clientFields; // by client field name
    std::map<QString, QCheckBox*> clientChecks;
    QLineEdit* sexWord = nullptr;
    QFrame* historyPanel = nullptr;
    QTextEdit* clientComment = nullptr;

    QWidget* testPage = nullptr;
    DataGrid* testGrid = nullptr;
    QFrame* lossPanel = nullptr;
    QTabWidget* testPages = nullptr;
    std::map<QString, QLineEdit*> testFields; // by test field name
    std::map<QString, QCheckBox*> testChecks;
    QComboBox* testType = nullptr;
    QComboBox* stimulus = nullptr;
    std::array<QComboBox*, 2> otoscopy{};
    // Indexed by Ear, then frequency position (air) or bone box (250 Hz first).
    std::array<std::array<QLineEdit*, kEarFrequencyCount>, 2> air{};
    std::array<std::array<QLabel*, kEarFrequencyCount>, 2> airMask{};
    std::array<std::array<QLineEdit*, kBoneBoxes>, 2> bone{};
    std::array<std::array<QLabel*, kBoneBoxes>, 2> boneMask{};
    QLabel* maskedLabel = nullptr;
    ReadOnlyAudiogram* chart = nullptr;
    std::array<QLabel*, 2> earPicture{};
    std::array<QLabel*, 2> verdict{};
    QTextEdit* interpretation = nullptr;
    // The selected test's threshold shifts against its reference, and the button that makes
    // it the reference.
    QLabel* shiftLine = nullptr;
    QPushButton* referenceButton = nullptr; // its menu chooses the ears
    QAction* referenceBothEars = nullptr;
    QAction* referenceLeftEar = nullptr;
    QAction* referenceRightEar = nullptr;

    // Under the pages: the buttons, or the print panel in their place while it is open.
    QFrame* buttonPanel = nullptr;
    QPushButton* add = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* del = nullptr;
    QPushButton* print = nullptr;
    QVBoxLayout* printSlot = nullptr;

private:
    QWidget* buildRightPanel();
    QWidget* buildTagPanel();
    QWidget* buildClientPage();
    QWidget* buildTestPage();
    QWidget* buildHearingTestPage();
    QWidget* buildThresholds();
    QWidget* buildQuestionsPage();
    QWidget* buildInterpretationPage();
    QWidget* buildButtonPanel();
};

// Object names of the display boxes, for the window's tests: "Client" or "Test" and the field
// ("ClientCITY", "TestDATETEST"); threshold boxes "AirL4", "BoneR0", ...
QString ClientFieldObjectName(const QString& field);
QString TestFieldObjectName(const QString& field);
QString AirBoxObjectName(Ear ear, int frequency);
QString BoneBoxObjectName(Ear ear, int box);

} // namespace zentora::gui
