#pragma once

#include <QString>

#include "platform/secrets/i_credential_store.h"

namespace talvora {

// The user's Windows Credential Manager: one generic credential per key, named
// "<service>/<key>", kept on this machine only. The calls are quick and local, so they run
// where they are awaited.
class CredentialStoreWindows : public ICredentialStore {
public:
    static constexpr const char* kService = "Talvora Assistant";

    explicit CredentialStoreWindows(QString service = QString::fromLatin1(kService));

    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<void> write(std::string key, std::string secret) override;
    QCoro::Task<void> remove(std::string key) override;

private:
    std::wstring _target(const std::string& key) const;

    QString _service;
};

}  // namespace talvora
