// Draw objects: built from geometry blocks (index and vertex sets, part
// table, materials), drawn part by part, culled by sphere, released.
#include <cmath>
#include <numbers>

#include "game/graphics_device/default_state.h"
#include "game/graphics_device/device_objects.h"
#include "game/render_handlers/cull_view.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/index_vertex_sets.h"
#include "game/render_handlers/materials.h"
#include "game/render_handlers/render_objects.h"
#include "geometry_blocks.h"
#include "mesh_test.h"

namespace {

using rex::graphics::DeclarationBind;
using rex::graphics::IndexBind;
using rex::graphics::IndexedDraw;
using rex::graphics::StreamBind;
using vk8test::GeometryBlock;
using vk8test::SampleGeometryBlock;

// Turns sample geometry blocks into draw objects and checks the tables and buffers they get, the
// device calls a part makes, and what release frees. The object hangs from a holder word in guest
// memory: creation fills it, the draw and load calls read through it, and release empties it.
// Drawing is judged by the frame record, where an unchanged mark means that nothing reached the
// device. Count conversion, vertex strides and sphere culling are also tested directly, with small
// hand-computed cases.
constexpr uint32_t kHolder = 0x40030000;

// Build clears the holder word before creating, so an object still in it would be lost. A test
// that builds more than once therefore calls ReleaseDrawObject between builds.
class DrawObjectTest : public vk8test::MeshTest {
 protected:
  // A draw object built from the block into kHolder; returns the object.
  uint32_t Build(const std::vector<uint8_t>& bytes) {
    block_ = Place(bytes);
    WriteBE<uint32_t>(kHolder, 0);
    game::CreateDrawObject(kHolder, block_, 1);
    return Word(kHolder);
  }
  rex::GuestRef<game::DrawObject> Object(uint32_t o) { return rex::GuestRef<game::DrawObject>(o); }
  // The bytes of a buffer.
  std::vector<uint8_t> BufferBytes(uint32_t buffer) {
    // The bytes are copied exactly as they lie in guest memory, high byte first, so expected
    // values are written in big-endian order.
    const auto b = rex::GuestRef<console::BufferRecord>(buffer);
    const uint8_t* p = rex::GuestToHost(b->DataAddress);
    return {p, p + uint32_t(b->Length)};
  }
  uint32_t block_ = 0;
};

TEST_F(DrawObjectTest, ABlockInEitherOrderBuildsItsSetsAndPartTable) {
  const GeometryBlock g = SampleGeometryBlock();
  // Looked up before any build, so the later comparison shows that a vertex set uses the very same
  // declaration as a direct lookup by format.
  const uint32_t declaration = game::GetFormatDeclaration(0x00100001);
  ASSERT_NE(declaration, 0u);
  // The same expectations hold for both byte orders, so loading must convert a reversed block
  // completely: header, tables, indices and vertex data.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "native");
    const uint32_t o = Build(g.Bytes(reversed));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(Object(o)->flag, 1);
    const auto table = rex::GuestRef<game::DrawPartTable>(Object(o)->partTable);
    ASSERT_EQ(uint32_t(table->count), 3u);
    EXPECT_EQ(game::LoadIndirectWord(kHolder), 3u);
    // Type 4 is kept as it is, while an empty part and a part of type 5 are both stored as
    // 0x7FFFFFFF, the type that yields no primitives.
    EXPECT_EQ(Word(table->primitiveTypes), 4u);
    EXPECT_EQ(Word(table->primitiveTypes + 4), 0x7FFFFFFFu);  // empty part
    EXPECT_EQ(Word(table->primitiveTypes + 8), 0x7FFFFFFFu);  // type 5
    EXPECT_EQ(Word(table->materials + 4), 0u);
    EXPECT_EQ(GetFloats<4>(table->centres), (std::array<float, 4>{1, 2, 3, 1}));
    EXPECT_EQ(ReadBE<float>(table->radii), 4.0f);
    const auto range = rex::GuestRef<game::DrawPartRange>(table->ranges);
    EXPECT_EQ(uint16_t(range->rangeCount), 2);
    const auto material = rex::GuestRef<game::MeshMaterial>(Word(table->materials));
    EXPECT_EQ(uint32_t(material->MaterialKind), 3u);
    EXPECT_EQ(uint32_t(material->textureCount), 1u);
    EXPECT_EQ(Word(material->params + 4), 0x40000000u);

    // Index lists: buffers of the indices; counts turned into primitive
    // counts once, by the parts over them (list 2 by type 0x7FFFFFFF).
    const auto indices = rex::GuestRef<game::IndexSet>(Object(o)->indexSet);
    ASSERT_EQ(uint32_t(indices->count), 3u);
    EXPECT_EQ(uint32_t(indices->flags), 1u);
    // List 0 has six indices of type 4, so 6 / 3 gives 2 primitives; list 1 has three and gives 1.
    EXPECT_EQ(Word(indices->counts), 2u);
    EXPECT_EQ(Word(indices->counts + 4), 1u);
    EXPECT_EQ(Word(indices->counts + 8), 0u);
    // Indices take two bytes each, so these six bytes are the indices 2, 1, 0.
    EXPECT_EQ(BufferBytes(Word(indices->buffers + 4)), (std::vector<uint8_t>{0, 2, 0, 1, 0, 0}));

    // Streams: a buffer of count x stride bytes in big-endian order.
    const auto vertices = rex::GuestRef<game::VertexSet>(Object(o)->vertexSet);
    ASSERT_EQ(uint32_t(vertices->count), 3u);
    EXPECT_EQ(Word(vertices->strides + 8), 20u);
    EXPECT_EQ(Word(vertices->vertexCounts + 8), 3u);
    EXPECT_EQ(Word(vertices->declarations + 8), declaration);
    const auto data = BufferBytes(Word(vertices->buffers + 4));
    // Three vertices of 20 bytes make 60. The four bytes checked next do not read the same
    // backwards, so a missing or doubled swap would be caught.
    ASSERT_EQ(data.size(), 60u);
    EXPECT_EQ((std::vector<uint8_t>(data.begin() + 4, data.begin() + 8)), (std::vector<uint8_t>{0x3F, 0x80, 0x01, 0x01}));
    game::ReleaseDrawObject(kHolder);
  }
}

