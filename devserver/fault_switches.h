#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace talvora::devserver {

// One switch: requests whose path matches `path` ('*' matches anything, a leading '/' is
// ignored) are delayed, answered with `status`, and/or given a malformed body. `bodyContains`
// singles out one request among several to the same path (an ordering test's slow prompt).
struct Fault {
    std::string path;
    int delayMs = 0;
    int status = 0;  // 0 keeps the real answer
    bool malformed = false;
    bool nullData = false;  // a successful envelope whose data is null
    int remaining = -1;  // requests left; -1 for every request until cleared
    std::string bodyContains;  // when set, only requests whose body holds this text

    nlohmann::ordered_json toJson() const;
};

class FaultSwitches {
public:
    // "path=v1/tokens,status=500,count=1,delayMs=200,malformed=1"
    static std::optional<Fault> parseSpec(const std::string& spec, std::string& error);
    static std::optional<Fault> fromJson(const nlohmann::ordered_json& body, std::string& error);

    void add(Fault fault) { _faults.push_back(std::move(fault)); }
    void clear() { _faults.clear(); }
    const std::vector<Fault>& faults() const { return _faults; }

    // The first live switch for this path, counted down (spent switches are dropped).
    std::optional<Fault> take(const std::string& path, const std::string& body = {});

    static bool matches(const std::string& pattern, const std::string& path);

private:
    std::vector<Fault> _faults;
};

}  // namespace talvora::devserver
