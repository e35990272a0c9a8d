#pragma once

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <utility>

namespace talvora {

// Lets the operations of one store take effect in the order they were called, even when an
// operation waits (for the credential store) in the middle: each waits for its turn first.
//   const auto turn = co_await _queue.turn();
class OperationQueue : public QObject {
    Q_OBJECT

public:
    // Holding it is having the turn; the next caller's turn comes when it goes.
    class Turn {
    public:
        explicit Turn(OperationQueue* queue) : _queue(queue) {}
        Turn(Turn&& other) noexcept : _queue(std::exchange(other._queue, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn();

    private:
        OperationQueue* _queue;
    };

    QCoro::Task<Turn> turn();

signals:
    void advanced();

private:
    void _release();

    std::uint64_t _issued = 0;
    std::uint64_t _serving = 0;
};

}  // namespace talvora
