// Where the media platform layer keeps its state: one block of our own data
// area, zero at load, with the layer's constant tables and texts at its end
// (written by WriteMediaPlatformData, always).
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kMwCoreStateAddress = kMediaPlatformDataBlock + 0x0000;      // MwCoreState
inline constexpr uint32_t kMwServerStateAddress = kMediaPlatformDataBlock + 0x0100;    // MwServerState
inline constexpr uint32_t kWorkerModuleLockAddress = kMediaPlatformDataBlock + 0x0400; // WorkerModuleLock
inline constexpr uint32_t kVoiceLayerStateAddress = kMediaPlatformDataBlock + 0x0440;  // VoiceLayerState
inline constexpr uint32_t kFileServiceStateAddress = kMediaPlatformDataBlock + 0x0500; // FileServiceState
inline constexpr uint32_t kFileRootPathAddress = kMediaPlatformDataBlock + 0x0700;     // FileRootPath
inline constexpr uint32_t kDeviceLayerStateAddress = kMediaPlatformDataBlock + 0x0900; // DeviceLayerState
inline constexpr uint32_t kMemoryDeviceStateAddress = kMediaPlatformDataBlock + 0x1000; // MemoryDeviceState
inline constexpr uint32_t kSectorFileRecordsAddress = kMediaPlatformDataBlock + 0x3000; // 80 SectorFileRecords
// The state above ends before the constants.
inline constexpr uint32_t kMediaPlatformStateEnd = kMediaPlatformDataBlock + 0xC000;

// Constants: the two device tables, the device names and prefixes, the
// layer's report texts.
inline constexpr uint32_t kSectorDeviceTableAddress = kMediaPlatformDataBlock + 0xC000;  // DeviceInterface
inline constexpr uint32_t kMemoryDeviceTableAddress = kMediaPlatformDataBlock + 0xC080;  // DeviceInterface
inline constexpr uint32_t kSectorDeviceName = kMediaPlatformDataBlock + 0xC100;
inline constexpr uint32_t kMemoryDeviceName = kMediaPlatformDataBlock + 0xC110;
inline constexpr uint32_t kDefaultServerCallbackName = kMediaPlatformDataBlock + 0xC120;
inline constexpr uint32_t kMediaTextsAddress = kMediaPlatformDataBlock + 0xC200;
inline constexpr uint32_t kMediaPlatformDataEnd = kMediaPlatformDataBlock + kOwnDataBlockSize;

// The device names of ours (at most 11 characters) and the two device
// prefixes of the file root and path building.
inline constexpr char kSectorDeviceNameText[] = "SECTOR";
inline constexpr char kMemoryDeviceNameText[] = "MEMORY";
inline constexpr char LongDevicePrefix[] = "game:";
inline constexpr char ShortDevicePrefix[] = "d:";

// Writes the device tables, names and texts (always: they are ours).
void WriteMediaPlatformData();
void RegisterMediaPlatformRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
