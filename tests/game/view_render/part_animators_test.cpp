// The animators of view node parts: creation by definition type, the
// hysteresis fade step by step, the delayed fade, the lengths shared by a
// trigger group and collected per channel, and the small node animator
// steps (flicker, pair decay, countdown) with image constants of the test's
// own choosing.
#include <cmath>

#include "game/math/math_data.h"
#include "game/view_render/part_animators.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kPartAnimatorsArea = 0x40200000;

class PartAnimatorTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kPartAnimatorsArea, 0x10000);
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    game::WriteMathImageData();
    // Constants of the test: threshold scales 0.5 (type 2) and 0.25 (type 3),
    // clamps 0 and 1, the flicker's Ka 0.1, Kb 0.9, Kc 10, Kd 0.5, Ke 1,
    // Kf 2^-24; the pair's Kg 1, Kh 0.05; the countdown's gate 0.5, step 0.2.
    Constant(game::kType2ThresholdScale, 0.5f);
    Constant(game::kType3ThresholdScale, 0.25f);
    WriteBE<double>(game::kAnimatorLowerClamp, 0.0);
    WriteBE<double>(game::kAnimatorUpperClamp, 1.0);
    Constant(game::kAnimatorFloorA, 0.1f);
    Constant(game::kAnimatorDecay, 0.9f);
    Constant(game::kAnimatorRiseScale, 10.0f);
    Constant(game::kAnimatorFall, 0.5f);
    Constant(game::kFlickerBase, 1.0f);
    Constant(game::kFlickerSpread, 1.0f / 16777216.0f);
    Constant(game::kAnimatorPairCeiling, 1.0f);
    Constant(game::kAnimatorPairStep, 0.05f);
    Constant(game::kCountdownGate, 0.5f);
    Constant(game::kCountdownStep, 0.2f);
    game::WritePartAnimatorClassTables();
    vk8test::InstallRoutines(&game::RegisterPartAnimatorRoutines);
  }
  void Constant(uint32_t address, float value) { WriteBE<float>(address, value); }
  uint32_t Next(uint32_t size) {
    const uint32_t at = next_;
    next_ += (size + 15) & ~15u;
    return at;
  }
  // A part definition: flags byte, threshold factors, length and delay.
  uint32_t Definition(uint8_t flags, uint8_t on, uint8_t stay, uint16_t length, uint16_t delay) {
    const uint32_t d = Next(64);
    WriteBE<uint8_t>(d + 4, flags);
    WriteBE<uint8_t>(d + 6, on);
    WriteBE<uint8_t>(d + 7, stay);
    WriteBE<uint16_t>(d + 60, length);
    WriteBE<uint16_t>(d + 62, delay);
    return d;
  }
  // A part (only +80 and +88 are used) with the definition's animator.
  uint32_t Part(uint32_t definition) {
    const uint32_t part = Next(96);
    game::CreatePartAnimator(part, definition);
    parts_.push_back(part);
    return part;
  }
  static uint32_t AnimatorOf(uint32_t part) { return rex::Load<uint32_t>(part + game::kPartAnimatorOffset); }
  static rex::GuestRef<game::PartAnimatorA> A(uint32_t animator) { return rex::GuestRef<game::PartAnimatorA>(animator); }
  // A part list: count, then the array of the given parts.
  uint32_t List(const std::vector<uint32_t>& parts) {
    const uint32_t list = Next(8), array = Next(4 * uint32_t(parts.size()) + 4);
    WriteBE<int32_t>(list, int32_t(parts.size()));
    WriteBE<uint32_t>(list + 4, array);
    for (std::size_t i = 0; i < parts.size(); ++i) WriteBE<uint32_t>(array + 4 * uint32_t(i), parts[i]);
    return list;
  }
  void TearDown() override {
    for (uint32_t part : parts_) {
      if (const uint32_t a = AnimatorOf(part); a != 0) {
        game::CallGuest(game::VirtualRoutine(a, game::kPartAnimatorDeleteSlot), a, 1u);
      }
    }
    GuestMemoryTest::TearDown();
  }

  std::vector<uint32_t> parts_;

 private:
  uint32_t next_ = kPartAnimatorsArea;
};

