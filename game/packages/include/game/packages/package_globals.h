// Guest addresses of the package layer's globals and image data. None has a
// given address: the globals live in the layer's own data blocks, the image
// data in its block of the image's data.
#pragma once

#include <cstdint>

#include "game/packages/package_directory.h"
#include "game/packages/package_loader.h"
#include "game/packages/package_objects.h"
#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t kPackageDirectoryAddress = kPackageDataBlock + 0x0000;
inline constexpr uint32_t kPackageRequestList = kPackageDataBlock + 0xA100;  // 128 entries
inline constexpr uint32_t kArchiveReadChainAddress = kPackageDataBlock + 0xA500;
inline constexpr uint32_t kDecompressionQueueAddress = kPackageDataBlock + 0xA600;
inline constexpr uint32_t kPackageDataEnd = kDecompressionQueueAddress + sizeof(DecompressionQueue);
// Image data: where the image's directory tables and archive paths are.
inline constexpr uint32_t kPackageDirectoryImageAddress = kPackageImageData;
inline constexpr uint32_t kPackageImageDataEnd = kPackageDirectoryImageAddress + sizeof(PackageDirectoryImage);

// The loader has a block of its own (its ring fills most of it).
inline constexpr uint32_t kPackageLoaderAddress = kPackageLoaderDataBlock;

static_assert(kPackageDirectoryAddress + sizeof(PackageDirectory) <= kPackageRequestList);
static_assert(kPackageRequestList + sizeof(PackageRequestList) <= kArchiveReadChainAddress);
static_assert(kArchiveReadChainAddress + sizeof(ArchiveReadChain) <= kDecompressionQueueAddress);
static_assert(kPackageDataEnd <= kPackageDataBlock + kOwnDataBlockSize);
static_assert(kPackageImageDataEnd <= kPackageImageData + kImageDataBlockSize);
static_assert(sizeof(PackageLoader) <= kOwnDataBlockSize);

inline GuestRef<PackageDirectory> Directory() { return GuestRef<PackageDirectory>(kPackageDirectoryAddress); }

}  // namespace game
