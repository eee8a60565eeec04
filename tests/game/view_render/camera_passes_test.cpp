// The screen passes of a camera slot, run through the graphics manager's
// pass manager on the recording device: the constant blocks each pass
// builds, which slots run a pass, and the order of the pass entry calls.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "game/common/common.h"
#include "game/graphics_device/pass_entry_points.h"
#include "game/graphics_device/target_set.h"
#include "game/render_handlers/draw_state.h"
#include "game/scene/scene_nodes.h"
#include "game/view_render/camera_passes.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_render.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;
using game::FadePassRecord;
using game::GradePassRecord;
using game::ViewDrawState;
using game::ViewRecord;
using Vec4 = std::array<float, 4>;

// Start of the scratch memory from which Next hands out blocks. Everything one test takes, each
// size rounded up to 16, has to fit in the kAreaBytes claimed here.
constexpr uint32_t kArea = 0x40010000;
constexpr uint32_t kAreaBytes = 0x40000;
// Scales a colour byte to the range 0 to 1; 51, for example, becomes about 0.2.
constexpr float kCameraPassesK = 1.0f / 255.0f;

// Fixture that runs passes on the recording device and reads the outcome from the frame's command
// list. Tests take a mark, run a pass, and look only at commands recorded after the mark, so
// set-up work belongs before it.
class CameraPassTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    Claim(kArea, kAreaBytes);
    // Each range is claimed before the matching Write call fills it. The tests may then overwrite
    // single constants or presets, as SetUp lays them down again for the next test.
    Claim(game::kCameraPassImageDataFirst, game::kCameraPassImageDataEnd - game::kCameraPassImageDataFirst);
    Claim(game::kGradeConstantsFirst, game::kGradeConstantsEnd - game::kGradeConstantsFirst);
    Claim(game::kPassPresetsFirst, game::kPassPresetsEnd - game::kPassPresetsFirst);
    Claim(game::kShadingColourScale, 4);
    Claim(game::kAnimatedGradeRecord, sizeof(GradePassRecord));
    game::WriteCameraPassImageData();
    game::WriteGradeConstants();
    game::WritePassPresets();
    game::WriteSceneShadingImageData();
    Claim(game::kSceneNodeImageData, game::kSceneNodeImageDataEnd - game::kSceneNodeImageData);
    game::WriteSceneNodeImageData();
  }
  // Hands out zeroed blocks one after the other and never takes one back. Sizes are rounded up to
  // 16, so 4 bytes advance the position by 16 and 20 bytes by 32. Tests rely on the zeroes for
  // fields they don't set.
  uint32_t Next(uint32_t size) {
    const uint32_t at = next_;
    next_ += (size + 15) & ~15u;
    std::memset(rex::GuestToHost(at), 0, size);
    return at;
  }
  // The float constants each draw since a mark sees (uploads since the mark
  // only; every pass uploads what it draws with).
  struct DrawConstants {
    // Keyed by register number. Looking up a register that was not uploaded since the mark adds it
    // with four zeroes, so a missing upload reads as zero and not as an error.
    std::map<uint32_t, Vec4> vertex, pixel;
  };
  // Walks the commands in order, folds each upload into the current registers and stores a copy of
  // them at every draw. A draw thus sees the latest value of each register, including those
  // uploaded for earlier draws since the mark.
  std::vector<DrawConstants> DrawsSince(std::size_t mark) const {
    std::vector<DrawConstants> draws;
    DrawConstants now;
    const auto& commands = Frame().commands();
    for (std::size_t i = mark; i < commands.size(); ++i) {
      if (const auto* u = std::get_if<rg::ConstantUpload>(&commands[i])) {
        const auto bytes = Frame().Data(u->values);
        auto& into = u->stage == rg::ShaderStage::kVertex ? now.vertex : now.pixel;
        // A register is 16 bytes, four floats, and an upload can cover several in a row. The bytes
        // are copied as they are, without the byte swap that reads from guest memory need.
        for (uint32_t r = 0; r < u->count; ++r) std::memcpy(into[u->first_register + r].data(), &bytes[16 * r], 16);
      } else if (std::holds_alternative<rg::StreamDraw>(commands[i]) ||
                 std::holds_alternative<rg::IndexedDraw>(commands[i]) ||
                 std::holds_alternative<rg::ImmediateDraw>(commands[i])) {
        draws.push_back(now);
      }
    }
    return draws;
  }
  std::vector<std::array<uint32_t, 4>> ViewportsSince(std::size_t mark) const {
    std::vector<std::array<uint32_t, 4>> out;
    for (const auto& v : RecordedSince<rg::ViewportSet>(mark)) out.push_back({v.x, v.y, v.width, v.height});
    return out;
  }
  // Whether any state change follows the last draw since a mark (the
  // closing states of the grade passes).
  bool StatesAfterLastDraw(std::size_t mark) const {
    // Each stream draw clears the flag and each render state sets it, so the end value tells what
    // came after the last draw. Without any draw a single state change already gives true, so a
    // false result also means that no state was touched.
    const auto& commands = Frame().commands();
    bool after = false;
    for (std::size_t i = mark; i < commands.size(); ++i) {
      if (std::holds_alternative<rg::StreamDraw>(commands[i])) after = false;
      if (std::holds_alternative<rg::RenderStateSet>(commands[i])) after = true;
    }
    return after;
  }
  // A camera whose projection matrix has, for row vectors, x' = x, y' = 2y,
  // z' = -z - 2 and w' = -z.
  uint32_t NewCamera() {
    const uint32_t cam = Next(sizeof(game::DrawState));
    const uint32_t m = cam + offsetof(game::DrawState, projection);
    // Four rows of four, stored big-endian. A point at y = 1, z = -8 gets y' = 2 and w' = 8, so it
    // projects to a height of 0.25; at distance d the height is 2 / d.
    const float values[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0};
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(m + 4 * i, values[i]);
    return cam;
  }
  // The colour through the built HSV conversion, each byte times K.
  std::array<float, 3> Colour(int32_t h, int32_t s, int32_t v) {
    // The expected colours go through the same conversion the game uses, so these tests check
    // where a pass puts a colour and not the conversion itself. The three components are bytes 1
    // to 3 of the word; byte 0 is not read.
    const uint32_t word = Next(4);
    game::HsvToColour(word, h, s, v, 0);
    return {float(ReadBE<uint8_t>(word + 1)) * kCameraPassesK, float(ReadBE<uint8_t>(word + 2)) * kCameraPassesK,
            float(ReadBE<uint8_t>(word + 3)) * kCameraPassesK};
  }

  uint32_t next_ = kArea;
};

