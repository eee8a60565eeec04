#include "course_scene.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "game/data_tables/record_block.h"
#include "game/scene/scene_nodes.h"
#include "model_node_files.h"
#include "scene_builder.h"
#include "scene_records_builder.h"
#include "table_blocks.h"
#include "texture_blocks.h"

namespace gamefolder {
namespace {

using vk8test::SceneRecordDraft;

SceneRecordDraft Record(uint16_t type, int32_t start, int32_t length, float x, float z, uint32_t model) {
  SceneRecordDraft r;
  r.type = type;
  r.window_start = start;
  r.window_length = length;
  r.position[0] = x;
  r.position[2] = z;
  r.model = model;
  return r;
}

// The ground's texture: four bands of 16 x 16 texels, grass, asphalt, a red
// and a white kerb, each one colour (a draw samples a band's middle), with
// its whole mip chain.
constexpr uint32_t kGroundBands = 4;
enum GroundBand : uint32_t { kGrass, kAsphalt, kRedKerb, kWhiteKerb };

std::vector<uint8_t> GroundTexture() {
  constexpr uint32_t kSide = 16, kWidth = kSide * kGroundBands;
  constexpr uint8_t kArgb[kGroundBands][4] = {
      {255, 72, 128, 56}, {255, 92, 92, 100}, {255, 200, 40, 32}, {255, 235, 235, 235}};
  std::vector<uint8_t> texels(kWidth * kSide * 4);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) std::copy_n(kArgb[x / kSide], 4, &texels[4 * (y * kWidth + x)]);
  }
  std::vector<uint8_t> bytes = vk8test::MipChainTextureBlock(kWidth, kSide, texels).Bytes(false);
  vk8test::PutBE32(bytes, 8, kCourseGroundTextureKey);
  return bytes;
}

// The ground around the round course, in world units (the views' units):
// per segment, at each
// of its steps along the loop, five rings (grass inside, a kerb, the road, a
// kerb, grass outside); the kerbs change colour from step to step. One part
// a segment, all over one vertex stream (position and texture coordinate),
// at height 0 like the course's surface grids.
struct Ground {
  vk8test::ModelNodeFile model;
  std::vector<std::array<float, 4>> spheres;  // per segment: x, y, z, radius
};

