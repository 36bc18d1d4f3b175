#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/reindex.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace zentora::gui {

// "Re-Index files": rebuilds the index files and packs tables. Its form follows UtilityMode
// and CallerMode: "R" rebuilds one table's missing indexes at start-up and closes itself, "M"
// with "M" lets the user choose tables, "M" with "D" purges deleted records, "S" rebuilds
// everything at once after a restore or repair.
class TFrmReindex : public QDialog, private ReindexObserver {
    Q_OBJECT
public:
    TFrmReindex(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmReindex() override;

    // The table codes in grid order and their tick boxes.
    QStringList rowCodes() const { return codes_; }
    bool indexTicked(const QString& code) const;
    bool purgeTicked(const QString& code) const;
    void setIndexTicked(const QString& code, bool ticked);
    void setPurgeTicked(const QString& code, bool ticked);

    QPushButton* startButton() const { return start_; }
    QPushButton* closeButton() const { return close_; }
    QCheckBox* purgeAllBox() const { return purgeAll_; }
    QTableWidget* grid() const { return grid_; }
    QString statusText() const;
    int runGaugeValue() const;
    // Labels shown in the current-step label, in order, during the last run.
    const QStringList& stepsShown() const { return steps_; }

    // Rebuilds as the ticks say (the Start button).
    void StartProcess();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void prepareForm();
    void activate();
    void purgeAllToggled(bool on);

    // ReindexObserver
    void showGroup(const QString& code) override;
    void showFile(const QString& file) override;
    void showStep(const QString& label) override;
    void showStatus(const QString& text) override;
    void fileGauge(qint64 done, qint64 total) override;
    void runGauge(int done, int total) override;
    void clearLabels() override;
    void message(const QString& text) override;

    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    QString utilityMode_;
    QString callerMode_;
    QStringList codes_;
    QTableWidget* grid_;
    QCheckBox* purgeAll_;
    QLabel* indexText_;
    QLabel* purgeText_;
    QLabel* modeText_;
    QLabel* group_;
    QLabel* file_;
    QLabel* step_;
    QLabel* status_;
    QProgressBar* fileBar_;
    QProgressBar* runBar_;
    QPushButton* start_;
    QPushButton* close_;
    QStringList steps_;
    bool activated_ = false;
    bool tablesClosed_ = false;
};

// At start-up: rebuilds, one table at a time, the indexes that are missing (or damaged).
void CheckIndex(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent = nullptr);

} // namespace zentora::gui
