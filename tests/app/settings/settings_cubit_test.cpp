/*
 * Checks how the settings cubit loads, changes and keeps language, theme and start at login, using
 * a real box store in a temporary folder with a recording tray and a fake autostart. A cubit reads
 * its record when it is made and then starts the tray, or hands a failure to the global handler,
 * so a test must store records and clear the recorded calls before making one. A restart is played
 * by closing the boxes and opening them again from the same folder.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/recording_tray.h"
#include "app/settings/settings_cubit.h"
#include "core/failure_handler.h"
#include "platform/desktop/fakes/fake_autostart.h"
#include "store/box/box_store.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::RecordingTray;

// A settings box in a temporary folder, opened the way start-up opens it.
class SettingsCubitTest : public ::testing::Test {
protected:
    SettingsCubitTest() : _registry("nix") {
        _registry.registerSingleton<ISystemTray>([this] { return _tray; });
        // The handler is global, so failures raised inside the cubit's own tasks arrive here
        // instead of at the call that caused them.
        setGlobalFailureHandler([this](std::exception_ptr failure) { _failures.push_back(failure); });
        _open();
    }
    // The handler holds this fixture's pointer. Left installed, a failure in a later test would
    // write into a destroyed object.
    ~SettingsCubitTest() override { setGlobalFailureHandler({}); }

    void _open() {
        _boxes = std::make_unique<box::BoxStore>();
        // Set before init() so that messages from opening the store are swallowed as well.
        _boxes->setMessageSink([](const std::string&) {});
        _boxes->init(_folder.path().toStdString());
        _storage = std::make_shared<SettingsStorage>(*_boxes);
        test::await(_storage->init());
    }

    // As after a restart: the boxes are read again from the folder.
    void _restart() {
        // The old store must let go of the folder before a new one opens it. Tests close their
        // cubit first, since it still holds the storage built over the old store.
        _boxes->closeAll();
        _open();
        _tray->calls.clear();
    }

    std::unique_ptr<SettingsCubit> _makeCubit() {
        auto cubit = std::make_unique<SettingsCubit>(_storage, _registry);
        // Loading ends in one of two ways, a tray call or a failure, and either ends the wait.
        // Both lists must be empty beforehand, or the wait ends at once with the cubit still
        // unloaded.
        EXPECT_TRUE(test::spinUntil([&] { return !_tray->calls.empty() || !_failures.empty(); }));
        return cubit;
    }

    // Null means that no record was ever written, which tests use to tell untouched storage from
    // stored defaults. The box and the key inside it share one name.
    const box::Value* _stored() const {
        return _boxes->box(SettingsStorage::kBoxName)->get(std::string(SettingsStorage::kBoxName));
    }

    void _store(box::Value::Map map) {
        // Replaces the whole record, so members from an earlier case do not leak into the next.
        _boxes->box(SettingsStorage::kBoxName)->put(std::string(SettingsStorage::kBoxName), box::Value(std::move(map)));
    }

    // Declared first and so destroyed last: the folder is removed only after the store working in
    // it is gone.
    QTemporaryDir _folder;
    ServiceLocator _registry;
    std::shared_ptr<RecordingTray> _tray = std::make_shared<RecordingTray>();
    std::vector<std::exception_ptr> _failures;
    std::unique_ptr<box::BoxStore> _boxes;
    std::shared_ptr<SettingsStorage> _storage;
};

TEST_F(SettingsCubitTest, FirstStartIsEnglishAndLightAndWritesNothing) {
    auto cubit = _makeCubit();

    EXPECT_EQ(cubit->state(), Settings(LanguageLocale("en"), ThemeMode::light));
    EXPECT_EQ(_tray->calls, std::vector<std::string>{"init en"});
    EXPECT_EQ(_stored(), nullptr);
    EXPECT_TRUE(_failures.empty());
}

TEST_F(SettingsCubitTest, LanguageChangeIsStoredAtOnceFollowedByTheTrayAndSurvivesARestart) {
    auto cubit = _makeCubit();
    std::vector<Settings> published;
    cubit->listen([&](const Settings& settings) { published.push_back(settings); });

    cubit->setLanguage("pt");

    EXPECT_EQ(cubit->state().locale().languageCode(), "pt");
    ASSERT_NE(_stored(), nullptr);
    // The whole map is compared, so the start-at-login members must be absent as long as nobody
    // has touched them.
    const box::Value::Map expected{{box::Value("locale"), box::Value("pt")},
                                   {box::Value("themeMode"), box::Value("light")}};
    EXPECT_EQ(_stored()->asMap(), expected);
    // State and record are already new when setLanguage() returns, but the tray is told only once
    // the loop runs.
    EXPECT_EQ(_tray->calls, std::vector<std::string>{"init en"});  // the menu follows later
    ASSERT_TRUE(test::spinUntil([&] { return _tray->calls.size() == 2; }));
    EXPECT_EQ(_tray->calls.back(), "updateMenu pt");
    EXPECT_EQ(published, std::vector<Settings>{Settings(LanguageLocale("pt"), ThemeMode::light)});

    cubit->close();
    _restart();
    auto restarted = _makeCubit();
    EXPECT_EQ(restarted->state(), Settings(LanguageLocale("pt"), ThemeMode::light));
    // The tray starts directly in the stored language; an "init en" followed by an update would
    // fail here.
    EXPECT_EQ(_tray->calls, std::vector<std::string>{"init pt"});
}

TEST_F(SettingsCubitTest, NoLanguageCodeChangesNothing) {
    auto cubit = _makeCubit();
    cubit->setLanguage(std::nullopt);
    test::drainEvents();
    EXPECT_EQ(cubit->state().locale().languageCode(), "en");
    EXPECT_EQ(_stored(), nullptr);
}

TEST_F(SettingsCubitTest, StoredRecordsWithMissingMembersTakeTheDefaults) {
    struct Case {
        box::Value::Map stored;
        Settings expected;
    };
    // The third record has the locale key with an empty value, which must count the same as a
    // missing key and give "en".
    const std::vector<Case> cases = {
        {{{box::Value("locale"), box::Value("ru")}}, Settings(LanguageLocale("ru"), ThemeMode::light)},
        {{{box::Value("themeMode"), box::Value("dark")}}, Settings(LanguageLocale("en"), ThemeMode::dark)},
        {{{box::Value("locale"), box::Value()}, {box::Value("themeMode"), box::Value("system")}},
         Settings(LanguageLocale("en"), ThemeMode::system)},
    };
    for (const Case& c : cases) {
        _store(c.stored);
        // Without this the call left by the previous case would end the wait in _makeCubit() too
        // early.
        _tray->calls.clear();
        auto cubit = _makeCubit();
        EXPECT_EQ(cubit->state(), c.expected) << c.expected.toString();
        EXPECT_EQ(_tray->calls, std::vector<std::string>{"init " + c.expected.locale().languageCode()});
    }
    EXPECT_TRUE(_failures.empty());
}

TEST_F(SettingsCubitTest, UnreadableRecordKeepsTheDefaultAndReachesTheFailureHandler) {
    struct Case {
        box::Value::Map stored;
        std::string named;  // what the failure's text must name
    };
    // "sepia" is not a known theme, and the failure must name "dark", one of the accepted values.
    // In the second record the locale is a number, and the failure must name the member.
    const std::vector<Case> cases = {
        {{{box::Value("locale"), box::Value("pt")}, {box::Value("themeMode"), box::Value("sepia")}}, "dark"},
        {{{box::Value("locale"), box::Value(5)}}, "locale"},
    };
    for (const Case& c : cases) {
        _store(c.stored);
        _failures.clear();
        _tray->calls.clear();
        auto cubit = _makeCubit();
        test::drainEvents();

        ASSERT_EQ(_failures.size(), 1u) << c.named;
        // The first record has a readable "pt", yet the state equals the plain defaults: a record
        // is taken as a whole or not at all.
        EXPECT_EQ(cubit->state(), Settings());
        EXPECT_TRUE(_tray->calls.empty());
        try {
            std::rethrow_exception(_failures.front());
        } catch (const std::exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.named), std::string::npos) << failure.what();
        }
    }
}

TEST_F(SettingsCubitTest, WorksWithoutATray) {
    ServiceLocator bare("nix");
    // Built directly, because _makeCubit() waits for a tray call or a failure and neither comes
    // here.
    SettingsCubit cubit(_storage, bare);
    test::drainEvents();
    cubit.setLanguage("ru");
    EXPECT_EQ(cubit.state().locale().languageCode(), "ru");
    EXPECT_TRUE(_failures.empty());
}

class StartAtLoginTest : public SettingsCubitTest {
protected:
    StartAtLoginTest() {
        _registry.registerSingleton<IAutostart>([this] { return _autostart; });
    }
    // False covers three cases: no record, no such key, or a value other than true. A false result
    // therefore does not prove that the flag was written.
    bool _storedFlag(const char* key) const {
        if (_stored() == nullptr) return false;
        for (const auto& [name, value] : _stored()->asMap()) {
            if (name == box::Value(key)) return value == box::Value(true);
        }
        return false;
    }
    std::shared_ptr<FakeAutostart> _autostart = std::make_shared<FakeAutostart>();
};

TEST_F(StartAtLoginTest, OffByDefaultTurnedOnItIsWrittenStoredAndRenewedAtTheNextStart) {
    auto cubit = _makeCubit();
    EXPECT_TRUE(cubit->canStartAtLogin());
    EXPECT_FALSE(cubit->state().startAtLogin());
    EXPECT_EQ(_autostart->writes, 0);

    cubit->setStartAtLogin(true);
    EXPECT_TRUE(_autostart->enabled);
    EXPECT_TRUE(cubit->state().startAtLogin());
    // Turning it on also marks the offer as made, and that mark survives turning it off again
    // further down.
    EXPECT_TRUE(cubit->state().startAtLoginOffered());
    EXPECT_TRUE(_storedFlag("startAtLogin"));

    cubit->close();
    _restart();
    // Reset so that the count covers only what the new cubit writes while loading.
    _autostart->writes = 0;
    auto restarted = _makeCubit();
    EXPECT_TRUE(restarted->state().startAtLogin());
    // The entry is written again, for a program that may have moved.
    EXPECT_EQ(_autostart->writes, 1);

    restarted->setStartAtLogin(false);
    EXPECT_FALSE(_autostart->enabled);
    EXPECT_FALSE(_storedFlag("startAtLogin"));
    EXPECT_TRUE(_storedFlag("startAtLoginOffered"));
    EXPECT_TRUE(_failures.empty());
}

TEST_F(StartAtLoginTest, DecliningTheOfferIsKeptAndWritesNoEntry) {
    auto cubit = _makeCubit();
    cubit->declineStartAtLogin();
    EXPECT_TRUE(cubit->state().startAtLoginOffered());
    EXPECT_FALSE(cubit->state().startAtLogin());
    EXPECT_EQ(_autostart->writes, 0);
    cubit->close();
    _restart();
    EXPECT_TRUE(_makeCubit()->state().startAtLoginOffered());
    EXPECT_EQ(_autostart->writes, 0);
}

TEST_F(StartAtLoginTest, ARefusedWriteChangesNothingAndIsReported) {
    auto cubit = _makeCubit();
    _autostart->refuse = true;
    cubit->setStartAtLogin(true);
    // The entry is written before anything else is changed, so a refusal leaves the state, the
    // offer mark and the record as they were.
    EXPECT_FALSE(cubit->state().startAtLogin());
    EXPECT_FALSE(cubit->state().startAtLoginOffered());
    EXPECT_EQ(_stored(), nullptr);
    EXPECT_EQ(_failures.size(), 1u);
}

TEST_F(SettingsCubitTest, WithoutALoginStartThereIsNothingToTurnOn) {
    auto cubit = _makeCubit();
    // No IAutostart is registered in this fixture, and the cubit takes that to mean the feature is
    // not available.
    EXPECT_FALSE(cubit->canStartAtLogin());
    cubit->setStartAtLogin(true);
    EXPECT_FALSE(cubit->state().startAtLogin());
    EXPECT_EQ(_stored(), nullptr);
}

}  // namespace
}  // namespace talvora