// --- Depth plane and depth range ------------------------------------------------------

TEST_F(CameraPassTest, DepthPlanesProjectEachPlaneThroughTheCamera) {
  const uint32_t cam = NewCamera();
  struct Case {
    const char* name;
    int32_t count;
    std::size_t planes;
  };
  // The count is held to the range 0 to 3: 5 draws three planes, since the record has room for no
  // more, and -2 draws none.
  const Case cases[] = {{"count 0: the pass runs without planes", 0, 0},
                        {"one plane", 1, 1},
                        {"count 5 draws the record's three planes", 5, 3},
                        {"a negative count draws none", -2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t r = Next(sizeof(game::DepthPlaneSet));
    auto set = rex::GuestRef<game::DepthPlaneSet>(r);
    set->count = c.count;
    for (uint32_t i = 0; i < 3; ++i) {
      // Distances are 8, 16 and 24 and all values differ per plane, so planes drawn in the wrong
      // order or from the wrong entry are noticed.
      set->distance[i] = 8.0f * float(i + 1);
      set->a[i] = 0.25f + float(i);
      set->b[i] = 0.5f + float(i);
      set->size[i] = 4.0f;
      set->c[i] = 1.0f;
    }
    const std::size_t mark = Mark();
    game::RunDepthPlanePass(0, r, cam);
    std::vector<Vec4> planes;
    // The plane's block arrives in pixel register 33, one upload per draw. Its components are
    // scale, b, a, so b comes before a, the reverse of how the loop above fills them.
    for (auto& draw : DrawsSince(mark)) planes.push_back(draw.pixel[33]);
    ASSERT_EQ(planes.size(), c.planes);
    for (std::size_t i = 0; i < planes.size(); ++i) {
      // Plane at distance d: the probe one unit up projects 2 / d high, so
      // the size 4 becomes 4 d / 2 = 2 d.
      const float d = 8.0f * float(i + 1);
      EXPECT_EQ(planes[i][0], 2.0f * d) << "plane " << i << " screen scale";
      EXPECT_EQ(planes[i][1], 0.5f + float(i)) << "b";
      EXPECT_EQ(planes[i][2], 0.25f + float(i)) << "a";
    }
  }
}

TEST_F(CameraPassTest, TheDepthRangeBlockCarriesTheValuesInItsOrder) {
  const uint32_t cam = NewCamera();
  const uint32_t r = Next(sizeof(game::DepthRangeSet));
  auto set = rex::GuestRef<game::DepthRangeSet>(r);
  set->nearDistance = 8.0f;
  set->nearValue = 0.25f;
  set->farDistance = 16.0f;
  set->farValue = 0.75f;
  set->extra = 3.0f;
  // The composite pass draws on the quad its set-up fills, as the view's
  // draw sets it up before the slots' passes.
  game::RunPassSelectTargets(2);
  // Marked after the target set-up, so whatever that call records is not counted among the draws
  // of the pass.
  const std::size_t mark = Mark();
  game::RunDepthRangePass(1, r, cam);
  std::vector<Vec4> block;
  for (auto& draw : DrawsSince(mark)) block.push_back(draw.pixel[33]);
  ASSERT_EQ(block.size(), 1u);
  // The pass takes the far value, the extra value and the near value.
  EXPECT_EQ(block[0][0], 0.75f);
  // The three values differ, so exchanging any two of them fails. The near and far distances are
  // filled in above but not checked here.
  EXPECT_EQ(block[0][1], 3.0f);
  EXPECT_EQ(block[0][2], 0.25f);
}

// --- Grade passes ----------------------------------------------------------------------

TEST_F(CameraPassTest, TheGradeBlockFollowsTheStatedArithmetic) {
  // Constants distinct enough that a swapped one shows.
  WriteBE<float>(game::kGradeConstantA, 1.5f);
  WriteBE<float>(game::kGradeConstantB, 0.75f);
  WriteBE<float>(game::kGradeConstantD, -2.25f);
  const float m_to_e[8] = {0.11f, 0.13f, 0.17f, 0.19f, 0.23f, 0.29f, 0.31f, 0.37f};  // M, L, J, I, H, G, F, E
  // The eight constants lie one after the other in memory from M up to E, the reverse of their
  // letters. They replace what SetUp wrote and must be in place before the pass runs, because it
  // builds its block from them.
  for (uint32_t c = 0; c < 8; ++c) WriteBE<float>(game::kGradeTransformM + 4 * c, m_to_e[c]);
  const float m = m_to_e[0], l = m_to_e[1], j = m_to_e[2], i_ = m_to_e[3], h = m_to_e[4], g = m_to_e[5],
              f = m_to_e[6], e = m_to_e[7];
  const float a = 1.5f, b = 0.75f, d = -2.25f;

  const uint32_t r = Next(sizeof(GradePassRecord));
  auto x = rex::GuestRef<GradePassRecord>(r);
  const int32_t c1[3] = {30, 200, 180}, c2[3] = {-60, 100, 250}, c3[3] = {200, 255, 90};
  for (int k = 0; k < 3; ++k) x->colour1[k] = c1[k], x->colour2[k] = c2[k], x->colour3[k] = c3[k];
  x->colour2Fourth = 0.6f;
  x->colour3Fourth = 0.4f;
  const float u[3] = {0.3f, -0.7f, 1.1f}, p[3] = {0.9f, 1.3f, -0.2f}, q[3] = {0.15f, 0.35f, 0.55f},
              t[3] = {-0.05f, 0.45f, 0.8f};
  for (int k = 0; k < 3; ++k) x->u[k] = u[k], x->p[k] = p[k], x->q[k] = q[k], x->t[k] = t[k];
  x->uScale = 1.7f;
  x->scale = 0.9f;
  const float s = 0.9f;

  const std::size_t mark = Mark();
  game::RunGradePass(0, r);
  auto draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  std::vector<Vec4> w;
  for (uint32_t reg = 0; reg < 7; ++reg) w.push_back(draws[0].pixel[reg]);
  // Colours 1 and 2 reach the block directly, in the order 2 and then 1. Colour 3 is seen only
  // through the transform in register 6.
  const auto rgb1 = Colour(c1[0], c1[1], c1[2]), rgb2 = Colour(c2[0], c2[1], c2[2]), rgb3 = Colour(c3[0], c3[1], c3[2]);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    // The bits are compared because each fused multiply-add rounds once, so the nesting is part of
    // the expected result. For the first component: 0.75 * 0.9 = 0.675, less 1.5 * 0.15 gives
    // 0.45, plus 0.75 * -0.05 gives 0.4125, and times the scale 0.9 about 0.371.
    EXPECT_EQ(std::bit_cast<uint32_t>(w[0][c]), std::bit_cast<uint32_t>(s * std::fmaf(b, t[c], std::fmaf(-a, q[c], b * p[c]))));
    // D is negative, so -d * p adds. For the first component 2.25 * 0.9 + 1.5 * 0.15 = 2.25, less
    // t = -0.05 gives 2.3, and times 0.9 gives 2.07. The subtraction of t is a separate step with
    // its own rounding.
    EXPECT_EQ(std::bit_cast<uint32_t>(w[1][c]), std::bit_cast<uint32_t>(s * (std::fmaf(-d, p[c], a * q[c]) - t[c])));
    EXPECT_EQ(w[2][c], s * p[c]);
    EXPECT_EQ(w[3][c], rgb2[c]);
    EXPECT_EQ(w[4][c], rgb1[c]);
    // The u row takes its own uScale and not the record's common scale: 1.7 * 0.3 = 0.51.
    EXPECT_EQ(w[5][c], 1.7f * u[c]);
  }
  EXPECT_EQ(w[3][3], 0.6f);
  const float r3 = rgb3[0], g3 = rgb3[1], b3 = rgb3[2];
  EXPECT_EQ(std::bit_cast<uint32_t>(w[6][0]), std::bit_cast<uint32_t>(std::fmaf(j, b3, std::fmaf(f, g3, e * r3))));
  // The first component adds all three weighted colours, while the other two each subtract two of
  // them or one. G appears twice, on blue here and on red in the next component. The order of the
  // nested steps fixes the rounding, hence the comparison of bits.
  EXPECT_EQ(std::bit_cast<uint32_t>(w[6][1]), std::bit_cast<uint32_t>(std::fmaf(-l, g3, std::fmaf(-h, r3, g * b3))));
  EXPECT_EQ(std::bit_cast<uint32_t>(w[6][2]), std::bit_cast<uint32_t>(std::fmaf(-m, b3, std::fmaf(i_, g3, g * r3))));
  EXPECT_EQ(w[6][3], 0.4f);
}

