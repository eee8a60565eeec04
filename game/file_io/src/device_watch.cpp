// The storage-device watch: one watched device, its arrival and removal
// callbacks, the check request and the notification pump.
#include <cstring>

#include "console/content.h"
#include "console/status.h"
#include "console/xnotify.h"
#include "file_layer_internal.h"

namespace game {

using namespace file_layer;

namespace {

constexpr uint32_t kNoDevice = 0xFFFFFFFF;

GuestRef<DeviceWatch> Watch() { return GuestRef<DeviceWatch>(kDeviceWatch); }

void Retarget(DeviceWatch& watch, uint32_t device) {
  watch.watchedDevice = device;
  watch.armedCount = 0;
  watch.present = 0;
  watch.acknowledged = 0;
}

// The device was found present: armed, and the arrival callback told.
void Arrive(DeviceWatch& watch, uint32_t device) {
  watch.present = 1;
  watch.armedCount = 1;
  watch.acknowledged = 0;
  if (watch.watchEnabled != 0 && watch.arrivalCallback != 0) {
    CallGuest<void>(watch.arrivalCallback, device, uint32_t(watch.arrivalUser));
  }
}

}  // namespace

void CreateIoNotificationListener() {
  auto watch = Watch();
  if (watch->listenerCreated != 0) return;
  std::memset(watch.get(), 0, sizeof(DeviceWatch));
  watch->watchedDevice = kNoDevice;
  watch->listenerCreated = 1;
  watch->listener = console::XNotifyCreateListener(console::kNotifyAreaSystem);
}

void SetDeviceArrivalCallback(uint32_t callback, uint32_t user) {
  Watch()->arrivalCallback = callback;
  Watch()->arrivalUser = user;
}

void SetDeviceRemovalCallback(uint32_t callback, uint32_t user) {
  Watch()->removalCallback = callback;
  Watch()->removalUser = user;
}

void EnableDeviceWatch() {
  auto watch = Watch();
  if (watch->listenerCreated == 0 || watch->watchEnabled != 0) return;
  watch->watchEnabled = 1;
  Retarget(*watch, kNoDevice);
}

int32_t CheckWatchedDevice(uint32_t device) {
  auto watch = Watch();
  if (watch->watchEnabled == 0) return -7;
  if (watch->watchedDevice != device) Retarget(*watch, device);
  const uint32_t state = console::XContentGetDeviceState(device, 0);
  if (state == console::kErrorDeviceNotConnected) return int32_t(state);
  if (state == console::kErrorDiskFull) return -5;
  if (state != console::kErrorSuccess) return -6;
  if (watch->present == 0) Arrive(*watch, device);
  const uint32_t acknowledged = watch->acknowledged;
  watch->acknowledged = 1;
  return acknowledged == 1 ? 1 : 0;
}

void ReportDeviceRemoval(uint32_t device) {
  auto watch = Watch();
  if (watch->listenerCreated == 0 || watch->removalCallback == 0 || watch->watchedDevice != device) return;
  if (--watch->armedCount == 0) {
    CallGuest<void>(watch->removalCallback, device, uint32_t(watch->removalUser));
  } else {
    watch->armedCount = -1;
  }
}

void PumpIoNotifications() {
  auto watch = Watch();
  if (watch->listenerCreated == 0) return;
  const uint32_t id_word = kContentCallArea + offsetof(ContentCallArea, itemCount);
  const uint32_t parameter_word = kContentCallArea + offsetof(ContentCallArea, bufferSize);
  if (console::XNotifyGetNext(watch->listener, console::kNotifyStorageDevicesChanged, id_word, parameter_word) == 0 ||
      Load<uint32_t>(id_word) != console::kNotifyStorageDevicesChanged) {
    return;
  }
  const uint32_t device = watch->watchedDevice;
  const uint32_t state = console::XContentGetDeviceState(device, 0);
  if (state == console::kErrorSuccess) {
    if (watch->present == 0) Arrive(*watch, device);
  } else if (state == console::kErrorDeviceNotConnected && watch->present == 1) {
    if (watch->watchEnabled != 0 && watch->removalCallback != 0 && --watch->armedCount == 0) {
      CallGuest<void>(watch->removalCallback, device, uint32_t(watch->removalUser));
    }
    watch->armedCount = 0;
    watch->present = 0;
    watch->acknowledged = 0;
  }
}

}  // namespace game
