#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;

namespace talvora {

// The text field of the sign-in form and the search bar. Single-line, or wrapping to a second
// line and scrolling beyond it. Enter ends the editing (the field gives up the focus) and runs
// `onSubmitted`; it never adds a line break. Texts are always plain.
class CustomTextField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString hint;
        bool obscure = false;
        bool outlined = false;
        bool multiline = false;
        bool autofocus = false;
        int verticalPadding = 10;
        QAbstractButton* suffixButton = nullptr;  // the field takes ownership
        std::function<void(const QString&)> onChanged;    // edits by the operator only
        std::function<void(const QString&)> onSubmitted;  // Enter
    };

    explicit CustomTextField(Params params, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text without running onChanged.
    void setText(const QString& text);
    // Also the name screen readers announce for the field.
    void setHint(const QString& hint);
    void setObscure(bool obscure);
    bool obscure() const { return _params.obscure; }
    void setErrorText(const std::optional<QString>& errorText);
    std::optional<QString> errorText() const;

    // The control that takes the keyboard focus.
    QWidget* editor() const;
    // The scrolling of a multi-line field's own text; null for a single line.
    QScrollBar* textScrollBar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _submit();
    void _updateEditorHeight();

    Params _params;
    QLineEdit* _line = nullptr;
    QPlainTextEdit* _multi = nullptr;
    QWidget* _box = nullptr;
    QLabel* _error = nullptr;
    bool _settingText = false;
    bool _autofocusDone = false;
};

}  // namespace talvora
