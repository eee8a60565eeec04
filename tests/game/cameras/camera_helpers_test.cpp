// The shared camera helpers: presets, the eased ratio, the move profile, the
// affine matrix helpers and the link clearing.
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/cameras/camera_globals.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kCameraHelpersView = 0x40000000;
constexpr uint32_t kOut = 0x40000200;  // position, speed
constexpr uint32_t kA = 0x40000300, kB = 0x40000340;

class CameraHelpersTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    Claim(game::kCameraPresets, game::kCameraPresetCount * game::kCameraPresetSize);
    game::WriteCameraPresetImageData();
    Claim(game::kCameraFactorA, game::kCameraFactorsEnd - game::kCameraFactorA);
    game::WriteCameraFactorImageData();
    game::InitCameraPresetTable();  // the fields of view, derived before main in the program
    Claim(game::kEaseLowerClamp, 4);
    Claim(game::kEaseSineScale, 4);
    game::WriteEaseImageData();
    Claim(kOut, 8);
  }
  std::array<float, 2> Profile(int32_t t, int32_t start, int32_t a, int32_t m, int32_t d) {
    WriteBE<float>(kOut, 99.0f);
    WriteBE<float>(kOut + 4, 99.0f);
    game::EvaluateMoveProfile(0, t, kOut, kOut + 4, start, a, m, d);
    return {ReadBE<float>(kOut), ReadBE<float>(kOut + 4)};
  }
};

TEST_F(CameraHelpersTest, PresetReachesTheView) {
  const uint32_t preset = game::kCameraPresets + 40 * 4;
  PutFloats(preset, {0.8f, 7.5f});
  WriteBE<uint32_t>(preset + 16, 0x160);
  WriteBE<uint32_t>(preset + 24, 0x240);
  WriteBE<float>(preset + 32, 321.0f);
  WriteBE<uint32_t>(preset + 36, 0x360);
  Claim(kCameraHelpersView, sizeof(game::PlayerView));
  std::memset(rex::GuestToHost(kCameraHelpersView), 0xCD, sizeof(game::PlayerView));
  game::ApplyCameraPreset(4, kCameraHelpersView);
  EXPECT_EQ(ReadBE<float>(kCameraHelpersView + 80), 0.8f);
  EXPECT_NEAR(ReadBE<float>(kCameraHelpersView + 460), 1.0 / std::tan(0.4), 2e-5);
  EXPECT_EQ(ReadBE<uint32_t>(kCameraHelpersView + 340), 0u);
  EXPECT_EQ(ReadBE<float>(kCameraHelpersView + 408), 7.5f);
  EXPECT_EQ(ReadBE<uint32_t>(kCameraHelpersView + 436), 0x160u);
  EXPECT_EQ(ReadBE<uint32_t>(kCameraHelpersView + 332), 0x240u);
  EXPECT_EQ(ReadBE<float>(kCameraHelpersView + 412), 321.0f);
  EXPECT_EQ(ReadBE<uint32_t>(kCameraHelpersView + 448), 0x360u);
  EXPECT_EQ(ReadBE<uint32_t>(kCameraHelpersView + 84), 0xCDCDCDCDu) << "the near distance is not the preset's";
  // The stand-in presets: sixty degrees.
  game::ApplyCameraPreset(2, kCameraHelpersView);
  EXPECT_NEAR(ReadBE<float>(kCameraHelpersView + 460), std::sqrt(3.0), 2e-5);
}

TEST_F(CameraHelpersTest, EaseSineStepClampsBeforeTheSine) {
  struct Case {
    float x, expected;
  };
  const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {-40.0f, 0.0f}, {75.0f, 1.0f}, {0.25f, 0.14644661f}};
  for (const Case& c : cases) EXPECT_NEAR(game::EaseSineStep(c.x), c.expected, 2e-6f) << c.x;
}

