#include "services/library/quick_response_repository.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/async.h"
#include "core/error_logs_cubit.h"
#include "core/failure.h"
#include "services/api/api_service.h"
#include "domain/tree/quick_response_paths.h"
#include "domain/tree/quick_response_tree.h"
#include "services/navigation/navigation_service.h"
#include "services/session/i_authorization_repository.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {
namespace {

using Detailed = QuickResponseDetailedData;
using ItemsAnswer = ResponseData<ImmutableList<Detailed>>;
using DetailsAnswer = ResponseData<Detailed>;

// Both spellings are the system's own: the first is raised while the items are requested, the
// second at a list's details and before publishing.
constexpr const char* kSessionNotMachedText = "current session not mached";
constexpr const char* kSessionNotMatchedText = "current session not matched";

// The download's counters, shared with the handlers that outlive a step of `init`.
struct ProgressReporter {
    DownloadProgress current;
    IQuickResponseRepository::ProgressCallback onProgress;

    void report(const DownloadProgress::Changes& changes) {
        current = current.copyWith(changes);
        if (onProgress) onProgress(current);
    }
};

// The details that arrived for one list, in order of arrival.
struct Arrivals {
    std::vector<Detailed> items;
    int count = 0;
    // Set once the list has been placed; a request still in flight then changes nothing.
    bool sealed = false;
};

// Gives every item the path of its id over `lists`.
void fillPaths(const std::vector<QuickResponseCategoryData>& lists, std::vector<Detailed>& items) {
    const QuickResponsePaths paths(lists);
    for (auto& item : items) item = item.copyWith({.path = paths.pathTo(item.id())});
}

// Equal fields and the very same children: whatever was built from one is right for the other.
bool sameList(const QuickResponseCategoryData& a, const QuickResponseCategoryData& b) {
    if (a.id() != b.id() || a.name() != b.name() || a.sort() != b.sort() ||
        a.permission() != b.permission())
        return false;
    if (!a.children() || !b.children()) return !a.children() && !b.children();
    return a.children()->sharesStorageWith(*b.children());
}

// Finds what an earlier build made of a list: at the same position, else by its children.
template <typename Entry>
class EarlierBuild {
public:
    explicit EarlierBuild(const std::vector<Entry>& entries) : _entries(entries) {}

    const Entry* find(std::size_t position, const QuickResponseCategoryData& list) {
        if (position < _entries.size() && sameList(_entries[position].flat, list))
            return &_entries[position];
        if (!list.children()) return nullptr;
        if (!_indexed) {
            _indexed = true;
            for (std::size_t i = 0; i < _entries.size(); ++i)
                if (const auto& children = _entries[i].flat.children())
                    _byChildren.emplace(&children->items(), i);
        }
        const auto found = _byChildren.find(&list.children()->items());
        if (found == _byChildren.end() || !sameList(_entries[found->second].flat, list))
            return nullptr;
        return &_entries[found->second];
    }

private:
    const std::vector<Entry>& _entries;
    std::unordered_map<const void*, std::size_t> _byChildren;
    bool _indexed = false;
};

// A set of ids with open addressing: filled on every live change, where a node per id would
// cost an allocation each.
class IdSet {
public:
    explicit IdSet(std::size_t count) {
        while ((std::size_t{1} << _bits) < 2 * count + 1) ++_bits;
        _slots.resize(std::size_t{1} << _bits);
    }

    void insert(std::int64_t id) {
        const std::size_t mask = _slots.size() - 1;
        std::size_t i = _slotOf(id);
        while (_slots[i] && *_slots[i] != id) i = (i + 1) & mask;
        _slots[i] = id;
    }

    bool contains(std::int64_t id) const {
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t i = _slotOf(id); _slots[i]; i = (i + 1) & mask)
            if (*_slots[i] == id) return true;
        return false;
    }

private:
    std::size_t _slotOf(std::int64_t id) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9e3779b97f4a7c15ULL) >>
                                        (64 - _bits));
    }

    int _bits = 4;
    std::vector<std::optional<std::int64_t>> _slots;
};

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown failure";
    }
}

}  // namespace

