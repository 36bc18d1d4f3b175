#pragma once

#include <QWidget>

class QLabel;

namespace zentora::gui {

// Shown while the program starts: "Loading ...", the version, the build date, the data path.
class TFrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);
    void showDataPath(const QString& folder);

private:
    QLabel* path_;
};

} // namespace zentora::gui
