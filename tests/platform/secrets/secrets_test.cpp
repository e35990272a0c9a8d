// Token protection over a credential store, and the real credential store of this session.

#include <gtest/gtest.h>

#include "core/async.h"
#include "platform/secrets/data_protection_linux.h"
#include "store/store_test_support.h"
#include "test_support.h"

namespace talvora {
namespace {

TEST(DataProtectionLinuxTest, SealsUnderOneKeyMadeOnceAndKeptInTheCredentialStore) {
    auto credentials = std::make_shared<test::SlowCredentialStore>();
    DataProtectionLinux protection(credentials);

    // Two first uses at once share one look-up: one key, and both seals open.
    std::optional<std::vector<std::uint8_t>> first;
    std::optional<std::vector<std::uint8_t>> second;
    // Named, so the closures outlive the coroutines that read their captures.
    auto sealFirst = [&]() -> QCoro::Task<void> { first = co_await protection.protect("token one"); };
    auto sealSecond = [&]() -> QCoro::Task<void> { second = co_await protection.protect("token one"); };
    detach(sealFirst());
    detach(sealSecond());
    ASSERT_TRUE(test::spinUntil([&] { return first && second; }));
    EXPECT_NE(*first, *second);  // a fresh nonce each time
    EXPECT_EQ(credentials->secrets().size(), 1u);
    const std::string storedKey = credentials->secrets().at(DataProtectionLinux::kKeyName);

    // A later process with the same credential store reads both.
    DataProtectionLinux later(credentials);
    EXPECT_EQ(test::await(later.unprotect(*first)), "token one");
    EXPECT_EQ(test::await(later.unprotect(*second)), "token one");
    EXPECT_EQ(credentials->secrets().at(DataProtectionLinux::kKeyName), storedKey);
    const std::string sealed(first->begin(), first->end());
    EXPECT_EQ(sealed.find("token one"), std::string::npos);
}

TEST(DataProtectionLinuxTest, RefusesAlteredSealsAndOtherUsersKeys) {
    auto credentials = std::make_shared<MemoryCredentialStore>();
    DataProtectionLinux protection(credentials);
    auto sealed = test::await(protection.protect("secret"));

    auto altered = sealed;
    altered.back() ^= 1;
    EXPECT_THROW(test::await(protection.unprotect(altered)), Failure);
    EXPECT_THROW(test::await(protection.unprotect({1, 2, 3})), Failure);

    DataProtectionLinux otherUser(std::make_shared<MemoryCredentialStore>());
    EXPECT_THROW(test::await(otherUser.unprotect(sealed)), Failure);

    auto unreachable = std::make_shared<MemoryCredentialStore>();
    unreachable->setUnavailable(true);
    DataProtectionLinux offline(unreachable);
    EXPECT_THROW(test::await(offline.protect("secret")), DataProtectionUnavailable);
    EXPECT_THROW(test::await(offline.unprotect(sealed)), DataProtectionUnavailable);
}

}  // namespace
}  // namespace talvora
