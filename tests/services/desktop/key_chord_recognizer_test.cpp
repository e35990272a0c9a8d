/*
 * Feeds sequences of key codes into a KeyChordRecognizer and compares the action returned for each
 * key, and the last key code it holds afterwards. The rows show the rule: Left Shift and Space, in
 * either order, show the window only if they go down directly one after the other. Escape hides
 * it, and a release clears the remembered key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/desktop/key_event_manager/key_chord_recognizer.h"

namespace talvora {
namespace {

using Action = KeyChordRecognizer::Action;

struct KeyStep {
    int code;
    bool up;
};
KeyStep down(int code) { return {code, false}; }
KeyStep up(int code) { return {code, true}; }

constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kLeftShift = 160;
constexpr int kRightShift = 161;
constexpr int kShift = 16;
constexpr int kA = 65;

struct ChordCase {
    std::string name;
    std::vector<KeyStep> keys;
    // Compared as a whole list, so a row must give exactly as many actions as keys.
    std::vector<Action> expected;  // one per key
    int lastKeyCode;
};

class ChordTable : public testing::TestWithParam<ChordCase> {};

TEST_P(ChordTable, RecognisesOnlyTheUnbrokenChord) {
    const ChordCase& c = GetParam();
    // New for each row, so no key is remembered from another case.
    KeyChordRecognizer recognizer;
    std::vector<Action> actions;
    for (const auto& key : c.keys) actions.push_back(recognizer.handle(key.code, key.up));
    EXPECT_EQ(actions, c.expected);
    EXPECT_EQ(recognizer.lastKeyCode(), c.lastKeyCode);
}

constexpr auto N = Action::None;
constexpr auto S = Action::ShowWindow;
constexpr auto H = Action::HideWindow;

// A completed chord leaves 0 as the last key, so it cannot fire twice. In "KeyUpInBetween" the
// release sets 160 back to 0, so Space finds no partner and is itself remembered as 32. In
// "EscapeBreaksTheChord" Space finds 27 where it would need 160.
INSTANTIATE_TEST_SUITE_P(
    GlobalKeys, ChordTable,
    testing::Values(
        ChordCase{"ShiftThenSpace", {down(kLeftShift), down(kSpace)}, {N, S}, 0},
        ChordCase{"SpaceThenShift", {down(kSpace), down(kLeftShift)}, {N, S}, 0},
        ChordCase{"RightShiftTakesNoPart", {down(kRightShift), down(kSpace)}, {N, N}, kSpace},
        ChordCase{"GenericShiftTakesNoPart", {down(kShift), down(kSpace)}, {N, N}, kSpace},
        ChordCase{"KeyInBetween", {down(kLeftShift), down(kA), down(kSpace)}, {N, N, N}, kSpace},
        ChordCase{"KeyUpInBetween",
                  {down(kLeftShift), up(kLeftShift), down(kSpace)}, {N, N, N}, kSpace},
        // Held Left Shift repeats, then held Space repeats: one show, then Space becomes last.
        ChordCase{"AutoRepeatShowsOnce",
                  {down(kLeftShift), down(kLeftShift), down(kLeftShift), down(kSpace),
                   down(kSpace), down(kSpace)},
                  {N, N, N, S, N, N}, kSpace},
        ChordCase{"ChordAgainAfterReleasingBoth",
                  {down(kLeftShift), down(kSpace), up(kSpace), up(kLeftShift), down(kLeftShift),
                   down(kSpace)},
                  {N, S, N, N, N, S}, 0},
        ChordCase{"EscapeHidesAndBecomesLast", {down(kEscape)}, {H}, kEscape},
        ChordCase{"EscapeRepeatHidesAgain", {down(kEscape), down(kEscape)}, {H, H}, kEscape},
        ChordCase{"EscapeBreaksTheChord",
                  {down(kLeftShift), down(kEscape), down(kSpace)}, {N, H, N}, kSpace},
        ChordCase{"KeyUpOfAnyKeyResets", {down(kSpace), up(kA)}, {N, N}, 0}),
    [](const testing::TestParamInfo<ChordCase>& info) { return info.param.name; });

}  // namespace
}  // namespace talvora
