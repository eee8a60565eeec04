// Sound players: the work area's layout, creation and its refusals, the four
// records, destruction, start and stop, the output flag, track volumes, the
// queries and the stop routine.
#include "game/movie_sound/sound_players.h"

#include "file_reader_fixture.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/track_demux.h"

namespace file_reader_test {
namespace {

using namespace game;

// Each test makes players in a guest work area and then reads the player, output, voice and
// demultiplexer records directly to see what the calls left there. No server pass runs here, so a
// test that needs a playing player or output writes that state into the record itself. A player
// holds its outputs, track rings, file reader and demultiplexer from creation to destruction,
// while its input ring is named at each start. Null and out-of-range arguments are checked by
// counting log messages.
constexpr uint32_t kSoundPlayersWork = kRings + 0x40000;  // 64-byte aligned
// 3 stereo tracks: 3 x 33,216 + 3 x 8,256, then 8,192 + 5 x 2,048 + 100.
constexpr int32_t kThreeTracks = 3 * 33216 + 3 * 8256 + 8192 + 5 * 2048 + 100;

// The helpers give references into guest memory, not copies, so a reference taken once shows what
// later calls change. An output leads to its voice in two steps: its voice field is the address of
// a slot, and the slot's voice field is the address of the record with the pause flag, the packet
// count and the channel map.
class SoundPlayers_ : public FileReaderFixture {
 protected:
  SoundPlayerRecord& P(uint32_t player) { return *rex::GuestRef<SoundPlayerRecord>(player); }
  SoundOutput& O(uint32_t output) { return *rex::GuestRef<SoundOutput>(output); }
  SoundOutputSlot& Slot(uint32_t output) { return *rex::GuestRef<SoundOutputSlot>(O(output).voice); }
  SoundOutputVoice& V(uint32_t output) { return *rex::GuestRef<SoundOutputVoice>(Slot(output).voice); }
  // The gain of an input channel on a speaker in the voice's channel map.
  float Gain(uint32_t output, int input, int speaker) { return V(output).channelMap[input * 6 + speaker].gain; }
};

// A track ring's 8,256 bytes are 8,192 of data and 64 of overhang. Once the 40 skipped bytes are
// gone, kThreeTracks is left. The outputs, the track rings and the bitstream ring's 8,192-byte
// overhang come off that, leaving 10,340 bytes: five sectors of 2,048, with 100 bytes unused.
TEST_F(SoundPlayers_, TheWorkAreaHoldsTheOutputsTheTrackRingsAndTheBitstream) {
  // 24 bytes past a 64-byte boundary: 40 are skipped.
  const uint32_t player = CreateSoundPlayer(3, 2, kSoundPlayersWork + 24, kThreeTracks + 40);
  ASSERT_EQ(player, SoundPlayerAddress(0));
  const SoundPlayerRecord& p = P(player);
  const uint32_t base = kSoundPlayersWork + 64;
  EXPECT_EQ(p.inUse, 1);
  EXPECT_EQ(p.state, kPlayerStopped);
  EXPECT_EQ(p.channels, 2);
  EXPECT_EQ(p.trackCount, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(p.trackOutputs[i], 0u);
    EXPECT_EQ(O(p.trackOutputs[i]).workBase, base + i * 33216);
    EXPECT_EQ(O(p.trackOutputs[i]).channelCount, 2);
    EXPECT_EQ(p.trackBufferAddresses[i], base + 3 * 33216 + i * 8256);
    EXPECT_EQ(GetRingBufferBase(p.trackBuffers[i]), base + 3 * 33216 + i * 8256);
    EXPECT_EQ(GetRingBufferSize(p.trackBuffers[i]), 8192);
    EXPECT_EQ(GetRingBufferOverhang(p.trackBuffers[i]), 64);
  }
  // Entries past the track count hold 0, and a query for such a track answers 0.
  EXPECT_EQ(p.trackOutputs[3], 0u);
  EXPECT_EQ(p.bitstreamAddress, base + 3 * 33216 + 3 * 8256);
  EXPECT_EQ(p.bitstreamSize, 5 * 2048) << "whole sectors after the overhang";
  EXPECT_EQ(GetRingBufferOverhang(p.bitstreamBuffer), 8192);
  EXPECT_EQ(R(p.fileReader).destination, p.bitstreamBuffer);
  const TrackDemultiplexer& d = *rex::GuestRef<TrackDemultiplexer>(p.demultiplexer);
  EXPECT_EQ(d.trackBufferCount, 3);
  EXPECT_EQ(d.trackBuffers[2], p.trackBuffers[2]);
  // The demultiplexer knows its track rings from creation, but its input stays 0 until
  // StartSoundPlayer names one.
  EXPECT_EQ(d.input, 0u);
  EXPECT_EQ(p.loop, 1);
  EXPECT_EQ(p.outputFlag, 0);
  EXPECT_EQ(p.fileInputWords[kPlayerRegionEndCountWord], 1);
  EXPECT_EQ(p.speedFactor, 1.0f);
  EXPECT_EQ(GetSoundPlayerState(player), 0);
  // Destroyed: every part released, the record free.
  const uint32_t output = p.trackOutputs[1];
  // The part addresses are read before the destroy, because afterwards the player's record is free
  // and need not hold them.
  const uint32_t reader = p.fileReader;
  const uint32_t demux = p.demultiplexer;
  DestroySoundPlayer(player);
  EXPECT_EQ(P(player).inUse, 0);
  EXPECT_EQ(O(output).inUse, 0);
  EXPECT_EQ(R(reader).inUse, 0);
  EXPECT_EQ(rex::GuestRef<TrackDemultiplexer>(demux)->inUse, 0);
  DestroySoundPlayer(0);
  EXPECT_EQ(Count("sound player destroy: no player"), 1);
}

TEST_F(SoundPlayers_, CreationRefusesWhatTheRecordOrTheAreaCannotHold) {
  struct Case {
    int32_t tracks, channels;
    uint32_t work;
    int32_t size;
    bool made;
  } cases[] = {
      {3, 2, kSoundPlayersWork, kThreeTracks, true},
      {3, 2, kSoundPlayersWork, 3 * 33216 + 3 * 8256 + 8192 + 2047, false},  // less than a sector of bitstream
      {3, 2, kSoundPlayersWork, 3 * 33216 + 3 * 8256 + 8192 + 2048, true},
      {3, 2, kSoundPlayersWork + 1, 3 * 33216 + 3 * 8256 + 8192 + 2048, false},  // 63 bytes skipped
      {0, 2, kSoundPlayersWork, kThreeTracks, false},
      {33, 1, kSoundPlayersWork, 0x7FFFFFFF, false},
      {32, 1, kSoundPlayersWork, 32 * (16640 + 8256) + 8192 + 2048, true},
      {3, 0, kSoundPlayersWork, kThreeTracks, false},
      {3, 3, kSoundPlayersWork, kThreeTracks, false},
      {3, 2, 0, kThreeTracks, false},
  };
  // With the work area one byte past the boundary, 63 bytes are skipped and 1,985 of the last
  // 2,048 remain, which is no whole sector. The case of 33 tracks offers the largest size an
  // int32_t holds, so only the count can refuse it; 32 mono tracks fit in 806,912 bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tracks << " tracks of " << c.channels << ", " << c.size << " bytes");
    // The log keeps the messages of earlier cases, so each case compares with the count before its
    // own call.
    const int before = Count("sound player create");
    const uint32_t player = CreateSoundPlayer(c.tracks, c.channels, c.work, c.size);
    EXPECT_EQ(player != 0, c.made);
    EXPECT_EQ(Count("sound player create"), before + (c.made ? 0 : 1)) << "each refusal is reported";
    for (uint32_t i = 0; i < kSoundOutputCount; ++i) {
      // After a success exactly the first c.tracks outputs are in use. After a refusal none may
      // be, whatever the attempt had already claimed.
      EXPECT_EQ(rex::GuestRef<SoundOutput>(SoundOutputAddress(i))->inUse != 0, c.made && int32_t(i) < c.tracks);
    }
    // The next case expects to find the output table empty and the first record free, so the
    // player goes before it starts.
    if (player != 0) DestroySoundPlayer(player);
    EXPECT_EQ(P(SoundPlayerAddress(0)).inUse, 0) << "no record stays taken";
  }
}

TEST_F(SoundPlayers_, FourPlayersAtMost) {
  // Half of a stereo output's 33,216 bytes is 16,608, which is not a multiple of 64; the 32 added
  // make 16,640, which is.
  constexpr int32_t kMono = 33216 / 2 + 32 + 8256 + 8192 + 2048;  // one mono track
  for (uint32_t i = 0; i < kSoundPlayerCount; ++i) {
    // The areas start 65,536 bytes apart and a player needs 35,136, so they do not overlap.
    // Records are handed out in table order.
    ASSERT_EQ(CreateSoundPlayer(1, 1, kSoundPlayersWork + i * 0x10000, kMono), SoundPlayerAddress(i)) << i;
  }
  const int reports = Count("sound player");
  // This area lies beyond the others and has the size that worked for them, so the full table is
  // what refuses it.
  EXPECT_EQ(CreateSoundPlayer(1, 1, kSoundPlayersWork + 0x50000, kMono), 0u);
  EXPECT_EQ(Count("sound player"), reports) << "no report for a full table";
  for (uint32_t i = 0; i < kSoundPlayerCount; ++i) {
    EXPECT_EQ(P(SoundPlayerAddress(i)).inUse, 1) << i;
    EXPECT_EQ(P(SoundPlayerAddress(i)).trackBufferAddresses[0], kSoundPlayersWork + i * 0x10000 + 16640) << i;
  }
}

TEST_F(SoundPlayers_, StartStopTheOutputFlagAndTheTrackVolumes) {
  const uint32_t player = CreateSoundPlayer(3, 2, kSoundPlayersWork, kThreeTracks);
  SoundPlayerRecord& p = P(player);
  const uint32_t input = Ring(8192);
  const uint32_t other = Ring(8192);
  StartSoundPlayer(player, input);
  EXPECT_EQ(GetSoundPlayerState(player), kPlayerStarting);
  EXPECT_EQ(p.input, input);
  EXPECT_EQ(p.inputKind, 3);
  EXPECT_EQ(rex::GuestRef<TrackDemultiplexer>(p.demultiplexer)->input, input);
  // In state 1 the flag waits for the start-up to complete.
  SetSoundPlayerOutputFlag(player, 1);
  EXPECT_EQ(p.outputFlag, 1);
  EXPECT_EQ(V(p.trackOutputs[0]).pauseFlag, 0);
  // Playing (as the server leaves it): the flag holds every track's voice.
  p.state = kPlayerPlaying;
  // Output 1 is started by hand so that the second start has a running output to stop; its state
  // and source are checked after it.
  StartSoundOutputOnBuffer(p.trackOutputs[1], p.trackBuffers[1]);
  p.tracksAttached = 1;
  SetSoundPlayerOutputFlag(player, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(V(p.trackOutputs[i]).pauseFlag, 1) << i;
  // A new start stops everything first, then starts again on the new input.
  StartSoundPlayer(player, other);
  EXPECT_EQ(p.state, kPlayerStarting);
  EXPECT_EQ(p.input, other);
  EXPECT_EQ(p.tracksAttached, 0);
  EXPECT_EQ(O(p.trackOutputs[1]).state, kOutputIdle) << "its outputs stopped";
  EXPECT_EQ(O(p.trackOutputs[1]).source, 0u);
  EXPECT_EQ(rex::GuestRef<TrackDemultiplexer>(p.demultiplexer)->input, other);
  StopSoundPlayer(player);
  EXPECT_EQ(GetSoundPlayerState(player), kPlayerStopped);
  EXPECT_EQ(p.input, 0u);
  StopSoundPlayer(player);
  EXPECT_EQ(GetSoundPlayerState(player), kPlayerStopped) << "stopping a stopped player";
  // Volumes: the track's output gets the volume; tracks outside 0..31 are refused.
  SetSoundPlayerTrackVolume(player, 2, -40);
  EXPECT_EQ(p.trackVolumes[2], -40);
  // The volume must agree in three places: the player's own entry, the output's answer and the
  // voice slot.
  EXPECT_EQ(GetSoundOutputVolume(p.trackOutputs[2]), -40);
  EXPECT_EQ(Slot(p.trackOutputs[2]).volume, -40);
  for (const int32_t track : {32, -1}) {
    SetSoundPlayerTrackVolume(player, track, -10);
  }
  EXPECT_EQ(Count("sound player track volume: no such track"), 2);
  // Neither refused index, 32 or -1, may spill into a valid entry.
  EXPECT_EQ(p.trackVolumes[0], 0);
  SetSoundPlayerTrackVolume(player, 5, -10);  // no output: its volume entry reports it
  EXPECT_EQ(p.trackVolumes[5], -10);
  EXPECT_EQ(Count("sound output volume: no output"), 1);
  // Null players and inputs.
  StartSoundPlayer(player, 0);
  StartSoundPlayer(0, input);
  SetSoundPlayerOutputFlag(0, 1);
  SetSoundPlayerTrackVolume(0, 0, 1);
  StopSoundPlayer(0);
  EXPECT_EQ(Count("sound player start: no player or no input"), 2);
  // The start message contains the same words and was logged twice; the output flag, the volume
  // and the stop add one each.
  EXPECT_EQ(Count(": no player"), 5);
}

TEST_F(SoundPlayers_, TheQueries) {
  const uint32_t player = CreateSoundPlayer(3, 2, kSoundPlayersWork, kThreeTracks);
  const SoundPlayerRecord& p = P(player);
  EXPECT_EQ(GetSoundPlayerTrackOutput(player, 0), p.trackOutputs[0]);
  EXPECT_EQ(GetSoundPlayerTrackOutput(player, 2), p.trackOutputs[2]);
  EXPECT_EQ(GetSoundPlayerTrackOutput(player, 31), 0u) << "the 32nd slot, empty";
  EXPECT_EQ(GetSoundPlayerTrackOutput(player, 32), 0u);
  EXPECT_EQ(GetSoundPlayerTrackOutput(player, -1), 0u);
  EXPECT_EQ(GetSoundPlayerTrackOutput(0, 0), 0u);
  // The three are index 32, index -1 and the null player. Index 31 is within range, so its empty
  // slot is not reported.
  EXPECT_EQ(Count("sound player track output: no player or no such track"), 3);
  SetSoundPlayerLoop(player, 0);
  EXPECT_EQ(p.loop, 0);
  SetSoundPlayerLoop(player, 0x102);
  EXPECT_EQ(p.loop, 2) << "one byte, unchanged";
  // Track 0's play time: the voice's position while it plays.
  SoundOutput& o = O(p.trackOutputs[0]);
  // No voice is running, so the output's state and the packet count are written by hand. 19
  // packets of 256 give 4,864 samples, reported with the rate of 48,000.
  o.state = kOutputPlaying;
  V(p.trackOutputs[0]).completed = 19;  // packets of 256 frames played
  const uint32_t words = kWords + 0x100;
  WriteBE<int32_t>(words, 7);
  WriteBE<int32_t>(words + 4, 7);
  GetSoundPlayerPlayTime(player, words, words + 4);
  EXPECT_EQ(ReadBE<int32_t>(words), 19 * 256);
  EXPECT_EQ(ReadBE<int32_t>(words + 4), 48000);
  // The 7 goes back in as a marker, so a write to the first place by either of the next two calls
  // would show.
  WriteBE<int32_t>(words, 7);
  GetSoundPlayerPlayTime(player, 0, words + 4);
  GetSoundPlayerPlayTime(player, 0, 0);
  EXPECT_EQ(ReadBE<int32_t>(words), 7) << "a null place is skipped";
  GetSoundPlayerPlayTime(0, words, words + 4);
  EXPECT_EQ(GetSoundPlayerState(0), -1);
  SetSoundPlayerLoop(0, 1);
  StopSoundPlayerStreams(0);
  // Only the call with the null player counts; the two with null places had a player and logged
  // nothing.
  EXPECT_EQ(Count("sound player play time: no player"), 1);
  EXPECT_EQ(Count("sound player state: no player"), 1);
  EXPECT_EQ(Count("sound player loop: no player"), 1);
  EXPECT_EQ(Count("sound player stop: no player"), 1);
}

// The speaker routing: eight mono tracks route 0 to 5 by the table and leave
// 6 and 7; three stereo tracks route in pairs; two stereo tracks route
// nothing and log; a detach clears the header callback and keeps the routing.
TEST_F(SoundPlayers_, AttachRoutesTheTracksToTheSpeakerSlots) {
  constexpr int32_t kMonoTrack = 16640 + 8256;
  const uint32_t mono = CreateSoundPlayer(8, 1, kSoundPlayersWork, 8 * kMonoTrack + 8192 + 2048);
  ASSERT_NE(mono, 0u);
  AttachSoundOutput(mono);
  const TrackDemultiplexer& d = *rex::GuestRef<TrackDemultiplexer>(P(mono).demultiplexer);
  EXPECT_EQ(d.headerCallback, rex::HostRoutineAddress<&EmptyHook>());
  EXPECT_EQ(d.headerCallbackArg, mono);
  // Indexed by track, the value is the speaker: track 2 goes to speaker 4, and -1 marks a track
  // that is not routed.
  const int mono_slots[8] = {0, 1, 4, 5, 2, 3, -1, -1};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const uint32_t output = P(mono).trackOutputs[i];
    EXPECT_EQ(Slot(output).levelsSet, mono_slots[i] >= 0 ? 1 : 0);
    if (mono_slots[i] >= 0) {
      EXPECT_EQ(Gain(output, 0, mono_slots[i]), 1.0f) << "level 0: full";
    }
    // A mono track is routed through input 0 alone. Input 1 must keep the map it was created with,
    // full on speaker 1 and silent on the others.
    for (int s = 0; s < 6; ++s) EXPECT_EQ(Gain(output, 1, s), s == 1 ? 1.0f : 0.0f) << "input 1 as made";
  }
  EXPECT_EQ(Gain(P(mono).trackOutputs[2], 0, 4), 1.0f);
  EXPECT_EQ(Gain(P(mono).trackOutputs[6], 0, 4), 0.0f) << "not routed";
  // Pans on a routed output are kept but move no level.
  SetSoundOutputPan(P(mono).trackOutputs[2], 0, 7);
  EXPECT_EQ(Slot(P(mono).trackOutputs[2]).pan[0], 7);
  EXPECT_EQ(Gain(P(mono).trackOutputs[2], 0, 4), 1.0f);
  EXPECT_EQ(Gain(P(mono).trackOutputs[2], 0, 2), 0.0f);
  DetachSoundOutput(mono);
  EXPECT_EQ(d.headerCallback, 0u);
  EXPECT_EQ(d.headerCallbackArg, 0u);
  EXPECT_EQ(Slot(P(mono).trackOutputs[0]).levelsSet, 1) << "the routing is kept";
  // The next player is laid out in the same work area, so this one has to be gone first.
  DestroySoundPlayer(mono);

  const uint32_t stereo = CreateSoundPlayer(3, 2, kSoundPlayersWork, kThreeTracks);
  AttachSoundOutput(stereo);
  // Read row by row, this is the mono order 0, 1, 4, 5, 2, 3 again: the two channels of a stereo
  // track take the places of two mono tracks.
  const int stereo_slots[3][2] = {{0, 1}, {4, 5}, {2, 3}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Slot(P(stereo).trackOutputs[i]).levelsSet, 1);
    // Input 0 goes to the first speaker of the pair and input 1 to the second, so track 1 fills
    // speakers 4 and 5.
    EXPECT_EQ(Gain(P(stereo).trackOutputs[i], 0, stereo_slots[i][0]), 1.0f);
    EXPECT_EQ(Gain(P(stereo).trackOutputs[i], 1, stereo_slots[i][1]), 1.0f);
  }
  DestroySoundPlayer(stereo);

  const uint32_t two = CreateSoundPlayer(2, 2, kSoundPlayersWork, kThreeTracks);
  AttachSoundOutput(two);
  EXPECT_EQ(Count("six mono or three stereo tracks are needed"), 1);
  // The callback does not depend on the routing: a player with an unsuitable track count gets it
  // too and keeps it after the message.
  EXPECT_EQ(rex::GuestRef<TrackDemultiplexer>(P(two).demultiplexer)->headerCallback,
            rex::HostRoutineAddress<&EmptyHook>())
      << "the callback stays set";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Slot(P(two).trackOutputs[i]).levelsSet, 0) << i;
  AttachSoundOutput(0);
  DetachSoundOutput(0);
  EXPECT_EQ(Count("sound player speakers: no player to attach"), 1);
  EXPECT_EQ(Count("sound player speakers: no player to detach"), 1);
  RouteOutputChannel(0, 0, 0, 0);
  EXPECT_EQ(Count("voice output routing: no sound output in use"), 1);
}

}  // namespace
}  // namespace file_reader_test
