// The race's sound banks: the ids collected from the cars' definition
// lists and the packages requested for them.
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <cstddef>
#include <string>

#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_record.h"
#include "game/race/race_manager.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kNameRoom = 64;
constexpr uint32_t kOnlineRaceKindWord = 4;

OnceFlag g_id_limit_note;

// Room for one formatted package name.
uint32_t NameBuffer() {
  static const uint32_t at = rex::memory::AllocateGuestData(2 * kNameRoom);
  return at;
}

uint32_t WriteName(const std::string& text, uint32_t slot = 0) {
  const uint32_t at = NameBuffer() + slot * kNameRoom;
  rex::WriteGuestString(at, text.substr(0, kNameRoom - 1));
  return at;
}

int32_t CountCarEntries(uint32_t entries, int32_t limit) {
  int32_t count = 0;
  while (count < limit && Load<uint32_t>(entries + uint32_t(count) * uint32_t(sizeof(CarEntryRecord))) != 0) ++count;
  return count;
}

// Adds the bank ids of the car's definition list (the race audio package's
// member named by the car's package name) that are not listed yet.
void AddCarSoundIds(GuestRef<RaceAudioRecord>& ra, uint32_t entry) {
  const uint32_t name = Load<uint32_t>(entry + kEntryPackageName);
  if (name == 0 || GuestRef<PackageObject>(kRaceAudioPackageObject)->slot < 0) return;
  const uint32_t list = GetPackageMember(kRaceAudioPackageObject, name);
  if (list == 0) return;
  const uint64_t size = GetPackageMemberSize(kRaceAudioPackageObject, name);
  int32_t count = Load<int32_t>(list);
  if (count > kSoundSetDefinitions) count = kSoundSetDefinitions;
  for (int32_t k = 0; k < count; ++k) {
    if (SoundDefAddress(list, k + 1) - list > size) break;  // a short member ends the list
    const int32_t id = GuestRef<SoundDef>(SoundDefAddress(list, k))->soundId;
    bool known = false;
    for (int32_t i = 0; i < ra->soundIdCount && !known; ++i) known = ra->soundIds[i] == id;
    if (known) continue;
    if (ra->soundIdCount >= kRaceSoundIds) {
      if (g_id_limit_note.First()) {
        if (auto* log = CoreLogger()) log->warn("[sound] the race's cars use more than {} sound banks; the rest are left out", kRaceSoundIds);
      }
      return;
    }
    ra->soundIds[ra->soundIdCount] = id;
    ra->soundIdCount = ra->soundIdCount + 1;
  }
}

}  // namespace

uint32_t CourseSoundPackageName() {
  const int32_t course = Load<int32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, course.courseKey));
  return WriteName(fmt::format(fmt::runtime(kCourseSoundPackagePattern), course), 1);
}

void CollectCarSoundIds(uint32_t audio, uint32_t entries) {
  GuestRef<RaceAudioRecord> ra(audio);
  ra->soundIdCount = 0;
  const uint32_t setup_entries = kGameStateRaceSetupAddress + uint32_t(offsetof(RaceSetup, players));
  const uint32_t players = entries != 0 ? entries : setup_entries;
  const int32_t n = CountCarEntries(players, kMaxPlayerCars);
  const bool online = Load<uint32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, event.raceKind)) == kOnlineRaceKindWord;
  const uint32_t opponents = setup_entries + kOpponentEntriesOffset;
  const int32_t others = online ? kOnlineOpponentCars : CountCarEntries(opponents, kMaxOpponentCars);
  ra->sourceCount = n + others;
  for (int32_t i = 0; i < n; ++i) AddCarSoundIds(ra, players + uint32_t(i) * uint32_t(sizeof(CarEntryRecord)));
  if (!online) {
    for (int32_t j = 0; j < others; ++j) AddCarSoundIds(ra, opponents + uint32_t(j) * uint32_t(sizeof(CarEntryRecord)));
  }
  const int32_t count = ra->soundIdCount;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = 0; j < count; ++j) {
      const int32_t a = ra->soundIds[i], b = ra->soundIds[j];
      if (a < b) {
        ra->soundIds[i] = b;
        ra->soundIds[j] = a;
      }
    }
  }
}

void RequestRaceSoundFiles(uint32_t audio) {
  GuestRef<RaceAudioRecord> ra(audio);
  for (int32_t k = 0; k < ra->soundIdCount; ++k) {
    RequestNamedPackage(kGameStateObjectAddress, WriteName(fmt::format(fmt::runtime(kBankPackagePattern), ra->soundIds[k] + 1)));
  }
  RequestNamedPackage(kGameStateObjectAddress, CourseSoundPackageName());
}

}  // namespace game
