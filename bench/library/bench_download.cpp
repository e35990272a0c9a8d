// The whole library downloaded from a running stand-in service by the real
// QuickResponseRepository::init: the lists, the items of every list, the details of every item.
// Each iteration uses a fresh repository (and so fresh connections); the stores are no-ops.
//
//   bench_download --api=http://127.0.0.1:PORT/ --token=ACCESS_TOKEN [--ca=FILE] [--window=N]
//                  [benchmark flags]
//
// --ca names an authority trusted besides the system's (the stand-in's TLS front); --window
// sets the requests in flight at most. The scripts beside this file start the service, sign in
// and run this next to curl and h2load.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixed_session.h"
#include "services/api/api_service.h"
#include "services/library/quick_response_repository.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {
namespace {

std::string apiBaseUrl;
std::string accessToken;
std::string extraCaFile;
int requestWindow = QuickResponseRepository::Options{}.requestWindow;

template <typename Interface, typename Value>
class NullStore : public Interface {
public:
    QCoro::Task<void> init() override { co_return; }
    using Interface::write;
    QCoro::Task<void> write(std::int64_t, std::shared_ptr<const Value>) override { co_return; }
    QCoro::Task<std::optional<Value>> read(std::int64_t) override { co_return std::nullopt; }
    QCoro::Task<void> clear(std::int64_t) override { co_return; }
};

// Runs one download to its end in an event loop that sleeps between events, as the program's
// does; false when it failed or took ten minutes.
bool download(QuickResponseRepository& repository, std::string& failure) {
    QEventLoop loop;
    bool finished = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await repository.init({});
        } catch (const std::exception& error) {
            failure = error.what();
        }
        finished = true;
        loop.quit();
    };
    auto running = run();
    if (!finished) {
        QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!finished) failure = "no end after ten minutes";
    return failure.empty();
}

void BM_Download(benchmark::State& state) {
    auto authorization = std::make_shared<bench::FixedSession>(
        AuthResponseData({.accessToken = accessToken, .refreshToken = "-"}));
    ServiceLocator registry("nix");
    registry.registerSingleton<IAuthorizationRepository>([authorization] { return authorization; });
    BuildSettings settings = BuildSettings::fromBuild();
    settings.apiBaseUrl = apiBaseUrl;
    settings.extraCaFile = extraCaFile;
    // A client reads the build's extra authority once per process, before its first request;
    // not part of a download.
    ApiService{settings, registry};
    std::size_t items = 0;
    for (auto _ : state) {
        QuickResponseRepository repository(
            std::make_shared<
                NullStore<IQuickResponsesTreeStore, IQuickResponsesTreeStore::Lists>>(),
            std::make_shared<NullStore<IQuickResponseStore, IQuickResponseStore::Items>>(),
            authorization, settings, registry);
        QuickResponseRepository::Options options;
        options.requestWindow = requestWindow;
        repository.setOptions(options);
        std::string failure;
        if (!download(repository, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        items = 0;
        for (const auto& list : *repository.quickResponseLists().value())
            if (list.children()) items += list.children()->size();
        state.PauseTiming();
        // Replies are released on the loop; not part of the next download.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["items_per_s"] =
        benchmark::Counter(static_cast<double>(items) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Download)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace talvora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--api=")) {
            talvora::apiBaseUrl = argument.substr(6);
        } else if (argument.starts_with("--token=")) {
            talvora::accessToken = argument.substr(8);
        } else if (argument.starts_with("--ca=")) {
            talvora::extraCaFile = argument.substr(5);
        } else if (argument.starts_with("--window=")) {
            talvora::requestWindow = std::atoi(std::string(argument.substr(9)).c_str());
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (talvora::apiBaseUrl.empty() || talvora::accessToken.empty()) {
        std::fprintf(
            stderr,
            "usage: %s --api=URL --token=ACCESS_TOKEN [--ca=FILE] [--window=N] [benchmark flags]\n",
            argv[0]);
        return 2;
    }
    if (!talvora::apiBaseUrl.ends_with('/')) talvora::apiBaseUrl += '/';
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
