// Modules 4, 10 and 12, the depth-sorted billboards, on a real group B:
// live particles through each module's prepare, the group's swap and the
// update into vertices. The view's projection is the identity, so a
// particle's projected depth is its z: the tests place particles at known
// depths and read the order back from the vertices' centres.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effect_test.h"
#include "game/effect_modules/billboard_render.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module3_4_render.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/render_handlers/draw_state.h"

namespace {

using rex::GuestRef;

constexpr uint32_t kBillboardRenderGroupB = 0x40041100;
constexpr uint32_t kBillboardRenderContext = 0x40042000, kBillboardRenderState = 0x40042100, kTint = 0x40042800;

class BillboardTest : public vk8test::EffectTestOn<vk8test::GuestMemoryTest> {
 protected:
  void SetUp() override {
    EffectTestOn::SetUp();
    vk8test::InstallRoutines(&game::RegisterEffectModuleRoutines);
    Claim(game::billboard_quad::kBase, game::billboard_quad::kEnd - game::billboard_quad::kBase);
    game::WriteBillboardQuadImageData();
    Claim(game::Module10CellTableAddress(), sizeof(game::Module10CellTable));
    Claim(kBillboardRenderGroupB, sizeof(game::EffectGroupB));
    game::InitEffectGroupB(game::InitEffectGroupBObject(kBillboardRenderGroupB));
    // The draw context of the view: model and view matrices the identity.
    Record<game::DrawContext>(kBillboardRenderContext)->drawState = kBillboardRenderState;
    auto state = Record<game::DrawState>(kBillboardRenderState);
    for (int k = 0; k < 16; ++k) state->model[k] = state->view[k] = k % 5 == 0 ? 1.0f : 0.0f;
    WriteBE<uint32_t>(game::kCurrentDrawContext, kBillboardRenderContext);
    Claim(kTint, 16);
  }
  void TearDown() override {
    game::ReleaseEffectGroupB(kBillboardRenderGroupB);
    EffectTestOn::TearDown();
  }
  static GuestRef<game::EffectGroupB> B() { return GuestRef<game::EffectGroupB>(kBillboardRenderGroupB); }
  static GuestRef<game::EffectModuleState> M() { return game::EffectModules(); }
  static GuestRef<game::EffectQuadVertex> V(uint32_t vertices, int k) {
    return GuestRef<game::EffectQuadVertex>(vertices + 36 * uint32_t(k));
  }
  // The x of each quad's centre, quad by quad (the tests give particles
  // their index as x), and a check that a quad's four vertices share it.
  static std::vector<float> QuadOrder(uint32_t vertices, uint32_t count) {
    std::vector<float> xs;
    for (uint32_t k = 0; k + 3 < count; k += 4) {
      xs.push_back(V(vertices, int(k))->centre[0]);
      for (int c = 1; c < 4; ++c) EXPECT_EQ(float(V(vertices, int(k) + c)->centre[0]), xs.back());
    }
    return xs;
  }

  // --- Module 12: particles of the set, then prepare, swap.
  static GuestRef<game::Module12Particle> P12(int i) {
    const uint32_t pool = GuestRef<game::Module12ParticleSet>(B()->module12Set)->particles;
    return GuestRef<game::Module12Particle>(pool + 96 * uint32_t(i));
  }
  static void Live12(int i, float z, float angle = 0.0f, float scale = 1.0f) {
    auto p = P12(i);
    p->position[0] = float(i);
    p->position[1] = 2.0f;
    p->position[2] = z;
    p->position[3] = 1.0f;
    p->first = 0.25f + float(i);
    p->cellColumn = 1.0f;
    p->cellRow = 0.0f;
    p->size = scale;
    p->angle = angle;
    p->inUse = 1;
  }
  static void PrepareAndSwap12() {
    game::FxModule12Prepare(B()->module12Buffers, B()->module12Set);
    game::SwapEffectGroupBBuffers(kBillboardRenderGroupB);
  }

  // --- Module 10.
  static GuestRef<game::Module10Particle> P10(int i) {
    const uint32_t puffs = GuestRef<game::Module10ParticleSet>(B()->module10Set)->puffs;
    return GuestRef<game::Module10Particle>(puffs + 80 * uint32_t(i));
  }
  static void Live10(int i, float z, int32_t column, int32_t row) {
    auto p = P10(i);
    p->position[0] = float(i);
    p->position[1] = 0.0f;
    p->position[2] = z;
    p->position[3] = 1.0f;
    for (int lane = 0; lane < 4; ++lane) p->colour[lane] = 0.5f;
    p->column = column;
    p->row = row;
    p->size = 2.0f;
    p->inUse = 1;
  }

