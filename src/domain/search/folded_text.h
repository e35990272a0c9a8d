#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/field_table.h"

namespace talvora {

class FoldedTextBlock;

// A text kept once, in the form the search scans: its full Unicode lower case, in blocks of
// about half a megabyte shared by every text made on the same thread, with the few changes that
// give the original back (mostly the capitals). Records, the tree, the search sequence and the
// search index all hold the same bytes; the original is rebuilt when asked for, which is rare
// (what is shown, copied or stored).
//
// Immutable and cheap to copy (a counted reference). Equal when the original texts are.
class FoldedText {
public:
    // Absent.
    FoldedText() = default;
    explicit FoldedText(std::string_view text);
    // Absent when `text` is.
    static FoldedText of(const std::optional<std::string>& text);
    FoldedText(const FoldedText& other);
    FoldedText(FoldedText&& other) noexcept;
    FoldedText& operator=(FoldedText other) noexcept;
    ~FoldedText();

    bool present() const { return _block != nullptr; }
    std::optional<std::string> original() const;
    // The lower-cased bytes; empty when absent. A NUL byte follows them in the block.
    std::string_view folded() const;

    // Where the folded bytes sit in their block (null when absent), known without reading the
    // block. Texts of a block lie in the order they were made, each followed by a NUL and what
    // gives its original back, so a scan of a run of them reads the block from one start to one
    // end and the bytes between two texts belong to neither.
    const FoldedTextBlock* block() const { return _block; }
    std::uint32_t foldedStart() const { return _foldedStart; }
    std::uint32_t foldedEnd() const { return _foldedStart + _foldedLength; }
    // Bytes [from, to) of a block that holds texts.
    static std::string_view blockBytes(const FoldedTextBlock* block, std::size_t from,
                                       std::size_t to);

    friend bool operator==(const FoldedText& a, const FoldedText& b);

private:
    FoldedTextBlock* _block = nullptr;
    std::uint32_t _foldedStart = 0;
    std::uint32_t _foldedLength = 0;
};

namespace fields {
// A record member that is a FoldedText reads and writes as an optional text.
template <>
struct Stored<FoldedText> {
    using Value = std::optional<std::string>;
    static Value get(const FoldedText& member) { return member.original(); }
    static void set(FoldedText& member, const Value& value) { member = FoldedText::of(value); }
};
}  // namespace fields

}  // namespace talvora
