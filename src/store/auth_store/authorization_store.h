/*
 * Keeps one token record in a box, with both tokens protected before they are stored and revealed
 * when read.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/secrets/i_data_protection.h"
#include "store/auth_store/i_authorization_store.h"
#include "store/operation_queue.h"

namespace talvora {

namespace box {
class Box;
class BoxStore;
}  // namespace box

class AuthorizationStore : public IAuthorizationStore {
public:
    static constexpr const char* kBoxName = "assistant_auth_box";

    AuthorizationStore(std::string boxName, std::shared_ptr<IDataProtection> protection,
                       box::BoxStore& boxes);

    QCoro::Task<bool> init() override;
    QCoro::Task<void> write(AuthResponseData data) override;
    QCoro::Task<std::optional<AuthResponseData>> read() override;
    QCoro::Task<void> clear() override;

private:
    box::Box* _box() const;
    // Neither this nor _read takes a turn in the queue: the public callers already hold one, and
    // _read calls _write to seal old tokens anew.
    QCoro::Task<void> _write(AuthResponseData data);
    QCoro::Task<std::optional<AuthResponseData>> _read();

    std::string _boxName;
    std::shared_ptr<IDataProtection> _protection;
    // Not owned, so it must outlive this store.
    box::BoxStore& _boxes;
    OperationQueue _queue;
};

}  // namespace talvora
