#pragma once

#include <string>

#include "platform/desktop/i_global_key_source.h"

namespace talvora {

// The source of a build that has no global keys for this system.
class UnavailableKeySource final : public IGlobalKeySource {
public:
    explicit UnavailableKeySource(std::string reason) : _reason(std::move(reason)) {}
    bool start(Handler) override { return false; }
    std::string unavailableReason() const override { return _reason; }

private:
    std::string _reason;
};

}  // namespace talvora
