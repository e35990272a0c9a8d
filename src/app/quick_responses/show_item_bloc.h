#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/state_holder.h"
#include "core/state_kinds.h"
#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

struct ShowItemEvent {
    QuickResponseDetailedData item;
};
struct ShowItemEmptyEvent {};
// A section row was pointed at: nothing changes.
struct ShowItemSectionEvent {};

// The item the response pane shows.
class ItemsState : public StateKinds<ItemsState> {};

using ItemsStatePtr = ItemsState::Ptr;

class ShowItemEmptyState final : public ItemsState {
public:
    std::string toString() const override { return "ShowItemEmptyState()"; }
};

class ShowItemQuickResponseState final : public ItemsState {
public:
    explicit ShowItemQuickResponseState(QuickResponseDetailedData item) : _item(std::move(item)) {}
    const QuickResponseDetailedData& item() const { return _item; }
    std::string toString() const override {
        return "ShowItemQuickResponseState(item: " + _item.toString() + ")";
    }

private:
    QuickResponseDetailedData _item;
};

// The item shown in the response pane.
class ShowItemBloc final : public Bloc<ItemsStatePtr> {
public:
    ShowItemBloc();

    // The item of the last ShowItemEvent; lets the result list tell a second click from a first.
    const std::optional<QuickResponseDetailedData>& currentItem() const { return _currentItem; }

private:
    QCoro::Task<void> _onShowItem(const ShowItemEvent& event);
    QCoro::Task<void> _onEmpty(const ShowItemEmptyEvent& event);
    QCoro::Task<void> _onSection(const ShowItemSectionEvent& event);

    std::optional<QuickResponseDetailedData> _currentItem;
};

}  // namespace talvora
