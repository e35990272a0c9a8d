// The six live changes of the push channel and their common tail.
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "core/async.h"
#include "core/off_loop.h"
#include "services/library/quick_response_repository.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {
namespace {

using Detailed = QuickResponseDetailedData;

bool holds(const QuickResponseCategoryData& list, std::int64_t itemId) {
    if (!list.children()) return false;
    const auto& items = *list.children();
    return std::any_of(items.begin(), items.end(),
                       [itemId](const Detailed& item) { return item.id() == itemId; });
}

}  // namespace

std::ptrdiff_t QuickResponseRepository::_findList(const ListsVector& lists, std::int64_t listId) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].id() == listId) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Runs the change at once on the current lists. One that returns false is neither journaled nor
// followed by a tail. While a staged download runs, the change is also kept, so that
// _stagedDownload can run it again on the fetched lists; changes therefore have to own copies of
// their data, since the caller's references are gone by then.
void QuickResponseRepository::_apply(LiveChange change) {
    if (!change(_lists(), false)) return;
    if (_stagedDownloads > 0) _journal.push_back(std::move(change));
    _afterCategoryDataChanged();
}

void QuickResponseRepository::addQuickResponse(std::int64_t listId, const Detailed& item) {
    std::optional<std::int64_t> parentId;
    if (item.parent()) parentId = item.parent()->id();
    // The embedded parent's id is copied into parentId, the field that buildTree nests by.
    const Detailed added = item.copyWith({.parentId = parentId, .parentCategoryId = listId});
    _apply([listId, added](ListsVector& lists, bool replaying) {
        const auto index = _findList(lists, listId);
        if (index < 0) return false;
        auto& list = lists[static_cast<std::size_t>(index)];
        // A download may already have fetched what this change added.
        if (replaying && holds(list, added.id())) return false;
        // The children are copied into a new list instead of being changed in place: copies of the
        // lists share their items, and one may be in use on the thread pool at this moment.
        std::vector<Detailed> children =
            list.children() ? list.children()->toVector() : std::vector<Detailed>{};
        children.push_back(added);
        list = list.copyWith({.children = QuickResponseDetailedData::List(std::move(children))});
        return true;
    });
}

void QuickResponseRepository::editQuickResponse(std::int64_t listId, const Detailed& item) {
    // The replay flag is ignored because applying the same edit twice gives the same item.
    _apply([listId, item](ListsVector& lists, bool) {
        const auto index = _findList(lists, listId);
        if (index < 0) return false;
        auto& list = lists[static_cast<std::size_t>(index)];
        if (!list.children()) return false;
        const auto& old = *list.children();
        const auto found = std::find_if(
            old.begin(), old.end(), [&](const Detailed& child) { return child.id() == item.id(); });
        if (found == old.end()) return false;
        // Only these five fields come from the change. Parent, path and the rest stay as they
        // were, so an edit does not move an item to another folder.
        const Detailed edited = found->copyWith({.name = item.name(),
                                                 .sort = item.sort(),
                                                 .text = item.text(),
                                                 .keywords = item.keywords(),
                                                 .enableAI = item.enableAI()});
        std::vector<Detailed> children;
        children.reserve(old.size());
        for (const auto& child : old) children.push_back(child.id() == item.id() ? edited : child);
        list = list.copyWith({.children = QuickResponseDetailedData::List(std::move(children))});
        return true;
    });
}

void QuickResponseRepository::destroyQuickResponse(std::int64_t listId, std::int64_t itemId) {
    _apply([listId, itemId](ListsVector& lists, bool) {
        const auto index = _findList(lists, listId);
        if (index < 0) return false;
        auto& list = lists[static_cast<std::size_t>(index)];
        // Reporting false for an unknown item spares a rebuild and two store writes that would
        // change nothing.
        if (!holds(list, itemId)) return false;
        std::vector<Detailed> children;
        children.reserve(list.children()->size());
        for (const auto& child : *list.children()) {
            if (child.id() != itemId) children.push_back(child);
        }
        list = list.copyWith({.children = QuickResponseDetailedData::List(std::move(children))});
        return true;
    });
}

void QuickResponseRepository::addCategory(const QuickResponseCategoryData& added) {
    _apply([added](ListsVector& lists, bool replaying) {
        // During a replay, a list the download already fetched is kept as fetched, with its
        // children, instead of being added twice.
        if (replaying && _findList(lists, added.id()) >= 0) return false;
        lists.push_back(added);
        return true;
    });
}

