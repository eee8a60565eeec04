// Node effects and lights: light items and emitters from a definition's
// tables (mirrored twins, classes and kinds, refused matrices), the emitter
// states through triggers, counter wraps, mode restarts and stops, the
// effect record, ViewNodeD's delayed modes, effect group slots by pass, and
// the release of all of it.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/support/once_flag.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_render.h"
#include "guest_test.h"
#include "model_files.h"
#include "rex/memory/guest_heap.h"
#include "view_node_images.h"

namespace {

constexpr uint32_t kNodeEffectsArray = 0x40600000;
constexpr uint32_t kNodeEffectsScratch = 0x40601000;

class NodeEffectsTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::OnceFlag::ResetAll();
    vk8test::InstallRoutines(&game::RegisterViewRenderRoutines);
    vk8test::WriteViewNodeImages([this](uint32_t at, std::size_t bytes) { Claim(at, bytes); });
    game::WriteViewRenderClassTables();
    Claim(kNodeEffectsArray, sizeof(game::NodeArray));
    Claim(kNodeEffectsScratch, 0x1000);
    before_ = rex::memory::GeneralHeap().BytesInUse();
  }
  // A kind-`kind` definition with two light definitions (the first
  // mirrored, flags 0xC1 and 0x40, x 1.5), one mirrored emitter definition
  // (mask 3, matrix `matrix`) and two effect group definitions.
  uint32_t Definition(uint16_t kind, uint16_t matrix = 0) {
    vk8test::ModelFile f;
    f.kind = kind;
    f.table1 = {{{1, 0xC1}, {0, 0x40}}};
    f.table2 = {{{1, 0x03}}};
    f.table3 = {{{0, 0}, {0, 0}}};
    std::vector<uint8_t> b = f.Bytes();
    const auto putf = [&](uint32_t at, float v) {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(u >> (24 - 8 * i));
    };
    putf(f.table_at[0] + 4 + 4, 1.5f);               // light 0: x
    putf(f.table_at[1] + 4 + 4, 2.0f);               // emitter: point x
    putf(f.table_at[1] + 4 + 16, 3.0f);              // direction along x
    b[f.table_at[1] + 4] = uint8_t(matrix >> 8);
    b[f.table_at[1] + 5] = uint8_t(matrix);
    const uint32_t file = console::OperatorNew(uint32_t(b.size()));
    std::memcpy(rex::GuestToHost(file), b.data(), b.size());
    return file;
  }
  uint32_t MakeNode(uint32_t file) {
    game::InitNodeArray(kNodeEffectsArray);
    EXPECT_EQ(game::CreateNodeArray(kNodeEffectsArray, 4, 1), 1);
    EXPECT_EQ(game::CreateViewNode(kNodeEffectsArray, 3, file, 0, kNodeEffectsScratch), 1u);
    return ReadBE<uint32_t>(rex::GuestRef<game::NodeArray>(kNodeEffectsArray)->slots + 48 * 3 + 4);
  }
  void Finish(uint32_t file) {
    game::DestroyNodeList(kNodeEffectsArray);
    console::OperatorDelete(file);
    EXPECT_EQ(rex::memory::GeneralHeap().BytesInUse(), before_) << "every block freed";
  }
  uint64_t before_ = 0;
};

TEST_F(NodeEffectsTest, LightItemsComeWithTheirMirroredTwins) {
  const uint32_t file = Definition(0);
  const uint32_t node = MakeNode(file);
  ASSERT_EQ(ReadBE<int32_t>(node + 8336), 3);
  const uint32_t items = ReadBE<uint32_t>(node + 8340);
  struct Want {
    float x;
    uint8_t klass, kind;
  };
  const Want want[] = {{1.5f, 3, 16}, {-1.5f, 3, 16}, {0.0f, 1, 15}};
  for (uint32_t i = 0; i < 3; ++i) {
    auto l = rex::GuestRef<game::NodeLight>(items + 48 * i);
    EXPECT_EQ(float(l->position[0]), want[i].x) << i;
    EXPECT_EQ(float(l->position[3]), 1.0f);
    EXPECT_EQ(l->klass, want[i].klass) << i;
    EXPECT_EQ(l->kind, want[i].kind) << i;
  }
  game::FreeNodeLightArray(node + 8336);
  EXPECT_EQ(ReadBE<uint32_t>(node + 8340), 0u);
  EXPECT_EQ(ReadBE<int32_t>(node + 8336), 3) << "the count is kept";
  Finish(file);
}

