/*
 * Keeps secrets through direct Win32 calls inside coroutines that await nothing themselves.
 * Reading, writing and removing build the same target name from service and key, which is how a
 * read finds what a write stored. A credential that is not there is a normal outcome for read and
 * remove; other errors become CredentialStoreUnavailable.
 */
#include "platform/secrets/credential_store_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <memory>

namespace talvora {
namespace {

// Names the failure without the secret or the key (an e-mail address).
[[noreturn]] void raise(const char* action, DWORD error) {
    throw CredentialStoreUnavailable(std::string("The Credential Manager could not ") + action +
                                     " a secret (error " + std::to_string(error) + ")");
}

}  // namespace

CredentialStoreWindows::CredentialStoreWindows(QString service) : _service(std::move(service)) {}

std::wstring CredentialStoreWindows::_target(const std::string& key) const {
    return (_service + QLatin1Char('/') + QString::fromStdString(key)).toStdWString();
}

QCoro::Task<std::optional<std::string>> CredentialStoreWindows::read(std::string key) {
    PCREDENTIALW found = nullptr;
    if (!CredReadW(_target(key).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
        // Fetched at once, before another system call can overwrite it.
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND) co_return std::nullopt;
        raise("read", error);
    }
    // CredReadW allocates the buffer; the holder gives it back through CredFree even if building
    // the string throws.
    const std::unique_ptr<CREDENTIALW, decltype(&CredFree)> held(found, &CredFree);
    // The blob has no terminating zero, so its size sets the length, and zero bytes inside a
    // secret survive.
    co_return std::string(reinterpret_cast<const char*>(held->CredentialBlob),
                          held->CredentialBlobSize);
}

QCoro::Task<void> CredentialStoreWindows::write(std::string key, std::string secret) {
    // Checked first, which also keeps the cast of the size to DWORD below from cutting anything
    // off.
    if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        throw CredentialStoreUnavailable("The Credential Manager keeps secrets of at most " +
                                         std::to_string(CRED_MAX_CREDENTIAL_BLOB_SIZE) + " bytes");
    }
    // The structure takes pointers to writable text, so both strings are named locals that live
    // until CredWriteW returns.
    std::wstring target = _target(key);
    std::wstring user = _service.toStdWString();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) raise("write", GetLastError());
    co_return;
}

QCoro::Task<void> CredentialStoreWindows::remove(std::string key) {
    if (!CredDeleteW(_target(key).c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = GetLastError();
        if (error != ERROR_NOT_FOUND) raise("remove", error);
    }
    co_return;
}

}  // namespace talvora
