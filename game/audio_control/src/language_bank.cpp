/*
 * Loads and unloads the sound bank held in the language package, and chooses the race stream for a
 * key. GameCueFlowStub requests the package; once it is loaded, LoadLanguageSoundBank finds its
 * two members and hands them to the sound system. Stream choice is independent of the package: it
 * reads a registry table and plays through the stream manager. Both use names kept in one block of
 * guest memory.
 */
#include "game/audio_control/language_bank.h"

#include <spdlog/logger.h>

#include <cstddef>

#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/packages/package_objects.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// Each text must fit in this room together with its terminator, or it would run into the next one.
constexpr uint32_t kLanguageTextRoom = 32;

// The four texts, written once into guest memory of our own.
uint32_t LanguageTexts() {
  // The static initialiser runs once, at the first use, so the addresses handed out stay the same.
  // The getters below repeat these offsets (0, 32, 64, 96) and must change with them.
  static const uint32_t block = [] {
    const uint32_t at = rex::memory::AllocateGuestData(4 * kLanguageTextRoom);
    rex::WriteGuestString(at, kLoadNameTexts[kLoadN1]);
    rex::WriteGuestString(at + kLanguageTextRoom, "language_bank");
    rex::WriteGuestString(at + 2 * kLanguageTextRoom, "language_samples");
    rex::WriteGuestString(at + 3 * kLanguageTextRoom, "race");
    return at;
  }();
  return block;
}

// The package entry holding the language package (GetLanguageSlotBase: the
// flow's FindLoadedPackage over the game-state object's packages).
uint32_t LanguagePackage() { return FindLoadedPackage(kGameStateObjectAddress, LanguagePackageName()); }

// The race-stream table's head, when every block of its chain holds the
// selector byte; else 0 (logged).
uint32_t RaceStreamTable() {
  const uint32_t head = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kRaceStreamTableType));
  for (uint32_t b = head; b != 0; b = GuestRef<RecordBlock>(b)->next) {
    // A stride equal to the offset is already too short, as the byte at that offset would belong
    // to the next record.
    if (GuestRef<RecordBlock>(b)->recordStride <= kRaceStreamSelectorOffset) {
      if (auto* log = CoreLogger()) log->warn("[sound] the race-stream table's records are too short; it is not read");
      return 0;
    }
  }
  return head;
}

}  // namespace

uint32_t LanguagePackageName() { return LanguageTexts(); }
uint32_t LanguageBankMemberName() { return LanguageTexts() + kLanguageTextRoom; }
uint32_t LanguageSamplesMemberName() { return LanguageTexts() + 2 * kLanguageTextRoom; }
uint32_t RaceStreamKeyColumnName() { return LanguageTexts() + 3 * kLanguageTextRoom; }

int32_t LoadLanguageSoundBank(uint32_t handle) {
  const uint32_t package = LanguagePackage();
  const uint32_t bank = package != 0 ? GetPackageMember(package, LanguageBankMemberName()) : 0;
  const uint32_t samples = package != 0 ? GetPackageMember(LanguagePackage(), LanguageSamplesMemberName()) : 0;
  if (bank == 0 || samples == 0) {
    if (auto* log = CoreLogger()) {
      log->warn("[sound] the language sound bank is not loaded: {}",
                package == 0 ? "its package is not loaded" : "its package lacks a member");
    }
    return -1;
  }
  return SndLoadBank(0, bank, samples, handle);
}

int32_t UnloadLanguageSoundBank(uint32_t handle) {
  // A negative handle means no bank is held. It is set to -1 before the unload, so a second call
  // returns -1 whatever the unload reported.
  if (Load<int32_t>(handle) < 0) return -1;
  Store<int32_t>(handle, -1);
  return SndUnloadBank();
}

// LookupFlowTextEntry is the flow's RequestNamedPackage.
void GameCueFlowStub() { RequestNamedPackage(kGameStateObjectAddress, LanguagePackageName()); }

int32_t StartRaceStream(uint32_t manager, int32_t key) {
  const uint32_t table = RaceStreamTable();
  const uint32_t record = table != 0 ? FindTableRecordAlt(table, key, RaceStreamKeyColumnName(), 0, kValueEqual) : 0;
  int32_t stream = kRaceStreamFirst;
  if (record == 0) {
    if (auto* log = CoreLogger()) log->warn("[sound] no race-stream record has the key {}; stream {} plays", key, stream);
  } else {
    const uint8_t selector = Load<uint8_t>(record + kRaceStreamSelectorOffset);
    // Selector 2 plays kRaceStreamFirst + 2. A selector of 0 or above 3 falls back to the first
    // stream, as a missing record does, so a stream is requested in every case.
    if (selector >= 1 && selector <= 3) stream = kRaceStreamFirst + selector;
  }
  return PlayStreamSlot(manager + uint32_t(offsetof(StreamManagerRecord, slot)), stream);
}

}  // namespace game
