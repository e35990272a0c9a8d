#include "ui/screens/quick_responses/show_item_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/quick_responses/show_item_bloc.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"
#include "ui/widgets/panel.h"

namespace talvora {

QuickResponseView::QuickResponseView(QuickResponseDetailedData item, ShowItemBloc& showItem,
                                     const DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), _item(std::move(item)), _name(new QLabel), _text(new QLabel) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new Panel;
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(Panel::kShadowExtent + 12, Panel::kShadowExtent + 12,
                               Panel::kShadowExtent + 12, Panel::kShadowExtent + 12);

    _name->setTextFormat(Qt::PlainText);
    _name->setWordWrap(true);
    QFont bold = _name->font();
    bold.setBold(true);
    _name->setFont(bold);
    _name->setText(QString::fromStdString(_item.name()));
    // The pane takes the focus as a whole: it is announced by the response's name, and its text
    // label reads out the text itself.
    setAccessibleName(_name->text());
    column->addWidget(_name);

    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (_item.text()) {
        _text->setText(QString::fromStdString(*_item.text()));
    } else {
        _text->setText(QString::fromUtf8(kMissingText));
        QPalette palette = _text->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        _text->setPalette(palette);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(_text);
    // Over the panel, not on a box of its own.
    scroll->viewport()->setAutoFillBackground(false);
    _text->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    setFocusPolicy(Qt::StrongFocus);
    if (desktop.focus && desktop.hotKeys) {
        FocusNode& node = desktop.focus->responseViewNode();
        node.attach(this);
        const ShownResponse shown{_item.parentId().has_value(), _item.text()};
        ShowItemBloc* bloc = &showItem;
        // Weak: the node belongs to the focus service, which must not keep the handlers alive.
        node.setKeyHandler([shown, bloc, keys = std::weak_ptr(desktop.hotKeys)](const QKeyEvent& event) {
            const auto hotKeys = keys.lock();
            if (!hotKeys) return KeyEventResult::Ignored;
            const ResponseViewContext context{[bloc] { bloc->add(ShowItemSectionEvent{}); }};
            return hotKeys->quickResponseViewHandleKey(event, context, shown);
        });
    }
}

QuickResponseView::~QuickResponseView() = default;

ShowItemView::ShowItemView(ShowItemBloc& showItem, DesktopServices desktop, QWidget* parent)
    : QWidget(parent), _showItem(showItem), _desktop(std::move(desktop)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto show = [this, layout](const ItemsStatePtr& state) {
        delete _content;
        _content = nullptr;
        if (const auto* shown = state ? state->as<ShowItemQuickResponseState>() : nullptr) {
            _content = new QuickResponseView(shown->item(), _showItem, _desktop);
            layout->addWidget(_content);
        }
    };
    show(_showItem.state());
    _showItem.listen(this, show);
}

}  // namespace talvora
