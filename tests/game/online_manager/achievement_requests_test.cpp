/*
 * Exercises an achievement write from start to finish on one block in guest memory.
 * PostUserMessageB0008 fills the block and starts a request, and PollOnlineRequest later moves a
 * running block to done or failed from what its overlapped record holds. Each case presets the
 * block through Fill, so fields a call leaves alone can be told from those it writes.
 */
#include "game/online_manager/achievement_requests.h"

#include <cstring>

#include "console/achievement_writes.h"
#include "console/status.h"
#include "user_services_fixture.h"

namespace {

using namespace game;
using vk8test::UserServicesTest;

constexpr uint32_t kBlock = 0x40000000;

class AchievementRequests : public UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    Claim(kBlock, sizeof(AchievementWriteBlock));
  }
  static AchievementWriteBlock& B() { return *rex::GuestRef<AchievementWriteBlock>(kBlock); }
  // The state goes in after the memset, which covers that field too.
  static void Fill(uint8_t byte, uint32_t state) {
    std::memset(&B(), byte, sizeof(AchievementWriteBlock));
    B().state = state;
  }
};

TEST_F(AchievementRequests, AWriteStartsUnlessTheUserIsMissingOrOneIsRunning) {
  const struct {
    int32_t user;
    uint32_t state;  // before
    bool started;
  } cases[] = {
      {0, kWriteIdle, true}, {0, kWriteFailed, true}, {0, kWriteDone, true},
      {-1, kWriteIdle, false}, {0, kWriteRunning, false},
  };
  for (const auto& c : cases) {
    console::ResetUserServices();
    console::HoldRequests(true);
    // The nonzero filler lets the zero checks below prove that a start clears the event,
    // completion routine and extended error.
    Fill(0x5A, c.state);
    const AchievementWriteBlock before = B();
    EXPECT_EQ(PostUserMessageB0008(kBlock, c.user, 17), c.started ? 1u : 0u) << c.user << " " << c.state;
    if (!c.started) {
      EXPECT_EQ(std::memcmp(&B(), &before, sizeof(before)), 0);
      EXPECT_TRUE(console::AchievementWrites().empty());
      continue;
    }
    EXPECT_EQ(B().userIndex, c.user);
    EXPECT_EQ(B().achievementNumber, 17u);
    EXPECT_EQ(B().overlapped.status, console::kErrorIoPending);
    EXPECT_EQ(B().overlapped.event, 0u);
    EXPECT_EQ(B().overlapped.completionRoutine, 0u);
    EXPECT_EQ(B().extendedError, 0u);
    EXPECT_EQ(B().state, kWriteRunning);
    EXPECT_EQ(console::AchievementWrites(), (std::vector<console::AchievementWrite>{{0, 17}}));
  }
}

TEST_F(AchievementRequests, AWriteTheSystemRefusesLeavesTheState) {
  SetSignin(0, console::kNotSignedIn);
  Fill(0, kWriteDone);
  EXPECT_EQ(PostUserMessageB0008(kBlock, 0, 3), 0u);
  // A refusal keeps only the state: the achievement number 3 is already in the block.
  EXPECT_EQ(B().state, kWriteDone);
  EXPECT_EQ(B().userIndex, 0);
  EXPECT_EQ(B().achievementNumber, 3u);
}

TEST_F(AchievementRequests, APollEndsOnlyARunningWriteWhoseRequestHasEnded) {
  // The extended error's top bit decides the outcome, not the status: 1168 with 0x80070490 fails,
  // yet 5 with 0x7FFFFFFF is done.
  const struct {
    uint32_t state;
    uint32_t status;  // of the overlapped record
    uint32_t error;   // its extended error
    uint32_t after;
  } cases[] = {
      {kWriteRunning, console::kErrorIoPending, 0, kWriteRunning},
      {kWriteRunning, 0, 0, kWriteDone},
      {kWriteRunning, 1168, 0x80070490, kWriteFailed},
      {kWriteRunning, 5, 0x7FFFFFFF, kWriteDone},
      {kWriteIdle, 0, 0x80070490, kWriteIdle},
      {kWriteFailed, 0, 0, kWriteFailed},
      {kWriteDone, 0, 0x80070490, kWriteDone},
  };
  for (const auto& c : cases) {
    Fill(0, c.state);
    B().overlapped.status = c.status;
    B().overlapped.extendedError = c.error;
    // This marker matches no case's error, so even a copied 0 shows.
    B().extendedError = 0x1111;
    PollOnlineRequest(kBlock);
    EXPECT_EQ(B().state, c.after) << c.state << " " << c.status;
    const bool ended = c.state == kWriteRunning && c.after != kWriteRunning;
    EXPECT_EQ(B().extendedError, ended ? c.error : 0x1111u);
  }
}

}  // namespace