TEST_F(PartAnimatorTest, TheDefinitionTypeChoosesTheClassAndItsFields) {
  struct Case {
    uint8_t flags;
    uint32_t table;
    uint32_t descriptor;
    float t0, t1;
    uint16_t channels;
  };
  const Case cases[] = {
      {0x00, game::PartAnimatorAClassTable(), 0, 0, 0, 0},
      {0x39, game::PartAnimatorBClassTable(), 0, 0, 0, 0x0E},     // type 1, channel bits 3, 4, 5
      {0x11, game::PartAnimatorBClassTable(), 0, 0, 0, 0x04},
      {0x02, game::PartAnimatorCClassTable(), 0x20604, 3.0f, 2.0f, 0},   // factors 6 and 4 x 0.5
      {0x07, game::PartAnimatorCClassTable(), 0x30604, 1.5f, 1.0f, 0},   // type 3 (bit 2 not a type bit) x 0.25
  };
  for (const Case& c : cases) {
    const uint32_t part = Part(Definition(c.flags, 6, 4, 4, 3));
    const uint32_t a = AnimatorOf(part);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(uint32_t(A(a)->classTable), c.table) << int(c.flags);
    EXPECT_EQ(ReadBE<uint32_t>(part + game::kPartTriggerOffset), c.descriptor) << int(c.flags);
    EXPECT_EQ(A(a)->type, c.flags & 3) << int(c.flags);
    EXPECT_EQ(uint32_t(A(a)->delay), 3u);
    EXPECT_EQ(uint32_t(A(a)->length), 4u);
    EXPECT_EQ(uint32_t(A(a)->cap), 7u);
    EXPECT_FLOAT_EQ(float(A(a)->step), 0.25f);
    EXPECT_EQ(float(A(a)->value), 0.0f);
    EXPECT_EQ(game::PartAnimatorChannels(a), uint32_t(c.channels)) << int(c.flags);
    if (c.table == game::PartAnimatorCClassTable()) {
      auto x = rex::GuestRef<game::PartAnimatorC>(a);
      EXPECT_FLOAT_EQ(float(x->onThreshold), c.t0);
      EXPECT_FLOAT_EQ(float(x->stayOnThreshold), c.t1);
    }
  }
}

TEST_F(PartAnimatorTest, HysteresisFadesInPastTheDelayAndOutBelowDelayPlusLength) {
  // T0 = 2, T1 = 1 (factors 4 and 2 x 0.5); delay 1, length 4 (step 0.25), cap 5.
  struct Step {
    float x;
    uint8_t on;
    int32_t counter;
    float value;
  };
  struct Case {
    const char* name;
    uint16_t delay;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"on, held, capped, clamped, then off to the floor", 1,
       {{3, 1, 1, 0},          // switching on adds 1 only: 1 is not past the delay
        {3, 1, 3, 0.25f},      // 2 a step while held
        {3, 1, 5, 0.5f},
        {3, 1, 5, 0.75f},      // capped at 5
        {3, 1, 5, 1.0f},       // reaches the unit: the upper clamp
        {1, 0, 3, 0.75f},      // x = T1 is not above it: off, 2 down
        {0.5f, 0, 1, 0.5f},
        {0.5f, 0, 0, 0.25f},   // floored at 0
        {0.5f, 0, 0, 0.0f},
        {0.5f, 0, 0, 0.0f}}},  // below 0: the lower clamp
      {"delay 0 fades in at the first on-step", 0, {{2, 1, 1, 0.25f}, {1.5f, 1, 3, 0.5f}}},
      {"below T0 stays off", 1, {{1.9f, 0, 0, 0.0f}, {1.9f, 0, 0, 0.0f}}},
  };
  for (const Case& c : cases) {
    const uint32_t a = AnimatorOf(Part(Definition(0x02, 4, 2, 4, c.delay)));
    A(a)->cap = 5;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      game::StepHysteresisFade(a, s.x);
      EXPECT_EQ(A(a)->on, s.on) << c.name << " step " << i;
      EXPECT_EQ(int32_t(A(a)->counter), s.counter) << c.name << " step " << i;
      EXPECT_FLOAT_EQ(float(A(a)->value), s.value) << c.name << " step " << i;
    }
  }
}

