// The view-side steps of the per-view 3D draw: the effect-module pass's
// order, busy byte and arguments; the filter passes chosen by selector; the
// draw state's target entries, timers, contexts and text scale; the view
// targets' life cycle and the environment faces drawn into them; the
// environment defaults.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/effect_modules/effect_module_state.h"
#include "game/graphics_device/env_map.h"
#include "game/graphics_device/managed_targets.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/particle_effects/effect_system.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/render_forwarders.h"
#include "game/scene/scene_nodes.h"
#include "game/view_render/inset_view.h"
#include "game/scene_objects/scene_id_table.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_calls.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_defaults.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_pipeline.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_scene_texture.h"
#include "render_queue_test.h"

namespace {

namespace rg = rex::graphics;
using game::ViewDrawState;
using game::ViewRecord;

// Each test gets its own view. The fixture keeps two guest addresses: view_ for the RenderView and
// frame_ for its first set. State() gives the draw state the view owns. SetUp writes the math and
// shading tables before CreateView, and TearDown destroys the view before the base fixture is torn
// down.
class ViewPipelineTest : public vk8test::RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    // The range is claimed before it is written; the shading range and the scene texture word
    // below follow the same order.
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    game::WriteMathImageData();
    Claim(game::kSceneShadingImageDataFirst, game::kSceneShadingImageDataEnd - game::kSceneShadingImageDataFirst);
    game::WriteSceneShadingImageData();
    Claim(game::ViewSceneTexture, 4);
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    // Read once here, so the tests rely on sets[0] keeping this address for the life of the view.
    frame_ = rex::GuestRef<game::RenderView>(view_)->sets[0];
  }
  void TearDown() override {
    game::DestroyView(view_);
    // The worker and the module flag are reached through global accessors, not through the view,
    // so destroying the view does not reset them. The effect-pass test ends with worker state 3,
    // flag 9 set and groupC pointing at its own pair; these three lines stop that from reaching
    // the next test.
    game::EffectWorker()->stateWord = 0;
    game::EffectWorker()->groupC = 0;
    game::SetEffectModuleFlag(9, 0);
    RenderQueueTest::TearDown();
  }
  // The address is read from the view at each call, and Scene() overlays the ViewDrawState layout
  // on the same address. Writes through Scene() are therefore what functions given State() see.
  uint32_t State() const { return rex::GuestRef<game::RenderView>(view_)->sceneContext; }
  rex::GuestRef<ViewDrawState> Scene() const { return rex::GuestRef<ViewDrawState>(State()); }
  rex::GuestRef<game::ViewFrame> Frame() const { return rex::GuestRef<game::ViewFrame>(frame_); }
  rex::GuestRef<game::DrawState> Context(uint32_t address) const { return rex::GuestRef<game::DrawState>(address); }
  // A scene node whose environment object holds `text_byte` at +140 and
  // whose settings record holds the filter values (a, b, c) at +64.
  uint32_t SceneWithEnvironment(uint8_t text_byte, float a, float b, float c) {
    // Builds the chain node -> environment -> settings. The node is sized to reach just past its
    // time word. The return value is the node, which is what both the draw state's scene field and
    // the filter passes take.
    const uint32_t node = Next(game::kSceneNodeTimeWord + 4);
    const uint32_t environment = Next(sizeof(game::KeyTrackSet));
    const uint32_t settings = Next(128);
    WriteBE<uint32_t>(node + game::kSceneNodeEnvironment, environment);
    rex::GuestRef<game::KeyTrackSet>(environment)->header = settings;
    WriteBE<uint8_t>(environment + 140, text_byte);
    WriteBE<float>(settings + 64, a);
    WriteBE<float>(settings + 68, b);
    WriteBE<float>(settings + 72, c);
    return node;
  }

  uint32_t view_ = 0;
  uint32_t frame_ = 0;
};

// --- The effect-module pass ----------------------------------------------------------

struct EffectTrace {
  // calls, busy and raw grow by one element per callback, so one index names the same call in each
  // of them.
  std::vector<std::string> calls;
  std::vector<uint8_t> busy;
  std::vector<game::ViewEffectCall> raw;
  // Stays at zeros unless module 10 is updated, so it is compared only in the cases where the
  // worker runs.
  std::array<float, 4> module10{};
};

// Turns each call into a short token so that a whole pass compares as one list: module 9's update
// becomes "9u", and an op other than kUpdate becomes "d". The context pointer must be the
// EffectTrace handed to the pass.
void RecordEffect(const game::ViewEffectCall& call, void* context) {
  auto* trace = static_cast<EffectTrace*>(context);
  trace->calls.push_back(std::to_string(call.module) + (call.op == game::ViewEffectOp::kUpdate ? "u" : "d"));
  // The busy byte has to be sampled inside the callback, because it is back at 0 once the pass
  // returns.
  trace->busy.push_back(game::EffectWorker()->busyFlag);
  trace->raw.push_back(call);
  // For this one call, a is the guest address of four floats. They are copied during the call, so
  // the check does not depend on that memory afterwards.
  if (call.module == 10 && call.op == game::ViewEffectOp::kUpdate) {
    for (uint32_t i = 0; i < 4; ++i) trace->module10[i] = rex::Load<float>(call.a + 4 * i);
  }
}

