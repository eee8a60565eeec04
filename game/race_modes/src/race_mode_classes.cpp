#include "game/race_modes/race_mode_classes.h"

#include <cstring>
#include <iterator>

#include "game/race_modes/race_mode.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

int32_t StandInRaceModeStep(uint32_t mode) {
  (void)mode;
  return 0;
}
void StandInRaceModeIdle(uint32_t mode) { (void)mode; }

constexpr ClassSlot kStandInRaceModeSlots[] = {
    MakeClassSlot<&DeleteRaceMode>(), MakeClassSlot<&StandInRaceModeStep>(), MakeClassSlot<&StandInRaceModeIdle>(),
    MakeClassSlot<&StandInRaceModeIdle>(), MakeClassSlot<&StandInRaceModeIdle>()};

uint32_t StandInRaceModeTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(sizeof(uint32_t) * std::size(kStandInRaceModeSlots));
  return table;
}

uint32_t ConstructStandInRaceMode(uint32_t object, uint32_t size) {
  std::memset(GuestToHost(object), 0, size);
  ConstructRaceMode(object);
  WriteClassTable(StandInRaceModeTable(), kStandInRaceModeSlots);
  Store<uint32_t>(object, StandInRaceModeTable());
  return object;
}

}  // namespace

uint32_t ConstructRaceModeA(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeA); }
uint32_t ConstructRaceModeB(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeB); }
uint32_t ConstructRaceModeC(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeC); }
uint32_t ConstructRaceModeD(uint32_t object) { return ConstructStandInRaceMode(object, kRaceModeSizeD); }
void SetUpRaceModeA(uint32_t mode, uint32_t description) { InitRaceModeCommon(mode, description); }
void SetUpRaceModeB(uint32_t mode, uint32_t description) { InitRaceModeCommon(mode, description); }
void SetUpRaceModeCEntry(uint32_t mode, uint32_t description) { InitRaceModeCommon(mode, description); }
void SetUpRaceModeD(uint32_t mode, uint32_t description) { InitRaceModeCommon(mode, description); }

void RegisterRaceModeClassRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStandInRaceModeSlots);
}

}  // namespace game