// start 10, accelerate 20, cruise 40, decelerate 20: T = 60.
TEST_F(CameraHelpersTest, MoveProfilePhases) {
  struct Case {
    int32_t t;
    float position, speed;
  };
  const Case cases[] = {
      {5, 0, 0},           {10, 0, 0},
      {20, 2.5f / 60, 0.5f},  // half way up: 1/2 x 0.5^2 x 20 / 60
      {30, 10.0f / 60, 1},    // the end of the ramp: H A / T
      {50, 30.0f / 60, 1},    {70, 50.0f / 60, 1},  // (M + H A) / T
      {80, 57.5f / 60, 0.5f}, {90, 1, 0},  // the whole distance, speed 1 - 1
      {91, 1, 0},          {1000000, 1, 0},
  };
  for (const Case& c : cases) {
    const auto [position, speed] = Profile(c.t, 10, 20, 40, 20);
    EXPECT_NEAR(position, c.position, 1e-6f) << c.t;
    EXPECT_EQ(speed, c.speed) << c.t;
  }
}

TEST_F(CameraHelpersTest, MoveProfileWithEmptyPhases) {
  // No acceleration: straight into the cruise.
  EXPECT_EQ(Profile(1, 0, 0, 10, 10)[1], 1.0f);
  // No cruise: from the ramp up straight into the ramp down.
  const auto down = Profile(11, 0, 10, 0, 10);
  EXPECT_EQ(down[1], 0.9f);
  // No deceleration: the end of the cruise is the whole distance.
  const auto end = Profile(20, 0, 10, 10, 0);
  EXPECT_NEAR(end[0], 1.0f, 1e-6f);
  EXPECT_EQ(Profile(21, 0, 10, 10, 0), (std::array<float, 2>{1, 0}));
  // Nothing at all: zero, then one.
  EXPECT_EQ(Profile(0, 0, 0, 0, 0), (std::array<float, 2>{0, 0}));
  EXPECT_EQ(Profile(1, 0, 0, 0, 0), (std::array<float, 2>{1, 0}));
}

TEST_F(CameraHelpersTest, AffineHelpers) {
  // A rotation about y and a move, with junk in column 3.
  Claim(kA, 64);
  Claim(kB, 64);
  game::BuildRotationY(kA, 0.6f);
  PutFloats(kA + 48, {3, -4, 5});
  for (uint32_t r = 0; r < 4; ++r) WriteBE<float>(kA + 16 * r + 12, 9.0f);
  game::CopyAffineColumns(kB, kA);
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(ReadBE<float>(kB + 16 * r + 4 * c), ReadBE<float>(kA + 16 * r + 4 * c));
    EXPECT_EQ(ReadBE<float>(kB + 16 * r + 12), r == 3 ? 1.0f : 0.0f) << r;
  }
  // The inverse of the affine part, column 3 of the output kept.
  for (uint32_t r = 0; r < 4; ++r) WriteBE<float>(kB + 16 * r + 12, 7.0f);
  game::InvertAffineColumns(kB, kA);
  // The affine part times its inverse is the identity.
  for (uint32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(ReadBE<float>(kB + 16 * r + 12), 7.0f) << r;
    for (uint32_t c = 0; c < 3; ++c) {
      double sum = 0;
      for (uint32_t k = 0; k < 3; ++k) sum += double(ReadBE<float>(kA + 16 * r + 4 * k)) * ReadBE<float>(kB + 16 * k + 4 * c);
      if (r == 3) sum += ReadBE<float>(kB + 48 + 4 * c);
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-5) << r << "," << c;
    }
  }
  // The whole-matrix inverse through a copy, in place.
  game::CopyAffineColumns(kB, kA);
  game::InvertMatrixCopy(kB, kB);
  // Row 3 of the inverse: -(t . row 0 of the rotation), row 0 = (c, 0, -s).
  EXPECT_NEAR(ReadBE<float>(kB + 48), -(3 * std::cos(0.6f) - 5 * std::sin(0.6f)), 1e-5);
}

TEST_F(CameraHelpersTest, ClearCameraLinks) {
  Claim(kA, 32);
  for (uint32_t w = 0; w < 32; w += 4) WriteBE<uint32_t>(kA + w, 0x11 + w);
  game::ClearCameraLinks(kA);
  for (uint32_t w = 0; w < 32; w += 4) {
    EXPECT_EQ(ReadBE<uint32_t>(kA + w), (w == 4 || w == 12 || w == 24) ? 0u : 0x11 + w) << "+" << w;
  }
}

}  // namespace