QuickResponseRepository::QuickResponseRepository(
    std::shared_ptr<IQuickResponsesTreeStore> treeStore,
    std::shared_ptr<IQuickResponseStore> responseStore,
    std::shared_ptr<IAuthorizationRepository> authorization, BuildSettings settings,
    ServiceLocator& registry)
    : _treeStore(std::move(treeStore)),
      _responseStore(std::move(responseStore)),
      _authorization(std::move(authorization)),
      _sequentialDetails(settings.environment.iOsorMacos()),
      _quickResponseLists(std::make_shared<std::vector<QuickResponseCategoryData>>()) {
    _api = std::make_shared<ApiService>(std::move(settings), registry);
}

QuickResponseRepository::~QuickResponseRepository() = default;

std::int64_t QuickResponseRepository::_userKey() const {
    if (!_authorization) return 0;
    const auto& token = _authorization->currentToken().value();
    return token ? token->cabinetUserId() : 0;
}

template <typename T>
QCoro::Task<void> QuickResponseRepository::_loadByPortions(
    std::vector<Pending<T>>& requests, std::function<void(const T&)> everyFutureCallback) {
    const std::size_t portion = static_cast<std::size_t>(std::max(1, _portionSize));
    std::size_t position = 0;
    while (position < requests.size()) {
        const std::size_t end = std::min(position + portion, requests.size());
        if (everyFutureCallback) {
            for (std::size_t i = position; i < end; ++i) requests[i].attach(everyFutureCallback);
        }
        for (std::size_t i = position; i < end; ++i) co_await requests[i].finished();
        const Pending<T>* first = nullptr;
        for (std::size_t i = position; i < end; ++i) {
            if (requests[i].failure() &&
                (!first || requests[i].failureOrder() < first->failureOrder())) {
                first = &requests[i];
            }
        }
        if (first) std::rethrow_exception(first->failure());
        position = end;
    }
}

void QuickResponseRepository::_recordDetailsFailure(const std::exception_ptr& failure) const {
    const std::string text = failureText(failure);
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
    if (INavigator* navigator = navigatorKey().currentState()) {
        if (ErrorLogsCubit* errorLogs = navigator->errorLogs()) errorLogs->save(text);
    }
}

QCoro::Task<void> QuickResponseRepository::_loadDetailsInOrder(
    const QuickResponseCategoryData& list, const Handler& onArrival) {
    auto api = _api;
    const std::weak_ptr<bool> alive = _alive;
    for (const auto& item : *list.children()) {
        try {
            const DetailsAnswer answer = co_await api->getQuickResponseDetailed(list.id(), item.id());
            onArrival(answer.data);
        } catch (...) {
            if (alive.expired()) throw;
            _recordDetailsFailure(std::current_exception());
        }
    }
}

