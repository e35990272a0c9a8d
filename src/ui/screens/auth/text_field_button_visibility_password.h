#pragma once

#include <QWidget>

#include <optional>

namespace talvora {

class CustomTextField;
class IconButton;

// The password field of the sign-in form: hidden behind "•" until the eye button shows it.
// Every new form starts hidden.
class TextFieldButtonVisibilityPassword : public QWidget {
    Q_OBJECT
public:
    explicit TextFieldButtonVisibilityPassword(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setErrorText(const std::optional<QString>& errorText);
    bool isHidden() const { return _hidden; }

    CustomTextField* field() const { return _field; }
    IconButton* eyeButton() const { return _eye; }

private:
    void _setHidden(bool hidden);
    // Named by what a press does, as the icon shows it.
    void _labelEye();

    CustomTextField* _field;
    IconButton* _eye;
    bool _hidden = true;
};

}  // namespace talvora
