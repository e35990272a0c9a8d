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
// text and name are made when the index is built for a sequence; a query then costs its own
// lower-casing and one pass over those bytes.
//
// The copies are kept in blocks of about half a megabyte. A rebuild takes from the index it
// replaces whatever belongs to responses that carry the very same text and name objects (records
// share them between copies): whole blocks where a run of responses is unchanged, single copies
// around a change. So a rebuild after a live change of one response lower-cases that response
// alone.
class SearchIndex {
public:
    using Responses = std::shared_ptr<const std::vector<QuickResponseDetailedData>>;

    // An index over nothing: every search is empty.
    SearchIndex() = default;
    // Lower-cases every response.
    explicit SearchIndex(Responses responses);
    // The index of `responses`, reusing what `previous` already lower-cased.
    static SearchIndex rebuiltFrom(const SearchIndex& previous, Responses responses);

    // The sequence this index was built for (null when absent).
    const Responses& responses() const;

    // Positions, in sequence order, of the responses whose text is present and contains the
    // query, or whose name contains it, both lower-cased. No trimming, no word splitting, no
    // limit; keywords and path are not searched. An empty query matches every response.
    std::vector<std::size_t> matchIndexes(std::string_view query) const;

    // The matching responses themselves, in sequence order.
    std::vector<QuickResponseDetailedData> search(std::string_view query) const;

    // How many responses were lower-cased for this index, not taken from an earlier one.
    std::size_t lowerCasedResponses() const;

    struct Corpus;

private:
    std::shared_ptr<const Corpus> _corpus;
};

}  // namespace talvora