Ground CourseGround() {
  constexpr int32_t kSteps = kCourseGroundSteps;
  constexpr uint32_t kPositionTexCoord = 0x00100001;
  struct Ring {
    float inner, outer;
    bool kerb;
    GroundBand band;
  };
  constexpr float kKerb = 0.5f;
  constexpr Ring rings[] = {{kCourseGroundInner, kCourseRoadInner - kKerb, false, kGrass},
                            {kCourseRoadInner - kKerb, kCourseRoadInner, true, kRedKerb},
                            {kCourseRoadInner, kCourseRoadOuter, false, kAsphalt},
                            {kCourseRoadOuter, kCourseRoadOuter + kKerb, true, kRedKerb},
                            {kCourseRoadOuter + kKerb, kCourseGroundOuter, false, kGrass}};
  static_assert(std::size(rings) == kCourseGroundRings);
  const auto angle = [](int32_t step) {
    return 2 * std::numbers::pi_v<float> * float(step) / float(kCourseGroundSegments * kSteps);
  };
  Ground ground;
  vk8test::GeometryBlock& g = ground.model.geometry;
  g = {};
  vk8test::GeometryMaterial material;
  material.kind = 0;
  material.refs = {vk8test::GeometryTextureRef{kCourseGroundTextureKey, 0x00020202, 0x0101, {}}};
  g.materials = {material};
  vk8test::GeometryStream stream;
  stream.format = kPositionTexCoord;
  uint32_t vertices = 0;
  const auto vertex = [&](float radius, float a, GroundBand band) {
    const float u = (float(band) + 0.5f) / float(kGroundBands);
    for (float f : {radius * std::cos(a), 0.0f, radius * std::sin(a), u, 0.5f}) {
      stream.words.push_back(std::bit_cast<uint32_t>(f));
    }
    return uint16_t(vertices++);
  };
  for (int32_t segment = 0; segment < kCourseGroundSegments; ++segment) {
    std::vector<uint16_t> indices;
    for (int32_t step = segment * kSteps; step < (segment + 1) * kSteps; ++step) {
      for (const Ring& r : rings) {
        const GroundBand band = r.kerb && step % 2 != 0 ? kWhiteKerb : r.band;
        const uint16_t a = vertex(r.inner, angle(step), band), b = vertex(r.outer, angle(step), band);
        const uint16_t c = vertex(r.inner, angle(step + 1), band), d = vertex(r.outer, angle(step + 1), band);
        indices.insert(indices.end(), {a, b, c, b, d, c});
      }
    }
    // The segment's bounding sphere: about the middle of its corners.
    const float a0 = angle(segment * kSteps), a1 = angle((segment + 1) * kSteps), mid = (a0 + a1) / 2;
    const float middle = (kCourseGroundInner + kCourseGroundOuter) / 2;
    const float cx = middle * std::cos(mid), cz = middle * std::sin(mid);
    float reach = 0;
    for (float radius : {kCourseGroundInner, kCourseGroundOuter}) {
      for (float a : {a0, a1}) reach = std::max(reach, std::hypot(radius * std::cos(a) - cx, radius * std::sin(a) - cz));
    }
    vk8test::GeometryPart part;
    part.centre[0] = cx;
    part.centre[2] = cz;
    part.radius = reach;
    part.first_index_slot = uint32_t(segment);
    g.parts.push_back(part);
    g.index_lists.push_back(std::move(indices));
    ground.spheres.push_back({cx, 0.0f, cz, reach});
    // Group `segment` draws part `segment` at every distance.
    ground.model.groups.push_back({1, uint32_t(segment)});
    ground.model.records.push_back({segment, -1, {1.0e30f}});
  }
  stream.vertex_count = vertices;  // kCourseGroundVertices
  g.streams = {stream};
  return ground;
}

// The movie screens: upright quads round the course on the outer grass,
// each facing the middle (so the cameras on the course see their fronts;
// the backs are culled), whose material shows the scene movie's three plane
// textures (material kind 67, no texture of its own). In world units; each
// screen is one part (and one element of its node) drawn at every distance,
// its texture coordinates the whole picture, v 0 at the top and u 0 at the
// edge that a view from the middle shows on its left.
constexpr int kMovieScreens = 12;
// Low and wide (the picture squeezed to less than its height) so that they
// stay below the views' sky.
constexpr float kScreenRadius = 23, kScreenHalfWidth = 3.5f, kScreenBottom = 0.1f, kScreenTop = 2.1f;

struct MovieScreens {
  vk8test::ModelNodeFile model;
  std::vector<std::array<float, 4>> spheres;  // per screen: x, y, z, radius
};

