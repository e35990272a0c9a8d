/*
 * Exercises the registry with small interfaces and counted builders. Rows for several systems are
 * registered for one environment at a time, and the counter shows that a singleton is built on
 * registration and that rows for other systems are skipped unbuilt. The other tests cover
 * factories against singletons, the error of a failed lookup and singletons whose setup is a
 * coroutine.
 */
#include <gtest/gtest.h>

#include "core/async.h"
#include "core/locator.h"

#include "test_support.h"

namespace talvora {
namespace {

struct IWindowManager {
    virtual ~IWindowManager() = default;
    virtual std::string system() const = 0;
};
struct IKeyEventManager {
    virtual ~IKeyEventManager() = default;
    virtual std::string system() const = 0;
};
// One template implements both interfaces; the name it returns from system tells which row the
// registry kept.
template <typename Interface>
struct For : Interface {
    explicit For(std::string name) : name(std::move(name)) {}
    std::string system() const override { return name; }
    std::string name;
};

// The per-system rows of the registration table, in their order.
void registerDesktopRows(ServiceLocator& registry, int& built) {
    auto window = [&](std::string system) {
        // The system name is copied into the builder because the parameter ends with this call.
        // The counter is held by reference, so all builders add to the caller's one count.
        return [&built, system] {
            ++built;
            return std::shared_ptr<IWindowManager>(std::make_shared<For<IWindowManager>>(system));
        };
    };
    auto keys = [&](std::string system) {
        return [&built, system] {
            ++built;
            return std::shared_ptr<IKeyEventManager>(
                std::make_shared<For<IKeyEventManager>>(system));
        };
    };
    // The window and key rows are mixed on purpose of the table's order, and web has a window row
    // but no key row.
    registry.registerSingleton<IWindowManager>(window("mac"), {"mac"});
    registry.registerSingleton<IWindowManager>(window("win"), {"win"});
    registry.registerSingleton<IKeyEventManager>(keys("mac"), {"mac"});
    registry.registerSingleton<IKeyEventManager>(keys("nix"), {"nix"});
    registry.registerSingleton<IKeyEventManager>(keys("win"), {"win"});
    registry.registerSingleton<IWindowManager>(window("nix"), {"nix"});
    registry.registerSingleton<IWindowManager>(window("web"), {"web"});
}

TEST(ServiceLocator, EnvironmentFilterKeepsExactlyOnePerSystemRow) {
    struct Case {
        std::string environment;
        std::string window;  // empty: not registered
        std::string keys;
    };
    // An empty name means that the lookup must find nothing: web keeps only its window, while ios
    // and android match no row.
    const Case cases[] = {
        {"win", "win", "win"}, {"mac", "mac", "mac"}, {"nix", "nix", "nix"},
        {"web", "web", ""},    {"ios", "", ""},       {"android", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        ServiceLocator registry(c.environment);
        int built = 0;
        registerDesktopRows(registry, built);
        // Checked before the first get, so the count comes from registration alone: 1 + 1 = 2 for
        // nix, 1 + 0 = 1 for web and 0 for ios.
        EXPECT_EQ(built, int(!c.window.empty()) + int(!c.keys.empty()))
            << "skipped rows must not even be built";
        EXPECT_EQ(registry.isRegistered<IWindowManager>(), !c.window.empty());
        EXPECT_EQ(registry.isRegistered<IKeyEventManager>(), !c.keys.empty());
        if (!c.window.empty()) {
            EXPECT_EQ(registry.get<IWindowManager>()->system(), c.window);
        }
        if (!c.keys.empty()) {
            EXPECT_EQ(registry.get<IKeyEventManager>()->system(), c.keys);
        }
    }
}

TEST(ServiceLocator, FactoryGivesNewInstancesSingletonTheSame) {
    ServiceLocator registry("nix");
    registry.registerFactory<std::string>([] { return std::make_shared<std::string>("cubit"); });
    registry.registerSingleton<int>([] { return std::make_shared<int>(7); }, kAllEnvironments);
    // These compare pointers and not contents: the two strings are equal, yet they must be
    // separate objects, while both int lookups must give one object.
    EXPECT_NE(registry.get<std::string>(), registry.get<std::string>());
    EXPECT_EQ(registry.get<int>(), registry.get<int>());
}

TEST(ServiceLocator, UnregisteredLookupNamesTheType) {
    ServiceLocator registry("win");
    try {
        registry.get<IWindowManager>();
        FAIL() << "expected an error";
    } catch (const UnregisteredServiceError& error) {
        EXPECT_NE(std::string(error.what()).find("IWindowManager"), std::string::npos);
    }
}

TEST(ServiceLocator, AsyncSingletonIsRegisteredOnlyAfterItsInit) {
    ServiceLocator registry("win");
    bool initDone = false;
    // The coroutine uses the closure's captures after its wait, so the closure has a name and
    // outlives the await below.
    auto build = [&]() -> QCoro::Task<std::shared_ptr<double>> {
        auto instance = std::make_shared<double>(1.5);
        co_await delay(std::chrono::milliseconds(20));  // its init
        initDone = true;
        co_return instance;
    };
    auto registration = registry.registerSingletonAsync<double>(build, kAllEnvironments);
    // The build is still inside its 20 ms wait, so the type must not be visible yet.
    EXPECT_FALSE(registry.isRegistered<double>());
    test::await(std::move(registration));
    EXPECT_TRUE(initDone);
    ASSERT_TRUE(registry.isRegistered<double>());
    EXPECT_EQ(*registry.get<double>(), 1.5);
}

}  // namespace
}  // namespace talvora