TEST_F(ViewPipelineTest, TheEffectPassDrawsTheModulesInItsOrderUnderTheBusyByte) {
  const uint32_t pair = Next(8);
  WriteBE<uint32_t>(pair, 0x1110);      // the effect node list
  WriteBE<uint32_t>(pair + 4, 0x2220);  // module 9's argument
  // groupC holds the address of the two-word pair, not the node list itself.
  game::EffectWorker()->groupC = pair;
  const uint32_t position = Next(12);
  WriteBE<float>(position, 1.5f);
  WriteBE<float>(position + 4, -2.0f);
  WriteBE<float>(position + 8, 40.0f);
  const uint32_t record = Next(sizeof(ViewRecord));
  // Expected order for a running worker (state 2). Modules 2, 7 and 11 are drawn without an
  // update. The list opens with module 9's update and draw, the same two calls the other worker
  // states are expected to make.
  const std::vector<std::string> running = {"9u", "9d", "4u", "4d", "12u", "12d", "2d", "7d", "11d",
                                            "1u", "1d", "8u", "8d", "3u", "3d", "10u", "10d"};
  struct Case {
    const char* name;
    uint32_t worker;
    uint32_t view;
    uint8_t paused;
    int32_t kind;  // -1: no selector record
    int32_t value;
    // True only in the cases with view 0 and the pause flag clear, whether or not the worker runs:
    // "worker stopped" still expects "0u", while the second view and the paused first view do not.
    bool node_list;
    // The value modules 1 and 8 must receive. Kinds 0 and 3 pass the record's value on, while kind
    // 1 and a missing record give -1. With a worker state other than 2 neither module is called,
    // so the 0 in those rows is not compared.
    int32_t selector;
  };
  const Case cases[] = {
      {"first view, kind 0", 2, 0, 0, 0, 5, true, 5},
      {"second view, kind 3", 2, 1, 0, 3, 7, false, 7},
      {"paused, kind 1 selects nothing", 2, 0, 1, 1, 9, false, -1},
      {"no selector record", 2, 2, 0, -1, 0, false, -1},
      {"worker stopped", 0, 0, 0, 0, 5, true, 0},
      {"worker starting", 1, 1, 0, 0, 5, false, 0},
      {"worker finishing, paused", 3, 0, 1, 0, 5, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Worker state and pause flag are global, so every case sets both again instead of inheriting
    // them from the case before.
    game::EffectWorker()->stateWord = c.worker;
    game::SetEffectModuleFlag(9, c.paused);
    WriteBE<int32_t>(record, c.kind);
    WriteBE<int32_t>(record + 4, c.value);
    EffectTrace trace;
    // A negative kind passes address 0 in place of the record. The record still holds that -1, but
    // the pass is not given its address.
    game::DrawViewEffectsWith(position, c.view, 0xABCD, c.kind < 0 ? 0 : record, &RecordEffect, &trace);
    std::vector<std::string> expected;
    if (c.node_list) expected.push_back("0u");
    if (c.worker == 2) {
      expected.insert(expected.end(), running.begin(), running.end());
    } else {
      expected.insert(expected.end(), {"9u", "9d"});
    }
    EXPECT_EQ(trace.calls, expected);
    EXPECT_EQ(game::EffectWorker()->busyFlag, 0) << "the busy byte ends at 0";
    for (std::size_t i = 0; i < trace.raw.size(); ++i) {
      const auto& call = trace.raw[i];
      // Module 9 and the node list run before the busy byte is raised.
      EXPECT_EQ(trace.busy[i], call.module == 9 || call.module == 0 ? 0 : 1) << trace.calls[i];
      if (call.module == 0) {
        EXPECT_EQ(call.a, 0x1110u);
      }
      // The update takes the pair's second word in a and the node list in b. This holds in every
      // case, so module 9 gets the node list even when the "0u" call is left out.
      if (call.module == 9 && call.op == game::ViewEffectOp::kUpdate) {
        EXPECT_EQ(call.a, 0x2220u);
        EXPECT_EQ(call.b, 0x1110u);
        EXPECT_EQ(call.c, c.view);
      }
      if (call.module == 9 && call.op == game::ViewEffectOp::kDraw) {
        EXPECT_EQ(call.a, c.view);
      }
      if ((call.module == 1 || call.module == 8) && call.op == game::ViewEffectOp::kUpdate) {
        // The argument travels as an unsigned word, so -1 arrives as 0xFFFFFFFF and is cast back
        // before the comparison.
        EXPECT_EQ(int32_t(call.a), c.selector) << trace.calls[i];
      }
    }
    if (c.worker == 2) {
      // The position block is only 12 bytes long, so the fourth float cannot come from it; the
      // pass has to supply the unit value itself.
      EXPECT_EQ(trace.module10, (std::array<float, 4>{1.5f, -2.0f, 40.0f, game::kEffectModule10Unit}))
          << "module 10 gets the given view's position and the unit value";
    }
  }
}

// --- Screen filter passes --------------------------------------------------------------

struct FilterTrace {
  std::vector<std::string> calls;
  // Grows only on filter calls, so blocks[n] belongs to the nth "filter" token and not to
  // calls[n].
  std::vector<std::array<float, 3>> blocks;
};

// Logs the three kinds of call in the order they arrive. The parameter block is read during the
// call, as three consecutive floats.
void RecordFilter(const game::FilterPassCall& call, void* context) {
  auto* trace = static_cast<FilterTrace*>(context);
  switch (call.op) {
    // Here call.view carries the number of views passed in, not a view index. In the scene-record
    // case only view 1 is filtered, yet the token is "target 2" because two views were given.
    case game::FilterPassOp::kToTarget: trace->calls.push_back("target " + std::to_string(call.view)); break;
    case game::FilterPassOp::kFilter:
      trace->calls.push_back("filter " + std::to_string(call.view));
      trace->blocks.push_back(
          {rex::Load<float>(call.block), rex::Load<float>(call.block + 4), rex::Load<float>(call.block + 8)});
      break;
    case game::FilterPassOp::kDepth: trace->calls.push_back("depth"); break;
  }
}

// The selector picks where a view's filter values come from: 0 is none, -1 the view's own record,
// -2 and -3 the scene's settings, and a positive number a table entry. The target and depth calls
// frame the filter calls, and both are absent when no view qualifies.
TEST_F(ViewPipelineTest, FilterPassesRunForTheViewsWhoseRecordIsStrongEnough) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct View {
    int32_t selector;
    float a, b, c;  // the view record's own values
  };
  struct Case {
    const char* name;
    std::vector<View> views;
    float scene_strength;  // the scene settings' value b (a 3, c 4)
    bool scene;
    std::vector<std::string> calls;
    std::vector<std::array<float, 3>> blocks;
  };
  // Half the threshold, so a record with this strength is skipped although its selector is valid.
  const float below = game::kFilterThreshold * 0.5f;
  // The midpoint of the two thresholds: strong enough for the ordinary test but too weak for the
  // scene record's enable test. This separates the two only while kFilterEnableThreshold is the
  // larger constant.
  const float between = (game::kFilterThreshold + game::kFilterEnableThreshold) * 0.5f;
  // In the two-view case, view 0 holds a 1.0, b 0.5, c 2.0, which reaches the filter as {1.0, 2.0,
  // 0.5}. View 1 selects table entry 2, so its own 9s must not appear in the second block.
  const Case cases[] = {
      {"no view selects", {{0, 1, 1, 1}, {0, 1, 1, 1}}, 1.0f, true, {}, {}},
      {"every record below the threshold", {{-1, 1, below, 2}}, 1.0f, true, {}, {}},
      {"two views: the view's own record and table entry 2",
       {{-1, 1.0f, 0.5f, 2.0f}, {2, 9, 9, 9}},
       1.0f,
       true,
       {"target 2", "filter 0", "filter 1", "depth"},
       {{1.0f, 2.0f, 0.5f}, {0.5f, 0.5f, 0.4f}}},
      {"the scene's record, enabled", {{0, 0, 0, 0}, {-2, 0, 0, 0}}, 0.5f, true, {"target 2", "filter 1", "depth"},
       {{3.0f, 4.0f, 0.5f}}},
      {"the scene's record below its enable threshold", {{-2, 0, 0, 0}}, between, true, {}, {}},
      {"no scene: the scene's record is disabled", {{-3, 0, 0, 0}}, 0.5f, false, {}, {}},
      {"a selector past the table", {{int32_t(game::kFilterTableCount + 1), 0, 0, 0}}, 0.5f, true, {}, {}},
      {"a NaN strength is not below", {{-1, 1.0f, nan, 2.0f}}, 0.5f, true, {"target 1", "filter 0", "depth"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t records = Next(uint32_t(sizeof(ViewRecord)) * uint32_t(c.views.size()));
    for (std::size_t j = 0; j < c.views.size(); ++j) {
      // The three floats follow the selector directly, at +4, +8 and +12. The strength that is
      // tested against the threshold is the middle one, at +8.
      const uint32_t at = records + uint32_t(sizeof(ViewRecord) * j) + offsetof(ViewRecord, filterSelector);
      WriteBE<int32_t>(at, c.views[j].selector);
      WriteBE<float>(at + 4, c.views[j].a);
      WriteBE<float>(at + 8, c.views[j].b);
      WriteBE<float>(at + 12, c.views[j].c);
    }
    // A scene address of 0 stands for no scene; the strength of 0.5 given in that case is then not
    // stored anywhere.
    const uint32_t scene = c.scene ? SceneWithEnvironment(0, 3.0f, c.scene_strength, 4.0f) : 0;
    FilterTrace trace;
    game::RunViewFilterPassesWith(records, uint32_t(c.views.size()), scene, &RecordFilter, &trace);
    EXPECT_EQ(trace.calls, c.calls);
    // An empty list means the blocks are not compared. The NaN case needs this, since NaN is
    // unequal to itself and the vectors would never match. In the cases without passes, the empty
    // call list already rules out a block.
    if (!c.blocks.empty()) {
      EXPECT_EQ(trace.blocks, c.blocks) << "the block is a, c, b";
    }
  }
}

// --- Draw state ------------------------------------------------------------------------

TEST_F(ViewPipelineTest, TargetEntriesCountOnlyNonZeroFlags) {
  auto s = Scene();
  struct Case {
    uint32_t entry;
    uint8_t flag;
    uint8_t flag_after;
    uint32_t counter_after;
  };
  // The starting values are not zero, so a flag of 0 that wrongly cleared or counted the entry
  // would show.
  s->targetEntryFlags[1] = 7;
  s->targetEntryCounters[1] = 3;
  // The cases build on each other. Flag 0 leaves 7 and 3 alone, flag 2 replaces the 7 and raises
  // the counter to 4, and flag 5 replaces the 2 and raises it to 5.
  const Case cases[] = {{1, 0, 7, 3}, {1, 2, 2, 4}, {1, 5, 5, 5}};
  for (const Case& c : cases) {
    game::FlagTargetEntry(State(), c.entry, c.flag);
    EXPECT_EQ(s->targetEntryFlags[c.entry], c.flag_after) << int(c.flag);
    EXPECT_EQ(uint32_t(s->targetEntryCounters[c.entry]), c.counter_after) << int(c.flag);
  }
  vk8test::LogCapture log;
  // Entry 4 is the first index out of range. The four flags are copied beforehand to show that the
  // rejected call logs a message and leaves them as they were.
  const auto before = std::vector<uint8_t>(s->targetEntryFlags, s->targetEntryFlags + 4);
  game::FlagTargetEntry(State(), 4, 1);
  EXPECT_TRUE(log.Contains("target entry 4 is outside 0-3"));
  EXPECT_EQ(std::vector<uint8_t>(s->targetEntryFlags, s->targetEntryFlags + 4), before);
}

// The step is subtracted first and the fraction is taken from the new value: 3 - 1 = 2, and 2 / 4
// = 0.5. Nothing is clamped at zero: 1 - 3 = -2 gives -0.5.
TEST_F(ViewPipelineTest, ATargetTimerFallsByTheStepAndGivesItsFraction) {
  auto s = Scene();
  const uint32_t out = Next(4);
  struct Case {
    float timer, step, duration, timer_after, fraction;
  };
  const Case cases[] = {{3.0f, 1.0f, 4.0f, 2.0f, 0.5f}, {1.0f, 3.0f, 4.0f, -2.0f, -0.5f}};
  for (const Case& c : cases) {
    s->targetTimers[2] = c.timer;
    // The duration is stored as float bits in word 8 of the entry's record.
    s->targetEntryRecords[2][8] = std::bit_cast<uint32_t>(c.duration);
    EXPECT_EQ(game::AdvanceTargetTimer(State(), 2, c.step, out), c.fraction);
    EXPECT_EQ(float(s->targetTimers[2]), c.timer_after);
    // The out word receives the guest address of the entry's record. Records are 36 bytes apart,
    // so entry 2 starts at 2 x 36 = 72.
    EXPECT_EQ(ReadBE<uint32_t>(out), State() + uint32_t(offsetof(ViewDrawState, targetEntryRecords)) + 72);
  }
}

// The second argument picks the environment builder and the third the primary context. The texture
// is found through a chain: environmentBuilders[1] -> cell -> builder, then the word at +8 ->
// cube, whose first word is the texture.
TEST_F(ViewPipelineTest, APrimaryContextIsMadeCurrentWithItsEnvironmentTexture) {
  auto s = Scene();
  const uint32_t cell = Next(4), builder = Next(16), cube = Next(4);
  WriteBE<uint32_t>(cell, builder);
  WriteBE<uint32_t>(builder + 8, cube);
  WriteBE<uint32_t>(cube, 0x7E7E);
  s->environmentBuilders[1] = cell;
  Context(s->primaryContexts[2])->viewport.X = 16;
  Context(s->primaryContexts[2])->viewport.Width = 640;
  Context(s->primaryContexts[2])->viewport.Height = 400;
  // Taken just before the call, so that only viewport commands recorded from here on are counted.
  const std::size_t mark = Mark();
  game::BeginPrimaryContextDraw(State(), 1, 2);
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0x7E7Eu);
  // The current-context word takes the entry from primaryPairs, not the address in
  // primaryContexts.
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentDrawContext), uint32_t(s->primaryPairs[2]));
  EXPECT_FALSE(RecordedSince<rg::ViewportSet>(mark).empty()) << "the context's viewport is applied";
  game::ClearCurrentViewTexture(State());
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0u);
  // Builder 0 is absent: no texture.
  WriteBE<uint32_t>(game::ViewSceneTexture, 0x55);
  // The 0x55 written above makes the check meaningful: an absent builder must store 0 and not
  // leave the previous texture in place. The context is still made current.
  game::BeginPrimaryContextDraw(State(), 0, 1);
  EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentDrawContext), uint32_t(s->primaryPairs[1]));
}

