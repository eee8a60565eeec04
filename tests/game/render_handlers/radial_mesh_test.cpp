// Radial meshes: vertices on the outer ellipse told apart by their ring
// words, the quads with their centre triangles and wrap, the draw, and the
// counts that are refused.
#include <cmath>
#include <vector>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/render_handlers/draw_list_nodes.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/render_constants.h"
#include "mesh_test.h"

namespace {

// Exercises the building, drawing and release of radial meshes and the release of draw-list nodes,
// on the recording device of the mesh fixture. A fake guest routine stands in for the callback
// that supplies a word for each vertex: it logs the fraction it is given and returns a word
// numbered by call, so a test can tie a vertex to the call that made it. Buffers are then read
// back from guest memory, draws from the record, and releases from the list of live resources. The
// fixture's log of fractions grows until a test clears it.
class RadialMeshTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // routine would be registered on a half-built fixture.
    if (HasFatalFailure()) return;
    // The fraction arrives in f1, the first float argument, and the word goes back in r3. The
    // number is taken after the push, so the first call returns 0xAB000000 and the third
    // 0xAB000002.
    callback_ = routines_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      fractions_.push_back(float(ctx.f1.f64));
      ctx.r3.u64 = 0xAB000000u + uint32_t(fractions_.size() - 1);
    });
  }
  rex::GuestRef<game::RadialMesh> Mesh(uint32_t mesh) { return rex::GuestRef<game::RadialMesh>(mesh); }
  uint32_t Data(uint32_t buffer) { return rex::GuestRef<console::BufferRecord>(buffer)->DataAddress; }
  uint32_t Length(uint32_t buffer) { return rex::GuestRef<console::BufferRecord>(buffer)->Length; }

  vk8test::FakeRoutines routines_;
  uint32_t callback_ = 0;
  std::vector<float> fractions_;
};

