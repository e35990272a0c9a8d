/*
 * Shows the response held in the bloc's state and replaces the whole pane whenever a new state
 * arrives. ShowItemView listens to the bloc, deletes the old QuickResponseView and builds another
 * if the state holds an item; otherwise it stays empty. The search highlight is kept in the outer
 * view, because each pane starts without one. Each pane also ties the shared focus node to itself
 * and its own response.
 */
#include "ui/screens/quick_responses/show_item_view.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/quick_responses/show_item_bloc.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"
#include "ui/widgets/panel.h"

namespace talvora {

QuickResponseView::QuickResponseView(QuickResponseDetailedData item, ShowItemBloc& showItem,
                                     const DesktopServices& desktop, QWidget* parent)
    : QWidget(parent),
      _item(std::move(item)),
      _name(new PlainTextView(PlainTextView::Height::FitsText)),
      _text(new PlainTextView(PlainTextView::Height::Scrolls)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new Panel;
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(Panel::kShadowExtent + 12, Panel::kShadowExtent + 12,
                               Panel::kShadowExtent + 12, Panel::kShadowExtent + 12);

    QFont bold = _name->font();
    bold.setBold(true);
    _name->setFont(bold);
    _name->setText(QString::fromStdString(_item.name()));
    // The pane takes the focus as a whole: it is announced by the response's name, and its
    // read-only text, named the same, reads out the text itself.
    setAccessibleName(_name->text());
    _text->setAccessibleName(_name->text());
    column->addWidget(_name);

    // A response without text gets a fixed message in red, which setHighlight leaves unmarked
    // because it isn't part of the response.
    if (_item.text()) {
        _text->setText(QString::fromStdString(*_item.text()));
    } else {
        _text->setText(QString::fromUtf8(kMissingText));
        QPalette palette = _text->palette();
        palette.setColor(QPalette::Text, Qt::red);
        _text->setPalette(palette);
    }
    column->addWidget(_text, 1);

    setFocusPolicy(Qt::StrongFocus);
    // Both services are needed: the node receives the keys and the hot keys service decides what
    // they do.
    if (desktop.focus && desktop.hotKeys) {
        FocusNode& node = desktop.focus->responseViewNode();
        node.attach(this);
        // The handler gets copies of what it needs and never touches this widget. The bloc is
        // captured as a plain pointer, so it must outlive the handler.
        const ShownResponse shown{_item.parentId().has_value(), _item.text()};
        ShowItemBloc* bloc = &showItem;
        // Weak: the node belongs to the focus service, which must not keep the handlers alive.
        node.setKeyHandler([shown, bloc, keys = std::weak_ptr(desktop.hotKeys)](const QKeyEvent& event) {
            const auto hotKeys = keys.lock();
            // Once the service is gone, keys are reported as not handled.
            if (!hotKeys) return KeyEventResult::Ignored;
            const ResponseViewContext context{[bloc] { bloc->add(ShowItemSectionEvent{}); }};
            return hotKeys->quickResponseViewHandleKey(event, context, shown);
        });
    }
}

QuickResponseView::~QuickResponseView() = default;

void QuickResponseView::setHighlight(const QString& query) {
    _name->setHighlight(query);
    if (_item.text()) _text->setHighlight(query);
}

ShowItemView::ShowItemView(ShowItemBloc& showItem, DesktopServices desktop, QWidget* parent)
    : QWidget(parent), _showItem(showItem), _desktop(std::move(desktop)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto show = [this, layout](const ItemsStatePtr& state) {
        // The old pane goes before the new one is built, so two of them never share the response
        // node.
        delete _content;
        _content = nullptr;
        if (const auto* shown = state ? state->as<ShowItemQuickResponseState>() : nullptr) {
            _content = new QuickResponseView(shown->item(), _showItem, _desktop);
            _content->setHighlight(_highlight);
            layout->addWidget(_content);
        }
    };
    // Draws the state the bloc already holds instead of waiting for the next change.
    show(_showItem.state());
    _showItem.listen(this, show);
}

void ShowItemView::setHighlight(const QString& query) {
    // Remembered even while the pane is empty, for the next response shown.
    _highlight = query;
    if (_content) _content->setHighlight(query);
}

}  // namespace talvora
