/*
 * Implements construction, copy-with and diagnostic text for the download counters.
 */
#include "domain/quick_responses/download_progress.h"

#include "domain/common/described.h"

namespace talvora {

DownloadProgress::DownloadProgress(int categoriesTotal, int categoriesDone, int quickResponsesTotal,
                                   int quickResponsesDone)
    : _categoriesTotal(categoriesTotal),
      _categoriesDone(categoriesDone),
      _quickResponsesTotal(quickResponsesTotal),
      _quickResponsesDone(quickResponsesDone) {}

// Counters that are not named carry over: from (5, 1, 10, 4), a change of categoriesDone to 2
// gives (5, 2, 10, 4). The item counters do not restart by themselves, so moving to another list
// means passing them too.
DownloadProgress DownloadProgress::copyWith(const Changes& changes) const {
    return DownloadProgress(changes.categoriesTotal.value_or(_categoriesTotal),
                            changes.categoriesDone.value_or(_categoriesDone),
                            changes.quickResponsesTotal.value_or(_quickResponsesTotal),
                            changes.quickResponsesDone.value_or(_quickResponsesDone));
}

std::string DownloadProgress::toString() const { return fields::toString(*this); }

}  // namespace talvora
