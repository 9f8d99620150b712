/*
 * Lets one process per user hold a lock file and listen on a local socket, both named with the
 * user's id in the runtime folder. A later start connects to that socket and writes encoded
 * messages to it. becomeFirst must succeed before any message can arrive. Each connection keeps
 * its unread bytes in a socket property until whole messages decode, and each whole message is
 * emitted as messageReceived.
 */
#include "shell/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace vexa::shell {
namespace {

// Serves both as the wait for the connection and as the wait for the writes.
constexpr int kConnectMilliseconds = 1000;
// Name of the dynamic property on each socket that holds bytes not yet forming a whole message.
constexpr const char* kReceived = "received";

QString runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime location the temporary folder holds both files.
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString userName() {
    // The numeric user id makes the name, so user 1000 gets "tovi-1000".
    return QStringLiteral("tovi-%1").arg(::getuid());
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() {
    return runtimeFolder() + u'/' + userName() + QStringLiteral(".socket");
}

QString SingleInstance::lockPath() {
    return runtimeFolder() + u'/' + userName() + QStringLiteral(".lock");
}

bool SingleInstance::becomeFirst() {
    // The lock lives in a member, so it stays held for as long as this object exists.
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock left by a process that no longer runs is taken over at once.
    if (!lock_->tryLock(0))
        return false;
    server_ = new QLocalServer(this);
    // UserAccessOption limits connections to processes of the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The socket of a killed instance still lies there: the lock says nobody listens on it.
    QLocalServer::removeServer(socketPath());
    // When listening fails, the lock stays held all the same.
    if (!server_->listen(socketPath()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::sendToFirst(const std::vector<engine::InstanceMessage>& messages) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kConnectMilliseconds))
        return false;
    for (const engine::InstanceMessage& message : messages) {
        const std::vector<std::uint8_t> bytes = engine::encodeInstanceMessage(message);
        socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    // waitForBytesWritten can return false when nothing is left to write, so an empty write buffer
    // also counts as written.
    const bool written = socket.waitForBytesWritten(kConnectMilliseconds) || !socket.bytesToWrite();
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::acceptConnections() {
    // Takes every pending connection in one signal, not just one.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Each socket deletes itself once its peer disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// A message may arrive in pieces: what is not yet whole waits on the socket. Anything that is
// no message ends the connection.
void SingleInstance::readFrom(QLocalSocket* socket) {
    // Bytes left from an earlier read go first, so a message split across reads is rejoined.
    QByteArray received = socket->property(kReceived).toByteArray() + socket->readAll();
    for (;;) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(received.constData());
        const engine::DecodedMessage decoded =
            engine::decodeInstanceMessage({bytes, std::size_t(received.size())});
        if (decoded.status == engine::DecodedMessage::Status::Invalid) {
            socket->abort();
            return;
        }
        if (decoded.status == engine::DecodedMessage::Status::Incomplete)
            break;
        // Only the decoded message's bytes are dropped, and the loop tries to decode the next
        // message from the rest.
        received.remove(0, qsizetype(decoded.size));
        Q_EMIT messageReceived(decoded.message);
    }
    // The remainder waits for the next readyRead; an aborted socket returns earlier and keeps
    // nothing.
    socket->setProperty(kReceived, received);
}

std::vector<engine::InstanceMessage> messagesForStart(const QString& path) {
    // BringToFront, with empty text, is always the first message, whether or not a path follows.
    std::vector<engine::InstanceMessage> messages{{engine::InstanceTag::BringToFront, u""}};
    if (!path.isEmpty())
        messages.push_back(
            {engine::InstanceTag::OpenPath, QFileInfo(path).absoluteFilePath().toStdU16String()});
    return messages;
}

} // namespace vexa::shell