TEST_F(DrawObjectTest, ReleaseLeavesNoLiveBuffersAndAnEmptyHolder) {
  const std::size_t before = console::LiveResources().size();
  Build(SampleGeometryBlock().Bytes());
  // One live resource for each of the three index lists and three vertex streams; release has to
  // give back all six.
  EXPECT_EQ(console::LiveResources().size(), before + 6);
  game::ReleaseDrawObject(kHolder);
  EXPECT_EQ(Word(kHolder), 0u);
  EXPECT_EQ(console::LiveResources().size(), before);
  game::ReleaseDrawObject(kHolder);  // an empty holder
  EXPECT_EQ(Word(kHolder), 0u);
}

TEST_F(DrawObjectTest, AnythingButAFittingBlockGivesAnEmptyObjectThatDrawsNothing) {
  const GeometryBlock g = SampleGeometryBlock();
  auto cut = g.Bytes();
  cut.resize(g.index_section + 8 + 24 + 2);  // into the first index list
  auto other = SampleGeometryBlock().Bytes();
  // A changed first byte makes the block unrecognisable although its length is still right.
  other[0] = 'X';
  for (const auto& bytes : {cut, other}) {
    const uint32_t o = Build(bytes);
    // Creation still yields an object, with its three set pointers null, so the holder must be
    // released here as well.
    ASSERT_NE(o, 0u);
    EXPECT_EQ(uint32_t(Object(o)->partTable), 0u);
    EXPECT_EQ(uint32_t(Object(o)->vertexSet), 0u);
    EXPECT_EQ(uint32_t(Object(o)->indexSet), 0u);
    EXPECT_EQ(game::LoadIndirectWord(kHolder), 0u);
    // The mark is the current end of the frame record; if it has not moved after the call, not
    // even a state was set.
    const std::size_t mark = Mark();
    game::DrawObjectPartAt(kHolder, 0);
    EXPECT_EQ(Mark(), mark);
    game::ReleaseDrawObject(kHolder);
  }
}

