/*
 * Checks that a paste goes back into the window that had the focus before the assistant came up,
 * and into no other. Each table row sets up a fake desktop, lets PasteBack remember the source,
 * takes the focus away and then asks for the paste. PasteBack requests the focus and polls until
 * the source has it or the limit passes, and reports the result through its finished signal. The
 * order matters: the source must be remembered while it still has the focus.
 */
#include "services/desktop/paste_back/paste_back.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;

constexpr ForeignWindow kSource = 7;
constexpr ForeignWindow kOther = 9;

// A desktop whose window manager hands the focus on after a few looks, to the window asked
// for or to another one.
class FakePasteKeys final : public IPasteKeys {
public:
    bool canSend = true;
    std::set<ForeignWindow> windows{kSource, kOther};
    std::optional<ForeignWindow> active = kSource;
    std::optional<ForeignWindow> focusGoesTo;  // after activate(); none: the focus stays
    int looksBeforeFocus = 2;
    std::vector<ForeignWindow> activated;
    std::vector<std::optional<ForeignWindow>> pastedInto;

    bool available() const override { return canSend; }
    std::optional<ForeignWindow> activeWindow() const override {
        // Looks are counted only once activate() was called and a target is set. With
        // looksBeforeFocus 2, looks one and two still return the old value and the third returns
        // focusGoesTo.
        if (!activated.empty() && focusGoesTo && ++_looks > looksBeforeFocus) return focusGoesTo;
        return active;
    }
    bool exists(ForeignWindow window) const override { return windows.count(window) > 0; }
    void activate(ForeignWindow window) override { activated.push_back(window); }
    // Records which window has the focus at the moment of sending, so a paste sent too early shows
    // up as a wrong or empty entry.
    void sendPaste() override { pastedInto.push_back(activeWindow()); }

private:
    // Mutable because the const activeWindow() has to count its calls.
    mutable int _looks = 0;
};

TEST(PasteBack, PastesOnlyIntoTheWindowTheOperatorCameFromOnceItHasTheFocus) {
    const struct {
        const char* what;
        bool enabled;
        std::function<void(FakePasteKeys&)> before;  // before the window comes up
        std::function<void(FakePasteKeys&)> after;   // while it is up
        bool asked;                                  // the focus was asked for
        bool pasted;
    } cases[] = {
        {"the focus comes back: pasted", true, {}, {}, true, true},
        {"the setting is off", false, {}, {}, false, false},
        {"the window was closed meanwhile",
         true,
         {},
         [](auto& keys) { keys.windows.erase(kSource); },
         false,
         false},
        {"the focus never comes",
         true,
         {},
         [](auto& keys) { keys.focusGoesTo.reset(); },
         true,
         false},
        {"another window takes the focus",
         true,
         {},
         [](auto& keys) { keys.focusGoesTo = kOther; },
         true,
         false},
        {"no keys can be sent (a Wayland session)",
         true,
         [](auto& keys) { keys.canSend = false; },
         {},
         false,
         false},
        {"no window had the focus",
         true,
         [](auto& keys) { keys.active.reset(); },
         {},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto keys = std::make_shared<FakePasteKeys>();
        // The focus comes back by default; the rows that need another ending change this in their
        // after step.
        keys->focusGoesTo = kSource;
        // Short times keep the table quick: two fruitless looks at 1 ms fit well into 40 ms, and a
        // focus that never comes ends at the limit.
        PasteBack paste(keys, {.poll = 1ms, .limit = 40ms});
        paste.setEnabled(c.enabled);
        std::optional<bool> finished;
        QObject::connect(&paste, &PasteBack::finished, [&](bool pasted) { finished = pasted; });
        if (c.before) c.before(*keys);
        paste.rememberSource();
        // Has to follow rememberSource(), which would otherwise find no window. Left at 7, the
        // focus would seem to be back at the first look.
        keys->active = std::nullopt;  // the assistant has the focus now
        if (c.after) c.after(*keys);

        paste.pasteIntoSource();
        // With the setting off no signal is waited for, and value_or(false) below reads a missing
        // one as not pasted.
        if (c.enabled) {
            ASSERT_TRUE(test::spinUntil([&] { return finished.has_value(); }));
        }
        EXPECT_EQ(keys->activated,
                  c.asked ? std::vector<ForeignWindow>{kSource} : std::vector<ForeignWindow>{});
        EXPECT_EQ(finished.value_or(false), c.pasted);
        if (c.pasted) {
            EXPECT_EQ(keys->pastedInto, (std::vector<std::optional<ForeignWindow>>{kSource}));
        } else {
            EXPECT_TRUE(keys->pastedInto.empty());
        }
    }
}

}  // namespace
}  // namespace talvora
