/*
 * Puts the settings screen and the start-at-login offer into a shown frame and works them as a
 * user would, over fakes of the session, library, updates and autostart. A fixture mounts the
 * view; the test then clicks a button or emits the picker's signal and spins the event loop until
 * the effect can be seen, since much of it arrives later through the state holders. What a test
 * registers in _registry goes in before mounting, because mounting builds the holders from that
 * registry.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "app/auth/empty.h"
#include "platform/desktop/fakes/fake_autostart.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/update/i_update_service.h"
#include "services/navigation/navigation_service.h"
#include "ui/screens/settings/pick_language.h"
#include "ui/screens/quick_responses/start_at_login_offer_bar.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/screens/screen_fixture.h"

namespace talvora {
namespace {

class RecordingUpdates final : public IUpdateService {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> getUpdate(bool inBackground) override {
        checks.push_back(inBackground);
        co_return;
    }
    // One entry per check, in order: the inBackground flag it was asked with.
    std::vector<bool> checks;
};

class SettingsScreenTest : public test::ScreenFixture {
protected:
    // Stored before any screen is mounted, so that the start finds a session and the loads
    // _mountSettings waits for can follow.
    SettingsScreenTest() { _session->stored = test::FakeSession::token(); }

    // Returns after the first load, which gives each test a baseline of one library loading and
    // one licence request. With keys left null the screen has no key notice.
    SettingsScreen* _mountSettings(std::shared_ptr<IKeyEventManager> keys = nullptr) {
        _screen = _mount<SettingsScreen>([this, keys](BlocWrapper& blocs) {
            return new SettingsScreen({
                .settings = blocs.settingsCubit(),
                .gpt = blocs.gptCubit(),
                .progress = blocs.progressCubit(),
                .quickResponses = blocs.quickResponsesBloc(),
                .repository = _library,
                .session = _session,
                .updates = _updates,
                .navigation = std::make_shared<NavigationService>(),
                .keys = keys,
            });
        });
        // Signed in, the library and the bots loaded once.
        EXPECT_TRUE(test::spinUntil([&] { return _library->loadings == 1 && _licenceRequests() == 1; }));
        // The wait above is an EXPECT because a gtest ASSERT returns without a value; after a
        // failed wait the screen is still handed back.
        return _screen;
    }

    std::shared_ptr<RecordingUpdates> _updates = std::make_shared<RecordingUpdates>();
    SettingsScreen* _screen = nullptr;
};

TEST_F(SettingsScreenTest, TheVersionLineWaitsForTheVersionThenShowsIt) {
    // The version belongs to the whole process, so it has to be in place before a screen reads it.
    QCoreApplication::setApplicationVersion("2.5.1");
    _mountSettings();
    // The first screen of the process reads the version; later ones have it at once.
    ASSERT_TRUE(test::spinUntil([&] { return _screen->versionKnown(); }));
    EXPECT_EQ(_screen->versionLine()->text(), "Current version 2.5.1");
}

TEST_F(SettingsScreenTest, ChoosingALanguageRelabelsTheOpenScreen) {
    _mountSettings();
    PickLanguage* picker = _screen->languagePicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->currentText(), QString::fromUtf8("\U0001F1FA\U0001F1F8 en"));
    EXPECT_EQ(picker->focusPolicy(), Qt::NoFocus);

    // A Qt combo box emits activated only for a user's choice, so the test emits it itself.
    // findData finds the row by language code, whatever the order of the rows.
    emit picker->activated(picker->findData("pt"));
    ASSERT_TRUE(test::spinUntil([&] { return _screen->logOutButton()->text() == "Sair"; }));
    EXPECT_EQ(_screen->updateCategoriesButton()->text(), "Atualizar categorias");
    // Emitting the signal does not move the picker's own row, so this holds only if the picker
    // follows the chosen locale.
    EXPECT_EQ(picker->currentText(), QString::fromUtf8("\U0001F1F5\U0001F1F9 pt"));
    EXPECT_EQ(_blocs->settingsCubit().state().locale().languageCode(), "pt");
    // The same pointer and a single build show that the screen was relabelled in place, not built
    // anew.
    EXPECT_EQ(_app->navigator().currentScreen(), _screen);
    EXPECT_EQ(_screens.size(), 1u);
}

TEST_F(SettingsScreenTest, UpdateCategoriesReloadsTheLibraryAndTheBotsAndShowsTheLibrary) {
    _mountSettings();
    std::vector<DownloadProgress> progress;
    _blocs->progressCubit().listen([&](const DownloadProgress& p) { progress.push_back(p); });

    _screen->updateCategoriesButton()->click();
    // Mounting accounts for one loading, one licence request and one screen; the second of each
    // comes from the click.
    ASSERT_TRUE(test::spinUntil([&] {
        return _library->loadings == 2 && _licenceRequests() == 2 && _screens.size() == 2;
    }));

    EXPECT_EQ(_screens.back(), Screen::QuickResponses);
    ASSERT_FALSE(_library->clears.empty());
    EXPECT_TRUE(_library->clears.front());  // the stored copy goes too
    ASSERT_FALSE(progress.empty());
    // The first progress reported is the empty one, so numbers of the earlier load do not linger.
    EXPECT_EQ(progress.front(), DownloadProgress());
}

TEST_F(SettingsScreenTest, CheckUpdateAsksForAVisibleCheckAndLogOutEndsTheSession) {
    _mountSettings();

    _screen->checkUpdateButton()->click();
    // No spinning is needed: a QCoro task runs at once up to its first suspension, and the fake
    // records before any. The braces make a list of one false, not an empty list.
    EXPECT_EQ(_updates->checks, std::vector<bool>{false});

    _screen->logOutButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return _blocs->authBloc().state()->is<Empty>(); }));
    EXPECT_EQ(_session->signOuts, 1);
}

TEST_F(SettingsScreenTest, StartAtLoginAndTheKeyNoticeOnlyWhereTheyApply) {
    _mountSettings();
    // With no IAutostart registered by the test and no keys passed, the widgets do not exist at
    // all, which is stricter than being hidden.
    EXPECT_EQ(_screen->startAtLoginBox(), nullptr);
    EXPECT_EQ(_screen->keyBindingNotice(), nullptr);
}

TEST_F(SettingsScreenTest, StartAtLoginBelowTheItemsWritesTheEntryAndFollowsTheLanguage) {
    auto autostart = std::make_shared<FakeAutostart>();
    _registry.registerSingleton<IAutostart>([autostart] { return autostart; });
    _mountSettings();
    CustomCheckBox* box = _screen->startAtLoginBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Start at login");
    EXPECT_FALSE(box->value());
    // geometry() is relative to the parent widget, so this comparison means something only while
    // the box and the button share a parent.
    EXPECT_GT(box->geometry().top(), _screen->logOutButton()->geometry().bottom());

    box->click();
    EXPECT_TRUE(autostart->enabled);
    // The entry is written within the click, but the box may show it only once the new state has
    // come round, hence the spin.
    ASSERT_TRUE(test::spinUntil([&] { return box->value(); }));
    box->click();
    EXPECT_FALSE(autostart->enabled);
    ASSERT_TRUE(test::spinUntil([&] { return !box->value(); }));

    emit _screen->languagePicker()->activated(_screen->languagePicker()->findData("ru"));
    ASSERT_TRUE(test::spinUntil([&] { return box->text() == QString::fromUtf8("Запускать при входе в систему"); }));
}

class KeysToBind final : public IKeyEventManager {
public:
    QCoro::Task<void> init() override { co_return; }
    bool needsKeyBinding() const override { return true; }
};

TEST_F(SettingsScreenTest, WhereTheDesktopKeepsTheKeysTheScreenSaysWhatToBind) {
    _mountSettings(std::make_shared<KeysToBind>());
    ASSERT_NE(_screen->keyBindingNotice(), nullptr);
    EXPECT_TRUE(_screen->keyBindingNotice()->text().contains("talvora-assistant --toggle"));
    emit _screen->languagePicker()->activated(_screen->languagePicker()->findData("pt"));
    ASSERT_TRUE(test::spinUntil([&] {
        return _screen->keyBindingNotice()->text().startsWith(QString::fromUtf8("Este ambiente"));
    }));
    EXPECT_TRUE(_screen->keyBindingNotice()->text().contains("talvora-assistant --toggle"));
}

class StartAtLoginOfferTest : public test::ScreenFixture {
protected:
    StartAtLoginOfferTest() {
        // Every lookup gets this one instance, so the tests read the same object the offer writes
        // to.
        _registry.registerSingleton<IAutostart>([this] { return _autostart; });
    }
    StartAtLoginOfferBar* _mountOffer() {
        return _mount<StartAtLoginOfferBar>(
            [](BlocWrapper& blocs) { return new StartAtLoginOfferBar(blocs.settingsCubit()); });
    }
    std::shared_ptr<FakeAutostart> _autostart = std::make_shared<FakeAutostart>();
};

TEST_F(StartAtLoginOfferTest, YesTurnsItOnAndTheOfferIsNotMadeAgain) {
    StartAtLoginOfferBar* offer = _mountOffer();
    ASSERT_TRUE(test::spinUntil([&] { return offer->isVisible(); }));
    EXPECT_EQ(offer->yesButton()->text(), "Yes");
    offer->yesButton()->click();
    EXPECT_TRUE(_autostart->enabled);
    ASSERT_TRUE(test::spinUntil([&] { return offer->isHidden(); }));
    EXPECT_TRUE(_blocs->settingsCubit().state().startAtLogin());
}

TEST_F(StartAtLoginOfferTest, NotNowIsKeptAndWritesNothing) {
    StartAtLoginOfferBar* offer = _mountOffer();
    ASSERT_TRUE(test::spinUntil([&] { return offer->isVisible(); }));
    offer->notNowButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return offer->isHidden(); }));
    // The writes are counted because the enabled flag alone would also be false after an entry had
    // been written as off.
    EXPECT_EQ(_autostart->writes, 0);
    EXPECT_TRUE(_blocs->settingsCubit().state().startAtLoginOffered());
}

}  // namespace
}  // namespace talvora
