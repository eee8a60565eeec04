#include "game/movie_sound/sound_player.h"

#include <spdlog/spdlog.h>

#include "game/media_platform/media_core.h"
#include "game/media_platform/voice_layer.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/file_readers.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/media_platform/server_callbacks.h"

namespace game {

namespace {

// Output service calls per second of new outputs: the frame rate.
constexpr int32_t kDefaultOutputServiceRate = 60;
// Passes through the library lock at the last stop.
constexpr int32_t kFinalLockPasses = 1024;

SoundPlayerState& Player() { return *SoundPlayer(); }

constexpr ClassSlot kSoundPlayerRoutines[] = {MakeClassSlot<&ReturnZero>(), MakeClassSlot<&EmptyHook>(),
                                              MakeClassSlot<&ForwardQueueMessage>(), MakeClassSlot<&RunSoundOutputPass>(),
                                              MakeClassSlot<&RunFileServicePass>()};

// The callbacks' name texts, in the sound player's data.
uint32_t CallbackName(const char* text, uint32_t offset) {
  const uint32_t at = kMovieSoundDataBlock + 0xFF80 + offset;
  rex::WriteGuestString(at, text);
  return at;
}

}  // namespace

void SoundPlayerInit() {
  TraceCall("SoundPlayerInit");
  if (Player().users == 0) {
    CreateMiddlewareLock();
    InitChunkQueueStreamBuffers();
    InitRingStreamBuffers();
    InitMemoryStreamBuffers();
    ResetSoundMessages();
    InitFileReaderPool();
    InitStreamDecoders();
    InitFileQueueSharedTables();
    VoiceOutInit();
    InitFileQueueTable();
    AcquirePlatformCore();
    SetQueueMessageCallback(rex::HostRoutineAddress<&ForwardQueueMessage>(), 0);
    ClearSoundOutputTable();
    SetServerCallback(kSoundOutputPassGroup, kSoundOutputPassSlot, rex::HostRoutineAddress<&RunSoundOutputPass>(), 0,
                      CallbackName("sound output pass", 0));
    Player().fileServiceSlot = RegisterServerCallback(kFileServicePassGroup, rex::HostRoutineAddress<&RunFileServicePass>(),
                                                      0, CallbackName("sound file service", 0x20));
    Player().idleSlot =
        RegisterServerCallback(kSoundIdleGroup, rex::HostRoutineAddress<&ReturnZero>(), 0, CallbackName("sound idle", 0x40));
    SoundOutputs()->FrameCounter = 0;
    SoundOutputs()->PanLevelsOff = 0;
    SetDefaultServiceRate(kDefaultOutputServiceRate);
    SoundOutputs()->PlayClockMode = kPlayClockModeValue;
    CoreLogger()->info("[movie-sound] library started: callbacks in group {} slot {}, group {} slot {}, group {} slot {}",
                       kSoundOutputPassGroup, kSoundOutputPassSlot, kFileServicePassGroup,
                       int32_t(Player().fileServiceSlot), kSoundIdleGroup, int32_t(Player().idleSlot));
  }
  Player().users += 1;
}

void SoundPlayerFinalize() {
  TraceCall("SoundPlayerFinalize");
  // A stop without a start would take the count below 0, and the next start
  // would then only count: refused.
  if (Player().users <= 0) {
    ReportSoundError(kUnstartedFinalizeText);
    return;
  }
  Player().users -= 1;
  if (Player().users != 0) return;
  // The passes run on the media core's workers and step the outputs, the
  // voices, the file queues and the readers: they are removed (each running
  // pass ended) before any of those is taken down.
  UnregisterServerCallback(kSoundOutputPassGroup, kSoundOutputPassSlot);
  UnregisterServerCallback(kFileServicePassGroup, uint32_t(int32_t(Player().fileServiceSlot)));
  UnregisterServerCallback(kSoundIdleGroup, uint32_t(int32_t(Player().idleSlot)));
  DestroyAllSoundOutputs();
  VoiceOutShutdown();
  FinalizeFileQueueSharedTables();
  FinalizeFileReaderPool();
  FinalizeFileQueueTable();
  ReleasePlatformCore();
  FinalizeStreamDecoders();
  ResetSoundMessages();
  FinalizeMemoryStreamBuffers();
  FinalizeRingStreamBuffers();
  FinalizeChunkQueueStreamBuffers();
  // Whoever still holds or waits for the library lock gets through before
  // the library lets go of it.
  for (int32_t pass = 0; pass < kFinalLockPasses; ++pass) {
    LockMiddleware();
    UnlockMiddleware();
  }
  // A reference of the shut-down's own keeps the lock for the locked
  // destroys below after the library's reference is gone.
  CreateMiddlewareLock();
  DestroyMiddlewareLock();
  for (uint32_t i = 0; i < kSoundOutputCount; ++i) {
    if (rex::GuestRef<SoundOutput>(SoundOutputAddress(i))->inUse == 0) continue;
    FormatPlatformMessage(kLeftoverOutputText);
    DestroySoundOutputLocked(SoundOutputAddress(i));
  }
  DestroyMiddlewareLock();
}

int32_t RunSoundOutputPass(uint32_t) {
  RunSoundOutputServiceLocked();
  ServiceFileQueuesLocked();
  return 0;
}

int32_t RunFileServicePass(uint32_t) {
  RunFileService();
  return 0;
}

int32_t ReturnZero() {
  TraceCall("ReturnZero");
  return 0;
}

void EmptyHook() { TraceCall("EmptyHook"); }

void SetSoundPlayerGlobalWord(int32_t value) { Player().globalWord = value; }

int32_t FindNamedValue(uint32_t name, uint32_t value_out) {
  const SoundPlayerState& p = *SoundPlayer();
  const uint32_t table = p.namedValues;
  if (table == 0) return -1;
  if (name == 0 || Load<uint8_t>(name) == 0) return -3;
  for (int32_t i = 0; i < p.namedValueCount; ++i) {
    const uint32_t entry = table + uint32_t(i) * kNamedValueEntrySize;
    bool match = true;
    for (uint32_t k = 0; k < kNamedValueNameLength; ++k) {
      const uint8_t a = Load<uint8_t>(entry + k), b = Load<uint8_t>(name + k);
      if (a != b) {
        match = false;
        break;
      }
      if (a == 0) break;
    }
    if (match) {
      Store<int32_t>(value_out, Load<int32_t>(entry + kNamedValueNameLength));
      return 0;
    }
  }
  return -3;
}

void WriteMovieSoundData() { WriteStreamBufferData(); }

void RegisterMovieSoundRoutines(rex::FunctionTableBuilder& builder) {
  RegisterStreamBufferRoutines(builder);
  RegisterSoundDecoderRoutines(builder);
  RegisterStreamDecoderRoutines(builder);
  RegisterSoundOutputRoutines(builder);
  RegisterSoundPlayerRoutines(builder);
  RegisterClassTable(builder, kSoundPlayerRoutines);
}

}  // namespace game
