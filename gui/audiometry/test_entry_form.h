/*
 * Declares the plain struct that holds every control of the test entry window as raw pointers and
 * containers, all set by build. Pointers stay nullptr until build runs. The four per-slot arrays
 * are indexed by slot, not by frequency, and keep nullptr where no box was made. The widgets
 * belong to the host widget's Qt parent chain; the struct only points at them.
 */
#pragma once

#include "core/audiometry/test_entry.h"
#include "core/audiometry/threshold_set.h"

#include <QList>
#include <QString>

#include <array>
#include <map>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zentora::gui {

class DateField;
class EntryAudiogram;
class RichTextEditor;
class ThresholdBox;

// The layout of the test window: the header above three pages and the Save and Cancel buttons,
// every control with its object name. The window fills, captions and wires it.
struct TestEntryForm {
    // Must run once before any member is read.
    void build(QWidget* host);

    // Header.
    QLabel* clientName = nullptr;
    DateField* date = nullptr;
    QComboBox* tester = nullptr;
    QLineEdit* age = nullptr;
    QComboBox* site = nullptr;
    QLineEdit* approval = nullptr;
    QLabel* id = nullptr;
    QTabWidget* pages = nullptr;

    // Hearing test page.
    QComboBox* stimulus = nullptr;
    QComboBox* testType = nullptr;
    QComboBox* audiometer = nullptr;
    QLineEdit* serial = nullptr;
    QLineEdit* calibrated = nullptr;
    QComboBox* units = nullptr;
    // Sized by kSlotCount and value-initialised to nullptr; build fills only the slots that have a
    // box.
    std::array<ThresholdBox*, kSlotCount> airBoxes{};
    std::array<ThresholdBox*, kSlotCount> boneBoxes{};
    std::array<QCheckBox*, kSlotCount> airMasks{};
    std::array<QCheckBox*, kSlotCount> boneMasks{};
    QLabel* leftAirLabel = nullptr;
    QWidget* rightAirCover = nullptr;
    // The right ear's air labels, threshold boxes and mask ticks, in creation order.
    QList<QWidget*> rightAirRow;
    QFrame* chartPanel = nullptr;
    EntryAudiogram* chart = nullptr;
    // Keyed by draw mode; build adds one button for each of the five modes.
    std::map<MouseDrawMode, QToolButton*> drawButtons;
    QButtonGroup* drawGroup = nullptr;
    QLabel* boneDrawLabel = nullptr;
    QLabel* status = nullptr;
    QPushButton* transferButton = nullptr;
    QPushButton* importButton = nullptr;

    // Questions page.
    std::vector<std::pair<QString, QCheckBox*>> questions;
    QComboBox* visualLeft = nullptr;
    QComboBox* visualRight = nullptr;

    // Interpretation page.
    QLineEdit* fahlLeft = nullptr;
    QLineEdit* fahlRight = nullptr;
    QLabel* verdictLeft = nullptr;
    QLabel* verdictRight = nullptr;
    QCheckBox* abnormal = nullptr;
    QLabel* testerName = nullptr;
    QLabel* testerTitle = nullptr;
    QLabel* testerApproval = nullptr;
    QLineEdit* perLeft = nullptr;
    QLineEdit* perRight = nullptr;
    QLineEdit* perBin = nullptr;
    RichTextEditor* editor = nullptr;

    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    QToolButton* copy = nullptr;
    QPushButton* help = nullptr;
    QPushButton* recalc = nullptr;

private:
    QWidget* buildHeader();
    QWidget* buildHearingPage();
    QWidget* buildThresholdGrid(Conduction conduction);
    QWidget* buildChartPanel();
    QWidget* buildQuestionsPage();
    QWidget* buildInterpretationPage();
};

} // namespace zentora::gui
