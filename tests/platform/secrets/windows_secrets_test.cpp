// The user's own DPAPI and Credential Manager, as the Windows build reaches them.

#include <gtest/gtest.h>

#include <QUuid>

#include "platform/secrets/credential_store_windows.h"
#include "platform/secrets/data_protection_windows.h"
#include "test_support.h"

namespace talvora {
namespace {

TEST(DataProtectionWindowsTest, SealsForThisUserAndRefusesAlteredSeals) {
    DataProtectionWindows protection;
    const auto sealed = test::await(protection.protect("token one"));
    const std::string bytes(sealed.begin(), sealed.end());
    EXPECT_EQ(bytes.find("token one"), std::string::npos);
    EXPECT_FALSE(protection.isOutdated(sealed));
    EXPECT_EQ(test::await(protection.unprotect(sealed)), "token one");

    // The altered copy leaves the good seal as it was. XOR with a nonzero value changes the byte
    // for certain, and half the size is a valid index for any seal that is not empty.
    auto altered = sealed;
    altered[altered.size() / 2] ^= 0x5a;
    EXPECT_ANY_THROW(test::await(protection.unprotect(altered)));
}

TEST(CredentialStoreWindowsTest, KeepsReplacesAndForgetsASecret) {
    CredentialStoreWindows store(QStringLiteral("Talvora Assistant tests"));
    // A random part in the name makes the first read find nothing, even if an aborted run left its
    // entry behind. The Cyrillic ending takes the key beyond ASCII.
    const std::string key = "operator " + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() +
                            "@пример.рф";
    EXPECT_EQ(test::await(store.read(key)), std::nullopt);
    test::await(store.write(key, "first"));
    // The length is given because a plain literal would end at the NUL: 6 + 1 + 6 = 13 bytes.
    test::await(store.write(key, std::string("second\0binary", 13)));
    EXPECT_EQ(test::await(store.read(key)), std::string("second\0binary", 13));
    test::await(store.remove(key));
    EXPECT_EQ(test::await(store.read(key)), std::nullopt);
    test::await(store.remove(key));  // forgetting twice is fine

    // Far more than Credential Manager takes in one credential, so the write has to raise.
    EXPECT_THROW(test::await(store.write(key, std::string(100000, 'x'))),
                 CredentialStoreUnavailable);
}

}  // namespace
}  // namespace talvora
