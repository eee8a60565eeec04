// The scene objects' effect posts: the records of kinds 5, 13 and 15 they
// write into the first request buffer (read back from it), post B's
// countdown and draws, and the pause.
#include <array>
#include <cmath>
#include <vector>

#include "effect_test.h"

namespace {

namespace ep = game::effect_posts;
using Vec4 = std::array<float, 4>;

// Places a scene object's block in guest memory, calls the three post functions on it and reads
// back what they leave in the worker's requestBufferA. The effect system has to exist first,
// because the buffer is reached through EffectWorker(), and the fixture empties that buffer so
// that a test sees just its own records. A test writes the factors under ep:: and the block,
// posts, then steps through the buffer by record size and compares fields at byte offsets. Post B
// is also followed over many calls, since it keeps a countdown and a seed between them.
constexpr uint32_t kEffectPostsSystem = 0x400E0000;
constexpr uint32_t kEffectPostsBlock = 0x400E0100;

class EffectPostTest : public vk8test::EffectTest {
 protected:
  // Both ranges are claimed before anything is written to them. The closing Empty lets Posted
  // start from nothing, whatever the creation left in the buffer.
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kEffectPostsSystem, sizeof(game::EffectSystem));
    Claim(kEffectPostsBlock, 64);
    game::ResetEffectBuffers(kEffectPostsSystem);
    game::CreateEffectSystem(kEffectPostsSystem);
    Empty();
  }
  void TearDown() override {
    game::DestroyEffectSystem(kEffectPostsSystem);
    EffectTest::TearDown();
  }
  static rex::GuestRef<game::EffectRequestBuffer> Buffer() {
    return rex::GuestRef<game::EffectRequestBuffer>(game::EffectWorker()->requestBufferA);
  }
  static void Empty() { game::ResetEffectCounts(game::EffectWorker()->requestBufferA); }
  // The records posted since the last Empty.
  static std::vector<uint32_t> Posted() {
    std::vector<uint32_t> records;
    // A record starts with its kind, and the size of that kind is the step to the next record:
    // kind 5 moves the address on by 96 bytes. Each kind met here must have a nonzero size, or the
    // address would stand still.
    for (uint32_t at = Buffer()->writeBase; at < Buffer()->writePosition; at += game::GetEffectRequestSize(rex::Load<int32_t>(at))) {
      records.push_back(at);
    }
    return records;
  }
  static Vec4 VectorAt(uint32_t a) {
    return {rex::Load<float>(a), rex::Load<float>(a + 4), rex::Load<float>(a + 8), rex::Load<float>(a + 12)};
  }
  // Position at 0, a to c at 16, 20 and 24, the speed at 32 and p1 to p6 from 36 on, so p3 sits at
  // 44. The word at 28 is not written.
  void Block(float a, float b, float c, int32_t speed, std::array<int32_t, 6> p) {
    PutFloats(kEffectPostsBlock, {1, 2, 3, 1, a, b, c});
    WriteBE<int32_t>(kEffectPostsBlock + 32, speed);
    for (uint32_t i = 0; i < 6; ++i) WriteBE<int32_t>(kEffectPostsBlock + 36 + 4 * i, p[i]);
  }
};

