#include "game/movie_stream/stream_service.h"

#include "game/media_platform/media_core.h"
#include "game/movie/movie_library.h"
#include "game/movie_stream/stream_layer.h"

namespace game {

int32_t GetHandleInService(uint32_t handle) { return HandleAt(handle).inService; }

void SyncHandleService(uint32_t handle) {
  SetServiceHold(handle, 1);
  SetServiceHold(handle, 0);
  WaitIfHandleInService(handle);
}

void WaitIfHandleInService(uint32_t handle) {
  if (GetHandleInService(handle) == 1) WaitHandleServiceIdle(handle);
}

void WaitHandleServiceIdle(uint32_t handle) {
  for (int32_t round = 0; round < kServiceWaitFrames; ++round) {
    SetServiceHold(handle, 1);
    MwWaitNextTick();
    SetServiceHold(handle, 0);
    if (GetHandleInService(handle) != 1) return;
  }
  MovieDebugPrint("movie handle {:08X}: still in service after {} frames; going on", handle, kServiceWaitFrames);
}

int32_t IsHandleOutOfService(uint32_t handle) {
  if (HandleAt(handle).state != 1) {
    MovieDebugPrint("movie handle {:08X}: not open", handle);
    return 0;
  }
  return GetHandleInService(handle) != 1 ? 1 : 0;
}

}  // namespace game
