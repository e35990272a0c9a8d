#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/state_holder.h"
#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

struct ShowItemEvent {
    QuickResponseDetailedData item;
};
struct ShowItemEmptyEvent {};
// A section row was pointed at: nothing changes.
struct ShowItemSectionEvent {};

class ItemsState {
public:
    virtual ~ItemsState() = default;
    virtual std::string toString() const = 0;

    template <typename S>
    const S* as() const {
        return dynamic_cast<const S*>(this);
    }
    template <typename S>
    bool is() const {
        return as<S>() != nullptr;
    }
};

using ItemsStatePtr = std::shared_ptr<const ItemsState>;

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
