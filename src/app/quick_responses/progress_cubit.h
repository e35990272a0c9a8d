#pragma once

#include <utility>

#include "core/state_holder.h"
#include "domain/quick_responses/download_progress.h"

namespace talvora {

// The counters of the running download, for the splash and the progress view.
class ProgressCubit final : public StateHolder<DownloadProgress> {
public:
    ProgressCubit() : StateHolder(DownloadProgress()) {}

    void setProgress(const DownloadProgress& progress) { _set(progress); }
    void clearProgress() { _set(DownloadProgress()); }

private:
    // The first setting is told even when it equals the zeros of creation.
    void _set(const DownloadProgress& progress) {
        if (std::exchange(_setBefore, true)) {
            publish(progress);
        } else {
            publishEvenIfEqual(progress);
        }
    }

    bool _setBefore = false;
};

}  // namespace talvora
