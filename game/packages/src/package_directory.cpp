/*
 * Merges the tables of the archives into one global directory of packages and members, then
 * answers lookups by name and index from it. BuildPackageDirectory has to run first and only once,
 * because it rewrites member indices inside the image's own records. The directory holds guest
 * addresses, and a position in its arrays is the slot or member number that the other package code
 * passes around. Failed searches give -1, which the index lookups turn into an empty reference or
 * a size of 0, so calls can be chained without checks in between.
 */
#include "game/packages/package_directory.h"

#include <algorithm>
#include <cstring>

#include "game/packages/package_globals.h"
#include "package_directory_build.h"
#include "package_log.h"
#include "rex/logging.h"

namespace game {
namespace {

// Compares two zero-terminated guest texts; addresses wrap inside guest
// memory, so a text at its end never reads past it.
bool NamesEqual(uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = *GuestToHost(a + i), y = *GuestToHost(b + i);
    // The zero is tested only after both bytes proved equal, so one test ends both texts. A
    // shorter name fails at its own terminator, as "car" against "car2".
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Whether `count` records of `size` bytes from `table` lie inside guest
// memory.
bool TableInGuestMemory(uint32_t table, uint32_t count, uint32_t size) {
  // Summed in 64 bits, since a 32-bit sum would wrap and pass. A table that ends exactly at 4 GiB
  // still fits.
  return uint64_t(table) + uint64_t(count) * size <= (uint64_t(1) << 32);
}

}  // namespace

spdlog::logger* PackageLog() {
  static const rex::LogCategoryId id = rex::RegisterLogCategory("core");
  return rex::GetLoggerRaw(id);
}

void LogPackageRefused(int32_t slot, std::string_view reason) {
  if (auto* log = PackageLog()) {
    log->error("[packages] package \"{}\" (slot {}) refused: {}", PackageSlotName(slot), slot, reason);
  }
}

void BuildPackageDirectory() {
  PackageDirectory& dir = *Directory();
  const PackageDirectoryImage& image = *GuestRef<PackageDirectoryImage>(kPackageDirectoryImageAddress);
  // OpenArchiveFiles looks at this mode to turn away a second build, and QueueAndWait queues
  // nothing without it.
  dir.archiveMode = kArchiveModeRead;
  for (uint32_t a = 0; a < kArchiveCount; ++a) {
    const ArchiveImageTables& tables = image.archives[a];
    const uint32_t slot_count = tables.slotCount;
    const uint32_t member_count = tables.memberCount;
    const uint32_t member_base = dir.memberCount;
    // Comparing with the room left, instead of adding the counts, keeps a huge count from wrapping
    // past the limit.
    if (slot_count > kMaxPackageSlots - dir.slotCount || member_count > kMaxPackageMemberRecords - member_base) {
      if (auto* log = PackageLog()) {
        log->error("[packages] archive {} lists {} packages and {} members, more than the directory holds; "
                   "its packages are left out", a, slot_count, member_count);
      }
    } else if (!TableInGuestMemory(tables.slotTable, slot_count, uint32_t(sizeof(PackageSlot))) ||
               !TableInGuestMemory(tables.memberTable, member_count, uint32_t(sizeof(MemberRecord)))) {
      if (auto* log = PackageLog()) {
        log->error("[packages] archive {}'s package or member table runs past the end of memory; its packages "
                   "are left out", a);
      }
    } else {
      for (uint32_t i = 0; i < slot_count; ++i) {
        const uint32_t address = tables.slotTable + i * uint32_t(sizeof(PackageSlot));
        PackageSlot& slot = *GuestRef<PackageSlot>(address);
        // The image counts members from 0 within each archive. With 300 members already in the
        // directory, a package's range 5..9 becomes 305..309.
        slot.firstMember = uint16_t(slot.firstMember + member_base);
        slot.memberEnd = uint16_t(slot.memberEnd + member_base);
        dir.slots[dir.slotCount] = address;
        dir.slotCount += 1;
      }
      for (uint32_t j = 0; j < member_count; ++j) {
        dir.members[member_base + j] = tables.memberTable + j * uint32_t(sizeof(MemberRecord));
      }
      dir.memberCount = member_base + member_count;
    }
    // Set for an archive that was left out too. Its ends then equal those of the archive before
    // it, so HandleForIndex never picks it and archive numbers stay in step with archiveHandles.
    dir.slotEnd[a] = int32_t(dir.slotCount);
    dir.memberEnd[a] = int32_t(dir.memberCount);
    dir.archiveCount = a + 1;
  }
  if (dir.slotCount == 0) {
    if (auto* log = PackageLog()) {
      log->warn("[packages] the package directory is empty: the console image provides no directory tables");
    }
  }
}

GuestRef<PackageSlot> PackageSlotAt(int32_t slot) {
  const PackageDirectory& dir = *Directory();
  // The sign is tested first: cast to unsigned, the -1 of a failed search would be a huge index.
  if (slot < 0 || uint32_t(slot) >= dir.slotCount) return {};
  return GuestRef<PackageSlot>(dir.slots[slot]);
}

GuestRef<MemberRecord> MemberRecordAt(int32_t member) {
  const PackageDirectory& dir = *Directory();
  if (member < 0 || uint32_t(member) >= dir.memberCount) return {};
  return GuestRef<MemberRecord>(dir.members[member]);
}

// The end is exclusive. On false, first and end are untouched if the slot is unknown, but hold the
// bad values if the range itself is wrong, which lets a caller log them.
bool PackageMemberRange(int32_t slot, int32_t& first, int32_t& end) {
  const auto record = PackageSlotAt(slot);
  if (!record) return false;
  first = record->firstMember;
  end = record->memberEnd;
  return first <= end && uint32_t(end) <= Directory()->memberCount;
}

std::string PackageSlotName(int32_t slot) {
  const auto record = PackageSlotAt(slot);
  return record ? rex::ReadGuestString(record->name, 256) : std::string("?");
}

uint32_t MemberBufferSize(int32_t member) {
  const auto record = MemberRecordAt(member);
  // Reads move whole sectors, so a 3000-byte member in 2 sectors needs 4096 bytes.
  return record ? std::max(uint32_t(record->size), record->sectorCount * kSectorSize) : 0;
}

int32_t FirstMemberBeyond(int32_t first, int32_t end, uint32_t extent) {
  for (int32_t m = first; m < end; ++m) {
    const auto record = MemberRecordAt(m);
    // The offset is tested first so that the subtraction cannot wrap. With an extent of 4096, a
    // member at 4000 with 100 bytes is returned, as only 96 are left.
    if (!record || record->offset > extent || record->size > extent - record->offset) return m;
  }
  return -1;
}

int32_t FindPackageSlot(uint32_t name) {
  const PackageDirectory& dir = *Directory();
  for (uint32_t i = 0; i < dir.slotCount; ++i) {
    if (NamesEqual(GuestRef<PackageSlot>(dir.slots[i])->name, name)) return int32_t(i);
  }
  return -1;
}

int32_t FindPackageMember(uint32_t member_name, int32_t slot) {
  int32_t first = 0, end = 0;
  if (!PackageMemberRange(slot, first, end)) return -1;
  const PackageDirectory& dir = *Directory();
  for (int32_t m = first; m < end; ++m) {
    if (NamesEqual(GuestRef<MemberRecord>(dir.members[m])->name, member_name)) return m;
  }
  return -1;
}

int32_t FindMemberByNames(uint32_t member_name, uint32_t package_name) {
  return FindPackageMember(member_name, FindPackageSlot(package_name));
}

// Searches the members of all archives in directory order, so the first package holding the name
// wins.
int32_t FindMemberByName(uint32_t member_name) {
  const PackageDirectory& dir = *Directory();
  for (uint32_t m = 0; m < dir.memberCount; ++m) {
    if (NamesEqual(GuestRef<MemberRecord>(dir.members[m])->name, member_name)) return int32_t(m);
  }
  return -1;
}

uint32_t GetMemberSize(int32_t member) {
  const auto record = MemberRecordAt(member);
  return record ? uint32_t(record->size) : 0;
}

uint32_t GetPackageSlotSize(int32_t slot) {
  const auto record = PackageSlotAt(slot);
  if (!record) return 0;
  const int32_t sectors_bytes = int32_t(record->sectorCount * kSectorSize);
  uint32_t size = uint32_t(sectors_bytes);
  if (record->compressed != 0) {
    const int32_t unpacked = int32_t(record->unpackedSizeA + record->unpackedSizeB);
    // The extra bytes leave room for ReadPackageMembers to push the sectors back by a whole number
    // of sectors. For 3 sectors (6144 bytes) that unpack to 10000 bytes the size is 10000 + 2047 =
    // 12047.
    size = uint32_t(std::max(sectors_bytes, unpacked)) + kSectorSize - 1;
  }
  record->bufferSize = size;
  return size;
}

namespace {

int32_t HandleForIndex(int32_t index, const be<int32_t> (&ends)[kArchiveCount]) {
  const PackageDirectory& dir = *Directory();
  for (uint32_t a = 0; a < dir.archiveCount && a < kArchiveCount; ++a) {
    // The ends rise from archive to archive, so the first one above the index names the owner.
    // With ends 10, 10, 25, index 12 belongs to archive 2. The index has to be a valid one, which
    // callers check beforehand.
    if (ends[a] > index) return dir.archiveHandles[a];
  }
  return -1;
}

}  // namespace

int32_t GetArchiveHandleForSlot(int32_t slot) { return HandleForIndex(slot, Directory()->slotEnd); }

int32_t GetArchiveHandleForMember(int32_t member) { return HandleForIndex(member, Directory()->memberEnd); }

void WritePackageDirectoryData() {
  *GuestRef<PackageDirectoryImage>(kPackageDirectoryImageAddress) = PackageDirectoryImage{};
}

}  // namespace game
