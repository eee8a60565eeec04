#include "package_test.h"

#include <fmt/format.h>

#include "package_encoder.h"

namespace pkgtest {
namespace {

using game::kSectorSize;

constexpr std::size_t kFirstMemberOffset = 12;
constexpr char kFiller = '#';

uint32_t SectorsFor(std::size_t bytes) { return uint32_t((bytes + kSectorSize - 1) / kSectorSize); }

// Offsets of the members inside the package data.
std::vector<std::size_t> MemberOffsets(const TestPackage& package) {
  std::vector<std::size_t> offsets;
  std::size_t offset = kFirstMemberOffset;
  for (const TestMember& member : package.members) {
    offsets.push_back(offset);
    offset = (offset + member.data.size() + 7) / 8 * 8 + 4;
  }
  return offsets;
}

}  // namespace

void PackageTest::SetUp() {
  GuestMemoryTest::SetUp();
  Claim(game::kPackageDataBlock, game::kOwnDataBlockSize);
  Claim(game::kPackageLoaderDataBlock, game::kOwnDataBlockSize);
}

uint32_t PackageTest::Text(std::string_view text) {
  const uint32_t address = next_text_;
  WriteString(address, text);
  next_text_ += uint32_t(text.size() + 1);
  return address;
}

std::string PackageTest::PackageData(const TestPackage& package) {
  const std::vector<std::size_t> offsets = MemberOffsets(package);
  std::string data(kFirstMemberOffset, kFiller);
  for (std::size_t k = 0; k < package.members.size(); ++k) {
    data.resize(offsets[k], kFiller);
    data += package.members[k].data;
  }
  return data;
}

PackageTest::ArchiveTexts PackageTest::WriteDirectory(const TestArchives& archives, const ArchiveTexts& paths) {
  ArchiveTexts files;
  uint32_t table = kTableArea;
  auto image = Record<game::PackageDirectoryImage>(game::kPackageDirectoryImageAddress);
  for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
    const TestArchive& archive = archives[a];
    std::string& file = files[a];
    file.assign(kSectorSize, kFiller);

    uint32_t member_count = 0;
    for (const TestPackage& package : archive) member_count += uint32_t(package.members.size());
    const uint32_t slot_table = table;
    const uint32_t member_table = slot_table + uint32_t(archive.size() * sizeof(game::PackageSlot));
    table = member_table + member_count * uint32_t(sizeof(game::MemberRecord));
    slot_tables_[a] = slot_table;

    uint32_t member_index = 0;
    for (std::size_t p = 0; p < archive.size(); ++p) {
      const TestPackage& package = archive[p];
      const uint32_t first_sector = uint32_t(file.size() / kSectorSize);
      const std::string data = package.members.empty() ? std::string() : PackageData(package);
      auto slot = Record<game::PackageSlot>(slot_table + uint32_t(p * sizeof(game::PackageSlot)));
      slot->name = Text(package.name);
      slot->firstSector = first_sector;
      slot->firstMember = uint16_t(member_index);
      slot->memberEnd = uint16_t(member_index + package.members.size());
      if (package.compressed) {
        const std::string tokens = EncodeTokens(data);
        const uint32_t sectors = SectorsFor(tokens.size());
        file.append(sectors * kSectorSize - tokens.size(), kFiller);
        file += tokens;
        slot->sectorCount = uint16_t(sectors);
        slot->compressed = 1;
        slot->compressedBytes = uint32_t(tokens.size());
        slot->unpackedSizeA = uint32_t(data.size());
        slot->unpackedSizeB = InPlaceMargin(tokens, data.size());
      } else {
        const uint32_t sectors = SectorsFor(data.size());
        file += data;
        file.resize((first_sector + sectors) * std::size_t(kSectorSize), kFiller);
        slot->sectorCount = uint16_t(sectors);
      }

      const std::vector<std::size_t> offsets = MemberOffsets(package);
      for (std::size_t k = 0; k < package.members.size(); ++k, ++member_index) {
        const TestMember& member = package.members[k];
        auto record = Record<game::MemberRecord>(member_table + member_index * uint32_t(sizeof(game::MemberRecord)));
        record->name = Text(member.name);
        record->size = uint32_t(member.data.size());
        record->offset = uint32_t(offsets[k]);
        record->firstSector = first_sector + (package.compressed ? 0 : uint32_t(offsets[k] / kSectorSize));
        record->sectorCount =
            package.compressed ? 0 : uint16_t(SectorsFor(offsets[k] % kSectorSize + member.data.size()));
      }
    }
    image->archives[a].slotTable = slot_table;
    image->archives[a].slotCount = uint32_t(archive.size());
    image->archives[a].memberTable = member_table;
    image->archives[a].memberCount = member_count;
    image->archives[a].path = paths[a].empty() ? 0 : Text(paths[a]);
  }
  return files;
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
      for (uint32_t m = s * members / slots; m < (s + 1) * members / slots; ++m) {
        package.members.push_back({fmt::format("a{}m{}", a, m), {}});
      }
      archives[a].push_back(std::move(package));
    }
  }
  return archives;
}

}  // namespace pkgtest
