#include "effect_glows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "game/effect_modules/effect_module_state.h"
#include "game/particle_effects/effect_resources.h"
#include "geometry_blocks.h"
#include "rex/graphics/device_states.h"
#include "texture_blocks.h"

namespace gamefolder {
namespace {

constexpr uint32_t kGlowVertexFormat = 0x00100001;  // position, texture coordinate
// The glow models' material kind: drawn by the occlusion measure the effect
// sprites hand it.
constexpr uint32_t kGlowMaterialKind = 180;
constexpr int kModule6 = 6;

// A glow model: three crossed squares of half side `half` about the origin
// (one in each axis plane, so that the model shows from every side; the
// sprites place it without turning it), in one additive material of kind
// 180 over the texture `key`, drawn from both sides without depth writes.
vk8test::GeometryBlock GlowModel(float half, uint32_t key) {
  using namespace rex::graphics::device_state_names;
  vk8test::GeometryBlock g;
  vk8test::GeometryMaterial material;
  material.kind = kGlowMaterialKind;
  material.states = {{4 * kCullModeState, kCullNone},
                     {4 * kDepthWriteState, 0},
                     {4 * kAlphaBlendState, 1},
                     {4 * kSourceBlendState, kBlendSourceAlpha},
                     {4 * kDestinationBlendState, kBlendOne}};
  material.refs = {vk8test::GeometryTextureRef{key, 0x00020202, 0x0101, {}}};
  g.materials = {material};
  vk8test::GeometryStream stream;
  stream.format = kGlowVertexFormat;
  std::vector<uint16_t> indices;
  for (int plane = 0; plane < 3; ++plane) {
    const uint16_t first = uint16_t(stream.vertex_count);
    for (int corner = 0; corner < 4; ++corner) {
      const float a = (corner == 1 || corner == 2) ? half : -half, b = corner >= 2 ? half : -half;
      float p[3] = {0, 0, 0};
      p[plane] = a;
      p[(plane + 1) % 3] = b;
      for (float f : {p[0], p[1], p[2], a > 0 ? 1.0f : 0.0f, b > 0 ? 1.0f : 0.0f}) {
        stream.words.push_back(std::bit_cast<uint32_t>(f));
      }
      ++stream.vertex_count;
    }
    indices.insert(indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2),
                                   uint16_t(first + 3)});
  }
  g.streams = {stream};
  g.index_lists = {indices};
  vk8test::GeometryPart part;
  part.radius = half * std::sqrt(2.0f);
  g.parts = {part};
  return g;
}

std::string GlowBytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::vector<uint8_t> GlowTexture(uint32_t side, float core, int rays, std::array<uint8_t, 3> rgb, uint32_t key) {
  std::vector<uint8_t> texels(side * side * 4);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      const float dx = (float(x) + 0.5f) / float(side) * 2 - 1, dy = (float(y) + 0.5f) / float(side) * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      float strength = r >= 1 ? 0.0f : std::pow(1 - r, 2.0f);
      if (r < core) strength = 1;
      if (rays > 0 && r < 1) {
        const float spoke = std::pow(std::abs(std::cos(float(rays) / 2 * std::atan2(dy, dx))), 24.0f);
        strength = std::min(1.0f, strength + 0.6f * spoke * (1 - r));
      }
      uint8_t* texel = &texels[4 * (y * side + x)];
      texel[0] = uint8_t(255.0f * strength);
      std::copy(rgb.begin(), rgb.end(), texel + 1);
    }
  }
  std::vector<uint8_t> bytes = vk8test::MipChainTextureBlock(side, side, texels).Bytes(false);
  vk8test::PutBE32(bytes, 8, key);
  return bytes;
}

void AddEffectGlowMembers(vk8test::ArchivePackage& package) {
  // The halo: a wide soft warm-white spot; the flare: a small bright core
  // with six spokes.
  const std::vector<uint8_t> halo = GlowTexture(64, 0.05f, 0, {255, 236, 200}, kGlowHaloTextureKey);
  const std::vector<uint8_t> flare = GlowTexture(64, 0.12f, 6, {255, 255, 240}, kGlowFlareTextureKey);
  package.members.push_back({game::kEffectDrawMemberTexts[0], GlowBytes(vk8test::TexturePackBytes({halo, flare}))});
  package.members.push_back({game::kEffectDrawMemberTexts[1], GlowBytes(GlowModel(0.6f, kGlowFlareTextureKey).Bytes())});
  package.members.push_back({game::kEffectDrawMemberTexts[2], GlowBytes(GlowModel(1.0f, kGlowHaloTextureKey).Bytes())});
  // Module 6's glow about the sun: a wide soft spot of warm light (the
  // module registers it under its own key; the file's must not be 0).
  const std::string glow = GlowBytes(GlowTexture(64, 0.08f, 0, {255, 224, 176}, kGlowSunTextureKey));
  const std::string name = game::kEffectTextureMemberTexts[kModule6 - 1];
  for (vk8test::ArchiveMember& member : package.members) {
    if (member.name == name) member.data = glow;
  }
}

void PutCourseSun(EnvironmentSettings& settings) {
  // 40 degrees round from the course's z axis, 12 degrees up (65536 units
  // a turn); warm white at full strength; a glow of 320 x 320 pixels.
  settings.sun_yaw = 40 * 65536 / 360;
  settings.sun_pitch = 12 * 65536 / 360;
  settings.sun_colour = {40, 60, 255};
  settings.sun_strength = 255;
  settings.sun_glow_width = 320;
  settings.sun_glow_height = 320;
}

}  // namespace gamefolder
