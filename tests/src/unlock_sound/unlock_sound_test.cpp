// The unlock sound: which achievement.wav is played, what is said when none
// can be, and the sound in the mixed output beside the game's.
#include "vk8/unlock_sound/unlock_sound.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/audio/audio_system.h"
#include "rex/cvar.h"

namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAVE file of `frames` samples at `rate`, a square wave of
// amplitude `level`.
std::string Wave(uint32_t rate, uint32_t frames, int16_t level) {
  // Builds the bytes by hand, lowest first, as a WAVE file needs them, whatever the byte order of
  // the machine.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string data;
  // The sign changes every 8 samples, so a full swing takes 16: at 24000 samples a second the tone
  // is 1500 Hz.
  for (uint32_t i = 0; i < frames; ++i) data += u16(uint16_t((i / 8) % 2 ? level : -level));
  // The first size leaves out the 8 bytes up to and including itself: 4 for "WAVE", 24 for the
  // format chunk and 8 for the data header make 36. With 2400 samples the data is 4800 bytes and
  // the size 4836.
  return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
         u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

// An output whose frames the test pulls; its source plays a constant.
class PulledOutput final : public rex::audio::AudioSystem, public rex::audio::AudioSource {
 public:
  // Registers itself as the current output, so a test only has to keep one alive while it plays
  // the sound.
  PulledOutput() {
    SetSource(this);
    rex::audio::SetCurrentAudioSystem(this);
  }
  // Both pointers are cleared so that none to a dead object remains, and a test without an output
  // really has none.
  ~PulledOutput() override {
    rex::audio::SetCurrentAudioSystem(nullptr);
    SetSource(nullptr);
  }
  // Samples are interleaved, one per channel for each frame, so channel c of frame f is at f *
  // kOutputChannels + c.
  std::vector<float> PullFrames(uint32_t count) {
    std::vector<float> frames(size_t(count) * rex::audio::kOutputChannels);
    Pull(frames.data(), count);
    return frames;
  }
  void Render(float* frames, uint32_t count) override {
    std::fill(frames, frames + size_t(count) * rex::audio::kOutputChannels, kGameLevel);
  }
  // A power of two, held exactly by a float, so the tests can compare the game's samples for
  // equality.
  static constexpr float kGameLevel = 0.125f;
};

class UnlockSoundTest : public ::testing::Test {
 protected:
  void TearDown() override { rex::cvar::SetFlag("vk8_achievement_sound", "true"); }
  fs::path Program() const { return dir_.path() / "launcher" / "game"; }
  size_t Said(const std::string& text) const {
    size_t n = 0;
    // The comparison adds 0 or 1. Only a whole line that matches counts, so a longer message with
    // the same start does not.
    for (const std::string& line : log_.Lines()) n += line == "core|info|" + text;
    return n;
  }
  vk8test::TempDir dir_;
  vk8test::LogCapture log_;
};

// The files are added from the lowest rank to the highest, so each new one has to win over those
// already there.
TEST_F(UnlockSoundTest, TheLaunchersFolderWinsThenTheProgramsThenItsSoundsFolder) {
  EXPECT_EQ(vk8::FindUnlockSound(Program()), std::nullopt);
  EXPECT_EQ(vk8::FindUnlockSound(""), std::nullopt);
  dir_.Write("launcher/game/sounds/achievement.wav", "s");
  EXPECT_EQ(vk8::FindUnlockSound(Program()), Program() / "sounds" / "achievement.wav");
  dir_.Write("launcher/game/achievement.wav", "g");
  EXPECT_EQ(vk8::FindUnlockSound(Program()), Program() / "achievement.wav");
  dir_.Write("launcher/achievement.wav", "l");
  EXPECT_EQ(vk8::FindUnlockSound(Program()), dir_.path() / "launcher" / "achievement.wav");
}

TEST_F(UnlockSoundTest, WithoutASoundEveryCallSaysSoAndAnUnplayableFileIsSaid) {
  // With an output in place, the failure further down can only be due to the file.
  PulledOutput output;
  vk8::PlayUnlockSoundFrom(Program());
  vk8::PlayUnlockSoundFrom(Program());
  EXPECT_EQ(Said("[achievements] no achievement.wav found; the pop-up is silent"), 2u);
  dir_.Write("launcher/game/achievement.wav", "not a wave file");
  vk8::PlayUnlockSoundFrom(Program());
  EXPECT_EQ(Said("[achievements] the sound could not be played"), 1u);
  // Off: nothing is looked for and nothing said.
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_achievement_sound", "false"));
  log_.Clear();
  vk8::PlayUnlockSoundFrom(Program());
  // Tried with the unplayable file and then with none, since each would log its own message if the
  // flag were on.
  fs::remove(Program() / "achievement.wav");
  vk8::PlayUnlockSoundFrom(Program());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(UnlockSoundTest, TheSoundIsMixedOnceIntoTheFrontChannelsBesideTheGame) {
  PulledOutput output;
  // 0.1 s at 24 kHz: 4800 output frames at 48 kHz.
  dir_.Write("launcher/game/sounds/achievement.wav", Wave(24000, 2400, 16384));
  vk8::PlayUnlockSoundFrom(Program());
  EXPECT_EQ(Said("[achievements] the sound could not be played"), 0u);
  double front = 0, others = 0;
  size_t sounding = 0;
  // 12 pulls of 512 are 6144 frames, more than the sound's 4800, so its end falls inside the loop.
  for (int pull = 0; pull < 12; ++pull) {
    const std::vector<float> frames = output.PullFrames(512);
    for (size_t f = 0; f < 512; ++f) {
      const float* frame = &frames[f * rex::audio::kOutputChannels];
      const float left = frame[0] - PulledOutput::kGameLevel, right = frame[1] - PulledOutput::kGameLevel;
      front += std::fabs(left) + std::fabs(right);
      for (uint32_t c = 2; c < rex::audio::kOutputChannels; ++c) others += std::fabs(frame[c] - PulledOutput::kGameLevel);
      sounding += std::fabs(left) > 0.2f;
    }
  }
  EXPECT_EQ(others, 0.0) << "the other channels carry the game alone";
  // About half a full swing in every frame of the sound's 4800, none after.
  EXPECT_GT(sounding, 4000u);
  // The margins around 4800 leave room for what the rate conversion does at the edges of the
  // square wave and at the end.
  EXPECT_LE(sounding, 4900u);
  // Two channels, 4000 frames and 0.4 each make 3200; the ideal sum is 2 * 4800 * 0.5 = 4800.
  EXPECT_GT(front, 2 * 4000 * 0.4);
  // Played once: a later pull is the game alone.
  const std::vector<float> later = output.PullFrames(512);
  for (float v : later) ASSERT_EQ(v, PulledOutput::kGameLevel);
}

TEST_F(UnlockSoundTest, WithoutAnAudioOutputTheSoundCannotBePlayed) {
  // A well-formed file in the folder searched first, so that only the absent output can make it
  // fail.
  dir_.Write("launcher/achievement.wav", Wave(48000, 480, 1000));
  vk8::PlayUnlockSoundFrom(Program());
  EXPECT_EQ(Said("[achievements] the sound could not be played"), 1u);
}

}  // namespace