TEST_F(PartAnimatorTest, TheFloatStepTakesTheInputOfItsTypeOnly) {
  const uint32_t inputs = Next(8);
  WriteBE<float>(inputs, 10.0f);  // type 2's input
  WriteBE<float>(inputs + 4, 0.0f);
  const uint32_t type2 = AnimatorOf(Part(Definition(0x02, 4, 2, 4, 0)));
  const uint32_t type3 = AnimatorOf(Part(Definition(0x03, 4, 2, 4, 0)));
  const uint32_t forced = AnimatorOf(Part(Definition(0x02, 4, 2, 4, 0)));
  A(forced)->type = 1;  // a type C animator of another type is not stepped
  for (uint32_t a : {type2, type3, forced}) game::CallGuest(game::VirtualRoutine(a, game::kPartAnimatorStepSlot), a, inputs);
  EXPECT_EQ(A(type2)->on, 1);
  EXPECT_EQ(A(type3)->on, 0);
  EXPECT_EQ(int32_t(A(type3)->counter), 0);
  EXPECT_EQ(int32_t(A(forced)->counter), 0);
  EXPECT_EQ(A(forced)->on, 0);
}

// The ramp step with the frame state record's group value s (+8) and limit
// v (+10): active while bit s of the channel flags is set, counting and
// rising once the counter is past the delay and v reaches the end (delay +
// length), falling otherwise; inactive, the counter drops to 0 and the value
// falls. The state follows s - 1 while active. Channels 0x02 and 0x04 (bits
// 1 and 2), delay 1, length 2 (step 0.5), end 3; clamps 0 and 1.
TEST_F(PartAnimatorTest, TheRampStepRisesPastTheDelayWhileItsStatesBitIsSet) {
  const uint32_t a = AnimatorOf(Part(Definition(0x19, 0, 0, 2, 1)));
  const uint32_t record = Next(16);
  struct Step {
    uint16_t s, v;
    int32_t counter;
    float value;
    int16_t state;
  };
  const Step steps[] = {
      {1, 3, 1, 0.0f, 0},    // active, the counter not past the delay: falls to the clamp
      {1, 3, 2, 0.5f, 0},    // past the delay, v at the end: rises
      {2, 3, 3, 1.0f, 1},    // 0.5 + 0.5 reaches the unit: the upper clamp
      {2, 2, 4, 0.5f, 1},    // v below the end: falls while active
      {33, 9, 0, 0.0f, 0},   // 33 shifts past the mask (bit 1 were it taken mod 32): inactive, counter 0
      {65, 9, 1, 0.0f, 64},  // only the low six bits count: 65 acts as 1, its state 64
      {2, 9, 2, 0.5f, 1},
      {3, 9, 0, 0.0f, 0},    // bit 3 is not one of the channels
      {0, 9, 0, 0.0f, 0},    // bit 0 never is
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& st = steps[i];
    WriteBE<uint16_t>(record + 8, st.s);
    WriteBE<uint16_t>(record + 10, st.v);
    game::CallGuest(game::VirtualRoutine(a, game::kPartAnimatorStepSlot), a, record);
    EXPECT_EQ(int32_t(A(a)->counter), st.counter) << "step " << i;
    EXPECT_FLOAT_EQ(float(A(a)->value), st.value) << "step " << i;
    EXPECT_EQ(game::CallGuest<uint32_t>(game::VirtualRoutine(a, 2), a), uint32_t(int32_t(st.state))) << "step " << i;
    EXPECT_EQ(A(a)->on, 0) << "the step leaves the on byte alone";
  }
  // The reset slot puts it back at rest.
  for (int i = 0; i < 3; ++i) game::StepDelayedFade(a, 2, 9);  // counter 1 (falls), 2 (0.5), 3 (1)
  ASSERT_EQ(float(A(a)->value), 1.0f);
  game::CallGuest(game::VirtualRoutine(a, game::kPartAnimatorResetSlot), a);
  EXPECT_EQ(float(A(a)->value), 0.0f);
  EXPECT_EQ(int32_t(A(a)->counter), 0);
}

