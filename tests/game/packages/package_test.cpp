/*
 * Lays texts and package directories into guest memory for the package tests and keeps the
 * addresses later calls need. WriteDirectory must run before ImageSlot, which indexes the slot
 * tables it stored.
 */
#include "package_test.h"

#include <fmt/format.h>

namespace pkgtest {

void PackageTest::SetUp() {
  GuestMemoryTest::SetUp();
  Claim(game::kPackageDataBlock, game::kOwnDataBlockSize);
  Claim(game::kPackageLoaderDataBlock, game::kOwnDataBlockSize);
}

uint32_t PackageTest::Text(std::string_view text) {
  const uint32_t address = next_text_;
  WriteString(address, text);
  // One byte more than the text, for its terminator: "abc" moves the next address on by 4.
  next_text_ += uint32_t(text.size() + 1);
  return address;
}

PackageTest::ArchiveTexts PackageTest::WriteDirectory(const TestArchives& archives, const ArchiveTexts& paths) {
  const vk8test::PackageDirectoryLayout layout = vk8test::LayOutPackageDirectory(archives, paths, kTableArea);
  WriteBytes(layout.base, layout.tables.data(), layout.tables.size());
  *Record<game::PackageDirectoryImage>(game::kPackageDirectoryImageAddress) = layout.record;
  slot_tables_ = layout.slot_tables;
  return layout.files;
}

rex::GuestRef<game::PackageSlot> PackageTest::ImageSlot(uint32_t archive, uint32_t slot) const {
  return rex::GuestRef<game::PackageSlot>(slot_tables_[archive] + slot * uint32_t(sizeof(game::PackageSlot)));
}

TestArchives ImageShapedArchives() {
  TestArchives archives;
  for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
    const uint32_t slots = kImageSlotCounts[a];
    const uint32_t members = kImageMemberCounts[a];
    for (uint32_t s = 0; s < slots; ++s) {
      TestPackage package{fmt::format("a{}p{}", a, s), {}};
      // Neighbouring slots share a bound, so no member is lost or doubled: archive 0 (1277
      // members, 431 slots) gives slot 0 members 0 and 1, slot 1 members 2 to 4.
      for (uint32_t m = s * members / slots; m < (s + 1) * members / slots; ++m) {
        package.members.push_back({fmt::format("a{}m{}", a, m), {}});
      }
      archives[a].push_back(std::move(package));
    }
  }
  return archives;
}

}  // namespace pkgtest
