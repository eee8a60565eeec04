// The package directory as the console image gives it: the archives' slot
// and member tables made into the global directory, then every lookup and
// check the loader makes of a package and its members.
// Input: per archive the offset and count of its slot table, then of its
// member table (big-endian words; offsets count from 0x40200000), then the
// bytes placed there: the tables and the names their words point to.
// Names may point anywhere in the image, so the bytes have no guard bands.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"

namespace {

constexpr uint32_t kTableArea = 0x40200000;
std::size_t g_last_size = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  uint32_t fields[kArchiveCount][4];
  for (auto& f : fields) {
    for (uint32_t& word : f) word = in.U32();
  }
  const std::string_view bytes = in.Rest();
  vk8fuzz::ZeroGuest(kTableArea, std::max(g_last_size, bytes.size()));
  std::memcpy(rex::GuestToHost(vk8fuzz::Guest(), kTableArea), bytes.data(), bytes.size());
  g_last_size = bytes.size();

  vk8fuzz::ZeroGuest(kPackageDataBlock, kOwnDataBlockSize);
  auto image = rex::GuestRef<PackageDirectoryImage>(kPackageDirectoryImageAddress);
  for (uint32_t a = 0; a < kArchiveCount; ++a) {
    image->archives[a].slotTable = kTableArea + fields[a][0];
    image->archives[a].slotCount = fields[a][1];
    image->archives[a].memberTable = kTableArea + fields[a][2];
    image->archives[a].memberCount = fields[a][3];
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
