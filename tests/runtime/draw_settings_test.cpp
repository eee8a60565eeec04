// The display settings as the drawing takes them from the launcher's flags:
// each within the launcher's range, a value outside it logged and the
// nearest in range used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/cvar.h"
#include "rex/graphics/draw_settings.h"
#include "guest_test.h"

namespace {

namespace rg = rex::graphics;

TEST(DrawSettingsFromFlags, TheLaunchersValuesAreTakenAndOthersAreBroughtIntoRangeWithALogLine) {
  struct Restore {
    ~Restore() {
      for (const auto& [flag, value] : std::vector<std::pair<const char*, const char*>>{
               {"draw_resolution_scale_x", "1"}, {"draw_resolution_scale_y", "1"}, {"swap_post_effect", "none"},
               {"anisotropic_override", "0"}, {"use_fuzzy_alpha_epsilon", "true"}}) {
        rex::cvar::SetFlag(flag, value);
      }
    }
  } restore;
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> flags;
    rg::DrawSettings expected;
    const char* logged;  // empty: no warning
  };
  const Case cases[] = {
      {"the defaults: no anisotropy without the launcher's value", {}, {1, 1, rg::PostEffect::kNone, 1, true}, ""},
      {"the launcher's default texture detail", {{"anisotropic_override", "5"}}, {1, 1, rg::PostEffect::kNone, 16, true},
       ""},
      {"a wide screen's 3 x 2 with FXAA, standard detail, no fix",
       {{"draw_resolution_scale_x", "3"}, {"draw_resolution_scale_y", "2"}, {"swap_post_effect", "fxaa"},
        {"anisotropic_override", "3"}, {"use_fuzzy_alpha_epsilon", "false"}},
       {3, 2, rg::PostEffect::kFxaa, 4, false}, ""},
      {"the widest 8 x 4, extreme, high", {{"draw_resolution_scale_x", "8"}, {"draw_resolution_scale_y", "4"},
        {"swap_post_effect", "fxaa_extreme"}, {"anisotropic_override", "4"}},
       {8, 4, rg::PostEffect::kFxaaExtreme, 8, true}, ""},
      {"a horizontal scale past 8", {{"draw_resolution_scale_x", "12"}}, {8, 1, rg::PostEffect::kNone, 1, true},
       "draw_resolution_scale_x 12 is outside the launcher's range 1 to 8; 8 is used"},
      {"a vertical scale past 4", {{"draw_resolution_scale_y", "5"}}, {1, 4, rg::PostEffect::kNone, 1, true},
       "draw_resolution_scale_y 5 is outside the launcher's range 1 to 4; 4 is used"},
      {"a scale of 0", {{"draw_resolution_scale_y", "0"}}, {1, 1, rg::PostEffect::kNone, 1, true},
       "draw_resolution_scale_y 0 is outside the launcher's range 1 to 4; 1 is used"},
      {"an unknown post effect", {{"swap_post_effect", "smaa"}}, {1, 1, rg::PostEffect::kNone, 1, true},
       "swap_post_effect \"smaa\" is none of the launcher's none, fxaa and fxaa_extreme; none is used"},
      {"texture detail under 3", {{"anisotropic_override", "1"}}, {1, 1, rg::PostEffect::kNone, 4, true},
       "anisotropic_override 1 is outside the launcher's range 3 to 5; 3 is used"},
      {"texture detail over 5", {{"anisotropic_override", "9"}}, {1, 1, rg::PostEffect::kNone, 16, true},
       "anisotropic_override 9 is outside the launcher's range 3 to 5; 5 is used"},
  };
  for (const Case& c : cases) {
    Restore reset;
    for (const auto& [flag, value] : c.flags) ASSERT_TRUE(rex::cvar::SetFlag(flag, value)) << c.name << " " << flag;
    vk8test::LogCapture log;
    EXPECT_EQ(rg::DrawSettingsFromFlags(), c.expected) << c.name;
    std::vector<std::string> warnings;
    for (const std::string& line : log.Lines()) {
      if (line.rfind("gpu|warning|", 0) == 0) warnings.push_back(line.substr(12));
    }
    if (*c.logged) {
      EXPECT_EQ(warnings, std::vector<std::string>{c.logged}) << c.name;
    } else {
      EXPECT_TRUE(warnings.empty()) << c.name << ": " << (warnings.empty() ? "" : warnings[0]);
    }
  }
}

TEST(DrawSettingsFromFlags, TheLogLineSaysWhatIsDrawnWith) {
  EXPECT_EQ(rg::DescribeDrawSettings({3, 2, rg::PostEffect::kFxaaExtreme, 16, true}),
            "render scale 3 x 2, edge smoothing fxaa_extreme, anisotropic filtering 16x, alpha test tolerance on");
  EXPECT_EQ(rg::DescribeDrawSettings({}),
            "render scale 1 x 1, edge smoothing none, anisotropic filtering off, alpha test tolerance off");
}

}  // namespace
