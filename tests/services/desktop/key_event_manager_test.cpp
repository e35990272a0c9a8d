/*
 * Drives the key event managers for Linux, Windows and macOS against fakes and checks which window
 * calls and log lines come out. The factories hand a fake key source or portal to the manager and
 * keep a raw pointer to it, so that a test can press keys or answer for the desktop after init().
 * A press travels through the manager to the fake window, whose recorded calls are then compared.
 * On Linux a constructor flag chooses between portal and key source, and a pointer that is still
 * null shows that its factory never ran.
 */
#include <gtest/gtest.h>

#include "core/failure.h"
#include "desktop_fakes.h"
#include "platform/desktop/fakes/fake_global_key_source.h"
#include "platform/desktop/fakes/fake_shortcut_portal.h"
#include "services/desktop/key_event_manager/key_event_manager_linux.h"
#include "services/desktop/key_event_manager/key_event_manager_macos.h"
#include "services/desktop/key_event_manager/key_event_manager_windows.h"
#include "test_support.h"

namespace talvora {
namespace {

class KeyEventManagerTest : public testing::Test {
protected:
    std::shared_ptr<IWindowManager> manager() { return windows; }

    std::shared_ptr<test::FakeWindowManager> windows = std::make_shared<test::FakeWindowManager>();
    // Bound to an object that windows owns, so it has to be declared after windows: members are
    // initialised in the order of their declaration.
    FakeAppWindow& window = *windows->fakeWindow;
    // Null until the factory runs. The unique_ptr goes to the caller, so this pointer does not
    // keep the source alive.
    FakeGlobalKeySource* source = nullptr;

    ChordKeyEventManager::SourceFactory factory(bool available = true) {
        return [this, available] {
            auto made = std::make_unique<FakeGlobalKeySource>(available);
            source = made.get();
            return made;
        };
    }
};

TEST_F(KeyEventManagerTest, ChordShowsTheWindowAndEscapeSendsItAway) {
    KeyEventManagerLinux keys(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(keys.init());

    // Neither key does anything to the window alone: 160 and 32 held together give the single
    // "show".
    source->down(160);
    source->down(32);
    test::drainEvents();
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"show"}));
    // The chord leaves the last key code at 0, whereas the lone 27 further down is recorded.
    EXPECT_EQ(keys.lastKeyCode(), 0);

    window.clearCalls();
    // Both chord keys are released first, so 27 arrives with nothing else held.
    source->up(32);
    source->up(160);
    source->down(27);
    test::drainEvents();
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"blur", "minimize"}));
    EXPECT_EQ(keys.lastKeyCode(), 27);
}

TEST_F(KeyEventManagerTest, WindowsHookFeedsTheSameRecogniserAndInstallsOnlyOnce) {
    KeyEventManagerWindows keys(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(keys.init());
    // The reverse order of the Linux test, 32 before 160: the chord counts whichever key goes down
    // first.
    source->down(32);
    source->down(160);
    test::drainEvents();
    EXPECT_EQ(window.count("show"), 1);

    // The listener is set: a second install is a failure, and the first keeps working.
    EXPECT_THROW(test::await(keys.init()), PlainFailure);
    // Neither chord key was released, so this also shows that 27 works while they are still held.
    source->down(27);
    test::drainEvents();
    EXPECT_EQ(window.count("minimize"), 1);
}

TEST_F(KeyEventManagerTest, WithoutGlobalKeysLogsOneLineAndStartsNormally) {
    test::LogCapture log;
    KeyEventManagerLinux keys(factory(false), test::lookupOf<IWindowManager>(windows));
    EXPECT_NO_THROW(test::await(keys.init()));
    // Exactly one line may appear, so the reason in brackets and the hint at the tray have to
    // share it.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("Global keys are unavailable (no keys here)"));
    EXPECT_TRUE(log.contains("tray"));
}

class FakeShortcuts final : public IGlobalShortcuts {
public:
    explicit FakeShortcuts(int refuseFrom = 99) : _refuseFrom(refuseFrom) {}
    void registerShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers,
                          std::function<void()> callback) override {
        // Counts what has been accepted so far. With refuseFrom 0 the very first call throws; with
        // 1 the first would be stored and the second refused; the default of 99 is far above the
        // two registrations expected here.
        if (static_cast<int>(registered.size()) >= _refuseFrom) throw PlainFailure("refused");
        registered.push_back({key, modifiers, std::move(callback)});
    }
    struct Entry {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> callback;
    };
    std::vector<Entry> registered;

private:
    int _refuseFrom;
};

