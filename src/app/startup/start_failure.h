#pragma once

#include <exception>
#include <string>

namespace talvora {

// Why the start-up could not finish, in the terms the operator is told.
struct StartFailure {
    enum class Kind {
        storeUnavailable,  // a box of the store folder could not be opened (or the folder made)
        storeInUse,        // another running program holds a box of the folder
        other,
    };

    Kind kind = Kind::other;
    std::string folder;  // the store folder, for the two store kinds
    std::string reason;  // the system's words for a store failure; the failure's text otherwise

    bool operator==(const StartFailure&) const = default;
};

// What a program whose start failed ends with, once the operator has read why.
inline constexpr int kStartFailureExitCode = 1;

// Looks through the failure and the causes nested in it for a failure of the box store; the
// folder is the one the boxes live in.
StartFailure describeStartFailure(const std::exception_ptr& failure,
                                  const std::string& storeFolder);

}  // namespace talvora
