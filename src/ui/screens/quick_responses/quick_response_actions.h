#pragma once

#include <QAccessible>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractItemView;

namespace talvora {

class FocusNode;
class IFocusService;
class IHotKeysService;

// The editor page of a list, and of one of its items when `itemId` is given, in the web cabinet.
QString linkToQuckResponse(std::int64_t listId, std::optional<std::int64_t> itemId = std::nullopt);

// Opens an address the assistant built itself; one the system refuses is dropped silently.
void openAddress(const QString& address);

// The desktop services the library views act through, handed down by the shell. Either may be
// missing (a view built alone): the view then does without it.
struct DesktopServices {
    std::shared_ptr<IFocusService> focus;
    std::shared_ptr<IHotKeysService> hotKeys;

    // A present, non-empty text goes to the clipboard and the window is sent away. Without the
    // key handlers only the copy is made. Returns whether it copied.
    bool copyAndMinimize(const std::optional<std::string>& text) const;
    // The AI tab's copy: only a copy, unless the operator asked for copies to be pasted where
    // they came from; then as copyAndMinimize.
    void copyAnswer(const std::string& text) const;
    // The search field's node; null without the focus service.
    FocusNode* mainFocusNode() const;
    void requestMainFocus() const;
};

// Gives a row the focus when the pointer moves onto it. Rows that scroll or fold in under a
// resting pointer do not take it, so that Arrow Left and a collapse keep the focus where they put it.
// Pointing at or pressing the row that is already current runs `show` for it: the pane may have
// been emptied since, or the row may hold another item now.
class PointerFocus final : public QObject {
public:
    PointerFocus(QAbstractItemView* view, std::function<void(const QModelIndex&)> show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* _view;
    std::function<void(const QModelIndex&)> _show;
    QPersistentModelIndex _under;
};

// Makes the identifier link of the current row a control of its own for the keyboard: Tab
// from the row gives the link the focus, Enter or Space opens it, Shift+Tab goes back to the
// row, and Tab again goes on to the next control. Screen readers are told of the link that
// takes the focus, as a link named by `name`, and of the row again when it gets the focus back.
class LinkFocus final : public QObject {
    Q_OBJECT
public:
    LinkFocus(QAbstractItemView* view, std::function<void(const QModelIndex&)> open,
              std::function<QString(const QModelIndex&)> name = {});
    ~LinkFocus() override;

    bool linkFocused() const;
    // The link screen readers were told of, while it has the focus; null otherwise.
    QAccessibleInterface* link() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _set(bool focused, bool announceRow = false);
    void _announceLink();
    void _forgetLink();

    QAbstractItemView* _view;
    std::function<void(const QModelIndex&)> _open;
    std::function<QString(const QModelIndex&)> _name;
    QAccessible::Id _linkId = 0;  // the link announced last; 0: none
};

}  // namespace talvora
