/*
 * Plays multi-track sound through a fixed table of player records, each holding a file reader, a
 * bitstream ring, a track demultiplexer, and one ring and one sound output per track. Control
 * calls mostly just change a record under the player lock; the server callback then carries a
 * started player from state to state over several passes and pumps the demultiplexers. A record is
 * built inside one work area given by the caller and is stepped only while its in-use mark is 1.
 * StartSoundPlayerServer has to come before the first player, because it clears the table, and the
 * last StopSoundPlayerServer releases the players still in use.
 */
#include "game/movie_sound/sound_players.h"

#include "console/crt.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/file_readers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/track_demux.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "player_lock.h"
#include "record_fields.h"

namespace game {

namespace {

// Checks nothing itself, so an address of 0 has to be turned away before it gets here.
SoundPlayerRecord& PlayerAt(uint32_t player) { return *GuestRef<SoundPlayerRecord>(player); }


// The room check, the output creation and the carving of the work area in BuildSoundPlayer all use
// this one size; if they differed, neighbouring areas would overlap or run past the end.
int32_t OutputAreaSize(int32_t channels) { return channels * kPlayerOutputAreaPerChannel + kPlayerOutputAreaExtra; }

}  // namespace

// Only forgets the records: whatever they still hold is not released, so StopSoundPlayerServer
// releases the players in use before it calls this.
void ClearSoundPlayerTable() {
  console::memset(SoundPlayerAddress(0), 0, kSoundPlayerCount * sizeof(SoundPlayerRecord));
}

// --- Creation and release -------------------------------------------------------------------

uint32_t BuildSoundPlayer(int32_t track_count, int32_t channels, uint32_t work, int32_t work_size) {
  if (work == 0) {
    ReportSoundError("sound player create: no work area");
    return 0;
  }
  // Rounds up to a 64-byte boundary and charges the skipped bytes to the caller's size: work at
  // 0x1010 gives base 0x1040, so 48 bytes are lost from work_size.
  const uint32_t base = (work + 63) & ~63u;
  int64_t remaining = int64_t(work_size) - int64_t(base - work);
  // The record holds 32 tracks, and a track output 1 or 2 channels; the
  // bitstream ring needs a sector beside its overhang.
  const int64_t fixed =
      int64_t(track_count) * (OutputAreaSize(channels) + kPlayerTrackBufferSize + kPlayerTrackBufferOverhang);
  // Tested before a record is chosen, so a refusal leaves nothing to undo. Passing also means that
  // at least one whole unit is left for the bitstream ring after its overhang, so bitstreamSize
  // below cannot become 0.
  if (track_count < 1 || track_count > kPlayerMostTracks || channels < 1 || channels > 2 ||
      remaining - fixed < kPlayerBitstreamOverhang + kPlayerBitstreamUnit) {
    ReportSoundError("sound player create: 1 to 32 tracks of 1 or 2 channels and room for them are needed");
    return 0;
  }
  uint32_t player = 0;
  for (uint32_t i = 0; i < kSoundPlayerCount && player == 0; ++i) {
    if (PlayerAt(SoundPlayerAddress(i)).inUse == 0) player = SoundPlayerAddress(i);
  }
  // A full table also gives 0, but without an error report.
  if (player == 0) return 0;
  // The zeroes are what lets a failed build be undone: ReleaseSoundPlayer takes a zero field as a
  // part that was never made.
  console::memset(player, 0, sizeof(SoundPlayerRecord));
  SoundPlayerRecord& p = PlayerAt(player);
  p.channels = int8_t(channels);
  // Has to be set before the first part is made, since ReleaseSoundPlayer loops up to this count
  // when a later step fails.
  p.trackCount = int8_t(track_count);
  p.trackBufferSize = kPlayerTrackBufferSize;
  p.trackBufferOverhang = kPlayerTrackBufferOverhang;
  const auto fail = [&] {
    ReleaseSoundPlayer(player);
    return 0u;
  };
  uint32_t at = base;
  for (int32_t i = 0; i < track_count; ++i) {
    // The work area is carved in order: the output areas of all tracks, then a ring with its
    // overhang for each track, then the bitstream ring with the rest.
    p.trackOutputs[i] = CreateSoundOutputLocked(channels, at, OutputAreaSize(channels));
    if (p.trackOutputs[i] == 0) return fail();
    at += uint32_t(OutputAreaSize(channels));
    remaining -= OutputAreaSize(channels);
  }
  for (int32_t i = 0; i < track_count; ++i) {
    p.trackBufferAddresses[i] = at;
    remaining -= kPlayerTrackBufferSize + kPlayerTrackBufferOverhang;
    p.trackBuffers[i] = CreateRingStreamBuffer(at, kPlayerTrackBufferSize, kPlayerTrackBufferOverhang);
    if (p.trackBuffers[i] == 0) return fail();
    at += uint32_t(kPlayerTrackBufferSize + kPlayerTrackBufferOverhang);
  }
  p.bitstreamAddress = at;
  p.bitstreamOverhang = kPlayerBitstreamOverhang;
  // Rounds down to whole units. If two and a half units remain after the overhang, the ring gets
  // two and the last half unit stays unused.
  p.bitstreamSize = int32_t((remaining - kPlayerBitstreamOverhang) / kPlayerBitstreamUnit * kPlayerBitstreamUnit);
  p.input = 0;
  p.bitstreamBuffer = CreateRingStreamBuffer(at, p.bitstreamSize, kPlayerBitstreamOverhang);
  if (p.bitstreamBuffer == 0) return fail();
  p.demultiplexer = CreateTrackDemultiplexer(track_count, 0, rex::HostToGuest(&p.trackBuffers[0]));
  if (p.demultiplexer == 0) return fail();
  p.fileReader = CreateFileReader(p.bitstreamBuffer, 0);
  if (p.fileReader == 0) return fail();
  p.outputFlag = 0;
  p.loop = 1;
  p.fileInputWords[kPlayerRegionEndCountWord] = 1;
  p.speedFactor = kPlayerDefaultSpeedFactor;
  // Marked last, so a record whose build failed never counts as in use; StepSoundPlayers and
  // StopSoundPlayerServer both go by this mark.
  p.inUse = 1;
  return player;
}

// Takes no lock, so the caller must hold the player lock. It serves finished and half-built
// players alike. The streams are stopped first, then the users of the rings go before the rings:
// the reader fills the bitstream ring and the outputs play from the track rings.
void ReleaseSoundPlayer(uint32_t player) {
  if (player == 0) {
    ReportSoundError("sound player destroy: no player");
    return;
  }
  StopSoundPlayerStreams(player);
  SoundPlayerRecord& p = PlayerAt(player);
  if (const uint32_t reader = TakeRecordField(p.fileReader); reader != 0) {
    // The end callback is taken off first, so that releasing the reader cannot call it for a
    // player that is going away.
    SetFileReaderEndCallback(reader, 0, 0);
    ReleaseFileReader(reader);
  }
  // Outputs are made in order from track 0, so a zero first entry means that none was made.
  if (p.trackOutputs[0] != 0) {
    for (int32_t i = 0; i < p.trackCount; ++i) {
      if (const uint32_t output = TakeRecordField(p.trackOutputs[i]); output != 0) DestroySoundOutputLocked(output);
    }
  }
  for (int32_t i = 0; i < p.trackCount; ++i) {
    if (const uint32_t ring = TakeRecordField(p.trackBuffers[i]); ring != 0) DestroyStreamBuffer(ring);
  }
  if (const uint32_t ring = TakeRecordField(p.bitstreamBuffer); ring != 0) DestroyStreamBuffer(ring);
  if (const uint32_t demux = TakeRecordField(p.demultiplexer); demux != 0) ReleaseTrackDemultiplexer(demux);
  console::memset(player, 0, sizeof(SoundPlayerRecord));
}

// The locked entry to BuildSoundPlayer. The lock covers the search for a free record as well as
// the build, so two threads cannot pick the same record.
uint32_t CreateSoundPlayer(int32_t track_count, int32_t channels, uint32_t work, int32_t work_size) {
  PlayerLock lock;
  return BuildSoundPlayer(track_count, channels, work, work_size);
}

void DestroySoundPlayer(uint32_t player) {
  PlayerLock lock;
  ReleaseSoundPlayer(player);
}

// --- Control --------------------------------------------------------------------------------

void StartSoundPlayer(uint32_t player, uint32_t input) {
  PlayerLock lock;
  if (player == 0 || input == 0) {
    ReportSoundError("sound player start: no player or no input");
    return;
  }
  // Has to precede the lines below: the stop clears the input, the state and the attached mark,
  // and would wipe the new input if it came later.
  StopSoundPlayerStreams(player);
  SoundPlayerRecord& p = PlayerAt(player);
  p.input = input;
  SetDemultiplexerInput(p.demultiplexer, input);
  // Any kind but 2 leaves the input with the caller: StopSoundPlayerStreams destroys the input
  // buffer only for kind 2.
  p.inputKind = 3;
  // Nothing plays yet. The server passes see this state and do the actual start in
  // StepStartingPlayer.
  p.state = kPlayerStarting;
}

void StopSoundPlayer(uint32_t player) {
  PlayerLock lock;
  StopSoundPlayerStreams(player);
}

void SetSoundPlayerOutputFlag(uint32_t player, int32_t flag) {
  PlayerLock lock;
  if (player == 0) {
    ReportSoundError("sound player output flag: no player");
    return;
  }
  SoundPlayerRecord& p = PlayerAt(player);
  // Kept even when it is not applied now: StepStartingPlayer holds the outputs during start-up and
  // reads this flag to decide whether to let them go.
  p.outputFlag = flag;
  if (p.state == kPlayerStarting) return;  // applied when the start-up completes
  for (int32_t i = 0; i < p.trackCount; ++i) {
    if (p.trackOutputs[i] != 0) SetSoundOutputHold(p.trackOutputs[i], flag);
  }
}

void SetSoundPlayerTrackVolume(uint32_t player, int32_t track, int32_t volume) {
  PlayerLock lock;
  if (player == 0) {
    ReportSoundError("sound player track volume: no player");
    return;
  }
  if (track < 0 || track >= kPlayerMostTracks) {
    ReportSoundError("sound player track volume: no such track");
    return;
  }
  SoundPlayerRecord& p = PlayerAt(player);
  // The track's own volume is stored without the player's offset, and only the output gets the
  // sum: volume -100 with an offset of -50 stores -100 and sends -150.
  p.trackVolumes[track] = volume;
  SetSoundOutputVolume(p.trackOutputs[track], volume + p.volumeOffset);
}

// --- Queries and the stop routine ------------------------------------------------------------

int32_t GetSoundPlayerState(uint32_t player) {
  PlayerLock lock;
  if (player == 0) {
    ReportSoundError("sound player state: no player");
    return -1;
  }
  return int32_t(int8_t(PlayerAt(player).state));
}

// Track 0 speaks for the whole player. Either result address may be 0 if that value is not wanted;
// with no player, neither is written.
void GetSoundPlayerPlayTime(uint32_t player, uint32_t time_out, uint32_t rate_out) {
  PlayerLock lock;
  if (player == 0) {
    ReportSoundError("sound player play time: no player");
    return;
  }
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(8);
  // Zeroed first, so the caller reads 0 and not stale stack contents if the query leaves a word
  // unwritten.
  Store<int32_t>(words, 0);
  Store<int32_t>(words + 4, 0);
  GetSoundOutputPlayTimeLocked(PlayerAt(player).trackOutputs[0], words, words + 4);
  if (time_out != 0) Store<int32_t>(time_out, Load<int32_t>(words));
  if (rate_out != 0) Store<int32_t>(rate_out, Load<int32_t>(words + 4));
}

// A track within the table's range but beyond the player's own count gives 0, as its entry was
// never filled.
uint32_t GetSoundPlayerTrackOutput(uint32_t player, int32_t track) {
  PlayerLock lock;
  if (player == 0 || track < 0 || track >= kPlayerMostTracks) {
    ReportSoundError("sound player track output: no player or no such track");
    return 0;
  }
  return PlayerAt(player).trackOutputs[track];
}

void SetSoundPlayerLoop(uint32_t player, int32_t flag) {
  PlayerLock lock;
  if (player == 0) {
    ReportSoundError("sound player loop: no player");
    return;
  }
  // Only the low byte is kept, and StepStartingPlayer compares it with exactly 1: 257 is stored as
  // 1 and counts as on, while 2 does not. It is read there just before the demultiplexer starts.
  PlayerAt(player).loop = uint8_t(flag);
}

// Takes no lock; StartSoundPlayer, StopSoundPlayer and ReleaseSoundPlayer's callers hold it. The
// parts stay allocated, so the player can be started again.
void StopSoundPlayerStreams(uint32_t player) {
  if (player == 0) {
    ReportSoundError("sound player stop: no player");
    return;
  }
  SoundPlayerRecord& p = PlayerAt(player);
  for (int32_t i = 0; i < p.trackCount; ++i) StopSoundOutputLocked(p.trackOutputs[i]);
  if (p.fileReader != 0) StopFileReader(p.fileReader);
  if (p.demultiplexer != 0) StopTrackDemultiplexer(p.demultiplexer);
  if (p.inputKind == 2) {
    if (const uint32_t input = TakeRecordField(p.input); input != 0) DestroyStreamBuffer(input);
  }
  p.input = 0;
  p.state = kPlayerStopped;
  // Without this, a stop in the middle of a start-up would make the next start skip the
  // demultiplexer and wait for outputs that were never started.
  p.tracksAttached = 0;
}

// --- The server --------------------------------------------------------------------------------

namespace {

constexpr uint32_t kPlayerServerGroup = 2;
constexpr uint32_t kPlayerServerSlot = 0;
constexpr uint32_t kEmptyServerGroup = 5;
constexpr char kPlayerServerName[] = "sound player server";
constexpr char kEmptyServerName[] = "sound player idle";

// The callbacks' name texts, in the sound player's data.
uint32_t ServerNameText(const char* text, uint32_t offset) {
  // The two names sit at offsets 0 and 0x40; the longer has 19 characters, so they do not overlap,
  // and both end before the names that SoundPlayerInit's callbacks keep from 0xFF80.
  const uint32_t at = kMovieSoundDataBlock + 0xFF00 + offset;
  rex::WriteGuestString(at, text);
  return at;
}

// Spreads a start over several passes. An idle demultiplexer is started; once it transfers, the
// outputs are started on their rings; once those all play, they are released together. Until then
// each pass holds the outputs again, so no track is heard ahead of the others.
void StepStartingPlayer(uint32_t player) {
  SoundPlayerRecord& p = PlayerAt(player);
  const uint32_t demux = p.demultiplexer;
  const int32_t declared = GetContainerTrackCount(demux);
  for (int32_t i = 0; i < p.trackCount; ++i) {
    if (p.trackOutputs[i] != 0) SetSoundOutputHold(p.trackOutputs[i], 1);
  }
  // The start-up's hold released, unless the caller holds the outputs.
  const auto release_holds = [&] {
    if (p.outputFlag != 0) return;
    for (int32_t i = 0; i < p.trackCount; ++i) {
      if (p.trackOutputs[i] != 0) SetSoundOutputHold(p.trackOutputs[i], 0);
    }
  };
  if (p.tracksAttached != 0) {
    if (GetContainerMode(demux) == kContainerHeaderless) {
      // Playing at once; its output is released as a container's are (it
      // would stay held and silent for good).
      release_holds();
      p.state = kPlayerPlaying;
      return;
    }
    // Waits only for the tracks the container declares. With 6 outputs and 2 declared tracks,
    // outputs 2 to 5 are never started, and waiting for them would never end.
    for (int32_t i = 0; i < declared; ++i) {
      const uint32_t state = GetStateByte(p.trackOutputs[i]);
      if (state == uint32_t(kOutputPlaying)) continue;
      if (state == uint32_t(kOutputFailed)) p.state = kPlayerError;
      return;
    }
    // Every declared output plays: the voices go together.
    release_holds();
    SetFileReaderReadSizes(p.fileReader, p.bitstreamSize / 2, p.bitstreamSize);
    p.tracksAttached = 0;
    p.state = kPlayerPlaying;
    return;
  }
  const TrackDemultiplexer& d = *GuestRef<TrackDemultiplexer>(demux);
  if (d.state == kDemuxIdle) {
    // Empties what an earlier run left in the track rings before the demultiplexer can write to
    // them.
    for (int32_t i = 0; i < p.trackCount; ++i) ResetStreamBuffer(p.trackBuffers[i]);
    if (p.loop == 1 || p.secondLoopByte == 1) SetDemultiplexerContinue(demux, 1);
    StartTrackDemultiplexer(demux);
  } else if (d.state == kDemuxTransfer) {
    for (int32_t i = 0; i < declared; ++i) StartSoundOutputOnBuffer(p.trackOutputs[i], p.trackBuffers[i]);
    p.tracksAttached = 1;
  }
}

// Played out: every output of the player finished or idle.
bool OutputsDone(const SoundPlayerRecord& p, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t state = GetStateByte(p.trackOutputs[i]);
    // Idle counts as done because outputs beyond the declared tracks were never started and so
    // never reach the ended state.
    if (state != uint32_t(kOutputEnded) && state != uint32_t(kOutputIdle)) return false;
  }
  return true;
}

}  // namespace

