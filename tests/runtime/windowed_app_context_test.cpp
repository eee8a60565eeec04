/*
 * Treats the thread that runs each test as the UI thread and checks how functions reach it: on
 * which thread they run, in what order, and what becomes of them around a quit or an exception.
 * CallInUIThreadDeferred queues a function and returns, while CallInUIThread comes back once the
 * function has run. RunMainMessageLoop empties the queue, and outside the loop
 * ExecutePendingFunctionsFromUIThread does.
 */
#include "rex/ui/sdl_windowed_app_context.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using rex::ui::SDLWindowedAppContext;

class WindowedAppContextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context_.Initialize()); }
  SDLWindowedAppContext context_;
};

TEST_F(WindowedAppContextTest, CallsFromOtherThreadsRunOnTheUIThreadInOrder) {
  // Both threads append to this plain vector without a lock. The worker does so between two
  // CallInUIThread calls, when nothing is queued, so the two never write at once.
  std::vector<std::string> order;
  std::atomic<bool> all_on_ui_thread{true};
  auto ui_thread = std::this_thread::get_id();
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      // Captures i by value, since the function may run after the loop has moved on or ended.
      EXPECT_TRUE(context_.CallInUIThreadDeferred([&, i] {
        all_on_ui_thread = all_on_ui_thread && std::this_thread::get_id() == ui_thread;
        order.push_back("deferred " + std::to_string(i));
      }));
    }
    // Waits until the UI thread has run it, so everything above ran first.
    EXPECT_TRUE(context_.CallInUIThread([&] { order.push_back("waited"); }));
    order.push_back("worker resumed");
    EXPECT_TRUE(context_.CallInUIThread([&] { context_.QuitFromUIThread(7); }));
  });
  // Has to come before the join: the worker blocks in CallInUIThread until this thread serves it.
  int exit_code = context_.RunMainMessageLoop();
  worker.join();
  EXPECT_EQ(exit_code, 7);
  EXPECT_TRUE(all_on_ui_thread);
  EXPECT_EQ(order, (std::vector<std::string>{"deferred 0", "deferred 1", "deferred 2", "waited", "worker resumed"}));
}

TEST_F(WindowedAppContextTest, CallsQueuedBeforeTheLoopRunInItsFirstTurn) {
  std::vector<int> order;
  context_.CallInUIThreadDeferred([&] { order.push_back(1); });
  context_.CallInUIThreadDeferred([&] {
    order.push_back(2);
    // Quitting does not cut the turn short: 3 is already queued and still runs.
    context_.QuitFromUIThread();
    // Queued while quitting: left for a last run after the loop.
    context_.CallInUIThreadDeferred([&] { order.push_back(4); });
  });
  context_.CallInUIThreadDeferred([&] { order.push_back(3); });
  EXPECT_EQ(context_.RunMainMessageLoop(), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  context_.ExecutePendingFunctionsFromUIThread();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(WindowedAppContextTest, OnTheUIThreadCallInUIThreadRunsAtOnce) {
  bool ran = false;
  EXPECT_TRUE(context_.CallInUIThread([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(WindowedAppContextTest, AfterTheLoopEndedCallsAreRefused) {
  context_.QuitFromUIThread(2);
  EXPECT_EQ(context_.RunMainMessageLoop(), 2);
  std::atomic<int> ran{0};
  bool waited_result = true;
  bool deferred_result = true;
  std::thread worker([&] {
    waited_result = context_.CallInUIThread([&] { ++ran; });
    deferred_result = context_.CallInUIThreadDeferred([&] { ++ran; });
  });
  worker.join();
  context_.ExecutePendingFunctionsFromUIThread();
  EXPECT_FALSE(waited_result);
  EXPECT_FALSE(deferred_result);
  EXPECT_EQ(ran, 0);
}

TEST_F(WindowedAppContextTest, AThrowingCallLeavesTheRestQueued) {
  std::vector<int> order;
  context_.CallInUIThreadDeferred([&] { order.push_back(1); });
  context_.CallInUIThreadDeferred([] { throw std::runtime_error("boom"); });
  context_.CallInUIThreadDeferred([&] { order.push_back(3); });
  EXPECT_THROW(context_.RunMainMessageLoop(), std::runtime_error);
  EXPECT_EQ(order, (std::vector<int>{1}));
  // The function that threw has left the queue, so this run goes on to 3 and does not throw again.
  context_.ExecutePendingFunctionsFromUIThread();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

}  // namespace
