#include "course_scene.h"

#include <algorithm>
#include <array>
#include <utility>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "effect_glows.h"
#include "rex/graphics/device_states.h"
#include "model_node_files.h"
#include "scene_builder.h"
#include "scene_parts.h"
#include "scene_clips.h"
#include "scene_records_builder.h"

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

// The ground's texture: four bands, grass, asphalt, a red and a white kerb.
enum GroundBand : uint32_t { kGrass, kAsphalt, kRedKerb, kWhiteKerb };
constexpr std::array<uint8_t, 4> kGroundBandColours[] = {
    {255, 72, 128, 56}, {255, 92, 92, 100}, {255, 200, 40, 32}, {255, 235, 235, 235}};

// The ground around the round course, in world units (the views' units):
// five rings (grass inside, a kerb, the road, a kerb, grass outside); the
// kerbs change colour from step to step.
Ground CourseGround() {
  constexpr float kKerb = 0.5f;
  constexpr GroundRing rings[] = {{kCourseGroundInner, kCourseRoadInner - kKerb, kGrass, kGrass},
                                  {kCourseRoadInner - kKerb, kCourseRoadInner, kRedKerb, kWhiteKerb},
                                  {kCourseRoadInner, kCourseRoadOuter, kAsphalt, kAsphalt},
                                  {kCourseRoadOuter, kCourseRoadOuter + kKerb, kRedKerb, kWhiteKerb},
                                  {kCourseRoadOuter + kKerb, kCourseGroundOuter, kGrass, kGrass}};
  static_assert(std::size(rings) == kCourseGroundRings);
  return RingGround({rings, kCourseGroundSegments, kCourseGroundSteps, kCourseGroundTextureKey,
                     uint32_t(std::size(kGroundBandColours))});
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

// A quad of a scene object's model in its x-y plane, from (x0, y0) to
// (x1, y1), and the texture rectangle it shows, from (u0, v0) at its top
// left to (u1, v1).
struct ModelQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

// A scene object's model: its quads, each facing both ways (its two
// windings), over one material of one texture, one part drawn at every
// distance.
vk8test::ModelNodeFile QuadsModel(std::initializer_list<ModelQuad> quads, uint32_t texture_key) {
  vk8test::ModelNodeFile model;
  vk8test::GeometryBlock& g = model.geometry;
  g = {};
  vk8test::GeometryMaterial material;
  material.refs = {vk8test::GeometryTextureRef{texture_key, 0x00020202, 0x0101, {}}};
  g.materials = {material};
  vk8test::GeometryStream stream;
  stream.format = 0x00100001;  // position and one texture coordinate
  std::vector<uint16_t> indices;
  float low[2] = {1.0e30f, 1.0e30f}, high[2] = {-1.0e30f, -1.0e30f};
  for (const ModelQuad& q : quads) {
    const uint16_t b = uint16_t(stream.vertex_count);
    const float corners[4][4] = {
        {q.x0, q.y0, q.u0, q.v1}, {q.x1, q.y0, q.u1, q.v1}, {q.x1, q.y1, q.u1, q.v0}, {q.x0, q.y1, q.u0, q.v0}};
    for (const auto& [x, y, u, v] : corners) {
      for (float f : {x, y, 0.0f, u, v}) stream.words.push_back(std::bit_cast<uint32_t>(f));
    }
    stream.vertex_count += 4;
    for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) indices.push_back(uint16_t(b + i));
    low[0] = std::min({low[0], q.x0, q.x1}), low[1] = std::min({low[1], q.y0, q.y1});
    high[0] = std::max({high[0], q.x0, q.x1}), high[1] = std::max({high[1], q.y0, q.y1});
  }
  g.streams = {stream};
  g.index_lists = {indices};
  vk8test::GeometryPart part;
  part.centre[0] = (low[0] + high[0]) / 2;
  part.centre[1] = (low[1] + high[1]) / 2;
  part.radius = std::hypot(high[0] - low[0], high[1] - low[1]) / 2;
  g.parts = {part};
  model.groups = {{1, 0}};
  model.records = {{0, -1, {1.0e30f}}};
  return model;
}

// A model of one quad in one of the ground's texture bands.
vk8test::ModelNodeFile QuadModel(float x0, float y0, float x1, float y1, uint32_t band) {
  const float u = (float(band) + 0.5f) / float(std::size(kGroundBandColours));
  return QuadsModel({{x0, y0, x1, y1, u, 0.5f, u, 0.5f}}, kCourseGroundTextureKey);
}

