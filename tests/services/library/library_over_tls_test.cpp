#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "devserver_process.h"
#include "library_fakes.h"
#include "services/library/quick_response_repository.h"
#include "test_support.h"

namespace talvora::test {
namespace {

// The repository's result does not tell the protocol, so this exact text is searched for in the
// log. If its wording changed where it is logged, the TLS expectation would fail while the plain
// one would still pass.
constexpr const char* kHttp2Line = "The service answers over HTTP/2";

// The library downloaded from the stand-in's TLS front, whose certificate only the build setting
// makes trusted, comes over HTTP/2 and equals the one downloaded over plain HTTP/1.1. A small
// window makes the requests run ahead across lists.
TEST(DownloadOverTlsTest, TheLibraryComesOverHttp2AndEqualsThePlainDownload) {
    DevServerProcess server({"--library", "generated:4:30:40", "--tls-port", "0"});
    if (!server.isRunning() && server.error().contains("nghttpx is not installed"))
        GTEST_SKIP() << "nghttpx is not installed (Debian package nghttp2-proxy)";
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    ASSERT_FALSE(server.tlsBaseUrl().isEmpty()) << server.output().toStdString();

    const auto signIn = server.signIn(server.demoEmail(), server.demoPassword());
    ASSERT_TRUE(signIn.ok());
    auto auth =
        std::make_shared<TokenOnlyAuthorization>(AuthResponseData::fromJson(signIn.body["data"]));
    ServiceLocator registry{"nix"};
    registry.registerSingleton<IAuthorizationRepository>([auth] { return auth; });

    const auto download = [&](const BuildSettings& settings) {
        QuickResponseRepository repository(std::make_shared<MemoryTreeStore>(),
                                           std::make_shared<MemoryResponseStore>(), auth, settings,
                                           registry);
        repository.setOptions(
            {.retry = {.firstDelay = std::chrono::milliseconds(1)}, .requestWindow = 7});
        LogCapture log;
        await(repository.init({}), 30000);
        EXPECT_EQ(repository.missingItems(), 0);
        // The lists are copied into the pair, because the repository that holds them ends with
        // this call.
        return std::make_pair(*repository.quickResponseLists().value(), log.contains(kHttp2Line));
    };

    const auto [overTls, tlsUsedHttp2] = download(server.tlsBuildSettings());
    const auto [plain, plainUsedHttp2] = download(server.buildSettings());

    EXPECT_TRUE(tlsUsedHttp2);
    EXPECT_FALSE(plainUsedHttp2);
    ASSERT_EQ(overTls.size(), 4u);
    // Two equally short downloads would still equal each other, so the totals are pinned before
    // the comparison.
    std::size_t items = 0;
    for (const auto& list : overTls) items += list.children()->size();
    EXPECT_EQ(items, 120u);
    // The same library, whatever order the details arrived in.
    const auto byId = [](std::vector<QuickResponseCategoryData> lists) {
        // Works on its own copy and sorts only the children inside each list; the lists themselves
        // must already come in the same order.
        for (auto& list : lists) {
            auto children = list.children()->toVector();
            std::sort(children.begin(), children.end(),
                      [](const auto& a, const auto& b) { return a.id() < b.id(); });
            list = list.copyWith({.children = QuickResponseDetailedData::List(children)});
        }
        return lists;
    };
    EXPECT_EQ(byId(overTls), byId(plain));

    // Without the build's authority the certificate is refused: verification stays on.
    BuildSettings untrusted = server.tlsBuildSettings();
    untrusted.extraCaFile.clear();
    QuickResponseRepository refused(std::make_shared<MemoryTreeStore>(),
                                    std::make_shared<MemoryResponseStore>(), auth, untrusted,
                                    registry);
    // Without retries the first refusal is final and comes out of init at once.
    refused.setOptions({.retry = {.retries = 0}});
    EXPECT_THROW(await(refused.init({})), HttpFailure);
}

}  // namespace
}  // namespace talvora::test
