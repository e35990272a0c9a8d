// The credential store of this session's Secret Service (`./dev test` starts one); skipped
// where there is no session bus at all.

#include <gtest/gtest.h>

#include <QUuid>

#include "platform/secrets/keychain_credential_store.h"
#include "test_support.h"

namespace talvora {
namespace {

TEST(KeychainCredentialStoreTest, KeepsReplacesAndForgetsASecret) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no session bus, so no Secret Service";
    }
    KeychainCredentialStore store(QStringLiteral("Talvora Assistant tests"), std::chrono::seconds(20));
    const std::string key = "test " + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    try {
        EXPECT_EQ(test::await(store.read(key), 30000), std::nullopt);
    } catch (const CredentialStoreUnavailable& failure) {
        GTEST_SKIP() << failure.what();
    }
    test::await(store.write(key, "first"), 30000);
    test::await(store.write(key, std::string("second\0binary", 13)), 30000);
    EXPECT_EQ(test::await(store.read(key), 30000), std::string("second\0binary", 13));
    test::await(store.remove(key), 30000);
    EXPECT_EQ(test::await(store.read(key), 30000), std::nullopt);
    test::await(store.remove(key), 30000);  // forgetting twice is fine
}

}  // namespace
}  // namespace talvora
