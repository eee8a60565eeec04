// The sound player library's reference-counted start and stop: what the
// first start clears, references and registers, the order of the last
// stop's steps (seen in the call trace), the output records left in use,
// and a stop while the library is down.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "file_reader_fixture.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/voice_layer.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/support/call_trace.h"

namespace file_reader_test {
namespace {

using namespace game;

constexpr uint32_t kSoundLibraryWork = kRings + 0x100000;
constexpr int32_t kSoundLibraryStereoWork = 63 + 2 * 16576 + 292 + 4 * 2048;

std::vector<std::string> Subsequence(const std::vector<std::string>& trace, const std::vector<std::string>& wanted) {
  std::vector<std::string> kept;
  for (const std::string& call : trace) {
    if (std::find(wanted.begin(), wanted.end(), call) != wanted.end()) kept.push_back(call);
  }
  return kept;
}

// The fixture's own start is undone first: each test starts with the
// library down (and leaves it down).
class SoundLibrary_ : public FileReaderFixture {
 protected:
  void SetUp() override {
    FileReaderFixture::SetUp();
    FinalizeRingStreamBuffers();
    SoundPlayerFinalize();
    ASSERT_EQ(SoundPlayer()->users, 0);
    EnableCallTrace(true);
    TakeCallTrace();
    log_.Clear();
  }
  void TearDown() override {
    EnableCallTrace(false);
    TakeCallTrace();
    SoundPlayerInit();
    InitRingStreamBuffers();
    FileReaderFixture::TearDown();
  }
  static uint32_t Function(uint32_t group, uint32_t slot) { return MwServer()->callbacks[group][slot].function; }
  // Whether some slot of the group holds the function.
  static bool Holds(uint32_t group, uint32_t function) {
    for (const ServerCallbackEntry& entry : MwServer()->callbacks[group]) {
      if (entry.function == function) return true;
    }
    return false;
  }
  static SoundOutput& O(uint32_t output) { return *rex::GuestRef<SoundOutput>(output); }
};

// What the library's first start finds left over from an earlier life is
// cleared; a nested start only counts; the first stop of two changes
// nothing; the last one gives everything back.
TEST_F(SoundLibrary_, TheFirstStartSetsEverythingUpAndTheLastStopGivesItBack) {
  auto modules = BufferModules();
  modules->rings[0].inUse = 1;
  modules->memories[1].inUse = 1;
  modules->chunkQueues[2].inUse = 1;
  O(SoundOutputAddress(5)).inUse = 1;
  SoundOutputs()->FrameCounter = 77;
  SoundOutputs()->PanLevelsOff = 1;
  SoundOutputs()->DefaultServiceRate = 30;
  const int32_t core_before = MwCore()->coreReferenceCount;
  const int32_t voice_users_before = VoiceLayer()->outputUsers;

  SoundPlayerInit();
  EXPECT_EQ(Subsequence(TakeCallTrace(), {"SoundPlayerInit", "InitChunkQueueStreamBuffers", "InitRingStreamBuffers",
                                          "InitMemoryStreamBuffers", "InitFileQueueTable", "AcquirePlatformCore",
                                          "SetQueueMessageCallback"}),
            (std::vector<std::string>{"SoundPlayerInit", "InitChunkQueueStreamBuffers", "InitRingStreamBuffers",
                                      "InitMemoryStreamBuffers", "InitFileQueueTable",
                                      // The table's own clearing of the callback, then the library's.
                                      "SetQueueMessageCallback", "AcquirePlatformCore", "SetQueueMessageCallback"}));
  EXPECT_EQ(modules->rings[0].inUse, 0);
  EXPECT_EQ(modules->memories[1].inUse, 0);
  EXPECT_EQ(modules->chunkQueues[2].inUse, 0);
  EXPECT_EQ(modules->ringUsers, 1);
  EXPECT_EQ(modules->memoryUsers, 1);
  EXPECT_EQ(modules->chunkQueueUsers, 1);
  EXPECT_EQ(O(SoundOutputAddress(5)).inUse, 0) << "the output table is cleared";
  EXPECT_EQ(SoundOutputs()->FrameCounter, 0);
  EXPECT_EQ(SoundOutputs()->PanLevelsOff, 0);
  EXPECT_EQ(SoundOutputs()->DefaultServiceRate, 60);
  EXPECT_EQ(MwCore()->coreReferenceCount, core_before + 1);
  EXPECT_EQ(VoiceLayer()->outputUsers, voice_users_before + 1);
  // The library's reference and the file queue table's.
  EXPECT_EQ(VoiceLayer()->middlewareUsers, 2);
  EXPECT_NE(VoiceLayer()->middlewareLock, 0u);
  EXPECT_EQ(FileQueues()->messageCallback, rex::HostRoutineAddress<&ForwardQueueMessage>());
  EXPECT_EQ(Function(kSoundOutputPassGroup, kSoundOutputPassSlot), rex::HostRoutineAddress<&RunSoundOutputPass>());
  const int32_t file_slot = SoundPlayer()->fileServiceSlot;
  const int32_t idle_slot = SoundPlayer()->idleSlot;
  ASSERT_GE(file_slot, 0);
  ASSERT_GE(idle_slot, 0);
  EXPECT_EQ(Function(kFileServicePassGroup, uint32_t(file_slot)), rex::HostRoutineAddress<&RunFileServicePass>());
  EXPECT_EQ(Function(kSoundIdleGroup, uint32_t(idle_slot)), rex::HostRoutineAddress<&ReturnZero>());
  EXPECT_EQ(Count(fmt::format("[movie-sound] library started: callbacks in group 2 slot 1, group 4 slot {}, group 5 "
                              "slot {}",
                              file_slot, idle_slot)),
            1);
  // A message of the file queues reaches the sound player's channel.
  ReportQueueError("heard while up");
  EXPECT_EQ(Count("heard while up"), 1);

  SoundPlayerInit();
  EXPECT_EQ(TakeCallTrace(), std::vector<std::string>{"SoundPlayerInit"});
  EXPECT_EQ(Count("[movie-sound] library started"), 1) << "a nested start says nothing";
  EXPECT_EQ(SoundPlayer()->users, 2);
  SoundPlayerFinalize();
  EXPECT_EQ(TakeCallTrace(), std::vector<std::string>{"SoundPlayerFinalize"});
  EXPECT_EQ(Function(kSoundOutputPassGroup, kSoundOutputPassSlot), rex::HostRoutineAddress<&RunSoundOutputPass>());
  EXPECT_EQ(Function(kFileServicePassGroup, uint32_t(file_slot)), rex::HostRoutineAddress<&RunFileServicePass>());
  EXPECT_EQ(modules->ringUsers, 1);

  SoundPlayerFinalize();
  EXPECT_EQ(SoundPlayer()->users, 0);
  EXPECT_EQ(Function(kSoundOutputPassGroup, kSoundOutputPassSlot), 0u);
  EXPECT_FALSE(Holds(kFileServicePassGroup, rex::HostRoutineAddress<&RunFileServicePass>()));
  EXPECT_FALSE(Holds(kSoundIdleGroup, rex::HostRoutineAddress<&ReturnZero>()));
  EXPECT_EQ(modules->ringUsers, 0);
  EXPECT_EQ(modules->memoryUsers, 0);
  EXPECT_EQ(modules->chunkQueueUsers, 0);
  EXPECT_EQ(MwCore()->coreReferenceCount, core_before);
  EXPECT_EQ(VoiceLayer()->outputUsers, voice_users_before);
  EXPECT_EQ(VoiceLayer()->middlewareUsers, 0);
  EXPECT_EQ(VoiceLayer()->middlewareLock, 0u);
  EXPECT_EQ(FileQueues()->messageCallback, 0u);
  ReportQueueError("heard by nobody");
  EXPECT_EQ(Count("heard by nobody"), 0);
}

// The last stop's steps in their order: the outputs in use destroyed first
// (their file readers released before the file queue table goes), the core
// reference dropped after the table, the buffer modules in the reverse of
// their start, and only then a record still marked in use (a value other
// than 1, which the first step passes over) warned about and destroyed.
TEST_F(SoundLibrary_, TheLastStopRunsItsStepsInOrderAndDestroysWhatIsLeft) {
  SoundPlayerInit();
  const uint32_t playing = CreateSoundOutputLocked(2, kSoundLibraryWork, kSoundLibraryStereoWork);
  const uint32_t stray = CreateSoundOutputLocked(2, kSoundLibraryWork + 0x20000, kSoundLibraryStereoWork);
  ASSERT_NE(playing, 0u);
  ASSERT_NE(stray, 0u);
  ASSERT_NE(O(playing).fileReader, 0u);
  ASSERT_NE(O(stray).fileReader, 0u);
  O(stray).inUse = 2;
  TakeCallTrace();
  log_.Clear();

  SoundPlayerFinalize();
  // The playing output is destroyed (its file reader released) before the
  // voice layer goes; the stray one only after the buffer modules.
  EXPECT_EQ(Subsequence(TakeCallTrace(), {"ReleaseFileReader", "VoiceOutShutdown", "FinalizeFileQueueTable",
                                          "ReleasePlatformCore", "FinalizeStreamDecoders", "FinalizeMemoryStreamBuffers",
                                          "FinalizeRingStreamBuffers", "FinalizeChunkQueueStreamBuffers"}),
            (std::vector<std::string>{"ReleaseFileReader", "VoiceOutShutdown", "FinalizeFileQueueTable",
                                      "ReleasePlatformCore", "FinalizeStreamDecoders", "FinalizeMemoryStreamBuffers",
                                      "FinalizeRingStreamBuffers", "FinalizeChunkQueueStreamBuffers",
                                      "ReleaseFileReader"}));
  EXPECT_EQ(Count(std::string(kLeftoverOutputText)), 1) << "only the stray record is warned about";
  EXPECT_EQ(O(playing).inUse, 0);
  EXPECT_EQ(O(playing).fileReader, 0u);
  EXPECT_EQ(O(stray).fileReader, 0u) << "the stray record was destroyed";
  EXPECT_EQ(O(stray).decoder, 0u);
  EXPECT_EQ(O(stray).voice, 0u);
  EXPECT_EQ(VoiceLayer()->middlewareUsers, 0) << "the step's own lock reference is given back";
  EXPECT_EQ(VoiceLayer()->middlewareLock, 0u);
}

// A stop while the library is down is reported and changes nothing: the
// count stays at 0, so the next start starts the library.
TEST_F(SoundLibrary_, AStopWhileDownIsReportedAndTheNextStartStillStarts) {
  const int32_t core_before = MwCore()->coreReferenceCount;
  SoundPlayerFinalize();
  EXPECT_EQ(TakeCallTrace(), std::vector<std::string>{"SoundPlayerFinalize"});
  EXPECT_EQ(SoundPlayer()->users, 0);
  EXPECT_EQ(Count(std::string(kUnstartedFinalizeText)), 1);
  EXPECT_EQ(MwCore()->coreReferenceCount, core_before);
  EXPECT_EQ(VoiceLayer()->middlewareUsers, 0);
  SoundPlayerInit();
  EXPECT_EQ(SoundPlayer()->users, 1);
  EXPECT_EQ(Function(kSoundOutputPassGroup, kSoundOutputPassSlot), rex::HostRoutineAddress<&RunSoundOutputPass>());
  // The file queue table likewise.
  const int32_t queue_count = FileQueues()->tableCount;
  ASSERT_EQ(queue_count, 1);
  FinalizeFileQueueTable();
  FinalizeFileQueueTable();
  EXPECT_EQ(FileQueues()->tableCount, 0);
  EXPECT_EQ(Count("file queue table finalize: the table is not started"), 1);
  InitFileQueueTable();
  EXPECT_EQ(FileQueues()->tableCount, 1);
  EXPECT_EQ(VoiceLayer()->middlewareUsers, 2);
  SoundPlayerFinalize();
}

}  // namespace
}  // namespace file_reader_test
