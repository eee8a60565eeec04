// The three-voice waveform sound generator.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_sound.h"

namespace {

using game::ArcadeSound;

class ArcadeSoundTest : public vk8test::ArcadeFixture {
 protected:
  static constexpr uint32_t kTable = 0x40100000;
  static constexpr uint32_t kRegisters = 0x40100200;
  static constexpr uint32_t kOut = 0x40101000;

  void SetUp() override {
    ArcadeFixture::SetUp();
    // Waveform 0 rises 0..15 and falls 15..0; waveform 1 is a square of
    // levels 15 and 0; waveform 2 stays at level 7 (the zero sample).
    std::vector<uint8_t> table(256, 7);
    for (uint32_t i = 0; i < 16; ++i) table[i] = uint8_t(i), table[31 - i] = uint8_t(i);
    for (uint32_t i = 0; i < 32; ++i) table[32 + i] = i < 16 ? 15 : 0;
    WriteBytes(kTable, table.data(), table.size());
    Claim(kRegisters, 32);
    Claim(kOut, 0x4000);
    sound_ = console::OperatorNew(sizeof(ArcadeSound));
    game::ConstructArcadeSound(sound_, kTable, 256);
    S().enable = 1;
  }
  ArcadeSound& S() { return *rex::GuestRef<ArcadeSound>(sound_); }
  uint8_t& R(uint32_t n) { return *rex::GuestToHost(kRegisters + n); }
  // A 16-bit value into a voice's four nibble registers from `first`.
  void Nibbles(uint32_t first, uint32_t value) {
    for (uint32_t k = 0; k < 4; ++k) R(first + k) = uint8_t((value >> (4 * k)) & 15);
  }
  uint32_t Value(uint32_t first) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < 4; ++k) v |= uint32_t(R(first + k) & 15) << (4 * k);
    return v;
  }
  std::vector<int16_t> Generate(uint32_t n, uint32_t output = kOut) {
    game::ArcadeGenerateSound(sound_, kRegisters, output, n);
    std::vector<int16_t> samples;
    for (uint32_t i = 0; output != 0 && i < n; ++i) samples.push_back(rex::Load<int16_t>(kOut + 2 * i));
    return samples;
  }
  static int32_t Level(uint32_t level) { return int32_t(level) * 85 - 595; }

  uint32_t sound_ = 0;
};

// Frequency 0x0400 at the cabinet's ratio 2.0 adds 0x0800 a sample: one
// waveform step a sample, the 32 steps repeating every 32 samples (1,500 Hz).
TEST_F(ArcadeSoundTest, EachSampleSumsTheVoicesWaveformStepsTimesTheirVolumes) {
  S().rateRatio = 0x20000;
  Nibbles(17, 0x0400);  // voice 0: frequency
  R(5) = 0;             // waveform 0
  R(21) = 15;           // volume 15
  Nibbles(22, 0x0400);  // voice 1: the square, volume 2, half a period later
  Nibbles(6, 0x8000);
  R(10) = 1;
  R(26) = 2;
  R(15) = 2;  // voice 2: level 7, silent whatever its volume
  R(31) = 15;
  Nibbles(27, 0x1234);
  const std::vector<int16_t> samples = Generate(64);
  for (uint32_t n = 0; n < 64; ++n) {
    const uint32_t step = n % 32;
    const int32_t triangle = Level(step < 16 ? step : 31 - step) * 15;
    const int32_t square = Level(((step + 16) % 32) < 16 ? 15 : 0) * 2;
    EXPECT_EQ(samples[n], int16_t(triangle + square)) << n;
  }
  EXPECT_EQ(samples[0], int16_t(-595 * 15 + -595 * 2));
  EXPECT_EQ(Value(1), 0x0000u) << "voice 0 went round twice: 64 x 0x800";
  EXPECT_EQ(Value(6), 0x8000u);
  EXPECT_EQ(Value(11), (64 * 2 * 0x1234) & 0xFFFFu);
}

