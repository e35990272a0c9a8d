#include "domain/search/search_index.h"

#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "domain/search/unicode_lower_case.h"

namespace talvora {
namespace {

// A block is closed once it holds this many lower-cased bytes. A scan pays a little at every
// block edge (about a microsecond: memory streams restart), so blocks are large; a change
// rebuilds only its block, mostly by copying.
constexpr std::size_t kBlockBytes = std::size_t{512} * 1024;

// The identity of what a response contributes: its text and name objects. While an index holds
// its sequence these objects live, so an equal address is the same immutable object.
struct Key {
    const void* text;
    const void* name;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const {
        const std::size_t a = std::hash<const void*>{}(key.text);
        return a ^
               (std::hash<const void*>{}(key.name) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

Key keyOf(const QuickResponseDetailedData& response) {
    return {&response.text(), &response.name()};
}

struct Block {
    // Lower-cased text (when present) and name of each response, each followed by a NUL byte.
    std::string folded;
    // ends[i]: offset just past the last byte of the block's response i in `folded`.
    std::vector<std::size_t> ends;
    std::vector<Key> keys;

    std::string_view piece(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(folded).substr(start, ends[i] - start);
    }
};

using BlockPtr = std::shared_ptr<const Block>;

}  // namespace

struct SearchIndex::Corpus {
    Responses responses;
    std::vector<BlockPtr> blocks;
    // firsts[b]: position in `responses` of block b's first response.
    std::vector<std::size_t> firsts;
    // How often each byte occurs in all blocks; a query is located by its rarest bytes.
    SubstringFinder::ByteCounts byteCounts{};
    std::size_t bytes = 0;
    std::size_t lowerCased = 0;
};

namespace {

void count(SubstringFinder::ByteCounts& counts, std::string_view bytes) {
    for (const char byte : bytes) ++counts[static_cast<unsigned char>(byte)];
}

class CorpusBuilder {
public:
    CorpusBuilder(SearchIndex::Corpus& corpus, const SearchIndex::Corpus* previous)
        : _corpus(corpus), _previous(previous) {
        if (!previous) return;
        _starts.reserve(previous->blocks.size());
        for (std::size_t b = 0; b < previous->blocks.size(); ++b)
            _starts.emplace(previous->blocks[b]->keys.front(), b);
        _taken.assign(previous->responses->size(), 0);
    }

    void build() {
        const auto& responses = *_corpus.responses;
        std::size_t i = 0;
        while (i < responses.size()) {
            if (const auto reusable = _reusableBlockAt(i)) {
                _close();
                const BlockPtr& block = _previous->blocks[*reusable];
                for (std::size_t k = 0; k < block->keys.size(); ++k)
                    ++_taken[_previous->firsts[*reusable] + k];
                _add(block, i);
                i += block->keys.size();
                _next = {*reusable + 1, 0};
                continue;
            }
            if (!_fresh) {
                _fresh = std::make_shared<Block>();
                _fresh->folded.reserve(kBlockBytes + kBlockBytes / 8);
                _freshFirst = i;
            }
            const auto& response = responses[i];
            if (!_copyFromPrevious(response)) _lowerCase(response);
            _fresh->ends.push_back(_fresh->folded.size());
            _fresh->keys.push_back(keyOf(response));
            ++i;
            if (_fresh->folded.size() >= kBlockBytes) _close();
        }
        _close();
        _countBytes();
    }

private:
    struct Position {
        std::size_t block;
        std::size_t item;
    };

    // A block of the previous corpus whose responses, in order, are those from position i on.
    std::optional<std::size_t> _reusableBlockAt(std::size_t i) const {
        if (_starts.empty()) return std::nullopt;
        const auto& responses = *_corpus.responses;
        const auto found = _starts.find(keyOf(responses[i]));
        if (found == _starts.end()) return std::nullopt;
        const auto& keys = _previous->blocks[found->second]->keys;
        if (keys.size() > responses.size() - i) return std::nullopt;
        for (std::size_t k = 1; k < keys.size(); ++k)
            if (!(keyOf(responses[i + k]) == keys[k])) return std::nullopt;
        return found->second;
    }

    // Copies the response's bytes when the previous corpus has them where this build expects
    // them: next in order, or one further on (the response before it changed or went away).
    // Equal texts and names that are other objects count too: the same library decoded anew,
    // as after a load from the store.
    bool _copyFromPrevious(const QuickResponseDetailedData& response) {
        if (!_previous) return false;
        const Key key = keyOf(response);
        Position at = _next;
        for (int step = 0; step < 2; ++step, at = _after(at)) {
            if (at.block >= _previous->blocks.size()) return false;
            const Block& block = *_previous->blocks[at.block];
            if (!(block.keys[at.item] == key)) {
                const auto& before = (*_previous->responses)[_previous->firsts[at.block] + at.item];
                if (before.text() != response.text() || before.name() != response.name()) continue;
            }
            _fresh->folded += block.piece(at.item);
            ++_taken[_previous->firsts[at.block] + at.item];
            _next = _after(at);
            return true;
        }
        return false;
    }

    Position _after(Position at) const {
        if (at.item + 1 < _previous->blocks[at.block]->keys.size()) return {at.block, at.item + 1};
        return {at.block + 1, 0};
    }

    void _lowerCase(const QuickResponseDetailedData& response) {
        const std::size_t start = _fresh->folded.size();
        if (response.text()) {
            appendUnicodeLowerCase(_fresh->folded, *response.text());
            _fresh->folded += '\0';
        }
        appendUnicodeLowerCase(_fresh->folded, response.name());
        _fresh->folded += '\0';
        count(_lowerCasedCounts, std::string_view(_fresh->folded).substr(start));
        ++_corpus.lowerCased;
    }

    void _close() {
        if (!_fresh) return;
        if (_fresh->folded.capacity() > 2 * _fresh->folded.size()) _fresh->folded.shrink_to_fit();
        _add(std::move(_fresh), _freshFirst);
        _fresh.reset();
    }

    void _add(BlockPtr block, std::size_t first) {
        _corpus.bytes += block->folded.size();
        _corpus.blocks.push_back(std::move(block));
        _corpus.firsts.push_back(first);
    }

    // The previous counts, corrected for every earlier piece not taken exactly once, plus the
    // bytes lower-cased now; or a count of everything when that is less work.
    void _countBytes() {
        auto& counts = _corpus.byteCounts;
        if (_corpus.lowerCased == _corpus.responses->size()) {
            counts = _lowerCasedCounts;
            return;
        }
        if (_previous) {
            std::size_t correction = 0;
            _forEachPreviousPiece([&](std::string_view piece, std::uint32_t taken) {
                if (taken != 1) correction += piece.size();
            });
            if (correction <= _corpus.bytes) {
                counts = _previous->byteCounts;
                _forEachPreviousPiece([&](std::string_view piece, std::uint32_t taken) {
                    if (taken == 1) return;
                    for (const char byte : piece) {
                        auto& c = counts[static_cast<unsigned char>(byte)];
                        c = taken == 0 ? c - 1 : c + (taken - 1);
                    }
                });
                for (std::size_t b = 0; b < counts.size(); ++b) counts[b] += _lowerCasedCounts[b];
                return;
            }
        }
        counts = {};
        for (const auto& block : _corpus.blocks) count(counts, block->folded);
    }

    template <typename Visit>
    void _forEachPreviousPiece(Visit visit) const {
        for (std::size_t b = 0; b < _previous->blocks.size(); ++b) {
            const Block& block = *_previous->blocks[b];
            for (std::size_t k = 0; k < block.keys.size(); ++k)
                visit(block.piece(k), _taken[_previous->firsts[b] + k]);
        }
    }

    SearchIndex::Corpus& _corpus;
    const SearchIndex::Corpus* _previous;
    std::unordered_map<Key, std::size_t, KeyHash> _starts;
    // How often each response of the previous corpus was taken into this one.
    std::vector<std::uint32_t> _taken;
    // Where the previous corpus is expected to go on.
    Position _next{0, 0};
    std::shared_ptr<Block> _fresh;
    std::size_t _freshFirst = 0;
    SubstringFinder::ByteCounts _lowerCasedCounts{};
};

}  // namespace

SearchIndex::SearchIndex(Responses responses)
    : SearchIndex(rebuiltFrom(SearchIndex(), std::move(responses))) {}

SearchIndex SearchIndex::rebuiltFrom(const SearchIndex& previous, Responses responses) {
    SearchIndex index;
    if (!responses) return index;
    auto corpus = std::make_shared<Corpus>();
    corpus->responses = std::move(responses);
    CorpusBuilder(*corpus, previous._corpus.get()).build();
    index._corpus = std::move(corpus);
    return index;
}

const SearchIndex::Responses& SearchIndex::responses() const {
    static const Responses none;
    return _corpus ? _corpus->responses : none;
}

std::size_t SearchIndex::lowerCasedResponses() const { return _corpus ? _corpus->lowerCased : 0; }

std::vector<std::size_t> SearchIndex::matchIndexes(std::string_view query) const {
    std::vector<std::size_t> matches;
    if (!_corpus) return matches;
    const auto& responses = *_corpus->responses;
    const std::string needle = toUnicodeLowerCase(query);
    if (needle.empty()) {
        matches.resize(responses.size());
        std::iota(matches.begin(), matches.end(), std::size_t{0});
        return matches;
    }

    if (needle.find('\0') != std::string::npos) {
        // A NUL in the query could match across our separators: fold each piece again instead.
        for (std::size_t i = 0; i < responses.size(); ++i) {
            const auto& response = responses[i];
            if ((response.text() &&
                 toUnicodeLowerCase(*response.text()).find(needle) != std::string::npos) ||
                toUnicodeLowerCase(response.name()).find(needle) != std::string::npos)
                matches.push_back(i);
        }
        return matches;
    }

    // One pass over all bytes: after a hit, go on from the end of that response, so each
    // response is reported once and in order. Separators stop a hit from spanning two pieces
    // or two blocks.
    const SubstringFinder finder(needle, _corpus->byteCounts);
    for (std::size_t b = 0; b < _corpus->blocks.size(); ++b)
        finder.findPieces(_corpus->blocks[b]->folded, _corpus->blocks[b]->ends, _corpus->firsts[b],
                          matches);
    return matches;
}

std::vector<QuickResponseDetailedData> SearchIndex::search(std::string_view query) const {
    std::vector<QuickResponseDetailedData> results;
    const auto matches = matchIndexes(query);
    if (matches.empty()) return results;
    const auto& responses = *_corpus->responses;
    results.reserve(matches.size());
    for (const std::size_t index : matches) results.push_back(responses[index]);
    return results;
}

}  // namespace talvora