// The emitter states: the trigger starts the kind-D effect, the counter's
// wrap ends it, a new mode with its bit restarts the random effect, mode 0
// stops it.
TEST_F(NodeEffectsTest, EmittersStartAndStopTheirEffectsByFrame) {
  const uint32_t file = Definition(0);
  const uint32_t node = MakeNode(file);
  auto set = rex::GuestRef<game::NodeEmitterSet>(node + 8344);
  ASSERT_EQ(set->count, 2u) << "a mirrored twin";
  EXPECT_EQ(set->slot, 3);
  const uint32_t e0 = set->emitters, e1 = e0 + 64;
  EXPECT_EQ(ReadBE<float>(e0), 2.0f);
  EXPECT_EQ(ReadBE<float>(e1), -2.0f);
  EXPECT_EQ(ReadBE<float>(e0 + 16), 1.0f) << "the direction normalised";
  const uint32_t half = game::NodeWriteHalf(node);
  struct Frame {
    uint32_t trigger;
    int32_t mode, count;
    uint8_t state;
  };
  std::vector<Frame> frames = {{1, 0, 1, 1}};
  for (int i = 0; i < 15; ++i) frames.push_back({0, 0, 1, 1});  // counter 2 .. 16
  frames.push_back({0, 0, 1, 0});                                // 17: the wrap
  frames.push_back({0, 1, 5, 2});                                // mode 1: restart
  frames.push_back({1, 1, 5, 2});                                // running: the trigger waits
  frames.push_back({0, 2, 5, 2});                                // mode 2: no bit 2, runs on
  frames.push_back({0, 0, 5, 0});                                // mode 0: stop
  for (std::size_t f = 0; f < frames.size(); ++f) {
    game::StepNodeEmitters(node + 8344, half, frames[f].trigger, frames[f].mode, frames[f].count);
    EXPECT_EQ(ReadBE<uint8_t>(e0 + 43), frames[f].state) << "frame " << f;
    EXPECT_EQ(ReadBE<uint8_t>(e1 + 43), frames[f].state) << "frame " << f;
  }
  // A negative state stops them.
  game::StepNodeEmitters(node + 8344, half, 0, 1, 5);
  EXPECT_EQ(ReadBE<uint8_t>(e0 + 43), 2);
  game::StopNodeEmitters(node + 8344);
  EXPECT_EQ(ReadBE<uint8_t>(e0 + 43), 0);
  EXPECT_EQ(set->counter, 0);
  Finish(file);
}