// With ramp length 1 (step 1) a phase between 0 and 1 reaches the upper
// clamp in one rising step and the lower clamp in one falling step. The
// clamps here are 0.25 and 0.75, so a step that stores its sum instead is
// seen.
TEST_F(PartAnimatorTest, ALengthOfOneRampsInOneStep) {
  WriteBE<double>(game::kAnimatorLowerClamp, 0.25);
  WriteBE<double>(game::kAnimatorUpperClamp, 0.75);
  const uint32_t a = AnimatorOf(Part(Definition(0x09, 0, 0, 1, 0)));  // channel 0x02, end 1
  struct Case {
    uint16_t s;
    float start, value;
  };
  const Case cases[] = {{1, 0.3f, 0.75f}, {1, 0.999f, 0.75f}, {0, 0.3f, 0.25f}, {0, 0.999f, 0.25f}};
  for (const Case& c : cases) {
    A(a)->value = c.start;
    game::StepDelayedFade(a, c.s, 1);
    EXPECT_FLOAT_EQ(float(A(a)->value), c.value) << c.s << " from " << c.start;
  }
}

TEST_F(PartAnimatorTest, TriggerGroupsShareTheirLongestLengthAsCap) {
  // Parts 0 and 1 share a descriptor (type 2, factors 6 and 4); part 2 has
  // another (type 3); part 3 is type 0 (descriptor 0) with its own cap.
  const uint32_t p0 = Part(Definition(0x02, 6, 4, 4, 3));   // 7
  const uint32_t p1 = Part(Definition(0x02, 6, 4, 10, 5));  // 15
  const uint32_t p2 = Part(Definition(0x03, 6, 4, 1, 1));   // 2
  const uint32_t p3 = Part(Definition(0x00, 6, 4, 20, 20)); // 40
  game::EqualiseAnimatorLengths(List({p0, p1, p2, p3}), 4);
  EXPECT_EQ(uint32_t(A(AnimatorOf(p0))->cap), 15u);
  EXPECT_EQ(uint32_t(A(AnimatorOf(p1))->cap), 15u);
  EXPECT_EQ(uint32_t(A(AnimatorOf(p2))->cap), 2u);
  EXPECT_EQ(uint32_t(A(AnimatorOf(p3))->cap), 40u);
}

TEST_F(PartAnimatorTest, ChannelLengthsAreTheLongestPerChannelBit) {
  const uint32_t p0 = Part(Definition(0x09, 0, 0, 4, 3));   // channel 0x02: 7
  const uint32_t p1 = Part(Definition(0x31, 0, 0, 2, 2));   // 0x04 and 0x08: 4
  const uint32_t p2 = Part(Definition(0x21, 0, 0, 10, 1));  // 0x08: 11
  const uint32_t p3 = Part(Definition(0x01, 0, 0, 50, 50)); // no channel
  WriteBE<uint16_t>(AnimatorOf(p3) + 24, 0x11);             // bit 0 and bit 4 count for nothing
  const uint32_t p4 = Part(Definition(0x02, 6, 4, 60, 0));  // a float animator: no channels
  const uint32_t results = Next(8);
  game::CollectChannelLengths(List({p0, p1, p2, p3, p4}), results);
  EXPECT_EQ(ReadBE<int16_t>(results), 7);
  EXPECT_EQ(ReadBE<int16_t>(results + 2), 4);
  EXPECT_EQ(ReadBE<int16_t>(results + 4), 11);
}

