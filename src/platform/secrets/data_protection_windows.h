#pragma once

#include "platform/secrets/i_data_protection.h"

namespace talvora {

// The data protection of the current Windows user (DPAPI).
class DataProtectionWindows : public IDataProtection {
public:
    QCoro::Task<std::vector<std::uint8_t>> protect(std::string plain) override;
    QCoro::Task<std::string> unprotect(std::vector<std::uint8_t> cipher) override;
    // Blobs of earlier builds were sealed with extra entropy.
    bool isOutdated(const std::vector<std::uint8_t>& cipher) const override;
};

}  // namespace talvora
