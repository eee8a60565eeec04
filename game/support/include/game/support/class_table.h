// Class tables of our own whose routines have no given guest address: each
// slot names a routine, which gets an address of the host routine range on
// first use and is registered there with its table adapter.
#pragma once

#include <cstdint>
#include <span>

#include "game/support/guest.h"

namespace game {

struct ClassSlot {
  uint32_t (*address)() = nullptr;  // null: an empty slot, which holds 0
  rex::PPCFunc* routine = nullptr;
};
template <auto Fn> constexpr ClassSlot MakeClassSlot() {
  return {&rex::HostRoutineAddress<Fn>, &rex::GuestAdapter<Fn>};
}

// Writes the slots' addresses at `table`, one word each.
inline void WriteClassTable(uint32_t table, std::span<const ClassSlot> slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Store<uint32_t>(table + 4 * uint32_t(i), slots[i].address ? slots[i].address() : 0);
  }
}

// Calls a routine of ours through the function table, at the address of the
// host routine range where its slot registers it: a fake registered there
// (a test's) takes the call.
template <auto Fn, typename... A> auto CallThroughTable(A... args) {
  using Result = decltype(Fn(args...));
  return CallGuest<Result>(rex::HostRoutineAddress<Fn>(), args...);
}

// Registers the routines of the slots in the function table.
inline void RegisterClassTable(rex::FunctionTableBuilder& builder, std::span<const ClassSlot> slots) {
  for (const ClassSlot& slot : slots) {
    if (slot.address) builder.Add(slot.address(), slot.routine);
  }
}

}  // namespace game
