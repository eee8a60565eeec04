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
inline constexpr uint32_t kSaveDriverAddress = kSaveDataBlock + 0xCA00;
// The streams of earlier operations whose buffer the storage task may still
// hold, and the driver's display-name scratch text.
inline constexpr uint32_t kRetiredSaveStreams = kSaveDataBlock + 0xE500;
inline constexpr uint32_t kDisplayNameScratch = kSaveDataBlock + 0xE600;
inline constexpr uint32_t kRaceDataRecordAddress = kSaveDataBlock + 0xE800;
inline constexpr uint32_t kOnlineTransferAddress = kSaveDataBlock + 0xE820;
inline constexpr uint32_t kSaveDataAreaEnd = kSaveDataBlock + kOwnDataBlockSize;

inline constexpr uint32_t kSaveImageData = kSystemServicesImageData + 0x100;
// Class tables (routine addresses, always written).
inline constexpr uint32_t kVersionedBlockClassTable = kSaveImageData + 0x000;
inline constexpr uint32_t kProgressRecordClassTable = kSaveImageData + 0x010;
inline constexpr uint32_t kRaceDataRecordClassTable = kSaveImageData + 0x020;
inline constexpr uint32_t kSaveClassTablesEnd = kSaveImageData + 0x030;
// Texts and constants (written where no image provides them).
inline constexpr uint32_t kNameTextTable = kSaveImageData + 0x040;       // 64 characters and a terminator
inline constexpr uint32_t kStoragePathFormat = kSaveImageData + 0x0A0;   // one %s: a file inside the package
inline constexpr uint32_t kDeviceDataName = kSaveImageData + 0x0B0;      // passed to the device-data request
inline constexpr uint32_t kProgressPackageName = kSaveImageData + 0x0C0;  // the progress save's package
inline constexpr uint32_t kProgressFilePattern = kSaveImageData + 0x0D0;  // its data file's listing pattern
inline constexpr uint32_t kProgressConversionFactor = kSaveImageData + 0x0E0;  // K: the figure's second unit
// The package holding the thumbnails (the front end's resident one) and the
// thumbnail members of mode 0, mode 1, and modes 2 and 3.
inline constexpr uint32_t kSavePackageName = kSaveImageData + 0x0F0;
inline constexpr uint32_t kThumbnailNames = kSaveImageData + 0x100;
inline constexpr uint32_t kThumbnailNameRoom = 0x18;
// Wide texts: the plain progress display name's format (title, figure,
// figure), the progress titles and the figures formats (title, thousands,
// hundreds, converted thousands, converted hundreds) per game language, and
// the two slot sets' titles.
inline constexpr int32_t kSaveLanguageCount = 6;
inline constexpr uint32_t kProgressPlainFormat = kSaveImageData + 0x150;
inline constexpr uint32_t kProgressTitles = kSaveImageData + 0x190;
inline constexpr uint32_t kProgressTitleRoom = 0x30;
inline constexpr uint32_t kProgressFiguresFormats = kProgressTitles + kSaveLanguageCount * kProgressTitleRoom;
inline constexpr uint32_t kProgressFormatRoom = 0x40;
inline constexpr uint32_t kSlotSet1Title = kProgressFiguresFormats + kSaveLanguageCount * kProgressFormatRoom;
inline constexpr uint32_t kSlotSet2Title = kSlotSet1Title + 0x30;
inline constexpr uint32_t kSaveTextsEnd = kSlotSet2Title + 0x30;
inline constexpr uint32_t kNameTextTableSize = 64;
static_assert(kSaveTextsEnd <= kOnlineImageData, "the save layer's image data runs into the online constants");

}  // namespace game