// With speed 10, factor 0.5 and axis value 2, the fourth lane gets 10 x 0.5 = 5 and the second
// axis 5 x 2 = 10 before the turn. Speed 0 clears all four lanes.
TEST_F(EffectPostTest, PostAWritesKind5AlongTheTurnedAxis) {
  WriteBE<float>(ep::AxisValue, 2.0f);
  WriteBE<float>(ep::SpeedFactor, 0.5f);
  PutFloats(ep::PlaneNormal, {0, 2, 0, 0, 3, 0});  // normalised to (0, 1, 0); the point at y = 3
  struct Case {
    float c;          // the angle about the third axis
    int32_t speed;
    Vec4 velocity;
  };
  constexpr float kQuarter = 1.57079633f;
  // (0, k, 0) turned a quarter about the third axis lies along the first;
  // a rotation that took c about the second axis would leave it where it
  // is.
  const Case cases[] = {{0.0f, 10, {0, 10, 0, 5}}, {kQuarter, 10, {-10, 0, 0, 5}}, {0.0f, 0, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    Empty();
    Block(0.0f, 0.0f, c.c, c.speed, {4, 9, -20, 0, 0, 0});
    game::PostEffectFromObjectA(kEffectPostsBlock);
    const auto records = Posted();
    ASSERT_EQ(records.size(), 1u);
    const uint32_t r = records[0];
    EXPECT_EQ(rex::Load<int32_t>(r), 5);
    EXPECT_EQ(VectorAt(r + 16), (Vec4{1, 2, 3, 1}));
    const Vec4 v = VectorAt(r + 32);
    // The quarter angle is a rounded float, so its cosine is not exactly zero and the turned lanes
    // need a tolerance.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], c.velocity[i], 1e-5f) << c.c << " lane " << i;
    EXPECT_EQ(rex::Load<int32_t>(r + 48), 4) << "p1: the count";
    // The fourth lane is minus the dot product of the unit normal and the point: -(1 x 3) = -3.
    EXPECT_EQ(VectorAt(r + 64), (Vec4{0, 1, 0, -3}));
    EXPECT_EQ(rex::Load<int32_t>(r + 80), 9) << "p2: the frame";
    EXPECT_EQ(rex::Load<int32_t>(r + 84), -1) << "-20 / 17 truncated toward zero";
  }
}

TEST_F(EffectPostTest, PostCWritesKind13FromItsSixParameters) {
  WriteBE<float>(ep::AxisValue, 1.0f);
  WriteBE<float>(ep::SpeedFactor, 0.25f);
  WriteBE<float>(ep::ParameterFactor, 0.5f);
  WriteBE<float>(ep::SecondSpeedFactor, 0.1f);
  WriteBE<float>(ep::ThirdFactor, 2.0f);
  // The six parameters all differ, so one sent to a wrong offset shows. Speed 8 x 0.25 = 2 appears
  // in both the second and the fourth velocity lane because the axis value is 1.
  Block(0.0f, 0.0f, 0.0f, 8, {3, -40, 35, 6, 10, 7});
  game::PostEffectFromObjectC(kEffectPostsBlock);
  const auto records = Posted();
  ASSERT_EQ(records.size(), 1u);
  const uint32_t r = records[0];
  EXPECT_EQ(rex::Load<int32_t>(r), 13);
  EXPECT_EQ(VectorAt(r + 16), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(VectorAt(r + 32), (Vec4{0, 2, 0, 2}));
  EXPECT_EQ(rex::Load<float>(r + 48), 3.0f) << "p4 x f";
  EXPECT_EQ(rex::Load<float>(r + 52), 1.5f) << "p1 x f";
  EXPECT_EQ(rex::Load<float>(r + 56), -40.0f * 0.1f) << "p2 x g";
  EXPECT_EQ(rex::Load<int32_t>(r + 60), 2) << "p3 / 17";
  EXPECT_EQ(rex::Load<float>(r + 64), 5.0f) << "p5 x f";
  EXPECT_EQ(rex::Load<float>(r + 68), 14.0f) << "p6 x h";
}

TEST_F(EffectPostTest, PostBCountsDownBetweenItsEmissionsAndDrawsItsOffset) {
  WriteBE<float>(ep::OffsetFactor, 1.0f / 8'388'608.0f);
  WriteBE<float>(ep::OffsetScale, 1.0f / 8'388'608.0f);
  WriteBE<float>(ep::FlipbookSize, 1.0f);
  WriteBE<float>(ep::OffsetReach, 2.0f);
  PutFloats(kEffectPostsBlock, {10, 20, 30, 1});
  // The first call sets the countdown up from one step of the seed 0 and
  // never emits.
  uint32_t seed = vk8test::NextEffectState(0);
  // The remainder is 0 to 110, so the first wait lasts 10 to 120 calls.
  int32_t countdown = int32_t(seed % 111u) + 10;
  auto state = rex::GuestRef<game::ObjectBEmitterState>(game::ObjectBEmitterStateAddress());
  for (int emission = 0; emission < 3; ++emission) {
    // The call that sets the countdown up is itself the first quiet one. Quiet calls still write
    // to the block: they clear the word at 16 and put (0, 0, 0, 1) at 32.
    for (int32_t quiet = 0; quiet < countdown; ++quiet) {
      game::PostEffectFromObjectB(kEffectPostsBlock);
      ASSERT_TRUE(Posted().empty()) << emission << ":" << quiet;
      EXPECT_EQ(ReadBE<int32_t>(kEffectPostsBlock + 16), 0);
      EXPECT_EQ(GetFloats<4>(kEffectPostsBlock + 32), (std::array<float, 4>{0, 0, 0, 1}));
    }
    EXPECT_EQ(state->countdown, 0);
    game::PostEffectFromObjectB(kEffectPostsBlock);
    const auto records = Posted();
    ASSERT_EQ(records.size(), 1u) << emission;
    const uint32_t r = records[0];
    float draws[3];
    for (float& d : draws) {
      seed = vk8test::NextEffectState(seed);
      // The shift leaves 24 bits, which a float holds exactly; divided by 2^23 and less 1 they
      // give -1 to just under 1. The third draw serves the first lane, and a reach of 2 keeps that
      // lane between 8 and 12. The fourth lane is 1 + 2 x 1 = 3.
      d = float(seed >> 8);
    }
    // Offset (r3 m - 1, r2 q e - 1, r1 q e - 1, 1), each lane in -1 to 1.
    const Vec4 expected{10 + 2 * (draws[2] / 8'388'608.0f - 1), 20 + 2 * (draws[1] / 8'388'608.0f - 1),
                        30 + 2 * (draws[0] / 8'388'608.0f - 1), 3};
    EXPECT_EQ(rex::Load<int32_t>(r), 15);
    EXPECT_EQ(VectorAt(r + 16), expected);
    EXPECT_EQ(rex::Load<float>(r + 32), 1.0f);
    // At this point seed is still the third draw's state, and its low two bits give 0 to 3. The
    // step below replaces it, so this check has to come first.
    EXPECT_EQ(rex::Load<int32_t>(r + 36), int32_t(seed & 3u));
    EXPECT_EQ(ReadBE<int32_t>(kEffectPostsBlock + 16), 1);
    EXPECT_EQ(GetFloats<4>(kEffectPostsBlock + 32), expected);
    seed = vk8test::NextEffectState(seed);
    countdown = int32_t(seed % 121u) + 9;
    EXPECT_GE(countdown, 9);
    EXPECT_LE(countdown, 129);
    EXPECT_EQ(state->countdown, countdown);
    EXPECT_EQ(state->seed, seed);
    Empty();
  }
}

TEST_F(EffectPostTest, WhilePausedNothingIsPostedAndTheCountdownStays) {
  auto game_object = PausableGame();
  Block(0.0f, 0.0f, 0.0f, 5, {1, 1, 1, 1, 1, 1});
  // Without this call the countdown would not be set up yet, and the comparison after the pause
  // would say little.
  game::PostEffectFromObjectB(kEffectPostsBlock);  // sets the countdown up
  auto state = rex::GuestRef<game::ObjectBEmitterState>(game::ObjectBEmitterStateAddress());
  const int32_t countdown = state->countdown;
  game_object->pauseFlagB = 1;
  game::PostEffectFromObjectA(kEffectPostsBlock);
  game::PostEffectFromObjectB(kEffectPostsBlock);
  game::PostEffectFromObjectC(kEffectPostsBlock);
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(state->countdown, countdown);
  // The same block posts again once the flag is cleared, so it was the pause that kept the buffer
  // empty.
  game_object->pauseFlagB = 0;
  game::PostEffectFromObjectA(kEffectPostsBlock);
  EXPECT_EQ(Posted().size(), 1u);
}

}  // namespace
