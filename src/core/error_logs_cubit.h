#pragma once

#include <string>
#include <vector>

#include "core/state_holder.h"

namespace talvora {

// The in-app error log: failure texts the operator should see, oldest first, in memory only.
class ErrorLogsCubit : public StateHolder<std::vector<std::string>> {
public:
    ErrorLogsCubit() : StateHolder({}) {}

    void save(const std::string& text) {
        auto next = state();
        next.push_back(text);
        publish(std::move(next));
    }

    // A new list every time, even when the log is empty already: listeners see each clear.
    void clear() { publishEvenIfEqual(std::vector<std::string>{}); }
};

}  // namespace talvora
