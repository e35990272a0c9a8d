/*
 * Sends a table of queries through one OriginProxyCache with a clock the test moves by hand and a
 * look-up that counts its calls. The proxy name in an answer tells which look-up produced it.
 */
#include "services/api/origin_proxy_cache.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <vector>

namespace talvora {
namespace {

using namespace std::chrono_literals;

TEST(OriginProxyCacheTest, AsksOncePerOriginUntilTheAnswerIsOld) {
    std::chrono::steady_clock::time_point now{};
    int lookups = 0;
    // Each look-up names a new proxy, so a cached answer shows as an older name.
    OriginProxyCache cache(
        1s,
        [&lookups](const QNetworkProxyQuery&) {
            ++lookups;
            return QList<QNetworkProxy>{
                QNetworkProxy(QNetworkProxy::HttpProxy, "proxy" + QString::number(lookups), 3128),
                QNetworkProxy(QNetworkProxy::NoProxy)};
        },
        [&now] { return now; });

    struct Step {
        const char* url;
        std::chrono::milliseconds later;
        const char* proxy;  // expected
    };
    // The steps share one cache, so their order matters. A new path or query reuses the answer,
    // while a new port, scheme or host asks again. The first answer is stored at 0 ms: at 999 ms
    // it still holds, at 1000 ms its age equals the limit and the fifth look-up replaces it.
    const std::vector<Step> steps = {
        {"https://api.example/v1/quickResponseLists", 0ms, "proxy1"},
        {"https://api.example/v1/quickResponseLists/3/quickResponses/4?x=1", 0ms, "proxy1"},
        {"https://api.example:8443/v1/quickResponseLists", 0ms, "proxy2"},
        {"http://api.example/v1/quickResponseLists", 0ms, "proxy3"},
        {"https://elsewhere.example/v1/quickResponseLists", 0ms, "proxy4"},
        {"https://api.example/v1/licenses", 999ms, "proxy1"},
        {"https://api.example/v1/licenses", 1ms, "proxy5"},  // a second old: asked again
        {"https://api.example/v1/tokens", 0ms, "proxy5"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.url);
        now += step.later;
        const QList<QNetworkProxy> answer = cache.queryProxy(QNetworkProxyQuery(QUrl(step.url)));
        ASSERT_EQ(answer.size(), 2);
        EXPECT_EQ(answer[0].hostName(), step.proxy);
        EXPECT_EQ(answer[1].type(), QNetworkProxy::NoProxy);
    }
    // Four origins asked once each, plus one renewal.
    EXPECT_EQ(lookups, 5);
}

}  // namespace
}  // namespace talvora
