/*
 * Checks what a screen reader is told about the controls of three screens, and what happens when
 * it presses them. A table pairs a way to find a control with its expected role and its English
 * and Russian names, and the fixture's _show mounts a screen and brings it to the state the table
 * relies on. The parameterised test walks the table for one screen, switching the language while
 * the screen stays mounted. The remaining tests use the same fixture to run accessible actions and
 * compare the reported names, values and states with the widgets.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

#include "app/ai/gpt_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/quick_responses/show_item_bloc.h"
#include "core/error_logs_cubit.h"
#include "platform/desktop/fakes/fake_autostart.h"
#include "services/navigation/navigation_service.h"
#include "ui/screens/auth/auth_body.h"
#include "ui/screens/auth/auth_screen_widget.h"
#include "ui/screens/auth/text_field_button_visibility_password.h"
#include "ui/screens/quick_responses/gpt_screen.h"
#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/screens/quick_responses/views_fixture.h"
#include "ui/screens/screen_fixture.h"
#include "ui/screens/settings/pick_language.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/error_log_button.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/text_button.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {
namespace {

using test::Item;
using test::List;

// Keeps addresses as strings, so a test can compare just the ending. Qt finds `open` by its name
// through the meta-object, hence Q_OBJECT and Q_INVOKABLE.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QString> urls;
    Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url.toString()); }
};

// Passes null on, so a control that findChild didn't find ends in the test's ASSERT_NE instead of
// a crash.
QAccessibleInterface* of(QObject* control) {
    return control ? QAccessible::queryAccessibleInterface(control) : nullptr;
}

// Gives null when the screen is of another type. The helpers below use the result unchecked, so
// they must be called with the screen they are meant for.
template <typename View>
View* as(QWidget* screen) {
    return qobject_cast<View*>(screen);
}

// Searches the whole subtree by type and takes the first match, or null if there is none.
WindowFrameControl* frame(QWidget* screen) { return screen->findChild<WindowFrameControl*>(); }
// Asks the screen for its body at each call, because a form kept from earlier may have been
// replaced.
AuthBody* form(QWidget* screen) { return as<AuthScreenWidget>(screen)->body(); }
QuickResponsesView* library(QWidget* screen) { return as<QuickResponsesScreen>(screen)->view(); }
GPTScreen* ai(QWidget* screen) { return screen->findChild<GPTScreen*>(); }

// A control a screen reader meets, with the role and the name it must be announced by.
struct Control {
    // The parameterised test skips the rows whose screen is not its parameter.
    Screen screen;
    // Used in the failure trace, not compared with anything.
    const char* what;
    // Run again for each language, so no interface is kept across a language switch. It receives
    // the widget returned by _show.
    std::function<QAccessibleInterface*(QWidget*)> find;
    QAccessible::Role role;
    // The names are UTF-16 literals read with QString::fromUtf16, so the Cyrillic text doesn't
    // pass through a narrow string.
    const char16_t* en;
    const char16_t* ru;
};

// Some rows depend on how _show prepares the screen: the error-log button counts the three entries
// saved there, which gives "3 entries" and the matching Russian plural "3 записи". The
// forgot-password control is a TextButton but must be announced as a link, since it opens a page,
// and the same goes for the setup instructions. Tabs are not looked up as widgets: they are
// children 0 and 1 of the tab bar's interface. A new row needs a control that exists once _show
// has returned.
const Control kControls[] = {
    {Screen::SignIn, "e-mail field", [](QWidget* s) { return of(form(s)->emailField()->editor()); },
     QAccessible::EditableText, u"E-mail", u"Электронная почта"},
    {Screen::SignIn, "password field",
     [](QWidget* s) { return of(form(s)->passwordField()->field()->editor()); },
     QAccessible::EditableText, u"Password", u"Пароль"},
    {Screen::SignIn, "eye button",
     [](QWidget* s) { return of(form(s)->passwordField()->eyeButton()); }, QAccessible::Button,
     u"Show password", u"Показать пароль"},
    {Screen::SignIn, "forgot-password link",
     [](QWidget* s) { return of(form(s)->forgotPassword()); }, QAccessible::Link,
     u"Forgot Password?", u"Забыли пароль?"},
    {Screen::SignIn, "remain check box",
     [](QWidget* s) { return of(form(s)->remainInTheSystem()); }, QAccessible::CheckBox,
     u"Remain in the system", u"Оставаться в системе"},
    {Screen::SignIn, "log-in button", [](QWidget* s) { return of(form(s)->logInButton()); },
     QAccessible::Button, u"Log In", u"Войти"},
    {Screen::SignIn, "language drop-down",
     [](QWidget* s) { return of(as<AuthScreenWidget>(s)->languagePicker()); },
     QAccessible::ComboBox, u"Language", u"Язык"},
    {Screen::SignIn, "minimise button", [](QWidget* s) { return of(frame(s)->minimizeButton()); },
     QAccessible::Button, u"Minimize", u"Свернуть"},
    {Screen::SignIn, "close button", [](QWidget* s) { return of(frame(s)->closeButton()); },
     QAccessible::Button, u"Close", u"Закрыть"},

    {Screen::QuickResponses, "search field",
     [](QWidget* s) { return of(library(s)->searchField()->editor()); }, QAccessible::EditableText,
     u"Search", u"Поиск"},
    {Screen::QuickResponses, "first tab",
     [](QWidget* s) { return of(library(s)->tabs())->child(0); }, QAccessible::PageTab,
     u"Quick Responses", u"Быстрые ответы"},
    {Screen::QuickResponses, "second tab",
     [](QWidget* s) { return of(library(s)->tabs())->child(1); }, QAccessible::PageTab,
     u"Neural network", u"Нейросеть"},
    {Screen::QuickResponses, "settings button",
     [](QWidget* s) { return of(s->findChild<IconButton*>(QStringLiteral("settingsButton"))); },
     QAccessible::Button, u"Settings", u"Настройки"},
    {Screen::QuickResponses, "error-log button",
     [](QWidget* s) { return of(frame(s)->errorLogButton()); }, QAccessible::Button,
     u"Error log: 3 entries", u"Журнал ошибок: 3 записи"},
    {Screen::QuickResponses, "bot drop-down", [](QWidget* s) { return of(ai(s)->botList()); },
     QAccessible::ComboBox, u"Bot", u"Бот"},
    {Screen::QuickResponses, "model drop-down", [](QWidget* s) { return of(ai(s)->modelList()); },
     QAccessible::ComboBox, u"Model", u"Модель"},
    {Screen::QuickResponses, "copy button", [](QWidget* s) { return of(ai(s)->copyButton()); },
     QAccessible::Button, u"Copy answer", u"Копировать ответ"},
    {Screen::QuickResponses, "instructions link",
     [](QWidget* s) { return of(ai(s)->findChild<TextButton*>()); }, QAccessible::Link,
     u"Setup instructions", u"Инструкция по настройке"},

    {Screen::Settings, "back button", [](QWidget* s) { return of(frame(s)->backButton()); },
     QAccessible::Button, u"Back", u"Назад"},
    {Screen::Settings, "language drop-down",
     [](QWidget* s) { return of(as<SettingsScreen>(s)->languagePicker()); }, QAccessible::ComboBox,
     u"Language", u"Язык"},
    {Screen::Settings, "start-at-login check box",
     [](QWidget* s) { return of(as<SettingsScreen>(s)->startAtLoginBox()); }, QAccessible::CheckBox,
     u"Start at login", u"Запускать при входе в систему"},
    {Screen::Settings, "log-out button",
     [](QWidget* s) { return of(as<SettingsScreen>(s)->logOutButton()); }, QAccessible::Button,
     u"Log Out", u"Выйти"},
};

// Each screen as the frame shows it: the sign-in form, the library with its AI tab and three
// entries in the error log, and the settings of a session that may start at login.
class ControlsFixture : public test::ScreenFixture {
protected:
    // Declared before the bloc that takes it, since members are initialised in the order of
    // declaration. The screen gets the same library as its repository.
    std::shared_ptr<test::FixedLibrary> _fixed = std::make_shared<test::FixedLibrary>();
    QuickResponsesBloc _quickResponses{_fixed};
    ShowItemBloc _showItem;
    // One bot with one default model, so the bot list has an entry to show: "Sales bot", which the
    // drop-down test expects as its value.
    GPTCubit _gpt{std::make_shared<test::FixedBots>(std::vector<Bot>{
        Bot(1, "Sales bot", {BotModel({.id = "b", .defaultModel = true, .modelName = "Smart"})}),
    })};

    // Mounts a screen and returns when it is ready to be searched. The waits use EXPECT because
    // the function returns a pointer, so after a timeout the caller still gets the screen, with
    // the failure already recorded.
    QWidget* _show(Screen screen) {
        switch (screen) {
            case Screen::SignIn: {
                auto* signIn = _mount<AuthScreenWidget>([](BlocWrapper& blocs) {
                    return new AuthScreenWidget(blocs.authBloc(), &blocs.settingsCubit(),
                                                {.errorLogs = &blocs.errorLogsCubit()});
                });
                EXPECT_TRUE(
                    test::spinUntil([&] { return signIn->body() && signIn->body()->isVisible(); }));
                return signIn;
            }
            case Screen::QuickResponses: {
                // The list has to be in the library before the initial loading event below asks
                // for it.
                _fixed->setLists({List({.id = 12,
                                        .name = "Sales",
                                        .children = Item::List({
                                            Item({.id = 55,
                                                  .name = "Price list",
                                                  .text = "Basic: $10",
                                                  .parentCategoryId = 12}),
                                        })})});
                // The bots are awaited before the mount, so the AI tab is built over a cubit that
                // has finished starting.
                test::await(_gpt.start());
                auto* screen = _mount<QuickResponsesScreen>([this](BlocWrapper& blocs) {
                    // The library, item and AI state come from this fixture, whose content is
                    // fixed above, while progress and the error log come from the mounted wrapper.
                    // The inner `screen` hides the parameter of that name within this block.
                    return new QuickResponsesScreen({
                        .quickResponses = _quickResponses,
                        .showItem = _showItem,
                        .gpt = _gpt,
                        .progress = blocs.progressCubit(),
                        .repository = _fixed,
                        .frame = {.errorLogs = &blocs.errorLogsCubit()},
                    });
                });
                // Saved after the mount, so the button has to update the number in its name. Three
                // entries make "Error log: 3 entries".
                for (const char* entry : {"first", "second", "third"})
                    _blocs->errorLogsCubit().save(entry);
                _quickResponses.add(QuickResponsesInitialLoadingEvent{});
                // The view needs its body before the table can search it; the drain afterwards
                // lets the remaining queued updates land.
                EXPECT_TRUE(
                    test::spinUntil([&] { return screen->view() && screen->view()->body(); }));
                test::drainEvents();
                return screen;
            }
            case Screen::Settings: {
                // Stored before the mount, so the screen starts with a session that already has a
                // token.
                _session->stored = test::FakeSession::token();
                auto autostart = std::make_shared<FakeAutostart>();
                // Registered before the mount, so that the fake is there when autostart is looked
                // up. The lambda holds a shared pointer, which keeps the fake alive for as long as
                // the registry keeps the factory.
                _registry.registerSingleton<IAutostart>([autostart] { return autostart; });
                auto* settings = _mount<SettingsScreen>([this](BlocWrapper& blocs) {
                    // Unlike the library screen above, this one takes its blocs from the wrapper,
                    // and the fixture's own `_gpt` and `_quickResponses` stay out of it.
                    return new SettingsScreen({
                        .settings = blocs.settingsCubit(),
                        .gpt = blocs.gptCubit(),
                        .progress = blocs.progressCubit(),
                        .quickResponses = blocs.quickResponsesBloc(),
                        .repository = _library,
                        .session = _session,
                        .updates = nullptr,
                        .navigation = std::make_shared<NavigationService>(),
                        .frame = {.errorLogs = &blocs.errorLogsCubit()},
                    });
                });
                // Waits for the wrapper's library to count its first loading, so the screen is not
                // inspected before that work has begun.
                EXPECT_TRUE(test::spinUntil([&] { return _library->loadings == 1; }));
                return settings;
            }
        }
        // Reached only for a value outside the three cases; the parameterised test stops on it
        // with ASSERT_NE.
        return nullptr;
    }
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base next to the one the fixture already has.
class ControlNamesTest : public ControlsFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(ControlNamesTest, EveryControlHasItsRoleAndItsNameInTheLanguageInForce) {
    QWidget* screen = _show(GetParam());
    ASSERT_NE(screen, nullptr);
    // The screen is mounted once and keeps running while the language changes, so a name that is
    // set at construction and never refreshed fails in the second round.
    for (const std::string locale : {"en", "ru"}) {
        _app->setLocale(locale);
        for (const auto& control : kControls) {
            if (control.screen != GetParam()) continue;
            // One test body covers many controls, so the trace says which one failed and in which
            // language.
            SCOPED_TRACE(std::string(control.what) + " in " + locale);
            QAccessibleInterface* found = control.find(screen);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->role(), control.role);
            EXPECT_EQ(found->text(QAccessible::Name),
                      QString::fromUtf16(locale == "en" ? control.en : control.ru));
        }
    }
}

// The last argument turns the parameter into a test name suffix such as "SignIn", in place of a
// number. GoogleTest requires these suffixes to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Screens, ControlNamesTest,
                         ::testing::Values(Screen::SignIn, Screen::QuickResponses,
                                           Screen::Settings),
                         [](const ::testing::TestParamInfo<Screen>& info) -> std::string {
                             switch (info.param) {
                                 case Screen::SignIn:
                                     return "SignIn";
                                 case Screen::QuickResponses:
                                     return "QuickResponses";
                                 case Screen::Settings:
                                     return "Settings";
                             }
                             // Covers values outside the switch, after which the function still
                             // has to return a string.
                             return "Unknown";
                         });

using ControlActionsTest = ControlsFixture;

// The name tells the next action, not the present state. A first press shows the password and the
// button becomes "Hide password"; after the switch to Portuguese it reads "Ocultar senha", and a
// second press hides the password and gives "Mostrar senha". The one interface is used throughout,
// so the name must be worked out when it is asked for.
TEST_F(ControlActionsTest, TheEyeButtonIsNamedByWhatItsPressDoesNext) {
    QWidget* screen = _show(Screen::SignIn);
    TextFieldButtonVisibilityPassword* password = form(screen)->passwordField();
    QAccessibleInterface* eye = of(password->eyeButton());
    ASSERT_NE(eye->actionInterface(), nullptr);

    eye->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(password->isHidden());
    EXPECT_EQ(eye->text(QAccessible::Name), "Hide password");
    _app->setLocale("pt");
    EXPECT_EQ(eye->text(QAccessible::Name), "Ocultar senha");
    eye->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(password->isHidden());
    EXPECT_EQ(eye->text(QAccessible::Name), "Mostrar senha");
}

// The name says what the list is for and the value says what is chosen: "Bot" and "Sales bot". The
// two must stay apart, or a screen reader would lose one of them.
TEST_F(ControlActionsTest, ADropDownShowsItsEntryAsItsValueAndOpensFromItsAction) {
    QWidget* screen = _show(Screen::QuickResponses);
    QComboBox* bots = ai(screen)->botList();
    QAccessibleInterface* list = of(bots);
    EXPECT_EQ(list->text(QAccessible::Name), "Bot");
    EXPECT_EQ(list->text(QAccessible::Value), "Sales bot");
    EXPECT_TRUE(list->state().expandable);
    EXPECT_FALSE(list->state().expanded);
    // The single child is the popup's view, not one child per entry. It is there even while the
    // list is closed.
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->object(), bots->view()) << "the entries are its child";

    // The bot list sits on the second tab, so that tab must be current before the popup can be
    // seen. The name and value above are read without it.
    library(screen)->tabs()->setCurrentIndex(1);
    list->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(test::spinUntil([&] { return bots->view()->isVisible(); }));
    EXPECT_TRUE(list->state().expanded);
    // With the popup open, a press closes it; the expanded state has to follow the popup both
    // ways.
    list->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::spinUntil([&] { return !bots->view()->isVisible(); }));
    EXPECT_FALSE(list->state().expanded);
}

TEST_F(ControlActionsTest, ALinkPressedThroughItsActionOpensItsPage) {
    QWidget* screen = _show(Screen::SignIn);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    TextButton* forgot = form(screen)->forgotPassword();
    of(forgot)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The second press comes while the link is disabled and must add nothing, so the catcher ends
    // with one address, not two.
    forgot->setEnabled(false);
    of(forgot)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Removed before the ASSERT below, which may leave the function and destroy the catcher while
    // Qt still points to it.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");

    // An ASSERT, because the next line reads element 0 and needs the list to be non-empty.
    ASSERT_EQ(catcher.urls.size(), 1u) << "once: not while the link is disabled";
    EXPECT_TRUE(catcher.urls[0].endsWith("/forgot-password")) << catcher.urls[0].toStdString();
}

}  // namespace
}  // namespace talvora

#include "control_names_test.moc"