TEST_F(DrawObjectTest, APartDrawsEachRangeBetweenItsMaterialAndItsRestore) {
  const uint32_t o = Build(SampleGeometryBlock().Bytes());
  const auto vertices = rex::GuestRef<game::VertexSet>(Object(o)->vertexSet);
  const auto indices = rex::GuestRef<game::IndexSet>(Object(o)->indexSet);
  std::size_t mark = Mark();
  game::DrawObjectPart(o, 0);
  const auto declarations = RecordedSince<DeclarationBind>(mark);
  ASSERT_EQ(declarations.size(), 1u);  // both ranges share one declaration
  EXPECT_EQ(declarations[0].declaration, Word(vertices->declarations));
  const auto streams = RecordedSince<StreamBind>(mark);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1].buffer, Word(vertices->buffers + 4));
  EXPECT_EQ(streams[1].stride, 20u);
  const auto bound = RecordedSince<IndexBind>(mark);
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].buffer, Word(indices->buffers));
  const auto draws = RecordedSince<IndexedDraw>(mark);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitive, 4u);
  // The set stores primitive counts, but the draw reports indices again: 2 triangles x 3 is 6, and
  // 1 x 3 is 3.
  EXPECT_EQ(draws[0].index_count, 6u);
  EXPECT_EQ(draws[1].index_count, 3u);
  // The material's cull, depth-compare and blend-source states, then their
  // base values after the draws.
  const auto states = StatesSince(mark);
  const std::vector<std::pair<uint32_t, uint32_t>> set = {{14, 2}, {11, 4}, {18, 0x7FFFFFFF}};
  // Three states set and three restored are the least that is expected. The check also keeps the
  // iterator arithmetic below inside the vector.
  ASSERT_GE(states.size(), 6u);
  EXPECT_EQ(std::vector(states.begin(), states.begin() + 3), set);
  // Render states come back before the sampler state (sampler 0's LOD bias).
  const auto restored = std::vector(states.end() - 4, states.end() - 1);
  EXPECT_EQ(states.back().first, SamplerStateKey(0, 7));
  EXPECT_EQ(restored[0].first, 14u);
  // Saved render states are addressed by byte offset, and 0x38 is 4 x 14, so this is the base
  // value of state 14.
  EXPECT_EQ(restored[0].second, game::GetSavedRenderState(0x38));
  EXPECT_EQ(restored[2].first, 18u);

  // An empty part, a part past the table: nothing at all.
  for (uint32_t n : {1u, 3u, 0xFFFFFFFFu}) {
    mark = Mark();
    game::DrawObjectPart(o, n);
    EXPECT_EQ(Mark(), mark) << n;
  }
  game::ReleaseDrawObject(kHolder);
}

TEST_F(DrawObjectTest, ARangeOutsideItsSetsStopsTheDrawsButNotTheRestore) {
  GeometryBlock g = SampleGeometryBlock();
  // The vertex set has three streams, so slot 7 lies outside it.
  g.parts[2].first_vertex_slot = 7;
  const uint32_t o = Build(g.Bytes());
  const std::size_t mark = Mark();
  game::DrawObjectPart(o, 2);
  EXPECT_TRUE(RecordedSince<IndexedDraw>(mark).empty());
  // Material 1's (10, 3) is the device's state 20; it is set and restored.
  const auto states = StatesSince(mark);
  // Exactly one set and one restore: the material is applied before the range is found to be bad,
  // so its state must still be put back or it would leak into later draws.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0], (std::pair<uint32_t, uint32_t>{20, 3}));
  EXPECT_EQ(states[1].first, 20u);
  game::ReleaseDrawObject(kHolder);
}

