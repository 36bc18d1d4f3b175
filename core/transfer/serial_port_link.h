#pragma once

#include "core/transfer/line_trace.h"
#include "core/transfer/serial_link.h"

#include <QSerialPort>
#include <QTimer>

namespace zentora {

// Whether a device path names a pseudo-terminal (directly or through a link).
bool isPseudoTerminal(const QString& device);

// SerialLink over QSerialPort. Optionally writes a line trace of both directions.
class SerialPortLink final : public SerialLink {
    Q_OBJECT
public:
    explicit SerialPortLink(QObject* parent = nullptr);
    ~SerialPortLink() override;

    // The trace file is started afresh on every open; empty path = no trace.
    void setTracePath(const QString& path) { tracePath_ = path; }

    bool open(const SerialPortSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    QString errorString() const override { return errorString_; }
    bool write(const QByteArray& bytes) override;
    bool clearToSend() const override { return clearToSend_; }

private:
    bool applyParity(const SerialPortSettings& settings);
    void readAvailable();
    void portError(QSerialPort::SerialPortError error);
    void pollClearToSend();
    void fail(const QString& message);

    QSerialPort port_;
    QTimer ctsPoll_;
    LineTrace trace_;
    QString tracePath_;
    QString errorString_;
    bool clearToSend_ = false;
    bool failing_ = false;
};

} // namespace zentora
