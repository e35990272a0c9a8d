#pragma once

#include <memory>
#include <string>

namespace talvora {

// The base of the states one holder publishes: each kind of state is a subclass, told apart with
// as<S>() and is<S>(). Each publication is a new object, so the same kind of state published
// twice reaches the listeners twice.
//   class AuthState : public StateKinds<AuthState> {};
template <typename Family>
class StateKinds {
public:
    using Ptr = std::shared_ptr<const Family>;

    virtual ~StateKinds() = default;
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

}  // namespace talvora
