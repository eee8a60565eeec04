#include "game/online_manager/online_manager_object.h"

#include <array>
#include <cstring>

#include "console/heap.h"
#include "game/online_manager/achievement_requests.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

// The class table lies after the achievement write blocks.
constexpr uint32_t kClassTableAddress = kOnlineManagerDataBase + 0x1000;
static_assert(AchievementWriteBlockAddress(kAchievementWriteBlockCount) <= kClassTableAddress);

constexpr std::array<ClassSlot, kOnlineManagerClassSlots> Slots() {
  std::array<ClassSlot, kOnlineManagerClassSlots> slots{};
  slots[kOnlineManagerDeleteSlot] = MakeClassSlot<&DeleteOnlineManager>();
  return slots;
}
constexpr auto kSlots = Slots();


}  // namespace

uint32_t ConstructOnlineManager(uint32_t memory) {
  LogStandInCall("Online manager", "built offline (state 0): no players, probes or sessions");
  std::memset(GuestToHost(memory), 0, kOnlineManagerSize);
  Store<uint32_t>(memory, kClassTableAddress);
  Store<uint32_t>(memory + kOnlineManagerStateOffset, 0);
  return memory;
}

uint32_t DeleteOnlineManager(uint32_t manager, uint32_t flags) {
  Store<uint32_t>(manager, kClassTableAddress);
  if ((flags & 1) != 0) console::OperatorDelete(manager);
  return manager;
}

uint32_t OnlineManagerClassTable() { return kClassTableAddress; }
void WriteOnlineManagerClassTable() { WriteClassTable(kClassTableAddress, kSlots); }
void RegisterOnlineManagerRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kSlots); }

}  // namespace game
