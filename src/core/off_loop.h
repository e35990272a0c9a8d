#pragma once

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <cstddef>

namespace talvora {

/// Collections at least this large are built off the loop: at this size a rebuild of the
/// library's paths, tree or search index takes long enough to delay a key press.
inline constexpr std::size_t kOffLoopItems = 20000;

/// Runs `work` on the shared thread pool; a coroutine that awaits the future resumes on its own
/// thread with what `work` returned. `work` must own, or share immutably, everything it reads.
/// Keep the future in a named variable before awaiting it: g++ 12 destroys temporaries inside a
/// co_await expression twice.
template <typename Work>
auto offLoop(Work work) {
    return QtConcurrent::run(std::move(work));
}

}  // namespace talvora
