#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

namespace testsupport {

// A pseudo-terminal pair made by socat: the program under test opens programEnd(), the
// scripted audiometer sits on the other end. Pulling the cable = killing socat.
class PtyPair {
public:
    explicit PtyPair(const QString& folder);
    ~PtyPair();
    bool isReady() const { return ready_; }
    QString programEnd() const { return programEnd_; }
    QString peerEnd() const { return peerEnd_; }
    void pull();

private:
    QProcess socat_;
    QString programEnd_;
    QString peerEnd_;
    bool ready_ = false;
};

// The audiometer's side of the line: raw bytes in and out on the event loop. The script gets
// everything received so far (it consumes what it has answered) and answers with write().
class ScriptedPeer {
public:
    using Script = std::function<void(ScriptedPeer& peer, QByteArray& received)>;

    ScriptedPeer(const QString& device, Script script);
    ~ScriptedPeer();
    bool isOpen() const { return fd_ >= 0; }
    void write(const QByteArray& bytes);
    void close();
    const QByteArray& everythingReceived() const { return log_; }

private:
    void readable();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    Script script_;
    QByteArray pending_;
    QByteArray log_;
};

} // namespace testsupport
