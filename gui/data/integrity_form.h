#pragma once

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zentora::gui {

// The widgets of "Data Integrity Check": four steps on their panels, laid out in one place.
struct IntegrityForm {
    QPushButton* reindex = nullptr; // BtnReindex
    QLabel* reindexTick = nullptr;
    QPushButton* backup = nullptr; // BtnBackup
    QLabel* backupTick = nullptr;
    QLabel* thisFileLabel = nullptr;
    QProgressBar* thisFile = nullptr;
    QLabel* totalLabel = nullptr;
    QProgressBar* total = nullptr;
    QPushButton* start = nullptr; // BtnStart
    QLabel* checkTick = nullptr;
    QLabel* clientErrors = nullptr; // LblClientErrors
    QLabel* clientLockErrors = nullptr;
    QLabel* clientLockCaption = nullptr;
    QProgressBar* clientGauge = nullptr;
    QLabel* testErrors = nullptr; // LblTestErrors
    QLabel* testLockErrors = nullptr;
    QLabel* testLockCaption = nullptr;
    QProgressBar* testGauge = nullptr;
    QLabel* orphanCaption = nullptr;
    QGroupBox* purgePanel = nullptr; // PanelPurge
    QPushButton* purge = nullptr;    // BtnPurge
    QLabel* purgeTick = nullptr;
    QGroupBox* noErrorsPanel = nullptr; // PanelNoErrors
    QListWidget* files = nullptr;       // ListFiles
    QPushButton* exit = nullptr;        // BtnExit

    void build(QWidget* host);
};

} // namespace zentora::gui
