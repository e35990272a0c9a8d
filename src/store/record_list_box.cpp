/*
 * Checks operator ids before they become box keys and turns exceptions of other kinds into the
 * application's failures.
 */
#include "store/record_list_box.h"

#include <exception>
#include <limits>
#include <string>

#include "core/failure.h"

namespace talvora::record_list_box {

std::uint32_t keyOf(std::int64_t key) {
    // Checked before the cast, which would wrap 4294967296 to 0, the key used when signed out.
    if (key < 0 || key > std::numeric_limits<std::uint32_t>::max()) {
        throw PlainFailure("The key " + std::to_string(key) + " does not fit a box");
    }
    return static_cast<std::uint32_t>(key);
}

void rethrowAsFailure() {
    try {
        // Raises the exception being handled again to sort it by type; with none in flight this
        // terminates the process.
        throw;
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& failure) {
        std::throw_with_nested(PlainFailure(failure.what()));
    }
}

}  // namespace talvora::record_list_box
