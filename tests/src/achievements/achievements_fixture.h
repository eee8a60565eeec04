// A runtime of the achievement tests' own: headless, with the game data and
// user data folders in `root`, set up with no routines, so that it has a
// kernel (and its achievement manager).
#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "rex/runtime.h"

namespace vk8test {

inline std::unique_ptr<rex::Runtime> AchievementsRuntime(const std::filesystem::path& root) {
  static const rex::PPCFuncMapping kNoRoutines[] = {{0, nullptr}};
  auto runtime = std::make_unique<rex::Runtime>(root / "game", root / "user", "", "", "");
  rex::RuntimeConfig config;
  config.headless = true;
  EXPECT_EQ(runtime->Setup(rex::GuestImageInfo(kNoRoutines), std::move(config)), rex::kStatusSuccess);
  return runtime;
}

}  // namespace vk8test
