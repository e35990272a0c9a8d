#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/search/substring_finder.h"

namespace talvora {

// Case-insensitive substring search over the library's responses. Texts are kept lower-cased
// already (FoldedText), in blocks of the texts made one after another: the index scans those
// very bytes, a run of them per block, and keeps lower-cased copies of the short names only. A
// query then costs its own lower-casing and one pass over those bytes.
//
// A rebuild takes from the index it replaces what it knows of the blocks that have not changed
// (their byte counts), so a rebuild after a live change reads the changed texts alone.
class SearchIndex {
public:
    using Responses = std::shared_ptr<const std::vector<QuickResponseDetailedData>>;

    // An index over nothing: every search is empty.
    SearchIndex() = default;
    // Lower-cases every response.
    explicit SearchIndex(Responses responses);
    // The index of `responses`, reusing what `previous` already knows.
    static SearchIndex rebuiltFrom(const SearchIndex& previous, Responses responses);

    // The sequence this index was built for (null when absent).
    const Responses& responses() const;

    // Positions, in sequence order, of the responses whose text is present and contains the
    // query, or whose name contains it, both lower-cased. No trimming, no word splitting, no
    // limit; keywords and path are not searched. An empty query matches every response.
    std::vector<std::size_t> matchIndexes(std::string_view query) const;

    // The matching responses themselves, in sequence order.
    std::vector<QuickResponseDetailedData> search(std::string_view query) const;

    // How many responses have texts this index read anew rather than took from the one it
    // replaced.
    std::size_t freshResponses() const;

    struct Corpus;

private:
    std::shared_ptr<const Corpus> _corpus;
};

}  // namespace talvora
