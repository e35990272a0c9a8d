#pragma once

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/observable.h"
#include "domain/quick_responses/download_progress.h"
#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/quick_responses/quick_response_tree_data.h"

namespace talvora {

// The signed-in operator's library of quick responses: the download, the copy in the local
// stores, the three published values and the live changes of the push channel.
class IQuickResponseRepository {
public:
    // The lists in flat shape. Compared by identity; live changes edit the held vector in place
    // and tell nobody through it.
    using Lists = std::shared_ptr<std::vector<QuickResponseCategoryData>>;
    // Every response with its path; null while absent. Compared by identity.
    using Responses = std::shared_ptr<const std::vector<QuickResponseDetailedData>>;
    using ProgressCallback = std::function<void(const DownloadProgress&)>;

    virtual ~IQuickResponseRepository() = default;

    // Downloads the whole library, publishes it and writes it to both stores. Fails with the
    // error of the lists or items requests, or when a clearing started a new session meanwhile.
    // A library already held stays, shown and stored, unless the download is complete.
    virtual QCoro::Task<void> init(ProgressCallback onProgress) = 0;

    // Fills memory from the two stores; true only when both held data for this operator.
    virtual QCoro::Task<bool> initFromLocalStorage() = 0;

    // Forgets the library and starts a new session. With isUpdate it starts a reload instead:
    // the library stays, shown and stored, until a complete download replaces it, and the
    // stores are not read for it again.
    virtual QCoro::Task<void> clear(bool isUpdate = false) = 0;

    // The tree view has rebuilt its nodes.
    virtual void setRebuildDone() = 0;

    virtual Observable<Lists>& quickResponseLists() = 0;
    virtual Observable<QuickResponseTreeData>& quickResponsesTree() = 0;
    virtual Observable<Responses>& quickResponses() = 0;

    // A download has completed since the last clearing.
    virtual bool isInitialized() const = 0;
    // The tree view must rebuild its nodes from quickResponsesTree.
    virtual bool needsRebuild() const = 0;
    // Items the last download could not bring; its library is shown but not stored.
    virtual int missingItems() const { return 0; }

    // Live changes from the push channel: each applies the record it is given, rebuilds what
    // depends on the lists and returns without waiting for anything.
    virtual void addQuickResponse(std::int64_t listId, const QuickResponseDetailedData& item) = 0;
    virtual void editQuickResponse(std::int64_t listId, const QuickResponseDetailedData& item) = 0;
    virtual void destroyQuickResponse(std::int64_t listId, std::int64_t itemId) = 0;
    virtual void addCategory(const QuickResponseCategoryData& list) = 0;
    virtual void editCategory(const QuickResponseCategoryData& list) = 0;
    virtual void destroyCategory(std::int64_t listId) = 0;

    // The push channel is subscribed again after being down for `gap`: changes made meanwhile
    // never arrived. Fetches the library again in the background when it is due; never waits.
    virtual void resyncAfterGap(std::chrono::milliseconds gap) = 0;
};

}  // namespace talvora