// Counts its callers, and only the first sets anything up. The tables are cleared before the
// callback is set, because a pass may run on a worker as soon as it is.
void StartSoundPlayerServer() {
  auto library = SoundPlayer();
  if (library->serverStartCount == 0) {
    SoundPlayerInit();
    InitDemultiplexerTable();
    ClearSoundPlayerTable();
    SetServerCallback(kPlayerServerGroup, kPlayerServerSlot, rex::HostRoutineAddress<&SoundPlayerServer>(), 0,
                      ServerNameText(kPlayerServerName, 0));
    // The slot in this group is chosen at registration, so it is kept for the removal in
    // StopSoundPlayerServer.
    library->serverGroupFiveSlot = RegisterServerCallback(kEmptyServerGroup, rex::HostRoutineAddress<&ReturnZero>(),
                                                          0, ServerNameText(kEmptyServerName, 0x40));
  }
  library->serverStartCount += 1;
}

void StopSoundPlayerServer() {
  auto library = SoundPlayer();
  library->serverStartCount -= 1;
  // Two starts need two stops; only the one that brings the count to 0 takes the server down.
  if (library->serverStartCount != 0) return;
  {
    // Under the player lock, as a pass of the server holds it (the
    // callback's removal below waits for a running pass, so no lock is held
    // across it).
    PlayerLock lock;
    for (uint32_t i = 0; i < kSoundPlayerCount; ++i) {
      if (PlayerAt(SoundPlayerAddress(i)).inUse == 1) ReleaseSoundPlayer(SoundPlayerAddress(i));
    }
    // A pass that still runs before the callback is removed finds no record in use and steps no
    // player.
    ClearSoundPlayerTable();
  }
  UnregisterServerCallback(kPlayerServerGroup, kPlayerServerSlot);
  UnregisterServerCallback(kEmptyServerGroup, uint32_t(int32_t(library->serverGroupFiveSlot)));
  // Comes after the removal, since the pump in a running pass still uses the demultiplexer table.
  FinalizeDemultiplexerTable();
  SoundPlayerFinalize();
}

