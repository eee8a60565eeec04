// Environment map builders: creation and release with their shared objects,
// the accessors, the four face passes, the resampling into the cube target,
// and the transforms checked against the strip they serve.
#include <array>
#include <cstring>
#include <variant>
#include <vector>

#include "console/d3d_resources.h"
#include "game/graphics_device/device_objects.h"
#include "game/graphics_device/env_map.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/managed_targets.h"
#include "graphics_test.h"

namespace {

namespace rg = rex::graphics;

// Drives environment map builders, which draw the scene into four tetrahedron faces and resample
// these into a cube texture. A cell is a guest word holding a builder's address, or 0 for none,
// and the calls under test take the cell, not the builder. A refresh begins and finishes faces 0
// to 3 in order, and finishing face 3 does the resampling. The builders share a vertex
// declaration, a strip buffer and matrix tables in the globals, with a count deciding when the two
// objects are made and released. The tests read the recorded commands, or run the strip's corners
// through the matrices.
constexpr uint32_t kCell = 0x40000000;
// The log tests look for this address as text, 0x40000010, so a change here must be made there
// too.
constexpr uint32_t kOtherCell = 0x40000010;
constexpr int32_t kEdge = 256;
// The matrix tables lie inside the globals, one after the other with 64 bytes per matrix, so face
// 3's view is 192 bytes in.
constexpr uint32_t kFaceViews =
    game::kGraphicsManagerGlobalsAddress + offsetof(game::GraphicsManagerGlobals, EnvMapFaceViews);
constexpr uint32_t kFaceProjections =
    game::kGraphicsManagerGlobalsAddress + offsetof(game::GraphicsManagerGlobals, EnvMapFaceProjections);
constexpr uint32_t kCubeTransforms =
    game::kGraphicsManagerGlobalsAddress + offsetof(game::GraphicsManagerGlobals, EnvMapCubeFaceTransforms);

using Matrix = std::array<float, 16>;

// Both cells are emptied before a test and released after it. Releasing an empty cell is allowed,
// so a test may leave either cell filled or not.
class EnvMapTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    // A cell must hold 0 or a builder's address. A leftover value would be taken for a builder by
    // the release in TearDown.
    WriteBE<uint32_t>(kCell, 0);
    WriteBE<uint32_t>(kOtherCell, 0);
  }
  void TearDown() override {
    // Comes before the base class's tear-down, while the globals and the device that the release
    // works on are still there.
    game::ReleaseEnvMapBuilder(kCell);
    game::ReleaseEnvMapBuilder(kOtherCell);
    GraphicsTest::TearDown();
  }
  void Create(uint32_t cell, int32_t edge = kEdge, int32_t cube_edge = 128, float near_distance = 0.1f,
              float far_distance = 100.0f) {
    game::CreateEnvMapBuilder(cell, edge, cube_edge, near_distance, far_distance);
  }
  // Loads the address from the cell at each call, so it follows a release and a new creation. For
  // an empty cell the reference has address 0 and must not be read.
  static rex::GuestRef<game::EnvMapBuilder> Builder(uint32_t cell) {
    return rex::GuestRef<game::EnvMapBuilder>(rex::Load<uint32_t>(cell));
  }
  static rex::GuestRef<game::ManagedTarget> FaceSurface(uint32_t cell) {
    return rex::GuestRef<game::ManagedTarget>(Builder(cell)->faceSurface);
  }
  static rex::GuestRef<game::CubeTarget> Cube(uint32_t cell) {
    return rex::GuestRef<game::CubeTarget>(Builder(cell)->cubeTarget);
  }
  Matrix MatrixAt(uint32_t address) const { return GetFloats<16>(address); }
  // Runs a refresh from face 0. A count of 3 stops just short of the face whose finish resamples,
  // while 4 would run a whole refresh.
  void RunFaces(uint32_t count) {
    for (uint32_t face = 0; face < count; ++face) {
      game::BeginEnvMapFace(kCell, face, 0xFFFFFFFF);
      game::FinishEnvMap(kCell);
    }
  }
};

