#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace zentora::gui {

// One running copy per user and data folder. A second start asks the running copy to come
// forward and ends.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceGuard(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this is the only copy (it then answers later starts); false when another copy
    // runs, which has been asked to come forward.
    bool claim();
    const QString& key() const { return key_; }

signals:
    void activationRequested();

private:
    QString key_;
    QLocalServer* server_ = nullptr;
};

} // namespace zentora::gui