TEST_F(DrawObjectTest, AnAbsentStreamHasNoBufferDeclarationOrStride) {
  // A relocated vertex section: stream 0 absent, stream 1 present.
  const uint32_t section = console::malloc(8 + 24 + 40), set = 0x40041000;
  WriteBE<uint32_t>(section, 1);  // relocated
  WriteBE<uint32_t>(section + 4, 2);
  // A record is data address, format, vertex count. Stream 0 has a format and a count of 5 but a
  // null address, and the address decides: all its entries in the set end up 0.
  const uint32_t records[6] = {0, 0x00100001, 5, section + 32, 0x00100001, 2};
  for (uint32_t i = 0; i < 6; ++i) WriteBE<uint32_t>(section + 8 + 4 * i, records[i]);
  const auto s = Record<game::VertexSet>(set);
  game::BuildVertexSet(set, section);
  ASSERT_EQ(uint32_t(s->count), 2u);
  EXPECT_EQ(Word(s->buffers), 0u);
  EXPECT_EQ(Word(s->declarations), 0u);
  EXPECT_EQ(Word(s->strides), 0u);
  EXPECT_EQ(Word(s->vertexCounts), 0u);
  EXPECT_NE(Word(s->buffers + 4), 0u);
  EXPECT_EQ(Word(s->strides + 4), 20u);
  // This set was built directly and belongs to no draw object, so it is torn down by itself and
  // not through ReleaseDrawObject.
  game::DestroyDrawTextureSet(set);
}

TEST_F(DrawObjectTest, MaterialFlagsFollowTheModesWhileTheObjectIsEnabled) {
  const uint32_t o = Build(SampleGeometryBlock().Bytes());
  const auto table = rex::GuestRef<game::DrawPartTable>(Object(o)->partTable);
  // Entry 2 of the material table, the material of part 2.
  const auto material = rex::GuestRef<game::MeshMaterial>(Word(table->materials + 8));
  auto flags = [&] { return std::pair<int, int>{material->alphaRefOverride, material->blendFlag}; };
  // Mode 0 raises the alpha override and lowers blending, mode 1 does the reverse, and mode 2
  // lowers both.
  game::SetDrawItemFlags(o, 0);
  EXPECT_EQ(flags(), (std::pair{1, 0}));
  game::SetDrawItemFlags(o, 1);
  EXPECT_EQ(flags(), (std::pair{0, 1}));
  // A mode with no meaning here leaves both flags alone, so the values of mode 1 are still seen.
  game::SetDrawItemFlags(o, 7);
  EXPECT_EQ(flags(), (std::pair{0, 1}));
  game::SetDrawItemFlags(o, 2);
  EXPECT_EQ(flags(), (std::pair{0, 0}));
  // With the object disabled the call must change nothing. Mode 2 has just cleared both flags, so
  // if mode 0 took effect it would show as (1, 0).
  Object(o)->flag = 0;
  game::SetDrawItemFlags(o, 0);
  EXPECT_EQ(flags(), (std::pair{0, 0}));
  game::ReleaseDrawObject(kHolder);
}

