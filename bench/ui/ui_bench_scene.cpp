#include "ui_bench_scene.h"

#include <QCoreApplication>
#include <QTimer>

#include "domain/tree/quick_response_paths.h"
#include "library_generator.h"
#include "fixed_session.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora::bench {
namespace {

// Hands the generated lists over once, as a box read does, and keeps no copy.
template <typename Interface, typename Value>
class HandOverStore : public Interface {
public:
    QCoro::Task<void> init() override { co_return; }
    using Interface::write;
    QCoro::Task<void> write(std::int64_t, std::shared_ptr<const Value>) override { co_return; }
    QCoro::Task<std::optional<Value>> read(std::int64_t) override { co_return std::exchange(stored, std::nullopt); }
    QCoro::Task<void> clear(std::int64_t) override { co_return; }
    std::optional<Value> stored;
};

class NoBots final : public BotsRepository {
public:
    NoBots() : BotsRepository(nullptr) {}
    QCoro::Task<std::vector<Bot>> getBots() override { co_return std::vector<Bot>{}; }
};

}  // namespace

void useOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    // Sleeps while nothing is due, so that the thread's CPU time is the work done.
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(timeoutMs);
    while (!done()) {
        if (!guard.isActive()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

UiScene::UiScene(std::size_t lists, std::size_t itemsPerList) {
    auto treeStore = std::make_shared<HandOverStore<IQuickResponsesTreeStore, IQuickResponsesTreeStore::Lists>>();
    auto responseStore = std::make_shared<HandOverStore<IQuickResponseStore, IQuickResponseStore::Items>>();
    {
        // What a download leaves in the two boxes: the lists, and every item with its path.
        auto generated = makeLists(lists, itemsPerList);
        const QuickResponsePaths paths(generated);
        IQuickResponseStore::Items items;
        for (const auto& list : generated) {
            for (const auto& item : *list.children()) items.push_back(item.copyWith({.path = paths.pathTo(item.id())}));
        }
        treeStore->stored = std::move(generated);
        responseStore->stored = std::move(items);
    }
    _repository = std::make_shared<QuickResponseRepository>(treeStore, responseStore, std::make_shared<FixedSession>(),
                                                            BuildSettings::fromBuild(), _registry);
    _bloc = std::make_unique<QuickResponsesBloc>(_repository);
    _gpt = std::make_unique<GPTCubit>(std::make_shared<NoBots>());
    _app = std::make_unique<App>([this](Screen) -> QWidget* {
        _screen = new QuickResponsesScreen({*_bloc, _showItem, *_gpt, _progress, _repository});
        return _screen;
    });
    _app->resize(960, 756);
    _app->show();
    // The library from the boxes, then the tree, as after a start with a stored library; an
    // empty library would otherwise be downloaded.
    bool loaded = false;
    auto load = [](QuickResponseRepository& repository, bool& done) -> QCoro::Task<void> {
        co_await repository.initFromLocalStorage();
        done = true;
    }(*_repository, loaded);
    spinUntil([&] { return loaded; });
    _bloc->add(QuickResponsesSearchEvent{""});
    spinUntil([this] { return _screen->view() && _screen->view()->body() && _screen->view()->body()->isVisible(); });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

UiScene::~UiScene() { _gpt->close(); }

std::size_t UiScene::responses() const {
    const auto& all = _repository->quickResponses().value();
    return all ? all->size() : 0;
}

}  // namespace talvora::bench