// The override and the scene are both present for the first two calls, so only the flag byte
// decides between 1.75 and the environment's byte 51 scaled by kByteToUnit.
TEST_F(ViewPipelineTest, TheTextScaleComesFromTheOverrideOrTheSceneEnvironment) {
  auto s = Scene();
  // The flag is addressed as the byte right after primaryLightSupplied, so a change to the layout
  // around that field moves it.
  const uint32_t flag = State() + uint32_t(offsetof(ViewDrawState, primaryLightSupplied)) + 1;
  s->textScaleOverride = 1.75f;
  s->scene = SceneWithEnvironment(51, 0, 0, 0);
  WriteBE<uint8_t>(flag, 1);
  game::ApplyViewTextScale(State());
  EXPECT_EQ(game::GetTextScale(), 1.75f);
  WriteBE<uint8_t>(flag, 0);
  game::ApplyViewTextScale(State());
  EXPECT_EQ(game::GetTextScale(), 51.0f * game::kByteToUnit);
  // No scene: the scale stays.
  s->scene = 0;
  // 0.5 differs from both scales applied before, so finding it afterwards shows the call left the
  // scale alone.
  game::SetTextScale(0.5f);
  game::ApplyViewTextScale(State());
  EXPECT_EQ(game::GetTextScale(), 0.5f);
}

