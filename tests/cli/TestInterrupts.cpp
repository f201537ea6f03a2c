// Ctrl-C and SIGTERM while a command runs stop its run's token instead of ending the process,
// and the handlers that were there before come back afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "Interrupts.h"

namespace veldo::cli {
namespace {

using namespace std::chrono_literals;

bool WaitForStop(const std::stop_source& run) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!run.stop_requested() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return run.stop_requested();
}

extern "C" void MarkSignal(int) {}

class InterruptStopTest : public ::testing::TestWithParam<int> {};

TEST_P(InterruptStopTest, StopsTheRunAndRestoresTheHandlerBefore) {
    struct sigaction mine {};
    mine.sa_handler = MarkSignal;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(GetParam(), &mine, &before), 0);
    std::stop_source run;
    {
        InterruptStop interrupt(run);
        EXPECT_FALSE(interrupt.Interrupted());
        ASSERT_EQ(raise(GetParam()), 0);  // the process goes on
        EXPECT_TRUE(WaitForStop(run));
        EXPECT_TRUE(interrupt.Interrupted());
    }
    struct sigaction now {};
    ASSERT_EQ(sigaction(GetParam(), nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &MarkSignal);
    sigaction(GetParam(), &before, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptStopTest, ::testing::Values(SIGINT, SIGTERM));

TEST(InterruptStop, WithoutASignalTheRunGoesOn) {
    std::stop_source run;
    { InterruptStop interrupt(run); }
    EXPECT_FALSE(run.stop_requested());
}

}  // namespace
}  // namespace veldo::cli
