// The session over the real token and sign-in-fields boxes on disk, against the stand-in
// service: what each sign-in leaves in the boxes and what the next start reads back.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/auth/auth_bloc.h"
#include "app/auth/auth_success.h"
#include "devserver_process.h"
#include "platform/secrets/data_protection_linux.h"
#include "platform/secrets/memory_credential_store.h"
#include "services/session/authorization_repository.h"
#include "store/auth_store/authorization_fields_store.h"
#include "store/auth_store/authorization_store.h"
#include "store/box/box_store.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::DevServerProcess;

// Looks for the text as plain bytes in each regular file under the folder, subfolders included.
// Files are opened as binary and read whole, so the text is found wherever it stands, but not if
// it is encoded or split between files.
bool anyFileHolds(const std::filesystem::path& folder, const std::string& text) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
}

// One run of the program: its boxes opened on the folder, its stores and its session.
struct Start {
    // The boxes are opened on the folder before the stores that use them, and both stores are
    // initialised before the repository. The credential store comes from outside, so what one run
    // keeps there is available to the next, as a system's key store would be.
    Start(const std::filesystem::path& folder, std::shared_ptr<MemoryCredentialStore> credentials,
          const BuildSettings& settings, ServiceLocator& registry) {
        boxes.init(folder);
        // Drops the messages of the boxes so they do not clutter the test output.
        boxes.setMessageSink([](const std::string&) {});
        tokens = std::make_shared<AuthorizationStore>(
            AuthorizationStore::kBoxName, std::make_shared<DataProtectionLinux>(credentials),
            boxes);
        fields = std::make_shared<AuthorizationFieldsStore>(AuthorizationFieldsStore::kBoxName,
                                                            credentials, boxes);
        test::await(tokens->init());
        test::await(fields->init());
        repository = std::make_shared<AuthorizationRepository>(tokens, fields, settings, registry);
        test::await(repository->init());
    }
    // The body runs before the members are destroyed, so the boxes are closed while the stores
    // still exist, and a later run can open the same folder.
    ~Start() { boxes.closeAll(); }

    // Declared first and so destroyed last, after the stores and the repository built over it.
    box::BoxStore boxes;
    std::shared_ptr<AuthorizationStore> tokens;
    std::shared_ptr<AuthorizationFieldsStore> fields;
    std::shared_ptr<AuthorizationRepository> repository;
};

// Holds what outlasts a single run of the program: the server, the folder and the credentials. A
// test ends one `Start` and makes another to act out a restart; each test has its own set, so no
// box carries over between tests.
class SessionWithRealStoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_server.isRunning()) << _server.error().toStdString();
        ASSERT_TRUE(_dir.isValid());
    }

    std::unique_ptr<Start> _start() {
        return std::make_unique<Start>(_folder(), _credentials, _server.buildSettings(), _registry);
    }
    std::filesystem::path _folder() const { return _dir.path().toStdString(); }
    std::string _email() const { return _server.demoEmail().toStdString(); }
    std::string _password() const { return _server.demoPassword().toStdString(); }

    DevServerProcess _server;
    QTemporaryDir _dir;
    std::shared_ptr<MemoryCredentialStore> _credentials = std::make_shared<MemoryCredentialStore>();
    ServiceLocator _registry{"nix"};
};

TEST_F(SessionWithRealStoresTest, WithTheFlagTheNextStartFindsTheSessionAndTheFields) {
    std::optional<AuthResponseData> token;
    {
        auto first = _start();
        token = test::await(first->repository->login(_email(), _password(), true));
        ASSERT_TRUE(token);
        // The token may reach its box after `login` has returned. Leaving the scope closes the
        // boxes, so the test first waits until the token can be read back.
        ASSERT_TRUE(
            test::spinUntil([&] { return test::await(first->tokens->read()).has_value(); }));
    }
    // The first run has ended, so the files are searched as it left them. The reads below show
    // that the token and fields were stored, so these checks do not pass merely because the folder
    // is empty.
    EXPECT_FALSE(anyFileHolds(_folder(), token->accessToken()));
    EXPECT_FALSE(anyFileHolds(_folder(), token->refreshToken()));
    EXPECT_FALSE(anyFileHolds(_folder(), _password()));

    auto second = _start();
    // The second run shares no objects with the first except the credentials and the registry, so
    // an equal token must have come from the box on disk.
    EXPECT_EQ(test::await(second->repository->readToken()), token);
    EXPECT_EQ(second->repository->currentToken().value(), token);
    EXPECT_EQ(test::await(second->repository->readAuthFieldsData()),
              AuthRequest(_email(), _password(), "webchat"));

    // The start check finds a usable session: straight to the library.
    _registry.registerSingleton<IAuthorizationRepository>([&] { return second->repository; });
    AuthBloc bloc(second->repository, std::make_shared<SystemClock>(), _registry);
    EXPECT_TRUE(test::spinUntil([&] { return bloc.state()->is<AuthSuccess>(); }));
    bloc.close();
}

TEST_F(SessionWithRealStoresTest, WithoutTheFlagNothingIsLeftForTheNextStart) {
    {
        auto first = _start();
        ASSERT_TRUE(test::await(first->repository->login(_email(), _password(), false)));
        // Gives a write started by mistake 100 ms to reach the disk before the boxes close;
        // otherwise it could be cut off and go unseen.
        test::spinUntil([] { return false; }, 100);
    }
    auto second = _start();
    EXPECT_FALSE(test::await(second->repository->readToken()));
    EXPECT_FALSE(test::await(second->repository->readAuthFieldsData()));
}

}  // namespace
}  // namespace talvora
