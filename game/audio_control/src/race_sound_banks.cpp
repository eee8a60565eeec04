// The race's sound banks: the ids collected from the cars' definition
// lists, the packages requested for them, their registration with the
// cars' set tables and their unloading after the race.
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "game/race/entry_record.h"
#include "game/race/race_manager.h"
#include "game/sound/sound_system.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kNameRoom = 64;
constexpr uint32_t kOnlineRaceKindWord = 4;
constexpr uint32_t kNameSlots = 4;

OnceFlag g_id_limit_note;
OnceFlag g_missing_bank_note;
OnceFlag g_missing_list_note;

// Room for the formatted names: slot 0 a bank's package, 1 the course sound
// package, 2 a member, 3 a constant member name.
uint32_t NameBuffer() {
  static const uint32_t at = rex::memory::AllocateGuestData(kNameSlots * kNameRoom);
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

uint32_t EntryAt(uint32_t entries, int32_t i) { return entries + uint32_t(i) * uint32_t(sizeof(CarEntryRecord)); }

// The race's cars as the bank steps see them: the local players' entries
// (`entries`, else the race set-up's), then the other cars: online the
// opponent entries of the set-up that hold a car (an empty one counts
// towards the source count but has no list), else the race entry list's
// entries (its entry count of them).
struct RaceCars {
  uint32_t players = 0;
  int32_t playerCount = 0;
  uint32_t opponents = 0;
  int32_t otherCount = 0;  // the source count's other cars
  bool online = false;
};
RaceCars ListRaceCars(uint32_t entries) {
  RaceCars cars;
  const uint32_t setup_entries = kGameStateRaceSetupAddress + uint32_t(offsetof(RaceSetup, players));
  cars.players = entries != 0 ? entries : setup_entries;
  cars.playerCount = CountCarEntries(cars.players, kMaxPlayerCars);
  cars.online = Load<uint32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, event.raceKind)) == kOnlineRaceKindWord;
  if (cars.online) {
    cars.opponents = setup_entries + kOpponentEntriesOffset;
    cars.otherCount = kOnlineOpponentCars;
  } else {
    const RaceEntryList& list = *GuestRef<RaceEntryList>(kRaceEntryList);
    cars.opponents = kRaceEntryList + uint32_t(offsetof(RaceEntryList, entries));
    cars.otherCount = std::clamp<int32_t>(list.entryCount, 0, kRaceEntries);
  }
  return cars;
}
// The other car j's entry, 0 for an empty (inactive) one.
uint32_t OtherCarEntry(const RaceCars& cars, int32_t j) {
  const uint32_t entry = EntryAt(cars.opponents, j);
  return Load<uint32_t>(entry + kEntryPackageName) != 0 ? entry : 0;
}

bool SoundPackageLoaded() { return GuestRef<PackageObject>(kRaceAudioPackageObject)->slot >= 0; }

void WarnOnce(OnceFlag& flag, const std::string& what) {
  if (!flag.First()) return;
  if (auto* log = CoreLogger()) log->warn("[sound] {}", what);
}

// The definition list the race audio package holds under `name`, when its
// member holds the list whole (its first 32 definitions); else 0, logged
// once.
uint32_t DefinitionList(uint32_t name) {
  const uint32_t list = SoundPackageLoaded() ? GetPackageMember(kRaceAudioPackageObject, name) : 0;
  const uint64_t size = list != 0 ? GetPackageMemberSize(kRaceAudioPackageObject, name) : 0;
  bool whole = list != 0 && size >= kSoundDefListHead;
  if (whole) {
    int32_t count = Load<int32_t>(list);
    count = count < 0 ? 0 : count > kSoundSetDefinitions ? kSoundSetDefinitions : count;
    whole = size >= kSoundDefListHead + uint64_t(sizeof(SoundDef)) * uint64_t(count);
  }
  if (!whole) {
    WarnOnce(g_missing_list_note, fmt::format("the sound definition list {} is {}: its sounds are silent",
                                              rex::ReadGuestString(name, kNameRoom), list == 0 ? "missing" : "too short"));
  }
  return whole ? list : 0;
}

// Registers a bank from its data and sample members; whether it was.
bool RegisterBank(uint32_t data, uint32_t samples, const std::string& what) {
  if (data == 0 || samples == 0) {
    WarnOnce(g_missing_bank_note, fmt::format("the race's {} is not loaded: its sounds are silent", what));
    return false;
  }
  return SndRegisterBank(data, samples, 0) == 0;
}

