#pragma once

#include "core/app/settings.h"

#include <QDialog>

namespace zentora::gui {

// Memory figures of the machine, in kilobytes, and the memory load in percent.
struct MemoryStatus {
    qint64 totalKb = 0;
    int loadPercent = 0;
};
MemoryStatus ReadMemoryStatus();

// "About Zentora": version, build date, machine, user, system, folders.
class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(const Settings& settings, QWidget* parent = nullptr);
    // The lines shown, top to bottom.
    QStringList lines() const { return lines_; }

private:
    QStringList lines_;
};

// The build date of the program as text.
QString BuildDateText();

} // namespace zentora::gui
