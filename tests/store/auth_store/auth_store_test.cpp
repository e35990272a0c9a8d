// The token store and the sign-in-fields store: failure texts, one record at most, secrets
// kept out of the files, order of operations.

#include <gtest/gtest.h>

#include <chrono>

#include "core/async.h"
#include "core/failure.h"
#include "platform/secrets/data_protection_linux.h"
#include "store/adapters/auth_data_adapter.h"
#include "store/adapters/auth_fields_data_adapter.h"
#include "store/adapters/stored_auth_data.h"
#include "store/auth_store/authorization_fields_store.h"
#include "store/auth_store/authorization_store.h"
#include "store/box/box_error.h"
#include "store/store_test_support.h"
#include "test_support.h"

namespace talvora {
namespace {

// Unusual texts, so that finding one in a file of the folder means it was written there and not
// that a common word matched.
const char* const kAccess = "access-7f3a9c1e-secret";
const char* const kRefresh = "refresh-0b8d44e2-secret";
const char* const kPassword = "pa55-word-ZQX";

AuthResponseData token(std::int64_t user, const std::string& suffix = "") {
    return AuthResponseData({.cabinetUserId = user,
                             .accessToken = kAccess + suffix,
                             .accessTokenEndTime = DateTime(std::chrono::milliseconds(1'700'000'000'000)),
                             .refreshToken = kRefresh + suffix,
                             .refreshTokenEndTime = std::nullopt,
                             .cabinetUserIsAdmin = true});
}

template <typename T>
std::string failureText(QCoro::Task<T> task) {
    try {
        // Just PlainFailure is turned into text. Another exception type passes through and fails
        // the test, and "no failure" makes a missing exception visible in the comparison.
        test::await(std::move(task));
    } catch (const PlainFailure& failure) {
        return failure.what();
    }
    return "no failure";
}

class AuthStoreTest : public ::testing::Test {
protected:
    AuthStoreTest() {
        boxes.init(folder.path());
        boxes.setMessageSink([](const std::string&) {});
    }

    std::unique_ptr<AuthorizationStore> makeTokenStore() {
        return std::make_unique<AuthorizationStore>(AuthorizationStore::kBoxName, protection, boxes);
    }
    std::unique_ptr<AuthorizationFieldsStore> makeFieldsStore() {
        return std::make_unique<AuthorizationFieldsStore>(AuthorizationFieldsStore::kBoxName,
                                                          credentials, boxes);
    }

    // Members are destroyed in reverse order, so the box store is gone before the folder its files
    // lie in. protection is built from credentials and has to be declared after it.
    box::test::TempFolder folder;
    box::BoxStore boxes;
    // Shared by the token protection and the fields store, so a test can inspect or remove
    // secrets, or make the credential store unavailable, while those objects go on using it.
    std::shared_ptr<test::SlowCredentialStore> credentials = std::make_shared<test::SlowCredentialStore>();
    std::shared_ptr<DataProtectionLinux> protection = std::make_shared<DataProtectionLinux>(credentials);
};

TEST_F(AuthStoreTest, TokenStoreKeepsOnlyTheLastRecordUnderKeyZero) {
    auto store = makeTokenStore();
    EXPECT_TRUE(test::await(store->init()));
    EXPECT_EQ(test::await(store->read()), std::nullopt);

    test::await(store->write(token(1)));
    test::await(store->write(token(2, "-second")));
    const box::Box* box = boxes.box(AuthorizationStore::kBoxName);
    EXPECT_EQ(box->keys(), std::vector<box::BoxKey>{std::uint32_t{0}});
    EXPECT_EQ(test::await(store->read()), token(2, "-second"));

    // The next start reads it back.
    boxes.closeAll();
    // The closeAll above released the box's lock, without which this second BoxStore could not
    // open it. The same protection is passed on, because what was sealed before the restart has to
    // be opened with the same credentials.
    box::BoxStore restarted;
    restarted.init(folder.path());
    AuthorizationStore again(AuthorizationStore::kBoxName, protection, restarted);
    test::await(again.init());
    EXPECT_EQ(test::await(again.read()), token(2, "-second"));

    test::await(again.clear());
    EXPECT_EQ(test::await(again.read()), std::nullopt);
}

TEST_F(AuthStoreTest, TokensReachTheFileOnlyEnciphered) {
    auto store = makeTokenStore();
    test::await(store->init());
    test::await(store->write(token(1)));

    const auto* stored = boxes.box(AuthorizationStore::kBoxName)->first()->recordAs<StoredAuthData>();
    ASSERT_NE(stored, nullptr);
    // Bytes in the variant mark an enciphered token and a std::string a plain one. The kind alone
    // would not show what the bytes hold, hence the search through the files as well.
    EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(stored->accessToken));
    EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(stored->refreshToken));
    EXPECT_FALSE(test::anyFileContains(folder.path(), kAccess));
    EXPECT_FALSE(test::anyFileContains(folder.path(), kRefresh));
}

