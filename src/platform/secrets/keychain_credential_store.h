#pragma once

#include <QString>

#include <chrono>

#include "platform/secrets/i_credential_store.h"

namespace QKeychain {  // NOLINT(readability-identifier-naming): the library names it
class Job;
}

namespace talvora {

// The platform's credential store through QtKeychain: the Credential Manager on Windows, the
// Keychain on macOS, the Secret Service on Linux. Never falls back to a file in the clear. When
// the store cannot be reached it says so once in the log and raises CredentialStoreUnavailable.
class KeychainCredentialStore : public ICredentialStore {
public:
    static constexpr const char* kService = "Talvora Assistant";

    explicit KeychainCredentialStore(QString service = QString::fromLatin1(kService),
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<void> write(std::string key, std::string secret) override;
    QCoro::Task<void> remove(std::string key) override;

private:
    // Starts the job and waits for it; false when it did not finish in time.
    QCoro::Task<bool> _run(QKeychain::Job* job);
    // Raises CredentialStoreUnavailable for an error that means "no store here".
    void _raiseUnless(QKeychain::Job* job, bool finished, bool notFoundIsFine);

    QString _service;
    std::chrono::milliseconds _timeout;
    bool _unavailableLogged = false;
};

}  // namespace talvora
