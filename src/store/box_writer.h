#pragma once

#include <QCoroTask>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "store/box/box.h"

namespace talvora {

// The one thread besides the loop's: the file work of one box (encoding, appending, flushing,
// compacting), one job after another in the order given, so that writing a large library never
// holds up the window. From construction on the box belongs to this thread alone; jobs reach it
// only through run(), and come back to the loop as the completion of run()'s task.
class BoxWriter {
public:
    using Job = std::function<void(box::Box& box)>;

    explicit BoxWriter(std::unique_ptr<box::Box> box);
    // Runs the jobs still queued, closes the box and waits for the thread to end.
    ~BoxWriter();
    BoxWriter(const BoxWriter&) = delete;
    BoxWriter& operator=(const BoxWriter&) = delete;

    // Completes on the loop once `job` has returned on the writer's thread, after every job
    // given before it; what `job` raised is raised here.
    QCoro::Task<void> run(Job job);
    // Queues `job` without a waiter; what it raises is lost.
    void post(Job job);

private:
    void _work();
    void _queue(std::function<void()> work);

    std::unique_ptr<box::Box> _box;  // the writer's thread's alone
    std::unique_ptr<QObject> _loop;  // lives on the loop; messages are posted to it
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace talvora