TEST_F(AuthStoreTest, PlainTokensOfOlderFilesAreReadAsTheyAre) {
    // No AuthorizationStore has registered the adapter with this BoxStore, so the test does it
    // before it puts a record in directly. The restarted store is a new BoxStore and gets its
    // adapter from init(), where a second registration would fail.
    boxes.registerAdapter(std::make_shared<AuthDataAdapter>());
    boxes.openBox(AuthorizationStore::kBoxName)
        .add(box::Value::record(StoredAuthData{.cabinetUserId = 5,
                                               .accessToken = std::string("old access"),
                                               .refreshToken = std::string("old refresh")}));
    boxes.closeAll();
    box::BoxStore restarted;
    restarted.init(folder.path());
    AuthorizationStore store(AuthorizationStore::kBoxName, protection, restarted);
    test::await(store.init());
    const auto read = test::await(store.read());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->accessToken(), "old access");
    EXPECT_EQ(read->refreshToken(), "old refresh");
    EXPECT_FALSE(read->accessTokenEndTime().has_value());
}

TEST_F(AuthStoreTest, TokenStoreRaisesItsOwnTexts) {
    auto store = makeTokenStore();
    // Before init: reading gives nothing, changing raises.
    EXPECT_EQ(test::await(store->read()), std::nullopt);
    EXPECT_EQ(failureText(store->write(token(1))), "write to auth box error");
    // The two spaces belong to the text, which is compared exactly.
    EXPECT_EQ(failureText(store->clear()), "clear  auth box error");

    // makeTokenStore() works on the same BoxStore each time, so the second store's init() below
    // meets the adapter that this one registers.
    test::await(store->init());
    // The type id is registered once per process: a second init fails.
    EXPECT_EQ(failureText(makeTokenStore()->init()), "auth box open error");

    // A box held by someone else cannot be opened.
    box::BoxStore other;
    other.init(folder.path());
    other.registerAdapter(std::make_shared<AuthDataAdapter>());
    boxes.closeAll();
    other.openBox(AuthorizationStore::kBoxName);
    // A third BoxStore with nothing registered, so that the failure comes from the lock held by
    // other and not from a repeated registration.
    box::BoxStore third;
    third.init(folder.path());
    AuthorizationStore locked(AuthorizationStore::kBoxName, protection, third);
    EXPECT_EQ(failureText(locked.init()), "auth box open error");
}

TEST_F(AuthStoreTest, WithoutProtectionNothingIsRememberedAndNothingFails) {
    auto store = makeTokenStore();
    test::await(store->init());
    test::await(store->write(token(1)));

    // A fresh process whose credential store cannot be reached.
    auto unreachable = std::make_shared<MemoryCredentialStore>();
    // Set before the store starts, so the sealed token already in the box cannot be opened in this
    // run.
    unreachable->setUnavailable(true);
    boxes.closeAll();
    box::BoxStore restarted;
    restarted.init(folder.path());
    AuthorizationStore offline(AuthorizationStore::kBoxName,
                               std::make_shared<DataProtectionLinux>(unreachable), restarted);
    test::await(offline.init());
    EXPECT_EQ(test::await(offline.read()), std::nullopt);
    EXPECT_NO_THROW(test::await(offline.write(token(3))));
    // Neither the token written earlier nor the new one is left in the box: a token that cannot be
    // sealed is dropped instead of being stored as plain text, and the caller gets no failure.
    EXPECT_TRUE(restarted.box(AuthorizationStore::kBoxName)->isEmpty());
    EXPECT_FALSE(test::anyFileContains(folder.path(), kAccess));
}