// --- Targets -----------------------------------------------------------------------------

TEST_F(ViewPipelineTest, TargetsAreBuiltForTheViewCountAndKeptForTheSameCount) {
  auto s = Scene();
  auto f = Frame();
  struct Case {
    uint32_t views;
    int32_t count;
  };
  // After the loop this holds the surfaces of the last case, two views, for the same-count check
  // below.
  std::array<uint32_t, 4> surfaces{};
  // Three views are rounded up to a count of 4. The counts run 1, 4, 2, so each case differs from
  // the one before and cannot pass on targets that were kept.
  for (const Case& c : {Case{1, 1}, Case{3, 4}, Case{2, 2}}) {
    SCOPED_TRACE(c.views);
    f->settings.viewCount = c.views;
    // State 2 asks for the targets to be built, and ApplyViewFrameState answers by setting it to
    // 1. The counter and flag seeded next must come back as 0.
    f->targetState = 2;
    s->targetEntryCounters[0] = 9;
    s->targetEntryFlags[0] = 2;
    game::ApplyViewFrameState(frame_);
    EXPECT_EQ(f->targetState, 1u);
    EXPECT_EQ(int32_t(s->targetCount), c.count);
    EXPECT_EQ(uint32_t(s->targetEntryCounters[0]), 0u);
    EXPECT_EQ(s->targetEntryFlags[0], 0);
    // The box table holds a width and height pair of 8 bytes per count, starting at count 1, so
    // count 4 reads at offset 24.
    const int32_t width = ReadBE<int32_t>(game::kInsetBoxTable + 8 * uint32_t(c.count - 1));
    const int32_t height = ReadBE<int32_t>(game::kInsetBoxTable + 8 * uint32_t(c.count - 1) + 4);
    // All four surfaces and builders must exist whatever the count is, even for a single view.
    for (uint32_t j = 0; j < 4; ++j) {
      ASSERT_NE(uint32_t(s->targetSurfaces[j]), 0u) << j;
      EXPECT_EQ(uint32_t(rex::GuestRef<game::ManagedTarget>(s->targetSurfaces[j])->Width), uint32_t(width));
      EXPECT_EQ(uint32_t(rex::GuestRef<game::ManagedTarget>(s->targetSurfaces[j])->Height), uint32_t(height));
      ASSERT_NE(uint32_t(s->environmentBuilders[j]), 0u) << j;
      EXPECT_EQ(game::GetEnvMapFaceSize(s->environmentBuilders[j]), game::kEnvironmentFaceEdge);
      auto target = Context(s->targetContexts[j]);
      EXPECT_EQ(uint32_t(target->viewport.Width), uint32_t(width));
      // P1 is the width divided by the height, so it follows the box chosen for the count; P3 is
      // the view's far value read from guest memory.
      EXPECT_EQ(float(target->P1), float(width) / float(height));
      EXPECT_EQ(float(target->P3), ReadBE<float>(game::kViewFar));
      surfaces[j] = s->targetSurfaces[j];
    }
    // Context 4 belongs to the environment faces. Its size is fixed at 256 and it has its own far
    // value, independent of the view count.
    auto environment = Context(s->targetContexts[4]);
    EXPECT_EQ(uint32_t(environment->viewport.Width), 256u);
    EXPECT_EQ(float(environment->P3), game::kEnvironmentFar);
  }
  // The same count again keeps the surfaces but still resets the entries.
  const uint32_t rebuilds = s->rebuildCounter;
  s->targetEntryCounters[3] = 4;
  f->targetState = 2;
  game::ApplyViewFrameState(frame_);
  for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(uint32_t(s->targetSurfaces[j]), surfaces[j]) << j;
  EXPECT_EQ(uint32_t(s->targetEntryCounters[3]), 0u);
  // The counter rises even though the surfaces were kept, so it counts served requests rather than
  // new allocations.
  EXPECT_EQ(uint32_t(s->rebuildCounter), rebuilds + 1);
  // Released, twice: every cell empty, the count 0.
  WriteBE<uint32_t>(game::ViewSceneTexture, 0x99);
  // The second round runs on cells that are already 0, so a release must accept empty cells and
  // leave the same end state.
  for (int i = 0; i < 2; ++i) {
    game::ReleaseViewTargets(State());
    for (uint32_t j = 0; j < 4; ++j) {
      EXPECT_EQ(uint32_t(s->targetSurfaces[j]), 0u);
      EXPECT_EQ(uint32_t(s->environmentBuilders[j]), 0u);
    }
    EXPECT_EQ(int32_t(s->targetCount), 0);
    EXPECT_EQ(ReadBE<uint32_t>(game::ViewSceneTexture), 0u);
  }
}