QCoro::Task<void> QuickResponseRepository::init(ProgressCallback onProgress) {
    const std::weak_ptr<bool> alive = _alive;
    const int session = _sessionNumber;
    auto api = _api;
    auto progress = std::make_shared<ProgressReporter>();
    progress->onProgress = std::move(onProgress);
    // After a wait this object may be gone (tests drop it); a gone repository has no session.
    auto checkAlive = [&alive] {
        if (alive.expired()) throw PlainFailure(kSessionNotMatchedText);
    };

    const auto listsAnswer = co_await api->getQuickResponseLists();
    checkAlive();
    auto lists = std::make_shared<std::vector<QuickResponseCategoryData>>(listsAnswer.data.toVector());

    std::vector<Pending<ItemsAnswer>> itemRequests;
    itemRequests.reserve(lists->size());
    for (std::size_t i = 0; i < lists->size(); ++i) {
        if (!_sessionIs(session)) throw PlainFailure(kSessionNotMachedText);
        auto request = Pending<ItemsAnswer>::start(api->getQuickResponsesData((*lists)[i].id()), api);
        request.attach([lists, i](const ItemsAnswer& answer) {
            (*lists)[i] = (*lists)[i].copyWith({.children = answer.data});
        });
        itemRequests.push_back(std::move(request));
    }
    if (_sessionIs(session)) progress->report({.categoriesTotal = static_cast<int>(lists->size())});

    const std::function<void(const ItemsAnswer&)> noHandler;
    co_await _loadByPortions(itemRequests, noHandler);
    checkAlive();

    for (std::size_t i = 0; i < lists->size(); ++i) {
        if (!_sessionIs(session)) throw PlainFailure(kSessionNotMatchedText);
        const QuickResponseCategoryData list = (*lists)[i];
        if (!list.children()) continue;
        const std::int64_t listId = list.id();

        auto arrivals = std::make_shared<Arrivals>();
        Handler onArrival = [this, alive, session, arrivals, progress, listId](const Detailed& item) {
            if (arrivals->sealed) return;
            ++arrivals->count;
            if (!alive.expired() && _sessionIs(session)) {
                progress->report({.quickResponsesDone = arrivals->count});
            }
            std::optional<std::int64_t> parentId;
            if (item.parent()) parentId = item.parent()->id();
            arrivals->items.push_back(
                item.copyWith({.parentId = parentId, .parentCategoryId = listId}));
        };

        const int total = static_cast<int>(list.children()->size());
        if (_sequentialDetails) {
            if (_sessionIs(session)) {
                progress->report({.quickResponsesTotal = total});
                progress->report({.quickResponsesDone = 0});
            }
            co_await _loadDetailsInOrder(list, onArrival);
            checkAlive();
        } else {
            std::vector<Pending<DetailsAnswer>> detailRequests;
            detailRequests.reserve(list.children()->size());
            for (const auto& item : *list.children()) {
                detailRequests.push_back(Pending<DetailsAnswer>::start(
                    api->getQuickResponseDetailed(listId, item.id()), api));
            }
            if (_sessionIs(session)) {
                progress->report({.quickResponsesTotal = total});
                progress->report({.quickResponsesDone = 0});
            }
            // Named, not a temporary of the co_await expression: g++ 12 destroys such
            // temporaries twice.
            const std::function<void(const DetailsAnswer&)> everyArrival =
                [onArrival](const DetailsAnswer& answer) { onArrival(answer.data); };
            std::exception_ptr detailsFailure;
            try {
                co_await _loadByPortions<DetailsAnswer>(detailRequests, everyArrival);
            } catch (...) {
                detailsFailure = std::current_exception();
            }
            checkAlive();
            if (detailsFailure) _recordDetailsFailure(detailsFailure);
        }

        arrivals->sealed = true;
        (*lists)[i] = list.copyWith({.children = QuickResponseDetailedData::List(arrivals->items)});
        if (_sessionIs(session)) progress->report({.categoriesDone = static_cast<int>(i) + 1});
    }

    if (!_sessionIs(session)) throw PlainFailure(kSessionNotMatchedText);

    _forgetBuilt();
    _quickResponseLists.set(lists);
    detach(_treeStore->write(_userKey(), *lists));

    std::vector<Detailed> responses;
    for (const auto& list : *lists) {
        if (!list.children()) continue;
        std::unordered_set<std::int64_t> parents;
        for (const auto& item : *list.children()) {
            if (item.parentId()) parents.insert(*item.parentId());
        }
        for (const auto& item : *list.children()) {
            if (!parents.contains(item.id())) responses.push_back(item);
        }
    }
    fillPaths(*lists, responses);
    auto published = std::make_shared<const std::vector<Detailed>>(std::move(responses));

    _quickResponses.set(published);
    _needsRebuild = true;
    rebuildQuickResponseTree();
    auto responseWrite = _responseStore->write(_userKey(), *published);
    co_await std::move(responseWrite);
    checkAlive();
    // A clearing during the write started a new session: this download no longer counts.
    if (_sessionIs(session)) _isInitialized = true;
}

