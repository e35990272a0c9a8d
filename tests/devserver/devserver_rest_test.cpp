#include "devserver_process.h"
#include "test_support.h"

#include <gtest/gtest.h>

using talvora::test::DevServerProcess;
using nlohmann::json;

namespace {

class DevServerRest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { _server = new DevServerProcess(); }
    static void TearDownTestSuite() {
        delete _server;
        _server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(_server->isRunning()) << _server->error().toStdString(); }
    static DevServerProcess* _server;
};
DevServerProcess* DevServerRest::_server = nullptr;

TEST_F(DevServerRest, SignsInTheDemoOperator) {
    const auto reply = _server->signIn(_server->demoEmail(), _server->demoPassword());
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["success"], true);
    EXPECT_EQ(reply.body["data"]["cabinetUserId"], DevServerProcess::demoUserId);
    EXPECT_FALSE(reply.body["data"]["accessToken"].get<std::string>().empty());
}

}  // namespace