// State 3 asks for a release and ends at 0. The first request arrives before any targets exist, so
// the service step has to cope with empty cells. The second follows a real build through state 2.
TEST_F(ViewPipelineTest, AReleaseRequestReleasesBuiltTargetsOnly) {
  auto s = Scene();
  auto f = Frame();
  // Never built: only the state word changes.
  f->targetState = 3;
  game::ServiceViewFrameRequests(frame_);
  EXPECT_EQ(f->targetState, 0u);
  f->settings.viewCount = 2;
  f->targetState = 2;
  game::ApplyViewFrameState(frame_);
  ASSERT_NE(uint32_t(s->targetSurfaces[0]), 0u);
  f->targetState = 3;
  game::ServiceViewFrameRequests(frame_);
  EXPECT_EQ(f->targetState, 0u);
  EXPECT_EQ(uint32_t(s->targetSurfaces[0]), 0u);
  EXPECT_EQ(uint32_t(s->environmentBuilders[0]), 0u);
  EXPECT_EQ(int32_t(s->targetCount), 0) << "the next request builds everything again";
}

// Each face is drawn between BeginEnvironmentFaceDraw and FinishEnvironmentFace. The builder's
// state word holds the face number in between and -1 after the finish.
TEST_F(ViewPipelineTest, EnvironmentFacesLookFromThePositionThroughTheBuildersFaces) {
  auto s = Scene();
  const uint32_t position = Next(12);
  WriteBE<float>(position, 10.0f);
  WriteBE<float>(position + 4, 20.0f);
  WriteBE<float>(position + 8, 30.0f);
  auto environment = Context(s->targetContexts[4]);
  // No targets: nothing happens.
  game::BeginEnvironmentFaceDraw(State(), 0, 1, position);
  // The position is not zero, so a view matrix built from it would show; the word stays 0 because
  // there is no builder to draw into yet.
  EXPECT_EQ(float(environment->view[12]), 0.0f);

  game::CreateViewTargets(State(), 1, 0);
  const uint32_t cell = s->environmentBuilders[0];
  // The builder cell is a pointer to a pointer: environmentBuilders[0] gives the cell, and the
  // word in the cell gives the builder.
  const auto builder = rex::GuestRef<game::EnvMapBuilder>(ReadBE<uint32_t>(cell));
  const uint32_t identity = Next(64), expected = Next(64);
  // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix.
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(identity + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  for (uint32_t face = 0; face < 4; ++face) {
    SCOPED_TRACE(face);
    game::BeginEnvironmentFaceDraw(State(), 0, face, position);
    EXPECT_EQ(int32_t(builder->state), int32_t(face)) << "the builder began the face";
    // The view is a move by the negated position followed by the face's own view. The matrices are
    // compared byte for byte, so the expected one is made with the same helpers in the same order;
    // a different order could round differently or give another matrix.
    game::TranslateMatrix(expected, identity, -10.0f, -20.0f, -30.0f);
    game::MultiplyMatrix4x4(expected, expected, game::GetEnvMapFaceView(face));
    EXPECT_EQ(std::memcmp(rex::GuestToHost(s->targetContexts[4] + uint32_t(offsetof(game::DrawState, view))),
                          rex::GuestToHost(expected), 64),
              0);
    EXPECT_EQ(std::memcmp(rex::GuestToHost(s->targetContexts[4] + uint32_t(offsetof(game::DrawState, projection))),
                          rex::GuestToHost(game::GetEnvMapFaceProjection(face)), 64),
              0);
    EXPECT_EQ(uint32_t(environment->viewport.X), 0u);
    // Faces 0 and 1 draw at the top of the surface, faces 2 and 3 start 256 lines down; X stays 0
    // for all four.
    EXPECT_EQ(uint32_t(environment->viewport.Y), face < 2 ? 0u : 256u);
    EXPECT_EQ(uint32_t(environment->viewport.Width), 256u);
    EXPECT_EQ(ReadBE<uint32_t>(game::kCurrentDrawContext), uint32_t(s->targetPairs[4]));
    game::FinishEnvironmentFace(State(), 0);
    EXPECT_EQ(int32_t(builder->state), -1);
  }
}

// The matrix takes two steps: it is stored in the pending block, then ApplyPendingViewState
// carries it into the draw state. Set with 2, it arrives in targetContexts[1].
TEST_F(ViewPipelineTest, ATargetMatrixIsBiasedAndTurnedByTheAngleWord) {
  auto s = Scene();
  const uint32_t pending = Frame()->pending;
  const uint32_t matrix = Next(64);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix + 4 * i, float(i + 1));
  // The angle word is global. It is set before the matrix is applied and put back to 0 right
  // after, so the turn does not carry over into later tests.
  WriteBE<float>(game::TargetAngleWord(), 0.5f);
  game::SetPendingTargetMatrix(pending, 2, matrix);
  game::ApplyPendingViewState(pending, State());
  WriteBE<float>(game::TargetAngleWord(), 0.0f);
  // Expected: matrix x diag(-1, 1, -1, 1) x the turn about x by 0.5.
  const uint32_t bias = Next(64), turn = Next(64), expected = Next(64);
  for (uint32_t i = 0; i < 16; ++i) {
    const float d[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    // Only diagonal cells take a value: i = 0, 5, 10, 15 gives i / 5 = 0, 1, 2, 3, which picks -1,
    // 1, -1, 1.
    WriteBE<float>(bias + 4 * i, i % 5 == 0 ? d[i / 5] : 0.0f);
  }
  game::MultiplyMatrix4x4(expected, matrix, bias);
  game::BuildRotationX(turn, 0.5f);
  game::MultiplyMatrix4x4(expected, expected, turn);
  EXPECT_EQ(std::memcmp(rex::GuestToHost(s->targetContexts[1] + uint32_t(offsetof(game::DrawState, view))),
                        rex::GuestToHost(expected), 64),
            0);
  // Element 5 starts as 6 and the bias multiplies it by +1, so it would still be 6 without the
  // turn. This guards against an angle that is ignored on both sides of the comparison.
  EXPECT_NE(ReadBE<float>(expected + 4 * 5), 6.0f) << "the turn changed the matrix";
}

// --- Frame operations -----------------------------------------------------------------------

TEST_F(ViewPipelineTest, TheSceneIdStatusTakesTheFramesIdEntries) {
  auto f = Frame();
  const uint32_t entries = f->idEntries;
  // Entries are 348 bytes apart. The bytes start from 10, 50 and 90, so their ranges do not
  // overlap across 32 entries and a swapped pair is caught. The byte at +8 is signed and runs from
  // -1 to -32.
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t e = entries + 348 * i;
    WriteBE<uint8_t>(e + 1, uint8_t(10 + i));
    WriteBE<uint8_t>(e + 2, uint8_t(50 + i));
    WriteBE<uint8_t>(e + 3, uint8_t(90 + i));
    WriteBE<int8_t>(e + 8, int8_t(-1 - int32_t(i)));
    WriteBE<float>(e + 220, float(i) + 0.5f);
    WriteBE<float>(e + 280, float(i) * 2.0f);
  }
  const uint32_t status = Next(game::kSceneIdStatusBlockBytes);
  struct Case {
    uint32_t count, filled;
  };
  // A count of 40 is held to the 32 slots of the status block, and a count of 0 leaves every slot
  // cleared.
  for (const Case& c : {Case{3, 3}, Case{32, 32}, Case{40, 32}, Case{0, 0}}) {
    SCOPED_TRACE(c.count);
    // The 0xEE fill makes a skipped slot visible: one that was not cleared would read 0xEEEEEEEE
    // instead of 0.
    std::memset(rex::GuestToHost(status), 0xEE, game::kSceneIdStatusBlockBytes);
    f->settings.idEntryCount = c.count;
    game::FillSceneIdStatus(frame_, status);
    for (uint32_t i = 0; i < 32; ++i) {
      auto s = rex::GuestRef<game::SceneIdStatus>(status + 12 * i);
      if (i < c.filled) {
        // Bytes 2, 1, 3 and 8 of the entry, in that order.
        EXPECT_EQ(s->first, 50 + i);
        EXPECT_EQ(s->second, 10 + i);
        EXPECT_EQ(s->third, 90 + i);
        EXPECT_EQ(s->fourth, -1 - int32_t(i));
        EXPECT_EQ(float(s->value), float(i) + 0.5f);
        EXPECT_EQ(float(s->position), float(i) * 2.0f);
      } else {
        EXPECT_EQ(ReadBE<uint32_t>(status + 12 * i), 0u) << i;
        EXPECT_EQ(ReadBE<uint32_t>(status + 12 * i + 8), 0u) << i;
      }
    }
  }
}

