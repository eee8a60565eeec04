// The render sides of modules 1, 8, 3 and 2 on a whole effect system: the
// prepares' records (dense, in pool order, with their cell's table entry,
// the bytes they do not own left alone), module 8's quads, module 2's strips
// through its three buffer sets, and a node's module-8 stream from its
// emitter through the step, prepare, swap, update and draw to the device.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "effect_test.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/module2_render.h"
#include "game/effect_modules/module8_render.h"
#include "game/particle_effects/module2_trails.h"
#include "game/render_handlers/draw_state.h"
#include "game/graphics_device/render_globals.h"
#include "graphics_test.h"

namespace {

using Vec4 = std::array<float, 4>;
namespace rg = rex::graphics;

// The guest address of the effect system under test. SetUp claims sizeof(game::EffectSystem) bytes
// from here, so the other fixed addresses used by the fixtures have to lie outside that span.
constexpr uint32_t kModuleRenderSystem = 0x400F0000;
// A byte the prepares are not expected to produce by themselves. A buffer filled with it shows
// which bytes were written, as long as no test uses field values made of this byte.
constexpr uint8_t kModuleRenderUntouched = 0xAB;

// Converts four big-endian guest floats to host order, so that whole vectors compare with one
// EXPECT_EQ. The comparison is exact, which suits fields that a prepare only copies.
Vec4 ModuleRenderGet(const rex::be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
template <typename T> void Put(rex::be<T> (&v)[4], const std::array<T, 4>& values) {
  for (int i = 0; i < 4; ++i) v[i] = values[i];
}
// Walks host memory from the translated start address, so the range has to be one contiguous
// block. It stops at the first differing byte, and a size of 0 gives true.
bool BytesAre(uint32_t address, uint32_t size, uint8_t value) {
  const uint8_t* p = rex::GuestToHost(address);
  for (uint32_t i = 0; i < size; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

// The base is a parameter so that the same effect system can stand on plain guest memory or on the
// graphics fixture. Because the base is dependent, inherited members need this-> or a qualified
// name to be found.
template <class Base> class RenderSideTestOn : public vk8test::EffectTestOn<Base> {
 protected:
  void SetUp() override {
    vk8test::EffectTestOn<Base>::SetUp();
    this->Claim(kModuleRenderSystem, sizeof(game::EffectSystem));
    // One claim covers the constant data of modules 8 and 2, from module 8's low corner to the end
    // of module 2's strip data. It has to come before the two writes that fill the range, and it
    // relies on module 8's block lying first.
    this->Claim(game::module8_quad::CornerLow, game::module2_strip::kEnd - game::module8_quad::CornerLow);
    game::WriteModule8QuadImageData();
    game::WriteModule2StripImageData();
    game::ResetEffectBuffers(kModuleRenderSystem);
    game::CreateEffectSystem(kModuleRenderSystem);
    // GroupA() loads the pointer from the system record, so this call belongs after
    // CreateEffectSystem has run on that record.
    game::ResetEffectGroupA(GroupA());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the system goes first, while the base fixture it was built on is
    // still up.
    game::DestroyEffectSystem(kModuleRenderSystem);
    vk8test::EffectTestOn<Base>::TearDown();
  }
  static uint32_t GroupA() { return rex::GuestRef<game::EffectSystem>(kModuleRenderSystem)->groupA; }
  static rex::GuestRef<game::EffectGroupA> A() { return rex::GuestRef<game::EffectGroupA>(GroupA()); }
  static rex::GuestRef<game::EffectModuleState> M() { return game::EffectModules(); }
  // The game halves, filled with a marker so that bytes a prepare must not
  // write show.
  static void MarkGameBuffers() {
    // Overwrites the three game buffers whole, so it has to run before the prepare whose output is
    // checked. Records already in them are lost, while the particles and the counts are separate
    // and stay.
    std::memset(rex::GuestToHost(M()->module1.gameBuffer), kModuleRenderUntouched, game::kModule1BufferBytes);
    std::memset(rex::GuestToHost(M()->module8.gameBuffer), kModuleRenderUntouched, game::kModule8BufferBytes);
    std::memset(rex::GuestToHost(M()->module3.gameBuffer), kModuleRenderUntouched, game::kModule3BufferBytes);
  }
  // The state holds the guest address of the count and not the count itself, so the value is
  // loaded anew on each call. Modules 1 and 3 have different state types, hence the two overloads.
  static int32_t GameCount(const game::Module1State& s) { return rex::Load<int32_t>(s.gameCountRef); }
  static int32_t GameCount(const game::Module3State& s) { return rex::Load<int32_t>(s.gameCountRef); }
};
using RenderSideTest = RenderSideTestOn<vk8test::GuestMemoryTest>;

// --- Module 1 ---------------------------------------------------------------

class Module1PrepareTest : public RenderSideTest {
 protected:
  static uint32_t Particles() { return rex::GuestRef<game::Module1ParticleSet>(A()->module1Set)->particles; }
  static rex::GuestRef<game::Module1Particle> P(int i) {
    return rex::GuestRef<game::Module1Particle>(Particles() + 112 * uint32_t(i));
  }
  // A live slot whose every copied field tells its slot apart.
  static void Live(int i, int32_t column, int32_t row) {
    auto p = P(i);
    // Position, size, angle and owner all derive from the slot number, so a record filled from the
    // wrong slot differs in several fields. Slot 5 gives size 7, angle 2.5, visibility 15 and
    // owner 105.
    const float f = float(i);
    Put(p->position, Vec4{f, f + 0.25f, f + 0.5f, 1.0f});
    Put(p->colour, Vec4{0.1f * f, 0.2f, 0.3f, 0.4f});
    p->column = column;
    p->row = row;
    p->size = 2.0f + f;
    p->angle = 0.5f * f;
    p->active = 1;
    p->visibility = 10 + uint32_t(i);
    p->owner = 100 + uint32_t(i);
  }
  static rex::GuestRef<game::Module1RenderRecord> R(int n) {
    return rex::GuestRef<game::Module1RenderRecord>(M()->module1.gameBuffer + 80 * uint32_t(n));
  }
  static Vec4 Cell(int entry) {
    return ModuleRenderGet(rex::GuestRef<game::Module1CellTable>(game::Module1CellTableAddress())->cells[entry]);
  }
};

TEST_F(Module1PrepareTest, NoLiveSlotGivesACountOfZeroAndNoQuad) {
  // The count starts at a wrong value, so the 0 expected below can only come from the prepare
  // storing it, not from an early return on an empty pool.
  rex::Store<int32_t>(M()->module1.gameCountRef, 7);
  MarkGameBuffers();
  game::FxModule1Prepare(A()->module1Buffers, A()->module1Set);
  EXPECT_EQ(GameCount(M()->module1), 0);
  EXPECT_TRUE(BytesAre(M()->module1.gameBuffer, 80, kModuleRenderUntouched)) << "no record written";
  game::FxModule1SwapBuffers(A()->module1Buffers);
  // Again a wrong value beforehand: the update has to store 0 itself when the swapped-in half
  // holds no records.
  M()->module1.vertexCount = 5;
  game::FxModule1Update(-1);
  EXPECT_EQ(M()->module1.vertexCount, 0u) << "the draw then has nothing (no state: effect_draws_test)";
}

TEST_F(Module1PrepareTest, LiveSlotsBecomeDenseRecordsInSlotOrderWithTheirCells) {
  // Slots 0, 5 and 63 live with the cells of entries 15, 1 and 4 (entry row
  // + 4 x column), the rest free.
  Live(0, 3, 3);
  Live(5, 0, 1);
  Live(63, 1, 0);
  MarkGameBuffers();
  game::FxModule1Prepare(A()->module1Buffers, A()->module1Set);
  ASSERT_EQ(GameCount(M()->module1), 3);
  const struct {
    int slot, entry;
  } expected[] = {{0, 15}, {5, 1}, {63, 4}};
  const float s = rex::Load<float>(game::module1::CellStep);
  // These three lines check the table itself: component 0 steps with the column and component 1
  // with the row. Entry 15 is column 3, entry 1 is row 1 of column 0, entry 4 is column 1. The
  // record comparison below reads the same table, so it would not notice rows and columns
  // exchanged.
  EXPECT_EQ(Cell(15)[0], 3 * s);
  EXPECT_EQ(Cell(1)[1], s);
  EXPECT_EQ(Cell(4)[0], s);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    // n counts records and i is the slot a record came from: record 1 is expected to hold slot 5's
    // values, and record 2 slot 63's.
    const int i = expected[n].slot;
    auto r = R(n);
    EXPECT_EQ(ModuleRenderGet(r->position), ModuleRenderGet(P(i)->position));
    EXPECT_EQ(ModuleRenderGet(r->colour), ModuleRenderGet(P(i)->colour));
    EXPECT_EQ(float(r->size), 2.0f + float(i));
    EXPECT_EQ(float(r->angle), 0.5f * float(i));
    EXPECT_EQ(ModuleRenderGet(r->cell), Cell(expected[n].entry));
    EXPECT_EQ(r->owner, 100 + i);
    EXPECT_EQ(r->visibility, 10 + i);
    // Records are 80 bytes apart. For n = 2 the record starts at byte 160, so bytes 200-207 and
    // 232-239 of the buffer must still hold the marker.
    const uint32_t at = M()->module1.gameBuffer + 80 * uint32_t(n);
    EXPECT_TRUE(BytesAre(at + 40, 8, kModuleRenderUntouched)) << "bytes 40-47 not written";
    EXPECT_TRUE(BytesAre(at + 72, 8, kModuleRenderUntouched)) << "bytes 72-79 not written";
  }
  EXPECT_TRUE(BytesAre(M()->module1.gameBuffer + 3 * 80, 80, kModuleRenderUntouched)) << "nothing past the last record";
}

TEST_F(Module1PrepareTest, SixtyFourLiveSlotsGiveSixtyFourRecords) {
  // Columns change fastest, so the 64 slots use each of the 16 cells four times. Slot 63 gets
  // column 3 and row (63 / 4) % 4 = 3, which is entry 15.
  for (int i = 0; i < 64; ++i) Live(i, i % 4, (i / 4) % 4);
  game::FxModule1Prepare(A()->module1Buffers, A()->module1Set);
  ASSERT_EQ(GameCount(M()->module1), 64);
  for (int n = 0; n < 64; ++n) EXPECT_EQ(R(n)->owner, 100 + n) << n;
  EXPECT_EQ(ModuleRenderGet(R(63)->cell), Cell(3 + 4 * 3));
}

// --- Module 8 ---------------------------------------------------------------

class Module8RenderTest : public RenderSideTest {
 protected:
  static uint32_t Particles() { return rex::GuestRef<game::Module8ParticleSystem>(A()->module8System)->particles; }
  static rex::GuestRef<game::Module8Particle> P(int i) {
    return rex::GuestRef<game::Module8Particle>(Particles() + 112 * uint32_t(i));
  }
  // The default excluded view, 7, is only a filler for callers that do not care about it. The test
  // that checks the field passes a different view for each particle.
  static void Live(int i, int32_t column, int32_t row, uint32_t excluded = 7) {
    auto p = P(i);
    const float f = float(i);
    Put(p->position, Vec4{f, 1.0f, 2.0f, 1.0f});
    Put(p->colour, Vec4{0.5f, 0.25f, 1.0f, 0.75f});
    p->column = column;
    p->row = row;
    p->size = 3.0f;
    p->rotation = 0.0f;
    p->active = 1;
    p->visible = 1;
    p->excludedView = excluded;
  }
  // Addresses the game half, which the prepare fills. R below addresses the render half, which the
  // update reads. Both look the buffer up on each call, so neither keeps an old pointer across a
  // swap.
  static rex::GuestRef<game::Module8RenderRecord> Written(int n) {
    return rex::GuestRef<game::Module8RenderRecord>(M()->module8.gameBuffer + 80 * uint32_t(n));
  }
  static game::Module8FrameRecord& Frame(int k) { return game::Module8Data()->frames.records[k]; }
  // The render half as the swap leaves it, with `count` records the test
  // writes.
  static uint32_t Records() { return M()->module8.renderBuffer; }
  static rex::GuestRef<game::Module8RenderRecord> R(int n) {
    return rex::GuestRef<game::Module8RenderRecord>(Records() + 80 * uint32_t(n));
  }
  static void SetRenderCount(int32_t count) { rex::Store<int32_t>(M()->module8.renderCountRef, count); }
  // Writes a render record directly, so the update can be tested without particles, a prepare or a
  // swap. y and z are fixed at 2 and 3, and an excluded view of -1 is stored as 0xFFFFFFFF.
  static void Record(int n, float x, float size, float angle, Vec4 colour, int32_t excluded, uint32_t visible,
                     float u = 0.25f, float v = 0.5f) {
    auto r = R(n);
    Put(r->position, Vec4{x, 2.0f, 3.0f, 1.0f});
    Put(r->colour, colour);
    r->size = size;
    r->rotation = angle;
    r->frame.u = u;
    r->frame.v = v;
    r->excludedView = uint32_t(excluded);
    r->visible = visible;
  }
  // Vertices are 36 bytes apart, four to a quad: quad q owns vertices 4q to 4q + 3.
  static rex::GuestRef<game::EffectQuadVertex> V(int k) {
    return rex::GuestRef<game::EffectQuadVertex>(M()->module8.vertexArray + 36 * uint32_t(k));
  }
  static int32_t Count() { return int32_t(uint32_t(M()->module8.vertexCount)); }
  // The corner values and the cell size are loaded from guest memory instead of being repeated
  // here, so the expected quads follow the data the update works from.
  static float L() { return rex::Load<float>(game::module8_quad::CornerLow); }
  static float H() { return rex::Load<float>(game::module8_quad::CornerHigh); }
  // Module 3's cell size also serves module 8: the tests expect frame column 7 at u = 7 x S, and
  // the two sides of a quad to be S apart in the texture.
  static float S() { return rex::Load<float>(game::module3::CellSize); }
};

TEST_F(Module8RenderTest, ActiveParticlesBecomeDenseRecordsWithTheirFrameRecord) {
  // Particles 2, 3 and 1,023 active (1 between them not), frame records
  // 8 x column + row: 9, 63 and 8.
  Live(2, 1, 1, 4);
  Live(3, 7, 7, 5);
  // Particle 1,023 lies 114,576 bytes into the pool. It still has to end up in record 2, directly
  // after particle 3, because records are packed without regard to the gaps between particles.
  Live(1023, 1, 0, 6);
  MarkGameBuffers();
  game::FxModule8Prepare(A()->module8Buffers, A()->module8System);
  ASSERT_EQ(rex::Load<int32_t>(M()->module8.gameCountRef), 3);
  const struct {
    int particle, frame;
    uint32_t excluded;
  } expected[] = {{2, 9, 4}, {3, 63, 5}, {1023, 8, 6}};
  // Frame 63 is column 7, row 7. Its u is checked against the cell size here because the memcmp
  // below only shows that the record matches the table, not that the table is right.
  EXPECT_EQ(float(Frame(63).u), 7 * S());
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    auto r = Written(n);
    EXPECT_EQ(ModuleRenderGet(r->position), ModuleRenderGet(P(expected[n].particle)->position));
    EXPECT_EQ(ModuleRenderGet(r->colour), (Vec4{0.5f, 0.25f, 1.0f, 0.75f}));
    EXPECT_EQ(float(r->size), 3.0f);
    // Compares all 16 bytes of the frame record, including those the test does not name.
    EXPECT_EQ(std::memcmp(&r->frame, &Frame(expected[n].frame), 16), 0);
    EXPECT_EQ(uint32_t(r->excludedView), expected[n].excluded);
    EXPECT_EQ(uint32_t(r->visible), 1u);
    const uint32_t at = M()->module8.gameBuffer + 80 * uint32_t(n);
    EXPECT_TRUE(BytesAre(at + 40, 8, kModuleRenderUntouched));
    EXPECT_TRUE(BytesAre(at + 72, 8, kModuleRenderUntouched));
  }
}

TEST_F(Module8RenderTest, TheViewersOwnAndHiddenRecordsLeaveNoGap) {
  struct Case {
    const char* name;
    int32_t viewer;
    std::vector<float> drawn;  // the centres' x of the quads built, in order
  };
  // Records 0..4: x 0..4; record 1 owned by view 2, record 2 hidden, record
  // 3 owned by -1.
  const Case cases[] = {{"viewer -1", -1, {0, 1, 4}}, {"viewer 2", 2, {0, 3, 4}}, {"viewer 5", 5, {0, 1, 3, 4}}};
  // A record is dropped when its excluded view equals the viewer, and -1 is compared like any
  // other number: viewer -1 loses record 3, viewer 2 loses record 1 and viewer 5 loses neither.
  // Record 2 is hidden from all three.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t owners[5] = {9, 2, 9, -1, 9};
    for (int n = 0; n < 5; ++n) Record(n, float(n), 1.0f, 0.0f, {1, 1, 1, 1}, owners[n], n == 2 ? 0 : 1);
    SetRenderCount(5);
    game::FxModule8Update(c.viewer);
    ASSERT_EQ(Count(), int32_t(4 * c.drawn.size()));
    for (std::size_t q = 0; q < c.drawn.size(); ++q) {
      // All four vertices of a quad carry the same centre. For viewer 2, vertices 4 to 7 must have
      // x = 3, since records 1 and 2 take up no space.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(float(V(int(4 * q) + k)->centre[0]), c.drawn[q]) << q << k;
    }
  }
}

TEST_F(Module8RenderTest, CornersAreTheTableScaledAndTurnedWithTheCellOffsets) {
  struct Case {
    const char* name;
    float angle;
    // Corner k's offset for a size of 2: k runs (L, L), (L, H), (H, H), (H, L).
    std::array<std::array<float, 2>, 4> corners;
  };
  const float l = 2 * L(), h = 2 * H();
  const Case cases[] = {
      {"angle 0", 0.0f, {{{l, l}, {l, h}, {h, h}, {h, l}}}},
      // A quarter turn: (x, y) goes to (-y, x).
      {"a quarter turn", 1.5707963f, {{{-l, l}, {-h, l}, {-h, h}, {-l, h}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record(0, 5.0f, 2.0f, c.angle, {1, 1, 1, 1}, 9, 1);
    SetRenderCount(1);
    game::FxModule8Update(-1);
    ASSERT_EQ(Count(), 4);
    // Texture v runs against the corner's y: corner 0 (L, L) samples (0.25, 0.5 + S) and corner 1
    // (L, H) samples (0.25, 0.5). The same offsets hold for both angles, because the rotation
    // turns the corners and not the texture cell.
    const float du[4] = {0, 0, S(), S()}, dv[4] = {S(), 0, 0, S()};
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(float(V(k)->centre[0]), 5.0f);
      EXPECT_EQ(float(V(k)->centre[1]), 2.0f);
      EXPECT_EQ(float(V(k)->centre[2]), 3.0f);
      // A tolerance is needed here because 1.5707963 only approximates a quarter turn, so the sine
      // and cosine need not come out as exactly 1 and 0.
      EXPECT_NEAR(float(V(k)->corner[0]), c.corners[k][0], 1e-6f);
      EXPECT_NEAR(float(V(k)->corner[1]), c.corners[k][1], 1e-6f);
      // The third component is scaled by the size, 2, like the other two, but the rotation leaves
      // it alone.
      EXPECT_EQ(float(V(k)->corner[2]), 2.0f * rex::Load<float>(game::kEffectDrawZ));
      EXPECT_EQ(float(V(k)->u), 0.25f + du[k]);
      EXPECT_EQ(float(V(k)->v), 0.5f + dv[k]);
    }
  }
}

TEST_F(Module8RenderTest, ColoursPackTheLowBytesOfTheScaledChannels) {
  struct Case {
    Vec4 colour;
    // Channel 3 goes into the top byte, followed by channels 0, 1 and 2. For {1, 0.5, 0, 1} that
    // is FF, FF, 7F (127.5 cut to 127) and 00. An alpha of 0.2 gives 51, or 0x33, on top.
    uint32_t packed;
  };
  // Channel x 255 toward zero, low 8 bits: 256/255 x 255 = 256 -> 0, -1/255
  // -> -1 -> 0xFF.
  const Case cases[] = {{{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
                        {{256.0f / 255.0f, 0.0f, -1.0f / 255.0f, 1.0f}, 0xFF0000FFu},
                        {{0.0f, 0.0f, 0.0f, 0.2f}, 0x33000000u}};
  for (const Case& c : cases) {
    Record(0, 0.0f, 1.0f, 0.0f, c.colour, 9, 1);
    SetRenderCount(1);
    game::FxModule8Update(-1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(uint32_t(V(k)->colour), c.packed) << k;
  }
}

TEST_F(Module8RenderTest, ThousandTwentyFourRecordsFillTheArrayAndMoreStopThere) {
  for (int n = 0; n < 1025; ++n) Record(n, float(n), 1.0f, 0.0f, {1, 1, 1, 1}, 9, 1);
  // 1,024 records need 4,096 vertices, exactly the array's capacity. The last vertex belongs to
  // record 1,023, so a full array must lose nothing.
  SetRenderCount(1024);
  game::FxModule8Update(-1);
  EXPECT_EQ(Count(), 4096);
  EXPECT_EQ(float(V(4095)->centre[0]), 1023.0f);
  // One record more would need 4,100 vertices. The update has to stop at the array's end instead
  // of trusting the count.
  SetRenderCount(1025);
  game::FxModule8Update(-1);
  EXPECT_EQ(Count(), 4096) << "the array holds 1,024 quads";
  // A negative count behaves like an empty buffer: no quads, and the vertex count becomes 0
  // instead of keeping the earlier 4,096.
  SetRenderCount(-3);
  game::FxModule8Update(-1);
  EXPECT_EQ(Count(), 0);
  // Without a vertex array the count stays.
  const uint32_t vertices = M()->module8.vertexArray;
  M()->module8.vertexArray = 0;
  // 12 matches none of the results above, so finding it unchanged shows that the update left
  // before storing a count.
  M()->module8.vertexCount = 12;
  game::FxModule8Update(-1);
  EXPECT_EQ(Count(), 12);
  // The array's address goes back into the module state before TearDown destroys the system.
  M()->module8.vertexArray = vertices;
}

// --- Module 3 ---------------------------------------------------------------

class Module3PrepareTest : public RenderSideTest {
 protected:
  static uint32_t Particles() { return rex::GuestRef<game::Module3ParticlePool>(A()->module3Pool)->particles; }
  static rex::GuestRef<game::Module3Particle> P(int i) {
    return rex::GuestRef<game::Module3Particle>(Particles() + 96 * uint32_t(i));
  }
  static rex::GuestRef<game::Module3RenderRecord> R(int n) {
    return rex::GuestRef<game::Module3RenderRecord>(M()->module3.gameBuffer + 64 * uint32_t(n));
  }
  static game::Module3FrameRecord& Frame(int k) {
    return rex::GuestRef<game::Module3FrameTable>(game::Module3FrameTableAddress())->records[k];
  }
};

TEST_F(Module3PrepareTest, ActiveParticlesBecomeDenseRecordsWithTheirFrameRecord) {
  struct Live {
    int particle;
    int32_t column, row;
    int frame;  // 8 x column + row, the last record past the table's end
  };
  // Frames are numbered 8 x column + row: (4, 2) gives 34 and (12, 7) gives 103. (12, 40) would
  // give 136, past the last record, and is held at 127. A column may exceed 7, so the limit
  // applies to the finished index and not to the column.
  const Live live[] = {{1, 4, 2, 34}, {2, 12, 7, 103}, {700, 12, 40, 127}, {1023, 0, 1, 1}};
  for (const Live& l : live) {
    auto p = P(l.particle);
    Put(p->position, Vec4{float(l.particle), 1.0f, 2.0f, 1.0f});
    // Alpha depends on the particle number, so a colour taken from the wrong particle does not
    // match.
    Put(p->colour, Vec4{0.25f, 0.5f, 0.75f, float(l.particle) / 1024.0f});
    p->frameColumn = l.column;
    p->frameRow = l.row;
    p->size = 0.5f;
    p->stretch = 1.5f + float(l.particle);
    p->inUse = 1;
  }
  MarkGameBuffers();
  game::FxModule3Prepare(A()->module3Buffers, A()->module3Pool);
  ASSERT_EQ(GameCount(M()->module3), 4);
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    auto r = R(n);
    EXPECT_EQ(ModuleRenderGet(r->position), ModuleRenderGet(P(live[n].particle)->position));
    EXPECT_EQ(ModuleRenderGet(r->colour), ModuleRenderGet(P(live[n].particle)->colour));
    EXPECT_EQ(float(r->size), 0.5f);
    EXPECT_EQ(float(r->stretch), 1.5f + float(live[n].particle));
    EXPECT_EQ(std::memcmp(&r->frame, &Frame(live[n].frame), 16), 0);
    // The two vectors, size and stretch fill the first 40 bytes of the 64-byte record and the
    // frame takes 16, which leaves these 8 bytes that the prepare must not touch.
    EXPECT_TRUE(BytesAre(M()->module3.gameBuffer + 64 * uint32_t(n) + 40, 8, kModuleRenderUntouched));
  }
  EXPECT_NE(float(Frame(34).u), float(Frame(103).u)) << "the frames tell the records apart";
}

// --- Module 2 ---------------------------------------------------------------

class Module2RenderTest : public RenderSideTest {
 protected:
  void SetUp() override {
    RenderSideTest::SetUp();
    this->Claim(kPoints, 3 * 64);
    this->Claim(kSlot, 4);
  }
  static constexpr uint32_t kPoints = 0x400F1000;  // centre, second, side of one point
  static constexpr uint32_t kSlot = 0x400F1100;
  static uint32_t Set() { return A()->module2Set; }
  // The group's own buffer record. The module state M()->module2 holds addresses for the staged
  // and current sets as well, and the PrepareB test compares memory reached through both.
  static rex::GuestRef<game::Module2Buffers> O() { return rex::GuestRef<game::Module2Buffers>(A()->module2Buffers); }
  // Trails are reached in two steps, from the set to its list and from the list to its array of
  // 24-byte trails.
  static rex::GuestRef<game::Module2Trail> Trail(int k) {
    const uint32_t list = rex::GuestRef<game::Module2TrailSet>(Set())->list;
    return rex::GuestRef<game::Module2Trail>(rex::GuestRef<game::Module2TrailList>(list)->trails + 24 * uint32_t(k));
  }
  // Trail k gets `n` points at (k, j, 0) with side (0, 0, 1), second floats
  // (j, k, 7) and the word 0xC0000000 + 16k + j; enabled as given.
  static void MakeTrail(int k, int32_t n, bool enabled, float half_width = 0.5f) {
    auto t = Trail(k);
    t->inUse = 1;
    t->pointCount = n;
    t->width = half_width;
    t->nearFlag = enabled ? 1 : 0;
    for (int32_t j = 0; j < n; ++j) {
      // The points go into the array the trail already refers to; only the contents are written
      // here, not the address.
      auto p = rex::GuestRef<game::Module2TrailPoint>(t->points + 64 * uint32_t(j));
      Put(p->centre, Vec4{float(k), float(j), 0.0f, 1.0f});
      Put(p->second, Vec4{float(j), float(k), 7.0f, 0.0f});
      Put(p->side, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
      // The word occupies bytes 60-63 of the 64-byte point. With 16 numbers per trail it
      // identifies trail and point as long as a trail has at most 16 points: trail 4's point 1
      // gets 0xC0000041.
      rex::Store<uint32_t>(t->points + 64 * uint32_t(j) + 60, 0xC0000000u + 16 * uint32_t(k) + uint32_t(j));
    }
  }
  static rex::GuestRef<game::Module2StripVertex> Working(uint32_t v) {
    return rex::GuestRef<game::Module2StripVertex>(O()->gameBuffer + 36 * v);
  }
  static int32_t WorkingCount(int k) { return rex::Load<int32_t>(O()->gameSideBlock + 4 * uint32_t(k)); }
  static float Z() { return rex::Load<float>(game::kEffectDrawZ); }
  static float F() { return rex::Load<float>(game::module2_strip::AcrossFar); }
  static float T() { return rex::Load<float>(game::module2_strip::AlongStep); }
};

TEST_F(Module2RenderTest, TwoPointsGiveAStripOfFourVerticesOnBothEdges) {
  MakeTrail(0, 2, true, 0.5f);
  game::FxModule2Prepare(A()->module2Buffers, Set());
  EXPECT_EQ(WorkingCount(0), 4);
  // Vertex 2j: centre + w x side, across Z; 2j + 1: centre - w x side,
  // across F; both along Z + j x T.
  for (uint32_t v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    // Integer division pairs the vertices: 0 and 1 belong to point 0, 2 and 3 to point 1. Even
    // vertices lie on the plus edge and odd ones on the minus edge.
    const float j = float(v / 2);
    const bool plus = v % 2 == 0;
    auto x = Working(v);
    EXPECT_EQ(float(x->position[0]), 0.0f);
    EXPECT_EQ(float(x->position[1]), j);
    EXPECT_EQ(float(x->position[2]), plus ? 0.5f : -0.5f);
    // The strip vertex carries the point's second floats as raw words, so their bits are
    // reinterpreted rather than converted. A conversion would turn the bit pattern of 1.0 into a
    // huge number.
    EXPECT_EQ(std::bit_cast<float>(uint32_t(x->data[0])), j);
    EXPECT_EQ(std::bit_cast<float>(uint32_t(x->data[2])), 7.0f);
    EXPECT_EQ(uint32_t(x->word), 0xC0000000u + uint32_t(j));
    EXPECT_EQ(float(x->across), plus ? Z() : F());
    EXPECT_EQ(float(x->along), Z() + j * T());
  }
}

TEST_F(Module2RenderTest, StripsArePackedAndShortOrDisabledTrailsLeaveNoGap) {
  struct Case {
    const char* name;
    int32_t points;
    bool enabled;
    int32_t count;
  };
  // Trails 0..4 as the table says, 5..63 free.
  const Case cases[] = {{"3 points", 3, true, 6},
                        {"1 point", 1, true, 0},
                        {"disabled", 5, false, 0},
                        {"no points", 0, true, 0},
                        {"2 points", 2, true, 4}};
  for (int k = 0; k < 5; ++k) MakeTrail(k, cases[k].points, cases[k].enabled);
  // Each count starts at 99, so a 0 for a short, disabled or free trail shows that the prepare
  // writes all 64 entries and not only those with a strip.
  for (int k = 0; k < 64; ++k) rex::Store<int32_t>(O()->gameSideBlock + 4 * uint32_t(k), 99);
  game::FxModule2Prepare(A()->module2Buffers, Set());
  for (int k = 0; k < 5; ++k) EXPECT_EQ(WorkingCount(k), cases[k].count) << cases[k].name;
  for (int k = 5; k < 64; ++k) EXPECT_EQ(WorkingCount(k), 0) << k;
  // Trail 4's strip starts right after trail 0's six vertices.
  EXPECT_EQ(float(Working(6)->position[0]), 4.0f);
  // Vertex 9 is the fourth of trail 4's strip (9 - 6 = 3), so it belongs to that trail's point 1:
  // 16 x 4 + 1 = 65.
  EXPECT_EQ(uint32_t(Working(9)->word), 0xC0000000u + 64 + 1);
}

TEST_F(Module2RenderTest, PrepareBCopiesTheWorkingSetIntoThePendingSetOnly) {
  MakeTrail(3, 2, true);
  game::FxModule2Prepare(A()->module2Buffers, Set());
  auto& s = M()->module2;
  // The staged vertices and the drawn counts are cleared first. Matching staged bytes then come
  // from PrepareB, and a drawn count still at 0 shows that it left that set alone.
  std::memset(rex::GuestToHost(s.stagedRenderBuffer), 0, game::kModule2BufferBytes);
  std::memset(rex::GuestToHost(s.currentRenderSideBlock), 0, 256);
  game::FxModule2PrepareB();
  EXPECT_EQ(std::memcmp(rex::GuestToHost(s.stagedRenderBuffer), rex::GuestToHost(O()->gameBuffer),
                        game::kModule2BufferBytes), 0);
  // Counts are four bytes each, so byte 12 is trail 3's: two points make four vertices.
  EXPECT_EQ(rex::Load<int32_t>(s.stagedSideBlock + 12), 4);
  EXPECT_EQ(rex::Load<int32_t>(s.currentRenderSideBlock + 12), 0) << "the drawn set waits for the swap";
  // Without working buffers nothing is copied.
  rex::Store<int32_t>(s.stagedSideBlock + 12, 0);
  const uint32_t counts = s.gameSideBlock;
  // Taking away the address of the working counts alone must be enough to stop the copy. The
  // staged count was set to 0 just before, so a copy would show as 4.
  s.gameSideBlock = 0;
  game::FxModule2PrepareB();
  EXPECT_EQ(rex::Load<int32_t>(s.stagedSideBlock + 12), 0);
  s.gameSideBlock = counts;
}

// --- Through the device -------------------------------------------------------

class ModuleDrawThroughTest : public RenderSideTestOn<vk8test::GraphicsTest> {
 protected:
  // One claimed area is split by hand into the records below. The trail test also uses 0xA00 to
  // 0xA2F of it for three vectors, between the slots and the registry entry, so new records have
  // to avoid that range.
  static constexpr uint32_t kArea = 0x40200000;
  static constexpr uint32_t kEntry = kArea, kContext = kArea + 0x10, kState = kArea + 0x400;
  static constexpr uint32_t kFrame = kArea + 0x800, kSlots = kArea + 0x900, kRegistryEntry = kArea + 0xB00;
  void SetUp() override {
    RenderSideTestOn<vk8test::GraphicsTest>::SetUp();
    Start();
    PutTextureEntry(kEntry, console::CreateTexture(device(), 8, 8, 1, 0, 0, 0x18280186, 0, 3));
    auto context = Record<game::DrawContext>(kContext);
    context->drawState = kState;
    Record<game::DrawState>(kState);
    // Completes the chain to the draw state: the global word names the context, and the context
    // names kState.
    WriteBE<uint32_t>(game::kCurrentDrawContext, kContext);
    Claim(kFrame, sizeof(game::NodeEffectFrame));
    Claim(kSlots, 16);
    Claim(kRegistryEntry, 8);
    // The texture is reached through two words: BindTexture stores the address of this registry
    // entry for a module, and the entry's first word gives the address of the texture record.
    WriteBE<uint32_t>(kRegistryEntry, kEntry);
  }
  // The module's texture entry as the registry hands it out: its first word
  // the texture record kEntry.
  static void BindTexture(int module) { game::StoreSharedWord(game::EffectTextureEntryAddress(module), kRegistryEntry); }
};

TEST_F(ModuleDrawThroughTest, ANodesStreamIsDrawnAtTheEmittersPoint) {
  BindTexture(8);
  // A node's mode-2 pair at (10, 20, 30), no direction: the stream's
  // particles stay on the emitter's point.
  auto f = rex::GuestRef<game::NodeEffectFrame>(kFrame);
  Put(f->position, Vec4{10.0f, 20.0f, 30.0f, 1.0f});
  Put(f->direction, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
  f->sizeA = 1.0f;
  f->sizeB = 1.0f;
  f->visibility = 1;
  // The owner becomes the view that must not see the stream: the update for view 2 below builds
  // nothing, while the one for view -1 builds everything.
  f->owner = 2;
  f->variant = 1;
  f->countBase = 47;
  game::EmitRandomEffectForNode(kSlots + 4, kFrame);
  ASSERT_NE(rex::Load<uint32_t>(kSlots + 4), 0u);
  for (int frame = 0; frame < 3; ++frame) game::PrepareEffectGroupA(GroupA());
  const int32_t written = rex::Load<int32_t>(M()->module8.gameCountRef);
  // Without this check an empty buffer would pass too, because the loop over the drawn vertices
  // would have nothing to test.
  ASSERT_GT(written, 0);
  // Before the swap the render half is still empty.
  game::FxModule8Update(-1);
  EXPECT_EQ(M()->module8.vertexCount, 0u) << "the records reach the render side only with the swap";
  game::SwapEffectGroupABuffers(GroupA());
  game::FxModule8Update(2);
  EXPECT_EQ(M()->module8.vertexCount, 0u) << "the owner's own view leaves its stream out";
  game::FxModule8Update(-1);
  ASSERT_EQ(int32_t(uint32_t(M()->module8.vertexCount)), 4 * written);
  // The mark is taken right before the draw, so only draws recorded after it are counted.
  const std::size_t mark = Mark();
  game::FxModule8Draw();
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].count, uint32_t(4 * written));
  for (uint32_t v = 0; v < draws[0].count; ++v) {
    SCOPED_TRACE(v);
    // A vertex is 36 bytes: the centre's x, y and z are at bytes 0, 4 and 8, and the corner's x is
    // at 12. The offset is stored apart from the centre, so all vertices must report the emitter's
    // point.
    EXPECT_NEAR(DrawnFloat(draws[0], 36 * v + 0), 10.0f, 1e-4f);
    EXPECT_NEAR(DrawnFloat(draws[0], 36 * v + 4), 20.0f, 1e-4f);
    EXPECT_NEAR(DrawnFloat(draws[0], 36 * v + 8), 30.0f, 1e-4f);
    EXPECT_NE(DrawnFloat(draws[0], 36 * v + 12), 0.0f) << "a corner offset";
  }
}

TEST_F(ModuleDrawThroughTest, ATrailsStripPassesThroughTheThreeSetsToTheDevice) {
  BindTexture(2);
  Claim(kArea + 0xA00, 3 * 16);
  for (uint32_t i = 0; i < 12; ++i) WriteBE<float>(kArea + 0xA00 + 4 * i, 0.0f);
  // The three 16-byte vectors are centre, second and side. Byte 32 + 8 is the side's z, so the
  // strip's width runs along z.
  WriteBE<float>(kArea + 0xA00 + 32 + 8, 1.0f);  // side (0, 0, 1)
  game::StartModule2Trail(A()->module2Set, kSlots, 0.5f, 0.0f, 0.0f, kArea + 0xA00, kArea + 0xA10, kArea + 0xA20);
  WriteBE<float>(kArea + 0xA00 + 4, 1.0f);  // the second point one up
  game::AddModule2TrailPoint(A()->module2Set, kSlots, kArea + 0xA00, kArea + 0xA10, kArea + 0xA20, 0.0f);
  ASSERT_NE(rex::Load<uint32_t>(kSlots), 0u);
  // The slot holds the guest address of the trail and not an index, so it can be used as a
  // reference once it is known not to be zero.
  auto trail = rex::GuestRef<game::Module2Trail>(rex::Load<uint32_t>(kSlots));
  ASSERT_EQ(trail->pointCount, 2);
  // The prepare gives a trail with this flag at 0 no vertices. The test skips the group's near
  // test, so it sets the flag by hand.
  trail->nearFlag = 1;
  // Prepare and PrepareB, without the near test of the whole group.
  game::FxModule2Prepare(A()->module2Buffers, A()->module2Set);
  game::FxModule2PrepareB();
  std::size_t mark = Mark();
  game::FxModule2Draw();
  EXPECT_TRUE(RecordedSince<rg::ImmediateDraw>(mark).empty()) << "pending, not drawn before the swap";
  // The swap moves the strip from the staged set to the one that is drawn. The same draw call that
  // recorded nothing above now has four vertices.
  game::SwapEffectGroupABuffers(GroupA());
  mark = Mark();
  game::FxModule2Draw();
  const auto draws = RecordedSince<rg::ImmediateDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].count, 4u);
  // Each point gives two vertices at its own y, offset by plus and then minus 0.5 along the side
  // vector: (y, z) runs (0, 0.5), (0, -0.5), (1, 0.5), (1, -0.5).
  const float z[4] = {0.5f, -0.5f, 0.5f, -0.5f}, y[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_EQ(DrawnFloat(draws[0], 36 * v + 4), y[v]) << v;
    EXPECT_EQ(DrawnFloat(draws[0], 36 * v + 8), z[v]) << v;
  }
}

}  // namespace
