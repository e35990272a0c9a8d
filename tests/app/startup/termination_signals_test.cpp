#include "app/startup/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "test_support.h"

namespace talvora {
namespace {

TEST(TerminationSignals, ArriveOnTheEventLoopOneCallEach) {
    std::vector<int> received;
    {
        TerminationSignals termination([&received](int signal) { received.push_back(signal); });
        ASSERT_TRUE(termination.install());
        std::raise(SIGTERM);
        std::raise(SIGINT);
        // The handler only wrote to the pipe; nothing ran inside it.
        EXPECT_TRUE(received.empty());
        ASSERT_TRUE(test::spinUntil([&] { return received.size() == 2; }));
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
    // Once it is gone the default action is back.
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace talvora