MovieScreens CourseMovieScreens() {
  MovieScreens screens;
  vk8test::GeometryBlock& g = screens.model.geometry;
  g = {};
  vk8test::GeometryMaterial material;
  material.kind = kMovieScreenMaterialKind;
  g.materials = {material};
  vk8test::GeometryStream stream;
  stream.format = 0x00100001;  // position and one texture coordinate
  for (int k = 0; k < kMovieScreens; ++k) {
    const float a = 2 * std::numbers::pi_v<float> * (float(k) + 0.5f) / float(kMovieScreens);
    const float cx = kScreenRadius * std::cos(a), cz = kScreenRadius * std::sin(a);
    // Along the loop's anticlockwise direction: the edge seen on the right.
    const float tx = -std::sin(a) * kScreenHalfWidth, tz = std::cos(a) * kScreenHalfWidth;
    const float corners[4][5] = {{cx - tx, kScreenTop, cz - tz, 0, 0},
                                 {cx + tx, kScreenTop, cz + tz, 1, 0},
                                 {cx + tx, kScreenBottom, cz + tz, 1, 1},
                                 {cx - tx, kScreenBottom, cz - tz, 0, 1}};
    for (const auto& corner : corners) {
      for (float f : corner) stream.words.push_back(std::bit_cast<uint32_t>(f));
    }
    const uint16_t first = uint16_t(4 * k);
    g.index_lists.push_back({first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2),
                             uint16_t(first + 3)});
    const std::array<float, 4> sphere = {cx, (kScreenBottom + kScreenTop) / 2, cz, kScreenHalfWidth + 1};
    vk8test::GeometryPart part;
    part.centre[0] = sphere[0];
    part.centre[1] = sphere[1];
    part.centre[2] = sphere[2];
    part.radius = sphere[3];
    part.first_index_slot = uint32_t(k);
    g.parts.push_back(part);
    screens.spheres.push_back(sphere);
    screens.model.groups.push_back({1, uint32_t(k)});
    screens.model.records.push_back({k, -1, {1.0e30f}});
  }
  stream.vertex_count = 4 * kMovieScreens;
  g.streams = {stream};
  return screens;
}

// Two marker nodes, each a model of one sphere, both listed in the single
// cell of the single area (ordered nodes 0 and 1, each with a run over its
// sphere), the ground (node 2), whose segments are culled by the view, and
// the movie screens (node 3), culled likewise.
vk8test::SceneLayout NodeDescription(const Ground& ground, const MovieScreens& screens) {
  vk8test::SceneLayout s;
  s.nodes = {{"marker_a", 0, 0.25f, {{0, 0, 0, 2}}}, {"marker_b", 0, 0.75f, {{10, 0, 0, 2}}},
             {"ground", 0, 0.0f, ground.spheres}, {"screens", 0, 0.0f, screens.spheres}};
  s.ordered_refs = {{0, 1}, {1, 1}};
  s.culled_refs = {{2}, {3}};
  s.culled_list = {0, 1};
  s.areas = {{0, 0, 1}};
  s.cells = {{0, 0}};
  s.runs = {{0, 1, 0xFF, 0, 1, 0xFF}};
  return s;
}

// The records: windows spread around the cycle of 100 positions. A placed
// model (node 0, turned a quarter and scaled), a viewer-turning model
// (node 1), an endless flipbook and a triggered flipbook over nodes 0 and 1,
// a position reporter that never closes (slot 2, no delay) and a movie
// trigger.
std::vector<SceneRecordDraft> ObjectRecords() {
  std::vector<SceneRecordDraft> records;
  records.push_back(Record(0, 0, 50, 0, 0, 0).Rotation(0, 1.5707964f, 0).Scale(1, 2, 1));
  records.push_back(Record(2, 25, 50, 10, 0, 1));
  records.push_back(Record(5, 50, 40, 0, 10, 0).Field(0x40000, {2}).Field(0x3800, {4}));
  records.push_back(Record(7, 0, 0, 5, 5, 0).Field(0xE00000, {2}));
  // Loops back and forth from phase 0 at rate 1, holding 1, once the
  // followed position is 10 into the window.
  records.push_back(Record(34, 60, 40, 10, 10, 0).Field(0x40000, {2}).Field(0x3800, {0, 0, 1, 1}).Field(0x700, {10}));
  records.push_back(Record(36, 10, 30, 0, 0, 0));
  return records;
}

// One field of a table record: its offset, column type and value (a float
// as its bits).
struct Field {
  uint32_t offset;
  uint8_t type;
  int32_t value;
};
Field Byte(uint32_t at, int32_t v) { return {at, game::kColumnInt8, v}; }
Field Half(uint32_t at, int32_t v) { return {at, game::kColumnInt16, v}; }
Field Word(uint32_t at, int32_t v) { return {at, game::kColumnInt32, v}; }
Field Real(uint32_t at, float v) { return {at, game::kColumnInt32, std::bit_cast<int32_t>(v)}; }
// An HSV colour: a 16-bit hue (degrees), saturation and value bytes.
void Colour(std::vector<Field>& f, uint32_t at, int32_t hue, int32_t saturation, int32_t value) {
  f.push_back(Half(at, hue));
  f.push_back(Byte(at + 2, saturation));
  f.push_back(Byte(at + 3, value));
}

