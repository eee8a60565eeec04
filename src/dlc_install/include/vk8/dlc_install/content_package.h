// The reader of the console's content packages: which header fields are
// used, where data blocks lie past the interleaved hash tables, which copy
// of each hash table is the active one, and the file table read and tested
// into a list of entries whose extents say where each file's bytes lie.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/filesystem/stfs_container_device.h"

namespace vk8 {

// The title whose downloadable content the installer takes.
inline constexpr uint32_t kContentTitleId = 0x5A1C0E92;
// The content types of packages.
enum XContentType : uint32_t { kSavedGameContentType = 1, kDownloadableContentType = 2 };

inline constexpr uint32_t kPackageBlockBytes = 4096;
inline constexpr uint32_t kHashEntriesPerTable = 170;
inline constexpr uint32_t kHashEntryBytes = 24;
inline constexpr uint32_t kEndOfChain = 0xFFFFFF;
inline constexpr uint32_t kMaxPackageEntries = 20000;
inline constexpr std::size_t kMaxPackagePath = 200;
inline constexpr uint32_t kMaxExtentBytes = 0x400000;
inline constexpr uint32_t kTitleUnits = 128;

// Header fields (offsets into the header bytes).
inline constexpr uint32_t kHeaderSizeOffset = 0x340;
inline constexpr uint32_t kContentTypeOffset = 0x344;
inline constexpr uint32_t kTitleIdOffset = 0x360;
inline constexpr uint32_t kVolumeDescriptorSizeOffset = 0x379;
inline constexpr uint32_t kBlockSeparationOffset = 0x37B;
inline constexpr uint32_t kFileTableBlockCountOffset = 0x37C;
inline constexpr uint32_t kFileTableFirstBlockOffset = 0x37E;
inline constexpr uint32_t kAllocatedBlocksOffset = 0x395;
inline constexpr uint32_t kVolumeEndWordOffset = 0x39D;
inline constexpr uint32_t kDescriptorTypeOffset = 0x3A9;
inline constexpr uint32_t kTitleOffset = 0x411;

// File-table entries.
inline constexpr uint32_t kFileEntryBytes = 64;
inline constexpr uint32_t kFileEntryNameLengthOffset = 0x28;
inline constexpr uint32_t kFileEntryFirstBlockOffset = 0x2F;
inline constexpr uint32_t kFileEntryParentOffset = 0x32;
inline constexpr uint32_t kFileEntrySizeOffset = 0x34;
inline constexpr uint16_t kRootParent = 0xFFFF;

struct Extent {
  uint64_t offset = 0;
  uint32_t length = 0;
  bool operator==(const Extent&) const = default;
};

struct PackageEntry {
  std::string path;  // elements joined with '/'
  bool folder = false;
  uint64_t size = 0;
  std::vector<Extent> extents;  // file order; none for folders and empty files
};

using HashTable = std::array<uint8_t, kPackageBlockBytes>;
using HashEntry = std::array<uint8_t, kHashEntryBytes>;

// Why the header refuses the package, in the order the tests run; empty
// when it is downloadable content of this title.
std::string HeaderAcceptance(const std::optional<rex::filesystem::StfsHeader>& header);
// The package's title: the first display name's units up to its NUL.
std::u16string PackageTitle(const rex::filesystem::StfsHeader& header);

// A name that is one plain file-system entry on every platform.
bool IsPlainFileName(std::string_view name);

struct PackageReader {
  PackageReader(std::FILE* file, uint64_t file_size, const rex::filesystem::StfsHeader& header);

  std::FILE* file;
  uint64_t file_size;
  const rex::filesystem::StfsHeader& header;
  uint64_t first_block_offset;
  uint32_t tables_per_level;  // 1 or 2
  uint32_t level0_step;
  uint32_t level1_step;
  uint8_t separation_flags;
  uint32_t allocated_blocks;
  std::map<uint64_t, HashTable> cache;  // by the first copy's offset
};

uint64_t BlockOffset(const PackageReader& reader, uint32_t block);
std::optional<HashEntry> FindHashEntry(PackageReader& reader, uint32_t block);
std::optional<HashTable> ReadHashTable(PackageReader& reader, uint64_t key_offset, uint64_t read_offset);
// Reads and tests the file table into `entries`; empty when accepted, else
// the reason.
std::string ReadContentPackage(PackageReader& reader, std::vector<PackageEntry>& entries);

}  // namespace vk8
