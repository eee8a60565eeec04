// The player's display settings as the drawing applies them: the render
// scale, the post pass over the picture, texture filtering and the alpha
// test's tolerance. The launcher writes them as flags; DrawSettingsFromFlags
// checks each against the launcher's range.
#pragma once

#include <cstdint>
#include <string>

namespace rex::graphics {

enum class PostEffect : uint8_t { kNone, kFxaa, kFxaaExtreme };

struct DrawSettings {
  // The game's render targets are drawn at scale_x times their width and
  // scale_y times their height; the game sees its own sizes.
  uint32_t scale_x = 1, scale_y = 1;
  // The pass over the finished picture (before the overlays).
  PostEffect post_effect = PostEffect::kNone;
  // The largest anisotropy of linearly filtered textures (1: none), where
  // the device offers anisotropic filtering, at most as much as it offers.
  uint32_t max_anisotropy = 1;
  // The alpha test tolerates an alpha within kFuzzyAlphaEpsilon of its
  // reference (shader_sources.h).
  bool fuzzy_alpha_test = false;
  bool operator==(const DrawSettings&) const = default;
};

// The launcher's ranges of the scales: the vertical one is its Sharpness
// (1 to 4), the horizontal one that widened for a wide screen (up to 8).
inline constexpr uint32_t kMaxScaleX = 8, kMaxScaleY = 4;
// The launcher's Texture detail values: 3 "Standard (4x)", 4 "High (8x)",
// 5 "Highest (16x)".
inline constexpr uint32_t kLeastAnisotropicOverride = 3, kMostAnisotropicOverride = 5;
// No value from the launcher: the game's own filtering, no anisotropy.
inline constexpr uint32_t kNoAnisotropicOverride = 0;
// The anisotropy of a Texture detail value in that range: 4, 8 or 16.
uint32_t AnisotropyOfOverride(uint32_t value);

// The settings of the flags draw_resolution_scale_x and _y,
// swap_post_effect, anisotropic_override and use_fuzzy_alpha_epsilon. A
// value outside the launcher's range is logged in "gpu" and the nearest
// value in range is used (anisotropic_override 0, its default, is none);
// an unknown post effect is none.
DrawSettings DrawSettingsFromFlags();

// The settings as one line for the log.
std::string DescribeDrawSettings(const DrawSettings& settings);

}  // namespace rex::graphics