// The member `member` of the loaded package named `package`, 0 when either
// is missing.
uint32_t LoadedMember(uint32_t package_name, uint32_t member) {
  const uint32_t package = FindLoadedPackage(kGameStateObjectAddress, package_name);
  return package != 0 ? GetPackageMember(package, member) : 0;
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
  const RaceCars cars = ListRaceCars(entries);
  ra->sourceCount = cars.playerCount + cars.otherCount;
  for (int32_t i = 0; i < cars.playerCount; ++i) AddCarSoundIds(ra, EntryAt(cars.players, i));
  for (int32_t j = 0; j < cars.otherCount; ++j) {
    if (const uint32_t entry = OtherCarEntry(cars, j); entry != 0) AddCarSoundIds(ra, entry);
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

void RegisterRaceSoundBanks(uint32_t audio) {
  GuestRef<RaceAudioRecord> ra(audio);
  const uint32_t samples_name = WriteName(kBankSampleMemberText, 3);
  // The course bank first: it lies at the bottom of the race's banks.
  const uint32_t course = CourseSoundPackageName();
  const uint32_t course_data = LoadedMember(course, WriteName(kCourseBankMemberText, 2));
  ra->courseBankRegistered = RegisterBank(course_data, LoadedMember(course, samples_name), "course bank") ? 1 : 0;
  int32_t registered = 0;
  for (int32_t k = 0; k < ra->soundIdCount; ++k) {
    const int32_t number = ra->soundIds[k] + 1;
    const uint32_t data_name = WriteName(fmt::format(fmt::runtime(kBankDataMemberPattern), number), 2);
    const uint32_t data = SoundPackageLoaded() ? GetPackageMember(kRaceAudioPackageObject, data_name) : 0;
    const uint32_t package = WriteName(fmt::format(fmt::runtime(kBankPackagePattern), number));
    if (RegisterBank(data, LoadedMember(package, samples_name), fmt::format("sound bank {}", ra->soundIds[k]))) ++registered;
  }
  ra->registeredIdBanks = registered;

  // A set table row per car with a list (the car list name is the car's
  // package name itself, so both lookups agree); a car whose list is
  // missing keeps its row, without sounds.
  const RaceCars cars = ListRaceCars(0);
  ra->setTableCount = 0;
  auto build_row = [&](uint32_t entry) {
    const int32_t row = ra->setTableCount;
    if (row >= kSharedSoundSet) return;
    BuildSoundBankEntry(SoundSetTableAddress(row), 0, DefinitionList(Load<uint32_t>(entry + kEntryPackageName)));
    ra->setTableCount = row + 1;
  };
  for (int32_t i = 0; i < cars.playerCount; ++i) build_row(EntryAt(cars.players, i));
  const int32_t others = ra->sourceCount - cars.playerCount;
  for (int32_t j = 0; j < others && j < cars.otherCount; ++j) {
    if (const uint32_t entry = OtherCarEntry(cars, j); entry != 0) build_row(entry);
  }
  BuildSoundBankEntry(SoundSetTableAddress(kSharedSoundSet), 1, DefinitionList(WriteName(kSharedSoundListText, 2)));
  ClearRaceCueArrays(audio + uint32_t(offsetof(RaceAudioRecord, effects)));
  if (auto* log = CoreLogger()) {
    log->info("[sound] race banks: {} + {}", ra->courseBankRegistered != 0 ? "course" : "no course", registered);
  }
}

void UnloadRaceSoundBanks(uint32_t audio) {
  GuestRef<RaceAudioRecord> ra(audio);
  while (ra->setTableCount > 0) {
    ra->setTableCount = ra->setTableCount - 1;
    FreeSoundSetCurves(SoundSetTableAddress(ra->setTableCount));
  }
  // Only the banks this race registered come off the registry's stack: a
  // bank that was skipped must not take a bank of the start-up with it.
  ra->soundIdCount = 0;
  while (ra->registeredIdBanks > 0) {
    ra->registeredIdBanks = ra->registeredIdBanks - 1;
    SndUnregisterBank();
  }
  for (auto& reference : ra->revProfiles) reference = 0;  // the six member references
  if (ra->courseBankRegistered != 0) SndUnregisterBank();
  ra->courseBankRegistered = 0;
  FreeSoundSetCurves(SoundSetTableAddress(kSharedSoundSet));
  for (int32_t group : {59, 58, 61, 59}) SndSetGroupLevelA(group, kRaceEndGroupLevel);
  SndSetGroupLevelB(0, kRaceEndLevelB);
  SndStopAllCues();
}

}  // namespace game
