/*
 * Checks the sound environment: its presets of ten distance zones, its speaker panner, and the
 * update that turns a listener and a source into a block of eleven floats. Update cases create the
 * environment, write both records to guest memory, run the update and compare the block with
 * values worked out by hand. The environment hangs on one global pointer, which is zero until
 * SndInitEnvironment and again after shutdown. A second init is refused while it is set, so a test
 * that needs another description must shut down first.
 */
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/sound/sound_data.h"
#include "game/sound/sound_environment.h"
#include "game/sound/sound_levels.h"
#include "game/sound/sound_system.h"
#include "sound_test.h"

namespace {

using game::SoundEnvironment;

constexpr float kSoundEnvironmentPi = std::numbers::pi_v<float>;
constexpr float kDeg = kSoundEnvironmentPi / 180.0f;
// The listener record takes 48 bytes (position, velocity, front, top), the source 28 and the
// levels 24, so the 64-byte steps keep the three apart.
constexpr uint32_t kListener = 0x40000400;
constexpr uint32_t kSource = 0x40000440;
constexpr uint32_t kSoundEnvironmentLevels = 0x40000480;

// Turns decibels into an amplitude factor: -3 gives about 0.708 and -6 about 0.501.
float SoundEnvironmentGain(double level) { return float(std::pow(10.0, level / 20.0)); }

void PutWord(std::string& bytes, std::size_t at, uint32_t value) {
  // Grows the string with zero bytes when the word lies past its end, so fields can be written in
  // order without sizing the buffer first. The word is stored high byte first, as the guest reads
  // it: 264 becomes 00 00 01 08.
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}
void PutFloat(std::string& bytes, std::size_t at, float value) { PutWord(bytes, at, std::bit_cast<uint32_t>(value)); }

// An environment description of `count` presets `stride` bytes apart (the
// first `written` of them present): preset p's zones lie at 10 (p + 1) m
// steps, each 2 dB further down, with p as the carried value.
std::string Description(int32_t count, int32_t stride, int32_t written) {
  // The header is 16 bytes, with the count at offset 8 and the stride at 12. The count is stored
  // as given, even when fewer presets are written, so a case can claim more than its block holds.
  std::string bytes(16, '\0');
  PutWord(bytes, 8, uint32_t(count));
  PutWord(bytes, 12, uint32_t(stride));
  for (int32_t p = 0; p < written; ++p) {
    const std::size_t at = 16 + std::size_t(p) * std::size_t(stride);
    for (int32_t z = 0; z < 10; ++z) {
      // The six floats are distance, level in dB, send level, low-frequency level in dB, the
      // carried value and one more. Preset 1, zone 2 gets distance 10 * 2 * 3 = 60 and level -4,
      // the numbers checked after loading.
      const float values[6] = {float(10 * (p + 1) * (z + 1)), -2.0f * float(z), -1.0f, -3.0f, float(p), 0.5f};
      for (int32_t f = 0; f < 6; ++f) PutFloat(bytes, at + 24 * std::size_t(z) + 4 * std::size_t(f), values[f]);
    }
    // Ten zones of 24 bytes fill the first 240 bytes; the maximum distance follows them.
    PutFloat(bytes, at + 240, 1000.0f);
    // Pads each preset to its full stride, the last one too, so two presets at 264 make a block of
    // 16 + 528 = 544 bytes.
    bytes.resize(at + std::size_t(stride), '\0');
  }
  return bytes;
}

class SoundEnvironmentTest : public vk8test::SoundCueTest {
 protected:
  // Reads the pointer afresh on each call, so it follows an init or shutdown. E() must not be used
  // to reach fields while this is zero.
  static uint32_t Env() { return rex::Load<uint32_t>(game::kSoundEnvironmentPointer); }
  static rex::GuestRef<SoundEnvironment> E() { return rex::GuestRef<SoundEnvironment>(Env()); }
  void Listener(std::initializer_list<float> position, std::initializer_list<float> velocity,
                std::initializer_list<float> front = {0, 0, -1}) {
    // The claim of 0x100 bytes also covers kSource and kSoundEnvironmentLevels, so a test calls
    // Listener before its first Source.
    Claim(kListener, 0x100);
    PutFloats(kListener, position);
    PutFloats(kListener + 12, velocity);
    PutFloats(kListener + 24, front);
    PutFloats(kListener + 36, {0, 1, 0});
  }
  void Source(std::initializer_list<float> position, std::initializer_list<float> velocity, int32_t preset = 0) {
    PutFloats(kSource, position);
    PutFloats(kSource + 12, velocity);
    WriteBE<int32_t>(kSource + 24, preset);
  }
  int32_t Update() { return game::UpdateSoundEnvironment(kListener, kSource, kBlock); }
  // Elements 0, 1, 4 and 5 are the panned speaker gains, 2 the centre, 3 the low-frequency gain, 6
  // the send level, 8 the audibility, 9 the Doppler ratio and 10 the distance gain.
  std::array<float, 11> Block() { return GetFloats<11>(kBlock); }
  // The four surround gains after panning `angle` with `spread`.
  std::array<float, 6> Pan(float angle, float spread) {
    // The panner leaves its result in the environment's speaker records, so the gains are copied
    // out before another pan replaces them. An environment must exist.
    game::PanToSpeakers(Env(), angle, spread);
    std::array<float, 6> gains;
    for (uint32_t i = 0; i < 6; ++i) gains[i] = E()->speakers[i].gain;
    return gains;
  }
};

TEST_F(SoundEnvironmentTest, TheEnvironmentIsMadeOnceAndReleased) {
  EXPECT_EQ(game::SndShutdownEnvironment(), game::kSndFailure) << "none yet";
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  const uint32_t first = Env();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(E()->dopplerScale, 1.0f);
  EXPECT_EQ(E()->maxDopplerRatio, 2.0f);
  EXPECT_EQ(E()->presets[15].maxDistance, 500.0f);
  EXPECT_EQ(E()->presets[15].reserved[4], 0.0f);
  EXPECT_FLOAT_EQ(E()->presets[3].zones[1].distanceGain, SoundEnvironmentGain(-3.0));
  EXPECT_EQ(E()->presets[3].zones[1].send, -16.0f) << "send level -10 plus the send offset -6";
  // Compared exactly: -96 dB as a plain power of ten would give about 0.000016, not zero.
  EXPECT_EQ(E()->presets[0].zones[9].distanceGain, 0.0f) << "-96 dB is silence";
  // The refused second init must leave the first environment in place, so the pointer is compared
  // as well as the result.
  EXPECT_EQ(game::SndInitEnvironment(0), game::kSndFailure);
  EXPECT_EQ(Env(), first);
  EXPECT_EQ(game::SndShutdownEnvironment(), 0);
  EXPECT_EQ(Env(), 0u);
  EXPECT_EQ(game::SndShutdownEnvironment(), game::kSndFailure);
}

TEST_F(SoundEnvironmentTest, PresetsAreReadOnlyWhenTheDescriptionFitsItsBlock) {
  struct Case {
    const char* what;
    int32_t count, stride, written;
    int extra;          // bytes cut from the block (negative); 1: the bytes lie outside the heap
    int32_t applied;    // presets that differ from the default
    const char* logged;
  };
  // A refused description leaves all sixteen presets at their defaults; none is applied in part.
  // The huge count guards the size sum: 0x7FFFFFFF * 264 wraps to -264 in 32 bits, which would
  // seem to fit any block.
  const Case cases[] = {
      {"two presets", 2, 264, 2, 0, 2, "2 presets from the environment description"},
      {"a wider stride", 3, 300, 3, 0, 3, "3 presets from the environment description"},
      {"twenty presets", 20, 264, 20, 0, 16, "16 presets from the environment description"},
      {"no presets", 0, 264, 0, 0, 0, "0 presets"},
      {"a negative count", -3, 264, 0, 0, 0, "0 presets"},
      {"a stride below 264", 2, 263, 2, 0, 0, "does not fit its block"},
      {"a count past the block", 3, 264, 2, 0, 0, "does not fit its block"},
      {"the last preset cut short", 2, 264, 2, -16, 0, "does not fit its block"},
      {"a huge count", 0x7FFFFFFF, 264, 1, 0, 0, "does not fit its block"},
      {"outside the heap", 2, 264, 2, 1, 0, "outside a heap block"},
  };
  for (const Case& c : cases) {
    vk8test::LogCapture log;
    std::string bytes = Description(c.count, c.stride, c.written);
    uint32_t block = 0x40000800;
    if (c.extra == 1) {
      // These bytes are well formed but written to a plain address, so only the heap lookup can
      // turn them down.
      WriteBytes(block, bytes.data(), bytes.size());
    } else {
      bytes.resize(std::size_t(int(bytes.size()) + c.extra));
      block = Heap(bytes);
    }
    // Init succeeds even when the description is refused, so the log and the presets have to show
    // what was read.
    ASSERT_EQ(game::SndInitEnvironment(block), 0) << c.what;
    int32_t applied = 0;
    // Default presets have zone 0 at 5 m, while Description puts it at 10 (p + 1) m, so a
    // differing distance marks a preset that was loaded.
    for (uint32_t p = 0; p < 16; ++p) applied += E()->presets[p].zones[0].distance != 5.0f;
    EXPECT_EQ(applied, c.applied) << c.what;
    EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    if (c.applied > 0) {
      EXPECT_EQ(E()->presets[1].zones[2].distance, 60.0f) << c.what;
      EXPECT_FLOAT_EQ(E()->presets[1].zones[2].distanceGain, SoundEnvironmentGain(-4.0)) << c.what;
      EXPECT_EQ(E()->presets[1].zones[2].send, -7.0f) << c.what;
      EXPECT_FLOAT_EQ(E()->presets[1].zones[2].lowFrequencyGain, SoundEnvironmentGain(-3.0)) << c.what;
      EXPECT_EQ(E()->presets[1].zones[2].carried, 1.0f) << c.what;
      EXPECT_EQ(E()->presets[1].maxDistance, 1000.0f) << c.what;
    }
    // Without this shutdown the next case's init would be refused.
    ASSERT_EQ(game::SndShutdownEnvironment(), 0);
  }
  EXPECT_EQ(game::SetEnvironmentPreset(0, 16, 0), game::kSndFailure);
}

TEST_F(SoundEnvironmentTest, ASourceGetsItsZonesPanAndDistanceGain) {
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  // The listener stands away from the origin, so an update that used the source's bare position
  // would miss these values.
  Listener({100, 0, 50}, {0, 0, 0});
  struct Case {
    const char* what;
    std::array<float, 3> offset;  // from the listener, who faces -z
    float gain, send, low, audibility;
  };
  // Gains are blended as amplitudes, not in dB: at 10 m, 1 + 0.5 * (0.708 - 1) is about 0.854,
  // while the send goes halfway from -18 to -16. Audibility falls in steps of a tenth per zone and
  // is not blended. The source at 15 m is straight overhead, so height counts in the distance.
  const Case cases[] = {
      {"at the listener", {0, 0, 0}, 1.0f, -18.0f, 1.0f, 1.0f},
      {"nearer than zone 0", {0, 0, -4}, 1.0f, -18.0f, 1.0f, 1.0f},
      // Halfway from zone 0 (5 m) to zone 1 (15 m); audibility from zone 1.
      {"10 m ahead", {0, 0, -10}, 1.0f + 0.5f * (SoundEnvironmentGain(-3.0) - 1.0f), -17.0f, 1.0f + 0.5f * (SoundEnvironmentGain(-3.0) - 1.0f), 0.9f},
      // Exactly at zone 1's threshold: zone 1's values, zone 2's audibility.
      {"at 15 m", {0, 15, 0}, SoundEnvironmentGain(-3.0), -16.0f, SoundEnvironmentGain(-3.0), 0.8f},
      {"beyond every zone", {600, 0, 0}, 0.0f, -10.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Source({100 + c.offset[0], c.offset[1], 50 + c.offset[2]}, {0, 0, 0});
    ASSERT_EQ(Update(), 0) << c.what;
    const auto b = Block();
    EXPECT_NEAR(b[10], c.gain, 1e-6f) << c.what;
    EXPECT_NEAR(b[6], c.send, 1e-5f) << c.what;
    EXPECT_NEAR(b[3], c.low, 1e-6f) << c.what;
    EXPECT_EQ(b[7], 1.0f) << c.what;
    EXPECT_FLOAT_EQ(b[8], c.audibility) << c.what;
    EXPECT_EQ(b[9], 1.0f) << c.what << ": no velocity";
    EXPECT_EQ(b[2], 0.0f) << c.what << ": the centre is not panned";
  }
}

TEST_F(SoundEnvironmentTest, TheAzimuthTurnsWithTheListener) {
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  struct Case {
    const char* what;
    std::array<float, 3> front, source;
    float angle;  // the panner's angle the block must match
  };
  // Angles grow to the listener's right, and turning the listener must turn them too. Straight
  // behind falls on the seam between -pi and pi; a source a millimetre to the right lands on the
  // other side, and both must pan alike.
  const Case cases[] = {
      {"ahead", {0, 0, -1}, {0, 0, -500}, 0.0f},
      {"ahead, listener facing +x", {1, 0, 0}, {500, 0, 0}, 0.0f},
      {"abeam right", {0, 0, -1}, {500, 0, 0}, kSoundEnvironmentPi / 2},
      {"abeam left", {0, 0, -1}, {-500, 0, 0}, -kSoundEnvironmentPi / 2},
      {"right, listener facing +x", {1, 0, 0}, {0, 0, 500}, kSoundEnvironmentPi / 2},
      {"ahead right", {0, 0, -1}, {500, 0, -500}, kSoundEnvironmentPi / 4},
      {"behind left", {0, 0, -1}, {-500, 0, 500}, -3 * kSoundEnvironmentPi / 4},
      {"straight behind", {0, 0, -1}, {0, 0, 500}, -kSoundEnvironmentPi},
      {"behind, a little right", {0, 0, -1}, {0.001f, 0, 500}, kSoundEnvironmentPi},
  };
  for (const Case& c : cases) {
    Listener({0, 0, 0}, {0, 0, 0}, {c.front[0], c.front[1], c.front[2]});
    Source({c.source[0], c.source[1], c.source[2]}, {0, 0, 0});
    ASSERT_EQ(Update(), 0) << c.what;
    // Distance 500 m or more: spread 1.
    const auto expected = Pan(c.angle, 1.0f);
    const auto b = Block();
    for (uint32_t s : {0u, 1u, 4u, 5u}) EXPECT_NEAR(b[s], expected[s], 2e-5f) << c.what << " speaker " << s;
  }
}

// The listener's frame is made from its position, front and top alone:
// each listener gives the same block whichever listener came before it
// (the view matrix made for one listener is not reused for another), and
// each of the three vectors changes what the source gets.
TEST_F(SoundEnvironmentTest, EachListenerGivesItsOwnBlockWhateverCameBefore) {
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  struct Listen {
    const char* what;
    std::array<float, 3> position, front, top;
  };
  const Listen listeners[] = {
      {"level", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {"rolled", {0, 0, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}},
      {"moved", {50, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {"turned", {0, 0, 0}, {1, 0, -1}, {0, 1, 0}},
  };
  const auto block_of = [&](const Listen& l) {
    Listener({l.position[0], l.position[1], l.position[2]}, {0, 0, 0}, {l.front[0], l.front[1], l.front[2]});
    // Listener writes a top of (0, 1, 0), so the case's own top has to be stored after it.
    PutFloats(kListener + 36, {l.top[0], l.top[1], l.top[2]});
    // The source is off all three axes, so rolling, moving or turning the listener each changes
    // its direction.
    Source({300, 40, -200}, {0, 0, 0});
    EXPECT_EQ(Update(), 0) << l.what;
    return Block();
  };
  std::vector<std::array<float, 11>> alone;
  for (const Listen& l : listeners) {
    // The first run is thrown away. The kept block then follows a run with the same listener, so
    // anything held over could only be that listener's own.
    block_of(l);
    alone.push_back(block_of(l));
  }
  for (std::size_t a = 0; a < alone.size(); ++a) {
    for (std::size_t b = a + 1; b < alone.size(); ++b) {
      // If two listeners gave equal blocks, the order check below could not tell a reused frame
      // from a fresh one.
      EXPECT_NE(alone[a], alone[b]) << listeners[a].what << " and " << listeners[b].what;
    }
  }
  // Tries all sixteen pairs of predecessor and listener, and asks for exact equality, since equal
  // inputs must give equal floats.
  for (std::size_t x = 0; x < std::size(listeners); ++x) {
    for (const Listen& before : listeners) {
      block_of(before);
      EXPECT_EQ(block_of(listeners[x]), alone[x]) << listeners[x].what << " after " << before.what;
    }
  }
}

TEST_F(SoundEnvironmentTest, DopplerFollowsTheSpeedAlongTheLine) {
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  Listener({0, 0, 0}, {0, 0, 5});
  // The ratio is 1 plus the closing speed over 343 m/s, held between 0.5 and 2. A source velocity
  // of 39.3 against the listener's 5 closes at 34.3 and gives 1.1. At 600 the raw values would be
  // about -0.75 and 2.75, so both bounds take hold. Motion across the line, such as 30 along x,
  // adds nothing.
  const float coefficient = 1.0f / 343.0f;
  struct Case {
    const char* what;
    std::array<float, 3> velocity;
    float ratio;
  };
  // The source is 20 m ahead (-z); the listener moves at 5 m/s along +z.
  const Case cases[] = {
      {"moving with the listener", {0, 0, 5}, 1.0f},
      {"receding at 34.3", {0, 0, -29.3f}, 1.0f - 34.3f * coefficient},
      {"approaching at 34.3", {0, 0, 39.3f}, 1.0f + 34.3f * coefficient},
      {"crossing", {30, 0, 5}, 1.0f},
      {"receding at 600", {0, 0, -595}, 0.5f},
      {"approaching at 600", {0, 0, 605}, 2.0f},
  };
  for (const Case& c : cases) {
    Source({0, 0, -20}, {c.velocity[0], c.velocity[1], c.velocity[2]});
    ASSERT_EQ(Update(), 0) << c.what;
    EXPECT_NEAR(Block()[9], c.ratio, 2e-6f) << c.what;
  }
  // At the listener's position the ratio is 1 whatever the speed.
  Source({0, 0, 0}, {0, 0, 300});
  ASSERT_EQ(Update(), 0);
  EXPECT_EQ(Block()[9], 1.0f);
}

TEST_F(SoundEnvironmentTest, RefusedUpdatesLeaveTheBlockAlone) {
  Listener({0, 0, 0}, {0, 0, 0});
  Source({0, 0, -10}, {0, 0, 0});
  // Sevens mark the block, so a refused update that wrote its first or last element would show.
  PutFloats(kBlock, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(Update(), game::kSndFailure) << "no environment";
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  for (int32_t preset : {-1, 16}) {
    Source({0, 0, -10}, {0, 0, 0}, preset);
    EXPECT_EQ(Update(), game::kSndFailure) << preset;
  }
  // Goes back to a valid preset so that the zero front is the sole reason for the next refusal.
  Source({0, 0, -10}, {0, 0, 0}, 0);
  Listener({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Update(), game::kSndFailure) << "no front";
  EXPECT_EQ(Block()[0], 7.0f);
  EXPECT_EQ(Block()[10], 7.0f);
  Listener({0, 0, 0}, {0, 0, 0});
  Source({0, 0, -10}, {0, 0, 0}, 15);
  EXPECT_EQ(Update(), 0);
  EXPECT_EQ(game::SndUpdateEnvironment(kListener, kSource, kBlock), 0);
}

TEST_F(SoundEnvironmentTest, TheCosineOfAnAngleReducesItFirst) {
  // Covers a little over six turns, both signs included, so the reduction is tried well outside a
  // single turn.
  for (float x = -20.0f; x <= 20.0f; x += 0.031f) EXPECT_NEAR(game::CosineOfAngle(x), std::cos(x), 2e-6f) << x;
  // The arc cosine is the effects' approximation, good to about 1e-4.
  for (float c : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f}) {
    EXPECT_NEAR(game::CosineOfAngle(game::ArcCosine(c)), c, 2e-4f) << c;
  }
}

TEST_F(SoundEnvironmentTest, AnglesWrapIntoOneTurn) {
  struct Case {
    float in, out;
  };
  // Results lie from 0 up to, but not including, a full turn: 2 pi gives 0 and -7 pi gives pi.
  // Huge, infinite and NaN inputs give 0, so no bad angle reaches the sector search.
  const Case cases[] = {{0.0f, 0.0f},       {2 * kSoundEnvironmentPi, 0.0f},        {-0.5f, 2 * kSoundEnvironmentPi - 0.5f},
                        {2 * kSoundEnvironmentPi + 0.5f, 0.5f}, {-7 * kSoundEnvironmentPi, kSoundEnvironmentPi},    {1e9f, 0.0f},
                        {-1e9f, 0.0f},      {std::nanf(""), 0.0f},  {INFINITY, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(game::WrapSoundAngle(c.in), c.out, 2e-6f) << c.in;
}

TEST_F(SoundEnvironmentTest, PanningSharesASectorsSpeakersByTheSineLaw) {
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  // Speakers: front-left -30, front-right 30, surround-left -110 (250),
  // surround-right 110 degrees; sector reference angles at the middles.
  EXPECT_NEAR(E()->sectors[0].width, 60 * kDeg, 1e-6f);
  EXPECT_NEAR(E()->sectors[1].referenceAngle, 70 * kDeg, 1e-6f);
  EXPECT_NEAR(E()->sectors[2].referenceAngle, kSoundEnvironmentPi, 1e-6f);
  // A sector takes in its starting speaker's angle but not its end, so each angle belongs to one
  // sector. In degrees, sector 1 runs from 30 to 110, sector 2 to 250, sector 3 to 330, and sector
  // 0 wraps through zero back to 30.
  const uint32_t env = Env();
  EXPECT_EQ(game::FindSpeakerSector(env, std::nextafter(float(E()->speakers[1].angle), 0.0f)), 0)
      << "just below front-right";
  EXPECT_EQ(game::FindSpeakerSector(env, E()->speakers[1].angle), 1) << "front-right's own angle";
  EXPECT_EQ(game::FindSpeakerSector(env, 200 * kDeg), 2);
  EXPECT_EQ(game::FindSpeakerSector(env, 300 * kDeg), 3);
  EXPECT_EQ(game::FindSpeakerSector(env, 350 * kDeg), 0);
  // The sign is the angle minus the speaker's: 0 lies 30 degrees past front-left and 30 short of
  // front-right.
  EXPECT_NEAR(game::SignedAngleToSpeaker(env, 0.0f, 0), 30 * kDeg, 1e-6f);
  EXPECT_NEAR(game::SignedAngleToSpeaker(env, 0.0f, 1), -30 * kDeg, 1e-6f);

  const float half = std::sin(kSoundEnvironmentPi / 4);
  struct Case {
    const char* what;
    float angle, spread;
    std::array<float, 4> gains;  // front-left, front-right, surround-left, surround-right
  };
  // The share of the sector's own two speakers: 1 at spread 1, about 0.924 at 0.5, 0.707 at 0 and
  // nothing at -1.
  auto pair = [](float s) { return std::sin(kSoundEnvironmentPi / 4 * (1 + s)); };
  // The remaining power goes to the other two speakers, so the squares of all the gains add up to
  // 1 at any spread.
  auto opposite = [&](float s) { return std::sqrt(1 - pair(s) * pair(s)); };
  // At spread 0 the place inside the sector no longer matters, so 100 degrees splits like the
  // middle at 70. At 15 degrees with spread 1 the angle is 45 of the sector's 60 degrees past
  // front-left, which gives front-right sin(67.5 degrees), about 0.924, and front-left about
  // 0.383.
  const Case cases[] = {
      {"at front-right, spread 1", E()->speakers[1].angle, 1.0f, {0, 1, 0, 0}},
      {"at surround-left, spread 1", E()->speakers[4].angle, 1.0f, {0, 0, 1, 0}},
      {"right middle, spread 1", 70 * kDeg, 1.0f, {0, half, 0, half}},
      {"right middle, spread 0.5", 70 * kDeg, 0.5f,
       {half * opposite(0.5f), half * pair(0.5f), half * opposite(0.5f), half * pair(0.5f)}},
      {"right middle, spread -1", 70 * kDeg, -1.0f, {half, 0, half, 0}},
      {"ahead, spread 0", 0.0f, 0.0f, {half * pair(0), half * pair(0), half * opposite(0), half * opposite(0)}},
      {"any of the right sector, spread 0", 100 * kDeg, 0.0f,
       {half * opposite(0), half * pair(0), half * opposite(0), half * pair(0)}},
      {"behind, spread 1", kSoundEnvironmentPi, 1.0f, {0, 0, half, half}},
      // 15 degrees right: a quarter past the front sector's middle.
      {"15 degrees, spread 1", 15 * kDeg, 1.0f, {std::sin(kSoundEnvironmentPi / 2 * 0.25f), std::sin(kSoundEnvironmentPi / 2 * 0.75f), 0, 0}},
  };
  for (const Case& c : cases) {
    const auto g = Pan(c.angle, c.spread);
    const float got[4] = {g[0], g[1], g[4], g[5]};
    for (int s = 0; s < 4; ++s) EXPECT_NEAR(got[s], c.gains[s], 2e-6f) << c.what << " speaker " << s;
    EXPECT_EQ(g[2], 0.0f);
    EXPECT_EQ(g[3], 0.0f);
  }
  // Angles a turn apart pan alike.
  struct Same {
    float a, b;
  };
  // A spread of 0.7 keeps all four speakers sounding, so a wrong wrap would show in more than one
  // gain.
  for (const Same c : {Same{2 * kSoundEnvironmentPi, 0.0f}, Same{-0.5f, 2 * kSoundEnvironmentPi - 0.5f}, Same{2 * kSoundEnvironmentPi + 0.5f, 0.5f}}) {
    const auto ga = Pan(c.a, 0.7f), gb = Pan(c.b, 0.7f);
    for (int s = 0; s < 6; ++s) EXPECT_NEAR(ga[s], gb[s], 2e-6f) << c.a;
  }
}

TEST_F(SoundEnvironmentTest, FlatPanningWithoutAnEnvironmentUsesTheDefaultSpeakers) {
  Claim(kSoundEnvironmentLevels, 24);
  // No environment exists yet, so the call has to supply speaker positions itself; 70 degrees is
  // the middle of the right sector and splits evenly.
  ASSERT_EQ(game::ComputeFlatPanLevels(70 * kDeg, 1.0f, kSoundEnvironmentLevels), 0);
  const float half = std::sin(kSoundEnvironmentPi / 4);
  const auto levels = GetFloats<6>(kSoundEnvironmentLevels);
  // The two sounding levels are compared with themselves here, so this line just proves that the
  // other four are exactly zero; their values are checked next.
  EXPECT_EQ(levels, (std::array<float, 6>{0, levels[1], 0, 0, 0, levels[5]}));
  EXPECT_NEAR(levels[1], half, 2e-6f);
  EXPECT_NEAR(levels[5], half, 2e-6f);
  // The same call must also work once an environment exists: straight ahead, front-left gets half
  // the power.
  ASSERT_EQ(game::SndInitEnvironment(0), 0);
  ASSERT_EQ(game::ComputeFlatPanLevels(0.0f, 1.0f, kSoundEnvironmentLevels), 0);
  EXPECT_NEAR(GetFloats<6>(kSoundEnvironmentLevels)[0], half, 2e-6f);
  EXPECT_EQ(GetFloats<6>(kSoundEnvironmentLevels)[2], 0.0f);
}

}  // namespace
