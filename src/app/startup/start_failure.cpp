/*
 * Turns the exception that stopped the start into a StartFailure the operator can be shown. The
 * chain of nested causes is searched for a box store failure first, so a store error wrapped in a
 * more general one is still told as a store problem. When the chain holds none, the text of the
 * outermost exception is used with kind `other`.
 */
#include "app/startup/start_failure.h"

#include <optional>

#include "store/box/box_error.h"

namespace talvora {
namespace {

// The first failure of the box store in the chain of causes.
std::optional<StartFailure> storeFailureIn(const std::exception_ptr& failure,
                                           const std::string& folder) {
    try {
        std::rethrow_exception(failure);
    } catch (const box::BoxLockedError&) {
        return StartFailure{StartFailure::Kind::storeInUse, folder, {}};
    } catch (const box::BoxError& error) {
        // An error without a reason of its own falls back to what(), so the window still has that
        // text to show.
        const std::string reason = error.reason().empty() ? error.what() : error.reason();
        return StartFailure{StartFailure::Kind::storeUnavailable, folder, reason};
    } catch (const std::exception& other) {
        // Goes one cause deeper per call. A runtime_error wrapping a BoxLockedError gives
        // storeInUse on the second call; without a nested cause rethrow_if_nested does nothing and
        // the search ends with nullopt.
        try {
            std::rethrow_if_nested(other);
        } catch (...) {
            return storeFailureIn(std::current_exception(), folder);
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::string textOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

StartFailure describeStartFailure(const std::exception_ptr& failure,
                                  const std::string& storeFolder) {
    if (auto store = storeFailureIn(failure, storeFolder)) return *store;
    return StartFailure{StartFailure::Kind::other, {}, textOf(failure)};
}

}  // namespace talvora
