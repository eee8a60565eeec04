/*
 * Checks that deleting address zero logs nothing, while deleting a nonzero address logs that
 * address and says nothing was freed.
 */
#include "console/runtime_library.h"

#include "guest_test.h"

namespace {

TEST(OperatorDelete, SaysThatNothingIsFreedWhileThereIsNoGuestHeap) {
  vk8test::LogCapture log;
  console::OperatorDelete(0);
  EXPECT_TRUE(log.Lines().empty());
  console::OperatorDelete(0x823B0C2C);
  EXPECT_TRUE(log.Contains("823B0C2C")) << ::testing::PrintToString(log.Lines());
  EXPECT_TRUE(log.Contains("nothing freed"));
}

}  // namespace
