/*
 * Opens packages and single members into sector-aligned buffers, builds the read requests for them
 * and gives the buffers back. The order is open, read, release, and the record's index doubles as
 * its state: -1 means that it owns no buffer. Buffers come from the heap or from an arena whose
 * two marks move towards each other. The loader fills in the data pointers through the record's
 * address, so a record has to stay in place until its read is done. The last functions gather
 * requested packages into a list and add up the space they need.
 */
#include "game/packages/package_objects.h"

#include <algorithm>

#include <fmt/format.h>

#include "console/heap.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_loader.h"
#include "package_log.h"

namespace game {
namespace {

// Rounds up to a sector and leaves aligned values alone: 5000 becomes 6144, and 6144 stays.
constexpr uint32_t AlignToSector(uint32_t address) { return (address + kSectorSize - 1) & ~(kSectorSize - 1); }
constexpr uint64_t AlignToSector64(uint64_t size) { return (size + kSectorSize - 1) & ~uint64_t{kSectorSize - 1}; }

void ReportNoRoom(std::string_view what, uint32_t size, uint32_t arena) {
  if (auto* log = PackageLog()) {
    log->error("[packages] no room for {} ({} bytes) in {}", what, size,
               arena != 0 ? fmt::format("load arena {:#010x}", arena) : std::string("the heap"));
  }
}

// Package objects and member handles: a buffer of `size` bytes plus the
// slack for aligning it, from the record's arena (after saving its bottom
// mark, whichever end is used) or from the heap. Without room the record
// stays released (index -1).
template <typename Record>
void TakeBuffer(Record& record, be<int32_t> Record::*index, int32_t value, uint32_t size, uint32_t from_top,
                std::string_view what) {
  const uint32_t arena = record.arena;
  uint32_t raw = 0;
  // Adding the slack to a larger size would wrap to a tiny request. Such a size leaves raw at 0
  // and is reported as lack of room.
  if (size <= 0xFFFFFFFFu - kBufferAlignmentSlack) {
    if (arena != 0) {
      record.mark.index = kArenaBottomMark;
      record.mark.position = GuestRef<LoadArena>(arena)->marks[kArenaBottomMark];
      raw = TakeFromLoadArena(arena, size + kBufferAlignmentSlack, from_top);
    } else {
      raw = console::malloc(size + kBufferAlignmentSlack);
    }
  }
  if (raw == 0) {
    ReportNoRoom(what, size, arena);
    return;
  }
  // Set only once there is a buffer, so an index other than -1 always means that there is
  // something to release.
  record.*index = value;
  record.rawAllocation = raw;
  // Skips at most 2047 bytes, which the slack covers, so the full size still fits behind the
  // aligned address.
  record.buffer = AlignToSector(raw);
}

void ReportUnknown(std::string_view kind, uint32_t name) {
  if (auto* log = PackageLog()) log->error("[packages] no {} named \"{}\"", kind, rex::ReadGuestString(name, 256));
}

// Gives a buffer back: an arena's bottom mark goes back to where it was when
// the buffer was taken, a heap block is freed.
template <typename Record> void ReleaseBuffer(Record& record, be<int32_t> Record::*index) {
  // Covers a record that never got a buffer and a second release, which would otherwise free the
  // block twice.
  if (record.*index == -1) return;
  record.*index = -1;
  if (record.arena != 0) {
    // Putting the mark back also frees whatever was taken from below later on. If A was taken at
    // mark 0 and B at 4000, releasing A gives up B's space too, so arena buffers are released
    // newest first or all together.
    RestoreLoadArenaMark(record.arena, record.mark.index, record.mark.position);
  } else {
    console::free(record.rawAllocation);
  }
  record.rawAllocation = 0;
}

void QueueAndWait(const LoadRequest& request, uint32_t no_wait) {
  if (Directory()->archiveMode != kArchiveModeRead) return;
  // A full ring has already been logged. The caller gets no result and can tell only by the
  // pointers, which stay 0.
  if (!QueueLoadRequest(kPackageLoaderAddress, request)) return;
  if (no_wait == 0) WaitForPackageLoader(kPackageLoaderAddress);
}

}  // namespace

void OpenPackage(uint32_t object, uint32_t package_name, uint32_t arena, uint32_t from_top) {
  PackageObject& o = *GuestRef<PackageObject>(object);
  // The fields are overwritten without a look at their old values, so an object that still owns a
  // buffer has to be released before it is opened again.
  o.arena = arena;
  o.slot = -1;
  o.rawAllocation = 0;
  o.buffer = 0;
  std::fill(std::begin(o.members), std::end(o.members), be<uint32_t>{});
  const int32_t slot = FindPackageSlot(package_name);
  if (slot < 0) {
    ReportUnknown("package", package_name);
    return;
  }
  TakeBuffer(o, &PackageObject::slot, slot, GetPackageSlotSize(slot), from_top,
             fmt::format("package \"{}\"", PackageSlotName(slot)));
}

void ReadPackageMembers(uint32_t object, uint32_t no_wait) {
  const PackageObject& o = *GuestRef<PackageObject>(object);
  const int32_t slot = o.slot;
  const auto record = PackageSlotAt(slot);
  // An object whose opening failed has slot -1 and ends here without a second log line.
  if (!record) return;
  int32_t first = 0, end = 0;
  if (!PackageMemberRange(slot, first, end)) {
    LogPackageRefused(slot, fmt::format("its member range {}..{} does not lie within the directory's {} members",
                                        first, end, uint32_t(Directory()->memberCount)));
    return;
  }
  const int32_t count = end - first;
  if (count <= 0) return;
  if (uint32_t(count) > kMaxPackageMembers) {
    LogPackageRefused(slot, fmt::format("it has {} members, more than the {} a package object holds", count,
                                        kMaxPackageMembers));
    return;
  }
  // Nothing to do when every member has its pointer; if even one is 0, the whole package is read.
  if (std::all_of(o.members, o.members + count, [](uint32_t pointer) { return pointer != 0; })) return;

  LoadRequest request{};
  request.kind = kLoadPackage;
  request.target = object;
  request.archiveHandle = GetArchiveHandleForSlot(slot);
  request.firstSector = record->firstSector;
  request.sectorCount = record->sectorCount;
  request.firstMember = uint16_t(first);
  request.memberEnd = uint16_t(end);
  const uint32_t sectors_bytes = record->sectorCount * kSectorSize;
  if (record->compressed == 0) {
    // Uncompressed members can be checked before the read, because the sectors are their final
    // layout. For compressed ones UpdateDecompression does this after unpacking.
    if (const int32_t m = FirstMemberBeyond(first, end, sectors_bytes); m >= 0) {
      LogPackageRefused(slot, fmt::format("member {} lies outside its {} sectors", m, uint32_t(record->sectorCount)));
      return;
    }
    request.destination = o.buffer;
  } else {
    // The sectors go to the end of the buffer, so that the output can grow
    // from the buffer's start up to the compressed bytes.
    const uint32_t compressed = record->compressedBytes;
    // Zero has to be refused here: CompleteRequest takes a request with 0 compressed bytes for an
    // uncompressed package and would point members into packed data.
    if (compressed == 0 || compressed > sectors_bytes) {
      LogPackageRefused(slot, fmt::format("{} compressed bytes do not fit its {} sectors", compressed,
                                          uint32_t(record->sectorCount)));
      return;
    }
    // The unpacked extent in 64 bits: the sectors must land inside the
    // buffer that the slot's size gave, or the read would go past it.
    const uint64_t unpacked = uint64_t{record->unpackedSizeA} + record->unpackedSizeB;
    // Rounded up so that the read still lands on a sector boundary. For 3 sectors (6144 bytes) and
    // 10000 unpacked bytes, the lead is 3856 rounded up to 4096, and the sectors end at 10240,
    // inside the 12047 bytes of the buffer.
    const uint64_t lead = unpacked > sectors_bytes ? AlignToSector64(unpacked - sectors_bytes) : 0;
    if (const uint32_t size = GetPackageSlotSize(slot); lead + sectors_bytes > size) {
      LogPackageRefused(slot, fmt::format("its unpacked extent of {} bytes does not fit its {}-byte buffer", unpacked,
                                          size));
      return;
    }
    const uint32_t destination = o.buffer + uint32_t(lead);
    request.destination = destination;
    request.compressedBytes = compressed;
    // The compressed bytes sit at the end of the last sector, with any padding in front. With 6000
    // of them in those 3 sectors, they start at buffer + 4096 + 144.
    request.compressedStart = destination + sectors_bytes - compressed;
    request.unpackDestination = o.buffer;
  }
  QueueAndWait(request, no_wait);
}

// Gives 0 for a null or released object, an unknown name and a member that is not loaded yet, so a
// caller polling after a read without waiting sees 0 until the loader is done.
uint32_t GetPackageMember(uint32_t object, uint32_t member_name) {
  if (object == 0) return 0;
  const PackageObject& o = *GuestRef<PackageObject>(object);
  const int32_t member = FindPackageMember(member_name, o.slot);
  if (member < 0) return 0;
  // The slot needs no check of its own, since FindPackageMember finds nothing in an invalid one.
  const uint32_t index = uint32_t(member - PackageSlotAt(o.slot)->firstMember);
  return index < kMaxPackageMembers ? uint32_t(o.members[index]) : 0;
}

// Comes from the directory, so it is known as soon as the package is open, before any read.
uint32_t GetPackageMemberSize(uint32_t object, uint32_t member_name) {
  if (object == 0) return 0;
  return GetMemberSize(FindPackageMember(member_name, GuestRef<PackageObject>(object)->slot));
}

void ReleasePackage(uint32_t object) {
  // The old member pointers stay in the array, but GetPackageMember no longer returns them because
  // the slot is -1.
  ReleaseBuffer(*GuestRef<PackageObject>(object), &PackageObject::slot);
}

void OpenPackageAlt(uint32_t handle, uint32_t member_name, uint32_t arena, uint32_t from_top) {
  MemberHandle& h = *GuestRef<MemberHandle>(handle);
  h.arena = arena;
  h.data = 0;
  h.member = -1;
  h.rawAllocation = 0;
  h.buffer = 0;
  // No package is named here: the first member of that name in the whole directory is taken.
  const int32_t member = FindMemberByName(member_name);
  if (member < 0) {
    ReportUnknown("member", member_name);
    return;
  }
  TakeBuffer(h, &MemberHandle::member, member, MemberBufferSize(member), from_top,
             fmt::format("member \"{}\"", rex::ReadGuestString(member_name, 256)));
}

void ReadPackageMembersAlt(uint32_t handle, uint32_t no_wait) {
  const MemberHandle& h = *GuestRef<MemberHandle>(handle);
  if (h.data != 0) return;
  const int32_t member = h.member;
  const auto record = MemberRecordAt(member);
  if (!record) return;
  LoadRequest request{};
  request.kind = kLoadMember;
  request.target = handle;
  request.destination = h.buffer;
  request.archiveHandle = GetArchiveHandleForMember(member);
  request.firstSector = record->firstSector;
  request.sectorCount = record->sectorCount;
  request.firstMember = uint16_t(member);
  request.memberEnd = uint16_t(member + 1);
  // The member's bytes start where its offset falls in its first sector and
  // must end inside its sectors, as a package's members inside the package.
  const uint64_t start = record->offset % kSectorSize;
  if (record->size != 0 && start + record->size > uint64_t{record->sectorCount} * kSectorSize) {
    LogRequestRefused(request, fmt::format("its {} bytes at {} run past its {} sectors", uint32_t(record->size),
                                           start, uint32_t(record->sectorCount)));
    return;
  }
  QueueAndWait(request, no_wait);
}

void ReleasePackageAlt(uint32_t handle) {
  ReleaseBuffer(*GuestRef<MemberHandle>(handle), &MemberHandle::member);
}

// In a MemberHandle the word at byte 12 is data, so this gives the loaded address there, or 0
// before the read is done.
uint32_t GetFourthWord(uint32_t record) { return Load<uint32_t>(record + 12); }

void InitLoadArena(uint32_t arena, uint32_t size, uint32_t memory) {
  LoadArena& a = *GuestRef<LoadArena>(arena);
  // Memory passed in is used as it is and has to hold size bytes; only without it does the arena
  // allocate its own.
  const uint32_t block = memory != 0 ? memory : console::malloc(size);
  if (block == 0) {
    ReportNoRoom("a load arena", size, 0);
    // An arena without a block turns down every later request in TakeFromLoadArena, so callers get
    // 0 and not a stray address.
    a = LoadArena{};
    return;
  }
  a.size = size;
  a.block = block;
  a.base = block;
  a.end = block + size;
  a.marks[kArenaBottomMark] = block;
  a.marks[kArenaTopMark] = block + size;
}

void ReleaseLoadArena(uint32_t arena, uint32_t physical) {
  LoadArena& a = *GuestRef<LoadArena>(arena);
  if (a.block == 0) return;
  // The flag has to match how the block was obtained: physical memory goes back through
  // XPhysicalFree, heap memory through free. The block is freed even if the caller supplied it to
  // InitLoadArena.
  if (physical != 0) {
    console::XPhysicalFree(a.block);
  } else {
    console::free(a.block);
  }
  // Marks the arena as released, so that a second release returns early and nothing more can be
  // taken or restored.
  a.block = 0;
  a.marks[kArenaBottomMark] = 0;
  a.marks[kArenaTopMark] = 0;
}

uint32_t TakeFromLoadArena(uint32_t arena, uint32_t size, uint32_t from_top) {
  LoadArena& a = *GuestRef<LoadArena>(arena);
  const uint32_t bottom = a.marks[kArenaBottomMark];
  const uint32_t top = a.marks[kArenaTopMark];
  // Only the space between the marks, and only while both lie in the block.
  const bool marks_inside = a.base <= bottom && bottom <= top && top <= a.end;
  // Marks that have crossed or left the block count as no free space, since top - bottom could
  // wrap to a huge number.
  const uint32_t free = a.block != 0 && marks_inside ? top - bottom : 0;
  if (size > free) {
    if (auto* log = PackageLog()) {
      log->error("[packages] load arena {:#010x} has {} bytes free, {} asked", arena, free, size);
    }
    return 0;
  }
  if (from_top != 0) {
    // The new top is itself the start of the bytes handed out, while from below it is the old
    // bottom. In a block 1000..9000, taking 3000 from the top gives 6000; taking 2000 from below
    // then gives 1000 and leaves 3000..6000 free.
    a.marks[kArenaTopMark] = top - size;
    return top - size;
  }
  a.marks[kArenaBottomMark] = bottom + size;
  return bottom;
}

uint32_t GetLoadArenaMark(uint32_t out_mark, uint32_t arena, uint32_t index) {
  // An unknown index leaves the caller's mark as it was.
  if (index > kArenaTopMark) return 0;
  const uint32_t position = GuestRef<LoadArena>(arena)->marks[index];
  ArenaMark& mark = *GuestRef<ArenaMark>(out_mark);
  mark.index = index;
  mark.position = position;
  return position;
}

void RestoreLoadArenaMark(uint32_t arena, uint32_t index, uint32_t position) {
  if (index > kArenaTopMark) return;
  LoadArena& a = *GuestRef<LoadArena>(arena);
  // A mark from elsewhere (another arena, or this one before it was set up
  // again) would hand out memory outside the block.
  if (a.block == 0 || position < a.base || position > a.end) {
    if (auto* log = PackageLog()) {
      log->error("[packages] load arena {:#010x}: mark {} at {:#010x} lies outside its block {:#010x}..{:#010x}; "
                 "not restored", arena, index, position, uint32_t(a.base), uint32_t(a.end));
    }
    return;
  }
  // Not compared with the other mark; if the two cross, TakeFromLoadArena finds no free space.
  a.marks[index] = position;
}

void RequestPackage(uint32_t package_name) {
  const auto record = PackageSlotAt(FindPackageSlot(package_name));
  if (!record) {
    ReportUnknown("package", package_name);
    return;
  }
  // Only a flag, so asking twice for a package still gives one list entry.
  // CollectRequestedPackages turns the flags into the list.
  record->requested = 1;
}

void ClearPackageRequests() {
  const PackageDirectory& dir = *Directory();
  // Flags and list are cleared together; a flag left set would bring its package back at the next
  // collection.
  for (uint32_t i = 0; i < dir.slotCount; ++i) GuestRef<PackageSlot>(dir.slots[i])->requested = 0;
  PackageRequestEntry* entries = GuestRef<PackageRequestList>(kPackageRequestList)->entries;
  for (uint32_t e = 0; e < kPackageRequestEntries; ++e) entries[e] = PackageRequestEntry{};
}

void CollectRequestedPackages() {
  const PackageDirectory& dir = *Directory();
  PackageRequestEntry* entries = GuestRef<PackageRequestList>(kPackageRequestList)->entries;
  uint32_t e = 0;
  // Entries come out in directory order, not in the order of the requests. Those behind the last
  // one written keep their old content, so the sequence is clear, request, collect.
  for (uint32_t i = 0; i < dir.slotCount; ++i) {
    const PackageSlot& slot = *GuestRef<PackageSlot>(dir.slots[i]);
    if (slot.requested == 0) continue;
    if (e == kPackageRequestEntries) {
      LogPackageRefused(int32_t(i), fmt::format("more than {} packages are requested", kPackageRequestEntries));
      // Goes on instead of stopping, so that each package left over is named in the log.
      continue;
    }
    entries[e].memberName = 0;
    entries[e].packageName = slot.name;
    ++e;
  }
}

void GetPackageRequestEntry(uint32_t entry, uint32_t out_member_name, uint32_t out_package_name) {
  // An index past the list gives two zeros, the same as an empty entry.
  PackageRequestEntry value{};
  if (entry < kPackageRequestEntries) value = GuestRef<PackageRequestList>(kPackageRequestList)->entries[entry];
  Store<uint32_t>(out_member_name, value.memberName);
  Store<uint32_t>(out_package_name, value.packageName);
}

uint32_t PlanPackageLoads() {
  const PackageRequestEntry* entries = GuestRef<PackageRequestList>(kPackageRequestList)->entries;
  uint32_t total = 0;
  for (uint32_t e = 0; e < kPackageRequestEntries; ++e) {
    const PackageRequestEntry& entry = entries[e];
    if (entry.packageName == 0) continue;
    const int32_t slot = FindPackageSlot(entry.packageName);
    if (slot < 0) {
      ReportUnknown("package", entry.packageName);
      continue;
    }
    uint32_t size;
    if (entry.memberName == 0) {
      size = GetPackageSlotSize(slot);
    } else {
      const int32_t member = FindPackageMember(entry.memberName, slot);
      if (member < 0) {
        ReportUnknown("member", entry.memberName);
        continue;
      }
      size = MemberBufferSize(member);
    }
    // The same slack that TakeBuffer adds, counted for each entry because each buffer is aligned
    // on its own. Packages of 4096 and 6144 bytes need 6143 + 8191 = 14334.
    total += size + kBufferAlignmentSlack;
  }
  return total;
}

}  // namespace game