int32_t SoundPlayerServer() {
  // The pass runs on a media worker (the tick worker runs group 2) while the
  // game thread creates, stops and releases players and their
  // demultiplexers: the player lock is held over the pump too.
  PlayerLock lock;
  // Stepping comes first, so a demultiplexer started by a step is already pumped in the same pass.
  // StepSoundPlayers takes the player lock again on this thread, so the lock has to allow nesting.
  StepSoundPlayers();
  PumpTrackDemultiplexers();
  return 0;
}

void StepSoundPlayers() {
  PlayerLock lock;
  const uint32_t busy = rex::HostToGuest(&SoundPlayer()->serverBusy);
  for (uint32_t i = 0; i < kSoundPlayerCount; ++i) {
    const uint32_t player = SoundPlayerAddress(i);
    if (PlayerAt(player).inUse != 1) continue;
    // One flag serves all players. It is set around each single step and must be cleared after it,
    // or every later step would be skipped.
    if (TestAndSetFlagLocked(busy) == 0) continue;  // a step is running: skipped this pass
    StepSoundPlayer(player);
    Store<int32_t>(busy, 0);
  }
}

// The tests run in sequence, not as alternatives, so a player that begins to play in this pass is
// checked for its end in the same pass.
void StepSoundPlayer(uint32_t player) {
  SoundPlayerRecord& p = PlayerAt(player);
  if (p.state == kPlayerStarting) StepStartingPlayer(player);
  if (p.state == kPlayerPlaying) {
    const uint32_t demux = p.demultiplexer;
    if (GetContainerMode(demux) == kContainerHeaderless) {
      const uint32_t first = GetStateByte(p.trackOutputs[0]);
      // Without a container the demultiplexer's state is not asked: the end is reached when the
      // reader no longer reads and the first output has ended or is idle.
      if (GetStateByte(p.fileReader) != uint32_t(kReaderReading) &&
          (first == uint32_t(kOutputEnded) || first == uint32_t(kOutputIdle))) {
        p.state = kPlayerFinished;
      }
    } else if (GuestRef<TrackDemultiplexer>(demux)->state == kDemuxEnd && OutputsDone(p, p.trackCount)) {
      p.state = kPlayerFinished;
    }
  }
  // Comes last and applies in every state, so a failed reader turns even a player just marked
  // finished into an error.
  if (p.fileReader != 0 && GetStateByte(p.fileReader) == uint32_t(kReaderFailed)) p.state = kPlayerError;
}