TEST_F(RadialMeshTest, EightRingsOfThirtyTwoSpokesLieOnTheEllipseAndWrapAroundTheCentre) {
  const uint32_t mesh = game::CreateRadialMesh(8, 32, callback_, 2.0f, 1.0f);
  ASSERT_NE(mesh, 0u);
  const auto m = Mesh(mesh);
  // 8 rings x 32 spokes = 256 vertices and one shared centre, which comes last, at index 256.
  EXPECT_EQ(uint32_t(m->vertexCount), 257u);
  EXPECT_EQ(uint32_t(m->quadCount), 256u);
  ASSERT_EQ(Length(m->vertexBuffer), 257u * 16);
  ASSERT_EQ(Length(m->indexBuffer), 1024u * 2);
  const uint32_t v = Data(m->vertexBuffer), ix = Data(m->indexBuffer);
  const float depth = ReadBE<float>(game::MeshDepth), turn = ReadBE<float>(game::FullTurn);
  // One call for each vertex; checked fatally because the loops below index the log by vertex
  // number.
  ASSERT_EQ(fractions_.size(), 257u);
  for (uint32_t s = 0; s < 32; ++s) {
    // The angle is computed in float and only then widened for cos and sin, whose result is
    // rounded back to float. The comparisons below are exact, so another order of rounding could
    // fail them.
    const float theta = float(s) * turn / 32.0f;
    for (uint32_t k = 1; k <= 8; ++k) {
      SCOPED_TRACE(testing::Message() << "spoke " << s << " ring " << k);
      // Vertices run ring by ring within a spoke: spoke 2, ring 3 is 2 * 8 + 3 - 1 = 18. The
      // position depends on the spoke alone, so the eight vertices of a spoke differ only in their
      // last word.
      const uint32_t n = s * 8 + k - 1, at = v + 16 * n;
      EXPECT_EQ(ReadBE<float>(at), float(2.0 * std::cos(double(theta))));
      EXPECT_EQ(ReadBE<float>(at + 4), float(1.0 * std::sin(double(theta))));
      EXPECT_EQ(ReadBE<float>(at + 8), depth);
      EXPECT_EQ(Word(at + 12), 0xAB000000u + n);  // the callback's word, in call order
      // The fraction is the square root of the ring's share: ring 2 of 8 gives 0.5, ring 8 gives
      // 1.
      EXPECT_EQ(fractions_[n], std::sqrt(float(k) / 8.0f));
    }
  }
  const uint32_t centre = v + 16 * 256;
  EXPECT_EQ(ReadBE<float>(centre), 0.0f);
  EXPECT_EQ(ReadBE<float>(centre + 4), 0.0f);
  EXPECT_EQ(ReadBE<float>(centre + 8), depth);
  EXPECT_EQ(fractions_[256], 0.0f);
  auto quad = [&](uint32_t q) {
    std::vector<uint32_t> idx;
    for (uint32_t i = 0; i < 4; ++i) idx.push_back(ReadBE<uint16_t>(ix + 8 * q + 2 * i));
    return idx;
  };
  for (uint32_t s = 0; s < 32; ++s) {
    const uint32_t n = (s + 1) % 32;
    // The innermost quad of a spoke names the centre twice, which folds it into a triangle. The
    // modulo above joins spoke 31 back to spoke 0.
    EXPECT_EQ(quad(8 * s), (std::vector<uint32_t>{8 * s, 256, 256, 8 * n})) << s;
    EXPECT_EQ(quad(8 * s + 2), (std::vector<uint32_t>{8 * s + 2, 8 * s + 1, 8 * n + 1, 8 * n + 2})) << s;
  }
  // The last quad shows the wrap on the outer ring: spoke 31 holds vertices 248 to 255, and its
  // neighbour is spoke 0, hence 6 and 7.
  EXPECT_EQ(quad(255), (std::vector<uint32_t>{255, 254, 6, 7}));

  const std::size_t mark = Mark();
  game::DrawRadialMesh(mesh);
  const auto streams = RecordedSince<rex::graphics::StreamBind>(mark);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].buffer, uint32_t(m->vertexBuffer));
  EXPECT_EQ(streams[0].stride, 16u);
  const auto draws = RecordedSince<rex::graphics::IndexedDraw>(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive, 13u);
  EXPECT_EQ(draws[0].index_count, 1024u);

  // Both handles are copied out first, since the mesh's own words can't be relied on after its
  // release.
  const uint32_t vb = m->vertexBuffer, ib = m->indexBuffer;
  game::ReleaseRadialMesh(mesh);
  EXPECT_FALSE(Live(vb));
  EXPECT_FALSE(Live(ib));
}

TEST_F(RadialMeshTest, WithoutRingsOrSpokesOnlyTheCentreIsWritten) {
  for (auto [rings, spokes] : {std::pair{0, 32}, {8, 0}}) {
    SCOPED_TRACE(testing::Message() << rings << " x " << spokes);
    // Both cases share one fixture; without this the second would find two zeros in the log.
    fractions_.clear();
    vk8test::LogCapture log;
    const uint32_t mesh = game::CreateRadialMesh(rings, spokes, callback_, 2.0f, 1.0f);
    const auto m = Mesh(mesh);
    EXPECT_EQ(uint32_t(m->vertexCount), 1u);
    EXPECT_EQ(uint32_t(m->quadCount), 0u);
    ASSERT_NE(uint32_t(m->vertexBuffer), 0u);
    // An empty index buffer is asked for; this device refuses it, and the
    // mesh then has none.
    EXPECT_TRUE(log.Contains("CreateIndexBuffer: no memory for 0 bytes of data"));
    EXPECT_EQ(uint32_t(m->indexBuffer), 0u);
    EXPECT_EQ(fractions_, std::vector<float>{0.0f});
    EXPECT_EQ(ReadBE<float>(Data(m->vertexBuffer) + 8), ReadBE<float>(game::MeshDepth));
    const uint32_t vb = m->vertexBuffer;
    game::ReleaseRadialMesh(mesh);
    EXPECT_FALSE(Live(vb));
  }
}

