#pragma once

#include "core/state_holder.h"
#include "services/library/download_failure.h"

namespace talvora {

/// What the operator must know about the library shown: that it lacks items, or that a reload
/// failed and the earlier copy is shown.
struct LibraryNotice {
    enum class Kind { None, Incomplete, UpdateFailed };
    Kind kind = Kind::None;
    DownloadFailureReason reason;

    friend bool operator==(const LibraryNotice&, const LibraryNotice&) = default;
};

class LibraryNoticeCubit final : public StateHolder<LibraryNotice> {
public:
    LibraryNoticeCubit() : StateHolder(LibraryNotice()) {}

    void show(LibraryNotice notice) { publish(notice); }
    void dismiss() { publish(LibraryNotice()); }
};

}  // namespace talvora