using States = std::vector<std::pair<uint32_t, uint32_t>>;

// Follows the count through 1, 2, 1, 0 and back to 1. The shared objects are made on the step from
// 0 to 1 and released on the step from 1 to 0.
TEST_F(EnvMapTest, TheFirstBuilderMakesTheSharedObjectsAndTheLastReleasesThem) {
  Create(kCell, kEdge, 128, 0.1f, 100.0f);
  ASSERT_NE(rex::Load<uint32_t>(kCell), 0u);
  EXPECT_EQ(int32_t(globals()->EnvMapBuilderCount), 1);
  const uint32_t declaration = globals()->EnvMapDeclaration, strip = globals()->EnvMapStripBuffer;
  ASSERT_TRUE(Live(declaration));
  ASSERT_TRUE(Live(strip));
  EXPECT_EQ(int32_t(Builder(kCell)->state), -1);
  EXPECT_EQ(int32_t(Builder(kCell)->edge), kEdge);
  EXPECT_EQ(uint32_t(FaceSurface(kCell)->Width), 256u);
  // The surface is two squares high, 2 * 256 = 512, and each square holds two of the four
  // triangular faces.
  EXPECT_EQ(uint32_t(FaceSurface(kCell)->Height), 512u);
  EXPECT_NE(uint32_t(FaceSurface(kCell)->ColourSurface), 0u);
  EXPECT_EQ(uint32_t(Cube(kCell)->Size), 128u);

  // The strip holds the six vertices, the declaration its two elements.
  const uint32_t data = rex::GuestRef<console::BufferRecord>(strip)->DataAddress;
  // Six vertices of 20 bytes: three position floats and two texture coordinates, which is why the
  // second element starts at offset 12.
  EXPECT_EQ(std::memcmp(rex::GuestToHost(data), rex::GuestToHost(game::kEnvMapStripVertices), 120), 0);
  EXPECT_EQ(uint32_t(rex::GuestRef<console::DeclarationRecord>(declaration)->ElementCount), 2u);
  auto elements = rex::GuestRef<console::VertexElement>(declaration + sizeof(console::DeclarationRecord));
  EXPECT_EQ(uint32_t(elements[0].Type), 0x002A23B9u);
  EXPECT_EQ(uint16_t(elements[1].Offset), 12);
  EXPECT_EQ(uint32_t(elements[1].Type), 0x002C23A5u);
  EXPECT_EQ(elements[1].Usage, console::kUsageTexCoord);

  // Kept for comparison: the later steps must leave these matrices alone or rebuild them, and the
  // addresses alone would not show which.
  const Matrix projection = MatrixAt(game::GetEnvMapFaceProjection(1));
  const Matrix cube = MatrixAt(kCubeTransforms);

  // A second builder builds nothing shared; its distances are not used.
  Create(kOtherCell, 64, 64, 0.5f, 50.0f);
  EXPECT_EQ(int32_t(globals()->EnvMapBuilderCount), 2);
  EXPECT_EQ(uint32_t(globals()->EnvMapDeclaration), declaration);
  EXPECT_EQ(uint32_t(globals()->EnvMapStripBuffer), strip);
  // Distances 0.5 and 50 would give another projection, as the last step of this test shows, so
  // equality means that the second builder left the table alone.
  EXPECT_EQ(MatrixAt(game::GetEnvMapFaceProjection(1)), projection);
  EXPECT_EQ(uint32_t(FaceSurface(kOtherCell)->Height), 128u);

  // The builder that made the shared objects goes first, which shows that they belong to the count
  // and not to their maker.
  game::ReleaseEnvMapBuilder(kCell);
  EXPECT_EQ(rex::Load<uint32_t>(kCell), 0u);
  EXPECT_EQ(int32_t(globals()->EnvMapBuilderCount), 1);
  EXPECT_TRUE(Live(declaration));
  EXPECT_TRUE(Live(strip));

  game::ReleaseEnvMapBuilder(kOtherCell);
  EXPECT_EQ(int32_t(globals()->EnvMapBuilderCount), 0);
  EXPECT_EQ(uint32_t(globals()->EnvMapDeclaration), 0u);
  EXPECT_EQ(uint32_t(globals()->EnvMapStripBuffer), 0u);
  EXPECT_FALSE(Live(declaration));
  EXPECT_FALSE(Live(strip));
  // The tables stay.
  EXPECT_EQ(MatrixAt(game::GetEnvMapFaceProjection(1)), projection);

  // The next first builder builds everything again, with its own distances.
  Create(kCell, kEdge, 128, 0.5f, 50.0f);
  EXPECT_EQ(int32_t(globals()->EnvMapBuilderCount), 1);
  EXPECT_TRUE(Live(globals()->EnvMapDeclaration));
  EXPECT_TRUE(Live(globals()->EnvMapStripBuffer));
  // The face projections depend on the near and far distances. The cube transforms do not, so they
  // come out the same.
  EXPECT_NE(MatrixAt(game::GetEnvMapFaceProjection(1)), projection);
  EXPECT_EQ(MatrixAt(kCubeTransforms), cube);
}

