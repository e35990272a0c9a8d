#pragma once

#include <memory>
#include <string>

namespace talvora {

// The session as the views see it. Each publication is a new object, so the same kind of state
// published twice reaches the listeners twice.
class AuthState {
public:
    virtual ~AuthState() = default;
    virtual std::string toString() const = 0;

    template <typename S>
    const S* as() const {
        return dynamic_cast<const S*>(this);
    }
    template <typename S>
    bool is() const {
        return as<S>() != nullptr;
    }
};

using AuthStatePtr = std::shared_ptr<const AuthState>;

}  // namespace talvora
