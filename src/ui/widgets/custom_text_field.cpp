/*
 * Wraps a QLineEdit or a QPlainTextEdit in a box that may hold a button, with an error label
 * below. The constructor creates one of the two editors, and the other pointer stays null, which
 * is how the methods tell the modes apart. An event filter on the box and the editor draws the
 * outline, follows focus and font changes, and turns Enter into a submit. The error label's hidden
 * state is shared: it decides both the outline and what errorText returns.
 */
#include "ui/widgets/custom_text_field.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"

namespace talvora {
namespace {

constexpr int kMultilineMaxLines = 2;
constexpr int kHorizontalPadding = 12;
constexpr int kRadius = 8;

// A view outside an App gets the light theme, so the field can also be drawn on its own.
const AppTheme& themeOf(const QWidget* view) {
    const App* app = App::of(view);
    return app ? app->theme().theme() : lightTheme();
}

}  // namespace

CustomTextField::CustomTextField(Params params, QWidget* parent)
    : QWidget(parent), _params(std::move(params)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    _box = new QWidget(this);
    _box->installEventFilter(this);
    auto* row = new QHBoxLayout(_box);
    row->setContentsMargins(kHorizontalPadding, _params.verticalPadding, kHorizontalPadding / 2,
                            _params.verticalPadding);
    row->setSpacing(4);

    QWidget* editor = nullptr;
    if (_params.multiline) {
        _multi = new QPlainTextEdit(_box);
        _multi->setFrameShape(QFrame::NoFrame);
        _multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        _multi->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        _multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        _multi->setTabChangesFocus(true);
        _multi->document()->setDocumentMargin(0);
        _multi->viewport()->setAutoFillBackground(false);
        _multi->setPlaceholderText(_params.hint);
        // QPlainTextEdit emits textChanged for setPlainText as well, so _settingText keeps changes
        // made by setText away from onChanged.
        connect(_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (!_settingText && _params.onChanged) _params.onChanged(_multi->toPlainText());
        });
        // Wrapping can change the number of lines without an edit, as when the field gets
        // narrower, so the height follows the layout rather than textChanged.
        connect(_multi->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { _updateEditorHeight(); });
        editor = _multi;
    } else {
        _line = new QLineEdit(_box);
        _line->setFrame(false);
        _line->setPlaceholderText(_params.hint);
        _line->setEchoMode(_params.obscure ? QLineEdit::Password : QLineEdit::Normal);
        // textEdited is not emitted for QLineEdit::setText, so this mode needs no check of
        // _settingText.
        connect(_line, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (_params.onChanged) _params.onChanged(text);
        });
        editor = _line;
    }
    // The hint names the field for screen readers too; a caller may name it otherwise.
    editor->setAccessibleName(_params.hint);
    editor->setAutoFillBackground(false);
    QPalette transparent = editor->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(transparent);
    editor->installEventFilter(this);
    // Giving the focus to the field passes it on to the editor.
    setFocusProxy(editor);
    // The multi-line editor is centred at its own fixed height; the single-line editor has no
    // alignment and fills its cell.
    row->addWidget(editor, 1, _multi ? Qt::AlignVCenter : Qt::Alignment());
    if (_params.suffixButton) {
        _params.suffixButton->setParent(_box);
        row->addWidget(_params.suffixButton, 0, Qt::AlignVCenter);
    }
    column->addWidget(_box);

    _error = new QLabel(this);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    _error->hide();
    column->addWidget(_error);

    _updateEditorHeight();
}

QWidget* CustomTextField::editor() const {
    return _multi ? static_cast<QWidget*>(_multi) : static_cast<QWidget*>(_line);
}

QScrollBar* CustomTextField::textScrollBar() const {
    return _multi != nullptr ? _multi->verticalScrollBar() : nullptr;
}

QString CustomTextField::text() const { return _multi ? _multi->toPlainText() : _line->text(); }

