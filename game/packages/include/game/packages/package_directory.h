// The package directory: which packages (named runs of 2048-byte sectors)
// and members (the named data items inside them) the three archive files
// hold. The directory is data of the console image, one slot table and one
// member table per archive; OpenArchiveFiles turns them into one global
// directory with global slot and member indices and opens the archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSectorSize = 2048;
inline constexpr uint32_t kArchiveCount = 3;
inline constexpr uint32_t kMaxPackageSlots = 4096;
inline constexpr uint32_t kMaxPackageMemberRecords = 6144;
// The value of the archive mode word once the directory is built.
inline constexpr uint32_t kArchiveModeRead = 2;
// OpenFile arguments of the archives: read access, open existing, request
// priority 5, no options.
inline constexpr uint32_t kArchiveAccess = 1;
inline constexpr uint32_t kArchiveCreationDisposition = 3;
inline constexpr int32_t kArchivePriority = 5;

// One package of an archive (a data format of the image).
struct PackageSlot {
  be<uint32_t> name;             // zero-terminated text
  be<uint32_t> firstSector;
  be<uint16_t> sectorCount;
  be<uint16_t> firstMember;      // within the archive in the image; global once built
  be<uint16_t> memberEnd;        // exclusive, same
  be<uint16_t> compressed;       // non-zero: stored compressed
  be<uint32_t> compressedBytes;
  be<uint32_t> unpackedSizeA;    // the two sizes whose sum is the unpacked extent
  be<uint32_t> unpackedSizeB;
  be<uint32_t> bufferSize;       // written by GetPackageSlotSize
  uint8_t requested;
  uint8_t unused[3];
};
static_assert(sizeof(PackageSlot) == 36);
static_assert(offsetof(PackageSlot, firstSector) == 4);
static_assert(offsetof(PackageSlot, sectorCount) == 8);
static_assert(offsetof(PackageSlot, firstMember) == 10);
static_assert(offsetof(PackageSlot, memberEnd) == 12);
static_assert(offsetof(PackageSlot, compressed) == 14);
static_assert(offsetof(PackageSlot, compressedBytes) == 16);
static_assert(offsetof(PackageSlot, unpackedSizeA) == 20);
static_assert(offsetof(PackageSlot, unpackedSizeB) == 24);
static_assert(offsetof(PackageSlot, bufferSize) == 28);
static_assert(offsetof(PackageSlot, requested) == 32);

// One member of a package (a data format of the image).
struct MemberRecord {
  be<uint32_t> name;         // zero-terminated text
  be<uint32_t> firstSector;  // in the archive file
  be<uint16_t> sectorCount;
  be<uint16_t> unused;
  be<uint32_t> size;         // bytes
  be<uint32_t> offset;       // inside the package's (unpacked) data
};
static_assert(sizeof(MemberRecord) == 20);
static_assert(offsetof(MemberRecord, sectorCount) == 8);
static_assert(offsetof(MemberRecord, size) == 12);
static_assert(offsetof(MemberRecord, offset) == 16);

// Where the image keeps one archive's tables and the archive's path (image
// data: PackageDirectoryImage, in the package layer's block of the image's
// data).
struct ArchiveImageTables {
  be<uint32_t> slotTable;    // PackageSlot records
  be<uint32_t> slotCount;
  be<uint32_t> memberTable;  // MemberRecords, following the slot table
  be<uint32_t> memberCount;
  be<uint32_t> path;         // zero-terminated text
};
static_assert(sizeof(ArchiveImageTables) == 20);

struct PackageDirectoryImage {
  ArchiveImageTables archives[kArchiveCount];
};

// The global directory (one instance, zero at load).
struct PackageDirectory {
  be<uint32_t> slots[kMaxPackageSlots];             // PackageSlot addresses by slot index
  be<uint32_t> slotCount;
  be<uint32_t> members[kMaxPackageMemberRecords];   // MemberRecord addresses by member index
  be<uint32_t> memberCount;
  be<int32_t> slotEnd[kArchiveCount];               // slot count after each archive
  be<int32_t> memberEnd[kArchiveCount];             // member count after each archive
  be<uint32_t> archiveCount;
  be<int32_t> archiveHandles[kArchiveCount];        // file-layer handles
  be<uint32_t> archiveMode;
};

// Builds the directory from the image's tables, opens the three archives and
// clears the package requests. Called once at start-up.
void OpenArchiveFiles();
// Opens one archive (read only) and stores the file-layer handle, or the
// file layer's negative status, at its index.
void OpenArchiveFile(uint32_t archive, uint32_t path);
// Closes every archive that was added to the directory.
void CloseArchiveFiles();

// Lookups: exact, case-sensitive, first match in index order; -1 when none.
int32_t FindPackageSlot(uint32_t name);
int32_t FindPackageMember(uint32_t member_name, int32_t slot);
int32_t FindMemberByNames(uint32_t member_name, uint32_t package_name);
int32_t FindMemberByName(uint32_t member_name);
// A member's size in bytes; 0 for an index outside the directory.
uint32_t GetMemberSize(int32_t member);
// The buffer size that a package needs (also stored in the slot); 0 for an
// index outside the directory.
uint32_t GetPackageSlotSize(int32_t slot);
// The handle of the archive that holds a slot or member index, else -1.
int32_t GetArchiveHandleForSlot(int32_t slot);
int32_t GetArchiveHandleForMember(int32_t member);

// The records of an index; a null reference for an index outside the
// directory.
GuestRef<PackageSlot> PackageSlotAt(int32_t slot);
GuestRef<MemberRecord> MemberRecordAt(int32_t member);
// The slot's member range [first, end) when it lies inside the member table.
bool PackageMemberRange(int32_t slot, int32_t& first, int32_t& end);
// Bytes a member's own buffer needs: its size, or its whole sectors when
// they are more (a member read writes whole sectors).
uint32_t MemberBufferSize(int32_t member);
// The first member of [first, end) whose data does not lie inside the first
// `extent` bytes of its package, else -1.
int32_t FirstMemberBeyond(int32_t first, int32_t end, uint32_t extent);
// The slot's package name for log lines ("?" for an index outside).
std::string PackageSlotName(int32_t slot);

// Stands in for the image's PackageDirectoryImage where no image provides
// it: an empty directory (no slots, no members, no archive paths).
void WritePackageDirectoryData();

}  // namespace game