void RegisterSoundPlayerRoutines(rex::FunctionTableBuilder& builder) {
  // The other routines whose addresses are handed out here, ReturnZero and EmptyHook, are
  // registered by RegisterMovieSoundRoutines.
  static constexpr ClassSlot kPlayerRoutines[] = {MakeClassSlot<&SoundPlayerServer>()};
  RegisterClassTable(builder, kPlayerRoutines);
}

// --- Speaker routing -----------------------------------------------------------------------

namespace {

// Indexed by track: track 2 goes to slot 4 and track 4 to slot 2. The stereo table gives the same
// order in pairs, so both layouts fill slots 0 to 5 once each.
constexpr int32_t kMonoTrackSlots[6] = {0, 1, 4, 5, 2, 3};
constexpr int32_t kStereoTrackSlots[3][2] = {{0, 1}, {4, 5}, {2, 3}};
constexpr int32_t kRoutedLevel = 0;
constexpr char kUnsupportedLayout[] = "sound player speakers: six mono or three stereo tracks are needed";

}  // namespace

int32_t RouteSixMonoTracks(uint32_t player) {
  // Refused before any routing, so a player with too few tracks keeps its outputs as they were.
  // Tracks past the sixth are left alone.
  if (PlayerAt(player).trackCount < 6) return -1;
  uint32_t outputs[6];
  for (int32_t i = 0; i < 6; ++i) outputs[i] = GetSoundPlayerTrackOutput(player, i);
  for (int32_t i = 0; i < 6; ++i) RouteOutputChannel(outputs[i], 0, kMonoTrackSlots[i], kRoutedLevel);
  return 0;
}

