#include "showcase_package.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "clip_blocks.h"
#include "course_fixture.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/load_planners.h"
#include "game_folder.h"
#include "model_files.h"
#include "scene_builder.h"
#include "scene_parts.h"
#include "texture_blocks.h"

namespace gamefolder {

namespace {

std::string ClipText(const animtest::ClipPlan& plan) {
  const std::vector<uint8_t> block = animtest::WriteClip(plan);
  return std::string(block.begin(), block.end());
}

// A clip with a key every frame.
animtest::ClipPlan EveryFrame(uint32_t frame_size, std::vector<animtest::TrackPlan> tracks) {
  animtest::ClipPlan plan;
  plan.frame_count = kShowcaseFrames;
  plan.key_spacing = 0;
  plan.frame_size = frame_size;
  plan.tracks = std::move(tracks);
  return plan;
}

// A position (x, y, z) and three 16-bit angles per frame.
std::string PoseClip(float (*x)(int), float (*y)(int), float (*z)(int)) {
  animtest::ClipPlan plan = EveryFrame(20, {{.type = 11, .full_offset = 0}, {.type = 7, .full_offset = 12}});
  animtest::LittleEndianBytes keys;
  for (int k = 0; k < kShowcaseFrames; ++k) keys.F32(x(k)).F32(y(k)).F32(z(k)).U16(0).U16(0).U16(0).U16(0);
  plan.keys = keys.bytes;
  return ClipText(plan);
}

// The showcase camera's clip: on its circle, turned to look at the car at
// the centre and down onto it (16-bit angles, a turn each 65,536), with a
// horizontal field of view that closes from 1.5 radians to 0.9 half-way and
// opens again.
std::string CameraClip(float (*angle)(int)) {
  animtest::ClipPlan plan = EveryFrame(24, {{.type = 11, .full_offset = 0}, {.type = 7, .full_offset = 12},
                                            {.type = 0, .full_offset = 20}});
  animtest::LittleEndianBytes keys;
  const float units = 65536.0f / 6.2831853f;
  const float pitch = -std::atan2(kShowcaseCameraHeight, kShowcaseCameraRadius);
  for (int k = 0; k < kShowcaseFrames; ++k) {
    const float a = angle(k);
    const float yaw = 1.5707963f - a;
    keys.F32(kShowcaseCameraRadius * std::cos(a)).F32(kShowcaseCameraHeight).F32(kShowcaseCameraRadius * std::sin(a));
    keys.U16(uint16_t(int32_t(std::lround(pitch * units)))).U16(uint16_t(int32_t(std::lround(yaw * units))))
        .U16(0).U16(0);
    keys.F32(1.2f + 0.3f * std::cos(a));
  }
  plan.keys = keys.bytes;
  return ClipText(plan);
}

// One value per frame.
std::string ValueClip(float (*value)(int)) {
  animtest::ClipPlan plan = EveryFrame(4, {{.type = 8}});
  animtest::LittleEndianBytes keys;
  for (int k = 0; k < kShowcaseFrames; ++k) keys.F32(value(k));
  plan.keys = keys.bytes;
  return ClipText(plan);
}

float CameraAngle(int k) { return 6.2831853f * float(k) / float(kShowcaseFrames); }
constexpr int kMiddleFrame = kShowcaseFrames / 2;

// The studio's environment: the background, a neutral ambient colour and a
// light from above, and no glow filter (its strength under the view's
// thresholds: the floor's greys and the car keep their contrast); two light
// keys over the scene's cycle.
EnvironmentSettings StudioEnvironment() {
  EnvironmentSettings s;
  s.background = {kShowcaseBackground[0], kShowcaseBackground[1], kShowcaseBackground[2], 255};
  s.ambient = {220, 20, 110};
  s.sky = {220, 30, 160};
  s.filter_strength = 0.0f;
  return s;
}
constexpr LightKey kStudioLightKeys[] = {{0.0f, 0, 180}, {50.0f, 16384, 200}};

// The floor's texture bands: the light grey and the dark one.
constexpr std::array<uint8_t, 4> kFloorBands[] = {
    {255, kShowcaseFloorLight[0], kShowcaseFloorLight[1], kShowcaseFloorLight[2]},
    {255, kShowcaseFloorDark[0], kShowcaseFloorDark[1], kShowcaseFloorDark[2]}};

Ground StudioFloor() {
  std::vector<GroundRing> rings;
  for (float inner = 0.0f; inner < kShowcaseFloorRadius; inner += kShowcaseFloorRing) {
    const uint32_t band = rings.size() % 2;
    rings.push_back({inner, std::min(inner + kShowcaseFloorRing, kShowcaseFloorRadius), band, 1 - band});
  }
  return RingGround({rings, 16, 4, kShowcaseFloorTextureKey, uint32_t(std::size(kFloorBands))});
}

// The floor as the scene's one node, culled by the view, in the single cell
// of the single area.
vk8test::SceneLayout StudioDescription(const Ground& floor) {
  vk8test::SceneLayout s;
  s.nodes = {{"floor", 0, 0.0f, floor.spheres}};
  s.culled_refs = {{0}};
  s.culled_list = {0};
  s.areas = {{0, 0, 1}};
  s.cells = {{0, 0}};
  s.runs = {{}};
  return s;
}

}  // namespace

const ShowcaseStudio& FolderShowcaseStudio() {
  static const ShowcaseStudio studio = [] {
    ShowcaseStudio s;
    const Ground floor = StudioFloor();
    s.node_items = vk8test::ItemBlock({floor.model.Bytes()});
    s.texture_names = vk8test::ItemBlock({BandTexture(kFloorBands, kShowcaseFloorTextureKey), CarBodyTexture()});
    s.description = StudioDescription(floor).Bytes();
    s.key_headers = EnvironmentSettingsTable(StudioEnvironment());
    s.keys = LightKeyTable(kStudioLightKeys);
    return s;
  }();
  return studio;
}

std::vector<vk8test::ArchivePackage> ShowcasePackages() {
  using namespace game;
  auto member = [](FrontEndName name, std::string bytes) {
    return vk8test::ArchiveMember{kFrontEndNameTexts[name], std::move(bytes)};
  };
  // The clips, the screen's two blocks and the studio's scene data, in the
  // order the scene's words take them (+620 on). The studio has no object
  // records, auxiliary block or area tree (scene data 4, 5 and 8), and the
  // loader words are not given.
  std::vector<vk8test::ArchiveMember> records = {
      member(kShowcaseLanguageMember0, "showcase screen, first block"),
      member(FrontEndName(kShowcaseLanguageMember0 + 1), "showcase screen, second block"),
      member(FrontEndName(kShowcaseLanguageMember0 + 2), CameraClip(&CameraAngle)),
      member(FrontEndName(kShowcaseLanguageMember0 + 3),
             PoseClip([](int) { return 0.0f; }, [](int) { return 0.0f; },
                      [](int k) {
                        return -kShowcaseDriveHalf + 2 * kShowcaseDriveHalf * float(k) / float(kShowcaseFrames - 1);
                      })),
      member(FrontEndName(kShowcaseLanguageMember0 + 4), ValueClip([](int k) { return k < kMiddleFrame ? 0.0f : 1.0f; })),
      member(FrontEndName(kShowcaseLanguageMember0 + 5), ValueClip([](int k) { return k < kMiddleFrame ? 1.0f : 0.0f; })),
      member(FrontEndName(kShowcaseLanguageMember0 + 6), ValueClip([](int) { return 1.0f; })),
  };
  const ShowcaseStudio& studio = FolderShowcaseStudio();
  for (const auto& [k, block] : {std::pair{0, &studio.node_items}, std::pair{1, &studio.texture_names},
                                 std::pair{2, &studio.description}, std::pair{5, &studio.key_headers},
                                 std::pair{6, &studio.keys}}) {
    records.push_back(member(FrontEndName(kShowcaseSceneMember0 + k), std::string(block->begin(), block->end())));
  }
  // The car data: a model file, whose dimensions (+48 on) are the car's
  // wheel dimensions (+64 unused), with the player's race car (car 0) in its
  // element slots, so that the showcase's view node has something to draw.
  vk8test::ModelFile model;
  model.kind = 0;
  PutCarBody(model, 0);
  const float dimensions[7] = {kShowcaseWheelbase,   kShowcaseFrontTrack, kShowcaseRearTrack, kShowcaseFrontRadius,
                               0.0f,                 kShowcaseRearRadius, 0.0f};
  std::copy(std::begin(dimensions), std::end(dimensions), model.dimensions);
  const std::vector<uint8_t> car = model.Bytes();
  const std::vector<uint8_t> textures = vk8test::TexturePackBytes({CarBodyTexture()});
  const std::string name = kShowcaseName;
  return {
      {std::string(kLoadNameTexts[kLoadN23]) + "_en", std::move(records)},
      // The same car data under the screen table's member name, and a
      // texture pack of the car's body texture: the texture set of the
      // folder car's screen set (the garage's preview model and the texture
      // its material names).
      {name + "_a",
       {member(kShowcaseCarMember, std::string(car.begin(), car.end())),
        member(kScreenTableMemberF3, std::string(car.begin(), car.end()))}},
      {name + "_b",
       {member(kShowcaseTextureMember, EmptyTexturePack()),
        member(kScreenTableMemberF4, std::string(textures.begin(), textures.end()))}},
  };
}

}  // namespace gamefolder
