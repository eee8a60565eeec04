// Guest addresses of the game run's globals and image data. The game-object
// pointer has its given address; the other globals live in the main loop's
// own data block, the image data in its block of the image's data.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t kMainLoopDataBase = kMainLoopDataBlock;
// The game-object pointer: the GameObject of the run, read by most subsystems.
inline constexpr uint32_t kGameObjectPointer = 0x823B0C08;
// RunFrame's ticks per frame and the byte that says it has been computed.
inline constexpr uint32_t kTicksPerFrame = kMainLoopDataBase + 0x004;
inline constexpr uint32_t kTicksPerFrameComputed = kMainLoopDataBase + 0x008;
// The object initialiser table (image data).
inline constexpr uint32_t kObjectInitialiserTable = kMainLoopDataBase + 0x010;
// The 145 ModuleLocks (28 bytes each).
inline constexpr uint32_t kModuleLocks = kMainLoopDataBase + 0x400;
// PackageObjects: the four resident packages of the run, then the one that
// a start-up step opens for itself.
inline constexpr uint32_t kMainLoopPackages = kMainLoopDataBase + 0x2000;
inline constexpr uint32_t kMainLoopPackageStride = 0x800;
inline constexpr uint32_t kMainLoopDataEnd = kMainLoopPackages + 5 * kMainLoopPackageStride;
static_assert(kMainLoopDataEnd <= kMainLoopDataBase + kOwnDataBlockSize);

// Image data: the start-up list's package and member names, 32 bytes each.
inline constexpr uint32_t kStartupNames = kMainLoopImageData;
inline constexpr uint32_t kStartupNameSize = 32;
inline constexpr uint32_t kMainLoopImageDataEnd = kMainLoopImageData + kImageDataBlockSize;

}  // namespace game