// The other builder keeps the count at 1. If the empty cell were counted, the count would fall to
// 0 and the strip would go while still in use.
TEST_F(EnvMapTest, ReleasingAnEmptyCellOnlyStoresZeroAgain) {
  Create(kOtherCell);
  const std::size_t mark = Mark();
  game::ReleaseEnvMapBuilder(kCell);
  EXPECT_EQ(rex::Load<uint32_t>(kCell), 0u);
  EXPECT_EQ(int32_t(globals()->EnvMapBuilderCount), 1);
  EXPECT_TRUE(Live(globals()->EnvMapStripBuffer));
  // An unchanged mark means that no command was recorded.
  EXPECT_EQ(Mark(), mark);
}

TEST_F(EnvMapTest, TheAccessorsReadTheBuilderAndRefuseBadFacesAndEmptyCells) {
  Create(kCell);
  // Faces 0 and 1 share the upper square and faces 2 and 3 the lower one, which starts at row 256.
  const int32_t tops[game::kEnvMapFaceCount] = {0, 0, kEdge, kEdge};
  for (uint32_t face = 0; face < game::kEnvMapFaceCount; ++face) {
    EXPECT_EQ(game::GetEnvMapFaceTop(kCell, face), tops[face]) << face;
    // Views and projections are the same for all builders, so these accessors take no cell.
    EXPECT_EQ(game::GetEnvMapFaceView(face), kFaceViews + 64 * face);
    EXPECT_EQ(game::GetEnvMapFaceProjection(face), kFaceProjections + 64 * face);
  }
  EXPECT_EQ(game::GetEnvMapFaceSize(kCell), kEdge);
  EXPECT_EQ(game::GetEnvMapCubeTarget(kCell), uint32_t(Builder(kCell)->cubeTarget));

  vk8test::LogCapture log;
  EXPECT_EQ(game::GetEnvMapFaceTop(kCell, 4), 0);
  EXPECT_EQ(game::GetEnvMapFaceView(4), 0u);
  // As an unsigned number -1 is 0xFFFFFFFF, so it is refused for being too large, like 4.
  EXPECT_EQ(game::GetEnvMapFaceProjection(uint32_t(-1)), 0u);
  EXPECT_TRUE(log.Contains("face 4 is not a tetrahedron face"));
  // Without this the messages about bad faces would still be in the log when the empty cell's
  // message is looked for.
  log.Clear();
  EXPECT_EQ(game::GetEnvMapFaceSize(kOtherCell), 0);
  EXPECT_EQ(game::GetEnvMapCubeTarget(kOtherCell), 0u);
  EXPECT_EQ(game::GetEnvMapFaceTop(kOtherCell, 2), 0);
  EXPECT_TRUE(log.Contains("GetEnvMapCubeTarget: the cell 0x40000010 holds no environment map builder"));
}