// Slot 1 is used, 48 bytes into the slot array. The record offers a label at +12 and 3.0 at +32
// but no description, so placing the node must leave the slot as it was.
TEST_F(ViewPipelineTest, ANodeThatCannotBeMadeGetsNoLabel) {
  const uint32_t nodes = rex::GuestRef<game::RenderView>(view_)->nodeRoot;
  ASSERT_EQ(game::CreateNodeArray(nodes, 2, 1), 1);
  auto slot = rex::GuestRef<game::NodeSlot>(rex::GuestRef<game::NodeArray>(nodes)->slots + 48);
  // A marker value, so an overwrite by the record's 3.0 would be noticed.
  slot->heightOffset = 7.0f;
  const uint32_t record = Next(128);
  WriteBE<uint32_t>(record, 0);  // no node description
  std::memcpy(rex::GuestToHost(record + 12), "LABEL", 6);
  WriteBE<float>(record + 32, 3.0f);
  game::PlaceViewNode(view_, 1, record);
  EXPECT_EQ(slot->labelFlag, 0);
  EXPECT_EQ(float(slot->heightOffset), 7.0f);
  EXPECT_EQ(slot->node, 0u);
}

// --- Environment defaults -------------------------------------------------------------------

TEST_F(ViewPipelineTest, TheEnvironmentDefaultsHoldTheirValuesAndZeroElsewhere) {
  const uint32_t record = Next(sizeof(game::ViewEnvironmentDefaults));
  // Filled with 0xCD first, so a word that InitViewDefaults does not write cannot pass as zero.
  std::memset(rex::GuestToHost(record), 0xCD, sizeof(game::ViewEnvironmentDefaults));
  game::InitViewDefaults(record);
  // 315 words: 35 of header, three sub-records of 88 words each, and 16 words at the end that stay
  // 0.
  std::vector<uint32_t> expected(1260 / 4, 0);
  expected[0] = 0x00000001;  // 16-bit 0, then 16-bit 1
  expected[1] = 1;
  for (uint32_t i = 0; i < 9; ++i) expected[2 + i] = std::bit_cast<uint32_t>(game::kViewDefaultK1);
  for (uint32_t i = 0; i < 2; ++i) expected[11 + i] = std::bit_cast<uint32_t>(game::kViewDefaultK2);
  // Word 34, at byte 136, is a pointer into the record itself: byte 140 is word 35, where the
  // first sub-record starts.
  expected[34] = record + 140;
  // Word indices here count from the start of a sub-record, and the same groups apply to all
  // three.
  const struct {
    std::vector<uint32_t> words;
    float value;
  } sub[] = {{{1}, game::kViewDefaultK2},           {{2, 3}, game::kViewDefaultK3},
             {{4, 5, 6}, game::kViewDefaultK1},     {{8, 9, 10, 12, 13, 14}, game::kViewDefaultK4},
             {{32, 33, 34}, game::kViewDefaultK2},  {{40, 41, 42, 44, 45, 46, 48, 49, 50}, game::kViewDefaultK1}};
  for (uint32_t k = 0; k < 3; ++k) {
    for (const auto& group : sub) {
      // For example, k = 1 and w = 8 give word 35 + 88 + 8 = 131, at byte 524 of the record.
      for (uint32_t w : group.words) expected[35 + 88 * k + w] = std::bit_cast<uint32_t>(group.value);
    }
  }
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ReadBE<uint32_t>(record + 4 * i), expected[i]) << "word " << i;
  // A byte copy still points at the first record's sub-record.
  const uint32_t copy = Next(sizeof(game::ViewEnvironmentDefaults));
  std::memcpy(rex::GuestToHost(copy), rex::GuestToHost(record), sizeof(game::ViewEnvironmentDefaults));
  // The pointer is absolute and a plain copy does not move it, so the copy depends on the first
  // record staying in place.
  EXPECT_EQ(ReadBE<uint32_t>(copy + 136), record + 140);
}

