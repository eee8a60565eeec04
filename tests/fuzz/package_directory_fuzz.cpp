// The package directory as the console image gives it: the archives' slot
// and member tables made into the global directory, then every lookup and
// check the loader makes of a package and its members.
// Input: the length (big-endian word) and bytes of a text area placed at
// 0x40000000 (the names' words point into it), then per archive its slot
// and member counts (words), then the tables, laid as the image lays them
// from 0x40200000: each archive's slot records, then its member records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"

namespace {

constexpr uint32_t kTextArea = 0x40000000;
constexpr uint32_t kTableArea = 0x40200000;
constexpr uint32_t kMaxText = 0x10000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  const std::string_view text = in.Bytes(std::min(in.U32(), kMaxText));
  uint32_t counts[kArchiveCount][2];
  for (auto& c : counts) {
    c[0] = in.U32();
    c[1] = in.U32();
  }
  // The image holds the tables it declares, one archive's after the other's.
  // Counts past the directory's limits are refused before any record is
  // read, so such an archive's tables take no room here; bytes the input
  // lacks are zero.
  uint32_t extents[kArchiveCount][2];
  std::size_t declared = 0;
  for (uint32_t a = 0; a < kArchiveCount; ++a) {
    extents[a][0] = std::min(counts[a][0], kMaxPackageSlots) * uint32_t(sizeof(PackageSlot));
    extents[a][1] = std::min(counts[a][1], kMaxPackageMemberRecords) * uint32_t(sizeof(MemberRecord));
    declared += extents[a][0] + extents[a][1];
  }
  std::string tables(in.Rest());
  tables.resize(std::max(tables.size(), declared));

  // Names may lie anywhere in the image, so the text area has no guard bands.
  vk8fuzz::ZeroGuest(kTextArea, kMaxText + 1);
  std::memcpy(rex::GuestToHost(vk8fuzz::Guest(), kTextArea), text.data(), text.size());
  vk8fuzz::GuardedRange table_range(kTableArea, tables);

  vk8fuzz::ZeroGuest(kPackageDataBlock, kOwnDataBlockSize);
  auto image = rex::GuestRef<PackageDirectoryImage>(kPackageDirectoryImageAddress);
  uint32_t at = kTableArea;
  for (uint32_t a = 0; a < kArchiveCount; ++a) {
    image->archives[a].slotTable = at;
    image->archives[a].slotCount = counts[a][0];
    at += extents[a][0];
    image->archives[a].memberTable = at;
    image->archives[a].memberCount = counts[a][1];
    at += extents[a][1];
  }
  OpenArchiveFiles();

  const PackageDirectory& dir = *Directory();
  if (dir.slotCount > kMaxPackageSlots || dir.memberCount > kMaxPackageMemberRecords) std::abort();
  // A bounded share of the lookups keeps each run short.
  const int32_t slots = int32_t(std::min<uint32_t>(dir.slotCount, 64));
  for (int32_t slot = -1; slot <= slots; ++slot) {
    (void)GetPackageSlotSize(slot);
    (void)GetArchiveHandleForSlot(slot);
    (void)PackageSlotName(slot);
    int32_t first = 0, end = 0;
    if (!PackageMemberRange(slot, first, end)) continue;
    if (first < 0 || first > end || uint32_t(end) > dir.memberCount) std::abort();
    (void)FirstMemberBeyond(first, end, PackageSlotAt(slot)->unpackedSizeA);
    if (FindPackageSlot(PackageSlotAt(slot)->name) > slot) std::abort();
    for (int32_t m = first; m < std::min(end, first + 64); ++m) {
      const uint32_t name = MemberRecordAt(m)->name;
      if (FindPackageMember(name, slot) < first) std::abort();
      (void)FindMemberByNames(name, PackageSlotAt(slot)->name);
      (void)FindMemberByName(name);
      (void)MemberBufferSize(m);
      (void)GetMemberSize(m);
      (void)GetArchiveHandleForMember(m);
    }
  }
  return 0;
}