TEST_F(EnvMapTest, EachFacePassSetsItsSquaresViewportAndClipPlane) {
  Create(kCell);
  struct Case {
    uint32_t top;
    float a, b, offset;
  };
  // Faces 0 and 2 keep the upper-left half of their square, 1 and 3 the
  // lower-right one; H / 256 and P / 256 move the planes.
  const float h = 0.5f / 256, p = rex::Load<float>(game::kEnvMapOddPlaneOffset) / 256;
  // A point is kept where a * x + b * y + offset * w is positive. For (-1, 1) and w = 1 the
  // upper-left corner (-1, 1) gives 2 + h and stays, and the lower-right corner (1, -1) gives -2 +
  // h and goes. The opposite signs keep the other half, so two faces can share a square without
  // drawing over each other.
  const Case cases[game::kEnvMapFaceCount] = {{0, -1, 1, h}, {0, 1, -1, p}, {256, -1, 1, h}, {256, 1, -1, p}};
  for (uint32_t face = 0; face < game::kEnvMapFaceCount; ++face) {
    SCOPED_TRACE(face);
    const std::size_t mark = Mark();
    game::BeginEnvMapFace(kCell, face, 0xFF336699);
    EXPECT_EQ(int32_t(Builder(kCell)->state), int32_t(face));
    // The face's square (after the whole target's, which binding it sets).
    const auto viewports = RecordedSince<rg::ViewportSet>(mark);
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.back().x, 0u);
    EXPECT_EQ(viewports.back().y, cases[face].top);
    EXPECT_EQ(viewports.back().width, 256u);
    EXPECT_EQ(viewports.back().height, 256u);
    EXPECT_EQ(viewports.back().min_z, 0.0f);
    EXPECT_EQ(viewports.back().max_z, 1.0f);
    const auto planes = RecordedSince<rg::ClipPlaneSet>(mark);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0].index, 0u);
    EXPECT_EQ(planes[0].plane[0], cases[face].a);
    EXPECT_EQ(planes[0].plane[1], cases[face].b);
    EXPECT_EQ(planes[0].plane[2], 0.0f);
    EXPECT_EQ(planes[0].plane[3], cases[face].offset);
    // Only face 0 binds the face surface, turns the plane on and clears.
    const auto clears = RecordedSince<rg::ClearTargets>(mark);
    const auto targets = RecordedSince<rg::RenderTargetBind>(mark);
    // The clear has no rectangles and so covers both squares at once. Repeating it for a later
    // face would wipe the faces already drawn.
    if (face == 0) {
      ASSERT_EQ(clears.size(), 1u);
      EXPECT_EQ(clears[0].flags, 0x1Fu);
      EXPECT_EQ(clears[0].colour, 0xFF336699u);
      EXPECT_EQ(clears[0].depth, 0.0f);
      EXPECT_EQ(clears[0].rect_count, 0u);
      EXPECT_EQ(BoundSurface(0), uint32_t(FaceSurface(kCell)->ColourSurface));
      EXPECT_EQ(BoundDepth(), uint32_t(FaceSurface(kCell)->DepthSurface));
      // The plane is turned on once and stays on through the later faces, which set just its
      // coefficients.
      EXPECT_EQ(StatesSince(mark), (States{{43, 1}}));
    } else {
      EXPECT_TRUE(clears.empty());
      EXPECT_TRUE(targets.empty());
      EXPECT_TRUE(StatesSince(mark).empty());
    }
    game::FinishEnvMap(kCell);
    EXPECT_EQ(int32_t(Builder(kCell)->state), -1);
  }
}

TEST_F(EnvMapTest, ARefreshThatStopsAfterFaceTwoLeavesTheCubeAlone) {
  Create(kCell);
  const std::size_t mark = Mark();
  RunFaces(3);
  EXPECT_EQ(int32_t(Builder(kCell)->state), -1);
  EXPECT_TRUE(RecordedSince<rg::ResolveTarget>(mark).empty());
  EXPECT_TRUE(RecordedSince<rg::StreamDraw>(mark).empty());
  // The clip plane is turned off by the resampling step, so after a refresh that stops early it is
  // still on.
  EXPECT_EQ(console::GetRenderState(device(), 43), 1u);
}