// Selectors per slot; the animated record comes from a scene node whose
// environment object's byte +60 (the enable word) is the case's.
TEST_F(CameraPassTest, GradeSelectionRunsTheSlotsThatSelectARecord) {
  const uint32_t node = Next(game::kSceneNodeTimeWord + 4);
  const uint32_t env = Next(sizeof(game::KeyTrackSet));
  const uint32_t keys = Next(2 * game::kSceneKeyBytes);
  WriteBE<uint32_t>(node + game::kSceneNodeEnvironment, env);
  rex::GuestRef<game::KeyTrackSet>(env)->keys = keys;
  rex::GuestRef<game::KeyTrackSet>(env)->keyCount = 2;
  // The first key keeps 0 at +4 from the zeroed block and the second gets 100.
  WriteBE<float>(keys + game::kSceneKeyBytes + 4, 100.0f);
  const auto set_enable = [&](int8_t enable) {
    // Both keys get the same word, so the evaluated enable does not depend on which key is used.
    WriteBE<int8_t>(keys + 32, enable);  // the key's +32 is the set's +60
    WriteBE<int8_t>(keys + game::kSceneKeyBytes + 32, enable);
  };
  struct Case {
    const char* name;
    std::array<int32_t, 2> selectors;
    uint32_t n;
    int8_t enable;
    std::vector<std::array<uint32_t, 4>> viewports;  // one per pass that ran
  };
  // Selectors count from 1, 0 means no pass, -1 takes the record inside the slot itself and -3 the
  // animated record, which runs only when its enable word is set. A selector beyond the presets is
  // skipped without a pass. The viewports follow from the number of slots: with two, slot 1 draws
  // in the lower half, starting at y = 360.
  const Case cases[] = {
      {"0 skips", {0, 0}, 2, 1, {}},
      {"1 takes the first preset", {1, 0}, 1, 1, {{0, 0, 1280, 720}}},
      {"-1 takes the slot's copy", {0, -1}, 2, 1, {{0, 360, 1280, 360}}},
      {"-3 with enable 0 skips", {-3, 0}, 2, 0, {}},
      {"-3 with enable 1 runs", {-3, 1}, 2, 1, {{0, 0, 1280, 360}, {0, 360, 1280, 360}}},
      {"a selector past the presets skips", {3, 0}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_enable(c.enable);
    // A new zeroed pair of slots per case, so no selector is left over from the case before. For
    // -1 the slot's own record is therefore all zeroes, and the pass must still run.
    const uint32_t slots = Next(2 * sizeof(ViewRecord));
    for (uint32_t i = 0; i < 2; ++i) {
      WriteBE<int32_t>(slots + sizeof(ViewRecord) * i + offsetof(ViewRecord, gradeSelector), c.selectors[i]);
    }
    const std::size_t mark = Mark();
    game::RunGradePasses(slots, c.n, node);
    // One viewport per pass, in slot order, so this comparison shows both which slots ran and in
    // what sequence.
    EXPECT_EQ(ViewportsSince(mark), c.viewports);
    EXPECT_EQ(DrawsSince(mark).size(), c.viewports.size());
    // The pass is opened (a resolve of the display target) and closed once
    // when any slot ran, never otherwise.
    const bool any = !c.viewports.empty();
    EXPECT_EQ(RecordedSince<rg::ResolveTarget>(mark).size(), any ? 1u : 0u);
    EXPECT_EQ(StatesAfterLastDraw(mark), any);
  }
}

TEST_F(CameraPassTest, TheAnimatedGradeRecordUnpacksTheEvaluatedKey) {
  const uint32_t node = Next(game::kSceneNodeTimeWord + 4);
  const uint32_t env = Next(sizeof(game::KeyTrackSet));
  const uint32_t keys = Next(2 * game::kSceneKeyBytes);
  WriteBE<uint32_t>(node + game::kSceneNodeEnvironment, env);
  WriteBE<int32_t>(node + game::kSceneNodeTimeWord, 100);
  rex::GuestRef<game::KeyTrackSet>(env)->keys = keys;
  rex::GuestRef<game::KeyTrackSet>(env)->keyCount = 2;
  WriteBE<float>(keys + game::kSceneKeyBytes + 4, 100.0f);
  // Both keys carry the same contents, so the expected values hold however the evaluation weighs
  // the two.
  for (uint32_t key : {keys, keys + game::kSceneKeyBytes}) {
    // Key offsets are the set's less 28.
    WriteBE<int8_t>(key + 32, -2);
    // Each colour is a signed 16-bit number followed by two unsigned bytes. The value -40 must
    // keep its sign, and bytes above 127, such as 200, must not turn negative when widened to 32
    // bits.
    WriteBE<int16_t>(key + 34, -40);
    WriteBE<uint8_t>(key + 36, 200), WriteBE<uint8_t>(key + 37, 201);
    WriteBE<int16_t>(key + 38, 350);
    WriteBE<uint8_t>(key + 40, 210), WriteBE<uint8_t>(key + 41, 211);
    WriteBE<float>(key + 44, 0.5f);
    WriteBE<int16_t>(key + 48, -7);
    WriteBE<uint8_t>(key + 50, 220), WriteBE<uint8_t>(key + 51, 221);
    // Fifteen floats from 0.5 to 14.5. The first, at +52, becomes the fourth component of colour
    // 3, and the last, at +108, the record's scale, so both ends of the run are checked.
    for (uint32_t f = 0; f < 15; ++f) WriteBE<float>(key + 52 + 4 * f, float(f) + 0.5f);
  }
  EXPECT_EQ(game::BuildAnimatedGradeRecord(node, 25.0f), game::kAnimatedGradeRecord);
  // The requested point is left in the key set as a side effect of the build.
  EXPECT_EQ(ReadBE<float>(env + offsetof(game::KeyTrackSet, evaluationPoint)), 25.0f);
  auto r = rex::GuestRef<GradePassRecord>(game::kAnimatedGradeRecord);
  EXPECT_EQ(r->selector, -2);
  EXPECT_EQ((std::array<int32_t, 3>{r->colour1[0], r->colour1[1], r->colour1[2]}), (std::array<int32_t, 3>{-40, 200, 201}));
  EXPECT_EQ((std::array<int32_t, 3>{r->colour2[0], r->colour2[1], r->colour2[2]}), (std::array<int32_t, 3>{350, 210, 211}));
  EXPECT_EQ(float(r->colour2Fourth), 0.5f);
  EXPECT_EQ((std::array<int32_t, 3>{r->colour3[0], r->colour3[1], r->colour3[2]}), (std::array<int32_t, 3>{-7, 220, 221}));
  EXPECT_EQ(float(r->colour3Fourth), 0.5f);
  EXPECT_EQ(float(r->scale), 14.5f);
  // Without a scene node the record is off.
  EXPECT_EQ(game::BuildAnimatedGradeRecord(0, 0.0f), game::kAnimatedGradeRecord);
  // The same fixed record is reused, so r sees the second build. Selector 0 must overwrite the -2
  // of the first, or the old grade would stay on.
  EXPECT_EQ(r->selector, 0);
}

// --- Fade pass ----------------------------------------------------------------------------

class FadePassTest : public CameraPassTest {
 protected:
  void SetUp() override {
    CameraPassTest::SetUp();
    // The zeroed state means that no fade is running: every timer and every slot's copied record
    // starts at 0. The base SetUp has to run first, since Next needs the claimed area.
    state_ = Next(sizeof(ViewDrawState));
  }
  rex::GuestRef<ViewDrawState> State() const { return rex::GuestRef<ViewDrawState>(state_); }
  // The overlay's first vertex register, (f1, f2 - f1, f3, f5), per draw.
  std::vector<Vec4> OverlaySince(std::size_t mark) const {
    std::vector<Vec4> out;
    for (auto& draw : DrawsSince(mark)) out.push_back(draw.vertex[0]);
    return out;
  }
  uint32_t state_ = 0;
};

TEST_F(FadePassTest, APresetStartsTheFadeAndDrawsAtFullIntensity) {
  // Selector 7 is taken as 3.
  const uint32_t preset3 = game::kFadePresets + 2 * sizeof(FadePassRecord);
  auto p = rex::GuestRef<FadePassRecord>(preset3);
  p->values[0] = 0.5f, p->values[1] = 0.75f, p->values[2] = 0.125f, p->values[4] = 2.0f;
  p->duration = 4.0f;
  const std::size_t mark = Mark();
  // The arguments are the selector, the event byte, the draw state, the slot's own record or 0,
  // the slot, the number of cameras and the elapsed time. Slot 1 of 2 gives the lower half of the
  // screen.
  game::RunFadePass(7, 0, state_, 0, 1, 2, 0.0f);
  EXPECT_EQ(ViewportsSince(mark), (std::vector<std::array<uint32_t, 4>>{{0, 360, 1280, 360}}));
  const auto regs = OverlaySince(mark);
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0], (Vec4{0.5f, 0.25f, 0.125f, 2.0f}));
  // The timer took the duration the slot held before (0), then the copy.
  EXPECT_EQ(float(State()->targetTimers[1]), 0.0f);
  // The slot's copy is held as plain words, and word 8 is the duration, so its bits are turned
  // back into a float.
  EXPECT_EQ(std::bit_cast<float>(uint32_t(State()->targetEntryRecords[1][8])), 4.0f);
}