  // --- Module 4: the render half's records written directly.
  static GuestRef<game::Module4RenderRecord> R4(int n) {
    return GuestRef<game::Module4RenderRecord>(M()->module4.renderBuffer + 64 * uint32_t(n));
  }
  static void Record4(int n, float x, float z, std::array<float, 4> colour, float size = 1.0f) {
    auto r = R4(n);
    r->position[0] = x;
    r->position[1] = 0.0f;
    r->position[2] = z;
    r->position[3] = 1.0f;
    for (int lane = 0; lane < 4; ++lane) r->colour[lane] = colour[lane];
    r->size = size;
    r->cell[0] = 0.375f;
    r->cell[1] = 0.5f;
  }
  static void SetCount4(uint32_t n) { rex::Store<uint32_t>(M()->module4.renderCountRef, n); }
};

// The comparators' answers: the two-way one never answers 0 (equal and
// unordered depths are "greater"), the three-way one answers 0 for both.
TEST_F(BillboardTest, TheComparatorsOrderByDepthAndDifferOnEqualAndUnorderedDepths) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float a, b;
    int32_t ascending, three_way;
  };
  const Case cases[] = {{1, 2, -1, -1}, {2, 1, 1, 1}, {1, 1, 1, 0}, {kNaN, 1, 1, 0}, {1, kNaN, 1, 0}, {-0.0f, 0.0f, 1, 0}};
  const uint32_t a = 0x40043000, b = 0x40043008;
  Claim(a, 16);
  for (const Case& c : cases) {
    Record<game::BillboardSortEntry>(a)->depth = c.a;
    Record<game::BillboardSortEntry>(b)->depth = c.b;
    EXPECT_EQ(game::SortByDepthAscending(a, b), c.ascending) << c.a << " " << c.b;
    EXPECT_EQ(game::SortByDepthThreeWay(a, b), c.three_way) << c.a << " " << c.b;
  }
}

