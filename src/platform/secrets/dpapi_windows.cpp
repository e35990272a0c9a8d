#include "platform/secrets/dpapi_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dpapi.h>

#include <limits>
#include <stdexcept>

namespace talvora::dpapi {

namespace {

// Tells the protected blobs of this program apart from any other program's.
const wchar_t kDescription[] = L"Talvora Assistant token";
// Earlier builds sealed with this entropy; blobs made so are still read, then sealed anew.
const BYTE kLegacyEntropy[] = {'t', 'a', 'l', 'v', 'o', 'r', 'a', '-', 't', 'o', 'k', 'e', 'n'};

DATA_BLOB blobOf(const void* data, std::size_t size) {
    if (size > std::numeric_limits<DWORD>::max()) throw std::runtime_error("Data too large to protect");
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(size);
    blob.pbData = static_cast<BYTE*>(const_cast<void*>(data));
    return blob;
}

[[noreturn]] void fail(const char* action) {
    throw std::runtime_error(std::string(action) + " failed with Windows error " +
                             std::to_string(GetLastError()));
}

// Deciphers with the given entropy (none when null); false when the blob does not open so.
bool tryUnprotect(const std::vector<std::uint8_t>& cipher, DATA_BLOB* entropy, std::string* plain) {
    DATA_BLOB input = blobOf(cipher.data(), cipher.size());
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &output)) {
        return false;
    }
    if (plain != nullptr)
        plain->assign(reinterpret_cast<const char*>(output.pbData), output.cbData);
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    return true;
}

DATA_BLOB legacyEntropy() { return blobOf(kLegacyEntropy, sizeof kLegacyEntropy); }

}  // namespace

std::vector<std::uint8_t> protect(const std::string& plain) {
    DATA_BLOB input = blobOf(plain.data(), plain.size());
    DATA_BLOB output{};
    if (!CryptProtectData(&input, kDescription, nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        fail("CryptProtectData");
    }
    std::vector<std::uint8_t> sealed(output.pbData, output.pbData + output.cbData);
    LocalFree(output.pbData);
    return sealed;
}

std::string unprotect(const std::vector<std::uint8_t>& cipher) {
    std::string plain;
    if (tryUnprotect(cipher, nullptr, &plain)) return plain;
    const DWORD error = GetLastError();
    DATA_BLOB entropy = legacyEntropy();
    if (tryUnprotect(cipher, &entropy, &plain)) return plain;
    SetLastError(error);  // the failure of the current way is the one worth reporting
    fail("CryptUnprotectData");
}

bool madeWithLegacyEntropy(const std::vector<std::uint8_t>& cipher) {
    if (tryUnprotect(cipher, nullptr, nullptr)) return false;
    DATA_BLOB entropy = legacyEntropy();
    return tryUnprotect(cipher, &entropy, nullptr);
}

}  // namespace talvora::dpapi
