#include "domain/search/search_index.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "domain/search/unicode_lower_case.h"

namespace talvora {
namespace {

// Names are short: their lower-cased copies are gathered in blocks of about this size.
constexpr std::size_t kNameBlockBytes = std::size_t{512} * 1024;
constexpr std::uint32_t kNoResponse = std::numeric_limits<std::uint32_t>::max();

void count(SubstringFinder::ByteCounts& counts, std::string_view bytes) {
    for (const char byte : bytes) ++counts[static_cast<unsigned char>(byte)];
}

// The texts of the sequence that one FoldedText block holds, scanned as one run of its bytes
// from the first of them to the last. Between two texts lie the bytes that give the first its
// original back (and texts no response of this sequence carries): pieces that belong to nobody.
struct TextRun {
    const FoldedTextBlock* block = nullptr;
    std::size_t from = 0;
    std::size_t to = 0;
    // ends[p]: offset in the run just past piece p; owners[p]: its response or kNoResponse.
    std::vector<std::size_t> ends;
    std::vector<std::uint32_t> owners;
    // (piece, response), in piece order: further responses that carry a piece's text (the same
    // record twice in the sequence).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sharers;
    SubstringFinder::ByteCounts counts{};

    std::string_view bytes() const { return FoldedText::blockBytes(block, from, to); }
};

struct NameBlock {
    // The lower-cased name of each response, each followed by a NUL byte.
    std::string folded;
    std::vector<std::size_t> ends;
    std::size_t first = 0;
};

}  // namespace

struct SearchIndex::Corpus {
    Responses responses;
    std::vector<TextRun> runs;
    std::vector<NameBlock> names;
    // How often each byte occurs in everything scanned; a query is located by its rarest bytes.
    SubstringFinder::ByteCounts byteCounts{};
    std::size_t fresh = 0;
};

namespace {

struct Placed {
    std::uint32_t foldedStart;
    std::uint32_t foldedEnd;
    std::uint32_t response;
};

// Walks the previous index's names in order.
class NameCursor {
public:
    explicit NameCursor(const SearchIndex::Corpus* corpus) : _corpus(corpus) {}

    // The previous lower-cased piece (with its NUL) of this very name object, if next.
    std::optional<std::string_view> take(const std::string& name) {
        if (!_corpus) return std::nullopt;
        for (int step = 0; step < 2; ++step) {
            const auto at = _advanced(step);
            if (!at) break;
            const NameBlock& block = _corpus->names[at->first];
            if (&(*_corpus->responses)[block.first + at->second].name() != &name) continue;
            const std::size_t start = at->second == 0 ? 0 : block.ends[at->second - 1];
            _block = at->first;
            _item = at->second;
            _step();
            return std::string_view(block.folded).substr(start, block.ends[at->second] - start);
        }
        return std::nullopt;
    }

private:
    std::optional<std::pair<std::size_t, std::size_t>> _advanced(int steps) const {
        std::size_t block = _block, item = _item;
        for (int s = 0; s < steps; ++s) {
            if (block >= _corpus->names.size()) return std::nullopt;
            if (++item == _corpus->names[block].ends.size()) {
                ++block;
                item = 0;
            }
        }
        if (block >= _corpus->names.size()) return std::nullopt;
        return std::pair{block, item};
    }
    void _step() {
        if (++_item == _corpus->names[_block].ends.size()) {
            ++_block;
            _item = 0;
        }
    }

    const SearchIndex::Corpus* _corpus;
    std::size_t _block = 0;
    std::size_t _item = 0;
};

class CorpusBuilder {
public:
    CorpusBuilder(SearchIndex::Corpus& corpus, const SearchIndex::Corpus* previous)
        : _corpus(corpus), _previous(previous) {}

    void build() {
        _collectTexts();
        _foldNames();
        for (const auto& run : _corpus.runs)
            for (std::size_t b = 0; b < run.counts.size(); ++b)
                _corpus.byteCounts[b] += run.counts[b];
        for (const auto& names : _corpus.names) count(_corpus.byteCounts, names.folded);
    }

private:
    void _collectTexts() {
        const auto& responses = *_corpus.responses;
        std::unordered_map<const FoldedTextBlock*, std::vector<Placed>> byBlock;
        std::vector<const FoldedTextBlock*> order;
        for (std::size_t i = 0; i < responses.size(); ++i) {
            const FoldedText& text = responses[i].foldedText();
            if (!text.present()) continue;
            auto [at, added] = byBlock.try_emplace(text.block());
            if (added) order.push_back(text.block());
            at->second.push_back(
                {text.foldedStart(), text.foldedEnd(), static_cast<std::uint32_t>(i)});
        }
        std::unordered_map<const FoldedTextBlock*, const TextRun*> before;
        if (_previous)
            for (const auto& run : _previous->runs) before.emplace(run.block, &run);
        _corpus.runs.reserve(order.size());
        for (const auto* block : order) {
            auto& placed = byBlock[block];
            // Texts of a block mostly come in the order they were made; a sort puts any moved
            // ones back, keeping the sequence order among sharers of one text.
            if (!std::is_sorted(placed.begin(), placed.end(), startsBefore))
                std::stable_sort(placed.begin(), placed.end(), startsBefore);
            const auto found = before.find(block);
            _corpus.runs.push_back(
                _run(block, placed, found == before.end() ? nullptr : found->second));
        }
    }