// Module 12 end to end: three live particles (one dead between them) at
// depths 5, 1 and 3 become dense records in particle order, and the update
// writes their quads nearest first: centres, corners of the table turned
// and scaled (particle 2: a quarter turn, twice the size), the value's bits
// as they are, texture coordinates from the cell (column 1 of H = 0.5).
TEST_F(BillboardTest, ModuleTwelveSortsItsParticlesByDepthAndCopiesTheirCorners) {
  WriteBE<float>(game::billboard_quad::Module12Low, -0.5f);
  WriteBE<float>(game::billboard_quad::Module12High, 0.5f);
  Live12(0, 5.0f);
  Live12(2, 1.0f, float(M_PI / 2), 2.0f);
  Live12(3, 3.0f);
  PrepareAndSwap12();
  EXPECT_EQ(rex::Load<uint32_t>(M()->module12.renderCountRef), 3u);
  auto& s = M()->module12;
  s.vertexCount = 99;
  game::FxModule12Update();
  ASSERT_EQ(uint32_t(s.vertexCount), 12u);
  EXPECT_EQ(QuadOrder(s.vertexArray, 12), (std::vector<float>{2, 3, 0}));
  // Corners of the table (E, E), (E, F), (F, F), (F, E) with E = -0.5, F =
  // 0.5: particle 3 as they are, particle 2 turned a quarter and doubled.
  const float table[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  for (int c = 0; c < 4; ++c) {
    auto turned = V(s.vertexArray, c), plain = V(s.vertexArray, 4 + c);
    EXPECT_FLOAT_EQ(plain->corner[0], table[c][0]);
    EXPECT_FLOAT_EQ(plain->corner[1], table[c][1]);
    EXPECT_NEAR(float(turned->corner[0]), -2.0f * table[c][1], 1e-5f) << c;
    EXPECT_NEAR(float(turned->corner[1]), 2.0f * table[c][0], 1e-5f) << c;
    EXPECT_EQ(uint32_t(plain->colour), std::bit_cast<uint32_t>(3.25f));
  }
  // (u, v) = (1 x H + base u, 0 x H + base v), bases (0, H), (0, 0), (H, 0), (H, H).
  const float uv[4][2] = {{0.5f, 0.5f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(V(s.vertexArray, c)->u, uv[c][0]);
    EXPECT_FLOAT_EQ(V(s.vertexArray, c)->v, uv[c][1]);
  }
  // Nothing live: the next frame's records and quads are none.
  for (int i : {0, 2, 3}) P12(i)->inUse = 0;
  PrepareAndSwap12();
  game::FxModule12Update();
  EXPECT_EQ(uint32_t(s.vertexCount), 0u);
}

// Module 10 end to end: the puffs' records with their cell's table entry,
// the copy of the count at the swap, the quads farthest last with the
// corner table (X, Z), (X, Y), (Y, Y), (Y, Z) times the size, the colour
// times the view's tint packed, v offset by the cell.
TEST_F(BillboardTest, ModuleTenTintsSortsAndSpansItsPuffsFromTheirCells) {
  auto cells = GuestRef<game::Module10CellTable>(game::Module10CellTableAddress());
  cells->cells[3][5][0] = 0.375f;
  cells->cells[3][5][1] = 0.3125f;
  Live10(0, 4.0f, 3, 5);
  Live10(1, -2.0f, 3, 5);
  game::FxModule10Prepare(B()->module10Buffers, B()->module10Set);
  game::SwapEffectGroupBBuffers(kBillboardRenderGroupB);
  auto& s = M()->module10;
  EXPECT_EQ(uint32_t(s.renderCount), 2u);
  const float tint[4] = {1.0f, 0.5f, 2.0f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(kTint + 4 * i, tint[i]);
  game::FxModule10Update(kTint);
  ASSERT_EQ(uint32_t(s.vertexCount), 8u);
  EXPECT_EQ(QuadOrder(s.vertexArray, 8), (std::vector<float>{1, 0}));
  const float corner[4][2] = {{-1.0f, 0.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};  // x 2
  const float uv[4][2] = {{0.375f, 0.375f}, {0.375f, 0.3125f}, {0.5f, 0.3125f}, {0.5f, 0.375f}};
  for (int c = 0; c < 4; ++c) {
    auto v = V(s.vertexArray, c);
    EXPECT_FLOAT_EQ(v->corner[0], corner[c][0]) << c;
    EXPECT_FLOAT_EQ(v->corner[1], corner[c][1]) << c;
    EXPECT_FLOAT_EQ(v->u, uv[c][0]) << c;
    EXPECT_FLOAT_EQ(v->v, uv[c][1]) << c;
    // 0.5 x (1, 0.5, 2, 1) x 255, truncated: alpha 127, red 127, green 63, blue 255.
    EXPECT_EQ(uint32_t(v->colour), 0x7F7F3FFFu);
  }
}

// Module 4 on records of its render half: equal depths sort together, a
// count of one gives one quad, a count past the 256 it sorts is cut there;
// the colour keeps the low byte of each scaled channel (scale 128: 1 gives
// 0x80, 255/128 gives 0xFF, 2 gives 256 and so 0x00).
TEST_F(BillboardTest, ModuleFourPacksTheLowBytesSortsEqualDepthsAndStopsAtItsCapacity) {
  WriteBE<float>(game::billboard_quad::ColourScale, 128.0f);
  auto& s = M()->module4;
  Record4(0, 0.0f, 2.0f, {1.0f, 255.0f / 128.0f, 2.0f, 1.0f}, 2.0f);
  SetCount4(1);
  game::FxModule4Update();
  ASSERT_EQ(uint32_t(s.vertexCount), 4u);
  const float corner[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
  const float uv[4][2] = {{0.375f, 0.625f}, {0.375f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.625f}};
  for (int c = 0; c < 4; ++c) {
    auto v = V(s.vertexArray, c);
    EXPECT_EQ(uint32_t(v->colour), 0x8080FF00u) << c;  // alpha 0x80, red 0x80, green 0xFF, blue 0x00
    EXPECT_FLOAT_EQ(v->corner[0], corner[c][0]) << c;
    EXPECT_FLOAT_EQ(v->corner[1], corner[c][1]) << c;
    EXPECT_FLOAT_EQ(v->u, uv[c][0]) << c;
    EXPECT_FLOAT_EQ(v->v, uv[c][1]) << c;
  }
  // Depths 3, 1, 1, 0: the nearest first, the farthest last, the two equal
  // ones between.
  const float depths[] = {3.0f, 1.0f, 1.0f, 0.0f};
  for (int n = 0; n < 4; ++n) Record4(n, float(n), depths[n], {1, 1, 1, 1});
  SetCount4(4);
  game::FxModule4Update();
  const std::vector<float> order = QuadOrder(s.vertexArray, s.vertexCount);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.front(), 3.0f);
  EXPECT_EQ(order.back(), 0.0f);
  EXPECT_EQ(order[1] + order[2], 3.0f);
  for (int n = 0; n < 300; ++n) Record4(n, float(n), float(n % 7), {1, 1, 1, 1});
  SetCount4(300);
  game::FxModule4Update();
  EXPECT_EQ(uint32_t(s.vertexCount), 1'024u);
  const std::vector<float> all = QuadOrder(s.vertexArray, s.vertexCount);
  for (float x : all) EXPECT_LT(x, 256.0f) << "only the first 256 records are sorted";
  for (size_t k = 1; k < all.size(); ++k) EXPECT_LE(int(all[k - 1]) % 7, int(all[k]) % 7) << k;
}

}  // namespace
