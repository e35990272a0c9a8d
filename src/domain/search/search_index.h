#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/search/substring_finder.h"

namespace talvora {

// Case-insensitive substring search over the library's responses. Lower-cased copies of every
// text and name are made once, when the index is built for a sequence; a query then costs its own
// lower-casing and one pass over those bytes.
class SearchIndex {
public:
    using Responses = std::shared_ptr<const std::vector<QuickResponseDetailedData>>;

    // An index over nothing: every search is empty.
    SearchIndex() = default;
    explicit SearchIndex(Responses responses);

    // The sequence this index was built for (null when absent).
    const Responses& responses() const { return _responses; }

    // Positions, in sequence order, of the responses whose text is present and contains the
    // query, or whose name contains it, both lower-cased. No trimming, no word splitting, no
    // limit; keywords and path are not searched. An empty query matches every response.
    std::vector<std::size_t> matchIndexes(std::string_view query) const;

    // The matching responses themselves, in sequence order.
    std::vector<QuickResponseDetailedData> search(std::string_view query) const;

private:
    Responses _responses;
    // Lower-cased text (when present) and name of every response, each followed by a NUL byte.
    std::string _folded;
    // _ends[i]: offset just past the last byte of response i in _folded.
    std::vector<std::size_t> _ends;
    // How often each byte occurs in _folded; a query is located by its rarest bytes.
    SubstringFinder::ByteCounts _byteCounts{};
};

}  // namespace talvora
