#pragma once

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QString>

namespace zentora {

// How a port is opened.
struct SerialPortSettings {
    QString device; // "/dev/ttyUSB0", a pseudo-terminal, or "COM3" on Windows
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    QChar parity = QLatin1Char('N');  // 'N', 'E' or 'O'
    bool softwareFlowControl = false; // XON/XOFF both ways
    bool dtr = true;
    bool rts = true;
};

// A serial line as the transfer windows use it. Everything happens on the thread that owns
// the link: received bytes and errors arrive as signals from its event loop.
class SerialLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialLink() override = default;

    // False (with errorString()) when the port cannot be opened with these settings.
    virtual bool open(const SerialPortSettings& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;
    // Queues bytes for sending; false when the port is not open.
    virtual bool write(const QByteArray& bytes) = 0;
    virtual bool clearToSend() const = 0;

signals:
    void bytesArrived(const QByteArray& bytes);
    void bytesSent(const QByteArray& bytes);
    void clearToSendChanged(bool on);
    // The open port failed or went away (adapter pulled, peer gone). The link is closed
    // by the time this arrives.
    void failed(const QString& message);
};

} // namespace zentora
