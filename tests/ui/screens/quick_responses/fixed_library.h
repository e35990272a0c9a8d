/*
 * Feeds library screens under test from plain lists, without storage. The tree is built first, its
 * childless items are gathered as the flat responses, and then responses, lists and tree are
 * published in that order.
 */
#pragma once

#include <memory>
#include <vector>

#include "domain/tree/quick_response_tree.h"
#include "stub_library.h"

namespace talvora::test {

using Item = QuickResponseDetailedData;
using List = QuickResponseCategoryData;

// A library the test fills from lists in flat shape; every change asks the tree to rebuild.
class FixedLibrary final : public StubLibrary {
public:
    int rebuildsDone = 0;

    // The tree is built before `lists` is moved from.
    void setLists(std::vector<List> lists) {
        const QuickResponseTreeData tree = rebuildQuickResponseTree(lists);
        auto responses = std::make_shared<std::vector<Item>>();
        for (const auto& list : tree.categories()) {
            if (list.children()) collectResponses(*list.children(), *responses);
        }
        _responses.set(std::move(responses));
        _lists.set(std::make_shared<std::vector<List>>(std::move(lists)));
        _tree.set(tree);
    }

    QCoro::Task<bool> initFromLocalStorage() override { co_return true; }
    void setRebuildDone() override { ++rebuildsDone; }
    bool isInitialized() const override { return true; }
    bool needsRebuild() const override { return true; }

private:
    // Walks depth first. An item with children adds only its descendants, while one whose child
    // list is empty counts as a response itself.
    static void collectResponses(const Item::List& items, std::vector<Item>& into) {
        for (const auto& item : items) {
            if (item.children() && item.children()->size() > 0) collectResponses(*item.children(), into);
            else into.push_back(item);
        }
    }

};

}  // namespace talvora::test
