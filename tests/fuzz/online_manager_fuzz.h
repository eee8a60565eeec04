// What the online manager targets share: the guest memory with the manager's
// and the transport's routines, class tables and image data, and one online
// manager (with its session transport) made once before the first input.
#pragma once

#include <cstdint>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "guest_test.h"

namespace vk8fuzz {

inline uint32_t MakeOnlineManager() {
  Guest();
  vk8test::InstallRoutines(&game::RegisterOnlineManagerRoutines);
  vk8test::InstallRoutines(&game::RegisterSessionTransportRoutines);
  game::WriteOnlineManagerClassTable();
  game::WriteSessionTransportClassTables();
  game::WriteOnlineImageData();
  return game::ConstructOnlineManager(console::OperatorNew(game::kOnlineManagerSize));
}

}  // namespace vk8fuzz
