/*
 * Checks that waits double up to the limit, where 256 s is followed by 300 and not 512, and that a
 * reset returns to one second.
 */
#include "services/push/backoff.h"

#include <gtest/gtest.h>

namespace talvora {
namespace {

using namespace std::chrono_literals;

TEST(Backoff, DoublesFromOneSecondToFiveMinutesAndStartsOverAfterAReset) {
    Backoff backoff(1s, 5min);
    std::vector<long> waits;
    for (int i = 0; i < 11; ++i)
        waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(backoff.next()).count());
    EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300}));
    backoff.reset();
    EXPECT_EQ(backoff.next(), 1s);
}

}  // namespace
}  // namespace talvora
