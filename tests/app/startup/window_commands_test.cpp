/*
 * Checks applyWindowCommand at both stages of a start. With a window attached a command becomes
 * one show or minimize call on it; before that, it only settles whether the window shows when
 * ready. The command finds the fake window manager through the registry, and the test reads the
 * results from that same object.
 */
#include "app/startup/window_commands.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "core/locator.h"
#include "services/desktop/desktop_fakes.h"

namespace talvora {
namespace {

struct CommandCase {
    const char* name;
    bool shown;
    InstanceCommand command;
    const char* call;  // what the window is asked to do
};

class WindowCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        registry.registerSingleton<IWindowManager>([this] { return windows; });
    }
    ServiceLocator registry{"nix"};
    std::shared_ptr<test::FakeWindowManager> windows = std::make_shared<test::FakeWindowManager>();
    QWidget root;
};

class WindowCommandsOnTheWindow : public WindowCommandsTest,
                                  public testing::WithParamInterface<CommandCase> {};

TEST_P(WindowCommandsOnTheWindow, ShowOrSendAway) {
    windows->attachWindow(&root);
    if (GetParam().shown) windows->fakeWindow->show();
    // A show() made while preparing would be recorded too. The list is compared as a whole, so
    // just the one call caused by the command may remain.
    windows->fakeWindow->clearCalls();
    applyWindowCommand(registry, GetParam().command);
    EXPECT_EQ(windows->fakeWindow->calls(), std::vector<std::string>{GetParam().call});
}

// Only toggle depends on whether the window is shown: show is passed on even to a shown window,
// and hide minimizes it.
INSTANTIATE_TEST_SUITE_P(
    Commands, WindowCommandsOnTheWindow,
    testing::Values(CommandCase{"startWhenHidden", false, InstanceCommand::start, "show"},
                    CommandCase{"showWhenShown", true, InstanceCommand::show, "show"},
                    CommandCase{"toggleWhenHidden", false, InstanceCommand::toggle, "show"},
                    CommandCase{"toggleWhenShown", true, InstanceCommand::toggle, "minimize"},
                    CommandCase{"hideWhenShown", true, InstanceCommand::hide, "minimize"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(WindowCommandsTest, BeforeTheWindowExistsTheyDecideWhetherItShowsWhenReady) {
    applyWindowCommand(registry, InstanceCommand::hide);
    EXPECT_FALSE(windows->showWhenReady());
    // Each toggle flips what the step before left: hide gives false, then toggle true, toggle
    // false, and start sets true. The steps cannot be reordered without changing the expected
    // values.
    applyWindowCommand(registry, InstanceCommand::toggle);
    EXPECT_TRUE(windows->showWhenReady());
    applyWindowCommand(registry, InstanceCommand::toggle);
    EXPECT_FALSE(windows->showWhenReady());
    applyWindowCommand(registry, InstanceCommand::start);
    EXPECT_TRUE(windows->showWhenReady());
    // No window was attached, so none of the four commands may have reached one.
    EXPECT_TRUE(windows->fakeWindow->calls().empty());
}

}  // namespace
}  // namespace talvora
