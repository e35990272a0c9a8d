#pragma once

#include <QCoroTask>

#include <cstdint>
#include <string>
#include <vector>

#include "core/failure.h"

namespace talvora {

// Raised when the per-user protection cannot be had (no credential store for its key); nothing
// is then enciphered and nothing should be stored.
class DataProtectionUnavailable : public Failure {
public:
    using Failure::Failure;
};

// Enciphers small secrets so that only the current user of this machine can read them back.
class IDataProtection {
public:
    virtual ~IDataProtection() = default;

    virtual QCoro::Task<std::vector<std::uint8_t>> protect(std::string plain) = 0;

    // Raises a Failure when the bytes were not made by protect for this user (or were altered),
    // and DataProtectionUnavailable when the protection cannot be had.
    virtual QCoro::Task<std::string> unprotect(std::vector<std::uint8_t> cipher) = 0;

    // Whether bytes that unprotect reads were made the way of an earlier build, so that they
    // should be protected anew while that way can still be read.
    virtual bool isOutdated(const std::vector<std::uint8_t>& cipher) const {
        (void)cipher;
        return false;
    }
};

}  // namespace talvora
