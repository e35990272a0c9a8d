/*
 * Turns text or JSON descriptions into faults and picks the one that applies to a request. Both
 * parsers end in the same validate call and report failure by returning nothing with the reason in
 * error. The list is searched in the order of adding and the first match wins, so a broad pattern
 * added early hides narrower ones behind it. The parsers and take strip leading slashes, but add
 * does not, so a Fault built by hand needs a path without one.
 */
#include "fault_switches.h"

#include <charconv>

namespace talvora::devserver {

using json = nlohmann::ordered_json;

namespace {

// Strips every leading slash, so "//v1/tokens" becomes "v1/tokens". A lone "/" becomes empty,
// which validate refuses as a missing path.
std::string normalised(std::string path) {
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return path;
}

// Without the check on ptr, "200ms" would pass as 200, because from_chars stops at the first
// character it cannot use. Empty text, a leading '+' or space, and a number too large for int fail
// as well.
bool readInt(const std::string& text, int& out) {
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Writes error only on failure. A count of 0 is refused because take counts down positive values
// only and would treat 0 as endless; -1, the default, passes.
bool validate(const Fault& fault, std::string& error) {
    if (fault.path.empty()) error = "a fault needs a path";
    else if (fault.delayMs < 0 || fault.delayMs > 600000) error = "delayMs must be between 0 and 600000";
    else if (fault.status != 0 && (fault.status < 100 || fault.status > 599)) error = "status must be an HTTP status";
    else if (fault.remaining < -1 || fault.remaining == 0) error = "count must be positive";
    else return true;
    return false;
}

}  // namespace

json Fault::toJson() const {
    return json{{"path", path}, {"delayMs", delayMs}, {"status", status}, {"malformed", malformed}, {"nullData", nullData},
                {"count", remaining}, {"bodyContains", bodyContains}};
}

std::optional<Fault> FaultSwitches::parseSpec(const std::string& spec, std::string& error) {
    Fault fault;
    size_t start = 0;
    // The bound includes size() so that the walk ends cleanly: at start == size() the part is
    // empty and skipped, and the next start lies past the end. Trailing and doubled commas are
    // therefore harmless.
    while (start <= spec.size()) {
        size_t end = spec.find(',', start);
        if (end == std::string::npos) end = spec.size();
        const std::string part = spec.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        // Only the first '=' splits, so "bodyContains=a=b" looks for "a=b". A comma cannot be part
        // of a value.
        const size_t eq = part.find('=');
        if (eq == std::string::npos) {
            error = "fault part without '=': " + part;
            return std::nullopt;
        }
        const std::string key = part.substr(0, eq);
        const std::string value = part.substr(eq + 1);
        bool ok = true;
        if (key == "path") fault.path = normalised(value);
        else if (key == "status") ok = readInt(value, fault.status);
        else if (key == "delayMs") ok = readInt(value, fault.delayMs);
        else if (key == "count") ok = readInt(value, fault.remaining);
        else if (key == "malformed") fault.malformed = value == "1" || value == "true";
        else if (key == "nullData") fault.nullData = value == "1" || value == "true";
        else if (key == "bodyContains") fault.bodyContains = value;
        else {
            error = "unknown fault key: " + key;
            return std::nullopt;
        }
        if (!ok) {
            error = "fault value is not a number: " + part;
            return std::nullopt;
        }
    }
    if (!validate(fault, error)) return std::nullopt;
    return fault;
}

std::optional<Fault> FaultSwitches::fromJson(const json& body, std::string& error) {
    if (!body.is_object()) {
        error = "a fault is a JSON object";
        return std::nullopt;
    }
    Fault fault;
    // A missing path makes at() throw and a text where a number belongs makes get() throw, so one
    // handler covers both.
    try {
        fault.path = normalised(body.at("path").get<std::string>());
        if (body.contains("delayMs")) fault.delayMs = body["delayMs"].get<int>();
        if (body.contains("status")) fault.status = body["status"].get<int>();
        if (body.contains("malformed")) fault.malformed = body["malformed"].get<bool>();
        if (body.contains("nullData")) fault.nullData = body["nullData"].get<bool>();
        if (body.contains("count")) fault.remaining = body["count"].get<int>();
        if (body.contains("bodyContains")) fault.bodyContains = body["bodyContains"].get<std::string>();
    } catch (const json::exception&) {
        error = "fault fields: path, bodyContains (texts), delayMs, status, count (integers), malformed, nullData (booleans)";
        return std::nullopt;
    }
    if (!validate(fault, error)) return std::nullopt;
    return fault;
}

bool FaultSwitches::matches(const std::string& pattern, const std::string& path) {
    // Iterative glob with backtracking to the last '*'.
    size_t p = 0, s = 0, star = std::string::npos, mark = 0;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = s;
        } else if (p < pattern.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
        } else if (star != std::string::npos) {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::optional<Fault> FaultSwitches::take(const std::string& rawPath, const std::string& body) {
    const std::string path = normalised(rawPath);
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if (!matches(it->path, path)) continue;
        // Tested before the countdown, so a request with another body does not use up the fault.
        if (!it->bodyContains.empty() && body.find(it->bodyContains) == std::string::npos) continue;
        // Copied before the countdown, since erase destroys the entry. The caller sees the count
        // as it was: the last use of a fault still reports 1.
        Fault taken = *it;
        if (it->remaining > 0 && --it->remaining == 0) _faults.erase(it);
        return taken;
    }
    return std::nullopt;
}

}  // namespace talvora::devserver
