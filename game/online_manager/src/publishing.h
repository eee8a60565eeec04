// Publishing the session settings to the console's user service: a context
// or property is set for the signed-in user of the active controller, and
// skipped while nobody is signed in online.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "rex/memory.h"

namespace game {

// The session's contexts and properties the manager publishes.
inline constexpr uint32_t kContextGameType = 0x800A;
inline constexpr uint32_t kContextGameMode = 0x800B;
inline constexpr uint32_t kPropertyTotalSlots = 0x1000001A;
inline constexpr uint32_t kPropertySession2F = 0x1000002F;
inline constexpr uint32_t kPropertySession12 = 0x10000012;
inline constexpr uint32_t kPropertyPublishTime = 0x2000002D;
inline constexpr uint32_t kPropertySessionTime = 0x2000002E;

// The user index of the active player when signed in online, else negative.
int32_t SignedInUser();
void PublishContext(uint32_t id, int32_t value);
// The `size` bytes at the guest address as property `id`.
void PublishPropertyAt(uint32_t id, uint32_t address, uint32_t size);
// A manager field (in guest memory) as property `id`, its size its own.
template <typename T> void PublishProperty(uint32_t id, const be<T>* field) {
  PublishPropertyAt(id, rex::HostToGuest(field), uint32_t(sizeof(T)));
}

}  // namespace game
