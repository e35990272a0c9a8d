/*
 * Drives the sign-in screen through its own widgets against a fake session and checks both what
 * the form shows and what reaches the session. A test prepares `_session` first, then mounts the
 * screen and waits for the form, so the remembered fields, refusal or token are in place when the
 * screen starts. Changes arrive over turns of the event loop, which is why the tests poll with
 * spinUntil before they assert, and drain the loop before they claim that nothing more happened.
 * The form can be replaced during a sign-in, so a pointer to it holds for one attempt at most.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "app/auth/empty.h"
#include "core/build_settings.h"
#include "ui/screens/auth/auth_body.h"
#include "ui/screens/auth/auth_screen_widget.h"
#include "ui/screens/auth/text_field_button_visibility_password.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/link_button.h"
#include "ui/widgets/text_button.h"
#include "ui/screens/screen_fixture.h"

namespace talvora {
namespace {

class SignInScreenTest : public test::ScreenFixture {
protected:
    // Must run before _waitForForm and before a test reads `_screen`, since both use the pointer
    // stored here without a null check.
    AuthScreenWidget* _mountSignIn() {
        _screen = _mount<AuthScreenWidget>([](BlocWrapper& blocs) {
            return new AuthScreenWidget(blocs.authBloc(), &blocs.settingsCubit());
        });
        return _screen;
    }

    // A form is shown one loop turn after it is built.
    AuthBody* _waitForForm() {
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
        // timeout the test therefore goes on, and the returned form may be null.
        EXPECT_TRUE(
            test::spinUntil([&] { return _screen->body() && _screen->body()->isVisible(); }));
        return _screen->body();
    }

    // Clears the old text first, so the cases of one test don't run together, then sends key
    // events to the inner editor. An empty text sends no keys and leaves the field empty.
    static void _type(CustomTextField* field, const QString& text) {
        field->setText({});
        QTest::keyClicks(field->editor(), text);
    }

    AuthScreenWidget* _screen = nullptr;
};

TEST_F(SignInScreenTest, RememberedFieldsFillTheFormAndTickTheBox) {
    _session->remembered = AuthRequest("op@talvora.test", "pw 1", "webchat");
    _mountSignIn();
    AuthBody* form = _waitForForm();

    EXPECT_EQ(form->emailField()->text(), "op@talvora.test");
    EXPECT_EQ(form->passwordField()->text(), "pw 1");
    // Polled, unlike the texts above: the tick may come some loop turns after the form is visible.
    EXPECT_TRUE(test::spinUntil([&] { return form->remainInTheSystem()->isChecked(); }));
    EXPECT_FALSE(form->networkError()->isVisible());
}

TEST_F(SignInScreenTest, AStoredSessionShowsOnlyTheWaitingIndicator) {
    _session->stored = test::FakeSession::token();
    _mountSignIn();
    // Recorded inside the polled condition, so a form that appears for a moment and goes again is
    // still noticed. A look at body() after the wait would miss it.
    bool formSeen = false;
    test::spinUntil([&] {
        formSeen = formSeen || _screen->body();
        return _licenceRequests() > 0;
    });
    test::drainEvents();

    EXPECT_FALSE(formSeen);
    EXPECT_TRUE(_screen->isWaiting());
}

TEST_F(SignInScreenTest, InputErrorsKeepTheFormWithItsTexts) {
    struct Case {
        QString email, password;
        // nullopt stands for no error at the field, so a case also proves that the other field is
        // left unmarked.
        std::optional<QString> emailError, passwordError;
    };
    // The first e-mail has no @ and fails alone; three spaces count as an empty password; the last
    // case fails both fields at once.
    const Case cases[] = {
        {"operator.talvora.test", "secret", "Incorrect email", std::nullopt},
        {"operator@talvora.test", "   ", std::nullopt, "Password cannot be empty"},
        {"", "", "Incorrect email", "Password cannot be empty"},
    };
    _mountSignIn();
    // QPointer becomes null if the form is deleted, so the condition below can test it instead of
    // reading a dead widget.
    QPointer<AuthBody> form = _waitForForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " / '" + c.password.toStdString() + "'");
        _type(form->emailField(), c.email);
        _type(form->passwordField()->field(), c.password);
        form->logInButton()->click();
        ASSERT_TRUE(test::spinUntil([&] {
            return form && form->emailField()->errorText() == c.emailError &&
                   form->passwordField()->field()->errorText() == c.passwordError;
        }));
        // Gives a late replacement of the form or a late login the chance to happen before the
        // checks that neither did.
        test::drainEvents();
        EXPECT_EQ(_screen->body(), form);
        EXPECT_EQ(form->emailField()->text(), c.email);
        EXPECT_EQ(form->passwordField()->text(), c.password);
    }
    EXPECT_EQ(_session->logins, 0);
}

TEST_F(SignInScreenTest, ARefusedSignInWaitsThenShowsAnEmptyFormWithTheMessageAsPlainText) {
    _session->remembered = AuthRequest("op@talvora.test", "pw", "webchat");
    _session->refusal = "Wrong <b>e-mail</b> or password";
    // The closed gate holds the answer back, so the waiting state lasts until the test has seen
    // it; open() below lets the refusal through.
    _session->answer.close();
    _mountSignIn();
    _waitForForm()->logInButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return _screen->isWaiting(); }));
    EXPECT_EQ(_screen->body(), nullptr);

    _session->answer.open();
    AuthBody* second = _waitForForm();

    EXPECT_EQ(_session->logins, 1);
    // The first form was filled from the remembered request. The one after a refusal must not be,
    // although `remembered` is still set.
    EXPECT_TRUE(second->emailField()->text().isEmpty());
    EXPECT_TRUE(second->passwordField()->text().isEmpty());
    EXPECT_TRUE(second->networkError()->isVisible());
    EXPECT_EQ(second->networkError()->text(), "Wrong <b>e-mail</b> or password");
    // A QLabel guesses the format by default and would render the tags as bold. Plain text keeps
    // them as the characters the session sent.
    EXPECT_EQ(second->networkError()->textFormat(), Qt::PlainText);
}

TEST_F(SignInScreenTest, AHungSignInGivesTheFormBackSayingSoInTheLanguageInForce) {
    _session->remembered = AuthRequest("op@talvora.test", "pw", "webchat");
    _session->silent = true;
    _mountSignIn();
    _app->setLocale("pt");
    QPointer<AuthBody> first = _waitForForm();

    first->logInButton()->click();
    // A new form replaces the first; its address may be the old one's, so the pointer decides.
    ASSERT_TRUE(test::spinUntil([&] { return first.isNull(); }));
    // Safe to ask for only after the first form is gone; before that, this could return the old
    // form, which is still visible.
    AuthBody* second = _waitForForm();

    EXPECT_TRUE(second->networkError()->isVisible());
    EXPECT_EQ(second->networkError()->text(), QStringLiteral("o serviço não respondeu"));
    // The same label is read after each switch, so the message has to be translated in place,
    // without a new form.
    _app->setLocale("ru");
    EXPECT_EQ(second->networkError()->text(), QStringLiteral("сервис не ответил"));
    _app->setLocale("en");
    EXPECT_EQ(second->networkError()->text(), QStringLiteral("the service did not answer"));
}

TEST_F(SignInScreenTest, EyeButtonEnterAndTheRemainBox) {
    _mountSignIn();
    AuthBody* form = _waitForForm();
    TextFieldButtonVisibilityPassword* password = form->passwordField();
    // The echo mode belongs to QLineEdit, hence the cast; it gives null if the field uses another
    // kind of editor.
    auto* editor = qobject_cast<QLineEdit*>(password->field()->editor());
    ASSERT_NE(editor, nullptr);
    _type(password->field(), "s3cret");

    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    password->eyeButton()->click();
    EXPECT_EQ(editor->echoMode(), QLineEdit::Normal);
    password->eyeButton()->click();
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "s3cret");

    // Enter only ends the editing.
    _app->activateWindow();
    // hasFocus() is true only in the active window, so the window is activated first. Otherwise
    // the last check of this step would prove nothing.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return);
    test::drainEvents();
    EXPECT_EQ(_session->logins, 0);
    EXPECT_TRUE(_blocs->authBloc().state()->is<Empty>());
    EXPECT_FALSE(editor->hasFocus());

    // The box asks the state machine and follows it.
    form->remainInTheSystem()->click();
    EXPECT_TRUE(_blocs->authBloc().isDataSave().value());
    EXPECT_TRUE(form->remainInTheSystem()->isChecked());
    // Changes the value behind the box without a click, to show that the box follows it in this
    // direction too.
    _blocs->authBloc().isDataSave().set(false);
    EXPECT_FALSE(form->remainInTheSystem()->isChecked());
}

// QDesktopServices calls the handler by method name through the meta-object, hence Q_OBJECT,
// Q_INVOKABLE and the .moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
    Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(SignInScreenTest, ForgotPasswordOpensTheCabinetsPage) {
    UrlCatcher catcher;
    // Both schemes are caught, because the cabinet address comes from the build settings and may
    // use either.
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    _mountSignIn();
    _waitForForm()->forgotPassword()->click();
    // The handlers must be removed while the catcher still exists, as Qt keeps a pointer to it.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");

    const QUrl expected(QString::fromStdString(BuildSettings::fromBuild().webCabinetUrl) + "/forgot-password");
    // Comparing the whole list also proves that one click opens the page once.
    EXPECT_EQ(catcher.urls, std::vector<QUrl>{expected});
}

}  // namespace
}  // namespace talvora

#include "sign_in_screen_test.moc"