QCoro::Task<bool> QuickResponseRepository::initFromLocalStorage() {
    const std::weak_ptr<bool> alive = _alive;
    auto treeStore = _treeStore;
    auto responseStore = _responseStore;
    const std::int64_t key = _userKey();

    const auto lists = co_await treeStore->read(key);
    if (alive.expired()) co_return false;
    const auto responses = co_await responseStore->read(key);
    if (alive.expired()) co_return false;

    bool listsFound = false;
    bool responsesFound = false;
    if (lists && !lists->empty()) {
        _forgetBuilt();
        _quickResponseLists.set(std::make_shared<std::vector<QuickResponseCategoryData>>(*lists));
        rebuildQuickResponseTree();
        listsFound = true;
    }
    if (responses && !responses->empty()) {
        _quickResponses.set(std::make_shared<const std::vector<Detailed>>(*responses));
        responsesFound = true;
    }
    co_return listsFound && responsesFound;
}

QCoro::Task<void> QuickResponseRepository::clear(bool isUpdate) {
    if (isUpdate) {
        const std::weak_ptr<bool> alive = _alive;
        auto treeStore = _treeStore;
        auto responseStore = _responseStore;
        const std::int64_t key = _userKey();
        co_await treeStore->clear(key);
        co_await responseStore->clear(key);
        if (alive.expired()) co_return;
    }
    _isInitialized = false;
    _forgetBuilt();
    _quickResponseLists.set(std::make_shared<std::vector<QuickResponseCategoryData>>());
    _quickResponsesTree.set(QuickResponseTreeData());
    _quickResponses.set(nullptr);
    ++_sessionNumber;
}

void QuickResponseRepository::rebuildQuickResponseTree() {
    // Each list's tree depends on that list alone, so an unchanged list keeps its tree.
    const auto& lists = _lists();
    EarlierBuild earlier(_builtTrees);
    std::vector<BuiltTree> built;
    std::vector<QuickResponseCategoryData> categories;
    built.reserve(lists.size());
    categories.reserve(lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto& list = lists[i];
        if (const BuiltTree* before = earlier.find(i, list)) {
            categories.push_back(before->tree);
        } else {
            const auto one = talvora::rebuildQuickResponseTree(std::span(&list, 1));
            categories.push_back(one.categories().front());
        }
        built.push_back({list, categories.back()});
    }
    _builtTrees = std::move(built);
    _quickResponsesTree.set(
        QuickResponseTreeData(QuickResponseTreeData::List(std::move(categories))));
}

void QuickResponseRepository::_forgetBuilt() {
    _builtTrees.clear();
    _pathedRuns.clear();
    _pathedFrom.reset();
}

std::ptrdiff_t QuickResponseRepository::_findList(std::int64_t listId) const {
    const auto& lists = *_quickResponseLists.value();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].id() == listId) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void QuickResponseRepository::addQuickResponse(std::int64_t listId, const Detailed& item) {
    const auto index = _findList(listId);
    if (index < 0) return;
    auto& list = _lists()[static_cast<std::size_t>(index)];
    std::optional<std::int64_t> parentId;
    if (item.parent()) parentId = item.parent()->id();
    std::vector<Detailed> children = list.children() ? list.children()->toVector() : std::vector<Detailed>{};
    children.push_back(item.copyWith({.parentId = parentId, .parentCategoryId = listId}));
    list = list.copyWith({.children = QuickResponseDetailedData::List(std::move(children))});
    _afterCategoryDataChanged();
}

void QuickResponseRepository::editQuickResponse(std::int64_t listId, const Detailed& item) {
    const auto index = _findList(listId);
    if (index < 0) return;
    auto& list = _lists()[static_cast<std::size_t>(index)];
    if (!list.children()) return;
    const auto& old = *list.children();
    const auto found = std::find_if(old.begin(), old.end(),
                                    [&](const Detailed& child) { return child.id() == item.id(); });
    if (found == old.end()) return;
    const Detailed edited = found->copyWith({.name = item.name(),
                                             .sort = item.sort(),
                                             .text = item.text(),
                                             .keywords = item.keywords(),
                                             .enableAI = item.enableAI()});
    std::vector<Detailed> children;
    children.reserve(old.size());
    for (const auto& child : old) children.push_back(child.id() == item.id() ? edited : child);
    list = list.copyWith({.children = QuickResponseDetailedData::List(std::move(children))});
    _afterCategoryDataChanged();
}