TEST_F(PartAnimatorTest, NodeAnimatorStepsGiveTheirKnownAnswers) {
  const uint32_t r = Next(32);
  // Flicker from seed 1 with an input above Kb: the target is the unit, the
  // envelope rises from 0 to Ka = 0.1; the seed becomes 1664525 + 1013904223
  // = 1015568748, r = 1015568748 >> 8 = 3967065, output (1 - r / 2^24) x 0.1.
  WriteBE<uint32_t>(r + 8, 1);
  WriteBE<float>(r + 12, 0.0f);
  game::StepFlickerAnimator(r, 5.0f);
  EXPECT_EQ(ReadBE<uint32_t>(r + 8), 1015568748u);
  EXPECT_FLOAT_EQ(ReadBE<float>(r + 12), 0.1f);
  EXPECT_NEAR(ReadBE<float>(r + 4), (1.0 - 3967065.0 / 16777216.0) * 0.1, 1e-6);
  // Envelopes: between Ka and Kb the target is Kc x (Kb - x) (4 at 0.5, 0.5
  // at 0.85); below it the envelope rises to v x Kb + Ka, capped at the
  // target; at or above it, it halves (Kd), raised to the target; below Ka
  // the target is 0.
  const struct {
    float x, envelope, next;
  } envelopes[] = {{0.5f, 0.0f, 0.1f}, {0.5f, 0.2f, 0.28f}, {0.85f, 0.45f, 0.5f}, {0.05f, 0.8f, 0.4f}, {0.5f, 5.0f, 4.0f}};
  for (const auto& e : envelopes) {
    WriteBE<float>(r + 12, e.envelope);
    game::StepFlickerAnimator(r, e.x);
    EXPECT_NEAR(ReadBE<float>(r + 12), e.next, 1e-5f) << e.x << " " << e.envelope;
  }
  // Pair decay: +4 by 0.9 twice unless the first product is below Ka; +8
  // held at Kg, else down by Kh to no less than Ka.
  const struct {
    float a, b, a_next, b_next;
  } pairs[] = {{1.0f, 2.0f, 0.81f, 1.0f}, {0.1f, 0.5f, 0.0f, 0.45f}, {0.5f, 0.12f, 0.405f, 0.0f}};
  for (const auto& p : pairs) {
    WriteBE<float>(r + 4, p.a);
    WriteBE<float>(r + 8, p.b);
    game::DecayAnimatorPair(r);
    EXPECT_FLOAT_EQ(ReadBE<float>(r + 4), p.a_next) << p.a;
    EXPECT_FLOAT_EQ(ReadBE<float>(r + 8), p.b_next) << p.b;
  }
  // The countdown runs while +8 (after the decay) is under the gate.
  const struct {
    float b, countdown, next;
  } countdowns[] = {{0.5f, 1.0f, 0.8f}, {0.9f, 1.0f, 1.0f}, {0.3f, 0.1f, 0.0f}};
  for (const auto& c : countdowns) {
    WriteBE<float>(r + 4, 0.0f);
    WriteBE<float>(r + 8, c.b);
    WriteBE<float>(r + 16, c.countdown);
    game::StepCountdownAnimator(r);
    EXPECT_FLOAT_EQ(ReadBE<float>(r + 16), c.next) << c.b << " " << c.countdown;
  }
  game::ClearAnimatorValue(r);
  EXPECT_EQ(ReadBE<float>(r + 4), 0.0f);
}

}  // namespace

