// The input recorder on scripted controllers: the recorded values and their
// stream bytes (steering deltas both ways, the packed shift, the invert
// flag, a frame without change), playback from given bytes, and a scripted
// sequence recorded, exported, imported into a fresh recorder and played
// back value for value; the demo driver's pad states read back through the
// recorder as the car controls they were made from.
#include <array>

#include "controllers_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/game_flow/scripted_driver.h"
#include "game/hud/input_recorder.h"
#include "streams_test.h"

namespace {

using namespace game;
using vk8test::Gamepad;
namespace pad = vk8test::pad;

class InputRecorderTest : public vk8test::StreamFixture<vk8test::ControllersTest> {
 protected:
  static constexpr uint32_t kRecorder = 0x40400000;
  static constexpr uint32_t kSecond = 0x40440000;

  void SetUp() override {
    StreamFixture::SetUp();
    Claim(kRecorder, sizeof(InputRecorder));
    Claim(kSecond, sizeof(InputRecorder));
    InitInput();
    Press(Gamepad{pad::kA});
    Press(Gamepad{});
    ConstructInputRecorder(kRecorder);
    BindRecorderController(kRecorder, 0);
  }
  void TearDown() override {
    DestroyInputRecorder(kSecond);
    DestroyInputRecorder(kRecorder);
    StreamFixture::TearDown();
  }
  void Press(const Gamepad& g) {
    pads_.Set(0, g);
    Update();
  }
  static rex::GuestRef<InputRecorder> R(uint32_t recorder = kRecorder) { return rex::GuestRef<InputRecorder>(recorder); }
  // The eleven recorded values (G is not recorded).
  static std::array<int32_t, 11> Values(uint32_t recorder = kRecorder) {
    auto r = R(recorder);
    return {r->throttle, r->brake,  r->steering, r->shift,          r->firstSwitch, r->secondSwitch,
            r->edge2,    r->edge3,  r->edge0,    r->controllerByte, r->packedFlags};
  }
  // Each stream's bytes of the recording, after the finish.
  static std::vector<std::vector<uint8_t>> StreamBytes(uint32_t frames) {
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t n = 0; n < kRecorderStreams; ++n) {
      RewindStream(RecorderStore(kRecorder), n);
      out.push_back(Read(n, frames, RecorderStore(kRecorder)));
    }
    return out;
  }
};

TEST_F(InputRecorderTest, ConstructionGivesTheStoreItsFiveHundredTwelveBlocks) {
  auto s = Store(RecorderStore(kRecorder));
  EXPECT_EQ(uint32_t(s->data), kRecorder + 0xC54);
  EXPECT_EQ(uint32_t(s->freeCount), kMaxStreamBlocks);
  EXPECT_EQ(uint32_t(s->coder.classTable), kStreamCoderClassTable);
  EXPECT_EQ(uint32_t(R()->controller), ControllerRecordAddress(0));
  BindRecorderController(kRecorder, 4);
  EXPECT_EQ(uint32_t(R()->controller), ControllerRecordAddress(0)) << "no fifth record";
  BindRecorderController(kRecorder, 3);
  EXPECT_EQ(uint32_t(R()->controller), ControllerRecordAddress(3));
}

