// The guest data area of our own: globals and image data that have no given
// guest address. It lies outside the console image and above the range of
// host routine addresses; each subsystem owns one 64 KiB block, listed here
// so that no two overlap.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kOwnDataAreaBase = 0x8F100000;
inline constexpr uint32_t kOwnDataBlockSize = 0x10000;
inline constexpr uint32_t kOwnDataAreaLimit = 0x8F800000;

inline constexpr uint32_t OwnDataBlock(uint32_t index) { return kOwnDataAreaBase + index * kOwnDataBlockSize; }

// Blocks by subsystem (index into the area).
inline constexpr uint32_t kControllerDataBlock = OwnDataBlock(4);
inline constexpr uint32_t kSystemServicesDataBlock = OwnDataBlock(5);
inline constexpr uint32_t kSaveDataBlock = OwnDataBlock(6);
inline constexpr uint32_t kAchievementDataBlock = OwnDataBlock(7);
inline constexpr uint32_t kFileIoDataBlock = OwnDataBlock(8);
inline constexpr uint32_t kPackageDataBlock = OwnDataBlock(9);
inline constexpr uint32_t kDataTablesDataBlock = OwnDataBlock(10);
inline constexpr uint32_t kOnlineManagerDataBlock = OwnDataBlock(11);
inline constexpr uint32_t kPackageLoaderDataBlock = OwnDataBlock(12);
inline constexpr uint32_t kMainLoopDataBlock = OwnDataBlock(13);
inline constexpr uint32_t kCourseDataBlock = OwnDataBlock(17);

}  // namespace game
