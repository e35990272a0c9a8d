#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

// Lower-case copies of the responses' texts and names, made once per sequence of responses, so
// a query costs one lower-casing of itself and one pass over the copies.
class QuickResponseSearchIndex {
public:
    using Responses = std::shared_ptr<const std::vector<QuickResponseDetailedData>>;

    void rebuild(Responses responses);

    // The responses whose text holds the query, else whose name does, ignoring case; in order.
    std::vector<QuickResponseDetailedData> search(std::string_view query) const;

    // The locale-independent Unicode lower-case form of UTF-8 text.
    static std::string toLower(std::string_view text);

private:
    struct Entry {
        std::optional<std::string> text;
        std::string name;
    };

    Responses _responses;
    std::vector<Entry> _entries;
};

}  // namespace talvora
