/*
 * Keeps the session log as an append-only text file held through a unique_ptr. open closes any
 * earlier file first and remembers the path even when logging is disabled, so logError can still
 * open that path just long enough to append one error line. The free functions all drive one
 * function-local static instance from appSettings. Each line is the system long time without its
 * time zone, " : " and the message, flushed as soon as it is written.
 */
#include "core/app/session_log.h"

#include "core/app/clock.h"
#include "core/app/settings.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace zentora {

namespace {

// Qt's long time format names the time zone; the log keeps just the clock time.
QString longTimeText() {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Drops each run of "t" letters with the whitespace before it, e.g. "h:mm:ss AP t" becomes
    // "h:mm:ss AP".
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    // A format made of the zone alone would be empty after the removal, so a 24-hour clock is used
    // instead.
    if (format.trimmed().isEmpty())
        format = QStringLiteral("HH:mm:ss");
    return QLocale::system().toString(now().time(), format.trimmed());
}

} // namespace

SessionLogFile::SessionLogFile() = default;
SessionLogFile::~SessionLogFile() = default;

bool SessionLogFile::open(const QString& path, bool enabled) {
    close();
    // The path is remembered before the enabled check, so LogError can later reach the file while
    // logging stays off.
    path_ = path;
    if (!enabled)
        return false;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::Append | QIODevice::Text))
        return false;
    file_ = std::move(file);
    return true;
}

bool SessionLogFile::isOpen() const {
    return file_ && file_->isOpen();
}

bool SessionLogFile::appendLine(QFile& file, const QString& message) {
    const QByteArray line = (longTimeText() + QStringLiteral(" : ") + message + u'\n').toUtf8();
    // A short write counts as failure, though write and logError ignore the result.
    const bool ok = file.write(line) == line.size();
    file.flush();
    return ok;
}

void SessionLogFile::write(const QString& message) {
    if (isOpen())
        appendLine(*file_, message);
}

void SessionLogFile::close() {
    if (file_)
        file_->close();
    file_.reset();
}

void SessionLogFile::logError(const QString& message, const QString& window, const QString& handler,
                              const QString& errorClass) {
    const QString line =
        QStringLiteral("%1 in %2 on %3 (%4)").arg(message, window, handler, errorClass);
    if (isOpen()) {
        appendLine(*file_, line);
        return;
    }
    // Without a path ever given to open, an error line has nowhere to go and is dropped.
    if (path_.isEmpty())
        return;
    // A local file that closes at the end of the call, so file_ and isOpen stay as they were.
    QFile once(path_);
    if (once.open(QIODevice::Append | QIODevice::Text))
        appendLine(once, line);
}

SessionLogFile& appSessionLog() {
    static SessionLogFile log;
    return log;
}

bool OpenSessionLog() {
    const auto& s = appSettings();
    return appSessionLog().open(s.SessionLogPath, s.SessionLog);
}

void WriteSessionLog(const QString& message) {
    appSessionLog().write(message);
}

void CloseSessionLog() {
    appSessionLog().close();
}

void LogError(const QString& message, const QString& window, const QString& handler,
              const QString& errorClass) {
    auto& log = appSessionLog();
    // When the log was never opened, it gets the settings path without being enabled; open returns
    // false but stores the path that logError needs.
    if (log.path().isEmpty() && !appSettings().SessionLogPath.isEmpty())
        log.open(appSettings().SessionLogPath, false);
    log.logError(message, window, handler, errorClass);
}

} // namespace zentora
