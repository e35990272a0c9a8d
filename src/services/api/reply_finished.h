#pragma once

#include <QNetworkReply>
#include <coroutine>
#include <utility>

namespace talvora {

// co_await replyFinished(reply): resumes once the reply has finished, or at once when it has
// already, or when it is destroyed first (its client went away). Callers hold the reply in a
// QPointer to tell the last case apart.
class replyFinished {  // NOLINT(readability-identifier-naming): read as a call
public:
    explicit replyFinished(QNetworkReply* reply) : _reply(reply) {}

    bool await_ready() const noexcept { return _reply == nullptr || _reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        _waiting = waiting;
        const auto resume = [this] {
            QObject::disconnect(_finished);
            QObject::disconnect(_destroyed);
            std::exchange(_waiting, {}).resume();
        };
        _finished = QObject::connect(_reply, &QNetworkReply::finished, _reply, resume);
        _destroyed = QObject::connect(_reply, &QObject::destroyed, resume);
    }
    QNetworkReply* await_resume() const noexcept { return _reply; }

private:
    QNetworkReply* _reply;
    std::coroutine_handle<> _waiting;
    QMetaObject::Connection _finished;
    QMetaObject::Connection _destroyed;
};

}  // namespace talvora
