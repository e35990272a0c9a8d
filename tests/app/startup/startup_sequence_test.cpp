#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ai/gpt_cubit.h"
#include "app/settings/settings_cubit.h"
#include "app/startup/assistant_controller.h"
#include "core/first_frame.h"
#include "core/locator.h"
#include "services/ai/bots_repository.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/window_manager/i_window_manager.h"
#include "services/navigation/navigation_service.h"
#include "test_support.h"

namespace talvora {
namespace {

// The start-up's own lines, in the order they must come; other diagnostics may sit between.
const std::vector<std::string> kSequence = {
    "Start initializing DB",
    "DB initialized",
    "Configuring dependencies:",
    "Initialize authorization stores",
    "Is auth store registered = true",
    "Is authFields store registered = true",
    "Is auth repository registered = true",
    "Initialize data stores",
    "Initialize updater service",
    "Is update service registered = true",
    "Initialize window service",
    "Initialize key events service",
    "Dependencies configured, running app...",
};

std::vector<std::string> sequenceLines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const auto& line : lines) {
        for (const auto& expected : kSequence) {
            if (line.find(expected) != std::string::npos) found.push_back(expected);
        }
    }
    return found;
}

// A whole start of a desktop build, with the documents folder in a temporary home, up to the
// window's first frame: the global keys and the tray are set up only after it (here both say
// they are unavailable, with no display and the offscreen platform).
TEST(StartupSequenceTest, NormalStartLogsTheThirteenLinesInOrderAndFillsTheRegistry) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("DISPLAY", "");
    qunsetenv("WAYLAND_DISPLAY");
    FirstFrame::expect();

    BuildSettings settings = BuildSettings::fromBuild();
    settings.apiBaseUrl = "http://127.0.0.1:9/";
    settings.updateFeedUrl = "http://127.0.0.1:9";
    ServiceLocator registry("nix");
    AssistantController controller(registry, settings);

    test::LogCapture log;
    test::await(controller.init(), 30000);

    EXPECT_EQ(sequenceLines(log.lines()), kSequence) << log.joined();
    const auto settingsCubit = registry.get<SettingsCubit>();  // its start sets the tray up
    test::drainEvents();
    EXPECT_FALSE(log.contains("Global keys are unavailable")) << log.joined();
    EXPECT_FALSE(log.contains("System tray is not available")) << log.joined();
    FirstFrame::shown();
    test::drainEvents();
    EXPECT_TRUE(log.contains("Global keys are unavailable")) << log.joined();
    EXPECT_TRUE(log.contains("System tray is not available")) << log.joined();
    settingsCubit->close();

    // Singletons are shared, the two holders' factories make a new one at every lookup.
    EXPECT_EQ(registry.get<BotsRepository>(), registry.get<BotsRepository>());
    EXPECT_EQ(registry.get<NavigationService>(), registry.get<NavigationService>());
    EXPECT_TRUE(registry.isRegistered<IWindowManager>());
    EXPECT_TRUE(registry.isRegistered<IKeyEventManager>());
    const auto first = registry.get<GPTCubit>();
    const auto second = registry.get<GPTCubit>();
    EXPECT_NE(first, second);
    const auto settingsA = registry.get<SettingsCubit>();
    const auto settingsB = registry.get<SettingsCubit>();
    EXPECT_NE(settingsA, settingsB);
    for (const auto& holder : {first, second}) holder->close();
    for (const auto& holder : {settingsA, settingsB}) holder->close();
    test::drainEvents();
}

}  // namespace
}  // namespace talvora
