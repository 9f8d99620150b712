#pragma once
// One Tovi per user: the first start listens on a local socket guarded by a lock file in the
// user's runtime folder; a later start hands its request to it and ends.

#include "engine/lifecycle.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace vexa::shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens; false when another instance holds the lock (or listening
    // failed), and then this process should hand its request over.
    bool becomeFirst();
    // Sends the messages to the running instance; false when none answers.
    static bool sendToFirst(const std::vector<engine::InstanceMessage>& messages);

    // The socket and the lock, in the runtime folder and named with the user's id.
    static QString socketPath();
    static QString lockPath();

signals:
    void messageReceived(const vexa::engine::InstanceMessage& message);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The messages a start with that command-line path sends: to the front, then the path made
// absolute when one was given.
std::vector<engine::InstanceMessage> messagesForStart(const QString& path);

} // namespace vexa::shell
