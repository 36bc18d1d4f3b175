/*
 * Gathers pointers to the widgets of the page setup dialog, grouped by the tab they sit on, so the
 * window can fill them from saved entries and read them back. Every member starts null, so
 * build(host) must run before any pointer is used; the window calls it first in its constructor,
 * before connecting signals.
 */
#pragma once

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zentora::gui {

// The widgets of the "Page Setup" window, laid out by build().
struct PageSetupForm {
    // The window casts PageSetupTab to and from this widget's tab index, so the tab order must
    // match that enum.
    QTabWidget* tabs = nullptr;
    QWidget* reportTab = nullptr;
    QWidget* listTab = nullptr;
    QWidget* letterTab = nullptr;
    QWidget* labelTab = nullptr;
    QWidget* mailMergeTab = nullptr;

    // "Report  "
    QLineEdit* reportTop = nullptr;
    QLineEdit* reportLeft = nullptr;
    QComboBox* paperSize = nullptr;
    QPushButton* reportFontButton = nullptr;
    QLabel* reportFont = nullptr;
    QCheckBox* allTrays = nullptr;
    QComboBox* tray = nullptr;

    // "List     "
    QLineEdit* listTop = nullptr;
    QLineEdit* listLeft = nullptr;
    QPushButton* listFontButton = nullptr;
    QLabel* listFont = nullptr;

    // "Letter   "
    QLineEdit* letterTop = nullptr;
    QLineEdit* letterLeft = nullptr;
    QSpinBox* letterCopies = nullptr;
    // Hidden while allTrays is checked.
    QFrame* letterTrayPanel = nullptr;
    QComboBox* letterTray = nullptr;

    // "Label   "
    QGroupBox* labelsBox = nullptr;
    QLineEdit* labelTop = nullptr;
    QLineEdit* labelLeft = nullptr;
    QLineEdit* verticalOffset = nullptr;
    QPushButton* labelFontButton = nullptr;
    QLabel* labelFont = nullptr;
    QComboBox* fontSize = nullptr;
    QCheckBox* boldName = nullptr;
    // Each item's data holds a label type number; the window selects with findData and reads it
    // back with currentData().toInt().
    QComboBox* labelType = nullptr;
    // Shown only when the chosen label type has custom geometry.
    QGroupBox* customPanel = nullptr;
    // The arrow buttons step this value by one, clamped to 1..99.
    QLineEdit* customColumns = nullptr;
    QToolButton* columnsUp = nullptr;
    QToolButton* columnsDown = nullptr;
    QLineEdit* customWidth = nullptr;
    QLineEdit* customHeight = nullptr;
    QGroupBox* envelopesBox = nullptr;
    QLineEdit* envelopeTop = nullptr;
    QLineEdit* envelopeLeft = nullptr;

    // "MailMerge    "
    QListWidget* available = nullptr;
    QListWidget* selected = nullptr;
    QPushButton* addField = nullptr;
    QPushButton* removeField = nullptr;
    QPushButton* addAll = nullptr;
    QPushButton* removeAll = nullptr;
    QPushButton* fieldUp = nullptr;
    QPushButton* fieldDown = nullptr;
    QCheckBox* includeFieldNames = nullptr;

    // Receives progress values while the entries are being saved.
    QProgressBar* gauge = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;

    // Panels that take the scheme's colours.
    QWidget* panels[3] = {};

    // Must be called once, on the dialog that hosts the widgets.
    void build(QWidget* host);
};

} // namespace zentora::gui