// All volumes 0: silence while the accumulators still advance and are
// written back; register bytes act as their low nibble and get nibbles back.
TEST_F(ArcadeSoundTest, SilentVoicesAdvanceAndRegistersKeepOnlyNibbles) {
  for (uint32_t n = 0; n < 32; ++n) R(n) = 0xF0;  // every low nibble 0
  R(17) = 0xF3;                                    // voice 0 frequency 3
  R(21) = 0xF0;                                    // volume 0
  const std::vector<int16_t> samples = Generate(10);
  EXPECT_EQ(samples, std::vector<int16_t>(10, 0));
  EXPECT_EQ(Value(1), 30u) << "ratio 1.0: 10 x 3";
  EXPECT_EQ(R(1), 0x0E) << "each register receives one nibble";
  EXPECT_EQ(R(2), 0x01);
  EXPECT_EQ(R(3), 0x00);
  EXPECT_EQ(R(17), 0xF3) << "the frequency is not written back";
}

// Disabled: silence, the registers untouched, result 0; a null output only
// advances the voices, as the samples' run would.
TEST_F(ArcadeSoundTest, DisabledGivesSilenceAndANullOutputOnlyAdvances) {
  Nibbles(17, 0x0101);
  R(21) = 9;
  std::memset(rex::GuestToHost(kOut), 0x55, 64);
  S().enable = 0;
  EXPECT_EQ(game::ArcadeGenerateSound(sound_, kRegisters, kOut, 16), 0u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(rex::Load<uint8_t>(kOut + i), 0) << i;
  EXPECT_EQ(rex::Load<uint8_t>(kOut + 32), 0x55) << "2n bytes";
  EXPECT_EQ(Value(1), 0u);

  S().enable = 1;
  for (uint32_t ratio : {0x10000u, 0x18000u, 0x20000u}) {
    SCOPED_TRACE(ratio);
    S().rateRatio = ratio;
    Nibbles(1, 0);
    S().remainders[0] = 0;
    EXPECT_EQ(game::ArcadeGenerateSound(sound_, kRegisters, 0, 100), 1u);
    const uint32_t advanced = Value(1);
    Nibbles(1, 0);
    S().remainders[0] = 0;
    Generate(100);
    EXPECT_EQ(Value(1), advanced);
    EXPECT_EQ(advanced, (100 * 0x0101 * ratio / 0x10000) & 0xFFFF);
  }
}

// A fractional ratio carries each voice's fraction between samples and
// between calls: at 1.5 a frequency of 1 advances 1, 2, 1, 2 ...
TEST_F(ArcadeSoundTest, TheFractionalStepCarriesItsRemainder) {
  S().rateRatio = 0x18000;
  Nibbles(17, 1);
  std::vector<uint32_t> positions;
  for (int n = 0; n < 6; ++n) {
    game::ArcadeGenerateSound(sound_, kRegisters, 0, 1);
    positions.push_back(Value(1));
  }
  EXPECT_EQ(positions, (std::vector<uint32_t>{1, 3, 4, 6, 7, 9}));
  EXPECT_EQ(S().remainders[0], 0u);
  game::ArcadeGenerateSound(sound_, kRegisters, 0, 1);
  EXPECT_EQ(S().remainders[0], 0x8000u);
}

// Levels become samples l x 85 - 595; a short table leaves the rest at 0,
// a long one is cut at 256, and none means the image's own.
TEST_F(ArcadeSoundTest, WaveformsLoadFromTheirLevels) {
  game::ConstructArcadeSound(sound_, kTable, 10);
  EXPECT_EQ(S().samples[0], -595);
  EXPECT_EQ(S().samples[7], 0);
  EXPECT_EQ(S().samples[9], 9 * 85 - 595);
  EXPECT_EQ(S().samples[10], 0) << "past the short table";
  EXPECT_EQ(S().rateRatio, 0x10000u);
  EXPECT_EQ(S().enable, 0);
  std::vector<uint8_t> builtin(256);
  for (uint32_t i = 0; i < 256; ++i) builtin[i] = uint8_t(0xF0 | (i % 16));
  WriteBytes(game::kArcadeWaveformTable, builtin.data(), builtin.size());
  game::LoadArcadeWaveforms(sound_, 0, 3);
  EXPECT_EQ(S().samples[17], 1 * 85 - 595) << "the built-in table, all 256 entries, high nibbles ignored";
  EXPECT_EQ(S().samples[255], 15 * 85 - 595);
  game::LoadArcadeWaveforms(sound_, kTable, 100000);
  EXPECT_EQ(S().samples[255], 0) << "level 7 of the fixture's table";
}

}  // namespace
