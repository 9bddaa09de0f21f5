// The second stack of a kept run: turns taken in order, and a body begun again once one has ended.
#include "fiber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

fuzz::Fiber fiber;
std::string steps;

/// Leaves twice, with what it holds on its own stack, and ends.
void body() {
    fiber.begun();
    std::string own = "a";
    steps += own;
    fiber.leave();
    own += "b";
    steps += own;
    fiber.leave();
    steps += "c";
    fiber.end();
}

TEST(Fiber, TakesTurnsWithItsCallerAndBeginsAgainOnceItHasEnded) {
    for (int run = 0; run < 3; ++run) {
        steps.clear();
        fiber.start(body);
        for (const char* caller : {"1", "2", "3"}) {
            fiber.enter();
            steps += caller;
        }
        EXPECT_EQ(steps, "a1ab2c3") << "run " << run;
    }
}

} // namespace
