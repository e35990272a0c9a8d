// The proxy look-up that the HTTP client makes for every request of a download, for a service
// that is not on this machine: the application's answer (here the system's, through Qt) against
// the client's cache of it per origin. Loopback addresses skip the look-up, so the download
// benchmarks against the stand-in on 127.0.0.1 do not show it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QUrl>

#include "services/api/origin_proxy_cache.h"

namespace talvora {
namespace {

QNetworkProxyQuery queryOf(std::int64_t item) {
    return QNetworkProxyQuery(
        QUrl("https://api.talvora.example/v1/quickResponseLists/7/quickResponses/" +
             QString::number(item)));
}

void BM_SystemLookup(benchmark::State& state) {
    std::int64_t item = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(QNetworkProxyFactory::proxyForQuery(queryOf(++item)));
}
BENCHMARK(BM_SystemLookup)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CachedLookup(benchmark::State& state) {
    OriginProxyCache cache;
    std::int64_t item = 0;
    for (auto _ : state) benchmark::DoNotOptimize(cache.queryProxy(queryOf(++item)));
}
BENCHMARK(BM_CachedLookup)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace talvora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