// A table of records of `stride` bytes, each the given fields (every record
// names the same offsets).
std::vector<uint8_t> FieldTable(uint32_t stride, const std::vector<std::vector<Field>>& records) {
  vk8test::TableBlockBuilder t(1, 0, stride);
  for (const Field& f : records.front()) t.Column("f" + std::to_string(f.offset), f.type, f.offset);
  for (const auto& record : records) {
    std::vector<vk8test::TableValue> values;
    for (const Field& f : record) values.push_back(f.value);
    t.Record(std::move(values));
  }
  return t.Build();
}

// The environment's settings record: a warm grey ambient colour, a pale
// blue sky colour from above, a dim fill colour, a blue-grey background,
// the scene's node distance and the node list's fade (start 400, scale 1),
// the scene colour, fog-like values 100 and 2000, and a filter whose
// strength passes both the filter and the enable thresholds.
std::vector<uint8_t> SettingsTable() {
  std::vector<Field> f;
  Colour(f, 0, 30, 40, 90);
  Colour(f, 8, 210, 60, 120);
  f.push_back(Half(16, 8192));
  f.push_back(Half(18, -10923));
  f.push_back(Real(24, kCourseNodeDistance));
  for (uint32_t i = 0; i < 4; ++i) f.push_back(Byte(28 + i, std::array<int32_t, 4>{96, 128, 176, 255}[i]));
  f.push_back(Byte(51, 255));
  Colour(f, 56, 210, 30, 200);
  f.push_back(Byte(60, 128));
  f.push_back(Byte(61, 255));
  f.push_back(Real(64, 0.5f));
  f.push_back(Real(68, kCourseFilterStrength));
  f.push_back(Real(72, 0.5f));
  f.push_back(Real(76, 1.0f));
  f.push_back(Real(80, 400.0f));
  Colour(f, 92, 0, 0, 64);
  f.push_back(Byte(96, 255));
  f.push_back(Half(98, 0));
  f.push_back(Half(100, -16384));
  f.push_back(Word(104, 100));
  f.push_back(Word(108, 2000));
  return FieldTable(160, {f});
}

// Two light keys half a cycle apart: the sun's colour and direction turn a
// little between them; the text scale byte is the same in both.
std::vector<uint8_t> KeyTable() {
  const auto key = [](float position, int32_t yaw, int32_t value) {
    std::vector<Field> f;
    f.push_back(Real(4, position));
    f.push_back(Byte(112, kCourseTextScaleByte));
    Colour(f, 114, 40, 50, value);
    f.push_back(Half(118, yaw));
    f.push_back(Half(120, -8192));
    Colour(f, 122, 45, 30, 255);
    return f;
  };
  return FieldTable(game::kSceneKeyBytes, {key(0.0f, 4096, 160), key(float(kCourseSceneCycle / 2), 12288, 200)});
}

}  // namespace

const CourseScene& FolderCourseScene() {
  static const CourseScene scene = [] {
    CourseScene c;
    const std::vector<uint8_t> model = vk8test::SampleModelNodeFile().Bytes();
    const Ground ground = CourseGround();
    const MovieScreens screens = CourseMovieScreens();
    c.node_items = vk8test::ItemBlock({model, model, ground.model.Bytes(), screens.model.Bytes()});
    c.texture_names = vk8test::ItemBlock({GroundTexture()});
    c.description = NodeDescription(ground, screens).Bytes();
    c.objects = vk8test::SceneDescriptionBytes(ObjectRecords());
    c.aux = vk8test::ItemBlock({});
    c.key_headers = SettingsTable();
    c.keys = KeyTable();
    return c;
  }();
  return scene;
}

}  // namespace gamefolder