namespace {

// A B animator's state: the plain reset keeps it, the state reset clears it
// with the phase and counter; the other classes report state 0.
TEST_F(PartAnimatorTest, TheStateResetClearsTheStateThePlainResetKeeps) {
  const uint32_t b = AnimatorOf(Part(Definition(0x19, 0, 0, 2, 0)));  // type 1, channels 0x02, 0x04
  game::StepDelayedFade(b, 2, 9);
  game::StepDelayedFade(b, 2, 9);
  ASSERT_GT(float(A(b)->value), 0.0f);
  ASSERT_EQ(game::GetControllerState(b), 1);
  game::ResetPartAnimatorState(b);
  EXPECT_EQ(game::GetControllerState(b), 1) << "the plain reset keeps the state";
  EXPECT_EQ(float(A(b)->value), 0.0f);
  game::StepDelayedFade(b, 2, 9);
  game::ResetControllerState(b);
  EXPECT_EQ(game::GetControllerState(b), 0);
  EXPECT_EQ(float(A(b)->value), 0.0f);
  EXPECT_EQ(A(b)->counter, 0);
  for (uint8_t flags : {0x00, 0x02}) {
    const uint32_t other = AnimatorOf(Part(Definition(flags, 2, 2, 2, 0)));
    EXPECT_EQ(game::GetControllerState(other), 0) << int(flags);
  }
}

// A plain animator ends at +24: its set-up leaves the bytes after it alone.
TEST_F(PartAnimatorTest, APlainAnimatorsSetUpStaysInsideIt) {
  const uint32_t d = Definition(0x38, 0, 0, 2, 1);  // type 0 with every channel bit
  const uint32_t animator = Next(32);
  WriteBE<uint32_t>(animator + 24, 0xA5A5A5A5u);
  WriteBE<uint32_t>(animator, game::PartAnimatorAClassTable());
  game::InitPartAnimator(animator, d);
  EXPECT_EQ(ReadBE<uint32_t>(animator + 24), 0xA5A5A5A5u);
  EXPECT_EQ(uint32_t(A(animator)->cap), 3u);
}

// The timed controllers with the damping pair 0.9 / 0.1, a frame of 1/30,
// steps +0.1 / -0.05, the pulse bound 0.95 and the decay level 0.05.
TEST_F(PartAnimatorTest, TimedControllersDampPulseAndWindTheirTime) {
  using Op = void (*)(uint32_t);
  struct Case {
    const char* name;
    Op op;
    float phase, level, period, time;
    float want_phase, want_level, want_time;
  };
  constexpr float f = game::kControllerFrameTime;
  const Case cases[] = {
      {"damp", &game::DampController, 0.5f, 0.3f, 1, 0, 0.5f * 0.9f + 0.1f, 0.3f, 0},
      {"scale", &game::ScaleController, 0.5f, 0.3f, 1, 0, 0.45f, 0.3f, 0},
      {"pulse rising", &game::PulseController, 0.0f, 0.5f, 1, 0, 0.1f, 0.6f, 0},
      {"pulse rising past the bound", &game::PulseController, 0.0f, 0.89f, 1, 0, 0.1f, 0.9f, 0},
      {"pulse falling", &game::PulseController, 0.0f, 0.96f, 1, 0, 0.1f, 0.91f, 0},
      {"pulse at one", &game::PulseController, 0.0f, 1.06f, 1, 0, 0.1f, 1.0f, 0},
      {"timer before its period", &game::TimerController, 0.0f, 0.5f, 1, 0, 0.0f, 0.5f, f},
      {"timer at its period", &game::TimerController, 0.0f, 0.5f, f, 0, 0.1f, 0.6f, f},
      {"decay above its level", &game::DecayController, 0.5f, 0.5f, 1, 0, 0.5f, 0.5f, f},
      {"decay below its level", &game::DecayController, 0.0f, 0.5f, 1, 0.5f, 0.0f, 0.5f, 0.5f},
      {"decay below its level at the start", &game::DecayController, 0.0f, 0.5f, 1, 0, 0.0f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    const uint32_t at = Next(sizeof(game::TimedController));
    auto t = rex::GuestRef<game::TimedController>(at);
    t->phase = c.phase;
    t->level = c.level;
    t->period = c.period;
    t->time = c.time;
    c.op(at);
    EXPECT_NEAR(float(t->phase), c.want_phase, 1e-6f) << c.name;
    EXPECT_NEAR(float(t->level), c.want_level, 1e-6f) << c.name;
    EXPECT_NEAR(float(t->time), c.want_time, 1e-6f) << c.name;
    EXPECT_EQ(float(t->period), c.period) << c.name;
  }
}

}  // namespace
