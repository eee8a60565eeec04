// The storage-device watch: one watched device, its arrival and removal
// callbacks, the check request and the notification pump.
//
// The watch's words are read and written by the worker (checks, the pump),
// by any thread that maps error 1167 (removal reports) and by the set-up
// calls and the check front end: each reads or changes them under the
// layer's lock, and calls the callbacks and the platform without it.
#include <cstring>

#include "console/content.h"
#include "console/status.h"
#include "console/xnotify.h"
#include "file_layer_internal.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace file_layer;

namespace {

constexpr uint32_t kNoDevice = 0xFFFFFFFF;

GuestRef<DeviceWatch> Watch() { return GuestRef<DeviceWatch>(kDeviceWatch); }

// The lock is held.
void Retarget(DeviceWatch& watch, uint32_t device) {
  watch.watchedDevice = device;
  watch.armedCount = 0;
  watch.present = 0;
  watch.acknowledged = 0;
}

// A callback to call once the lock is released; none when `routine` is 0.
struct Callback {
  uint32_t routine = 0;
  uint32_t device = 0;
  uint32_t user = 0;

  void Call() const {
    if (routine != 0) CallGuest<void>(routine, device, user);
  }
};

// The device was found present: armed, and the arrival callback due. The
// lock is held.
Callback Arrive(DeviceWatch& watch, uint32_t device) {
  watch.present = 1;
  watch.armedCount = 1;
  watch.acknowledged = 0;
  if (watch.watchEnabled == 0) return {};
  return {watch.arrivalCallback, device, watch.arrivalUser};
}

}  // namespace

void CreateIoNotificationListener() {
  {
    std::lock_guard lock(Lock());
    auto watch = Watch();
    if (watch->listenerCreated != 0) return;
    std::memset(watch.get(), 0, sizeof(DeviceWatch));
    watch->watchedDevice = kNoDevice;
    watch->listenerCreated = 1;
  }
  const uint32_t listener = console::XNotifyCreateListener(console::kNotifyAreaSystem);
  std::lock_guard lock(Lock());
  Watch()->listener = listener;
}

void SetDeviceArrivalCallback(uint32_t callback, uint32_t user) {
  std::lock_guard lock(Lock());
  Watch()->arrivalCallback = callback;
  Watch()->arrivalUser = user;
}

void SetDeviceRemovalCallback(uint32_t callback, uint32_t user) {
  std::lock_guard lock(Lock());
  Watch()->removalCallback = callback;
  Watch()->removalUser = user;
}

void EnableDeviceWatch() {
  std::lock_guard lock(Lock());
  auto watch = Watch();
  if (watch->listenerCreated == 0 || watch->watchEnabled != 0) return;
  watch->watchEnabled = 1;
  Retarget(*watch, kNoDevice);
}

void DisableDeviceWatch() {
  std::lock_guard lock(Lock());
  Watch()->watchEnabled = 0;
}

int32_t file_layer::WatchDevice(uint32_t device) {
  std::lock_guard lock(Lock());
  auto watch = Watch();
  if (watch->watchEnabled == 0) return -7;
  if (watch->watchedDevice != device) Retarget(*watch, device);
  return 0;
}

int32_t CheckWatchedDevice(uint32_t device) {
  if (const int32_t refused = WatchDevice(device)) return refused;
  const uint32_t state = CallGuest<uint32_t>(console::kXContentGetDeviceStateAddress, device, 0u);
  if (state == console::kErrorDeviceNotConnected) return int32_t(state);
  if (state == console::kErrorDiskFull) return -5;
  if (state != console::kErrorSuccess) return -6;
  Callback arrival;
  uint32_t acknowledged;
  bool arrived = false;
  {
    std::lock_guard lock(Lock());
    auto watch = Watch();
    if (watch->present == 0) {
      arrival = Arrive(*watch, device);
      arrived = true;
    }
    acknowledged = watch->acknowledged;
    watch->acknowledged = 1;
  }
  if (arrived) {
    arrival.Call();
    IoDebugPrint("storage device %08X arrived", device);
  }
  return acknowledged == 1 ? 1 : 0;
}

void ReportDeviceRemoval(uint32_t device) {
  Callback removal;
  {
    std::lock_guard lock(Lock());
    auto watch = Watch();
    if (watch->listenerCreated == 0 || watch->removalCallback == 0 || watch->watchedDevice != device) return;
    watch->armedCount = watch->armedCount - 1;
    if (watch->armedCount == 0) {
      removal = {watch->removalCallback, device, watch->removalUser};
    } else {
      watch->armedCount = -1;
    }
  }
  removal.Call();
}

void PumpIoNotifications() {
  uint32_t listener;
  {
    std::lock_guard lock(Lock());
    if (Watch()->listenerCreated == 0) return;
    listener = Watch()->listener;
  }
  GuestStackFrame frame;
  const uint32_t id_word = frame.Allocate(4);
  const uint32_t parameter_word = frame.Allocate(4);
  if (console::XNotifyGetNext(listener, console::kNotifyStorageDevicesChanged, id_word, parameter_word) == 0 ||
      Load<uint32_t>(id_word) != console::kNotifyStorageDevicesChanged) {
    return;
  }
  uint32_t device;
  {
    std::lock_guard lock(Lock());
    device = Watch()->watchedDevice;
  }
  const uint32_t state = CallGuest<uint32_t>(console::kXContentGetDeviceStateAddress, device, 0u);
  Callback callback;
  const char* change = nullptr;
  {
    std::lock_guard lock(Lock());
    auto watch = Watch();
    if (state == console::kErrorSuccess && watch->present == 0) {
      callback = Arrive(*watch, device);
      change = "arrived";
    } else if (state == console::kErrorDeviceNotConnected && watch->present == 1) {
      if (watch->watchEnabled != 0 && watch->removalCallback != 0) {
        watch->armedCount = watch->armedCount - 1;
        if (watch->armedCount == 0) callback = {watch->removalCallback, device, watch->removalUser};
      }
      watch->armedCount = 0;
      watch->present = 0;
      watch->acknowledged = 0;
      change = "was removed";
    }
  }
  callback.Call();
  if (change != nullptr) IoDebugPrint("storage device %08X %s", device, change);
}

}  // namespace game
