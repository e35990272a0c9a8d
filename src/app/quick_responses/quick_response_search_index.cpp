/*
 * Finds responses by substring match over lower-cased copies of their texts and names. Each entry
 * sits at the same position as its response, which is how search gets from a matching entry back
 * to the response.
 */
#include "app/quick_responses/quick_response_search_index.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace talvora {

std::string QuickResponseSearchIndex::toLower(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string lower;
    unicode.toUTF8String(lower);
    return lower;
}

void QuickResponseSearchIndex::rebuild(Responses responses) {
    _responses = std::move(responses);
    _entries.clear();
    if (!_responses) return;
    _entries.reserve(_responses->size());
    for (const auto& item : *_responses) {
        Entry entry;
        // A response without a text keeps an empty optional here, so it can be found by its name
        // alone.
        if (item.text()) entry.text = toLower(*item.text());
        entry.name = toLower(item.name());
        _entries.push_back(std::move(entry));
    }
}

std::vector<QuickResponseDetailedData> QuickResponseSearchIndex::search(std::string_view query) const {
    std::vector<QuickResponseDetailedData> found;
    if (!_responses) return found;
    const std::string needle = toLower(query);
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        const Entry& entry = _entries[i];
        // An empty needle is found at position 0 of any string, so an empty query returns every
        // response.
        if ((entry.text && entry.text->find(needle) != std::string::npos) ||
            entry.name.find(needle) != std::string::npos) {
            found.push_back((*_responses)[i]);
        }
    }
    return found;
}

}  // namespace talvora
