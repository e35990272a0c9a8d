#pragma once

#include <QCoroTask>

#include <cstdint>

#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

// The signed-in operator's library of quick responses. The owner of this interface extends it
// with the download and the observables.
class IQuickResponseRepository {
public:
    virtual ~IQuickResponseRepository() = default;

    // Forgets the library and starts a new session; with isUpdate also deletes this operator's
    // entries from both stores.
    virtual QCoro::Task<void> clear(bool isUpdate = false) = 0;

    // Live changes from the push channel: each applies the record it is given, rebuilds what
    // depends on the lists and returns without waiting for anything.
    virtual void addQuickResponse(std::int64_t listId, const QuickResponseDetailedData& item) = 0;
    virtual void editQuickResponse(std::int64_t listId, const QuickResponseDetailedData& item) = 0;
    virtual void destroyQuickResponse(std::int64_t listId, std::int64_t itemId) = 0;
    virtual void addCategory(const QuickResponseCategoryData& list) = 0;
    virtual void editCategory(const QuickResponseCategoryData& list) = 0;
    virtual void destroyCategory(std::int64_t listId) = 0;
};

}  // namespace talvora
