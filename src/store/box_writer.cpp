/*
 * Keeps one thread for the box and feeds it closures. run() and post() wrap their job and pass it
 * to _queue(), which appends it to a deque under the mutex and wakes _work(); that loop takes from
 * the front, so jobs run in the order queued. A promise carries the end of a job, or its
 * exception, back to the coroutine waiting in run().
 */
#include "store/box_writer.h"

#include <QCoroFuture>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>

#include "core/logger.h"

namespace talvora {

BoxWriter::BoxWriter(std::unique_ptr<box::Box> box)
    : _box(std::move(box)), _loop(std::make_unique<QObject>()) {
    // The box's messages are logged on the loop, where the log lives.
    QObject* loop = _loop.get();
    _box->setMessageSink([loop](const std::string& message) {
        QMetaObject::invokeMethod(
            loop, [message] { printToLog(message); }, Qt::QueuedConnection);
    });
    // Started last, as _work() uses the mutex, the deque and the box at once.
    _thread = std::thread([this] { _work(); });
}

BoxWriter::~BoxWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

QCoro::Task<void> BoxWriter::run(Job job) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    _queue([this, promise, job = std::move(job)] {
        try {
            job(*_box);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_await done;
}

void BoxWriter::post(Job job) {
    _queue([this, job = std::move(job)] {
        try {
            job(*_box);
        } catch (...) {
        }
    });
}

void BoxWriter::_queue(std::function<void()> work) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(work));
    }
    _wake.notify_one();
}

void BoxWriter::_work() {
    for (;;) {
        // Scoped to one pass, so a finished job and its captures are destroyed on this thread
        // before the next wait; CoalescedBox::discard() counts on that.
        std::function<void()> next;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // Stopping alone does not end the loop: jobs still queued run first.
            if (_jobs.empty()) break;
            next = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // The mutex is free here, so callers can queue more during a long job.
        next();
    }
    _box->close();
}

}  // namespace talvora
