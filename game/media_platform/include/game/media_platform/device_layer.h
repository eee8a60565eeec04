// The device-interface layer: a registry of up to 32 named devices, each a
// table of operations, and 80 file slots. A path is a device name, a colon
// and a file name, or a bare name for the default device; every file call
// forwards to the device's operation and reports a missing file or
// operation through the layer's error callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

// Slots of a device's table that the layer calls.
enum DeviceSlot : uint32_t {
  kDeviceServer = 0,
  kDeviceSetErrorCallback = 1,
  kDeviceOpen = 4,
  kDeviceClose = 5,
  kDeviceSeek = 6,
  kDeviceTell = 7,
  kDeviceRead = 8,
  kDeviceStatus = 11,
  kDeviceControl = 24,
  kDeviceSlotCount = 25,
};

// Control codes the layer uses.
inline constexpr int32_t kDeviceControlWantsPrefix = 100;
inline constexpr int32_t kDeviceControlFileSize = 300;
inline constexpr int32_t kDeviceControlIsOpen = 400;
inline constexpr int32_t kDeviceControlCancel = 401;

struct DeviceInterface {
  be<uint32_t> slots[kDeviceSlotCount];  // routines; 0 = the device lacks it
};
static_assert(sizeof(DeviceInterface) == 100);

inline constexpr uint32_t kDeviceNameLength = 11;
struct DeviceRegistryEntry {
  be<uint32_t> table;          // 0: DeviceInterface
  char name[kDeviceNameLength + 1];  // 4: upper case; free when the first byte is 0
};
static_assert(sizeof(DeviceRegistryEntry) == 16);

struct DeviceFileSlot {
  be<uint32_t> table;       // 0
  be<uint32_t> deviceFile;  // 4: what the device's open returned; 0 = free
};
static_assert(sizeof(DeviceFileSlot) == 8);

inline constexpr uint32_t kDeviceRegistryCount = 32;
inline constexpr uint32_t kDeviceFileSlotCount = 80;
inline constexpr uint32_t kDevicePathBuffer = 304;
// The characters of a path that the split looks at.
inline constexpr uint32_t kDevicePathScan = 297;

struct DeviceLayerState {
  DeviceRegistryEntry devices[kDeviceRegistryCount];  // 0
  DeviceFileSlot files[kDeviceFileSlotCount];          // 512
  char defaultDevice[16];                              // 1152
  char scratchName[kDevicePathBuffer];                 // 1168
  be<uint32_t> errorCallback;                          // 1472: routine (user, text, code)
  be<uint32_t> errorUserWord;                          // 1476
  be<int32_t> initializationCount;                     // 1480
};
static_assert(offsetof(DeviceLayerState, files) == 512);
static_assert(offsetof(DeviceLayerState, defaultDevice) == 1152);
static_assert(offsetof(DeviceLayerState, errorCallback) == 1472);

inline GuestRef<DeviceLayerState> DeviceLayer() { return GuestRef<DeviceLayerState>(kDeviceLayerStateAddress); }

void MwDeviceLayerInit();
void MwDeviceLayerFinalize();
void MwSetDeviceErrorCallback(uint32_t function, uint32_t user_word);
// getTable: a routine without arguments that returns the device's table.
// The table, or 0 (registry full, or a name over 11 characters).
uint32_t MwRegisterDevice(uint32_t name, uint32_t get_table);
void MwRegisterDeviceHooked(uint32_t name, uint32_t get_table, uint32_t ignored);
void MwSetDefaultDevice(uint32_t name);
// A DeviceFileSlot, or 0.
uint32_t MwOpenFile(uint32_t path, uint32_t word, int32_t mode);
void MwCloseFile(uint32_t file);
int32_t MwSeekFile(uint32_t file, int32_t offset, int32_t origin);
int32_t MwTellFile(uint32_t file);
int32_t MwReadFile(uint32_t file, int32_t sectors, uint32_t buffer);
int32_t MwGetFileStatus(uint32_t file);
int32_t MwGetFileSize(uint32_t file);
int32_t MwIsFileOpen(uint32_t file);
void MwCancelFile(uint32_t file);
void MwRunDeviceServers();

// The sound player's names for the file calls (positions and lengths in
// 2048-byte sectors): a handle is a DeviceFileSlot.
inline uint32_t FileInterfaceOpen(uint32_t path, uint32_t word, int32_t mode) { return MwOpenFile(path, word, mode); }
inline void FileInterfaceClose(uint32_t file) { MwCloseFile(file); }
inline int32_t FileInterfaceSeek(uint32_t file, int32_t offset, int32_t origin) {
  return MwSeekFile(file, offset, origin);
}
inline int32_t FileInterfaceTell(uint32_t file) { return MwTellFile(file); }
inline int32_t FileInterfaceRead(uint32_t file, int32_t sectors, uint32_t buffer) {
  return MwReadFile(file, sectors, buffer);
}
inline int32_t FileInterfaceStatus(uint32_t file) { return MwGetFileStatus(file); }
inline int32_t FileInterfaceByteSize(uint32_t file) { return MwGetFileSize(file); }
inline int32_t FileInterfaceIsReady(uint32_t file) { return MwIsFileOpen(file); }
inline void FileInterfaceStop(uint32_t file) { MwCancelFile(file); }
inline void RunFileInterfaceServers() { MwRunDeviceServers(); }

// Steps of the layer.
uint32_t MwFindDevice(uint32_t name);
// deviceOut and fileOut: 304 bytes each.
void MwSplitDevicePath(uint32_t device_out, uint32_t file_out, uint32_t path);
uint32_t MwResolveDevice(uint32_t device_buffer, uint32_t file_buffer, uint32_t path);
void MwApplyDevicePrefix(uint32_t device_name, uint32_t file_buffer);
void MwDeviceErrorForward(uint32_t user_word, uint32_t text, int32_t code);

// Registered devices (for the start-up log).
uint32_t MwRegisteredDeviceCount();

}  // namespace game