TEST_F(KeyEventManagerTest, MacosRegistersEscapeAndShiftSpace) {
    auto shortcuts = std::make_shared<FakeShortcuts>();
    KeyEventManagerMacos keys(shortcuts, test::lookupOf<IWindowManager>(windows));
    test::await(keys.init());
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(shortcuts->registered.size(), 2u);
    EXPECT_EQ(shortcuts->registered[0].key, Qt::Key_Escape);
    EXPECT_EQ(shortcuts->registered[0].modifiers, Qt::NoModifier);
    EXPECT_EQ(shortcuts->registered[1].key, Qt::Key_Space);
    EXPECT_EQ(shortcuts->registered[1].modifiers, Qt::ShiftModifier);

    // The callbacks are run by hand in the reverse order of registration, and no events are
    // drained: the window calls have to be made before each callback returns.
    shortcuts->registered[1].callback();
    shortcuts->registered[0].callback();
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"show", "blur", "minimize"}));
}

TEST_F(KeyEventManagerTest, MacosRefusedRegistrationSkipsTheRestAndIsNoFailure) {
    // Refuses from the first registration on, so the list stays empty, and init() still has to end
    // without throwing.
    auto shortcuts = std::make_shared<FakeShortcuts>(0);
    KeyEventManagerMacos keys(shortcuts, test::lookupOf<IWindowManager>(windows));
    EXPECT_NO_THROW(test::await(keys.init()));
    EXPECT_TRUE(shortcuts->registered.empty());
}

class WaylandKeysTest : public KeyEventManagerTest {
protected:
    KeyEventManagerLinux::PortalFactory portalFactory() {
        return [this] {
            auto made = std::make_unique<FakeShortcutPortal>();
            portal = made.get();
            return made;
        };
    }
    // Set when the manager builds its portal. Staying null is the proof that the portal was not
    // asked.
    FakeShortcutPortal* portal = nullptr;
};

TEST_F(WaylandKeysTest, TheGrantedPortalShortcutShowsTheWindowAndTheX11SourceIsNotUsed) {
    KeyEventManagerLinux keys(factory(), test::lookupOf<IWindowManager>(windows), portalFactory(), true);
    test::LogCapture log;
    test::await(keys.init());
    EXPECT_EQ(source, nullptr);
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->shortcut.preferredTrigger, "SHIFT+space");

    // init() has already returned by now; the desktop's answer comes later and is played by the
    // test.
    portal->answer(IShortcutPortal::Outcome::granted);
    EXPECT_FALSE(keys.needsKeyBinding());
    portal->press();
    EXPECT_EQ(window.calls(), (std::vector<std::string>{"show"}));
    EXPECT_TRUE(log.contains("registered with the desktop portal"));
}

TEST_F(WaylandKeysTest, ARefusedOrMissingPortalAsksForAKeyBindingInOneLogLine) {
    for (const auto outcome : {IShortcutPortal::Outcome::refused, IShortcutPortal::Outcome::unavailable}) {
        // Each round builds a new manager, and its init() points portal at the new fake before the
        // round uses it.
        KeyEventManagerLinux keys(factory(), test::lookupOf<IWindowManager>(windows), portalFactory(), true);
        test::LogCapture log;
        test::await(keys.init());
        EXPECT_FALSE(keys.needsKeyBinding()) << "decided before the desktop answered";
        portal->answer(outcome, "no shortcuts here");
        EXPECT_TRUE(keys.needsKeyBinding());
        // One line has to carry both the portal's own reason and the command the operator can bind
        // to a key.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines().front().find("no shortcuts here"), std::string::npos);
        EXPECT_NE(log.lines().front().find("talvora-assistant --toggle"), std::string::npos);
    }
}

TEST_F(WaylandKeysTest, OnX11ThePortalIsNotAsked) {
    // The portal factory is supplied here too, so it is the final false alone that keeps the
    // portal from being built.
    KeyEventManagerLinux keys(factory(), test::lookupOf<IWindowManager>(windows), portalFactory(), false);
    test::await(keys.init());
    EXPECT_EQ(portal, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(keys.needsKeyBinding());
}

}  // namespace
}  // namespace talvora
