// The credential store when no Secret Service can be reached: one log line, a failure that says
// why, and nothing stored anywhere else.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/secrets/keychain_credential_store.h"
#include "core/logger.h"
#include "test_support.h"

namespace talvora {
namespace {

// Before anything in this process talks to a bus: point it at one that does not exist.
const bool kNoBus = [] {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvora-test-bus", 1);
    return true;
}();

TEST(KeychainUnavailableTest, SaysWhyOnceAndRaises) {
    ASSERT_TRUE(kNoBus);
    KeychainCredentialStore store(QStringLiteral("Talvora Assistant tests"), std::chrono::seconds(20));
    std::vector<std::string> log;
    setLogSink([&log](const std::string& line) { log.push_back(line); });
    EXPECT_THROW(test::await(store.write("sign-in password", "hunter2-secret"), 30000),
                 CredentialStoreUnavailable);
    EXPECT_THROW(test::await(store.read("sign-in password"), 30000), CredentialStoreUnavailable);
    setLogSink({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Credential store unavailable"), std::string::npos);
    EXPECT_EQ(log[0].find("hunter2-secret"), std::string::npos);
}

}  // namespace
}  // namespace talvora
