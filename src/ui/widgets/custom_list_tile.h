#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui/widgets/link_button.h"

namespace talvora {

class FocusNode;

// A list row of the tree and the search results: an optional identifier link, a title of at
// most two lines, an optional grey second line and an optional view at the end. Pointing at
// the row gives it the focus; the focused row is highlighted and its identifier is a link.
class CustomListTile : public QWidget {
    Q_OBJECT
public:
    struct Params {
        // The caller's node, carried by the row; its key handler sees the row's keys first.
        FocusNode* focusNode = nullptr;
        QString title;
        std::optional<QString> leading;
        std::optional<QString> subtitle;
        QWidget* trailing = nullptr;  // the row takes ownership
        int paddingLeft = 16;
        int paddingRight = 16;
        std::function<void()> onTap;
        std::function<void(bool)> onFocusChange;
        std::function<void()> onLeadingTap;
    };

    explicit CustomListTile(Params params, QWidget* parent = nullptr);

    bool highlighted() const { return _highlighted; }
    const QString& title() const { return _params.title; }
    LinkButton* leadingLink() const { return _leading; }

    // Runs the row's action, as a click or Enter or Space does.
    void activate();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kVerticalPadding = 8;
    static constexpr int kGap = 12;

    QRect _textRect(int width) const;
    int _titleLines(int textWidth) const;
    QFont _subtitleFont() const;
    void _setHighlighted(bool highlighted);
    bool _moveFocus(int direction);
    void _layoutChildren();

    Params _params;
    QPointer<LinkButton> _leading;
    bool _highlighted = false;
    bool _pressed = false;
};

}  // namespace talvora