void QuickResponseRepository::editCategory(const QuickResponseCategoryData& edited) {
    _apply([edited](ListsVector& lists, bool) {
        const auto index = _findList(lists, edited.id());
        if (index < 0) {
            // An edit of an unknown list adds it as it came.
            lists.push_back(edited);
            return true;
        }
        auto& current = lists[static_cast<std::size_t>(index)];
        // For a known list only name and sort are taken, so its children survive whatever the edit
        // carries.
        current = current.copyWith({.name = edited.name(), .sort = edited.sort()});
        return true;
    });
}

void QuickResponseRepository::destroyCategory(std::int64_t listId) {
    _apply([listId](ListsVector& lists, bool) {
        std::erase_if(
            lists, [listId](const QuickResponseCategoryData& list) { return list.id() == listId; });
        // True even when nothing was removed, so the change is journaled too, and a running
        // download that fetched this list loses it on replay.
        return true;
    });
}

void QuickResponseRepository::_afterCategoryDataChanged() {
    _needsRebuild = true;
    if (_tailBuilding) {
        // However many changes arrive during a build, they are remembered as one further run.
        _tailAgain = true;
        return;
    }
    // The queued tail reads the lists only when it runs, so a burst of three changes queues it
    // once.
    if (_tailQueued) return;
    _tailQueued = true;
    // Qt discards the queued call when _tailContext is destroyed, so the captured pointer is not
    // used after the repository is gone.
    QMetaObject::invokeMethod(
        &_tailContext, [this, generation = _tailGeneration] { _runCommonTail(generation); },
        Qt::QueuedConnection);
}

void QuickResponseRepository::_runCommonTail(int generation) {
    // Cleared before the generation check; otherwise an outdated tail would leave the flag set and
    // block every later one.
    _tailQueued = false;
    if (generation != _tailGeneration) return;
    // The size is taken from the responses shown now, not from the changed lists; with nothing
    // shown yet, the build runs right here.
    const auto& shown = _quickResponses.value();
    if (shown && shown->size() >= kOffLoopItems) {
        detach(_runCommonTailOffLoop(generation));
        return;
    }
    auto responses = _snapshots.everyItemWithPath(_lists());
    _publishTail(std::move(responses), _snapshots.tree(_lists()), _lists());
}

QCoro::Task<void> QuickResponseRepository::_runCommonTailOffLoop(int generation) {
    const auto alive = _lifetime.watch();
    struct Built {
        LibrarySnapshotBuilder builder;
        ListsVector lists;
        LibrarySnapshotBuilder::Items responses;
        QuickResponseTreeData tree;
    };
    _tailBuilding = true;
    // The lists share their items, so the copy is one record per list; the builder's memory of
    // its last build is copied the same way and comes back with what it built.
    auto building = offLoop([builder = _snapshots, lists = _lists()] {
        // Works only on the captured copies, so live changes on the event loop can go on altering
        // _lists() and _snapshots meanwhile.
        Built result{builder, lists, nullptr, {}};
        result.responses = result.builder.everyItemWithPath(result.lists);
        result.tree = result.builder.tree(result.lists);
        return result;
    });
    Built built = co_await building;
    // The repository may have been destroyed during the wait, so this check comes before any
    // member is touched.
    if (alive.ended()) co_return;
    // Must be reset before _afterCategoryDataChanged below, which would otherwise only set
    // _tailAgain again and queue nothing.
    _tailBuilding = false;
    // Lists replaced meanwhile (a download, a clearing) make this build one of the old ones.
    if (generation == _tailGeneration) {
        // The builder's memory is taken back only for the same generation; an outdated one would
        // bring back what _snapshots.forget() dropped when the lists were replaced.
        _snapshots = std::move(built.builder);
        // Publishes the lists this build used, not _lists(), which may already hold newer changes.
        // Responses, tree and both stores thus describe the same state.
        _publishTail(std::move(built.responses), std::move(built.tree), std::move(built.lists));
    }
    // Runs for an outdated build as well, so changes made during it still get a tail, queued under
    // the current generation.
    if (std::exchange(_tailAgain, false)) _afterCategoryDataChanged();
}

void QuickResponseRepository::_publishTail(LibrarySnapshotBuilder::Items responses,
                                           QuickResponseTreeData tree, ListsVector lists) {
    // Passed as a copy of the pointer, since the same responses are written to the store below.
    // The views are updated first and do not wait for the writes, which are detached.
    _quickResponses.set(responses);
    _quickResponsesTree.set(std::move(tree));
    // Both boxes: a restart must search exactly what the tree shows.
    detach(_treeStore->write(_userKey(), std::move(lists)));
    detach(_responseStore->write(_userKey(), responses));
}

}  // namespace talvora
