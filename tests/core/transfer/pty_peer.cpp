/*
 * Runs socat to make two raw, echo-free ptys linked as "program" and "audiometer" in a folder, and
 * waits until both links exist. ScriptedPeer opens one end non-blocking in raw mode and hands
 * every read to its script from the event loop.
 */
#include "tests/core/transfer/pty_peer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PtyPair::PtyPair(const QString& folder)
    : programEnd_(QDir(folder).filePath(QStringLiteral("program"))),
      peerEnd_(QDir(folder).filePath(QStringLiteral("audiometer"))) {
    socat_.setProgram(QStringLiteral("socat"));
    socat_.setArguments({QStringLiteral("pty,raw,echo=0,link=") + programEnd_,
                         QStringLiteral("pty,raw,echo=0,link=") + peerEnd_});
    socat_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    socat_.start();
    // If socat does not start within 5 s, ready_ stays false and isReady() reports it.
    if (!socat_.waitForStarted(5000))
        return;
    // socat creates the link files some time after it starts, so the loop polls every 10 ms for up
    // to 5 s.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(programEnd_) && QFileInfo::exists(peerEnd_)) {
            ready_ = true;
            return;
        }
        QThread::msleep(10);
    }
}

PtyPair::~PtyPair() {
    pull();
}

void PtyPair::pull() {
    // Returns early once socat is gone, so the destructor after an explicit pull() does nothing.
    if (socat_.state() == QProcess::NotRunning)
        return;
    socat_.kill();
    socat_.waitForFinished(5000);
}

ScriptedPeer::ScriptedPeer(const QString& device, Script script) : script_(std::move(script)) {
    // O_NOCTTY keeps the pty from becoming a controlling terminal. O_NONBLOCK keeps reads from
    // stalling the event loop.
    fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return;
    termios tio{};
    // cfmakeraw turns off line editing and character translation so bytes pass unchanged. If
    // tcgetattr fails, the default settings stay.
    if (::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readable(); });
}

ScriptedPeer::~ScriptedPeer() {
    close();
}

void ScriptedPeer::write(const QByteArray& bytes) {
    qsizetype done = 0;
    // Partial or refused writes are retried with 1 ms pauses until every byte is out or the peer
    // is closed.
    while (fd_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else
            QThread::msleep(1);
    }
}

void ScriptedPeer::close() {
    // The notifier is dropped before the descriptor closes, so it never watches a closed fd.
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void ScriptedPeer::readable() {
    char buffer[512];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // End of file or a real error disables the notifier so it stops firing. EAGAIN just waits for
    // the next activation.
    if (n <= 0) {
        if (n == 0 || errno != EAGAIN)
            notifier_->setEnabled(false);
        return;
    }
    // pending_ is what the script has yet to consume, while log_ keeps every byte for
    // everythingReceived().
    pending_.append(buffer, n);
    log_.append(buffer, n);
    if (script_)
        script_(*this, pending_);
}

} // namespace testsupport