// The signs' texture, ARGB texels: the board's face over its upper rows (a
// white rim round a deep blue field with three yellow chevrons pointing
// along it), the post's grey below.
std::vector<uint8_t> SignTexture() {
  constexpr uint32_t w = kSignTextureWidth, h = kSignTextureHeight, rows = kSignBoardRows, rim = 3;
  constexpr int32_t kMiddle = int32_t(rows) / 2, kArm = 9, kStroke = 4;
  std::vector<uint8_t> texels(std::size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const int32_t t = std::abs(int32_t(y) - kMiddle);
      bool chevron = false;
      for (int32_t left : {10, 26, 42}) {
        const int32_t from = left + kArm - t;
        chevron = chevron || (t <= kArm && int32_t(x) >= from && int32_t(x) < from + kStroke);
      }
      const std::array<uint8_t, 4>& argb = y >= rows                                             ? kSignPostColour
                                           : x < rim || x >= w - rim || y < rim || y >= rows - rim ? kSignRimColour
                                           : chevron                                              ? kSignChevronColour
                                                                                                  : kSignFaceColour;
      std::copy_n(argb.begin(), 4, &texels[4 * (std::size_t{y} * w + x)]);
    }
  }
  std::vector<uint8_t> bytes = vk8test::MipChainTextureBlock(w, h, texels).Bytes(false);
  vk8test::PutBE32(bytes, 8, kSignTextureKey);
  return bytes;
}

// The models' nodes: a sign (node 4), a propeller bar (node 5) and a flash
// (node 6); for the animated types a three-frame bird (nodes 7 to 9: at
// rest, wings up, wings down), a rotor body and its blade (10, 11), the
// wheel's hub and rim (12, 13) and four cabins (14 to 17).
constexpr uint32_t kSignModel = 4, kPropellerModel = 5, kFlashModel = 6;
constexpr uint32_t kBirdModel = 7, kRotorBodyModel = 10, kRotorBladeModel = 11, kHubModel = 12, kRimModel = 13,
                   kCabinModel = 14;
// Scene objects of these models rank within this distance of the viewer.
constexpr float kObjectRankRadius = 60;
// The ring of the animated scene objects, outside the movie screens'.
constexpr float kAnimatedRingRadius = kScreenRadius + 3;