TEST_F(AuthStoreTest, OperationsTakeEffectInTheOrderCalled) {
    auto store = makeTokenStore();
    test::await(store->init());
    // Started without waiting: the write waits for the credential store, the clear does not,
    // yet the clear must still come last.
    detach(store->write(token(1)));
    // Were the clear to overtake the waiting write, token(1) would still be there for the read.
    // The read is called last and awaited, so it sees the outcome of both.
    detach(store->clear());
    EXPECT_EQ(test::await(store->read()), std::nullopt);

    // The opposite order, so that a store in which the clear wins regardless would fail here.
    detach(store->clear());
    detach(store->write(token(2)));
    EXPECT_EQ(test::await(store->read()), token(2));
}

// Seals by prefixing "new:"; also reads "old:", the way of an earlier build.
class TwoWayProtection final : public IDataProtection {
public:
    QCoro::Task<std::vector<std::uint8_t>> protect(std::string plain) override {
        co_return bytes("new:" + plain);
    }
    QCoro::Task<std::string> unprotect(std::vector<std::uint8_t> cipher) override {
        // Both prefixes are four characters long, so dropping four bytes opens either kind:
        // "old:a" gives "a". The bytes must be at least that long.
        co_return std::string(cipher.begin() + 4, cipher.end());
    }
    // True for "old:" and false for "new:", which is what makes the store seal a token again and
    // lets it stop once that is done.
    bool isOutdated(const std::vector<std::uint8_t>& cipher) const override {
        return std::string(cipher.begin(), cipher.begin() + 4) == "old:";
    }
    static std::vector<std::uint8_t> bytes(const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
};

TEST_F(AuthStoreTest, TokensSealedTheWayOfAnEarlierBuildAreReadAndSealedAnew) {
    boxes.registerAdapter(std::make_shared<AuthDataAdapter>());
    boxes.openBox(AuthorizationStore::kBoxName)
        .add(box::Value::record(StoredAuthData{.cabinetUserId = 1,
                                               .accessToken = TwoWayProtection::bytes("old:a"),
                                               .refreshToken = TwoWayProtection::bytes("old:r")}));
    boxes.closeAll();
    box::BoxStore restarted;
    restarted.init(folder.path());
    auto sealing = std::make_shared<TwoWayProtection>();
    AuthorizationStore store(AuthorizationStore::kBoxName, sealing, restarted);
    test::await(store.init());

    // This read also writes: it returns the plain tokens and puts a newly sealed record in the
    // box. The stored record is therefore looked up afterwards, and the second read at the end has
    // to open the new form.
    const auto read = test::await(store.read());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->accessToken(), "a");
    EXPECT_EQ(read->refreshToken(), "r");
    const auto* stored =
        restarted.box(AuthorizationStore::kBoxName)->first()->recordAs<StoredAuthData>();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->accessToken, ProtectedToken(TwoWayProtection::bytes("new:a")));
    EXPECT_EQ(stored->refreshToken, ProtectedToken(TwoWayProtection::bytes("new:r")));
    EXPECT_EQ(test::await(store.read()), read);
}

TEST_F(AuthStoreTest, FieldsStoreKeepsThePasswordInTheCredentialStore) {
    auto store = makeFieldsStore();
    EXPECT_TRUE(test::await(store->init()));
    EXPECT_EQ(test::await(store->read()), std::nullopt);

    test::await(store->write(AuthRequest("first@example.com", "old", "webchat")));
    // A different e-mail than in the first write, so the credential under the earlier address has
    // to be removed and not merely overwritten.
    test::await(store->write(AuthRequest("op@example.com", kPassword, "webchat")));
    const box::Box* box = boxes.box(AuthorizationFieldsStore::kBoxName);
    EXPECT_EQ(box->keys(), std::vector<box::BoxKey>{std::uint32_t{0}});
    EXPECT_EQ(*box->first()->recordAs<AuthRequest>(), AuthRequest("op@example.com", "", "webchat"));
    EXPECT_FALSE(test::anyFileContains(folder.path(), kPassword));
    // One credential, under the e-mail: the earlier operator's is gone.
    EXPECT_EQ(credentials->secrets(),
              (std::map<std::string, std::string>{{"op@example.com", kPassword}}));

    EXPECT_EQ(test::await(store->read()), AuthRequest("op@example.com", kPassword, "webchat"));

    // Nothing in the credential store: the empty password.
    test::await(credentials->remove("op@example.com"));
    EXPECT_EQ(test::await(store->read()), AuthRequest("op@example.com", "", "webchat"));
}

