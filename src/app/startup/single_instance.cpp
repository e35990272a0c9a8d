/*
 * Lets one process per user and boxes folder hold a lock file and take commands from later
 * processes over a local socket. The lock alone decides who serves; the socket only carries one
 * line each way, the command's name and then "ok" or "unknown". Both ends work through Qt signals
 * and timers, so nothing moves without a running event loop.
 */
#include "app/startup/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

#include "core/logger.h"
#include "core/paths.h"
#include "store/box/box_error.h"

namespace talvora {
namespace {

constexpr int kLongestLine = 64;
// With the default answer limit of 2 s this allows about 40 tries.
constexpr std::chrono::milliseconds kRetryEvery{50};
// Set on a connection once its command has been taken: it is no longer dropped when idle.
constexpr const char* kAnswered = "talvoraAnswered";

}  // namespace

// For the runtime folder /run/user/1000 the socket is /run/user/1000/talvora-assistant- plus 16
// hex digits, and the lock is the same path with .lock. The short hash keeps the name at 34
// characters however deep the boxes lie, since Unix limits the length of socket paths.
InstanceAddress InstanceAddress::forBoxes(const QString& runtimeFolder,
                                          const QString& boxesFolder) {
    if (runtimeFolder.isEmpty()) return {};
    // Cleaning makes /home/a/docs/ and /home/a/x/../docs give one tag; symbolic links are not
    // resolved, so a linked path gives another.
    const QByteArray boxes = QDir::cleanPath(QDir(boxesFolder).absolutePath()).toUtf8();
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(boxes, QCryptographicHash::Sha256).toHex().left(16));
    const QString base = QStringLiteral("talvora-assistant-") + tag;
    const QString folder = QDir(runtimeFolder).absolutePath();
#if defined(Q_OS_WIN)
    // Pipe names are global on Windows; the documents folder already tells users apart.
    return {base, folder + QLatin1Char('/') + base + QStringLiteral(".lock")};
#else
    return {folder + QLatin1Char('/') + base,
            folder + QLatin1Char('/') + base + QStringLiteral(".lock")};
#endif
}

InstanceAddress InstanceAddress::ofThisUser() {
    // Qt checks the runtime folder's owner and mode, and makes a private one when it is unset.
    return forBoxes(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

std::optional<InstanceLock> InstanceLock::tryAcquire(const InstanceAddress& address) {
    if (address.lockPath.isEmpty()) throw std::runtime_error("the user has no runtime folder");
    try {
        return InstanceLock(box::LockFile(toPath(address.lockPath)));
    } catch (const box::BoxLockedError&) {
        // Only a lock held elsewhere becomes an empty result; other failures pass on to the
        // caller.
        return std::nullopt;
    }
}

InstanceServer::InstanceServer(Handler handler, std::chrono::milliseconds idleLimit)
    : _handler(std::move(handler)), _idleLimit(idleLimit) {
    // Has to be set before listen(), which creates the socket with these access rights.
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, &InstanceServer::_onConnection);
}

bool InstanceServer::listen(const InstanceAddress& address) {
    // On Unix a socket file left by a crash would make listen() fail because the address is in
    // use.
    QLocalServer::removeServer(address.serverName);
    if (_server.listen(address.serverName)) return true;
    printToLog("Cannot listen for later starts at " + address.serverName.toStdString() + ": " +
               _server.errorString().toStdString());
    return false;
}

void InstanceServer::_onConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _onReadable(socket); });
        // The socket is the timer's context, so the timer's call is dropped if the socket is
        // deleted first.
        QTimer::singleShot(_idleLimit, socket, [socket] {
            if (socket->property(kAnswered).toBool()) return;
            socket->abort();
        });
        // Data may have arrived before readyRead was connected, and no further signal would
        // announce it.
        _onReadable(socket);
    }
}