    static bool startsBefore(const Placed& a, const Placed& b) {
        return a.foldedStart < b.foldedStart;
    }

    TextRun _run(const FoldedTextBlock* block, const std::vector<Placed>& placed,
                 const TextRun* previous) {
        TextRun run;
        run.block = block;
        run.from = placed.front().foldedStart;
        run.to = placed.back().foldedEnd + std::size_t{1};
        run.ends.reserve(2 * placed.size());
        run.owners.reserve(2 * placed.size());
        std::size_t end = 0;  // of the last piece, in the run
        for (const Placed& text : placed) {
            const std::size_t start = text.foldedStart - run.from;
            if (!run.owners.empty() && start < end) {
                run.sharers.emplace_back(static_cast<std::uint32_t>(run.owners.size() - 1),
                                         text.response);
                continue;
            }
            if (start > end) {
                run.ends.push_back(start);
                run.owners.push_back(kNoResponse);
            }
            end = text.foldedEnd + std::size_t{1} - run.from;
            run.ends.push_back(end);
            run.owners.push_back(text.response);
        }
        // The bytes of a block never change once written: what the previous run read counts
        // the same, and only texts outside it are new.
        if (previous && previous->from == run.from && previous->to <= run.to) {
            run.counts = previous->counts;
            count(run.counts, FoldedText::blockBytes(block, previous->to, run.to));
        } else {
            count(run.counts, run.bytes());
        }
        for (const Placed& text : placed)
            if (!previous || text.foldedStart < previous->from || text.foldedStart >= previous->to)
                ++_corpus.fresh;
        return run;
    }

    // Each name lower-cased, or copied from the previous index where the response there, next
    // in order or one further on, carries the very same name object (the same item).
    void _foldNames() {
        const auto& responses = *_corpus.responses;
        NameBlock* open = nullptr;
        NameCursor previous(_previous);
        for (std::size_t i = 0; i < responses.size(); ++i) {
            if (!open || open->folded.size() >= kNameBlockBytes) {
                open = &_corpus.names.emplace_back();
                open->first = i;
                open->folded.reserve(kNameBlockBytes + kNameBlockBytes / 8);
            }
            const std::string& name = responses[i].name();
            if (const auto piece = previous.take(name)) {
                open->folded += *piece;
            } else {
                appendUnicodeLowerCase(open->folded, name);
                open->folded += '\0';
            }
            open->ends.push_back(open->folded.size());
        }
        if (open && open->folded.capacity() > 2 * open->folded.size()) open->folded.shrink_to_fit();
    }

    SearchIndex::Corpus& _corpus;
    const SearchIndex::Corpus* _previous;
};

// Marks, for every response that holds the needle, its bit in `matched`.
class Marks {
public:
    explicit Marks(std::size_t size) : _words((size + 63) / 64, 0) {}
    void set(std::size_t index) { _words[index / 64] |= std::uint64_t{1} << (index % 64); }
    std::vector<std::size_t> indexes() const {
        std::vector<std::size_t> out;
        for (std::size_t w = 0; w < _words.size(); ++w)
            for (std::uint64_t word = _words[w]; word != 0; word &= word - 1)
                out.push_back(w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
        return out;
    }

private:
    std::vector<std::uint64_t> _words;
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

std::size_t SearchIndex::freshResponses() const { return _corpus ? _corpus->fresh : 0; }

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
        // A NUL in the query could match across our separators: look at each piece alone.
        for (std::size_t i = 0; i < responses.size(); ++i) {
            const auto& response = responses[i];
            if (response.foldedText().folded().find(needle) != std::string_view::npos ||
                toUnicodeLowerCase(response.name()).find(needle) != std::string::npos)
                matches.push_back(i);
        }
        return matches;
    }

    // One pass over each run of bytes: after a hit, go on from the end of that piece, so each
    // piece is reported once. Separators stop a hit from spanning two pieces.
    const SubstringFinder finder(needle, _corpus->byteCounts);
    Marks marks(responses.size());
    std::vector<std::size_t> pieces;
    for (const auto& run : _corpus->runs) {
        pieces.clear();
        finder.findPieces(run.bytes(), run.ends, 0, pieces);
        for (const std::size_t piece : pieces) {
            const std::uint32_t owner = run.owners[piece];
            if (owner == kNoResponse) continue;
            marks.set(owner);
            const auto sharers = std::equal_range(
                run.sharers.begin(), run.sharers.end(),
                std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(piece), 0},
                [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto it = sharers.first; it != sharers.second; ++it) marks.set(it->second);
        }
    }
    for (const auto& names : _corpus->names) {
        pieces.clear();
        finder.findPieces(names.folded, names.ends, names.first, pieces);
        for (const std::size_t index : pieces) marks.set(index);
    }
    return marks.indexes();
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
