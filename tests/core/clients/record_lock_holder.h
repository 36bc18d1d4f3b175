#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Another process holding record locks on a table of a data folder until it is released.
class RecordLockHolder {
public:
    // table: "client" or "system". Returns false when the records could not be locked.
    bool start(const QString& folder, const QString& table, const QStringList& recnos) {
        process_ = std::make_unique<QProcess>();
        process_->start(QStringLiteral(ZENTORA_BINARY_DIR "/tests/core/clients/record_lock_holder"),
                        QStringList{folder, table} + recnos);
        if (!process_->waitForStarted(10000) || !process_->waitForReadyRead(20000))
            return false;
        return process_->readLine().trimmed() == "locked";
    }
    void release() {
        if (!process_)
            return;
        process_->closeWriteChannel();
        process_->waitForFinished(10000);
        process_.reset();
    }
    ~RecordLockHolder() { release(); }

private:
    std::unique_ptr<QProcess> process_;
};
