// The sound player server: its start and stop with the callbacks it sets,
// and players stepped through their states while the input arrives in
// pieces, the track outputs serviced and recording voices playing them
// (800 samples a pass).
#include <algorithm>
#include <string>
#include <vector>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "file_reader_fixture.h"
#include "player_server_fixture.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/voice_outputs.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/movie_sound/track_container.h"
#include "game/movie_sound/track_demux.h"
#include "recording_voices.h"
#include "sound_decoder_setup.h"
#include "stream_ring_io.h"
#include "track_containers.h"

namespace file_reader_test {
namespace {

using namespace game;
using Samples = std::vector<int16_t>;

constexpr uint32_t kSoundPlayerServerVoiceSpan = kWords + 0x9000;

struct SoundPlayerServerTrack {
  std::string bytes;             // header, frames, end chunk
  std::vector<Samples> samples;  // the reference decoder's, cut at the total
};

class PlayerServer_ : public PlayerServerFixture {
 protected:
  SoundPlayerRecord& P(uint32_t player) { return *rex::GuestRef<SoundPlayerRecord>(player); }
  int State(uint32_t output) { return rex::GuestRef<SoundOutput>(output)->state; }
  uint32_t Voice(uint32_t output) { return rex::GuestRef<SoundOutput>(output)->voice; }

  // A stereo 48,000 Hz track of `frames` samples a channel.
  SoundPlayerServerTrack Stereo(int frames, uint32_t seed) {
    vk8test::StereoTestTrack t = vk8test::MakeStereoTestTrack(frames, seed, 12000, 9000 + int32_t(seed), kPlayerServerPlaces);
    return SoundPlayerServerTrack{std::move(t.bytes), std::move(t.samples)};
  }
  // A container of the tracks: its header, then their bytes in chunks of
  // 2,000 taken in turn, then the end chunk.
  static std::string Container(const std::vector<SoundPlayerServerTrack>& tracks, int declared) {
    std::vector<std::string> bytes;
    for (const SoundPlayerServerTrack& t : tracks) bytes.push_back(t.bytes);
    return vk8test::MakeInterleavedContainer(bytes, declared);
  }
  // One frame: the server callbacks of group 2 (the player server), the
  // outputs' service, then the voices.
  void Pass() {
    MwRunServerGroup(2);
    RunSoundOutputServiceLocked();
    voices_.Pass();
  }

