#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zentora {

// A text trace of a serial line: one line per event with the time, the direction and the
// bytes, control characters written by name ("<STX>", "<EOT>") and others as "<hex>".
// A trace that cannot be written is simply not kept; the transfer never depends on it.
class LineTrace {
public:
    bool start(const QString& path); // truncates
    void stop();
    bool isActive() const { return file_.isOpen(); }

    void received(const QByteArray& bytes) { write("RX", bytes); }
    void sent(const QByteArray& bytes) { write("TX", bytes); }
    void note(const QString& text);

    static QString printable(const QByteArray& bytes);

private:
    void write(const char* direction, const QByteArray& bytes);
    void writeLine(const QString& line);

    QFile file_;
};

} // namespace zentora