// An equal text returns early, which leaves the cursor and the undo history as they are.
void CustomTextField::setText(const QString& text) {
    if (text == this->text()) return;
    _settingText = true;
    if (_multi) {
        _multi->setPlainText(text);
        // setPlainText leaves the cursor at the start; moving it to the end lets typing continue
        // after the text.
        _multi->moveCursor(QTextCursor::End);
    } else {
        _line->setText(text);
    }
    _settingText = false;
}

void CustomTextField::setHint(const QString& hint) {
    _params.hint = hint;
    if (_multi) _multi->setPlaceholderText(hint);
    else _line->setPlaceholderText(hint);
    editor()->setAccessibleName(hint);
}

void CustomTextField::setObscure(bool obscure) {
    _params.obscure = obscure;
    if (_line) _line->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

// An empty optional hides the label, while an empty string still counts as an error and turns the
// outline to the error colour.
void CustomTextField::setErrorText(const std::optional<QString>& errorText) {
    _error->setVisible(errorText.has_value());
    _error->setText(errorText.value_or(QString()));
    QPalette palette = _error->palette();
    palette.setColor(QPalette::WindowText, themeOf(this).errorColor());
    _error->setPalette(palette);
    // The size is derived from the field's own font, not the label's, so repeated calls do not
    // shrink it further. A font set in pixels reports a point size of -1 and is left unscaled.
    QFont face = font();
    if (face.pointSizeF() > 0) face.setPointSizeF(face.pointSizeF() * 0.88);
    _error->setFont(face);
    // The outline depends on whether the label is hidden, so the box must be painted again.
    _box->update();
}

std::optional<QString> CustomTextField::errorText() const {
    // isHidden tells only whether the label itself was hidden. isVisible would also be false while
    // a parent is not shown yet, and the error would seem to be missing.
    if (_error->isHidden()) return std::nullopt;
    return _error->text();
}

void CustomTextField::_updateEditorHeight() {
    if (!_multi) return;
    const int line = QFontMetrics(_multi->font()).lineSpacing();
    // The field keeps the height of all its lines; one line of text sits in its middle, level
    // with the buttons beside it.
    _box->setMinimumHeight(line * kMultilineMaxLines + 2 + 2 * _params.verticalPadding);
    // With a line spacing of 16 and a padding of 10, the box is at least 16 * 2 + 2 + 20 = 54
    // high. The editor is 18 high for one line and 34 for two or more, where it starts to scroll.
    const int lines = std::clamp(_multi->document()->lineCount(), 1, kMultilineMaxLines);
    _multi->setFixedHeight(line * lines + 2);
}

void CustomTextField::_submit() {
    // The text is read before the focus goes, so nothing that reacts to the loss of focus can
    // change what is submitted.
    const QString submitted = text();
    editor()->clearFocus();
    if (_params.onSubmitted) _params.onSubmitted(submitted);
}

void CustomTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_params.autofocus && !_autofocusDone) {
        _autofocusDone = true;
        // The focus is set once the event loop runs again, after the show event has been handled.
        // With the editor as context, the call is dropped if the editor is destroyed first.
        QTimer::singleShot(0, editor(), [target = editor()] { target->setFocus(Qt::OtherFocusReason); });
    }
}

bool CustomTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _box && event->type() == QEvent::Paint) {
        QPainter painter(_box);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = themeOf(this);
        const bool focused = editor()->hasFocus();
        const bool failed = !_error->isHidden();
        if (_params.outlined) {
            QColor border = failed ? theme.errorColor()
                                   : focused ? theme.focusColor()
                                             : palette().color(QPalette::PlaceholderText);
            painter.setPen(QPen(border, focused || failed ? 2 : 1));
            painter.setBrush(Qt::NoBrush);
            // Half the pen width, so the whole stroke stays inside the box and is not clipped at
            // its edge.
            const qreal inset = focused || failed ? 1 : 0.5;
            painter.drawRoundedRect(QRectF(_box->rect()).adjusted(inset, inset, -inset, -inset), kRadius,
                                    kRadius);
        }
        // Returning false lets the box go on with its own paint event.
        return false;
    }
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) _box->update();
        if (event->type() == QEvent::FontChange) _updateEditorHeight();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                _submit();
                // Consuming the key keeps the multi-line editor from inserting a line break.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace talvora