TEST_F(RadialMeshTest, CountsThatSixteenBitIndicesCannotReachOrNegativeCountsBuildNoBuffers) {
  // 256 x 256 and 65536 x 1 both make 65536 ring vertices, which puts the centre at index 65536,
  // one past what 16 bits hold.
  for (auto [rings, spokes] : {std::pair{256, 256}, {-1, 32}, {8, -2}, {65536, 1}}) {
    SCOPED_TRACE(testing::Message() << rings << " x " << spokes);
    const auto live = console::LiveResources().size();
    vk8test::LogCapture log;
    const uint32_t mesh = game::CreateRadialMesh(rings, spokes, callback_, 2.0f, 1.0f);
    // A refused count still yields a mesh record that can be read, drawn and released; it just has
    // no buffers.
    const auto m = Mesh(mesh);
    EXPECT_EQ(uint32_t(m->vertexBuffer), 0u);
    EXPECT_EQ(uint32_t(m->indexBuffer), 0u);
    EXPECT_EQ(console::LiveResources().size(), live);
    EXPECT_TRUE(fractions_.empty());
    EXPECT_TRUE(log.Contains("not built"));
    const std::size_t mark = Mark();
    game::DrawRadialMesh(mesh);
    // An unchanged mark means the draw added nothing to the record.
    EXPECT_EQ(Mark(), mark);
    game::ReleaseRadialMesh(mesh);
  }
}

}  // namespace

namespace {

// Draw-list node release: the index buffer first, then the vertex buffer,
// each only when the node has one; both words cleared, the node freed.
TEST_F(RadialMeshTest, ReleasingANodeReleasesTheBuffersItHasAndFreesIt) {
  struct Case {
    bool vertices, indices;
  };
  for (const Case c : {Case{true, true}, {false, true}, {true, false}, {false, false}}) {
    SCOPED_TRACE(testing::Message() << "vertex buffer " << c.vertices << ", index buffer " << c.indices);
    // A buffer of each kind that no node holds, which must stay.
    const uint32_t other_vb = console::CreateVertexBuffer(device(), 64, 0, 0);
    const uint32_t other_ib = console::CreateIndexBuffer(device(), 64, 0, 0);
    const uint32_t vb = c.vertices ? console::CreateVertexBuffer(device(), 64, 0, 0) : 0;
    const uint32_t ib = c.indices ? console::CreateIndexBuffer(device(), 64, 0, 0) : 0;
    const uint32_t node = console::OperatorNew(sizeof(game::DrawListNode));
    // The node is filled in and checked through the radial mesh's view, so this relies on both
    // layouts keeping the buffer words at the same offsets.
    auto n = Mesh(node);
    n->vertexBuffer = vb;
    n->indexBuffer = ib;
    n->vertexCount = 0;
    n->quadCount = 0;
    // Counted after all the buffers are made, so a node with both must bring it down by exactly 2
    // and an empty one by 0.
    const std::size_t live = console::LiveResources().size();
    vk8test::LogCapture log;
    game::ReleaseDrawListBuffers(node);
    EXPECT_EQ(uint32_t(n->vertexBuffer), 0u);
    EXPECT_EQ(uint32_t(n->indexBuffer), 0u);
    EXPECT_EQ(console::LiveResources().size(), live - (c.vertices ? 1 : 0) - (c.indices ? 1 : 0));
    if (vb != 0) {
      EXPECT_FALSE(Live(vb));
    }
    if (ib != 0) {
      EXPECT_FALSE(Live(ib));
    }
    EXPECT_TRUE(Live(other_vb));
    EXPECT_TRUE(Live(other_ib));
    // A second release finds both words 0 and releases nothing.
    game::ReleaseDrawListNode(node);
    EXPECT_EQ(console::LiveResources().size(), live - (c.vertices ? 1 : 0) - (c.indices ? 1 : 0));
    EXPECT_EQ(console::HeapBytesFrom(node), 0u) << "the node is freed";
    EXPECT_FALSE(log.Contains("ignored")) << "no release of a resource that is not one";
    console::ReleaseResource(other_vb);
    console::ReleaseResource(other_ib);
  }
  game::ReleaseDrawListNode(0);  // a null node is ignored
}

}  // namespace
