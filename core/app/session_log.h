#pragma once

#include <QString>

#include <memory>

class QFile;

namespace zentora {

// The session log "Z_" + computer name + ".LOG": one line per event, the time in the system's
// long time format, " : " and the message. Lines are flushed one by one so that a crash keeps
// everything written before it.
class SessionLogFile {
public:
    SessionLogFile();
    ~SessionLogFile();

    // Opens the file for appending when enabled (creating it); false when disabled or on failure.
    bool open(const QString& path, bool enabled);
    void write(const QString& message);
    void close();
    bool isOpen() const;
    const QString& path() const { return path_; }

    // Writes one error line ("%s in %s on %s (%s)") even when logging is off, leaving the
    // logging state as it was.
    void logError(const QString& message, const QString& window, const QString& handler,
                  const QString& errorClass);

private:
    static bool appendLine(QFile& file, const QString& message);

    QString path_;
    std::unique_ptr<QFile> file_;
};

// The program's log at appSettings().SessionLogPath, switched by appSettings().SessionLog.
bool OpenSessionLog();
void WriteSessionLog(const QString& message);
void CloseSessionLog();
void LogError(const QString& message, const QString& window, const QString& handler,
              const QString& errorClass);
SessionLogFile& appSessionLog();

} // namespace zentora
