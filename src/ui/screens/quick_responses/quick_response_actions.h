#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QAbstractItemView;

namespace talvora {

class FocusNode;
class FocusScopeNode;

// The editor page of a list, and of one of its items when `itemId` is given, in the web cabinet.
QString linkToQuckResponse(std::int64_t listId, std::optional<std::int64_t> itemId = std::nullopt);

// Opens an address the assistant built itself; one the system refuses is dropped silently.
void openAddress(const QString& address);

// A present, non-empty text goes to the clipboard and the window is sent away. Without the
// desktop services (tests) only the copy is made. Returns whether it copied.
bool copyAndMinimize(const std::optional<std::string>& text);

// The search field's node; null without the focus service.
FocusNode* mainFocusNode();
void requestMainFocus();

// Gives a row the focus when the pointer moves onto it. Rows that scroll or fold in under a
// resting pointer do not take it, so that Arrow Left and a collapse keep the focus where they put it.
class PointerFocus final : public QObject {
public:
    explicit PointerFocus(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* _view;
    QPersistentModelIndex _under;
};

}  // namespace talvora
