#include "rex/graphics/draw_settings.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "rex/logging.h"
#include "rex/runtime_flags.h"

namespace rex::graphics {
namespace {

// The value in [least, most]; logged when it was outside.
uint32_t InRange(const char* flag, uint32_t value, uint32_t least, uint32_t most) {
  const uint32_t used = std::clamp(value, least, most);
  if (used != value) {
    GetLogger("gpu")->warn("{} {} is outside the launcher's range {} to {}; {} is used", flag, value, least, most,
                           used);
  }
  return used;
}

const char* PostEffectName(PostEffect effect) {
  switch (effect) {
    case PostEffect::kFxaa: return "fxaa";
    case PostEffect::kFxaaExtreme: return "fxaa_extreme";
    default: return "none";
  }
}

}  // namespace

uint32_t AnisotropyOfOverride(uint32_t value) {
  return 4u << (std::clamp(value, kLeastAnisotropicOverride, kMostAnisotropicOverride) - kLeastAnisotropicOverride);
}

DrawSettings DrawSettingsFromFlags() {
  DrawSettings settings;
  settings.scale_x = InRange("draw_resolution_scale_x", flags::draw_resolution_scale_x(), 1, kMaxScaleX);
  settings.scale_y = InRange("draw_resolution_scale_y", flags::draw_resolution_scale_y(), 1, kMaxScaleY);
  const std::string effect = flags::swap_post_effect();
  if (effect == "fxaa") {
    settings.post_effect = PostEffect::kFxaa;
  } else if (effect == "fxaa_extreme") {
    settings.post_effect = PostEffect::kFxaaExtreme;
  } else if (effect != "none") {
    GetLogger("gpu")->warn("swap_post_effect \"{}\" is none of the launcher's none, fxaa and fxaa_extreme; none is used",
                           effect);
  }
  if (const uint32_t detail = flags::anisotropic_override(); detail != kNoAnisotropicOverride) {
    settings.max_anisotropy = AnisotropyOfOverride(
        InRange("anisotropic_override", detail, kLeastAnisotropicOverride, kMostAnisotropicOverride));
  }
  settings.fuzzy_alpha_test = flags::use_fuzzy_alpha_epsilon();
  return settings;
}

std::string DescribeDrawSettings(const DrawSettings& settings) {
  return fmt::format("render scale {} x {}, edge smoothing {}, anisotropic filtering {}, alpha test tolerance {}",
                     settings.scale_x, settings.scale_y, PostEffectName(settings.post_effect),
                     settings.max_anisotropy > 1 ? fmt::format("{}x", settings.max_anisotropy) : std::string("off"),
                     settings.fuzzy_alpha_test ? "on" : "off");
}

}  // namespace rex::graphics
