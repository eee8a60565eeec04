// Parts of the folder's 3D scenes (the course's and the showcase's): a
// round ground of textured rings, its texture of colour bands, and the
// environment as the view reads it: the settings record (the scene's key
// header table) and its light keys (its key table), both record tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model_node_files.h"

namespace gamefolder {

// One ring of a round ground, from `inner` to `outer` (world units), in
// texture band `band`, and in `odd_band` on every odd step along the loop
// (a kerb's or a chequer's second colour).
struct GroundRing {
  float inner, outer;
  uint32_t band, odd_band;
};
struct RingGroundPlan {
  std::span<const GroundRing> rings;
  int32_t segments, steps;  // segments around, steps along each
  uint32_t texture_key, bands;
};
// The ground at height 0: per segment one part (a quad per ring and step,
// each of its own four vertices) and one element, all over one vertex
// stream (position and texture coordinate) of one material.
struct Ground {
  vk8test::ModelNodeFile model;
  std::vector<std::array<float, 4>> spheres;  // per segment: x, y, z, radius
};
Ground RingGround(const RingGroundPlan& plan);
// The ground's texture: one band of 16 x 16 texels a colour (A, R, G, B),
// side by side (a draw samples a band's middle), with its whole mip chain.
std::vector<uint8_t> BandTexture(std::span<const std::array<uint8_t, 4>> argb, uint32_t key);
// The cars' texture, listed with each scene's textures, so that the car's
// material binds a texture of its own (a material that names none draws
// with whatever texture an earlier draw left on its sampler): one band per
// car of the car table in that car's body colour, then the tyres' dark grey
// and the windows' dark blue-grey. A car's model samples its own band.
inline constexpr uint32_t kCarBodyTextureKey = 0x43415242;  // "CARB"
inline constexpr int32_t kCarTextureCars = 11;
// Red, green, blue of each car's body: car 0 teal, then yellow, violet,
// blue, sea green, pink, gold, brown, orange, lilac and olive; no shade of
// one is a colour of the course's ground, kerbs or sky, and car 0's under
// its braking lamps' glow stays far from the menu labels' colour.
inline constexpr std::array<uint8_t, 3> kCarBodyColours[kCarTextureCars] = {
    {25, 150, 140}, {230, 210, 30}, {110, 60, 210}, {30, 110, 220}, {40, 170, 90},  {240, 130, 170},
    {200, 170, 40}, {140, 80, 30},  {235, 150, 20}, {180, 140, 230}, {130, 140, 30}};
inline constexpr std::array<uint8_t, 3> kCarTyreColour = {28, 28, 30}, kCarGlassColour = {40, 52, 66};
inline constexpr uint32_t kCarTyreBand = kCarTextureCars, kCarGlassBand = kCarTextureCars + 1;
inline constexpr uint32_t kCarTextureBands = kCarTextureCars + 2;
// The texture coordinate u of the middle of band `band`.
inline constexpr float CarTextureU(uint32_t band) { return (float(band) + 0.5f) / float(kCarTextureBands); }
std::vector<uint8_t> CarBodyTexture();

// An HSV colour: hue in degrees, saturation and value 0 to 255.
struct HsvColour {
  int32_t hue = 0, saturation = 0, value = 0;
};

// The settings record's values (offsets in the record in the comments).
struct EnvironmentSettings {
  HsvColour ambient{30, 40, 90};        // +0: the ambient colour
  HsvColour sky{210, 60, 120};          // +8: the colour from above
  int32_t sky_yaw = 8192, sky_pitch = -10923;  // +16, +18: its direction
  float node_distance = 6000.0f;        // +24: the draw distance of the scene's nodes
  std::array<uint8_t, 4> background = {96, 128, 176, 255};  // +28: red, green, blue, alpha
  uint8_t fade_byte = 255;              // +51
  HsvColour scene{210, 30, 200};        // +56, with its fourth value at +60
  uint8_t scene_fourth = 128, scene_scale = 255;  // +60, +61
  float filter_a = 0.5f, filter_strength = 0.3f, filter_c = 0.5f;  // +64, +68, +72
  float fade_scale = 1.0f, fade_start = 400.0f;  // +76, +80: the node list's fade
  // The sun whose glow module 6 draws: its colour (+92) and strength (+96,
  // 0 draws no glow), direction (+98, +100) and glow size in pixels (+104,
  // +108; 0 draws none). By default none.
  HsvColour sun_colour{0, 0, 64};
  uint8_t sun_strength = 255;
  int32_t sun_yaw = 0, sun_pitch = -16384;
  int32_t sun_glow_width = 0, sun_glow_height = 0;
};

// One light key: its position in the scene's cycle, the sun's yaw and the
// value of its second colour.
struct LightKey {
  float position = 0;
  int32_t yaw = 0;
  int32_t value = 0;
};
// The text scale byte of every key.
inline constexpr uint8_t kLightKeyTextScaleByte = 255;
// The pitch of every key's light direction (+120; 65536 a full turn): the
// direction the models' shading lights the faces that turn towards, 45
// degrees up, so that the light falls from above onto the cars.
inline constexpr int32_t kLightKeyPitch = 8192;

std::vector<uint8_t> EnvironmentSettingsTable(const EnvironmentSettings& settings);
std::vector<uint8_t> LightKeyTable(std::span<const LightKey> keys);

}  // namespace gamefolder