TEST_F(DrawObjectTest, CountsBecomePrimitiveCountsOnceForEverySetOverThem) {
  struct Case {
    uint32_t primitive, count, primitives;
  };
  // With n vertices, type 1 gives n, type 2 n / 2, type 3 n - 1, types 4 and 8 n / 3, types 5 and
  // 6 n - 2, and type 13 n / 4, rounded down: 9 / 4 is 2. Other types give 0.
  for (const Case c : {Case{1, 7, 7}, {2, 7, 3}, {3, 7, 6}, {4, 7, 2}, {5, 7, 5}, {6, 7, 5}, {8, 9, 3}, {13, 9, 2},
                       {7, 9, 0}, {0x7FFFFFFF, 9, 0},
                       // Strips and fans too short for one primitive have none.
                       {3, 1, 0}, {3, 0, 0}, {5, 2, 0}, {5, 1, 0}, {6, 1, 0}, {6, 0, 0}}) {
    EXPECT_EQ(game::PrimitiveCountFromVertexCount(0, c.count, c.primitive), c.primitives) << c.primitive;
  }
  const uint32_t set = 0x40040000, counts = 0x40040100;
  auto s = Record<game::IndexSet>(set);
  s->count = 3;
  s->counts = counts;
  s->flags = 0;
  for (uint32_t i = 0; i < 3; ++i) WriteBE<uint32_t>(counts + 4 * i, std::array<uint32_t, 3>{6, 12, 9}[i]);
  // Asks for five slots from slot 1, but the set has three, so slots 1 and 2 are converted: 12 / 3
  // is 4 and 9 / 3 is 3. Slot 0 lies before the range and keeps its 6.
  game::ConvertCountsToPrimitives(set, 1, 5, 4);  // slots past the set are left alone
  EXPECT_EQ(Word(counts), 6u);
  EXPECT_EQ(Word(counts + 4), 4u);
  EXPECT_EQ(Word(counts + 8), 3u);
  // The flag marks the set as converted already; without that guard slot 0 would become 6 / 3 = 2.
  s->flags = 1;
  game::ConvertCountsToPrimitives(set, 0, 3, 4);
  EXPECT_EQ(Word(counts), 6u);
}

TEST_F(DrawObjectTest, PartsSharingIndexSlotsConvertEachSlotOnce) {
  // Two strip parts over list 0 (five indices, three triangles); a third
  // part over list 1, a strip of one index.
  GeometryBlock g = SampleGeometryBlock();
  g.parts.resize(3);
  // Every part goes back to the defaults, which leaves parts 0 and 1 on the same index slot.
  for (auto& part : g.parts) part = vk8test::GeometryPart{};
  g.parts[0].primitive = g.parts[1].primitive = g.parts[2].primitive = 6;
  g.parts[2].first_index_slot = 1;
  g.index_lists = {{0, 1, 2, 1, 0}, {2}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "native");
    const uint32_t o = Build(g.Bytes(reversed));
    ASSERT_NE(o, 0u);
    const auto set = rex::GuestRef<game::IndexSet>(Object(o)->indexSet);
    ASSERT_EQ(uint32_t(set->count), 2u);
    // Five strip indices give 5 - 2 = 3. Converting again for the second part would take 3 as an
    // index count and leave 1.
    EXPECT_EQ(Word(set->counts), 3u) << "converted once, not 3 then 1";
    // One index is too few for a strip, and an unsigned 1 - 2 would become 0xFFFFFFFF.
    EXPECT_EQ(Word(set->counts + 4), 0u) << "not wrapped";
    EXPECT_EQ(uint32_t(set->flags) & game::kIndexSetConverted, game::kIndexSetConverted);
    game::ReleaseDrawObject(kHolder);
  }
}

TEST_F(DrawObjectTest, TheVertexStrideSumsTheFieldsOfTheFormat) {
  struct Case {
    uint32_t format, stride;
  };
  // Strides add up field by field: 0x00100001 is 12 bytes for its low field plus 8 for the upper
  // one. A field may span several bits and is read as a value, not bit by bit: 0x200 gives 12 and
  // 0x400 gives 4, but 0x600 gives 0 and not 16.
  for (const Case c : {Case{0, 0}, {0x00100001, 20}, {0x1, 12}, {0x2, 0}, {0x8, 4}, {0x40, 4}, {0x200, 12},
                       {0x400, 4}, {0x600, 0}, {0x2000, 4}, {0x8000, 4}, {0x40000, 4}, {0x80000, 0},
                       {0x200000, 4}, {0x800000, 8}, {0x1000000, 4}, {0x4000000, 12}, {0x20000000, 12},
                       {0x40000000, 0}, {0x24249249, 80}}) {
    EXPECT_EQ(game::VertexStride(c.format), c.stride) << std::hex << c.format;
  }
  EXPECT_EQ(game::GetFormatDeclaration(0x00100001),
            game::LookupVertexDeclaration(globals()->VertexDeclarations, 3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0));
}

