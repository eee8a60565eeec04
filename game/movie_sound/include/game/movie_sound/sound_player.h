// The movie sound player's library start and stop (file readers, file
// queues, stream decoders, sound outputs and its server callbacks), and its
// named value table. Each call is recorded in the call trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/stream_buffers.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kMovieSoundDataBlock = OwnDataBlock(42);

struct SoundPlayerState {
  be<int32_t> users;                 // 0: SoundPlayerInit / SoundPlayerFinalize
  be<int32_t> serverStartCount;      // 4: StartSoundPlayerServer / StopSoundPlayerServer
  be<int32_t> serverGroupFiveSlot;   // 8: the slot the server's group-5 registration took
  be<int32_t> serverBusy;            // 12: taken around each player step
  be<int32_t> fileServiceSlot;       // 16: the slot of RunFileServicePass in group 4
  be<int32_t> idleSlot;              // 20: the slot of the library's empty group-5 callback
  be<int32_t> reserved24;            // 24
  be<int32_t> globalWord;            // 28
  // The named value table: entries of a 12-character name and a value.
  be<int32_t> namedValueCount;
  be<uint32_t> namedValues;  // 0 = no table
};

inline constexpr uint32_t kSoundPlayerStateAddress = kMovieSoundDataBlock;
static_assert(sizeof(SoundPlayerState) <= 0x1000);

inline GuestRef<SoundPlayerState> SoundPlayer() { return GuestRef<SoundPlayerState>(kSoundPlayerStateAddress); }

// Start and stop (reference-counted): the library lock, the three stream
// buffer modules, the message channel, the file reader pool, the stream
// decoders, the file queue tables, the output layer, the media core, the
// queue message path, the output table and the library's server callbacks: RunSoundOutputPass
// (group 2, slot 1: the sound outputs' service and the file queues),
// RunFileServicePass (group 4) and an empty one in group 5.
//
// The last stop ends with 1,024 passes through the library lock, and then
// every output record still marked in use is warned about
// (kLeftoverOutputText) and destroyed under the lock. A stop while the
// library is down is reported (kUnstartedFinalizeText) and changes nothing.
void SoundPlayerInit();
void SoundPlayerFinalize();
inline constexpr std::string_view kLeftoverOutputText = "sound player shutdown: a sound output was left in use";
inline constexpr std::string_view kUnstartedFinalizeText = "sound player finalize: the library is not started";
inline constexpr uint32_t kSoundOutputPassGroup = 2;
inline constexpr uint32_t kSoundOutputPassSlot = 1;
inline constexpr uint32_t kFileServicePassGroup = 4;
inline constexpr uint32_t kSoundIdleGroup = 5;
int32_t RunSoundOutputPass(uint32_t argument);
int32_t RunFileServicePass(uint32_t argument);
int32_t ReturnZero();
void EmptyHook();
void SetSoundPlayerGlobalWord(int32_t value);

// The named value table's lookup: 0 and the value stored when found (names
// compared in their first 12 characters); -1 with no table, -3 for an empty
// name or no match (the place untouched).
inline constexpr uint32_t kNamedValueNameLength = 12;
inline constexpr uint32_t kNamedValueEntrySize = 16;
int32_t FindNamedValue(uint32_t name, uint32_t value_out);

void WriteMovieSoundData();
void RegisterMovieSoundRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
