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
const BYTE kEntropy[] = {'t', 'a', 'l', 'v', 'o', 'r', 'a', '-', 't', 'o', 'k', 'e', 'n'};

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

}  // namespace

std::vector<std::uint8_t> protect(const std::string& plain) {
    DATA_BLOB input = blobOf(plain.data(), plain.size());
    DATA_BLOB entropy = blobOf(kEntropy, sizeof kEntropy);
    DATA_BLOB output{};
    if (!CryptProtectData(&input, kDescription, &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        fail("CryptProtectData");
    }
    std::vector<std::uint8_t> sealed(output.pbData, output.pbData + output.cbData);
    LocalFree(output.pbData);
    return sealed;
}

std::string unprotect(const std::vector<std::uint8_t>& cipher) {
    DATA_BLOB input = blobOf(cipher.data(), cipher.size());
    DATA_BLOB entropy = blobOf(kEntropy, sizeof kEntropy);
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &output)) {
        fail("CryptUnprotectData");
    }
    std::string plain(reinterpret_cast<const char*>(output.pbData), output.cbData);
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    return plain;
}

}  // namespace talvora::dpapi