TEST_F(FadePassTest, ARunningFadeFallsToZeroAndThenDrawsNothing) {
  // Sets up a fade in mid-course without starting one: slot 0's copy is the first entry, with
  // duration 2 and 1.5 left on its timer. Selector 0 in the calls below then starts nothing new
  // and only carries this fade on.
  auto copy = rex::GuestRef<FadePassRecord>(state_ + offsetof(ViewDrawState, targetEntryRecords));
  copy->values[0] = 1.0f, copy->values[1] = 1.0f;
  copy->duration = 2.0f;
  State()->targetTimers[0] = 1.5f;
  struct Step {
    float fraction;  // 0: no pass
  };
  // 1.5 - 0.5 = 1 (half), 0.5 (a quarter), 0, then below.
  const float expected[] = {0.5f, 0.25f, 0.0f, 0.0f};
  float timer = 1.5f;
  for (float fraction : expected) {
    const std::size_t mark = Mark();
    game::RunFadePass(0, 0, state_, 0, 0, 1, 0.5f);
    timer -= 0.5f;
    EXPECT_EQ(float(State()->targetTimers[0]), timer) << "the timer keeps falling";
    const auto regs = OverlaySince(mark);
    if (fraction == 0.0f) {
      EXPECT_TRUE(regs.empty());
      EXPECT_TRUE(ViewportsSince(mark).empty());
    } else {
      ASSERT_EQ(regs.size(), 1u);
      // The first value is 1, so the register shows the fraction itself. The second component
      // stays 0 because both values are equal and fade alike.
      EXPECT_EQ(regs[0][0], fraction);
      EXPECT_EQ(regs[0][1], 0.0f);
    }
  }
  // The event byte ends a running fade: the timer becomes C0 after the step.
  State()->targetTimers[0] = 1.5f;
  const std::size_t mark = Mark();
  // The step comes first, 1.5 to 1.0, and the frame draws with 1.0 / 2; only then does the event
  // clear the timer.
  game::RunFadePass(0, 1, state_, 0, 0, 1, 0.5f);
  EXPECT_EQ(float(State()->targetTimers[0]), 0.0f);
  EXPECT_EQ(OverlaySince(mark).size(), 1u) << "this frame still draws with the stepped fraction";
}