TEST_F(NodeEffectsTest, EffectRecordsTakeTheHalfsMatrixAndVisibility) {
  const uint32_t file = Definition(0, 7);
  const uint32_t node = MakeNode(file);
  const uint32_t e0 = rex::GuestRef<game::NodeEmitterSet>(node + 8344)->emitters;
  const uint32_t half = kNodeEffectsScratch + 0x200;
  Claim(half, 3984);
  game::InitModelInstance(half);
  PutFloats(half + 64 * 7 + 48, {10, 20, 30, 1});  // matrix 7: a translation
  const uint32_t record = kNodeEffectsScratch + 0x100;
  for (uint8_t flags : {0, 2, 3}) {
    WriteBE<uint8_t>(half + 3977, flags);
    game::BuildEmitterEffectRecord(e0, record, half, 5);
    EXPECT_EQ(GetFloats<3>(record), (std::array<float, 3>{12, 20, 30}));
    EXPECT_EQ(GetFloats<3>(record + 32), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(ReadBE<uint32_t>(record + 56), flags == 2 ? 0u : 1u) << int(flags);
    EXPECT_EQ(ReadBE<uint32_t>(record + 60), 5u);
  }
  Finish(file);
  // An emitter naming matrix 60 is refused: it never starts.
  vk8test::LogCapture log;
  const uint32_t bad = Definition(0, 60);
  const uint32_t n = MakeNode(bad);
  const uint32_t e = rex::GuestRef<game::NodeEmitterSet>(n + 8344)->emitters;
  EXPECT_EQ(ReadBE<uint8_t>(e + 42), 0) << "no trigger mask";
  EXPECT_EQ(game::StartEmitterEffectD(e, game::NodeWriteHalf(n), 0), 0u);
  EXPECT_TRUE(log.Contains("an emitter names matrix 60"));
  Finish(bad);
}

// ViewNodeD: mode 1 with delay 5 reaches its emitters after five frames,
// with the count lowered by 5; the delay counter holds at the delay.
TEST_F(NodeEffectsTest, ThirdNodesDelayTheirModes) {
  const uint32_t file = Definition(4);
  const uint32_t node = MakeNode(file);
  auto d = rex::GuestRef<game::ViewNodeD>(node);
  auto n = rex::GuestRef<game::ViewNode>(node);
  d->emissionDelays[0] = 5;
  n->mode = 1;
  n->partCount = 12;
  const uint32_t half = game::NodeWriteHalf(node);
  auto set = rex::GuestRef<game::NodeEmitterSet>(node + 8344);
  std::vector<int> modes;
  for (int f = 0; f < 8; ++f) {
    game::StepNodeDEmitters(node, half);
    modes.push_back(set->mode);
  }
  EXPECT_EQ(modes, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(d->delayCounter, 5u);
  n->mode = 0;
  game::StepNodeDEmitters(node, half);
  EXPECT_EQ(d->delayCounter, 0u);
  Finish(file);
}

// Effect groups: every pass starts pending; the first draw in a pass asks
// for slots (none free: handles 0) and runs the pass; the switch byte makes
// none; a parameter index past the table is refused.
TEST_F(NodeEffectsTest, EffectGroupSlotsStartPerPass) {
  const uint32_t file = Definition(0);
  uint32_t node = MakeNode(file);
  auto g = rex::GuestRef<game::NodeEffectGroup>(node + 8320);
  ASSERT_EQ(g->count, 2);
  EXPECT_EQ((std::array<uint8_t, 4>{g->states[0], g->states[1], g->states[2], g->states[3]}),
            (std::array<uint8_t, 4>{1, 1, 1, 1}));
  game::StepEffectGroupSlot(node + 8320, 0, 2);
  EXPECT_EQ(g->states[2], 2);
  EXPECT_EQ(g->states[0], 1);
  EXPECT_EQ(ReadBE<uint32_t>(g->records + 16), 0u) << "no free slot";
  game::StepEffectGroupSlot(node + 8320, 0, 9);  // no such pass
  Finish(file);

  WriteBE<uint8_t>(game::kEffectGroupSwitch, 1);
  const uint32_t off = Definition(0);
  node = MakeNode(off);
  EXPECT_EQ(rex::GuestRef<game::NodeEffectGroup>(node + 8320)->count, 0);
  Finish(off);
  WriteBE<uint8_t>(game::kEffectGroupSwitch, 0);

  // Definition 0's points are parameter records index .. index + count - 1
  // of the table's two: each must lie among them.
  struct Bound {
    uint16_t index, points;
    bool kept;
  };
  const Bound bounds[] = {{0, 2, true}, {1, 1, true}, {0, 0, true}, {1, 2, false}, {2, 0, false}, {0, 40, false}};
  for (const Bound& b : bounds) {
    game::OnceFlag::ResetAll();
    vk8test::LogCapture log;
    const uint32_t bad = Definition(0);
    const uint32_t definition = bad + ReadBE<uint32_t>(bad + 96) + 4;
    WriteBE<uint16_t>(definition + 4, b.points);
    WriteBE<uint16_t>(definition + 6, b.index);
    node = MakeNode(bad);
    g = rex::GuestRef<game::NodeEffectGroup>(node + 8320);
    EXPECT_EQ(ReadBE<uint32_t>(g->records + 32) != 0, b.kept) << b.index << " + " << b.points;
    EXPECT_NE(ReadBE<uint32_t>(g->records + 36 + 32), 0u);
    EXPECT_EQ(log.Contains(fmt::format("names parameter records {} to {} of 2", b.index, b.index + b.points)), !b.kept);
    Finish(bad);
  }
}

// A running light fades with the half's channel 11 + its type (times the
// light scale unless the type is 4 or 5) on the palette matrix it names;
// types past channel 22 and matrices past 59 are refused at set-up.
TEST_F(NodeEffectsTest, LightsFadeWithTheirChannelOnTheirMatrix) {
  const uint32_t file = Definition(0);
  const uint32_t node = MakeNode(file);
  auto g = rex::GuestRef<game::NodeEffectGroup>(node + 8320);
  const uint32_t record = g->records;
  const uint32_t definition = ReadBE<uint32_t>(record + 32);
  ASSERT_NE(definition, 0u);
  const uint32_t half = kNodeEffectsScratch;
  for (uint32_t n = 0; n < game::kHalfChannelCount; ++n) WriteBE<float>(half + game::kHalfChannels + 4 * n, float(n));
  struct Case {
    uint16_t type, matrix;
    float value;
  };
  const Case cases[] = {{0, 7, 11 * game::kLightFadeScale},
                        {3, 0, 14 * game::kLightFadeScale},
                        {4, 59, 15},
                        {5, 2, 16},
                        {11, 1, 22 * game::kLightFadeScale}};
  const uint32_t request = kNodeEffectsScratch + 0x100;
  for (const Case& c : cases) {
    WriteBE<uint16_t>(definition, c.type);
    WriteBE<uint16_t>(definition + 2, c.matrix);
    ASSERT_TRUE(game::PrepareLightFade(record, half, 2, request));
    EXPECT_EQ(ReadBE<uint32_t>(request), record + 16) << "pass 2's effect list";
    EXPECT_EQ(ReadBE<uint32_t>(request + 4), half + 64u * c.matrix) << c.type;
    EXPECT_EQ(ReadBE<float>(request + 8), c.value) << c.type;
    EXPECT_EQ(ReadBE<uint32_t>(request + 12), 2u);
  }
  EXPECT_FALSE(game::PrepareLightFade(record, half, 4, request)) << "no fifth pass";
  WriteBE<uint32_t>(record + 32, 0);
  EXPECT_FALSE(game::PrepareLightFade(record, half, 0, request)) << "a refused record fades nothing";
  game::StepEffectGroupSlot(node + 8320, half, 1);
  game::StepEffectGroupSlot(node + 8320, half, 1);  // running: the fades
  game::UpdateEffectGroupRecords(node + 8320, 1);   // hidden: the lists cleared
  EXPECT_EQ(g->states[1], 2);
  Finish(file);

  struct Refusal {
    uint16_t type, matrix;
    const char* line;
  };
  const Refusal refusals[] = {{12, 0, "light type 12 on matrix 0"}, {0, 60, "light type 0 on matrix 60"}};
  for (const Refusal& r : refusals) {
    game::OnceFlag::ResetAll();
    vk8test::LogCapture log;
    const uint32_t bad = Definition(0);
    WriteBE<uint16_t>(bad + ReadBE<uint32_t>(bad + 96) + 4, r.type);
    WriteBE<uint16_t>(bad + ReadBE<uint32_t>(bad + 96) + 4 + 2, r.matrix);
    const uint32_t refused = MakeNode(bad);
    const uint32_t records = rex::GuestRef<game::NodeEffectGroup>(refused + 8320)->records;
    EXPECT_EQ(ReadBE<uint32_t>(records + 32), 0u) << r.line;
    EXPECT_NE(ReadBE<uint32_t>(records + 36 + 32), 0u);
    EXPECT_TRUE(log.Contains(r.line));
    Finish(bad);
  }
}

// The attach request of a started light: its pass's effect list, the
// palette matrix of its definition, zero and the pass. The cleared list
// keeps its list word and loses its count.
TEST_F(NodeEffectsTest, StartedLightsAttachAndHiddenOnesClearTheirCounts) {
  const uint32_t file = Definition(0);
  const uint32_t node = MakeNode(file);
  auto g = rex::GuestRef<game::NodeEffectGroup>(node + 8320);
  const uint32_t record = g->records;
  const uint32_t definition = ReadBE<uint32_t>(record + 32);
  ASSERT_NE(definition, 0u);
  const uint32_t half = kNodeEffectsScratch, request = kNodeEffectsScratch + 0x100;
  struct Case {
    uint16_t matrix;
    uint32_t pass;
  };
  for (const Case& c : {Case{0, 0}, Case{7, 3}, Case{59, 1}}) {
    WriteBE<uint16_t>(definition + 2, c.matrix);
    std::memset(rex::GuestToHost(request), 0xEE, 16);
    ASSERT_TRUE(game::PrepareLightAttach(record, half, c.pass, request));
    EXPECT_EQ(ReadBE<uint32_t>(request), record + 8 * c.pass);
    EXPECT_EQ(ReadBE<uint32_t>(request + 4), half + 64u * c.matrix);
    EXPECT_EQ(ReadBE<float>(request + 8), 0.0f);
    EXPECT_EQ(ReadBE<uint32_t>(request + 12), c.pass);
  }
  EXPECT_FALSE(game::PrepareLightAttach(record, half, 4, request));
  for (uint32_t pass = 0; pass < 4; ++pass) {
    WriteBE<uint32_t>(record + 8 * pass, 0x1000 + pass);
    WriteBE<uint32_t>(record + 8 * pass + 4, 5 + pass);
  }
  game::ClearLightList(record, 2);
  for (uint32_t pass = 0; pass < 4; ++pass) {
    EXPECT_EQ(ReadBE<uint32_t>(record + 8 * pass), 0x1000 + pass);
    EXPECT_EQ(ReadBE<uint32_t>(record + 8 * pass + 4), pass == 2 ? 0u : 5 + pass) << pass;
  }
  for (uint32_t pass = 0; pass < 4; ++pass) WriteBE<uint32_t>(record + 8 * pass, 0);
  Finish(file);
}

// A sprite (light item) is drawn while its channel (+39) is not above the
// threshold: the request copies its matrix (+36), then the sprite
// parameter (+38), the size (+32) and the channel's value.
TEST_F(NodeEffectsTest, SpritesDrawWhileTheirChannelStaysAtTheThreshold) {
  const uint32_t item = kNodeEffectsScratch + 0x200, half = 0x40610000, request = kNodeEffectsScratch + 0x300;
  Claim(half, sizeof(game::ElementHalf));
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(half + 64 * 5 + 4 * i, float(i + 1));
  auto l = rex::GuestRef<game::NodeLight>(item);
  l->value = 2.5f;
  l->identifier = 5;
  l->klass = 3;
  l->position[1] = 0.25f;
  l->shape[0] = 0.5f;
  struct Case {
    uint8_t channel;
    float value;
    bool drawn;
  };
  const float t = game::kNodeSpriteThreshold;
  const Case cases[] = {{15, t, true}, {16, t - 0.5f, true}, {15, t + 0.001f, false}, {16, std::nanf(""), false}};
  for (const Case& c : cases) {
    l->kind = c.channel;
    WriteBE<float>(half + game::kHalfChannels + 4 * c.channel, c.value);
    std::memset(rex::GuestToHost(request), 0, game::kNodeSpriteRequestBytes);
    EXPECT_EQ(game::PrepareNodeSprite(item, half, request), c.drawn) << int(c.channel) << " " << c.value;
    if (!c.drawn) continue;
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadBE<float>(request + 4 * i), float(i + 1));
    auto r = rex::GuestRef<game::EffectSpriteRequest>(request);
    EXPECT_EQ(float(r->position[1]), 0.25f);
    EXPECT_EQ(float(r->colour[0]), 0.5f);
    EXPECT_EQ(float(r->colour[3]), c.value) << "the channel's value is the fade";
    EXPECT_EQ(float(r->size), 2.5f);
    EXPECT_EQ(r->flag, 3u);
  }
  l->kind = 15;
  WriteBE<float>(half + game::kHalfChannels + 4 * 15, 0.0f);
  l->identifier = 60;
  EXPECT_FALSE(game::PrepareNodeSprite(item, half, request)) << "no matrix 60";
}


// Each stop acts on its own run state only: ending the continuous effect
// leaves two running effects alone, stopping the two effects leaves a
// continuous one alone. A stopped set stepped without a burst neither counts
// nor wraps, so an entry's continuous effect runs on.
TEST_F(NodeEffectsTest, EachStopActsOnItsOwnRunStateOnly) {
  const uint32_t e = kNodeEffectsScratch + 0x200;
  struct Case {
    const char* stop;
    void (*step)(uint32_t);
    uint8_t state, after;
  };
  const Case cases[] = {{"end continuous", &game::StopEmitterEffectA, 0, 0},
                        {"end continuous", &game::StopEmitterEffectA, 1, 0},
                        {"end continuous", &game::StopEmitterEffectA, 2, 2},
                        {"stop two", &game::StopEmitterRandomEffect, 0, 0},
                        {"stop two", &game::StopEmitterRandomEffect, 1, 1},
                        {"stop two", &game::StopEmitterRandomEffect, 2, 0}};
  for (const Case& c : cases) {
    std::memset(rex::GuestToHost(e), 0, sizeof(game::NodeEmitter));
    WriteBE<uint8_t>(e + 43, c.state);
    c.step(e);
    EXPECT_EQ(ReadBE<uint8_t>(e + 43), c.after) << c.stop << " from " << int(c.state);
  }
  const uint32_t file = Definition(0);
  const uint32_t node = MakeNode(file);
  auto set = rex::GuestRef<game::NodeEmitterSet>(node + 8344);
  const uint32_t e0 = set->emitters;
  WriteBE<uint8_t>(e0 + 43, 1);
  for (int frame = 0; frame < 20; ++frame) {
    game::StepNodeEmitters(node + 8344, game::NodeWriteHalf(node), 0, 0, 1);
    ASSERT_EQ(set->counter, 0) << frame;
    ASSERT_EQ(ReadBE<uint8_t>(e0 + 43), 1) << "no wrap ends it, frame " << frame;
  }
  WriteBE<uint8_t>(e0 + 43, 0);
  Finish(file);
}
}  // namespace
