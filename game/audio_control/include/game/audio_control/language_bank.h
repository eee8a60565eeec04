// The language sound bank (a bank whose data and samples are two members of
// a package the game keeps loaded) and the race stream: the stream file
// entry that accompanies a race, chosen from the race-stream table.
#pragma once

#include <cstdint>

namespace game {

// The race-stream table: its table type in the data registry (one that no
// other table takes: type 11 holds the draw-slot records), the name of its
// key column and the byte of a record that selects the stream.
inline constexpr uint32_t kRaceStreamTableType = 15;
inline constexpr uint32_t kRaceStreamSelectorOffset = 180;
// The entries of the stream manager's stream file that accompany races.
inline constexpr int32_t kRaceStreamFirst = 16;

// The texts the two routines look for: the language package's name, its
// bank data and sample data members, the race-stream table's key column.
// The language package is the front end's resident package (load set 0),
// which the front end's load chain has loaded when its menu opens and loads
// the bank.
uint32_t LanguagePackageName();
uint32_t LanguageBankMemberName();
uint32_t LanguageSamplesMemberName();
uint32_t RaceStreamKeyColumnName();

// Registers the language bank from the loaded language package and writes
// its registry slot to `handle`: 0, or -1 when the bank was not registered
// (also, logged, when the package or a member is missing: nothing is
// registered from data that is not there).
int32_t LoadLanguageSoundBank(uint32_t handle);
// -1 when the handle holds no bank; else the handle becomes -1 and the most
// recently registered bank is unloaded (the result of that unload).
int32_t UnloadLanguageSoundBank(uint32_t handle);
// Marks the language package requested (the flow step's call before
// LoadLanguageSoundBank).
void GameCueFlowStub();
// Plays the race's stream on the manager's slot: the record of the
// race-stream table with this key selects entry 17, 18 or 19 by its byte 1,
// 2 or 3, entry 16 for any other value or when no record has the key
// (logged). The manager's own track is not touched. PlayStreamSlot's result.
// Other code calls it StartRecordStream.
int32_t StartRaceStream(uint32_t manager, int32_t key);

}  // namespace game