TEST_F(EnvMapTest, TheLastFaceResamplesTheFourFacesIntoTheSixCubeFaces) {
  Create(kCell);
  RunFaces(3);
  game::BeginEnvMapFace(kCell, 3, 0xFFFFFFFF);
  // Taken after face 3 has begun, so that the commands looked at below come from the finish alone.
  const std::size_t mark = Mark();
  game::FinishEnvMap(kCell);
  EXPECT_EQ(int32_t(Builder(kCell)->state), -1);

  const auto resolves = RecordedSince<rg::ResolveTarget>(mark);
  // One resolve copies the four drawn faces into their texture, and six more fill the cube.
  ASSERT_EQ(resolves.size(), 7u);
  EXPECT_EQ(resolves[0].texture, uint32_t(FaceSurface(kCell)->Texture));
  const auto draws = RecordedSince<rg::StreamDraw>(mark);
  ASSERT_EQ(draws.size(), 6u);
  const auto uploads = RecordedSince<rg::ConstantUpload>(mark);
  const uint32_t transforms = kCubeTransforms;

  // Face i: its surface bound, the strip drawn with its transform, then
  // resolved into slice i of the cube texture.
  const auto& commands = Frame().commands();
  // The bindings are followed as a device would keep them: a draw uses the latest value of each,
  // however long before it was set.
  uint32_t face = 0, target = 0, texture = 0, stream = 0;
  for (std::size_t i = mark; i < commands.size(); ++i) {
    if (const auto* b = std::get_if<rg::RenderTargetBind>(&commands[i]); b && b->slot == 0) target = b->surface;
    if (const auto* t = std::get_if<rg::TextureBind>(&commands[i]); t && t->sampler == 0) texture = t->texture;
    if (const auto* s = std::get_if<rg::StreamBind>(&commands[i]); s && s->stream == 0) {
      stream = s->buffer;
      EXPECT_EQ(s->offset, 0u);
      // Five floats of 4 bytes make one vertex.
      EXPECT_EQ(s->stride, 20u);
    }
    if (const auto* d = std::get_if<rg::StreamDraw>(&commands[i])) {
      SCOPED_TRACE(face);
      EXPECT_EQ(d->primitive, 6u);
      EXPECT_EQ(d->start, 0u);
      // Six strip vertices make four triangles, one for each tetrahedron face, so a single draw
      // takes in the whole surrounding picture.
      EXPECT_EQ(d->count, 6u);
      EXPECT_EQ(target, uint32_t(Cube(kCell)->FaceSurfaces[face]));
      EXPECT_EQ(texture, uint32_t(FaceSurface(kCell)->Texture));
      EXPECT_EQ(stream, uint32_t(globals()->EnvMapStripBuffer));
    }
    // The resolve of the face surface goes to another texture and is not counted. Stepping the
    // face here, after its draw, makes both carry the same number, so swapped or missing steps
    // show up.
    if (const auto* r = std::get_if<rg::ResolveTarget>(&commands[i]); r && r->texture == uint32_t(Cube(kCell)->Texture)) {
      EXPECT_EQ(r->slice, face);
      ++face;
    }
  }
  EXPECT_EQ(face, 6u);

  // Vertex constants 0 to 3 of each draw: the cube face's transform.
  std::vector<rg::ConstantUpload> vertex_uploads;
  for (const auto& u : uploads) {
    // Uploads for the pixel stage or from a higher register do not carry the transform.
    if (u.stage == rg::ShaderStage::kVertex && u.first_register == 0) vertex_uploads.push_back(u);
  }
  ASSERT_EQ(vertex_uploads.size(), 6u);
  for (uint32_t f = 0; f < 6; ++f) {
    // Four registers of four floats are the 64 bytes copied below. More registers may come in the
    // same upload, so the count is a lower bound that also guards the copy.
    ASSERT_GE(vertex_uploads[f].count, 4u);
    const auto bytes = Frame().Data(vertex_uploads[f].values);
    float values[16];
    std::memcpy(values, bytes.data(), sizeof(values));
    const Matrix expected = MatrixAt(transforms + 64 * f);
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(values[k], expected[k]) << "face " << f << " element " << k;
  }

  // The clip plane goes off before the resampling; the states go to fixed
  // values after it.
  const States states = StatesSince(mark);
  // Just the first seven and the last six changes are compared, which leaves the states set during
  // the draws free.
  const States head = {{43, 0}, {14, 0}, {10, 0}, {24, 0}, {15, 0}, {SamplerStateKey(0, 0), 2}, {SamplerStateKey(0, 1), 2}};
  // State 43, the clip plane, is missing here: it stays off until face 0 of the next refresh turns
  // it on.
  const States tail = {{SamplerStateKey(0, 0), 0}, {SamplerStateKey(0, 1), 0}, {14, 6}, {24, 1}, {15, 1}, {10, 1}};
  // At least 13 changes are needed, or the ranges below would overlap or leave the vector.
  ASSERT_GE(states.size(), head.size() + tail.size());
  EXPECT_EQ(States(states.begin(), states.begin() + head.size()), head);
  EXPECT_EQ(States(states.end() - tail.size(), states.end()), tail);
}

