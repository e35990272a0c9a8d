#include "store/operation_queue.h"

#include <QCoroSignal>
#include <QMetaObject>
#include <QPointer>

namespace talvora {

OperationQueue::Turn::~Turn() {
    if (_queue != nullptr) _queue->_release();
}

QCoro::Task<OperationQueue::Turn> OperationQueue::turn() {
    const std::uint64_t ticket = _issued++;
    QPointer<OperationQueue> self(this);
    while (ticket != _serving) {
        co_await qCoro(this, &OperationQueue::advanced);
        if (!self) break;
    }
    co_return Turn(this);
}

void OperationQueue::_release() {
    ++_serving;
    // Queued, so the next operation starts after this one has fully unwound.
    QMetaObject::invokeMethod(this, &OperationQueue::advanced, Qt::QueuedConnection);
}

}  // namespace talvora