TEST_F(FadePassTest, ANegativeSelectorTakesTheSlotsCopyAndNoViewportMeansNoPass) {
  const uint32_t own = Next(sizeof(FadePassRecord));
  rex::GuestRef<FadePassRecord>(own)->values[0] = 0.25f;
  rex::GuestRef<FadePassRecord>(own)->duration = 9.0f;
  std::size_t mark = Mark();
  // Selector -1 reads the record passed in by the caller. It starts a fade just as a preset does:
  // it draws undimmed, and the duration 9 ends up in the slot's copy.
  game::RunFadePass(-1, 0, state_, own, 0, 1, 0.0f);
  ASSERT_EQ(OverlaySince(mark).size(), 1u);
  EXPECT_EQ(OverlaySince(mark)[0][0], 0.25f);
  EXPECT_EQ(std::bit_cast<float>(uint32_t(State()->targetEntryRecords[0][8])), 9.0f);
  // Slot 2 of two cameras has no viewport entry.
  vk8test::LogCapture log;
  mark = Mark();
  game::RunFadePass(1, 0, state_, 0, 2, 2, 0.0f);
  EXPECT_TRUE(OverlaySince(mark).empty());
  // The call has to leave before the record is taken over, so the copy of slot 2 keeps its zero
  // duration.
  EXPECT_EQ(std::bit_cast<float>(uint32_t(State()->targetEntryRecords[2][8])), 0.0f);
}