TEST_F(InputRecorderTest, SteeringDeltasTakeTwoStreamsEitherWay) {
  struct Case {
    const char* name;
    int32_t old_steering;
    int16_t stick;
    uint32_t invert;
    int32_t steering;
    uint8_t low, high;
  };
  const Case cases[] = {
      {"-200 to 255", -200, 32767, 0, 255, 0xC7, 0x01},
      {"300 to -255", 300, -32768, 0, -255, 0xD5, 0xFD},
      {"inverted: 0 to -255", 0, 32767, 1, -255, 0x01, 0xFF},
      {"no change", 255, 32767, 0, 255, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartInputRecorder(kRecorder, kRecorderRecording, c.invert);
    R()->steering = c.old_steering;
    Press(Gamepad{0, 0, 0, c.stick});
    StepInputRecorder(kRecorder);
    EXPECT_EQ(int32_t(R()->steering), c.steering);
    FinishInputRecorder(kRecorder);
    const auto bytes = StreamBytes(1);
    EXPECT_EQ(bytes[2][0], c.low);
    EXPECT_EQ(bytes[3][0], c.high);
  }
}

TEST_F(InputRecorderTest, PlaybackAddsTheSignedSixteenBitDelta) {
  // -200, then +500 to 300, then -500 back to -200 (the bytes of the deltas
  // 65336, 500 and 65036).
  StartInputRecorder(kRecorder, kRecorderRecording, 0);
  const uint32_t store = RecorderStore(kRecorder);
  const uint8_t frames[3][2] = {{0x38, 0xFF}, {0xF4, 0x01}, {0x0C, 0xFE}};
  for (const auto& f : frames) {
    for (uint32_t n = 0; n < kRecorderStreams; ++n) WriteStreamByte(store, n, n == 2 ? f[0] : n == 3 ? f[1] : 0);
  }
  FinishInputRecorder(kRecorder);
  StartInputRecorder(kRecorder, kRecorderPlaying, 0);
  for (int32_t expected : {-200, 300, -200}) {
    StepInputRecorder(kRecorder);
    EXPECT_EQ(int32_t(R()->steering), expected);
  }
}

TEST_F(InputRecorderTest, AShiftDownIsPackedAsThreeAndPlayedBackAsMinusOne) {
  StartInputRecorder(kRecorder, kRecorderRecording, 0);
  R()->copiedWord = 77;
  Press(Gamepad{pad::kLeftShoulder | pad::kB});
  StepInputRecorder(kRecorder);
  EXPECT_EQ(int32_t(R()->shift), -1);
  EXPECT_EQ(int32_t(R()->packedFlags), 3);
  EXPECT_EQ(int32_t(R()->copiedWord), 1) << "action 6's state";
  FinishInputRecorder(kRecorder);
  EXPECT_EQ(StreamBytes(1)[8][0], 3);
  StartInputRecorder(kRecorder, kRecorderPlaying, 0);
  EXPECT_EQ(int32_t(R()->copiedWord), 1) << "G keeps its value";
  EXPECT_EQ(int32_t(R()->shift), 0);
  StepInputRecorder(kRecorder);
  EXPECT_EQ(int32_t(R()->shift), -1);
  EXPECT_EQ(int32_t(R()->packedFlags), 3);
  EXPECT_EQ(int32_t(R()->copiedWord), 1);
}

TEST_F(InputRecorderTest, AFrameWithoutChangeWritesNineZeros) {
  StartInputRecorder(kRecorder, kRecorderRecording, 0);
  Press(Gamepad{pad::kRightShoulder, 90, 200, -9000});
  StepInputRecorder(kRecorder);
  StepInputRecorder(kRecorder);
  FinishInputRecorder(kRecorder);
  EXPECT_EQ(Load<uint32_t>(kRecorder + kRecorderFrameCount), 2u);
  const auto bytes = StreamBytes(2);
  for (uint32_t n = 0; n < kRecorderStreams; ++n) EXPECT_EQ(bytes[n][1], 0) << n;
  EXPECT_EQ(bytes[0][0], 200) << "accelerate: the right trigger";
  EXPECT_EQ(bytes[1][0], 90);
  // Other modes step nothing.
  StartInputRecorder(kRecorder, 2, 0);
  const auto before = Values();
  StepInputRecorder(kRecorder);
  EXPECT_EQ(Values(), before);
}

TEST_F(InputRecorderTest, ARecordingExportedAndImportedPlaysBackValueForValue) {
  // A scripted drive: the stick swept, the triggers, shifts both ways, the
  // switches, the second layout for a stretch, B (action 6, not recorded)
  // held and released.
  std::vector<std::array<int32_t, 11>> recorded;
  StartInputRecorder(kRecorder, kRecorderRecording, 0);
  const uint32_t frames = 240;
  for (uint32_t f = 0; f < frames; ++f) {
    Gamepad g;
    g.thumb_lx = int16_t(int32_t(f * 997 % 65536) - 32768);
    g.right_trigger = uint8_t(f < 120 ? 255 : f % 7 * 30);
    g.left_trigger = uint8_t(f > 200 ? 128 : 0);
    if (f % 40 == 10) g.buttons |= pad::kRightShoulder;
    if (f % 55 == 20) g.buttons |= pad::kLeftShoulder;
    if (f > 30 && f < 90) g.buttons |= pad::kB;
    if (f % 17 == 3) g.buttons |= pad::kLeftThumb;
    Press(g);
    Channel(0).kind = f >= 150 && f < 180 ? kKindLayout1 : kKindPresent;
    StepInputRecorder(kRecorder);
    recorded.push_back(Values());
  }
  FinishInputRecorder(kRecorder);
  EXPECT_EQ(Load<uint32_t>(kRecorder + kRecorderFrameCount), frames);
  std::vector<uint8_t> exported;
  for (uint32_t n = 0; n < kRecorderStreams; ++n) {
    const auto bytes = Export(n, RecorderStore(kRecorder));
    exported.insert(exported.end(), bytes.begin(), bytes.end());
  }
  EXPECT_LT(exported.size(), std::size_t(kRecorderStreams) * frames) << "coded: fewer bytes than one a value";

  ConstructInputRecorder(kSecond);
  ASSERT_EQ(Import(exported, RecorderStore(kSecond)), int32_t(kRecorderStreams));
  StartInputRecorder(kSecond, kRecorderPlaying, 0);
  for (uint32_t f = 0; f < frames; ++f) {
    StepInputRecorder(kSecond);
    ASSERT_EQ(Values(kSecond), recorded[f]) << "frame " << f;
  }
  // Freeing leaves stream 0.
  FreeRecorderStreams(kSecond);
  EXPECT_NE(uint32_t(StreamOf(0, RecorderStore(kSecond))->mode), 0u);
  for (uint32_t n = 1; n < kRecorderStreams; ++n) EXPECT_EQ(uint32_t(StreamOf(n, RecorderStore(kSecond))->mode), 0u);
}

// A capture without one of the recorder's streams (here 5, the edge of
// action 3). Both recorders record the same drive; the second frees its
// streams (as after a race) and imports the capture; the first frees its
// stream 5. Both then play: the closed stream reads as zeros (its value
// stays 0), never the blocks it had, which other streams now hold, and
// every other value plays as it was recorded.
TEST_F(InputRecorderTest, AClosedStreamPlaysAsZerosNotAnotherStreamsBytes) {
  constexpr uint32_t kMissing = 5;
  std::vector<std::array<int32_t, 11>> recorded;
  ConstructInputRecorder(kSecond);
  BindRecorderController(kSecond, 0);
  StartInputRecorder(kRecorder, kRecorderRecording, 0);
  StartInputRecorder(kSecond, kRecorderRecording, 0);
  const uint32_t frames = 60;
  for (uint32_t f = 0; f < frames; ++f) {
    Gamepad g;
    g.thumb_lx = int16_t(int32_t(f * 1777 % 65536) - 32768);
    g.right_trigger = uint8_t(f * 13);
    g.left_trigger = uint8_t(f % 3 == 0 ? 200 : 0);  // action 3's edge changes
    Press(g);
    StepInputRecorder(kRecorder);
    StepInputRecorder(kSecond);
    recorded.push_back(Values());
  }
  FinishInputRecorder(kRecorder);
  FinishInputRecorder(kSecond);
  std::vector<uint8_t> exported;
  for (uint32_t n = 0; n < kRecorderStreams; ++n) {
    if (n == kMissing) continue;
    const auto bytes = Export(n, RecorderStore(kRecorder));
    exported.insert(exported.end(), bytes.begin(), bytes.end());
  }
  FreeRecorderStreams(kSecond);
  ASSERT_EQ(Import(exported, RecorderStore(kSecond)), int32_t(kRecorderStreams) - 1);
  FreeStream(RecorderStore(kRecorder), kMissing);
  StartInputRecorder(kRecorder, kRecorderPlaying, 0);
  StartInputRecorder(kSecond, kRecorderPlaying, 0);
  bool edge_changed = false;
  for (uint32_t f = 0; f < frames; ++f) {
    StepInputRecorder(kRecorder);
    StepInputRecorder(kSecond);
    std::array<int32_t, 11> expected = recorded[f];
    edge_changed = edge_changed || expected[7] != 0;
    expected[7] = 0;  // edge3
    if (Values(kRecorder) != expected || Values(kSecond) != expected) {
      EXPECT_EQ(Values(kRecorder), expected) << "the first recorder (its stream freed), frame " << f;
      EXPECT_EQ(Values(kSecond), expected) << "the second recorder (its stream never imported), frame " << f;
      break;
    }
  }
  EXPECT_TRUE(edge_changed) << "the recording's stream 5 held changes";
}

// The demo's driver holds on the pad what the car is to read: each pad
// state made for a control word, read by the controllers, recorded and
// taken by the car, gives the word's throttle notch and brake level, and
// its steering as near as the stick's reading reaches (exact up to 54 past
// the dead zone, then 54 or full lock, the nearer), the right way round
// with the recorder's invert flag too.
TEST_F(InputRecorderTest, TheDemoDriversPadReadsBackAsTheCarControlsItWasMadeFor) {
  constexpr uint32_t kCar = 0x40480000;
  Claim(kCar, sizeof(RaceCar));
  CarAt(kCar).classWord = int32_t(kRecorder);
  struct Case {
    int8_t steering;
    uint32_t notch, level;
    int8_t read;  // the steering the car reads
  };
  const Case cases[] = {
      {0, 0, 0, 0},      {1, 1, 0, 1},     {-1, 0, 1, -1},    {20, 7, 0, 20},  {-37, 3, 5, -37},
      {54, 5, 2, 54},    {-54, 2, 7, -54}, {55, 4, 4, 54},    {90, 6, 1, 54},  {91, 1, 6, 127},
      {-100, 0, 3, -127}, {127, 7, 7, 127}, {-127, 0, 0, -127},
  };
  for (const uint32_t invert : {0u, 1u}) {
    StartInputRecorder(kRecorder, kRecorderRecording, invert);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "steering " << int(c.steering) << ", notch " << c.notch << ", level "
                                        << c.level << ", invert " << invert);
      const uint32_t control = uint32_t(uint8_t(c.steering)) << kControlSteeringShift |
                               c.notch << kControlNotchShift | c.level << kControlLevelShift;
      Press(PadForCarControls(control, invert != 0));
      StepInputRecorder(kRecorder);
      ReadPlayerCarControls(kCar, 0);
      const uint32_t read = CarAt(kCar).control;
      EXPECT_EQ(int(int8_t(read >> kControlSteeringShift)), int(c.read));
      EXPECT_EQ((read >> kControlNotchShift) & 7u, c.notch);
      EXPECT_EQ((read >> kControlLevelShift) & 7u, c.level);
    }
    FinishInputRecorder(kRecorder);
  }
}

}  // namespace
