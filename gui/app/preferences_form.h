#pragma once

#include <QString>

#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace zentora::gui {

class ReadOnlyAudiogram;

// The widgets of the preferences window: nine pages of settings and the Save and Cancel
// buttons. The text boxes and check boxes bound one to one to a setting are named after their
// binding (core/app/preferences.h) and kept in `texts` and `flags`.
struct PreferencesForm {
    void build(QWidget* host);

    QLineEdit* text(const QString& control) const;
    QCheckBox* flag(const QString& control) const;

    QTabWidget* pages = nullptr;
    std::map<QString, QLineEdit*> texts;
    std::map<QString, QCheckBox*> flags;

    // "Options "
    QWidget* optionsPanel = nullptr;
    QComboBox* backupDrive = nullptr;
    QPushButton* backupFolder = nullptr;
    QLabel* backupFolderShown = nullptr;
    QComboBox* dateFormat = nullptr;
    QLabel* dateFormatValue = nullptr;
    QComboBox* colourScheme = nullptr;
    QPushButton* configureSpelling = nullptr;
    QPushButton* xmlPathButton = nullptr;
    QWidget* passwordPanel = nullptr;
    QLineEdit* masterPassword = nullptr;
    QLineEdit* userPassword = nullptr;
    QPushButton* changePasswords = nullptr;
    QPushButton* reset = nullptr;
    QLabel* resetDone = nullptr;

    // "Practice Details "
    QLabel* headerFont = nullptr;
    QPushButton* fontButton = nullptr;

    // "Client Data  " and "Test Data   "
    QComboBox* defaultStatus = nullptr;
    QComboBox* defaultType = nullptr;
    QComboBox* lossMethod = nullptr;

    // "Audiogram "
    std::array<QLineEdit*, 11> normals{};
    QPushButton* normalColour = nullptr;
    ReadOnlyAudiogram* sampleChart = nullptr;
    QRadioButton* singleGraph = nullptr;
    QRadioButton* doubleGraph = nullptr;

    // "Printing"
    QPushButton* pdfFolder = nullptr;
    QLabel* pdfDefault = nullptr;
    QCheckBox* pdfPasswordOn = nullptr;
    QLabel* pdfPasswordLabel = nullptr;
    QLineEdit* pdfPassword = nullptr;

    // "Export data"
    QWidget* exportPanel = nullptr;
    QPushButton* mdPathButton = nullptr;

    QProgressBar* gauge = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
};

} // namespace zentora::gui
