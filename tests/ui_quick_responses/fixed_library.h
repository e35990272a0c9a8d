/*
 * Serves quick responses from memory to tests that need a repository without storage or network.
 * setLists() builds the tree from flat lists and publishes it together with the lists and the
 * collected responses through three observables. The remaining calls do nothing or give fixed
 * answers, apart from setRebuildDone(), which counts.
 */
#pragma once

#include <memory>
#include <vector>

#include "domain/tree/quick_response_tree.h"
#include "services/library/i_quick_response_repository.h"

namespace talvora::test {

using Item = QuickResponseDetailedData;
using List = QuickResponseCategoryData;

// A library the test fills from lists in flat shape; every change asks the tree to rebuild.
class FixedLibrary final : public IQuickResponseRepository {
public:
    int rebuildsDone = 0;

    void setLists(std::vector<List> lists) {
        // Built first, because the lists are moved away below. The tree is published last, so
        // whoever reacts to it already finds matching lists and responses.
        const QuickResponseTreeData tree = rebuildQuickResponseTree(lists);
        auto responses = std::make_shared<std::vector<Item>>();
        for (const auto& list : tree.categories()) {
            if (list.children()) collectResponses(*list.children(), *responses);
        }
        _responses.set(std::move(responses));
        _lists.set(std::make_shared<std::vector<List>>(std::move(lists)));
        _tree.set(tree);
    }

    QCoro::Task<void> init(ProgressCallback) override { co_return; }
    QCoro::Task<bool> initFromLocalStorage() override { co_return true; }
    QCoro::Task<void> clear(bool) override { co_return; }
    void setRebuildDone() override { ++rebuildsDone; }
    Observable<Lists>& quickResponseLists() override { return _lists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _tree; }
    Observable<Responses>& quickResponses() override { return _responses; }
    bool isInitialized() const override { return true; }
    bool needsRebuild() const override { return true; }
    // Edits are dropped; a test changes the content by calling setLists() again.
    void addQuickResponse(std::int64_t, const Item&) override {}
    void editQuickResponse(std::int64_t, const Item&) override {}
    void destroyQuickResponse(std::int64_t, std::int64_t) override {}
    void addCategory(const List&) override {}
    void editCategory(const List&) override {}
    void destroyCategory(std::int64_t) override {}

private:
    // Walks depth first and keeps only leaves, in order. An item whose child list is empty counts
    // as a leaf: A holding B and an empty C yields B, C.
    static void collectResponses(const Item::List& items, std::vector<Item>& into) {
        for (const auto& item : items) {
            if (item.children() && item.children()->size() > 0) collectResponses(*item.children(), into);
            else into.push_back(item);
        }
    }

    // Lists and responses hold null until the first setLists(), while the tree starts as an empty
    // value.
    Observable<Lists> _lists{nullptr};
    Observable<QuickResponseTreeData> _tree{};
    Observable<Responses> _responses{nullptr};
};

}  // namespace talvora::test