void QuickResponseRepository::destroyQuickResponse(std::int64_t listId, std::int64_t itemId) {
    const auto index = _findList(listId);
    if (index < 0) return;
    auto& list = _lists()[static_cast<std::size_t>(index)];
    if (!list.children() || list.children()->empty()) return;
    const auto& old = *list.children();
    if (std::none_of(old.begin(), old.end(), [&](const Detailed& c) { return c.id() == itemId; })) {
        return;
    }
    std::vector<Detailed> children;
    children.reserve(old.size());
    for (const auto& child : old) {
        if (child.id() != itemId) children.push_back(child);
    }
    list = list.copyWith({.children = QuickResponseDetailedData::List(std::move(children))});
    _afterCategoryDataChanged();
}

void QuickResponseRepository::addCategory(const QuickResponseCategoryData& list) {
    _lists().push_back(list);
    _afterCategoryDataChanged();
}

void QuickResponseRepository::editCategory(const QuickResponseCategoryData& list) {
    const auto index = _findList(list.id());
    if (index < 0) {
        addCategory(list);
        return;
    }
    auto& current = _lists()[static_cast<std::size_t>(index)];
    current = current.copyWith({.name = list.name(), .sort = list.sort()});
    _afterCategoryDataChanged();
}

void QuickResponseRepository::destroyCategory(std::int64_t listId) {
    std::erase_if(_lists(), [listId](const QuickResponseCategoryData& list) {
        return list.id() == listId;
    });
    _afterCategoryDataChanged();
}

void QuickResponseRepository::_afterCategoryDataChanged() {
    _needsRebuild = true;
    _quickResponses.set(_collectWithPaths());
    rebuildQuickResponseTree();
    detach(_treeStore->write(_userKey(), _lists()));
}

IQuickResponseRepository::Responses QuickResponseRepository::_collectWithPaths() {
    const auto& lists = _lists();
    std::size_t total = 0;
    for (const auto& list : lists)
        if (list.children()) total += list.children()->size();

    // A path comes from the first list holding the item's id. A list none of whose ids an
    // earlier list holds has paths that depend on that list alone.
    std::vector<char> selfContained(lists.size(), 1);
    IdSet earlierIds(total);
    for (std::size_t l = 0; l < lists.size(); ++l) {
        if (!lists[l].children()) continue;
        const auto& items = *lists[l].children();
        for (const auto& item : items) {
            if (earlierIds.contains(item.id())) {
                selfContained[l] = 0;
                break;
            }
        }
        for (const auto& item : items) earlierIds.insert(item.id());
    }

    EarlierBuild earlier(_pathedRuns);
    std::optional<QuickResponsePaths> allPaths;
    auto collected = std::make_shared<std::vector<Detailed>>();
    collected->reserve(total);
    std::vector<PathedRun> runs;
    runs.reserve(lists.size());
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const auto& list = lists[l];
        const std::size_t offset = collected->size();
        if (list.children()) {
            const PathedRun* before = earlier.find(l, list);
            if (before && before->selfContained && selfContained[l]) {
                const auto from =
                    _pathedFrom->begin() + static_cast<std::ptrdiff_t>(before->offset);
                collected->insert(collected->end(), from,
                                  from + static_cast<std::ptrdiff_t>(before->count));
            } else if (selfContained[l]) {
                // Every id of the list is first found in it, so the list alone gives its paths.
                const QuickResponsePaths paths(std::span(&list, 1));
                for (const auto& item : *list.children())
                    collected->push_back(item.copyWith({.path = paths.pathTo(item.id())}));
            } else {
                if (!allPaths) allPaths.emplace(lists);
                for (const auto& item : *list.children())
                    collected->push_back(item.copyWith({.path = allPaths->pathTo(item.id())}));
            }
        }
        runs.push_back({list, offset, collected->size() - offset, selfContained[l] != 0});
    }
    _pathedRuns = std::move(runs);
    _pathedFrom = collected;
    return collected;
}

}  // namespace talvora