// The cull view of a camera at the origin looking down -z with a 90-degree
// view (tan of the half field of view 1, aspect 1): the side planes are
// the 45-degree diagonals.
class CullViewTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    // The view angle and aspect must be in the state before SetupCullView, which derives the
    // planes from them.
    State()->P0 = float(std::numbers::pi / 2);
    State()->P1 = 1.0f;
    game::SetupCullView();
  }
  uint8_t Cull(float x, float y, float z, float radius) {
    // The fourth component is 1 so that the translation of the model matrix applies to the centre.
    PutFloats(kCentre, {x, y, z, 1.0f});
    return game::CullPartSphere(kCentre, radius);
  }
  static constexpr uint32_t kCentre = 0x40050000;
};

TEST_F(CullViewTest, ASphereIsCulledOnlyWhenItLiesWhollyBeyondASidePlane) {
  const auto planes = rex::GuestRef<game::CullView>(game::kCullView);
  // Plane A's distance is (x - z) / sqrt(2), positive inside. For the centre (-14, 0, -10) that is
  // about -2.83, so radius 1 lies wholly outside and is culled, while radius 3 still reaches
  // across and is kept. Plane B mirrors this for positive x.
  EXPECT_NEAR(planes->planeA[0], std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(planes->planeA[2], -std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(planes->planeB[0], -std::sqrt(0.5f), 1e-5f);
  struct Case {
    float x, y, z, radius;
    uint8_t culled;
  };
  for (const Case c : {Case{0, 0, -10, 1, 0}, {-9, 5, -10, 1, 0}, {9, -5, -10, 1, 0}, {-14, 0, -10, 1, 1},
                       {14, 0, -10, 1, 1}, {-14, 0, -10, 3, 0},
                       // On both planes (the eye): touching is kept, just beyond is not.
                       {0, 0, 0, 0, 0}, {-1e-3f, 0, 0, 0, 1}, {1e-3f, 0, 0, 0, 1}, {0, 0, 0.5f, 1, 0}}) {
    EXPECT_EQ(Cull(c.x, c.y, c.z, c.radius), c.culled) << c.x << " " << c.z << " r " << c.radius;
  }
  // The part's model matrix moves the centre first.
  WriteBE<float>(kState + 48, 20.0f);  // x translation
  // The centre moves to x = 20 at z = -10, about 7.07 beyond the right plane, far more than the
  // radius of 1.
  EXPECT_EQ(Cull(0, 0, -10, 1), 1);
}

TEST_F(DrawObjectTest, CulledPartsAreSkippedBeforeTheirMaterialWhileTheDrawModeIsSet) {
  // This test uses the plain mesh fixture, so it sets up the cull camera itself.
  State()->P0 = float(std::numbers::pi / 2);
  State()->P1 = 1.0f;
  game::SetupCullView();
  const uint32_t o = Build(SampleGeometryBlock().Bytes());  // part 0 at (1, 2, 3), radius 4
  WriteBE<uint8_t>(game::kMeshDrawMode, 1);
  WriteBE<float>(kState + 48, 40.0f);  // moved far to the right
  std::size_t mark = Mark();
  game::DrawObjectPart(o, 0);
  // Culling comes before the material, so not even a state change is recorded.
  EXPECT_EQ(Mark(), mark);
  WriteBE<float>(kState + 48, 0.0f);
  // Back at (1, 2, 3) the centre is outside both planes by at most about 2.83, less than its
  // radius of 4, so both ranges are drawn.
  game::DrawObjectPart(o, 0);
  EXPECT_EQ(RecordedSince<IndexedDraw>(mark).size(), 2u);
  mark = Mark();
  // With the mode off the sphere test is skipped, and the part draws even from the place where it
  // was culled before.
  WriteBE<uint8_t>(game::kMeshDrawMode, 0);
  WriteBE<float>(kState + 48, 40.0f);
  game::DrawObjectPart(o, 0);
  EXPECT_EQ(RecordedSince<IndexedDraw>(mark).size(), 2u);
  game::ReleaseDrawObject(kHolder);
}

}  // namespace
