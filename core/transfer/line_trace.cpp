/*
 * Writes a timestamped text trace of serial traffic to a file. start() truncates and opens the
 * file, and received(), sent() and note() each append one line through writeLine(). writeLine()
 * does nothing while the file is closed, so events before start() or after stop() are dropped.
 * printable() turns raw bytes into readable text.
 */
#include "core/transfer/line_trace.h"

#include <QTime>

#include <array>

namespace zentora {

bool LineTrace::start(const QString& path) {
    // Closing first lets start() switch an active trace to a new path without keeping the old file
    // open.
    stop();
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void LineTrace::stop() {
    if (file_.isOpen())
        file_.close();
}

void LineTrace::note(const QString& text) {
    writeLine(QStringLiteral("-- ") + text);
}

QString LineTrace::printable(const QByteArray& bytes) {
    static const std::array<const char*, 32> names = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",   "HT",  "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "XON", "DC2", "XOFF", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",   "US"};
    QString text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0..31 are written by name. '<' and bytes 0x7F and above are written as two-digit
        // hex, so a literal '<' in the data cannot pass for a tag: '<' becomes <3c>.
        if (byte < names.size())
            text += QLatin1Char('<') + QLatin1String(names[byte]) + QLatin1Char('>');
        else if (byte < 0x7F && byte != '<')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return text;
}

void LineTrace::write(const char* direction, const QByteArray& bytes) {
    writeLine(QLatin1String(direction) + QLatin1Char(' ') + printable(bytes));
}

void LineTrace::writeLine(const QString& line) {
    if (!file_.isOpen())
        return;
    const QString stamped =
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + line;
    file_.write(stamped.toUtf8() + '\n');
    // Flushing each line keeps the file complete up to the last event, even if the program stops
    // without closing it.
    file_.flush();
}

} // namespace zentora
