// A movie handle's output records and the output interface table: an extra
// output (a plug-in with a table of 13 operations, registered per output
// kind) takes the demultiplexed packets of one audio stream through a ring
// buffer and plays them itself. Each handle has two records (kinds 0 and
// 1); every record call does nothing while its record is not live. The one
// plug-in is the sound output: a sound player of three stereo tracks over
// the caller's memory, playing the track container of audio stream 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie/movie_handle.h"
#include "game/movie/movie_globals.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The operation slots of an OutputInterface (a null slot is skipped).
enum OutputInterfaceSlot : uint32_t {
  kOutputSlotInit = 0,         // ()
  kOutputSlotFinalize = 1,     // ()
  kOutputSlotQuerySizes = 2,   // (instanceSize*, bufferSize*, bufferExtra*) -> total
  kOutputSlotCreate = 3,       // (work, instanceSize) -> instance or 0
  kOutputSlotDestroy = 4,      // (instance)
  kOutputSlotSetInput = 5,     // (instance, buffer)
  kOutputSlotStop = 6,         // (instance)
  kOutputSlotStatus = 7,       // (instance) -> status; 2 = ready to start
  kOutputSlotTime = 8,         // not called by the library
  kOutputSlotPause = 9,        // (instance, flag)
  kOutputSlotVolume = 10,      // (instance, volume)
  kOutputSlotChannelWord = 11, // not called by the library
  kOutputSlotStartFlag = 12,   // (instance, flag)
  kOutputSlotCount = 13,
};

struct OutputInterface {
  be<uint32_t> slots[kOutputSlotCount];
};
static_assert(sizeof(OutputInterface) == 52);

struct OutputKindEntryRecord {
  be<uint32_t> interface;  // 0 = none
  be<int32_t> userCount;
};
static_assert(sizeof(OutputKindEntryRecord) == 8);

inline constexpr uint32_t kOutputKindCount = 2;
inline constexpr int32_t kOutputStatusReady = 2;
// Stream ids of audio streams: 0xC0 + n.
inline constexpr int32_t kAudioStreamIdBase = 0xC0;

// The interface table (state, zero at load) and the sound output's
// interface (our routines' addresses, written always), in the library's
// own data.
inline constexpr uint32_t kOutputInterfaceTableAddress = kMovieDataBlock + 0x3300;
inline constexpr uint32_t kSoundOutputInterfaceAddress = kMovieDataBlock + 0x3340;
static_assert(kOutputInterfaceTableAddress + kOutputKindCount * sizeof(OutputKindEntryRecord) <=
              kSoundOutputInterfaceAddress);
static_assert(kSoundOutputInterfaceAddress + sizeof(OutputInterface) <= kMovieDataBlock + 0x4000);
inline constexpr uint32_t SoundOutputInterface() { return kSoundOutputInterfaceAddress; }

// --- Table and record calls ------------------------------------------------------

// The kind's table entry; 0 for a kind outside the table.
uint32_t OutputKindEntry(uint32_t kind);
uint32_t GetOutputInterface(uint32_t kind);
void SetOutputInterface(uint32_t interface, uint32_t kind);
void AcquireOutputKind(uint32_t kind);
void ReleaseOutputKind(uint32_t kind);
int32_t OutputQuerySizes(uint32_t kind, uint32_t instance_size, uint32_t buffer_size, uint32_t buffer_extra);
uint32_t OutputCreate(uint32_t kind, uint32_t work, int32_t size);
void OutputDestroy(uint32_t kind, uint32_t instance);

// record: the guest address of an OutputRecord.
int32_t IsOutputLive(uint32_t record);
void OutputSetInput(uint32_t record);
void OutputStop(uint32_t record);
int32_t MovieControlOutput(uint32_t record);
void MovieControlSound(uint32_t record, int32_t flag);
void OutputSetVolume(uint32_t record, int32_t volume);
void OutputSetStart(uint32_t record, int32_t flag);

uint32_t GetOutputInstance(uint32_t handle, uint32_t kind);
uint32_t GetSoundOutputInstance(uint32_t handle);
uint32_t MovieOpenOutput(uint32_t handle, uint32_t kind, uint32_t work, int32_t size, int32_t audio_stream);
void MovieRestartOutput(uint32_t handle, uint32_t kind);
// Also takes the released buffer away from its audio stream, so that a
// handle that goes on playing never writes into it.
void MovieCloseOutput(uint32_t record);
void MovieOpenSoundOutput(uint32_t handle, uint32_t work, int32_t size, int32_t audio_stream);
void MovieCloseSoundOutput(uint32_t handle);

// --- The sound output ------------------------------------------------------------

// Instance, buffer and buffer extra.
inline constexpr int32_t kSoundOutputSizes[3] = {431404, 81000, 8192};
inline constexpr int32_t kSoundOutputTracks = 3;
inline constexpr int32_t kSoundOutputChannels = 2;
inline constexpr int32_t kSoundOutputDefaultRate = 48000;

void SoundOutputInit();
void SoundOutputFinalize();
int32_t SoundOutputGetSizes(uint32_t instance_size, uint32_t buffer_size, uint32_t buffer_extra);
uint32_t SoundOutputCreate(uint32_t work, int32_t size);
void SoundOutputDestroy(uint32_t instance);
void SoundOutputSetInput(uint32_t instance, uint32_t buffer);
void SoundOutputStop(uint32_t instance);
// The player's state, 0..3 as they are (2 playing, 3 finished), any other
// (a null player's among them) as 4.
int32_t SoundOutputGetStatus(uint32_t instance);
void SoundOutputPause(uint32_t instance, int32_t flag);
void SoundOutputSetVolume(uint32_t instance, int32_t volume);
void SoundOutputSetStart(uint32_t instance, int32_t flag);
int32_t SoundOutputGetChannelWord(uint32_t instance);
// The handle's sound time (the stream's external clock): samples played
// and their rate; once the sound has finished (status 3) the time runs on
// from the last reading by the performance counter.
int32_t SoundOutputGetTime(uint32_t instance, uint32_t count, uint32_t rate);

void WriteSoundOutputInterface();
void RegisterMovieOutputRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
