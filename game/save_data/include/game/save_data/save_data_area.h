// Where the save layer's globals and image data lie: globals in its own data
// block (after the add-on content list, the progress block and the global
// save record), image data in the system services' image data block, after
// its profile setting ids and before the online constants (+0x800).
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t kProgressTable = kSaveDataBlock + 0x9000;
inline constexpr uint32_t kProgressRecord = kSaveDataBlock + 0xAF00;
inline constexpr uint32_t kStorageTaskAddress = kSaveDataBlock + 0xB000;
inline constexpr uint32_t kStorageRequestAddress = kSaveDataBlock + 0xC300;
inline constexpr uint32_t kStorageStateAddress = kSaveDataBlock + 0xC380;
inline constexpr uint32_t kStorageStepsAddress = kSaveDataBlock + 0xC400;
inline constexpr uint32_t kStorageBodiesAddress = kSaveDataBlock + 0xC600;
inline constexpr uint32_t kStorageBodiesEnd = kSaveDataBlock + 0xC900;
inline constexpr uint32_t kSaveDataAreaEnd = kSaveDataBlock + kOwnDataBlockSize;

inline constexpr uint32_t kSaveImageData = kSystemServicesImageData + 0x100;
// Class tables (routine addresses, always written).
inline constexpr uint32_t kVersionedBlockClassTable = kSaveImageData + 0x000;
inline constexpr uint32_t kProgressRecordClassTable = kSaveImageData + 0x010;
inline constexpr uint32_t kSaveClassTablesEnd = kSaveImageData + 0x020;
// Texts (written where no image provides them).
inline constexpr uint32_t kNameTextTable = kSaveImageData + 0x020;       // 64 characters and a terminator
inline constexpr uint32_t kStoragePathFormat = kSaveImageData + 0x080;   // one %s: a file inside the package
inline constexpr uint32_t kDeviceDataName = kSaveImageData + 0x090;      // passed to the device-data request
inline constexpr uint32_t kProgressPackageName = kSaveImageData + 0x0A0;  // the progress save's package
inline constexpr uint32_t kProgressFilePattern = kSaveImageData + 0x0B0;  // its data file's listing pattern
inline constexpr uint32_t kSaveTextsEnd = kSaveImageData + 0x0C0;
inline constexpr uint32_t kNameTextTableSize = 64;
static_assert(kSaveTextsEnd <= kOnlineImageData, "the save layer's image data runs into the online constants");

}  // namespace game
