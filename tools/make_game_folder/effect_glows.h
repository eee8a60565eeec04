// The effect package's glow data: the glow nodes' texture list and their two
// models (a flare and a halo), module 6's glow texture, and the course's sun
// that module 6 glows about.
#pragma once

#include "package_archives.h"
#include "scene_parts.h"

namespace gamefolder {

// The glow textures' keys in the texture list (group 7).
inline constexpr uint32_t kGlowHaloTextureKey = 0x474C4F48;   // "GLOH"
inline constexpr uint32_t kGlowFlareTextureKey = 0x474C4F46;  // "GLOF"
// Module 6's glow texture's own key.
inline constexpr uint32_t kGlowSunTextureKey = 0x474C4F53;  // "GLOS"

// A square ARGB texture with its mip chain: a round spot, `core` of full
// strength in the middle fading out by the rim, with `rays` (0: none)
// brighter spokes; the colour (red, green, blue) tints it.
std::vector<uint8_t> GlowTexture(uint32_t side, float core, int rays, std::array<uint8_t, 3> rgb, uint32_t key);

// Adds the texture list and the two glow models under the names the effect
// resources look up, and makes module 6's member a soft round glow.
void AddEffectGlowMembers(vk8test::ArchivePackage& package);

// The sun of the course's views: its direction (low over the horizon), its
// warm colour at full strength and its glow's size in pixels.
void PutCourseSun(EnvironmentSettings& settings);

}  // namespace gamefolder
