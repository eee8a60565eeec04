/*
 * Builds archive files and their directory in one pass over the packages, so that the sectors and
 * offsets in the records match the bytes just appended. The size of all tables is summed first,
 * because name addresses start where the tables end. Names gather in a separate string and join
 * the tables at the end. Member offsets come from one helper, used both to place the data and to
 * fill the records, which keeps the two in step.
 */
#include "package_archives.h"

#include "package_encoder.h"

namespace vk8test {
namespace {

using game::kSectorSize;

constexpr std::size_t kFirstMemberOffset = 12;
constexpr char kFiller = '#';

uint32_t SectorsFor(std::size_t bytes) { return uint32_t((bytes + kSectorSize - 1) / kSectorSize); }

// Offsets of the members inside the package data.
std::vector<std::size_t> MemberOffsets(const ArchivePackage& package) {
  std::vector<std::size_t> offsets;
  std::size_t offset = kFirstMemberOffset;
  for (const ArchiveMember& member : package.members) {
    offsets.push_back(offset);
    // Rounds the end up to 8 and adds 4, so each offset is 4 past a multiple of 8 and at least 4
    // filler bytes part two members. A 5-byte member at 12 ends at 17, and the next starts at 28.
    offset = (offset + member.data.size() + 7) / 8 * 8 + 4;
  }
  return offsets;
}

// A record of the tables, written in place with its big-endian fields.
template <typename T> T& RecordAt(std::string& tables, uint32_t offset) {
  return *reinterpret_cast<T*>(tables.data() + offset);
}

}  // namespace

std::string PackageData(const ArchivePackage& package) {
  const std::vector<std::size_t> offsets = MemberOffsets(package);
  std::string data(kFirstMemberOffset, kFiller);
  for (std::size_t k = 0; k < package.members.size(); ++k) {
    // Pads the gap up to this member with filler; nothing is padded after the last one.
    data.resize(offsets[k], kFiller);
    data += package.members[k].data;
  }
  return data;
}

PackageDirectoryLayout LayOutPackageDirectory(const GameArchives& archives, const ArchiveTexts& paths, uint32_t base) {
  PackageDirectoryLayout layout;
  layout.base = base;
  // The tables first, the names after them.
  uint32_t table_bytes = 0;
  for (const ArchiveContents& archive : archives) {
    table_bytes += uint32_t(archive.size() * sizeof(game::PackageSlot));
    for (const ArchivePackage& package : archive) table_bytes += uint32_t(package.members.size() * sizeof(game::MemberRecord));
  }
  std::string& tables = layout.tables;
  // The tables get their full size here and don't grow until every record is written, so
  // references from RecordAt stay valid while text() adds names.
  tables.assign(table_bytes, '\0');
  std::string names;
  auto text = [&](const std::string& name) {
    const uint32_t address = base + table_bytes + uint32_t(names.size());
    names += name;
    names += '\0';
    return address;
  };

  uint32_t table = 0;
  for (uint32_t a = 0; a < game::kArchiveCount; ++a) {
    const ArchiveContents& archive = archives[a];
    std::string& file = layout.files[a];
    file.assign(kSectorSize, kFiller);

    uint32_t member_count = 0;
    for (const ArchivePackage& package : archive) member_count += uint32_t(package.members.size());
    const uint32_t slot_table = table;
    const uint32_t member_table = slot_table + uint32_t(archive.size() * sizeof(game::PackageSlot));
    table = member_table + member_count * uint32_t(sizeof(game::MemberRecord));
    layout.slot_tables[a] = base + slot_table;

    // Runs on across the packages of one archive; a slot's members are the half-open range from
    // firstMember to memberEnd.
    uint32_t member_index = 0;
    for (std::size_t p = 0; p < archive.size(); ++p) {
      const ArchivePackage& package = archive[p];
      const uint32_t first_sector = uint32_t(file.size() / kSectorSize);
      // PackageData would give 12 filler bytes for a package without members; the empty string
      // makes it take no sectors, so the next package gets the same first sector.
      const std::string data = package.members.empty() ? std::string() : PackageData(package);
      auto& slot = RecordAt<game::PackageSlot>(tables, slot_table + uint32_t(p * sizeof(game::PackageSlot)));
      slot.name = text(package.name);
      slot.firstSector = first_sector;
      slot.firstMember = uint16_t(member_index);
      slot.memberEnd = uint16_t(member_index + package.members.size());
      if (package.compressed) {
        const std::string tokens = EncodeTokens(data);
        const uint32_t sectors = SectorsFor(tokens.size());
        // The filler goes before the tokens, so that the stream ends exactly at a sector's end.
        file.append(sectors * kSectorSize - tokens.size(), kFiller);
        file += tokens;
        slot.sectorCount = uint16_t(sectors);
        slot.compressed = 1;
        slot.compressedBytes = uint32_t(tokens.size());
        slot.unpackedSizeA = uint32_t(data.size());
        slot.unpackedSizeB = InPlaceMargin(tokens, data.size());
      } else {
        const uint32_t sectors = SectorsFor(data.size());
        file += data;
        file.resize((first_sector + sectors) * std::size_t(kSectorSize), kFiller);
        slot.sectorCount = uint16_t(sectors);
      }

      const std::vector<std::size_t> offsets = MemberOffsets(package);
      for (std::size_t k = 0; k < package.members.size(); ++k, ++member_index) {
        const ArchiveMember& member = package.members[k];
        auto& record =
            RecordAt<game::MemberRecord>(tables, member_table + member_index * uint32_t(sizeof(game::MemberRecord)));
        record.name = text(member.name);
        record.size = uint32_t(member.data.size());
        record.offset = uint32_t(offsets[k]);
        // A plain member names the sector its first byte lies in, and its count includes the part
        // of that sector before it: one sector's worth of data starting 12 bytes in takes two. A
        // compressed member has no sector of its own, so it gets the package's first sector and a
        // count of 0.
        record.firstSector = first_sector + (package.compressed ? 0 : uint32_t(offsets[k] / kSectorSize));
        record.sectorCount =
            package.compressed ? 0 : uint16_t(SectorsFor(offsets[k] % kSectorSize + member.data.size()));
      }
    }
    game::ArchiveImageTables& tables_of = layout.record.archives[a];
    tables_of.slotTable = base + slot_table;
    tables_of.slotCount = uint32_t(archive.size());
    tables_of.memberTable = base + member_table;
    tables_of.memberCount = member_count;
    tables_of.path = paths[a].empty() ? 0 : text(paths[a]);
  }
  // Must come after the last text() call; the addresses handed out assume the names start at
  // table_bytes.
  tables += names;
  return layout;
}

}  // namespace vk8test