// Two marker nodes, each a model of one sphere, both listed in the single
// cell of the single area (ordered nodes 0 and 1, each with a run over its
// sphere), the ground (node 2), whose segments are culled by the view, and
// the movie screens (node 3), culled likewise.
vk8test::SceneLayout NodeDescription(const Ground& ground, const MovieScreens& screens) {
  vk8test::SceneLayout s;
  s.nodes = {{"marker_a", 0, 0.25f, {{0, 0, 0, 2}}},
             {"marker_b", 0, 0.75f, {{10, 0, 0, 2}}, kObjectRankRadius},
             {"ground", 0, 0.0f, ground.spheres},
             {"screens", 0, 0.0f, screens.spheres},
             // Models of scene objects only (in no list): their spheres
             // about the model's origin.
             {"sign", 0, 0.5f, {{0, 1.125f, 0, 1.55f}}, kObjectRankRadius},
             {"propeller", 0, 0.5f, {{0, 0, 0, 2}}, kObjectRankRadius},
             {"flash", 0, 0.5f, {{0, 0, 0, kFlashHalfSide * std::numbers::sqrt2_v<float>}}, kObjectRankRadius},
             {"bird", 0, 0.5f, {{0, 0, 0, 0.4f}}, kObjectRankRadius},
             {"bird_up", 0, 0.5f, {{0, 0, 0, 0.4f}}, kObjectRankRadius},
             {"bird_down", 0, 0.5f, {{0, 0, 0, 0.4f}}, kObjectRankRadius},
             {"rotor_body", 0, 0.5f, {{0, 0, 0, 1.1f}}, kObjectRankRadius},
             {"rotor_blade", 0, 0.5f, {{0, 0, 0, 1.5f}}, kObjectRankRadius},
             {"wheel_hub", 0, 0.5f, {{0, 0, 0, 0.4f}}, kObjectRankRadius},
             {"wheel_rim", 0, 0.5f, {{0, 0, 0, 2.2f}}, kObjectRankRadius},
             {"cabin_a", 0, 0.5f, {{0, 0, 0, 0.45f}}, kObjectRankRadius},
             {"cabin_b", 0, 0.5f, {{0, 0, 0, 0.45f}}, kObjectRankRadius},
             {"cabin_c", 0, 0.5f, {{0, 0, 0, 0.45f}}, kObjectRankRadius},
             {"cabin_d", 0, 0.5f, {{0, 0, 0, 0.45f}}, kObjectRankRadius}};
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
// trigger, a path-following model (node 1); then on the inner grass, where
// the race's views pass, records whose windows never close: a sign facing
// the camera, a sign fading in and out over the whole cycle, a propeller
// turning once in 3 s, eight flashes by the start, an emitter posting
// upward and an effect point.
std::vector<SceneRecordDraft> ObjectRecords() {
  std::vector<SceneRecordDraft> records;
  records.push_back(Record(0, 0, 50, 0, 0, 0).Rotation(0, 1.5707964f, 0).Scale(1, 2, 1));
  records.push_back(Record(2, 25, 50, 10, 0, 1));
  records.push_back(Record(5, 50, 40, 0, 10, 0).Field(0x40000, {2}).Field(0x3800, {4}));
  records.push_back(Record(7, 0, 0, 5, 5, 0).Field(0xE00000, {2}));
  // Loops back and forth from phase 0 at rate 1, holding 1, once the
  // followed position is 10 into the window.
  records.push_back(Record(34, 60, 40, 10, 10, 0).Field(0x40000, {2}).Field(0x3800, {0, 0, 1, 1}).Field(0x700, {10}));
  // The movie trigger: the screens' movie plays while the window of 45
  // positions is open (about two and a half seconds at 60 frames a second,
  // from just past the start line), long enough for the movie's pace to be
  // seen, and pauses until the next lap opens it again.
  records.push_back(Record(36, 10, 45, 0, 0, 0));
  // A model on a path follower of kind 0 (its animator's pose), turned by
  // its second angle, whose window never closes.
  records.push_back(Record(10, 0, 0, -6, 6, 1).Rotation(0, 0.5f, 0).Field(0xE00000, {0}));
  // Round the inner grass (radius 9.5) ahead of the start (angle 0, the
  // cars heading for increasing angles), 15 degrees apart.
  const auto grass = [](uint16_t type, int degrees, float y, uint32_t model) {
    const float a = float(degrees) * std::numbers::pi_v<float> / 180;
    SceneRecordDraft r = Record(type, 0, 0, 9.5f * std::cos(a), 9.5f * std::sin(a), model);
    r.position[1] = y;
    return r;
  };
  records.push_back(grass(1, 15, 0.0f, kSignModel));
  // Eight flashes in a rectangle 8 m long (turned along the road) and 2 m high,
  // from a flash's half side up, so that the lowest show whole above the grass.
  records.push_back(
      grass(18, 30, kFlashHalfSide, kFlashModel).Rotation(0, -2.0943952f, 0).Field(0xE00000, {8, 30, 80, 20}));
  // Spinning about its own z axis, which is turned toward the cars coming.
  records.push_back(grass(16, 45, 2.5f, kPropellerModel).Rotation(0, -0.7853982f, 0).Field(0x3800, {1, 3, 1, 3}));
  // Alpha 0 at the window's start, 255 half way round the cycle, 0 at its end.
  SceneRecordDraft fading = grass(19, 60, 0.0f, kSignModel).Field(0x700, {0, 50}).Field(0xE00000, {0, 255});
  fading.window_length = kCourseSceneCycle;
  records.push_back(fading);
  // Upward: speed 200, then count rate, floor, life (17 x 60), spread, size, first size.
  records.push_back(grass(35, 75, 0.0f, kFlashModel).Field(0xE00000, {200, 100, 0, 1020, 20, 30, 50}));
  records.push_back(grass(32, 90, 0.5f, 0));
  // The animated types stand on the outer grass behind the movie screens'
  // ring (radius 23), in the gaps between the screens on the far side from
  // the trackside camera (+x): seen from the road and from every camera
  // inside the ring they never stand in front of a screen, and at their
  // distance from the road they stay below the race HUD's top boxes and
  // the sky's sun.
  const auto outside = [](uint16_t type, int degrees, float y, uint32_t model) {
    const float a = float(degrees) * std::numbers::pi_v<float> / 180;
    SceneRecordDraft r = Record(type, 0, 0, kAnimatedRingRadius * std::cos(a), kAnimatedRingRadius * std::sin(a), model);
    r.position[1] = y;
    return r;
  };
  // A wheel of radius 2 turning once a minute, its face turned to the
  // middle: hub, rim, the four cabins.
  records.push_back(outside(9, 120, 2.8f, kHubModel)
                        .Rotation(0, -0.5235988f, 0)
                        .Field(0x1C000, {kRimModel, kCabinModel, kCabinModel + 1, kCabinModel + 2, kCabinModel + 3})
                        .Field(0xE00000, {2, 60}));
  // A rotor body bobbing and turning on clip 0 with two blades (mounts 0
  // and 1: one laid flat 2.5 above it, one upright 4 behind it), heard
  // through entry selector 0; above the screens' tops.
  records.push_back(outside(21, 150, 2.6f, kRotorBodyModel)
                        .Field(0xE0, {0})
                        .Field(0x3800, {0, 0, 100})
                        .Field(0x1C000, {kRotorBladeModel, kRotorBladeModel})
                        .Field(0x80000, {0})
                        .Field(0xE00000, {0, 1}));
  // Five birds within 2 m, looping clip 0 and flapping (frames 1 and 2 of
  // the bird) at 10 frames a picture.
  records.push_back(outside(17, 180, 3.0f, kBirdModel)
                        .Field(0xE0, {0})
                        .Field(0x40000, {3})
                        .Field(0x700, {0})
                        .Field(0xE00000, {10, 5, 100, 2, 0, 0, 1}));
  // Debris from just past the start line: a time trigger 5 positions into a
  // window of 20 (armed again each lap by its trigger, posting once).
  SceneRecordDraft debris = grass(33, 20, 0.2f, 0).Field(0x700, {5}).Field(0x80000, {0}).Field(0xE00000, {60, 12, 30, 1020});
  debris.window_start = 2;
  debris.window_length = 20;
  records.push_back(debris);
  // A sign rocking on its foot once (clip 1) each time the window of 30
  // opens, rewound when it closes.
  SceneRecordDraft swing = outside(6, 210, 0.0f, kSignModel).Field(0xE0, {1}).Field(0x3800, {1, 0, 100, 1}).Field(0x700, {0});
  swing.window_start = 40;
  swing.window_length = 30;
  records.push_back(swing);
  // The layers' forward sweep walks the records in their order and stops at
  // the first whose window is not open: the closing windows are listed by
  // window start, and the records whose windows never close, which a sweep
  // only reaches by walking on from an open window, follow the movie
  // trigger's window (the first to open past the start line's debris), so
  // that the sweep meets them early in every lap. (The views' followed
  // positions run over the course line's points, past the scene's cycle,
  // where the cursors' rewind can step over records listed elsewhere.)
  constexpr int32_t kNeverClosingAfter = 10;
  const auto key = [](const SceneRecordDraft& r) { return r.window_length == 0 ? kNeverClosingAfter : r.window_start; };
  std::stable_sort(records.begin(), records.end(), [&](const SceneRecordDraft& a, const SceneRecordDraft& b) {
    return key(a) != key(b) ? key(a) < key(b) : a.window_length != 0 && b.window_length == 0;
  });
  return records;
}

// The animation table's clips (frames of 1/60 s): 0 a two-second loop
// bobbing 0.3 up and down and turning once about y, 1 a one-shot swing
// about z dying away over a second.
std::vector<vk8test::SceneClipFrame> BobAndTurnClip() {
  std::vector<vk8test::SceneClipFrame> frames(121);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const float a = 2 * std::numbers::pi_v<float> * float(k) / 120;
    frames[k].translation[1] = 0.3f * std::sin(a);
    frames[k].angles[1] = uint16_t((65536 * k / 120) & 0xFFFF);
  }
  return frames;
}
std::vector<vk8test::SceneClipFrame> SwingClip() {
  std::vector<vk8test::SceneClipFrame> frames(61);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const float t = float(k) / 60;
    frames[k].angles[2] = uint16_t(int16_t(6000 * std::sin(4 * std::numbers::pi_v<float> * t) * (1 - t)));
  }
  return frames;
}