  vk8test::RecordingVoices voices_{kSoundPlayerServerVoiceSpan, 800};
};

TEST_F(PlayerServer_, TheServerSetsItsCallbacksAndCountsItsStarts) {
  const ServerCallbackEntry& slot = MwServer()->callbacks[2][0];
  EXPECT_EQ(slot.function, rex::HostRoutineAddress<&SoundPlayerServer>());
  const int32_t five = SoundPlayer()->serverGroupFiveSlot;
  ASSERT_GE(five, 0);
  EXPECT_EQ(MwServer()->callbacks[5][five].function, rex::HostRoutineAddress<&ReturnZero>());
  const uint32_t player = CreateSoundPlayer(3, 2, kPlayerServerWork, kPlayerServerThreeTracks);
  ASSERT_NE(player, 0u);
  StartSoundPlayerServer();
  StopSoundPlayerServer();
  EXPECT_EQ(slot.function, rex::HostRoutineAddress<&SoundPlayerServer>()) << "still running";
  EXPECT_EQ(P(player).inUse, 1);
  // A slot no player uses, holding what an earlier one left.
  const uint32_t stale = SoundPlayerAddress(kSoundPlayerCount - 1);
  ASSERT_NE(stale, player);
  rex::Store<uint32_t>(stale + 8, 0x5A5A5A5A);
  StopSoundPlayerServer();
  EXPECT_EQ(slot.function, 0u);
  EXPECT_EQ(MwServer()->callbacks[5][five].function, 0u);
  EXPECT_EQ(P(player).inUse, 0) << "released";
  for (const uint32_t at : {player, stale}) {
    const auto* record = reinterpret_cast<const uint8_t*>(&P(at));
    EXPECT_TRUE(std::all_of(record, record + sizeof(SoundPlayerRecord), [](uint8_t b) { return b == 0; }))
        << "the last stop clears the player table (slot at " << at << ")";
  }
  EXPECT_EQ(rex::GuestRef<SoundOutput>(SoundOutputAddress(0))->inUse, 0);
  StartSoundPlayerServer();  // for the tear-down
}

// Three stereo tracks in a container arriving in 2,048-byte pieces: the
// player goes 1, 2, 3; no voice plays before all three outputs play; each
// output plays exactly its track; track 0's play time is its samples heard.
TEST_F(PlayerServer_, AContainersTracksPlayTogetherToTheirEnd) {
  const std::vector<SoundPlayerServerTrack> tracks = {Stereo(9000, 3), Stereo(7000, 4), Stereo(8000, 5)};
  const std::string input_bytes = Container(tracks, 3);
  const uint32_t player = CreateSoundPlayer(3, 2, kPlayerServerWork, kPlayerServerThreeTracks);
  const uint32_t input = CreateRingStreamBuffer(kRings + 0x100000, 16384, 4096);
  ASSERT_NE(player, 0u);
  SetSoundPlayerLoop(player, 0);  // end at the end chunk
  StartSoundPlayer(player, input);
  std::vector<int> states = {GetSoundPlayerState(player)};
  std::size_t at = 0;
  int32_t last_time = -1;
  for (int pass = 0; pass < 400 && GetSoundPlayerState(player) != kPlayerFinished; ++pass) {
    at += vk8test::PutIntoStream(input, kPlayerServerFeedSpan, reinterpret_cast<const uint8_t*>(input_bytes.data()) + at,
                                 input_bytes.size() - at, 2048);
    Pass();
    const int state = GetSoundPlayerState(player);
    if (state != states.back()) states.push_back(state);
    bool all_playing = true;
    for (int i = 0; i < 3; ++i) all_playing = all_playing && State(P(player).trackOutputs[i]) >= kOutputPlaying;
    for (int i = 0; i < 3 && state == kPlayerStarting; ++i) {
      EXPECT_EQ(voices_.Count(Voice(P(player).trackOutputs[i]), 0), 0) << "no voice before all play, pass " << pass;
    }
    if (state == kPlayerPlaying && State(P(player).trackOutputs[0]) == kOutputPlaying) {
      const uint32_t words = kWords + 0x9300;
      GetSoundPlayerPlayTime(player, words, words + 4);
      // The samples heard; once the short last packet (40 of 9,000 = 35 x 256
      // + 40) has played, the voice counts it as a whole packet.
      const int32_t heard = int32_t(voices_.Count(Voice(P(player).trackOutputs[0]), 0));
      EXPECT_EQ(ReadBE<int32_t>(words), heard == 9000 ? 36 * 256 : heard);
      EXPECT_GE(ReadBE<int32_t>(words), last_time);
      last_time = ReadBE<int32_t>(words);
    }
    (void)all_playing;
  }
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const uint32_t voice = Voice(P(player).trackOutputs[i]);
    const Samples& heard = voices_.Taken(voice, 0);
    std::size_t same = 0;
    while (same < heard.size() && same < tracks[std::size_t(i)].samples[0].size() &&
           heard[same] == tracks[std::size_t(i)].samples[0][same]) {
      ++same;
    }
    EXPECT_EQ(same, tracks[std::size_t(i)].samples[0].size()) << "the first sample that differs";
    EXPECT_EQ(heard.size(), tracks[std::size_t(i)].samples[0].size());
    EXPECT_TRUE(voices_.Taken(voice, 1) == tracks[std::size_t(i)].samples[1]);
  }
  EXPECT_GT(last_time, 0);
}

// A header declaring fewer tracks than the player has: only the declared
// outputs are attached and waited for; the undeclared one stays idle, which
// the end check counts as played out. An output that fails while the player
// starts fails the player.
TEST_F(PlayerServer_, DeclaredTracksAndAFailedOutput) {
  const std::vector<SoundPlayerServerTrack> two = {Stereo(3000, 3), Stereo(2000, 4)};
  struct Case {
    const char* name;
    std::vector<SoundPlayerServerTrack> tracks;
    int declared;
    std::vector<int> states;
  } cases[] = {
      {"two of three declared", two, 2, {1, 2, 3}},
      {"track 0 unreadable", {SoundPlayerServerTrack{std::string(3000, '\x11'), {}}, two[0], two[1]}, 3, {1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input_bytes = Container(c.tracks, c.declared);
    const uint32_t player = CreateSoundPlayer(3, 2, kPlayerServerWork, kPlayerServerThreeTracks);
    const uint32_t input = CreateRingStreamBuffer(kRings + 0x100000, 16384, 4096);
    SetSoundPlayerLoop(player, 0);
    StartSoundPlayer(player, input);
    std::vector<int> states = {GetSoundPlayerState(player)};
    std::size_t at = 0;
    for (int pass = 0; pass < 200 && states.back() != kPlayerFinished && states.back() != kPlayerError; ++pass) {
      at += vk8test::PutIntoStream(input, kPlayerServerFeedSpan, reinterpret_cast<const uint8_t*>(input_bytes.data()) + at,
                                   input_bytes.size() - at, 2048);
      Pass();
      if (GetSoundPlayerState(player) != states.back()) states.push_back(GetSoundPlayerState(player));
    }
    EXPECT_EQ(states, c.states);
    if (c.declared == 2) {
      EXPECT_EQ(State(P(player).trackOutputs[2]), kOutputIdle) << "never attached";
      EXPECT_EQ(voices_.Count(Voice(P(player).trackOutputs[2]), 0), 0);
      for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(voices_.Taken(Voice(P(player).trackOutputs[i]), 0) == two[std::size_t(i)].samples[0]) << i;
      }
    } else {
      EXPECT_EQ(State(P(player).trackOutputs[0]), kOutputFailed);
    }
    DestroySoundPlayer(player);
    DestroyStreamBuffer(input);
  }
}

// The output flag: with 0 the outputs are held only while starting; with 1
// they stay held.
TEST_F(PlayerServer_, TheOutputFlagHoldsTheOutputsWhileStarting) {
  const std::vector<SoundPlayerServerTrack> tracks = {Stereo(3000, 3)};
  const std::string input_bytes = Container(tracks, 1);
  for (const int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    const uint32_t player = CreateSoundPlayer(1, 2, kPlayerServerWork, kPlayerServerThreeTracks);
    const uint32_t input = CreateRingStreamBuffer(kRings + 0x100000, 16384, 4096);
    SetSoundPlayerOutputFlag(player, flag);
    StartSoundPlayer(player, input);
    vk8test::PutIntoStream(input, kPlayerServerFeedSpan, reinterpret_cast<const uint8_t*>(input_bytes.data()), input_bytes.size(),
                           input_bytes.size());
    const SoundOutputVoice& v =
        *rex::GuestRef<SoundOutputVoice>(rex::GuestRef<SoundOutputSlot>(Voice(P(player).trackOutputs[0]))->voice);
    bool held_while_starting = false;
    for (int pass = 0; pass < 20 && GetSoundPlayerState(player) == kPlayerStarting; ++pass) {
      Pass();
      held_while_starting = held_while_starting || v.pauseFlag != 0;
    }
    EXPECT_EQ(GetSoundPlayerState(player), kPlayerPlaying);
    EXPECT_TRUE(held_while_starting);
    EXPECT_EQ(v.pauseFlag, flag) << "after the start-up";
    DestroySoundPlayer(player);
    DestroyStreamBuffer(input);
  }
}

// Headerless input: playing in the pass after the attach, finished when
// track output 0 ends.
TEST_F(PlayerServer_, HeaderlessInputPlaysOnTrackZero) {
  const SoundPlayerServerTrack track = Stereo(8000, 6);  // more than a container header's 6,144 bytes
  const uint32_t player = CreateSoundPlayer(1, 2, kPlayerServerWork, kPlayerServerThreeTracks);
  const uint32_t input = CreateRingStreamBuffer(kRings + 0x100000, 16384, 4096);
  SetSoundPlayerLoop(player, 0);
  StartSoundPlayer(player, input);
  vk8test::PutIntoStream(input, kPlayerServerFeedSpan, reinterpret_cast<const uint8_t*>(track.bytes.data()), track.bytes.size(),
                         track.bytes.size());
  int attached_pass = -1, playing_pass = -1;
  for (int pass = 0; pass < 200 && GetSoundPlayerState(player) != kPlayerFinished; ++pass) {
    Pass();
    if (attached_pass < 0 && P(player).tracksAttached != 0) attached_pass = pass;
    if (playing_pass < 0 && GetSoundPlayerState(player) == kPlayerPlaying) playing_pass = pass;
  }
  EXPECT_EQ(GetContainerMode(P(player).demultiplexer), kContainerHeaderless);
  EXPECT_GE(attached_pass, 0);
  EXPECT_EQ(playing_pass, attached_pass + 1);
  EXPECT_EQ(GetSoundPlayerState(player), kPlayerFinished);
  EXPECT_EQ(State(P(player).trackOutputs[0]), kOutputEnded);
  EXPECT_TRUE(voices_.Taken(Voice(P(player).trackOutputs[0]), 0) == track.samples[0])
      << voices_.Taken(Voice(P(player).trackOutputs[0]), 0).size() << " samples; decoder "
      << GetStreamDecoderState(rex::GuestRef<SoundOutput>(P(player).trackOutputs[0])->decoder) << ", input left "
      << GetAvailable(input, 1) << ", track ring " << GetAvailable(P(player).trackBuffers[0], 1);
}

}  // namespace
}  // namespace file_reader_test
