#include "showcase_package.h"

#include <algorithm>
#include <cmath>

#include "clip_blocks.h"
#include "course_fixture.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/load_planners.h"
#include "game_folder.h"
#include "model_files.h"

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

}  // namespace

std::vector<vk8test::ArchivePackage> ShowcasePackages() {
  using namespace game;
  auto member = [](FrontEndName name, std::string bytes) {
    return vk8test::ArchiveMember{kFrontEndNameTexts[name], std::move(bytes)};
  };
  // The clips and the screen's two blocks, in the order the scene's words
  // take them (+620 on); the scene data and the loader words are not given.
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
  // The car data: a model file, whose dimensions (+48 on) are the car's
  // wheel dimensions (+64 unused), with the race car's body in its element
  // slots, so that the showcase's view node has something to draw.
  vk8test::ModelFile model;
  model.kind = 0;
  PutCarBody(model);
  const float dimensions[7] = {kShowcaseWheelbase,   kShowcaseFrontTrack, kShowcaseRearTrack, kShowcaseFrontRadius,
                               0.0f,                 kShowcaseRearRadius, 0.0f};
  std::copy(std::begin(dimensions), std::end(dimensions), model.dimensions);
  const std::vector<uint8_t> car = model.Bytes();
  const std::string name = kShowcaseName;
  return {
      {std::string(kLoadNameTexts[kLoadN23]) + "_en", std::move(records)},
      {name + "_a", {member(kShowcaseCarMember, std::string(car.begin(), car.end()))}},
      {name + "_b", {member(kShowcaseTextureMember, EmptyTexturePack())}},
  };
}

}  // namespace gamefolder
