#pragma once

#include <nlohmann/json.hpp>

namespace talvora {

// The service's answer envelope: {"success": bool, "data": T}. A "success" of false is no
// failure by itself; the caller decides.
template <typename T>
struct ResponseData {
    bool success;
    T data;

    friend bool operator==(const ResponseData&, const ResponseData&) = default;
};

}  // namespace talvora