// The level is limited to 0..1, written to the three colour bytes and given alpha 0xFF. 0.5 gives
// 0x80, where cutting off 0.5 x 255 = 127.5 would give 0x7F; 0.2 gives 51, or 0x33. NaN comes out
// as black.
TEST_F(ViewPipelineTest, PackFloatColorTurnsALevelIntoAnOpaqueGreyInPlace) {
  const uint32_t at = Next(8);
  const struct {
    float level;
    uint32_t packed;
  } cases[] = {{0.0f, 0xFF000000u},  {1.0f, 0xFFFFFFFFu},  {0.5f, 0xFF808080u},
               {-3.0f, 0xFF000000u}, {7.5f, 0xFFFFFFFFu},  {std::numeric_limits<float>::quiet_NaN(), 0xFF000000u},
               {0.2f, 0xFF333333u}};
  for (const auto& c : cases) {
    WriteBE<float>(at, c.level);
    // The neighbouring word is set again for each case, to show that the in-place write stays
    // within four bytes.
    WriteBE<uint32_t>(at + 4, 0x12345678u);
    game::PackFloatColor(at);
    EXPECT_EQ(ReadBE<uint32_t>(at), c.packed) << c.level;
    EXPECT_EQ(ReadBE<uint32_t>(at + 4), 0x12345678u) << "only the one word changes";
  }
}

}  // namespace
