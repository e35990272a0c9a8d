#pragma once

#include "core/state_holder.h"
#include "domain/quick_responses/download_progress.h"

namespace talvora {

// The counters of the running download, for the splash and the progress view.
class ProgressCubit final : public StateHolder<DownloadProgress> {
public:
    ProgressCubit() : StateHolder(DownloadProgress()) {}

    void setProgress(const DownloadProgress& progress) { publish(progress); }
    void clearProgress() { publish(DownloadProgress()); }
};

}  // namespace talvora
