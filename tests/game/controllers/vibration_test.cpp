/*
 * Checks how requested motor levels become vibration commands to controller 0. A test sets a level
 * on the channel of slot 0, with or without a frame count, and Run steps the game and collects the
 * commands of each update. Untimed levels are sent until accepted, timed ones on each of their
 * frames, and a channel in use for too long is paused.
 */
#include "controllers_test.h"

namespace {

using namespace game;
using rex::input::Vibration;
using vk8test::ControllersTest;
using vk8test::Gamepad;
namespace pad = vk8test::pad;

constexpr Vibration kRest{0, 0};

class VibrationTest : public ControllersTest {
 protected:
  // Slot 0 holds controller 0 and no vibration has been sent.
  void SetUp() override {
    ControllersTest::SetUp();
    InitInput();
    // The press gives controller 0 to slot 0; the release lets the tests start with no button
    // down.
    pads_.Set(0, Gamepad{pad::kA});
    Update();
    pads_.Set(0, Gamepad{});
    Update();
    pads_.driver().ClearVibrations();
  }
  uint32_t Slot0() { return ChannelOf(RecordAt(0)); }
  // Runs n updates; returns what each sent to controller 0 (empty: nothing).
  std::vector<std::vector<Vibration>> Run(int n) {
    std::vector<std::vector<Vibration>> frames;
    for (int i = 0; i < n; ++i) {
      // Cleared before each update, so an entry holds only what that frame sent.
      pads_.driver().ClearVibrations();
      Update();
      frames.push_back(pads_.driver().Vibrations(0));
    }
    return frames;
  }
};

TEST_F(VibrationTest, LevelsAreClampedBetweenRestAndFull) {
  struct Case {
    int32_t motor;
    float level;
    float left, right;
  } cases[] = {{0, 0.5f, 0.5f, 0.0f}, {1, 2.0f, 0.0f, 1.0f}, {7, -1.0f, 0.0f, 0.0f}, {0, 1.0f, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    StopVibration(Slot0());
    // Set apart from what the call should leave: pending must go from 0 to 1, and the frame count
    // of 4 must survive.
    Channel(0).vibrationPending = 0;
    Channel(0).vibrationFrames = 4;
    SetVibrationLevel(Slot0(), c.motor, c.level);
    EXPECT_EQ(Channel(0).motorLevel[0], c.left) << c.level;
    EXPECT_EQ(Channel(0).motorLevel[1], c.right) << c.level;
    EXPECT_EQ(Channel(0).vibrationPending, 1);
    EXPECT_EQ(Channel(0).vibrationFrames, 4) << "untouched";
  }
}

TEST_F(VibrationTest, UntimedLevelsAreSentUntilAccepted) {
  SetVibrationLevel(Slot0(), 0, 0.5f);
  SetVibrationLevel(Slot0(), 1, 1.0f);
  pads_.driver().SetVibrationStatus(0, 1167);
  auto frames = Run(2);
  EXPECT_EQ(frames[0], (std::vector<Vibration>{{32767, 65535}}));
  EXPECT_EQ(frames[1], (std::vector<Vibration>{{32767, 65535}})) << "refused: sent again";
  pads_.driver().SetVibrationStatus(0, 0);
  frames = Run(3);
  EXPECT_EQ(frames[0].size(), 1u);
  EXPECT_TRUE(frames[1].empty()) << "accepted: stays on the controller";
  EXPECT_TRUE(frames[2].empty());
  // Refused sends count as use: 2 updates while refused and 3 after make 5.
  EXPECT_EQ(Channel(0).vibrationRun, 5);
}

TEST_F(VibrationTest, ATimedRequestRunsItsFramesThenSendsRest) {
  SetVibrationLevelTimed(Slot0(), 0, 123, 3, 1.0f);
  auto frames = Run(5);
  const Vibration on{65535, 0};
  // Unlike an untimed level, a timed one is sent again on each of its 3 frames. Rest follows once,
  // on the fourth.
  EXPECT_EQ(frames[0], std::vector<Vibration>{on});
  EXPECT_EQ(frames[1], std::vector<Vibration>{on});
  EXPECT_EQ(frames[2], std::vector<Vibration>{on});
  EXPECT_EQ(frames[3], std::vector<Vibration>{kRest});
  EXPECT_TRUE(frames[4].empty());
  EXPECT_EQ(Channel(0).vibrationPending, 0);
  EXPECT_EQ(Channel(0).motorLevel[0], kVibrationRestLevel);
}

TEST_F(VibrationTest, LongUseIsPausedForSixtyFramesThenResumed) {
  SetVibrationLevel(Slot0(), 1, 0.25f);
  const Vibration on{0, 16383};
  auto frames = Run(662);
  EXPECT_EQ(frames[0], std::vector<Vibration>{on});
  for (int f = 1; f < 600; ++f) ASSERT_TRUE(frames[f].empty()) << "frame " << f + 1;
  // The index counts from 0, so 600 is frame 601. Rest goes out on each of the 60 pause frames,
  // unlike the single rest command after a timed request.
  for (int f = 600; f < 660; ++f) ASSERT_EQ(frames[f], std::vector<Vibration>{kRest}) << "frame " << f + 1;
  EXPECT_EQ(frames[660], std::vector<Vibration>{on}) << "frame 661";
  EXPECT_TRUE(frames[661].empty());
  EXPECT_EQ(Channel(0).vibrationRun, 1);
  EXPECT_EQ(Channel(0).vibrationPause, 0);
}

TEST_F(VibrationTest, GapsShorterThanSixtyFramesDoNotEndARun) {
  struct Case {
    int gap;
    // Gap frames count into the run: 10 in use, 30 idle and 1 more make 41. A gap of 60 still
    // continues it (71); 61 ends it, and the next frame counts as 1.
    int32_t run_after;
  } cases[] = {{30, 10 + 30 + 1}, {60, 10 + 60 + 1}, {61, 1}};
  for (const Case& c : cases) {
    Channel(0).vibrationRun = 0;
    Channel(0).vibrationIdle = 0;
    SetVibrationLevel(Slot0(), 0, 1.0f);
    Run(10);
    StopVibration(Slot0());
    Run(c.gap);
    SetVibrationLevel(Slot0(), 0, 1.0f);
    Run(1);
    EXPECT_EQ(Channel(0).vibrationRun, c.run_after) << c.gap;
    StopVibration(Slot0());
    // Longer than the 60 idle frames a run outlives, so it is over before the next case.
    Run(70);
  }
}

TEST_F(VibrationTest, DisabledOrMissingControllersClearEveryRequest) {
  Channel(0).vibrationEnabled[0] = 0;
  SetVibrationLevelTimed(Slot0(), 0, 0, 10, 1.0f);
  auto frames = Run(2);
  EXPECT_TRUE(frames[0].empty());
  EXPECT_TRUE(frames[1].empty());
  EXPECT_EQ(Channel(0).vibrationPending, 0);
  EXPECT_EQ(Channel(0).vibrationFrames, 0);
  EXPECT_EQ(Channel(0).motorLevel[0], kVibrationRestLevel);

  Channel(0).vibrationEnabled[0] = 1;
  SetVibrationLevel(Slot0(), 0, 1.0f);
  // Set by hand so that the check for 0 below proves a reset, not a run that never began.
  Channel(0).vibrationRun = 50;
  pads_.Disconnect(0);
  Update();
  EXPECT_EQ(Channel(0).vibrationPending, 0);
  EXPECT_EQ(Channel(0).vibrationRun, 0);
  EXPECT_EQ(Channel(0).motorLevel[0], kVibrationRestLevel);
}

}  // namespace
