// The embedded GLSL programs checked by the reference compiler
// (glslangValidator), stage by stage, without an OpenGL context: a source a
// driver would be lenient about still has to be valid GLSL 3.30.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "host_test.h"
#include "post_effect.h"
#include "shader_sources.h"

namespace {

namespace fs = std::filesystem;
using rex::graphics::ShaderRole;
using rex::graphics::gl::ProgramVariant;
using rex::graphics::gl::ShaderSource;
using rex::graphics::gl::SourcesOfRole;

// Runs the validator on one source file; its output is the failure message.
bool Validate(const fs::path& file, std::string& output) {
  const std::string command = fmt::format("{} '{}' 2>&1", VK8_GLSLANG_VALIDATOR, file.string());
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    output = "could not start " + command;
    return false;
  }
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe)) output += buffer;
  return pclose(pipe) == 0;
}

TEST(ShaderSources, EveryProgramIsValidGlsl) {
  ASSERT_TRUE(fs::exists(VK8_GLSLANG_VALIDATOR)) << "glslangValidator is not installed (scripts/install-deps.sh)";
  const vk8test::TempDir dir;  // a folder of this run's own (other test runs share the temporary folder)
  const fs::path folder = dir.path();
  int programs = 0;
  // Every fragment passing with every unit bound, an alpha test with no
  // texture, the test that drops every fragment with units 0 and 2, the
  // tolerant greater and not-equal tests, and a texel left as it is.
  const ProgramVariant variants[] = {{}, {4, 0}, {0, 5}, {4, 1, true}, {5, 15, true}, {7, 15, false, true}};
  for (uint32_t r = 1; r < uint32_t(ShaderRole::kCount); ++r) {
    for (std::size_t v = 0; v < std::size(variants); ++v) {
      ShaderSource source;
      if (!SourcesOfRole(ShaderRole(r), variants[v], source)) continue;
      ++programs;
      // The validator takes the stage from the file's extension.
      for (const auto& [extension, text] :
           {std::pair{".vert", &source.vertex}, std::pair{".frag", &source.fragment}}) {
        const fs::path file = folder / fmt::format("role{}-{}{}", r, v, extension);
        std::ofstream(file) << *text;
        std::string output;
        EXPECT_TRUE(Validate(file, output)) << "role " << r << " variant " << v << " " << extension << ":\n"
                                            << output;
      }
    }
  }
  EXPECT_GT(programs, 0);
  // The edge smoothing passes.
  for (const auto effect : {rex::graphics::PostEffect::kFxaa, rex::graphics::PostEffect::kFxaaExtreme}) {
    const rex::graphics::gl::PostEffectSources source = rex::graphics::gl::SourcesOfPostEffect(effect);
    for (const auto& [extension, text] : {std::pair{".vert", &source.vertex}, std::pair{".frag", &source.fragment}}) {
      const fs::path file = folder / fmt::format("post{}{}", int(effect), extension);
      std::ofstream(file) << *text;
      std::string output;
      EXPECT_TRUE(Validate(file, output)) << "post effect " << int(effect) << " " << extension << ":\n" << output;
    }
  }
  EXPECT_TRUE(rex::graphics::gl::SourcesOfPostEffect(rex::graphics::PostEffect::kNone).fragment.empty());
}

// The programs that scale texture 0 by PS c0 and move it by PS c1 leave
// the texel as it is where c0 is 1 and c1 0 in every channel and texels are
// of a finite unsigned format (a float texel's -0 would come out +0).
TEST(ShaderSources, OnlyAScaleOfOneAndOffsetOfZeroLeaveTheTexelAsItIs) {
  struct Case {
    const char* name;
    ShaderRole role;
    float scale[4], offset[4];
    uint32_t finite_textures;
    bool leaves;
  };
  const Case cases[] = {
      {"scaled copy by 1 + 0", ShaderRole::kScaledCopy, {1, 1, 1, 1}, {0, 0, 0, 0}, 1, true},
      {"constant filter by 1 + 0", ShaderRole::kConstantFilter, {1, 1, 1, 1}, {0, 0, 0, 0}, 1, true},
      {"an offset of -0 adds nothing", ShaderRole::kScaledCopy, {1, 1, 1, 1}, {0, -0.0f, 0, 0}, 1, true},
      {"a scale under one in alpha", ShaderRole::kScaledCopy, {1, 1, 1, 0.5f}, {0, 0, 0, 0}, 1, false},
      {"an offset in blue", ShaderRole::kScaledCopy, {1, 1, 1, 1}, {0, 0, 0.25f, 0}, 1, false},
      {"a float texture", ShaderRole::kScaledCopy, {1, 1, 1, 1}, {0, 0, 0, 0}, 0, false},
      {"another role", ShaderRole::kTextured, {1, 1, 1, 1}, {0, 0, 0, 0}, 1, false},
  };
  for (const Case& c : cases) {
    float constants[2][4];
    std::copy(std::begin(c.scale), std::end(c.scale), constants[0]);
    std::copy(std::begin(c.offset), std::end(c.offset), constants[1]);
    EXPECT_EQ(rex::graphics::gl::ScalesTexelsByOne(c.role, constants, c.finite_textures), c.leaves) << c.name;
  }
}

// The check itself: a source with a fault is refused.
TEST(ShaderSources, TheValidatorRefusesAFault) {
  const vk8test::TempDir dir;
  const fs::path file = dir.path() / "broken.frag";
  std::ofstream(file) << "#version 330 core\nout vec4 o;\nvoid main() { o = vec3(1.0); }\n";
  std::string output;
  EXPECT_FALSE(Validate(file, output));
}

}  // namespace
