#pragma once

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zentora::gui {

// The widgets of "Backup & Restore", laid out in one place.
struct BackupForm {
    QLabel* warning = nullptr;       // LblWarning: network users must leave first
    QLabel* disksNote = nullptr;     // LblDisks
    QLabel* directionNote = nullptr; // LblDirection: the per-direction warning
    QLabel* destination = nullptr;   // LblDestination
    QCheckBox* split = nullptr;      // CbSplit
    QCheckBox* protect = nullptr;    // CbPassword
    QListWidget* files = nullptr;    // ListFiles, hidden until the work starts
    QLabel* thisFileLabel = nullptr; // "This File"
    QProgressBar* thisFile = nullptr;
    QLabel* totalLabel = nullptr; // "Total", later the count of files handled
    QProgressBar* total = nullptr;
    QLabel* fileName = nullptr; // LblFileName
    QPushButton* start = nullptr;
    QPushButton* advanced = nullptr;
    QPushButton* exit = nullptr;

    void build(QWidget* host);
    void showProgress(bool shown);
};

} // namespace zentora::gui
