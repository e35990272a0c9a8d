// A start whose store cannot be opened: the root view is not shown, a window says which folder
// and why, and closing it ends the program with a code that is not 0. Its own process: the
// boxes and the platform's folders are the process's.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/startup/start_app_wrapper.h"
#include "core/locator.h"
#include "store/box/box_store.h"
#include "store/settings/settings_storage.h"
#include "test_support.h"

namespace talvora {
namespace {

namespace fs = std::filesystem;

// A documents folder in a temporary home, set up by `prepare` before the start.
struct Case {
    const char* name;
    std::function<void(const fs::path& documents)> prepare;
    StartFailure::Kind kind;
    const char* reason;  // a part of it; the system's words
};

struct Outcome {
    bool rootShown = false;
    std::optional<StartFailure> failure;
    std::function<void()> close;
    std::optional<int> exitCode;
};

Outcome startIn(const QTemporaryDir& home) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    BuildSettings settings = BuildSettings::fromBuild();
    settings.apiBaseUrl = "http://127.0.0.1:9/";
    settings.updateFeedUrl = "http://127.0.0.1:9";
    ServiceLocator registry("nix");

    Outcome outcome;
    StartUpViews views{.showRootView = [&outcome] { outcome.rootShown = true; },
                       .showStartFailure =
                           [&outcome](const StartFailure& failure, std::function<void()> closed) {
                               outcome.failure = failure;
                               outcome.close = std::move(closed);
                           }};
    test::LogCapture log;
    test::await(
        startUp(registry, settings, views, [&outcome](int code) { outcome.exitCode = code; }),
        30000);
    return outcome;
}

bool canWriteIn(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    const bool written = std::ofstream(probe).good();
    fs::remove(probe);
    return written;
}

TEST(StartupFailureTest, AStoreThatCannotBeOpenedIsShownWithItsFolderAndEndsTheProgramWhenClosed) {
    box::BoxStore holder;  // another running program
    const Case cases[] = {
        {"documents is a file",
         [](const fs::path& documents) { std::ofstream(documents) << "not a folder"; },
         StartFailure::Kind::storeUnavailable, "Not a directory"},
        {"read-only documents",
         [](const fs::path& documents) {
             fs::create_directories(documents);
             fs::permissions(documents, fs::perms::owner_read | fs::perms::owner_exec);
         },
         StartFailure::Kind::storeUnavailable, "Permission denied"},
        {"a box held by a live process",
         [&holder](const fs::path& documents) {
             holder.init(documents);
             holder.openBox(SettingsStorage::kBoxName);
         },
         StartFailure::Kind::storeInUse, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const fs::path documents = fs::path(home.path().toStdString()) / "Documents";
        c.prepare(documents);
        if (c.kind == StartFailure::Kind::storeUnavailable && fs::is_directory(documents) &&
            canWriteIn(documents)) {
            // A superuser writes anyway; the end-to-end test runs this case as nobody.
            fs::permissions(documents, fs::perms::owner_all);
            continue;
        }

        Outcome outcome = startIn(home);
        fs::permissions(documents, fs::perms::owner_all, fs::perm_options::add);

        EXPECT_FALSE(outcome.rootShown);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->kind, c.kind);
        EXPECT_EQ(outcome.failure->folder, documents.string());
        EXPECT_NE(outcome.failure->reason.find(c.reason), std::string::npos)
            << outcome.failure->reason;
        EXPECT_FALSE(outcome.exitCode.has_value());  // the window stays until it is closed
        outcome.close();
        EXPECT_EQ(outcome.exitCode, kStartFailureExitCode);
        EXPECT_NE(kStartFailureExitCode, 0);
    }
}

TEST(StartupFailureTest, AnyOtherFailureIsDescribedByItsText) {
    const auto failure = std::make_exception_ptr(std::runtime_error("window service refused"));
    EXPECT_EQ(describeStartFailure(failure, "/home/operator/Documents"),
              (StartFailure{StartFailure::Kind::other, "", "window service refused"}));
}

}  // namespace
}  // namespace talvora
