#include "domain/search/folded_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "domain/search/unicode_lower_case.h"

namespace talvora {

// Texts one after another, each stored as:
//   folded bytes, then a NUL
//   varint form     (patch length << 1) | verbatim
//   patch           verbatim: the original text; else the changes that rebuild it
// A change is: varint count of folded bytes kept as they are, one byte of two lengths (the
// folded bytes replaced, high nibble; the original bytes put instead, low nibble), and those
// original bytes.
class FoldedTextBlock {
public:
    static FoldedTextBlock* make(std::size_t capacity) {
        void* memory = ::operator new(sizeof(FoldedTextBlock) + capacity);
        return new (memory) FoldedTextBlock(capacity);
    }

    void retain() { _references.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (_references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        this->~FoldedTextBlock();
        ::operator delete(static_cast<void*>(this));
    }

    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    std::size_t room() const { return _capacity - _used; }
    // Reserves `count` bytes at the end, for the one thread that fills this block.
    std::size_t claim(std::size_t count) {
        const std::size_t at = _used;
        _used += count;
        return at;
    }

private:
    explicit FoldedTextBlock(std::size_t capacity) : _capacity(capacity) {}

    std::atomic<std::size_t> _references{1};
    const std::size_t _capacity;
    std::size_t _used = 0;
};

namespace {

// Large enough that a block edge is rare in a scan, small enough that a thread's unfilled block
// costs little (its untouched pages are not resident).
constexpr std::size_t kBlockBytes = std::size_t{512} * 1024;
// A text this long gets a block of its own and leaves the thread's block as it is.
constexpr std::size_t kOwnBlockBytes = kBlockBytes / 8;

void putVarint(std::string& out, std::size_t value) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::size_t getVarint(const char*& at) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
}

// What follows a text's folded bytes and their NUL.
struct Patch {
    bool verbatim = false;
    const char* bytes = nullptr;
    std::size_t length = 0;
};

Patch readPatch(const char* at) {
    const std::size_t form = getVarint(at);
    return {(form & 1) != 0, at, form >> 1};
}

// The block each thread appends its new texts to. Texts made on one thread in a row (a list
// decoded or downloaded) land side by side.
struct CurrentBlock {
    FoldedTextBlock* block = nullptr;
    ~CurrentBlock() {
        if (block) block->release();
    }
};
thread_local CurrentBlock tCurrent;

// Room for `count` bytes: the block and the offset there, the block retained for the caller.
std::pair<FoldedTextBlock*, std::size_t> place(std::size_t count) {
    if (count > std::size_t{0xFFFFFFFF} - 1) throw std::length_error("text too long to keep");
    if (count >= kOwnBlockBytes) {
        FoldedTextBlock* own = FoldedTextBlock::make(count);
        return {own, own->claim(count)};
    }
    if (!tCurrent.block || tCurrent.block->room() < count) {
        if (tCurrent.block) tCurrent.block->release();
        tCurrent.block = FoldedTextBlock::make(kBlockBytes);
    }
    tCurrent.block->retain();
    return {tCurrent.block, tCurrent.block->claim(count)};
}

struct Encoding {
    std::string patch;
    std::string folded;
    bool verbatim = false;
};

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The folded form and the changes back to `text`; the original itself when that is shorter or
// when the lower case depends on context (U+0130, U+03A3: met where the walk stops at them). The
// folded form is walked beside the text: equal bytes are kept, and only where they differ is the
// character there lower-cased again, to learn how many folded bytes it became.
void encode(std::string_view text, Encoding& out) {
    out.patch.clear();
    out.folded.clear();
    appendUnicodeLowerCase(out.folded, text);
    out.verbatim = false;
    const std::string_view folded = out.folded;
    std::size_t i = 0, j = 0;  // in the text, in the folded form
    std::size_t kept = 0;      // folded bytes since the last change
    while (!out.verbatim && i < text.size()) {
        while (i < text.size() && j < folded.size() && text[i] == folded[j]) ++i, ++j, ++kept;
        if (i == text.size()) break;
        // The difference lies inside a character: go back to its first byte.
        while (kept > 0 && isContinuation(text[i])) --i, --j, --kept;
        const LowerCaseStep step = lowerCaseStep(text, i);
        const std::string_view lowered(reinterpret_cast<const char*>(step.lowered),
                                       step.loweredLength);
        if (step.contextual || lowered.empty() || folded.substr(j, lowered.size()) != lowered) {
            // The lower case depends on context here, or (not expected) the two disagree: the
            // text itself is always right.
            out.verbatim = true;
            break;
        }
        putVarint(out.patch, kept);
        out.patch += static_cast<char>((step.loweredLength << 4) | step.length);
        out.patch.append(text.substr(i, step.length));
        i += step.length;
        j += step.loweredLength;
        kept = 0;
        if (out.patch.size() >= text.size()) out.verbatim = true;
    }
    if (j != folded.size()) out.verbatim = true;
    if (out.verbatim) out.patch.assign(text);
}

// A text's stored bytes, from its first folded byte to the end of its patch.
std::string_view stored(const FoldedTextBlock* block, std::uint32_t start, std::uint32_t length) {
    const char* first = block->bytes() + start;
    const Patch patch = readPatch(first + length + 1);
    return {first, static_cast<std::size_t>(patch.bytes + patch.length - first)};
}

}  // namespace

FoldedText FoldedText::of(const std::optional<std::string>& text) {
    return text ? FoldedText(std::string_view(*text)) : FoldedText();
}

FoldedText::FoldedText(std::string_view text) {
    thread_local Encoding encoding;
    encode(text, encoding);
    std::string form;
    putVarint(form, (encoding.patch.size() << 1) | (encoding.verbatim ? 1 : 0));
    const std::size_t count = encoding.folded.size() + 1 + form.size() + encoding.patch.size();
    const auto [block, offset] = place(count);
    char* at = block->bytes() + offset;
    at = std::copy(encoding.folded.begin(), encoding.folded.end(), at);
    *at++ = '\0';
    at = std::copy(form.begin(), form.end(), at);
    std::copy(encoding.patch.begin(), encoding.patch.end(), at);
    _block = block;
    _foldedStart = static_cast<std::uint32_t>(offset);
    _foldedLength = static_cast<std::uint32_t>(encoding.folded.size());
    // A thread that once stored a huge text need not keep room for another.
    if (encoding.folded.capacity() > kOwnBlockBytes) encoding = Encoding();
}

FoldedText::FoldedText(const FoldedText& other)
    : _block(other._block), _foldedStart(other._foldedStart), _foldedLength(other._foldedLength) {
    if (_block) _block->retain();
}

FoldedText::FoldedText(FoldedText&& other) noexcept
    : _block(std::exchange(other._block, nullptr)),
      _foldedStart(std::exchange(other._foldedStart, 0)),
      _foldedLength(std::exchange(other._foldedLength, 0)) {}

FoldedText& FoldedText::operator=(FoldedText other) noexcept {
    std::swap(_block, other._block);
    std::swap(_foldedStart, other._foldedStart);
    std::swap(_foldedLength, other._foldedLength);
    return *this;
}

FoldedText::~FoldedText() {
    if (_block) _block->release();
}

std::optional<std::string> FoldedText::original() const {
    if (!_block) return std::nullopt;
    const char* const folded = _block->bytes() + _foldedStart;
    const Patch patch = readPatch(folded + _foldedLength + 1);
    if (patch.verbatim) return std::string(patch.bytes, patch.length);
    std::string text;
    text.reserve(_foldedLength + patch.length);
    const char* from = folded;
    const char* change = patch.bytes;
    const char* const changesEnd = patch.bytes + patch.length;
    while (change < changesEnd) {
        const std::size_t kept = getVarint(change);
        text.append(from, kept);
        from += kept;
        const auto lengths = static_cast<unsigned char>(*change++);
        const std::size_t originalLength = lengths & 0x0F;
        text.append(change, originalLength);
        change += originalLength;
        from += lengths >> 4;
    }
    text.append(from, static_cast<std::size_t>(folded + _foldedLength - from));
    return text;
}

std::string_view FoldedText::folded() const {
    if (!_block) return {};
    return {_block->bytes() + _foldedStart, _foldedLength};
}

std::string_view FoldedText::blockBytes(const FoldedTextBlock* block, std::size_t from,
                                        std::size_t to) {
    return {block->bytes() + from, to - from};
}

bool operator==(const FoldedText& a, const FoldedText& b) {
    if (a._block == b._block && a._foldedStart == b._foldedStart) return true;
    if (!a._block || !b._block || a._foldedLength != b._foldedLength) return false;
    // The stored form is a function of the text: equal texts are stored byte for byte alike.
    return stored(a._block, a._foldedStart, a._foldedLength) ==
           stored(b._block, b._foldedStart, b._foldedLength);
}

}  // namespace talvora
