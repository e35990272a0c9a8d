#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace talvora {

// An instant with millisecond precision; views turn it into local time when they show it.
using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The date-time members of the token record: seconds since the Unix epoch in JSON.
class TimeStampToDateTime {
public:
    // The largest distance from the epoch a date-time may have, in milliseconds.
    static constexpr std::int64_t maxMilliseconds = 8'640'000'000'000'000;

    // Seconds -> date-time; raises JsonFieldError(key, ...) when seconds * 1000 leaves the range.
    static DateTime fromTimestamp(std::int64_t seconds, const char* key = "");

    // Null gives no date-time; an integer gives that instant; any other kind raises
    // JsonFieldError naming the key.
    static std::optional<DateTime> fromJson(const nlohmann::json& value, const char* key = "");
    // The member under key of a JSON object; absent reads as null.
    static std::optional<DateTime> fromMember(const nlohmann::json& object, const char* key);
    // Whole seconds (truncated toward zero), or null.
    static nlohmann::ordered_json toJson(const std::optional<DateTime>& dateTime);
    // Milliseconds since the epoch, for the text form.
    static std::optional<std::int64_t> milliseconds(const std::optional<DateTime>& dateTime);
};

}  // namespace talvora