// The environment's settings record: a warm grey ambient colour, a pale
// blue sky colour from above, a dim fill colour, a blue-grey background,
// the scene's node distance and the node list's fade (start 400, scale 1),
// the scene colour, fog-like values 100 and 2000, and a filter whose
// strength passes both the filter and the enable thresholds.
EnvironmentSettings CourseEnvironment() {
  EnvironmentSettings s;
  s.node_distance = kCourseNodeDistance;
  s.filter_strength = kCourseFilterStrength;
  PutCourseSun(s);
  return s;
}

// Two light keys half a cycle apart: the sun's colour and direction turn a
// little between them.
constexpr LightKey kCourseLightKeys[] = {{0.0f, 4096, 160}, {float(kCourseSceneCycle / 2), 12288, 200}};

}  // namespace

vk8test::ModelNodeFile SignModel() {
  constexpr float post = kSignBoardBottom, top = kSignBoardBottom + kSignBoardHeight, half = kSignBoardWidth / 2;
  constexpr float post_v = (float(kSignBoardRows) + float(kSignTextureHeight)) / 2 / float(kSignTextureHeight);
  return QuadsModel({{-half, post, half, top, 0.0f, 0.0f, 1.0f, (float(kSignBoardRows) - 1) / float(kSignTextureHeight)},
                     {-kSignPostHalfWidth, 0.0f, kSignPostHalfWidth, post, 0.5f, post_v, 0.5f, post_v}},
                    kSignTextureKey);
}