TEST_F(EnvMapTest, BadFacesAndEmptyCellsChangeNothing) {
  Create(kCell);
  vk8test::LogCapture log;
  const std::size_t mark = Mark();
  game::BeginEnvMapFace(kCell, 4, 0xFFFFFFFF);
  game::BeginEnvMapFace(kOtherCell, 0, 0xFFFFFFFF);
  game::FinishEnvMap(kOtherCell);
  EXPECT_EQ(Mark(), mark);
  EXPECT_EQ(int32_t(Builder(kCell)->state), -1);
  // The message has its own name for the step, not that of the function called, so the text must
  // be matched as logged.
  EXPECT_TRUE(log.Contains("BeginEnvMapFacePass: face 4 is not a tetrahedron face"));
  EXPECT_TRUE(log.Contains("FinishEnvMap: the cell 0x40000010 holds no environment map builder"));
}

// --- Transforms ------------------------------------------------------------------

struct Clip {
  double x, y, z, w;
};
// Multiplies a row vector by a matrix stored row by row, so elements 12 to 14 hold the
// translation. Doubles keep this arithmetic's rounding well below the tolerances used.
Clip Transform(const std::array<double, 4>& p, const Matrix& m) {
  double out[4];
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
  return {out[0], out[1], out[2], out[3]};
}
// Applies a first and b second, so the view is passed before the projection.
Clip Transform(const std::array<double, 4>& p, const Matrix& a, const Matrix& b) {
  const Clip c = Transform(p, a);
  return Transform({c.x, c.y, c.z, c.w}, b);
}

