#pragma once

#include <QCoroTask>

namespace talvora {

// The signed-in operator's library of quick responses. The owner of this interface extends it
// with the download, the observables and the live changes.
class IQuickResponseRepository {
public:
    virtual ~IQuickResponseRepository() = default;

    // Forgets the library and starts a new session; with isUpdate also deletes this operator's
    // entries from both stores.
    virtual QCoro::Task<void> clear(bool isUpdate = false) = 0;
};

}  // namespace talvora
