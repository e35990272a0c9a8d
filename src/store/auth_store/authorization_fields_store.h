#pragma once

#include <memory>
#include <string>

#include "platform/secrets/i_credential_store.h"
#include "store/auth_store/i_authorization_fields_store.h"
#include "store/operation_queue.h"

namespace talvora {

namespace box {
class Box;
class BoxStore;
}  // namespace box

class AuthorizationFieldsStore : public IAuthorizationFieldsStore {
public:
    static constexpr const char* kBoxName = "assistant_auth_fields_box";
    // Earlier builds kept the password under this fixed name; it is moved under the e-mail,
    // the one credential's user name now, when first read.
    static constexpr const char* kLegacyPasswordKey = "sign-in password";

    AuthorizationFieldsStore(std::string boxName, std::shared_ptr<ICredentialStore> credentials,
                             box::BoxStore& boxes);

    QCoro::Task<bool> init() override;
    QCoro::Task<void> write(AuthRequest request) override;
    QCoro::Task<std::optional<AuthRequest>> read() override;

private:
    box::Box* _box() const;
    QCoro::Task<void> _write(AuthRequest request);
    QCoro::Task<std::optional<AuthRequest>> _read();
    QCoro::Task<std::optional<std::string>> _readPassword(const std::string& email);
    // Forgets a credential that is no longer ours; a store that cannot be reached keeps it.
    QCoro::Task<void> _forget(std::string key);

    std::string _boxName;
    std::shared_ptr<ICredentialStore> _credentials;
    box::BoxStore& _boxes;
    OperationQueue _queue;
};

}  // namespace talvora
