/*
 * Builds the sign-in form and ties it to the bloc: a click on the log-in button sends the typed
 * texts there, and errors come back through showErrors. The "remain" choice is shared state held
 * by the bloc, which the check box both writes and follows through a listener. Texts that depend
 * on the language are set in one relabelling function, run once at the end of the constructor,
 * when the widgets it touches exist.
 */
#include "ui/screens/auth/auth_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/auth/auth_bloc.h"
#include "app/auth/empty.h"
#include "core/build_settings.h"
#include "platform/desktop/url_opener.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/screens/auth/text_field_button_visibility_password.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/text_button.h"

namespace talvora {
namespace {

// Keeps "no error" apart from an empty error text: nullopt stays nullopt, while "" becomes a
// present, empty QString.
std::optional<QString> qtext(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

void openForgotPasswordPage() {
    const QUrl page(QString::fromStdString(BuildSettings::fromBuild().webCabinetUrl) +
                    QStringLiteral("/forgot-password"));
    UrlOpener().open(page);
}

}  // namespace

AuthBody::AuthBody(const Empty& state, AuthBloc& bloc, QWidget* parent)
    : QWidget(parent), _bloc(bloc) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    CustomTextField::Params email;
    email.hint = QStringLiteral("E-mail");
    email.outlined = true;
    _email = new CustomTextField(email);
    _password = new TextFieldButtonVisibilityPassword;
    // Without a remembered request both fields start empty.
    if (state.authRequest) {
        _email->setText(QString::fromStdString(state.authRequest->email()));
        _password->setText(QString::fromStdString(state.authRequest->password()));
    }
    column->addWidget(_email);
    column->addWidget(_password);

    // The service's message is shown as it came, never as markup.
    _networkError = new QLabel;
    _networkError->setTextFormat(Qt::PlainText);
    _networkError->setWordWrap(true);
    column->addWidget(_networkError);

    auto* row = new QHBoxLayout;
    // Drawn as the other links of the program are.
    _forgotPassword = new TextButton;
    _forgotPassword->setLink(true);
    _forgotPassword->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(_forgotPassword, &QAbstractButton::clicked, this, [] { openForgotPasswordPage(); });
    row->addWidget(_forgotPassword);
    row->addStretch(1);
    _remain = new CustomCheckBox(bloc.isDataSave().value(), {},
                                 [&bloc](bool value) { bloc.isDataSave().set(value); });
    row->addWidget(_remain);
    column->addLayout(row);
    // The other direction of the check box: a value set elsewhere reaches it here. The listener
    // captures this form, so its number is kept for the destructor to remove it.
    _isDataSaveListener =
        bloc.isDataSave().addListener([this](const bool& value) { _remain->setValue(value); });

    _logIn = new QPushButton;
    // Keeps a surrounding dialog from making this button its default for Enter.
    _logIn->setAutoDefault(false);
    connect(_logIn, &QPushButton::clicked, this, [this] {
        // The texts are read at the click, so they are what is typed now, and the saving choice
        // comes from the bloc rather than from the box.
        _bloc.login(_email->text().toStdString(), _password->text().toStdString(),
                    _bloc.isDataSave().value());
    });
    column->addWidget(_logIn, 0, Qt::AlignRight);

    // The inner editors take the focus, so they are chained instead of their wrappers.
    // QWidget::setTabOrder needs both widgets in one window, hence the calls come after the
    // layouts have adopted them.
    setTabOrder(_email->editor(), _password->field()->editor());
    setTabOrder(_password->field()->editor(), _forgotPassword);
    setTabOrder(_forgotPassword, _remain);
    setTabOrder(_remain, _logIn);

    showErrors(state);
    followLanguage(this, [this] {
        const auto& texts = AppLocalizations::of(this);
        _email->editor()->setAccessibleName(texts.emailField());
        _forgotPassword->setText(texts.forgotPassword());
        _remain->setText(texts.remainInTheSystem());
        _logIn->setText(texts.logIn());
        _labelNetworkError();
    });
}

// The bloc must outlive the form, since it is still used here.
AuthBody::~AuthBody() { _bloc.isDataSave().removeListener(_isDataSaveListener); }

void AuthBody::showErrors(const Empty& state) {
    _email->setErrorText(qtext(state.emailError));
    _password->setErrorText(qtext(state.passwordError));
    // Text and kind are both stored so that a language change can redo the label without the
    // state.
    _networkErrorText =
        state.networkError ? QString::fromStdString(*state.networkError) : QString();
    _networkErrorKind = state.networkErrorKind;
    _labelNetworkError();
    // Only networkError decides whether the label is seen; a kind without a text stays hidden.
    _networkError->setVisible(state.networkError.has_value());
}

void AuthBody::_labelNetworkError() {
    // An empty optional equals no kind, so an error without one shows the stored text.
    if (_networkErrorKind == NetworkErrorKind::serviceDidNotAnswer) {
        _networkError->setText(AppLocalizations::of(this).serviceDidNotAnswer());
    } else {
        _networkError->setText(_networkErrorText);
    }
}

}  // namespace talvora
