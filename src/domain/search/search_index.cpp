#include "domain/search/search_index.h"

#include <cstring>
#include <numeric>
#include <utility>

#include "domain/search/unicode_lower_case.h"

namespace talvora {

SearchIndex::SearchIndex(Responses responses) : _responses(std::move(responses)) {
    if (!_responses) return;
    std::size_t bytes = 0;
    for (const auto& response : *_responses)
        bytes += response.name().size() + 2 + (response.text() ? response.text()->size() : 0);
    _folded.reserve(bytes);
    _ends.reserve(_responses->size());
    for (const auto& response : *_responses) {
        if (response.text()) {
            appendUnicodeLowerCase(_folded, *response.text());
            _folded += '\0';
        }
        appendUnicodeLowerCase(_folded, response.name());
        _folded += '\0';
        _ends.push_back(_folded.size());
    }
    for (const char byte : _folded) ++_byteCounts[static_cast<unsigned char>(byte)];
}

std::vector<std::size_t> SearchIndex::matchIndexes(std::string_view query) const {
    std::vector<std::size_t> matches;
    if (!_responses) return matches;
    const std::string needle = toUnicodeLowerCase(query);
    if (needle.empty()) {
        matches.resize(_ends.size());
        std::iota(matches.begin(), matches.end(), std::size_t{0});
        return matches;
    }

    if (needle.find('\0') != std::string::npos) {
        // A NUL in the query could match across our separators: fold each piece again instead.
        for (std::size_t i = 0; i < _responses->size(); ++i) {
            const auto& response = (*_responses)[i];
            if ((response.text() &&
                 toUnicodeLowerCase(*response.text()).find(needle) != std::string::npos) ||
                toUnicodeLowerCase(response.name()).find(needle) != std::string::npos)
                matches.push_back(i);
        }
        return matches;
    }

    // One pass over all bytes: after a hit, go on from the end of that response, so each
    // response is reported once and in order. Separators stop a hit from spanning two pieces.
    const SubstringFinder finder(needle, _byteCounts);
    const std::string_view folded = _folded;
    std::size_t position = 0;
    std::size_t item = 0;
    while (position < folded.size()) {
        const std::size_t offset = finder.find(folded, position);
        if (offset == SubstringFinder::npos) break;
        // Hits come in increasing order, so the owner is found by walking on from the last one:
        // over a whole query the walk visits each response at most once.
        while (_ends[item] <= offset) ++item;
        matches.push_back(item);
        position = _ends[item];
        ++item;
    }
    return matches;
}

std::vector<QuickResponseDetailedData> SearchIndex::search(std::string_view query) const {
    std::vector<QuickResponseDetailedData> results;
    const auto matches = matchIndexes(query);
    results.reserve(matches.size());
    for (const std::size_t index : matches) results.push_back((*_responses)[index]);
    return results;
}

}  // namespace talvora
