/*
 * Turns show events into the response pane's state: an item fills it, an empty event clears it and
 * a section event leaves it alone.
 */
#include "app/quick_responses/show_item_bloc.h"

namespace talvora {

ShowItemBloc::ShowItemBloc() : Bloc(std::make_shared<const ShowItemEmptyState>()) {
    on<ShowItemEvent>([this](const ShowItemEvent& e) { return _onShowItem(e); });
    on<ShowItemEmptyEvent>([this](const ShowItemEmptyEvent& e) { return _onEmpty(e); });
    on<ShowItemSectionEvent>([this](const ShowItemSectionEvent& e) { return _onSection(e); });
}

QCoro::Task<void> ShowItemBloc::_onShowItem(const ShowItemEvent& event) {
    // Set before publishing, so a listener that reads currentItem() already gets this item.
    _currentItem = event.item;
    publish(std::make_shared<const ShowItemQuickResponseState>(event.item));
    co_return;
}

QCoro::Task<void> ShowItemBloc::_onEmpty(const ShowItemEmptyEvent&) {
    // _currentItem is kept, so it still names the last item shown.
    publish(std::make_shared<const ShowItemEmptyState>());
    co_return;
}

QCoro::Task<void> ShowItemBloc::_onSection(const ShowItemSectionEvent&) { co_return; }

}  // namespace talvora