int32_t RouteThreeStereoTracks(uint32_t player) {
  if (PlayerAt(player).trackCount < 3) return -1;
  uint32_t outputs[3];
  for (int32_t i = 0; i < 3; ++i) outputs[i] = GetSoundPlayerTrackOutput(player, i);
  for (int32_t i = 0; i < 3; ++i) {
    // Each output carries two channels, so track 1 sends channel 0 to slot 4 and channel 1 to slot
    // 5.
    for (int32_t c = 0; c < 2; ++c) RouteOutputChannel(outputs[i], c, kStereoTrackSlots[i][c], kRoutedLevel);
  }
  return 0;
}

// The channel count picks the layout, and the routing then checks the track count: a stereo player
// with 2 tracks gets -1 and only a log message. The demultiplexer callback is already set by then
// and stays until DetachSoundOutput.
void AttachSoundOutput(uint32_t player) {
  if (player == 0) {
    LogPlatformMessage("sound player speakers: no player to attach");
    return;
  }
  SoundPlayerRecord& p = PlayerAt(player);
  {
    // The server's pump reads the callback under the player lock.
    PlayerLock lock;
    SetDemultiplexerCallback(p.demultiplexer, rex::HostRoutineAddress<&EmptyHook>(), player);
  }
  int32_t result = 0;
  if (p.channels == 1) {
    result = RouteSixMonoTracks(player);
  } else if (p.channels == 2) {
    result = RouteThreeStereoTracks(player);
  } else {
    LogPlatformMessage(kUnsupportedLayout);
    return;
  }
  if (result != 0) LogPlatformMessage(kUnsupportedLayout);
}

// Takes back only the callback; the channel routing set by AttachSoundOutput stays on the outputs.
void DetachSoundOutput(uint32_t player) {
  if (player == 0) {
    LogPlatformMessage("sound player speakers: no player to detach");
    return;
  }
  PlayerLock lock;
  SetDemultiplexerCallback(PlayerAt(player).demultiplexer, 0, 0);
}

}  // namespace game
