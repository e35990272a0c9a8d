/*
 * Fits the synchronous DPAPI helpers to the coroutine interface and translates their
 * std::runtime_error. A failure to seal means that protection is unavailable, while a failure to
 * open is a Failure about the bytes given.
 */
#include "platform/secrets/data_protection_windows.h"

#include <stdexcept>

#include "platform/secrets/dpapi_windows.h"

namespace talvora {

QCoro::Task<std::vector<std::uint8_t>> DataProtectionWindows::protect(std::string plain) {
    try {
        co_return dpapi::protect(plain);
    } catch (const std::runtime_error& failure) {
        throw DataProtectionUnavailable(failure.what());
    }
}

QCoro::Task<std::string> DataProtectionWindows::unprotect(std::vector<std::uint8_t> cipher) {
    try {
        co_return dpapi::unprotect(cipher);
    } catch (const std::runtime_error& failure) {
        throw Failure(failure.what());
    }
}

bool DataProtectionWindows::isOutdated(const std::vector<std::uint8_t>& cipher) const {
    return dpapi::madeWithLegacyEntropy(cipher);
}

}  // namespace talvora
