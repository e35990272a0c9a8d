#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "app/auth/empty.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace talvora {

class AuthBloc;
class CustomCheckBox;
class CustomTextField;
class TextButton;
class TextFieldButtonVisibilityPassword;

// The sign-in form for one `Empty` state. Its fields start from the state's remembered request;
// later states for the same form only change the errors, so typed texts stay.
class AuthBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;

    AuthBody(const Empty& state, AuthBloc& bloc, QWidget* parent = nullptr);
    ~AuthBody() override;

    void showErrors(const Empty& state);

    CustomTextField* emailField() const { return _email; }
    TextFieldButtonVisibilityPassword* passwordField() const { return _password; }
    QLabel* networkError() const { return _networkError; }
    TextButton* forgotPassword() const { return _forgotPassword; }
    CustomCheckBox* remainInTheSystem() const { return _remain; }
    QPushButton* logInButton() const { return _logIn; }

private:
    // The service's text as it came, or one of ours in the language in force.
    void _labelNetworkError();

    AuthBloc& _bloc;
    CustomTextField* _email;
    TextFieldButtonVisibilityPassword* _password;
    QLabel* _networkError;
    TextButton* _forgotPassword;
    CustomCheckBox* _remain;
    QPushButton* _logIn;
    int _isDataSaveListener;
    QString _networkErrorText;
    std::optional<NetworkErrorKind> _networkErrorKind;
};

}  // namespace talvora