// Drawn with its face's view, projection and viewport, each corner of the
// face's strip triangle lands on its texture coordinate in the face surface,
// and the triangle lies on the kept side of the face's clip plane.
TEST_F(EnvMapTest, EachFacesStripCornersLandOnTheirTextureCoordinates) {
  Create(kCell, kEdge, 128, 0.1f, 100.0f);
  // Thirty floats are the six vertices, five floats apiece.
  const auto strip = GetFloats<30>(game::kEnvMapStripVertices);
  for (uint32_t face = 0; face < game::kEnvMapFaceCount; ++face) {
    SCOPED_TRACE(face);
    const Matrix view = MatrixAt(game::GetEnvMapFaceView(face));
    const Matrix projection = MatrixAt(game::GetEnvMapFaceProjection(face));
    const double top = game::GetEnvMapFaceTop(kCell, face);
    game::BeginEnvMapFace(kCell, face, 0xFFFFFFFF);
    // Read while the pass is open. Its offset depends on the builder's edge, so it belongs to this
    // builder's pass.
    const auto plane = GetFloats<4>(game::EnvMapClipPlanes(face).address());
    game::FinishEnvMap(kCell);
    Clip centroid{0, 0, 0, 0};
    // Face f is the triangle of strip vertices 3 - f to 5 - f.
    for (uint32_t k = 3 - face; k < 6 - face; ++k) {
      SCOPED_TRACE(k);
      // Points at x, y, z, u, v of vertex k. Face 0 uses vertices 3 to 5 and face 3 uses 0 to 2,
      // so 3 - face never drops below zero.
      const float* v = &strip[5 * k];
      const Clip c = Transform({v[0], v[1], v[2], 1.0}, view, projection);
      // A corner behind the viewer has no place on the screen, and the divisions below need w
      // above 0.
      ASSERT_GT(c.w, 0.0);
      // The viewport step: x goes from -1..1 to 0..256, and y is turned over because rows count
      // downwards. The middle of face 2 lands at column 128, row 256 + 128 = 384, which matches u
      // = 0.5 and v = 384 / 512 = 0.75.
      const double x = (c.x / c.w + 1) / 2 * kEdge, y = top + (1 - c.y / c.w) / 2 * kEdge;
      EXPECT_NEAR(x, v[3] * kEdge, 1e-3);
      EXPECT_NEAR(y, v[4] * 2 * kEdge, 1e-3);
      EXPECT_GT(c.z / c.w, 0.0);
      EXPECT_LT(c.z / c.w, 1.0);
      // The sum is not divided by 3 or by w. All w are positive, so the sum stands for a point
      // inside the triangle, and the plane test needs just its sign.
      centroid = {centroid.x + c.x, centroid.y + c.y, centroid.z + c.z, centroid.w + c.w};
    }
    EXPECT_GT(plane[0] * centroid.x + plane[1] * centroid.y + plane[2] * centroid.z + plane[3] * centroid.w, 0.0);
  }
}

// Each cube face looks along its axis with a 90-degree field, right and up
// as the cube texture's faces have them.
TEST_F(EnvMapTest, TheCubeFaceTransformsGiveEachFaceItsAxisAndOrientation) {
  // The first builder fills the cube transforms, so they cannot be read before this.
  Create(kCell);
  struct Case {
    std::array<double, 3> axis, right, up;
  };
  const Case cases[6] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  const uint32_t transforms = kCubeTransforms;
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Matrix t = MatrixAt(transforms + 64 * i);
    const Case& c = cases[i];
    // Projects the point one unit along the axis, moved r to the right and u up. For face 0,
    // ndc(1, 0) takes the point (1, 0, -1), which must come out at x = 1, y = 0. A mirrored or
    // turned face would change a sign or swap the two.
    auto ndc = [&](double r, double u) {
      std::array<double, 4> p{};
      for (int k = 0; k < 3; ++k) p[k] = c.axis[k] + r * c.right[k] + u * c.up[k];
      p[3] = 1;
      const Clip clip = Transform(p, t);
      return std::array<double, 3>{clip.x / clip.w, clip.y / clip.w, clip.z / clip.w};
    };
    const auto centre = ndc(0, 0), right = ndc(1, 0), up = ndc(0, 1);
    EXPECT_NEAR(centre[0], 0, 1e-6);
    EXPECT_NEAR(centre[1], 0, 1e-6);
    // The point at distance one must lie strictly between the near and far planes.
    EXPECT_GT(centre[2], 0);
    EXPECT_LT(centre[2], 1);
    // A point one unit aside at distance one lies on the edge of a
    // 90-degree field.
    EXPECT_NEAR(right[0], 1, 1e-6);
    EXPECT_NEAR(right[1], 0, 1e-6);
    EXPECT_NEAR(up[0], 0, 1e-6);
    EXPECT_NEAR(up[1], 1, 1e-6);
  }
}

}  // namespace