vk8test::ModelNodeFile FlashModel() {
  using namespace rex::graphics::device_state_names;
  constexpr float h = kFlashHalfSide;
  vk8test::ModelNodeFile model = QuadsModel({{-h, -h, h, h, 0.0f, 0.0f, 1.0f, 1.0f}}, kFlashTextureKey);
  model.geometry.materials[0].states = {{4 * kCullModeState, kCullNone},
                                        {4 * kDepthWriteState, 0},
                                        {4 * kAlphaBlendState, 1},
                                        {4 * kSourceBlendState, kBlendSourceAlpha},
                                        {4 * kDestinationBlendState, kBlendOne}};
  return model;
}

const CourseScene& FolderCourseScene() {
  static const CourseScene scene = [] {
    CourseScene c;
    const std::vector<uint8_t> model = vk8test::SampleModelNodeFile().Bytes();
    const Ground ground = CourseGround();
    const MovieScreens screens = CourseMovieScreens();
    c.node_items = vk8test::ItemBlock({model, model, ground.model.Bytes(), screens.model.Bytes(),
                                       SignModel().Bytes(),
                                       QuadModel(-2, -0.2f, 2, 0.2f, kRedKerb).Bytes(),
                                       FlashModel().Bytes(),
                                       QuadModel(-0.3f, -0.08f, 0.3f, 0.08f, kAsphalt).Bytes(),
                                       QuadModel(-0.3f, 0.0f, 0.3f, 0.25f, kAsphalt).Bytes(),
                                       QuadModel(-0.3f, -0.25f, 0.3f, 0.0f, kAsphalt).Bytes(),
                                       QuadModel(-1.0f, -0.35f, 1.0f, 0.35f, kRedKerb).Bytes(),
                                       QuadModel(-1.5f, -0.08f, 1.5f, 0.08f, kWhiteKerb).Bytes(),
                                       QuadModel(-0.25f, -0.25f, 0.25f, 0.25f, kRedKerb).Bytes(),
                                       QuadModel(-2.1f, -0.06f, 2.1f, 0.06f, kWhiteKerb).Bytes(),
                                       QuadModel(-0.15f, -0.4f, 0.15f, 0.0f, kRedKerb).Bytes(),
                                       QuadModel(-0.15f, -0.4f, 0.15f, 0.0f, kWhiteKerb).Bytes(),
                                       QuadModel(-0.15f, -0.4f, 0.15f, 0.0f, kAsphalt).Bytes(),
                                       QuadModel(-0.15f, -0.4f, 0.15f, 0.0f, kGrass).Bytes()});
    c.texture_names =
        vk8test::ItemBlock({BandTexture(kGroundBandColours, kCourseGroundTextureKey), CarBodyTexture(), SignTexture(),
                            GlowTexture(kFlashTextureSide, 0.1f, 0, kFlashColour, kFlashTextureKey)});
    c.description = NodeDescription(ground, screens).Bytes();
    c.objects = vk8test::SceneDescriptionBytes(ObjectRecords());
    c.aux = vk8test::ItemBlock({vk8test::SceneClipBytes(BobAndTurnClip()), vk8test::SceneClipBytes(SwingClip())});
    c.key_headers = EnvironmentSettingsTable(CourseEnvironment());
    c.keys = LightKeyTable(kCourseLightKeys);
    return c;
  }();
  return scene;
}

}  // namespace gamefolder