TEST_F(AuthStoreTest, FieldsStoreMovesAPasswordKeptUnderTheFixedNameOfEarlierBuilds) {
    auto store = makeFieldsStore();
    test::await(store->init());
    test::await(store->write(AuthRequest("op@example.com", "", "webchat")));
    // Removes whatever the write left under the e-mail, so the password can be found just under
    // the fixed name.
    test::await(credentials->remove("op@example.com"));
    test::await(credentials->write(AuthorizationFieldsStore::kLegacyPasswordKey, kPassword));

    EXPECT_EQ(test::await(store->read())->password(), kPassword);
    // The first read moved the secret: the fixed name is gone and the e-mail has it. The second
    // read then works from the new place.
    EXPECT_EQ(credentials->secrets(),
              (std::map<std::string, std::string>{{"op@example.com", kPassword}}));
    EXPECT_EQ(test::await(store->read())->password(), kPassword);
}

TEST_F(AuthStoreTest, FieldsStoreReturnsAPasswordHeldInTheBoxAsItIs) {
    boxes.registerAdapter(std::make_shared<AuthFieldsDataAdapter>());
    boxes.openBox(AuthorizationFieldsStore::kBoxName)
        .add(box::Value::record(AuthRequest("old@example.com", "in the box", "webchat")));
    boxes.closeAll();
    box::BoxStore restarted;
    restarted.init(folder.path());
    AuthorizationFieldsStore store(AuthorizationFieldsStore::kBoxName, credentials, restarted);
    test::await(store.init());
    // The test puts nothing in the credential store, so the password can have come from nowhere
    // but the box.
    EXPECT_EQ(test::await(store.read())->password(), "in the box");
}

TEST_F(AuthStoreTest, FieldsStoreFailuresNeverStopTheStart) {
    auto store = makeFieldsStore();
    EXPECT_EQ(failureText(store->write(AuthRequest("a@b.c", "p", "webchat"))),
              "write to auth fields box error");

    // An unreadable box is deleted and reported false; the store stays closed.
    const auto files = boxes.filesFor(AuthorizationFieldsStore::kBoxName);
    // The frame must fail in decoding. One that is incomplete or has a wrong checksum would be cut
    // away on opening, and the box would open empty instead of being reported.
    box::test::writeFile(files.data, test::undecodableFrame(std::uint32_t{0}));
    EXPECT_FALSE(test::await(store->init()));
    EXPECT_FALSE(std::filesystem::exists(files.data));
    EXPECT_FALSE(boxes.isBoxOpen(AuthorizationFieldsStore::kBoxName));
    EXPECT_EQ(test::await(store->read()), std::nullopt);
}

TEST_F(AuthStoreTest, FieldsBoxHeldByAnotherProcessIsNotDeleted) {
    box::BoxStore other;
    other.init(folder.path());
    other.registerAdapter(std::make_shared<AuthFieldsDataAdapter>());
    other.openBox(AuthorizationFieldsStore::kBoxName).add(box::Value::record(AuthRequest("x@y.z", "", "webchat")));

    auto store = makeFieldsStore();
    // init() reports false as for an unreadable box, but a locked file is intact and in use, so
    // here it must not be deleted and the other holder keeps its record.
    EXPECT_FALSE(test::await(store->init()));
    EXPECT_TRUE(std::filesystem::exists(boxes.filesFor(AuthorizationFieldsStore::kBoxName).data));
    EXPECT_EQ(other.box(AuthorizationFieldsStore::kBoxName)->length(), 1u);
}

TEST_F(AuthStoreTest, FieldsWithoutCredentialStoreAreNotRemembered) {
    auto store = makeFieldsStore();
    test::await(store->init());
    test::await(store->write(AuthRequest("op@example.com", kPassword, "webchat")));
    credentials->setUnavailable(true);
    // Unlike a missing credential, which gives the empty password, a credential store that cannot
    // be reached gives no record at all, although one was written just before.
    EXPECT_EQ(test::await(store->read()), std::nullopt);
    EXPECT_NO_THROW(test::await(store->write(AuthRequest("new@example.com", "other", "webchat"))));
    // Neither the earlier operator's record nor the new one is left, and the caller was told of no
    // failure.
    EXPECT_TRUE(boxes.box(AuthorizationFieldsStore::kBoxName)->isEmpty());
    EXPECT_FALSE(test::anyFileContains(folder.path(), "other"));
}

}  // namespace
}  // namespace talvora
