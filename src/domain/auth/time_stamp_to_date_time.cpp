/*
 * Converts between JSON seconds and millisecond date-times, with an empty optional standing for
 * null in both directions. Reading runs from fromMember through fromJson to fromTimestamp, where
 * the range is checked.
 */
#include "domain/auth/time_stamp_to_date_time.h"

#include "domain/common/json_reader.h"

namespace talvora {

DateTime TimeStampToDateTime::fromTimestamp(std::int64_t seconds, const char* key) {
    // Compare before multiplying so that huge values cannot overflow.
    constexpr std::int64_t maxSeconds = maxMilliseconds / 1000;
    // The limit is 8640000000000 seconds either way: that value passes and gives exactly
    // maxMilliseconds, while 8640000000001 raises.
    if (seconds > maxSeconds || seconds < -maxSeconds)
        throw JsonFieldError(key, "time stamp out of the representable range");
    return DateTime(std::chrono::milliseconds(seconds * 1000));
}

std::optional<DateTime> TimeStampToDateTime::fromJson(const nlohmann::json& value,
                                                      const char* key) {
    if (value.is_null()) return std::nullopt;
    return fromTimestamp(json_reader::asInt(value, key), key);
}

std::optional<DateTime> TimeStampToDateTime::fromMember(const nlohmann::json& object,
                                                        const char* key) {
    const auto* value = json_reader::present(object, key);
    if (!value) return std::nullopt;
    return fromJson(*value, key);
}

std::optional<std::int64_t> TimeStampToDateTime::milliseconds(
    const std::optional<DateTime>& dateTime) {
    if (!dateTime) return std::nullopt;
    return dateTime->time_since_epoch().count();
}

nlohmann::ordered_json TimeStampToDateTime::toJson(const std::optional<DateTime>& dateTime) {
    if (!dateTime) return nullptr;
    // The cast drops the part below a second: 1999 ms gives 1 and -1500 ms gives -1, so such
    // instants do not survive a round trip.
    return std::chrono::duration_cast<std::chrono::seconds>(dateTime->time_since_epoch()).count();
}

}  // namespace talvora
