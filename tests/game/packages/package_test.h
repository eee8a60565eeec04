// Fixture of the package tests: small directories written into guest
// memory the way the image holds them, and the archive files that go with
// them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/packages/package_globals.h"
#include "guest_test.h"
#include "package_archives.h"

namespace pkgtest {

using TestMember = vk8test::ArchiveMember;
using TestPackage = vk8test::ArchivePackage;
using TestArchive = vk8test::ArchiveContents;
using TestArchives = vk8test::GameArchives;
using vk8test::PackageData;

// Fixture memory: texts, then the directory tables.
inline constexpr uint32_t kTextArea = 0x40000000;
inline constexpr uint32_t kTableArea = 0x40200000;
inline constexpr uint32_t kScratchArea = 0x40800000;  // objects, arenas, out words

class PackageTest : public vk8test::GuestMemoryTest {
 protected:
  // Every test starts with the package layer's globals at zero.
  void SetUp() override;

  // A zero-terminated text in the fixture's text area; its address.
  uint32_t Text(std::string_view text);

  // Writes the directory of the archives (vk8test::LayOutPackageDirectory)
  // and the image's record of where it is, with the given archive paths.
  // Returns each archive file's contents.
  using ArchiveTexts = vk8test::ArchiveTexts;
  ArchiveTexts WriteDirectory(const TestArchives& archives, const ArchiveTexts& paths = {});

  // The image's record of slot i of archive a (valid after WriteDirectory).
  rex::GuestRef<game::PackageSlot> ImageSlot(uint32_t archive, uint32_t slot) const;

 private:
  uint32_t next_text_ = kTextArea;
  std::array<uint32_t, game::kArchiveCount> slot_tables_{};
};

// The image's archive counts: slots and members of archives 0, 1 and 2.
inline constexpr std::array<uint32_t, game::kArchiveCount> kImageSlotCounts = {431, 60, 1224};
inline constexpr std::array<uint32_t, game::kArchiveCount> kImageMemberCounts = {1277, 550, 1465};

// Archives of the image's shape: names "a<archive>p<slot>" and
// "a<archive>m<member>", members spread evenly over the slots, no data.
TestArchives ImageShapedArchives();

}  // namespace pkgtest
