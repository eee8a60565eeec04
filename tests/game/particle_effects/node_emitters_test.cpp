// The view nodes' emitter routines on a whole effect system (starts over
// running and stopping emitters, the stops' slots, the stream sizes and
// variants, the pause), a node emitting for 40 frames through both modes
// against worked answers, and module 1's update (the quads it builds from
// the render half's records).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "effect_test.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/view_render/view_nodes.h"

namespace {

using game::Module1Emitter;
using game::Module8Emitter;
using game::Module8Particle;
using game::NodeEffectFrame;
namespace ne = game::node_emitters;
using Vec4 = std::array<float, 4>;

constexpr uint32_t kNodeEmittersSystem = 0x400F0000;
constexpr uint32_t kFrame = 0x400F0100;
constexpr uint32_t kNodeEmittersSlots = 0x400F0200;  // mode 1 at +0, mode 2 at +4 and +8

Vec4 NodeEmittersGet(const rex::be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }

uint32_t NodeEmittersPreviousEffectState(uint32_t y) {
  uint32_t inverse = 1'664'525u;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1'664'525u * inverse;
  return (y - 1'013'904'223u) * inverse;
}

class NodeEmitterTest : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kNodeEmittersSystem, sizeof(game::EffectSystem));
    Claim(kFrame, sizeof(NodeEffectFrame));
    Claim(kNodeEmittersSlots, 64);
    game::ResetEffectBuffers(kNodeEmittersSystem);
    game::CreateEffectSystem(kNodeEmittersSystem);
    game::ResetEffectGroupA(GroupA());
    auto f = F();
    PutFrame({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    f->sizeA = 1.0f;
    f->sizeB = 1.0f;
    f->visibility = 1;
    f->owner = 2;
    f->variant = 1;
    f->countBase = 47;
  }
  void TearDown() override {
    game::DestroyEffectSystem(kNodeEmittersSystem);
    EffectTest::TearDown();
  }
  static uint32_t GroupA() { return rex::GuestRef<game::EffectSystem>(kNodeEmittersSystem)->groupA; }
  static rex::GuestRef<game::EffectGroupA> A() { return rex::GuestRef<game::EffectGroupA>(GroupA()); }
  static rex::GuestRef<NodeEffectFrame> F() { return rex::GuestRef<NodeEffectFrame>(kFrame); }
  static void PutFrame(Vec4 position, Vec4 direction) {
    for (int i = 0; i < 4; ++i) {
      F()->position[i] = position[i];
      F()->direction[i] = direction[i];
    }
  }
  static rex::GuestRef<Module1Emitter> E1(uint32_t a) { return rex::GuestRef<Module1Emitter>(a); }
  static rex::GuestRef<Module8Emitter> E8(uint32_t a) { return rex::GuestRef<Module8Emitter>(a); }
  static uint32_t Slot(int k) { return rex::Load<uint32_t>(kNodeEmittersSlots + 4 * uint32_t(k)); }
  static float C(uint32_t address) { return rex::Load<float>(address); }
  static uint32_t Module8Particles() { return rex::GuestRef<game::Module8ParticleSystem>(A()->module8System)->particles; }
  static uint32_t Module1Particles() { return rex::GuestRef<game::Module1ParticleSet>(A()->module1Set)->particles; }
};

TEST_F(NodeEmitterTest, AModeOneStartStopsARunningEmitterAndLeavesAStoppingOne) {
  game::EmitEffectForNodeD(kNodeEmittersSlots, kFrame);
  const uint32_t first = Slot(0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(E1(first)->state, game::kModule1EmitterRunning);
  // The velocity is k1 times the direction; the frame's words go along.
  EXPECT_EQ(NodeEmittersGet(E1(first)->velocity), (Vec4{0.0f, 0.0f, C(ne::PuffVelocityFactor), 0.0f}));
  EXPECT_EQ(E1(first)->owner, 2u);
  game::EmitEffectForNodeD(kNodeEmittersSlots, kFrame);
  const uint32_t second = Slot(0);
  EXPECT_NE(second, first);
  EXPECT_EQ(E1(first)->state, game::kModule1EmitterStopping) << "the running one was stopped";
  EXPECT_EQ(E1(second)->state, game::kModule1EmitterRunning);
  // Over a stopping emitter: that one is left as it is, a new one starts.
  game::EmitEffectForNodeA(kNodeEmittersSlots);
  EXPECT_EQ(Slot(0), second) << "the mode-1 stop keeps its slot";
  EXPECT_EQ(E1(second)->state, game::kModule1EmitterStopping);
  game::EmitEffectForNodeD(kNodeEmittersSlots, kFrame);
  EXPECT_NE(Slot(0), second);
  EXPECT_EQ(E1(Slot(0))->state, game::kModule1EmitterRunning);
  EXPECT_EQ(E1(second)->state, game::kModule1EmitterStopping);
  // The update moves the emitter and takes the new visibility.
  PutFrame({4.0f, 5.0f, 6.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
  F()->visibility = 0;
  game::EmitEffectForNodeC(kNodeEmittersSlots, kFrame);
  EXPECT_EQ(NodeEmittersGet(E1(Slot(0))->position), (Vec4{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(NodeEmittersGet(E1(Slot(0))->velocity), (Vec4{C(ne::PuffVelocityFactor), 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(E1(Slot(0))->visibility, 0u);
}

TEST_F(NodeEmitterTest, TheModeTwoStopClearsBothSlotsAndTheUpdateRenormalisesTheDirection) {
  game::EmitRandomEffectForNode(kNodeEmittersSlots + 4, kFrame);
  const uint32_t a = Slot(1), b = Slot(2);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  const float k2 = C(ne::StreamDirectionFactor), c8 = C(game::module8::Key(8));
  PutFrame({1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 3.0f, 4.0f, 0.0f});
  game::EmitEffectForNodeB(kNodeEmittersSlots + 4, kFrame);
  EXPECT_EQ(NodeEmittersGet(E8(a)->position), (Vec4{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(E8(a)->direction[1], k2 * 0.6f);
  EXPECT_FLOAT_EQ(E8(a)->direction[2], k2 * 0.8f);
  EXPECT_FLOAT_EQ(E8(b)->direction[2], k2 * 0.8f * c8);
  // A zero direction stays zero.
  PutFrame({1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
  game::EmitEffectForNodeB(kNodeEmittersSlots + 4, kFrame);
  EXPECT_EQ(NodeEmittersGet(E8(a)->direction), (Vec4{0.0f, 0.0f, 0.0f, 0.0f}));
  game::EmitEffectForNodeE(kNodeEmittersSlots + 4);
  EXPECT_EQ(Slot(1), 0u);
  EXPECT_EQ(Slot(2), 0u);
  EXPECT_EQ(E8(a)->state, game::kModule8EmitterClearing);
  EXPECT_EQ(E8(b)->state, game::kModule8EmitterClearing);
}

TEST_F(NodeEmitterTest, StreamSizesAndVariantsFollowTheSizeValuesAndTheVariant) {
  const float k2 = C(ne::StreamDirectionFactor), a1 = C(ne::FirstSizeOffset), m1 = C(ne::FirstSizeFactor);
  struct Case {
    float size_a, size_b;
    int32_t variant;
    float first, second;  // size scale, opacity scale
    int32_t curve, duration;
    float spread;
  };
  // Our image values: first = s m1 + a1 (floor 1 -> k2, cap 3), second =
  // s m2 with m2 = 1 (floor 1 -> k2, cap 1); count base 47.
  const Case cases[] = {
      {0.0f, 5.0f, 1, a1, k2, 0, 40, m1},            // s = 0: a1 and the floor
      {4.0f, 1.0f, 2, 2.0f, 1.0f, 2, 37, C(ne::Variant2Spread)},   // s = 2: 2 and the cap
      {100.0f, 100.0f, 3, 3.0f, 1.0f, 4, 33, C(ne::Variant3Spread)},  // caps
      {0.25f, 1.0f, 1, 1.25f, k2, 0, 40, m1},        // s = 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_a);
    F()->sizeA = c.size_a;
    F()->sizeB = c.size_b;
    F()->variant = c.variant;
    game::EmitRandomEffectForNode(kNodeEmittersSlots + 4, kFrame);
    auto e = E8(Slot(1));
    EXPECT_FLOAT_EQ(e->sizeScale, c.first);
    EXPECT_FLOAT_EQ(e->opacityScale, c.second);
    EXPECT_EQ(e->curve, c.curve);
    EXPECT_EQ(E8(Slot(2))->curve, c.curve + 1);
    EXPECT_EQ(e->duration, c.duration);
    EXPECT_FLOAT_EQ(e->spread, c.spread);
    EXPECT_EQ(e->excludedView, 2u);
    game::EmitEffectForNodeE(kNodeEmittersSlots + 4);
  }
  // A variant outside 1 to 3 starts nothing and leaves the slots.
  for (int32_t variant : {0, 4, -1}) {
    WriteBE<uint32_t>(kNodeEmittersSlots + 4, 0x55);
    WriteBE<uint32_t>(kNodeEmittersSlots + 8, 0x66);
    F()->variant = variant;
    game::EmitRandomEffectForNode(kNodeEmittersSlots + 4, kFrame);
    EXPECT_EQ(Slot(1), 0x55u);
    EXPECT_EQ(Slot(2), 0x66u);
  }
}

TEST_F(NodeEmitterTest, WhilePausedNoneOfTheSixChangesASlotOrAnEmitter) {
  game::EmitEffectForNodeD(kNodeEmittersSlots, kFrame);
  game::EmitRandomEffectForNode(kNodeEmittersSlots + 4, kFrame);
  const uint32_t one = Slot(0), a = Slot(1), b = Slot(2);
  const std::vector<uint8_t> m1(reinterpret_cast<uint8_t*>(E1(one).get()),
                                reinterpret_cast<uint8_t*>(E1(one).get()) + sizeof(Module1Emitter));
  const std::vector<uint8_t> m8(reinterpret_cast<uint8_t*>(E8(a).get()),
                                reinterpret_cast<uint8_t*>(E8(a).get()) + sizeof(Module8Emitter));
  auto game_object = PausableGame();
  game_object->pauseFlagB = 1;
  PutFrame({7.0f, 7.0f, 7.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
  game::EmitEffectForNodeC(kNodeEmittersSlots, kFrame);
  game::EmitEffectForNodeB(kNodeEmittersSlots + 4, kFrame);
  game::EmitEffectForNodeD(kNodeEmittersSlots, kFrame);
  game::EmitRandomEffectForNode(kNodeEmittersSlots + 4, kFrame);
  game::EmitEffectForNodeA(kNodeEmittersSlots);
  game::EmitEffectForNodeE(kNodeEmittersSlots + 4);
  EXPECT_EQ(Slot(0), one);
  EXPECT_EQ(Slot(1), a);
  EXPECT_EQ(Slot(2), b);
  EXPECT_EQ(0, std::memcmp(E1(one).get(), m1.data(), m1.size()));
  EXPECT_EQ(0, std::memcmp(E8(a).get(), m8.data(), m8.size()));
  game_object->pauseFlagB = 0;
  game::EmitEffectForNodeE(kNodeEmittersSlots + 4);
  EXPECT_EQ(Slot(1), 0u);
}

// A view node's emitter (an emitter definition of group 1 that also
// bursts, on a half whose matrix 0 moves it) through the view node's
// emitter step: a burst starts module 1 at the emitter's point, the next
// step moves it, group value 1 stops it and starts a module-8 pair with the
// node's sizes and count, the pair follows the matrix, and group value 0
// stops the pair.
TEST_F(NodeEmitterTest, AViewNodesEmitterStartsFeedsAndStopsBothModesThroughItsFrame) {
  constexpr uint32_t kDefinition = 0x400F0300, kEmitter = 0x400F0400, kSet = 0x400F0480;
  constexpr uint32_t kHalf = 0x40110000;
  Claim(kDefinition, 40);
  Claim(kEmitter, sizeof(game::NodeEmitter));
  Claim(kSet, sizeof(game::NodeEmitterSet));
  Claim(kHalf, 4'096);
  WriteBE<uint16_t>(kDefinition, 0);      // matrix 0
  WriteBE<uint8_t>(kDefinition + 2, 0);   // no mirrored twin
  WriteBE<uint8_t>(kDefinition + 3, 0x03);  // bursts, and group 1
  PutFloats(kDefinition + 4, {1.0f, 2.0f, 3.0f});
  PutFloats(kDefinition + 16, {0.0f, 0.0f, -2.0f});
  PutFloats(kDefinition + 28, {4.0f, 1.0f});  // the size values: size A 4, size B 1
  game::InitNodeEmitter(kEmitter, kDefinition, 0);
  auto set = rex::GuestRef<game::NodeEmitterSet>(kSet);
  set->counter = 0;
  set->mode = 0;
  set->slot = 5;
  set->count = 1;
  set->emitters = kEmitter;
  const auto move_to = [&](float x) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kHalf + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteBE<float>(kHalf + 48, x);
  };
  WriteBE<uint8_t>(kHalf + 3977, 0);
  const float k1 = C(ne::PuffVelocityFactor), k2 = C(ne::StreamDirectionFactor);

  move_to(10.0f);
  game::StepNodeEmitters(kSet, kHalf, 1, 0, 0);  // a burst
  const uint32_t puff = ReadBE<uint32_t>(kEmitter + 44);
  ASSERT_NE(puff, 0u);
  EXPECT_EQ(NodeEmittersGet(E1(puff)->position), (Vec4{11.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(NodeEmittersGet(E1(puff)->velocity), (Vec4{0.0f, 0.0f, -k1, 0.0f}));
  EXPECT_EQ(E1(puff)->owner, 5u) << "the node's slot";
  EXPECT_EQ(E1(puff)->visibility, 1u);
  game::PrepareEffectGroupA(GroupA());
  move_to(12.0f);
  WriteBE<uint8_t>(kHalf + 3977, 2);  // the owner hidden
  game::StepNodeEmitters(kSet, kHalf, 0, 0, 0);
  EXPECT_EQ(NodeEmittersGet(E1(puff)->position), (Vec4{13.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(E1(puff)->visibility, 0u);
  WriteBE<uint8_t>(kHalf + 3977, 0);

  game::StepNodeEmitters(kSet, kHalf, 0, 1, 47);  // group value 1, count 47
  EXPECT_EQ(E1(puff)->state, game::kModule1EmitterStopping);
  const uint32_t a = ReadBE<uint32_t>(kEmitter + 48), b = ReadBE<uint32_t>(kEmitter + 52);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // s = sqrt(4 x 1) = 2: the first size 2 x m1 + a1, the second 2, capped.
  EXPECT_FLOAT_EQ(E8(a)->sizeScale, 2.0f * C(ne::FirstSizeFactor) + C(ne::FirstSizeOffset));
  EXPECT_FLOAT_EQ(E8(a)->opacityScale, C(ne::SecondSizeCap));
  EXPECT_EQ(E8(a)->duration, 40);
  EXPECT_EQ(E8(a)->curve, 0);
  EXPECT_EQ(E8(b)->curve, 1);
  EXPECT_EQ(E8(a)->excludedView, 5u);
  EXPECT_EQ(NodeEmittersGet(E8(a)->position), (Vec4{13.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_FLOAT_EQ(E8(a)->direction[2], -k2);
  game::PrepareEffectGroupA(GroupA());
  move_to(20.0f);
  game::StepNodeEmitters(kSet, kHalf, 0, 1, 47);
  EXPECT_EQ(NodeEmittersGet(E8(b)->position), (Vec4{21.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(E8(a)->state, game::kModule8EmitterEmitting);

  game::StepNodeEmitters(kSet, kHalf, 0, 0, 0);  // group value 0: the pair stops
  EXPECT_EQ(ReadBE<uint32_t>(kEmitter + 48), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(kEmitter + 52), 0u);
  EXPECT_EQ(E8(a)->state, game::kModule8EmitterClearing);
  game::PrepareEffectGroupA(GroupA());
  game::PrepareEffectGroupA(GroupA());
  EXPECT_EQ(E8(a)->state, game::kModule8EmitterFree);
  EXPECT_EQ(E1(puff)->state, game::kModule1EmitterFree);
}

// One node emitting for 40 frames: a mode-1 emitter started at frames 0
// and 20 and moved every frame, and a mode-2 pair started at frame 0 and
// moved every frame, along x one unit a frame with the direction +z; each
// frame the group-A step runs after the node's calls.
TEST_F(NodeEmitterTest, ANodeEmittingForFortyFramesGivesTheWorkedPositionsCellsAndColours) {
  // Values that make the sums exact: puff velocity 0.5 z a frame; stream
  // direction 0.5 z (second emitter 0.25), no spread (m1 = 0, so the first
  // size is a1 = 1), a first offset of half the direction (c19), motion
  // factor c2 = 0.5.
  WriteBE<float>(ne::PuffVelocityFactor, 0.5f);
  WriteBE<float>(ne::StreamDirectionFactor, 0.5f);
  WriteBE<float>(ne::FirstSizeFactor, 0.0f);
  WriteBE<float>(game::module8::Key(8), 0.5f);
  WriteBE<float>(game::module8::Key(19), 0.5f);
  ASSERT_EQ(C(game::module8::Key(2)), 0.5f);
  game::ResetEffectGroupA(GroupA());
  // Module 1's generator: the first puff waits 2 frames.
  const uint32_t puff_angle_draw = NodeEmittersPreviousEffectState(2u * 1'073'741'823u);
  WriteBE<uint32_t>(game::Module1SeedAddress(), NodeEmittersPreviousEffectState(puff_angle_draw));
  // The second puff's delay: the next two draws.
  const uint32_t second_delay = vk8test::NextEffectState(vk8test::NextEffectState(2u * 1'073'741'823u)) / 1'073'741'823u;
  const uint32_t cells_seed = game::Module8Data()->seed;
  const float fade = C(game::module8::Key(21));

  // Each stream particle's first cell: three draws per release, the first
  // emitter's before the second's each frame.
  std::vector<int> first_cell;  // row x 8 + column at release, by release
  uint32_t g = cells_seed;
  for (int k = 0; k < 80; ++k) {
    const uint32_t g1 = vk8test::NextEffectState(g), g2 = vk8test::NextEffectState(g1);
    g = vk8test::NextEffectState(g2);
    first_cell.push_back(int((g2 >> 1) & 7) * 8 + int((g1 >> 1) & 7));
  }
  auto shared = game::Module8Data();
  auto cubic = [](double a, double b, double c, double d, double t) {
    const double u = 1.0 - t;
    return a * u * u * u + 3.0 * b * u * u * t + 3.0 * d * u * t * t + c * t * t * t;
  };
  // Opacity given at release by the first emitter at age a: the fade
  // multiplies after each release from age 25 on (duration 47 - 7 = 40).
  std::vector<float> opacity(40);
  float o = 1.0f;
  for (int a = 0; a < 40; ++a) {
    opacity[a] = o;
    if (a >= 25) o = o * fade;
  }

  const uint32_t puffs = Module1Particles(), streams = Module8Particles();
  for (int frame = 0; frame < 40; ++frame) {
    PutFrame({float(frame), 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    if (frame == 0) {
      game::EmitEffectForNodeD(kNodeEmittersSlots, kFrame);
      game::EmitRandomEffectForNode(kNodeEmittersSlots + 4, kFrame);
    } else if (frame == 20) {
      game::EmitEffectForNodeD(kNodeEmittersSlots, kFrame);
      game::EmitEffectForNodeB(kNodeEmittersSlots + 4, kFrame);
    } else {
      game::EmitEffectForNodeC(kNodeEmittersSlots, kFrame);
      game::EmitEffectForNodeB(kNodeEmittersSlots + 4, kFrame);
    }
    game::PrepareEffectGroupA(GroupA());
    SCOPED_TRACE(frame);

    // Puffs: the first released at frame 0 (particle 1), the second at
    // frame 20 (particle 2). Delay d: age -d at release; from age 0 on the
    // offset grows 0.5 z a frame; cells walk from (0, 0); life 15.
    struct Puff {
      int index, start;
      int32_t delay;
    };
    for (const Puff puff : {Puff{1, 0, 2}, Puff{2, 20, int32_t(second_delay)}}) {
      auto p = rex::GuestRef<game::Module1Particle>(puffs + 112 * uint32_t(puff.index));
      const int steps = frame - puff.start + 1;  // steps since release, this one included
      const int32_t age = steps - puff.delay;    // after this step
      if (steps <= 0 || age > 15) {
        EXPECT_EQ(p->active, 0) << "puff " << puff.index;
        continue;
      }
      ASSERT_EQ(p->active, 1) << "puff " << puff.index;
      EXPECT_EQ(p->age, age);
      const int moved = std::max(0, age);  // steps that found age 0 or more
      EXPECT_EQ(NodeEmittersGet(p->position), (Vec4{float(frame), 0.0f, 0.5f * float(moved), 2.0f}));
      if (age <= 0) {
        EXPECT_EQ(p->column, 3);
        EXPECT_EQ(p->row, 3);
      } else {
        EXPECT_EQ(p->column, (age - 1) % 4);
        EXPECT_EQ(p->row, (age - 1) / 4);
      }
      EXPECT_EQ(NodeEmittersGet(p->colour), (Vec4{1.0f, 1.0f, 1.0f, 1.0f}));
    }

    // Streams: at each frame f the first emitter releases particle 1 + 2f
    // (curve 0) and the second 2 + 2f (curve 1). After n steps the offset
    // is (0.25 + 0.5 n) z (second: 0.125 + 0.25 n), at the emitter's
    // current point; the colour is sample n - 1 of the curve, alpha times
    // the opacity given at release; the cell one on per step.
    for (int f = 0; f <= frame; ++f) {
      for (int second = 0; second < 2; ++second) {
        auto p = rex::GuestRef<Module8Particle>(streams + 112 * uint32_t(1 + 2 * f + second));
        ASSERT_EQ(p->active, 1) << "stream " << f << "/" << second;
        const int n = frame - f + 1;
        const float z = second == 0 ? 0.25f + 0.5f * float(n) : 0.125f + 0.25f * float(n);
        EXPECT_EQ(NodeEmittersGet(p->position), (Vec4{float(frame), 0.0f, z, 1.0f}));
        EXPECT_EQ(p->age, n);
        EXPECT_EQ(p->row * 8 + p->column, (first_cell[2 * f + second] + n) % 64);
        const int curve = second;
        const int count = rex::Load<int32_t>(game::module8::SampleCounts + 4 * uint32_t(curve));
        const auto& keys = shared->keys[curve];
        const double t = double(n - 1) / double(count);
        const float released = opacity[f];  // both emitters fade alike
        EXPECT_NEAR(float(p->colour[3]),
                    cubic(keys[0].colour[3], keys[1].colour[3], keys[2].colour[3], keys[3].colour[3], t) * released,
                    2e-6);
        EXPECT_NEAR(float(p->colour[1]),
                    std::clamp(cubic(keys[0].colour[1], keys[1].colour[1], keys[2].colour[1], keys[3].colour[1], t),
                               0.0, 1.0),
                    2e-6);
        EXPECT_NEAR(float(p->size), cubic(keys[0].size, keys[1].size, keys[2].size, keys[3].size, t), 2e-6);
      }
    }
    EXPECT_EQ(rex::GuestRef<Module8Particle>(streams + 112 * uint32_t(2 * frame + 3))->active, 0);
  }
  // The node stops both modes: the streams end in the next step, their
  // emitters a step later.
  const uint32_t a = Slot(1);
  game::EmitEffectForNodeE(kNodeEmittersSlots + 4);
  game::EmitEffectForNodeA(kNodeEmittersSlots);
  game::PrepareEffectGroupA(GroupA());
  for (int i = 0; i < 1'024; ++i) EXPECT_EQ(rex::Load<int32_t>(streams + 112 * uint32_t(i) + 88), 0) << i;
  EXPECT_EQ(E8(a)->state, game::kModule8EmitterClearing);
  game::PrepareEffectGroupA(GroupA());
  EXPECT_EQ(E8(a)->state, game::kModule8EmitterFree);
}

// --- Module 1's update ----------------------------------------------------------

class Module1UpdateTest : public vk8test::EffectTest {
 protected:
  static constexpr uint32_t kRecords = 0x40100000;  // 80 records of 80 bytes
  static constexpr uint32_t kCount = 0x40101C00;
  static constexpr uint32_t kVertices = 0x40102000;  // 256 vertices and one spare
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kRecords, 80 * 80);
    Claim(kCount, 4);
    Claim(kVertices, 257 * 36);
    auto& s = Modules()->module1;
    s.renderBuffer = kRecords;
    s.renderCountRef = kCount;
    s.vertexArray = kVertices;
    s.vertexCount = 99;
    WriteBE<uint32_t>(kCount, 0);
  }
  static rex::GuestRef<game::Module1RenderRecord> R(int i) {
    return rex::GuestRef<game::Module1RenderRecord>(kRecords + 80 * uint32_t(i));
  }
  static rex::GuestRef<game::EffectQuadVertex> V(int i) {
    return rex::GuestRef<game::EffectQuadVertex>(kVertices + 36 * uint32_t(i));
  }
  static void Put(int i, int32_t owner, float size = 1.0f, float angle = 0.0f, Vec4 colour = {1, 1, 1, 1},
                  int32_t visibility = 1) {
    auto r = R(i);
    const Vec4 position{float(i), 2.0f, 3.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
      r->position[k] = position[k];
      r->colour[k] = colour[k];
    }
    r->size = size;
    r->angle = angle;
    r->cell[0] = 0.5f;
    r->cell[1] = 0.75f;
    r->owner = owner;
    r->visibility = visibility;
  }
  static uint32_t Count() { return Modules()->module1.vertexCount; }
};

TEST_F(Module1UpdateTest, NoRecordsLeaveNoVerticesAndNoArrayLeavesTheCount) {
  game::FxModule1Update(-1);
  EXPECT_EQ(Count(), 0u);
  Modules()->module1.vertexArray = 0;
  Modules()->module1.vertexCount = 7;
  Put(0, 3);
  WriteBE<uint32_t>(kCount, 1);
  game::FxModule1Update(-1);
  EXPECT_EQ(Count(), 7u);
}

TEST_F(Module1UpdateTest, TheViewsOwnRecordsAndHiddenOnesAreLeftOutWithoutAGap) {
  struct Case {
    int32_t view;
    std::vector<float> drawn;  // the centres' x of the drawn records, in order
  };
  Put(0, -1);
  Put(1, 2);
  Put(2, 5);
  Put(3, 2, 1.0f, 0.0f, {1, 1, 1, 1}, 0);
  WriteBE<uint32_t>(kCount, 4);
  for (const Case& c : {Case{-1, {1.0f, 2.0f}}, Case{2, {0.0f, 2.0f}}, Case{5, {0.0f, 1.0f}}, Case{7, {0.0f, 1.0f, 2.0f}}}) {
    game::FxModule1Update(c.view);
    ASSERT_EQ(Count(), 4 * c.drawn.size()) << c.view;
    for (std::size_t q = 0; q < c.drawn.size(); ++q) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(float(V(int(4 * q) + k)->centre[0]), c.drawn[q]) << c.view;
    }
  }
}

TEST_F(Module1UpdateTest, CornersAreTheTemplatesScaledAndTurnedOnTheRecordsCell) {
  const float n = rex::Load<float>(game::module1_quad::NegativeExtent), s = rex::Load<float>(game::module1::CellStep);
  ASSERT_EQ(n, -0.25f);
  ASSERT_EQ(s, 0.25f);
  Put(0, 1, 3.0f, 0.0f, {1.0f, 0.5f, 0.0f, 1.0f});
  Put(1, 1, 2.0f, 1.5707964f);
  WriteBE<uint32_t>(kCount, 2);
  game::FxModule1Update(-1);
  ASSERT_EQ(Count(), 8u);
  // Angle 0, size 3: the templates (n, n), (n, s), (s, s), (s, n) times 3;
  // u and v the cell plus (0, s), (0, 0), (s, 0), (s, s).
  const float corners[4][2] = {{-0.75f, -0.75f}, {-0.75f, 0.75f}, {0.75f, 0.75f}, {0.75f, -0.75f}};
  const float uv[4][2] = {{0.5f, 1.0f}, {0.5f, 0.75f}, {0.75f, 0.75f}, {0.75f, 1.0f}};
  for (int k = 0; k < 4; ++k) {
    auto v = V(k);
    EXPECT_EQ(float(v->centre[0]), 0.0f);
    EXPECT_EQ(float(v->centre[1]), 2.0f);
    EXPECT_EQ(float(v->centre[2]), 3.0f);
    EXPECT_EQ(float(v->corner[0]), corners[k][0]) << k;
    EXPECT_EQ(float(v->corner[1]), corners[k][1]) << k;
    EXPECT_EQ(float(v->corner[2]), 0.0f);
    EXPECT_EQ(float(v->u), uv[k][0]);
    EXPECT_EQ(float(v->v), uv[k][1]);
    // (1, 0.5, 0, 1) times 255: alpha 255, red 255, green 127, blue 0.
    EXPECT_EQ(uint32_t(v->colour), 0xFFFF7F00u);
  }
  // A quarter turn, size 2: (x, y) goes to (-y, x) (rows (cos, sin) and
  // (-sin, cos)), so (n, n) x 2 = (-0.5, -0.5) lands at (0.5, -0.5).
  const float turned[4][2] = {{0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(float(V(4 + k)->corner[0]), turned[k][0], 1e-6f) << k;
    EXPECT_NEAR(float(V(4 + k)->corner[1]), turned[k][1], 1e-6f) << k;
  }
}

TEST_F(Module1UpdateTest, SixtyFourRecordsFillTheArrayAndMoreStopThere) {
  for (int i = 0; i < 80; ++i) Put(i, 1);
  WriteBE<uint32_t>(kVertices + 256 * 36, 0xDEADBEEF);
  for (uint32_t count : {64u, 80u}) {
    WriteBE<uint32_t>(kCount, count);
    game::FxModule1Update(-1);
    EXPECT_EQ(Count(), 256u) << count;
    EXPECT_EQ(float(V(255)->centre[0]), 63.0f);
    EXPECT_EQ(ReadBE<uint32_t>(kVertices + 256 * 36), 0xDEADBEEFu) << "nothing past the array";
  }
}

}  // namespace