TEST_F(CameraPassTest, TheViewportTableLaysOutOneToFourCameras) {
  struct Case {
    uint32_t n, i;
    std::array<uint32_t, 4> cell;
  };
  // One camera gets the full 1280 by 720, two get halves stacked at full width, and three or four
  // get quarters of 640 by 360. With three the last camera sits at the lower left, with four at
  // the lower right.
  const Case cases[] = {{1, 0, {0, 0, 1280, 720}},   {2, 0, {0, 0, 1280, 360}},   {2, 1, {0, 360, 1280, 360}},
                        {3, 2, {0, 360, 640, 360}}, {4, 3, {640, 360, 640, 360}}};
  for (const Case& c : cases) {
    const uint32_t entry = game::PassViewportEntry(c.n, c.i);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ((std::array<uint32_t, 4>{ReadBE<uint32_t>(entry), ReadBE<uint32_t>(entry + 4),
                                       ReadBE<uint32_t>(entry + 8), ReadBE<uint32_t>(entry + 12)}),
              c.cell)
        << c.n << " cameras, slot " << c.i;
  }
  // The lookup gives 0 for no cameras, for a slot equal to the camera count and for more than four
  // cameras. Callers use that 0 to leave out the pass.
  for (auto [n, i] : {std::pair{0u, 0u}, {1u, 1u}, {5u, 0u}}) EXPECT_EQ(game::PassViewportEntry(n, i), 0u);
}

}  // namespace
