/*
 * Keeps one running copy per local user and data folder through a named local socket. claim first
 * tries to reach a server under the key, and only when none answers does it become that server
 * itself. From then on, every later connection becomes an activationRequested signal.
 */
#include "gui/app/single_instance.h"

#include "core/app/startup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace zentora::gui {

namespace {
constexpr int kWaitMs = 1000;
}

SingleInstanceGuard::SingleInstanceGuard(const QString& dataFolder, QObject* parent)
    : QObject(parent) {
    // The canonical path makes two spellings of the same folder give one key; 16 hex characters of
    // the hash keep the socket name short.
    const QByteArray folder = QDir(dataFolder).canonicalPath().toUtf8();
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
    key_ = QStringLiteral("zentora-%1-%2").arg(LocalUserName(), digest);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::claim() {
    {
        QLocalSocket socket;
        socket.connectToServer(key_);
        if (socket.waitForConnected(kWaitMs)) {
            // The running copy never reads this text, because any connection counts as a request.
            socket.write("raise\n");
            socket.waitForBytesWritten(kWaitMs);
            socket.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: a socket left by a copy that crashed is stale.
    QLocalServer::removeServer(key_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(key_))
        return true; // no guard is better than refusing to start
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            emit activationRequested();
        }
    });
    return true;
}

} // namespace zentora::gui
