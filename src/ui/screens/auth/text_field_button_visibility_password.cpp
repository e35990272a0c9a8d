/*
 * Wraps a text field and an eye button into one password input that delegates its text and errors
 * to the inner field. A click on the eye flips the hidden flag, from which the masking, the icon
 * and the button's accessible name are all derived.
 */
#include "ui/screens/auth/text_field_button_visibility_password.h"

#include <QVBoxLayout>

#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/icon_button.h"

namespace talvora {

TextFieldButtonVisibilityPassword::TextFieldButtonVisibilityPassword(QWidget* parent)
    : QWidget(parent), _eye(new IconButton(IconKind::eye)) {
    // A click on the eye leaves the focus, and so the typing, in the editor, and Tab passes the
    // eye by.
    _eye->setFocusPolicy(Qt::NoFocus);
    CustomTextField::Params params;
    params.obscure = true;
    params.outlined = true;
    // The eye becomes part of the field through its parameters, so it has to be made first.
    params.suffixButton = _eye;
    _field = new CustomTextField(params);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_field);
    connect(_eye, &QToolButton::clicked, this, [this] { _setHidden(!_hidden); });
    followLanguage(this, [this] {
        _field->setHint(AppLocalizations::of(this).passwordHint());
        _labelEye();
    });
}

QString TextFieldButtonVisibilityPassword::text() const { return _field->text(); }

void TextFieldButtonVisibilityPassword::setText(const QString& text) { _field->setText(text); }

void TextFieldButtonVisibilityPassword::setErrorText(const std::optional<QString>& errorText) {
    _field->setErrorText(errorText);
}

void TextFieldButtonVisibilityPassword::_setHidden(bool hidden) {
    // Set before _labelEye, which reads the flag: after a change to false the eye is named "hide".
    _hidden = hidden;
    _field->setObscure(hidden);
    // The open eye offers to show the text, the crossed-out one to hide it again.
    _eye->setIconKind(hidden ? IconKind::eye : IconKind::eyeOff);
    _labelEye();
}

void TextFieldButtonVisibilityPassword::_labelEye() {
    const auto& texts = AppLocalizations::of(this);
    _eye->setAccessibleName(_hidden ? texts.showPassword() : texts.hidePassword());
}

}  // namespace talvora