void InstanceServer::_onReadable(QLocalSocket* socket) {
    if (socket->property(kAnswered).toBool()) return;
    if (!socket->canReadLine()) {
        // Without a line end, 64 waiting bytes are still tolerated and 65 end the connection.
        if (socket->bytesAvailable() > kLongestLine) socket->abort();
        return;
    }
    const QString line = QString::fromUtf8(socket->readLine(kLongestLine)).trimmed();
    const auto command = commandFromName(line);
    if (!command) {
        socket->write("unknown\n");
        socket->disconnectFromServer();
        return;
    }
    socket->setProperty(kAnswered, true);
    socket->write("ok\n");
    // Sent out now because the handler may end the process before the event loop would write the
    // answer.
    socket->flush();
    // The quitting caller waits for the connection to close with the process.
    if (*command != InstanceCommand::quit) socket->disconnectFromServer();
    _handler(*command);
}

InstanceClient::InstanceClient(std::chrono::milliseconds answerLimit,
                               std::chrono::milliseconds quitLimit)
    : _answerLimit(answerLimit), _quitLimit(quitLimit) {
    _deadline.setSingleShot(true);
    _retry.setSingleShot(true);
    // One timer serves both waits. Once answered, only a quit is still waiting, so a running
    // assistant that takes too long to end still counts as answered.
    connect(&_deadline, &QTimer::timeout, this,
            [this] { _finish(_answered ? Outcome::answered : Outcome::noAnswer); });
    connect(&_retry, &QTimer::timeout, this, &InstanceClient::_connect);
    connect(&_socket, &QLocalSocket::connected, this, &InstanceClient::_onConnected);
    connect(&_socket, &QLocalSocket::readyRead, this, &InstanceClient::_onReadable);
    connect(&_socket, &QLocalSocket::errorOccurred, this, &InstanceClient::_onError);
    connect(&_socket, &QLocalSocket::disconnected, this, [this] {
        if (_answered) _finish(Outcome::answered);
    });
}

void InstanceClient::send(const InstanceAddress& address, InstanceCommand command) {
    _serverName = address.serverName;
    _command = command;
    // Started once, before the first try, so that retries do not lengthen the wait.
    _deadline.start(_answerLimit);
    _connect();
}

void InstanceClient::_connect() {
    if (_finished) return;
    // A socket still connecting or connected would refuse connectToServer(), so each try begins
    // from a reset one.
    _socket.abort();
    _socket.connectToServer(_serverName);
}

void InstanceClient::_onConnected() { _socket.write(QByteArray(commandName(_command)) + '\n'); }

void InstanceClient::_onReadable() {
    if (_answered || !_socket.canReadLine()) return;
    const QByteArray answer = _socket.readLine(kLongestLine).trimmed();
    if (answer != "ok") return _finish(Outcome::noAnswer);
    _answered = true;
    if (_command != InstanceCommand::quit) return _finish(Outcome::answered);
    // Answered; now wait, within its own limit, for the running one to end.
    _deadline.start(_quitLimit);
    // If the connection closed before _answered was set, its disconnected signal was ignored and
    // will not come again.
    if (_socket.state() == QLocalSocket::UnconnectedState) _finish(Outcome::answered);
}

void InstanceClient::_onError(QLocalSocket::LocalSocketError error) {
    // After the answer, the other end closing can show up as an error too; the disconnected
    // handler deals with it.
    if (_answered || _finished) return;
    // Not listening yet (it is starting) or gone between the lock and the connection.
    if (error == QLocalSocket::ServerNotFoundError ||
        error == QLocalSocket::ConnectionRefusedError) {
        _retry.start(kRetryEvery);
    }
    // Anything else (a closed connection before an answer) leaves it to the deadline.
}

// The first outcome wins and later calls do nothing. Queuing the signal lets its receiver run
// outside the socket's or timer's own handler.
void InstanceClient::_finish(Outcome outcome) {
    if (_finished) return;
    _finished = true;
    _deadline.stop();
    _retry.stop();
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
}

}  // namespace talvora
