#pragma once

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <cstddef>

namespace talvora {

/// Collections at least this large are built off the loop: at this size a rebuild of the
/// library's paths, tree or search index takes long enough to delay a key press.
inline constexpr std::size_t kOffLoopItems = 20000;

/// The pool offLoop runs on: the program's own, apart from Qt's global pool, which Qt's own
/// image conversions wait on from the loop.
QThreadPool& offLoopPool();

/// Runs `work` on offLoopPool(); a coroutine that awaits the future resumes on its own thread
/// with what `work` returned. `work` must own, or share immutably, everything it reads.
/// Keep the future in a named variable before awaiting it: g++ 12 destroys temporaries inside a
/// co_await expression twice.
template <typename Work>
auto offLoop(Work work) {
    return QtConcurrent::run(&offLoopPool(), std::move(work));
}

/// While the window's first frame is awaited (FirstFrame), and `atMost` at the longest, the
/// pool starts none of the work it is given, so that work queued before the window, such as the
/// library's decoding, leaves the cores to the window, the display server and the window
/// manager. A caller that blocks on such work meanwhile runs it on its own thread; an awaiting
/// coroutine waits for the frame. Nothing is held when no frame is awaited.
void holdOffLoopUntilFirstFrame(std::chrono::milliseconds atMost);

/// Lets go of that hold and waits for the work already given to offLoopPool(). Called as the
/// loop ends, while the application object and the services that work may use still live: the
/// pool itself goes only with the program's statics.
void finishOffLoopWork();

}  // namespace talvora
