// The archive directory: archives (one file holding many files, each on a
// 2,048-byte sector) by a small id, and the lookup of an entry's file name,
// open argument, first sector and sector count. The directory is the sound
// player library's; nothing in the program places a descriptor in it, so a
// lookup of the program always fails with a report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/sound_messages.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kArchiveIdCount = 256;
inline constexpr uint32_t kArchiveNameBytes = 256;
inline constexpr int32_t kArchiveSectorBytes = 2048;
// The size form whose sizes are byte counts in 32-bit words; every other
// form holds sector counts in 16-bit words.
inline constexpr uint8_t kArchiveByteSizes = 1;
inline constexpr int32_t kArchiveEntryRefused = -3;

// The fixed part of a descriptor; the header size and then one size per
// entry follow it (32-bit words in the byte form, 16-bit otherwise).
struct ArchiveDescriptor {
  be<int32_t> entryCount;            // 0
  uint8_t sizeForm;                  // 4
  uint8_t reserved[3];               // 5
  char fileName[kArchiveNameBytes];  // 8
  be<int32_t> openArgument;          // 264
  be<int32_t> baseSector;            // 268
  // 272: the sizes
};
static_assert(offsetof(ArchiveDescriptor, fileName) == 8);
static_assert(sizeof(ArchiveDescriptor) == 272);

struct ArchiveDirectory {
  be<uint32_t> descriptors[kArchiveIdCount];  // 0 = no archive of that id
};
inline constexpr uint32_t kArchiveDirectoryAddress = kMovieSoundTablesBlock + 0xC400;
static_assert(0xC400 + sizeof(ArchiveDirectory) <= kOwnDataBlockSize);
inline GuestRef<ArchiveDirectory> Archives() { return GuestRef<ArchiveDirectory>(kArchiveDirectoryAddress); }

void ClearArchiveDirectory();
// 0, or -3 after a report for an id without an archive or an index outside
// its entries.
int32_t CheckArchiveEntry(uint32_t archive, int32_t entry);
// The entry's name (256 bytes, NUL-padded), open argument, first sector,
// sector count and byte size; on failure 0, -1, -1, -1 and the name buffer
// untouched.
int32_t FindArchiveEntry(uint32_t archive, int32_t entry, uint32_t name, uint32_t open_argument,
                         uint32_t start_sector, uint32_t sector_count, uint32_t byte_size);
// FindArchiveEntry under the library lock, without the byte size.
int32_t LocateArchiveEntry(uint32_t archive, int32_t entry, uint32_t name, uint32_t open_argument,
                           uint32_t start_sector, uint32_t sector_count);
// The archive's file name inside its descriptor (for an id just accepted).
uint32_t GetArchiveFileName(uint32_t archive);

}  // namespace game
