// What the service routines and the notification pump share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/controllers/controller_record.h"
#include "game/system_services/system_services.h"

namespace game::services {

// The words the platform calls write their outputs to.
struct ServiceLocals {
  be<uint64_t> xuid;
  be<uint32_t> privilege;
  be<uint32_t> enumerator;
  be<uint32_t> items;
  be<uint32_t> listSize;
  be<uint32_t> notificationId;
  be<uint32_t> notificationParameter;
};
static_assert(kServiceLocals + sizeof(ServiceLocals) <= kSystemServicesDataEnd);

inline constexpr uint32_t LocalAt(std::size_t offset) { return kServiceLocals + uint32_t(offset); }
inline ServiceLocals& Locals() { return *GuestRef<ServiceLocals>(kServiceLocals); }
inline SystemServices& Services(uint32_t services) { return *GuestRef<SystemServices>(services); }
// The guest address of a field of the object at `services`.
inline uint32_t FieldAt(uint32_t services, std::size_t offset) { return services + uint32_t(offset); }

// Player 1's controller channel.
PadChannel& PlayerOneChannel();
// The active user: the controller serving player 1 (-1 when that slot
// follows claims and holds none).
int32_t ActiveUserIndex();
// The platform sign-in state of a user, mapped: 1 and 2 kept, anything else 0.
uint32_t SigninState(int32_t user);

}  // namespace game::services
