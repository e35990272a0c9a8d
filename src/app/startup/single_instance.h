#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/startup/command_line.h"
#include "store/box/lock_file.h"

namespace talvora {

// Where the assistant of one user and one set of boxes listens: a socket in the user's runtime
// folder (private to the user), named after the boxes' folder, so that two home folders side by
// side never meet either.
struct InstanceAddress {
    // A path on Unix, a pipe name on Windows; both empty without a runtime folder.
    QString serverName;
    QString lockPath;

    static InstanceAddress forBoxes(const QString& runtimeFolder, const QString& boxesFolder);
    // The user's runtime folder and documents folder, as the running program sees them.
    static InstanceAddress ofThisUser();
};

// Held by the first start for as long as it runs. The system lets it go when the process ends in
// any way, so a socket left behind by a crash is known to be stale.
class InstanceLock {
public:
    // Empty when another process of this user holds it; raises when it cannot be made (no
    // runtime folder, or one that cannot be written).
    static std::optional<InstanceLock> tryAcquire(const InstanceAddress& address);

private:
    explicit InstanceLock(box::LockFile file) : _file(std::move(file)) {}
    box::LockFile _file;
};

// The first start's end: takes one command per connection, has it carried out and answers
// "ok". A quit is answered before it is carried out; the connection then stays open until the
// process ends, so that the caller can wait for the end.
class InstanceServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(InstanceCommand)>;

    // A caller that connects and says nothing is dropped after `idleLimit`.
    InstanceServer(Handler handler, std::chrono::milliseconds idleLimit = std::chrono::seconds(2));

    // Replaces a socket left behind (only the lock's holder calls this) and listens; false with
    // a log line when the system refuses.
    bool listen(const InstanceAddress& address);
    QString fullServerName() const { return _server.fullServerName(); }

private:
    void _onConnection();
    void _onReadable(QLocalSocket* socket);

    Handler _handler;
    std::chrono::milliseconds _idleLimit;
    QLocalServer _server;
};

// A later start's end: hands one command over and waits for the answer.
class InstanceClient final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { answered, noAnswer };

    // `answerLimit` bounds the whole exchange. A running instance that is still starting may not
    // listen yet, so a refused connection is tried again until then.
    explicit InstanceClient(std::chrono::milliseconds answerLimit = std::chrono::seconds(2),
                            std::chrono::milliseconds quitLimit = std::chrono::seconds(10));

    // Emits finished() once, from the event loop.
    void send(const InstanceAddress& address, InstanceCommand command);

signals:
    void finished(talvora::InstanceClient::Outcome outcome);

private:
    void _connect();
    void _onConnected();
    void _onReadable();
    void _onError(QLocalSocket::LocalSocketError error);
    void _finish(Outcome outcome);

    std::chrono::milliseconds _answerLimit;
    std::chrono::milliseconds _quitLimit;
    QString _serverName;
    InstanceCommand _command = InstanceCommand::start;
    QLocalSocket _socket;
    QTimer _deadline;
    QTimer _retry;
    bool _answered = false;
    bool _finished = false;
};

}  // namespace talvora
