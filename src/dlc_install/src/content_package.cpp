#include "vk8/dlc_install/content_package.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "rex/filesystem.h"

#include "vk8/dlc_install/installer_files.h"

namespace vk8 {

namespace {

constexpr uint32_t kLevel1Blocks = kHashEntriesPerTable * kHashEntriesPerTable;  // 28900
constexpr uint32_t kLevel2Blocks = kLevel1Blocks * kHashEntriesPerTable;         // 4913000
constexpr uint8_t kOneTablePerLevel = 0x01;
constexpr uint8_t kTopTableSecondCopy = 0x02;
constexpr uint8_t kTableBelowSecondCopy = 0x40;
constexpr uint32_t kStatusOffset = 20;

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Big24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint16_t Big16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Little24(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint16_t Little16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }

std::string Damaged(std::string_view why) { return fmt::format("damaged: {}", why); }

// Whether `length` bytes at `offset` lie inside a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && size - offset >= length; }

bool ReadAt(std::FILE* file, uint64_t offset, void* out, std::size_t length) {
  return rex::filesystem::Seek(file, offset) && std::fread(out, 1, length, file) == length;
}

uint64_t TableOffset(const PackageReader& reader, uint64_t backing) {
  return reader.first_block_offset + backing * kPackageBlockBytes;
}

// Backing block numbers of the first copies of the tables above block b.
uint64_t Level0Backing(const PackageReader& r, uint32_t b) {
  if (b < kHashEntriesPerTable) return 0;
  uint64_t backing = uint64_t(b / kHashEntriesPerTable) * r.level0_step + uint64_t(b / kLevel1Blocks + 1) * r.tables_per_level;
  if (b >= kLevel1Blocks) backing += r.tables_per_level;
  return backing;
}
uint64_t Level1Backing(const PackageReader& r, uint32_t b) {
  if (b < kLevel1Blocks) return r.level0_step;
  return uint64_t(b / kLevel1Blocks) * r.level1_step + r.tables_per_level;
}

bool SecondCopyBelow(const HashTable& table, uint32_t entry) {
  return (table[entry * kHashEntryBytes + kStatusOffset] & kTableBelowSecondCopy) != 0;
}

}  // namespace

std::string HeaderAcceptance(const std::optional<rex::filesystem::StfsHeader>& header) {
  if (!header) return "not an Xbox 360 content package";
  const uint8_t* h = header->data();
  if (const uint32_t title = Big32(h + kTitleIdOffset); title != kContentTitleId) {
    return fmt::sprintf("for another game (title ID %08X)", title);
  }
  const uint32_t type = Big32(h + kContentTypeOffset);
  if (type == kSavedGameContentType) return "a saved game, not downloadable content";
  if (type != kDownloadableContentType) return fmt::sprintf("not downloadable content (content type %08X)", type);
  if (Big32(h + kDescriptorTypeOffset) != 0) return "a disc-style package, not downloadable content";
  return {};
}

std::u16string PackageTitle(const rex::filesystem::StfsHeader& header) {
  std::u16string title;
  for (uint32_t i = 0; i < kTitleUnits; ++i) {
    const char16_t unit = Big16(header.data() + kTitleOffset + 2 * i);
    if (unit == 0) break;
    title += unit;
  }
  return title;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  const std::string stem = LowerAscii(name.substr(0, name.find('.')));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return false;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9') {
    return false;
  }
  return true;
}

PackageReader::PackageReader(std::FILE* file, uint64_t file_size, const rex::filesystem::StfsHeader& header)
    : file(file), file_size(file_size), header(header) {
  const uint64_t header_size = Big32(header.data() + kHeaderSizeOffset);
  first_block_offset = (header_size + kPackageBlockBytes - 1) / kPackageBlockBytes * kPackageBlockBytes;
  separation_flags = header[kBlockSeparationOffset];
  tables_per_level = (separation_flags & kOneTablePerLevel) ? 1 : 2;
  level0_step = kHashEntriesPerTable + tables_per_level;
  level1_step = kLevel1Blocks + (kHashEntriesPerTable + 1) * tables_per_level;
  allocated_blocks = Big32(header.data() + kAllocatedBlocksOffset);
}

uint64_t BlockOffset(const PackageReader& reader, uint32_t block) {
  const uint64_t b = block, t = reader.tables_per_level;
  uint64_t backing = b + (b + kHashEntriesPerTable) / kHashEntriesPerTable * t;
  if (b >= kHashEntriesPerTable) backing += (b + kLevel1Blocks) / kLevel1Blocks * t;
  if (b >= kLevel1Blocks) backing += (b + kLevel2Blocks) / kLevel2Blocks * t;
  return reader.first_block_offset + backing * kPackageBlockBytes;
}

std::optional<HashTable> ReadHashTable(PackageReader& reader, uint64_t key_offset, uint64_t read_offset) {
  if (auto found = reader.cache.find(key_offset); found != reader.cache.end()) return found->second;
  HashTable table;
  if (!Inside(read_offset, kPackageBlockBytes, reader.file_size) ||
      !ReadAt(reader.file, read_offset, table.data(), table.size())) {
    return std::nullopt;
  }
  reader.cache.emplace(key_offset, table);
  return table;
}

std::optional<HashEntry> FindHashEntry(PackageReader& reader, uint32_t block) {
  const auto entry_of = [&](const HashTable& table) {
    HashEntry entry;
    std::copy_n(table.begin() + (block % kHashEntriesPerTable) * kHashEntryBytes, kHashEntryBytes, entry.begin());
    return entry;
  };
  const uint64_t level0 = TableOffset(reader, Level0Backing(reader, block));
  if (auto found = reader.cache.find(level0); found != reader.cache.end()) return entry_of(found->second);

  const bool top_second = (reader.separation_flags & kTopTableSecondCopy) != 0;
  bool second = false;
  if (reader.tables_per_level == 1) {
    second = false;
  } else if (reader.allocated_blocks <= kHashEntriesPerTable) {
    second = top_second;
  } else {
    const uint64_t level1 = TableOffset(reader, Level1Backing(reader, block));
    std::optional<HashTable> table1;
    if (auto found = reader.cache.find(level1); found != reader.cache.end()) {
      table1 = found->second;
    } else {
      bool second1 = top_second;
      if (reader.allocated_blocks > kLevel1Blocks) {
        const uint64_t level2 = TableOffset(reader, reader.level1_step);
        auto table2 = ReadHashTable(reader, level2, level2 + (top_second ? kPackageBlockBytes : 0));
        if (!table2) return std::nullopt;
        second1 = SecondCopyBelow(*table2, (block / kLevel1Blocks) % kHashEntriesPerTable);
      }
      table1 = ReadHashTable(reader, level1, level1 + (second1 ? kPackageBlockBytes : 0));
      if (!table1) return std::nullopt;
    }
    second = SecondCopyBelow(*table1, (block / kHashEntriesPerTable) % kHashEntriesPerTable);
  }
  auto table0 = ReadHashTable(reader, level0, level0 + (second ? kPackageBlockBytes : 0));
  if (!table0) return std::nullopt;
  return entry_of(*table0);
}

std::string ReadContentPackage(PackageReader& reader, std::vector<PackageEntry>& entries) {
  const uint8_t* h = reader.header.data();
  if (Big32(h + kVolumeEndWordOffset) > 1 || h[kVolumeDescriptorSizeOffset] != 0x24) {
    return "not a content package this game can use";
  }
  entries.clear();
  std::set<std::pair<uint16_t, std::string>> names;
  // Every data block belongs to one file: a chain that meets a used block
  // (a loop, a block of another file) is refused, so the unpacked bytes
  // never exceed the package's own. A usable block lies inside the file, so
  // its number is below the file's size in blocks.
  std::vector<bool> used(reader.file_size / kPackageBlockBytes + 1, false);

  const auto walk = [&](PackageEntry& entry, uint32_t block) -> std::string {
    uint64_t remaining = entry.size;
    for (;;) {
      if (block == kEndOfChain || block >= reader.allocated_blocks || (block < used.size() && used[block])) {
        return Damaged(fmt::format("the file {} is incomplete", PrintableText(entry.path)));
      }
      if (block < used.size()) used[block] = true;
      const uint32_t chunk = uint32_t(std::min<uint64_t>(remaining, kPackageBlockBytes));
      const uint64_t offset = BlockOffset(reader, block);
      if (!Inside(offset, chunk, reader.file_size)) {
        return Damaged(fmt::format("the file {} is cut short", PrintableText(entry.path)));
      }
      if (!entry.extents.empty() && entry.extents.back().offset + entry.extents.back().length == offset &&
          entry.extents.back().length + chunk <= kMaxExtentBytes) {
        entry.extents.back().length += chunk;
      } else {
        entry.extents.push_back({offset, chunk});
      }
      const auto hash = FindHashEntry(reader, block);
      if (!hash) return Damaged("its block tables cannot be read");
      remaining -= chunk;
      if (remaining == 0) return {};
      block = Big24(hash->data() + 21);
    }
  };

  const auto accept = [&](const uint8_t* raw) -> std::string {
    if (entries.size() >= kMaxPackageEntries) return "it holds far more files than any content package";
    const std::string name(reinterpret_cast<const char*>(raw), raw[kFileEntryNameLengthOffset] & 0x3F);
    if (!IsPlainFileName(name)) {
      return fmt::format("it holds a file with a name that is not allowed (\"{}\")", PrintableText(name));
    }
    const uint16_t parent = Big16(raw + kFileEntryParentOffset);
    PackageEntry entry;
    if (parent != kRootParent) {
      if (parent >= entries.size() || !entries[parent].folder) {
        return Damaged("a file is listed in a folder that does not exist");
      }
      entry.path = entries[parent].path + '/' + name;
    } else {
      entry.path = name;
    }
    if (!names.emplace(parent, LowerAscii(name)).second) {
      return fmt::format("it lists the name \"{}\" twice in one folder", PrintableText(name));
    }
    if (entry.path.size() > kMaxPackagePath) return "it holds a file with an unusually long path";
    entry.folder = (raw[kFileEntryNameLengthOffset] & 0x80) != 0;
    if (!entry.folder) {
      entry.size = Big32(raw + kFileEntrySizeOffset);
      if (entry.size > 0) {
        if (std::string reason = walk(entry, Little24(raw + kFileEntryFirstBlockOffset)); !reason.empty()) {
          return reason;
        }
      }
    }
    entries.push_back(std::move(entry));
    return {};
  };

  const uint32_t table_blocks = Little16(h + kFileTableBlockCountOffset);
  uint32_t block = Little24(h + kFileTableFirstBlockOffset);
  std::array<uint8_t, kPackageBlockBytes> data;
  for (uint32_t i = 0; i < table_blocks;) {
    if (block >= reader.allocated_blocks) return Damaged("its list of files is missing");
    const uint64_t offset = BlockOffset(reader, block);
    if (!Inside(offset, kPackageBlockBytes, reader.file_size) || !ReadAt(reader.file, offset, data.data(), data.size())) {
      return Damaged("its list of files cannot be read");
    }
    for (uint32_t e = 0; e < kPackageBlockBytes / kFileEntryBytes; ++e) {
      const uint8_t* raw = data.data() + e * kFileEntryBytes;
      if (raw[0] == 0) break;
      if (std::string reason = accept(raw); !reason.empty()) return reason;
    }
    const auto hash = FindHashEntry(reader, block);
    if (!hash) return Damaged("its block tables cannot be read");
    const uint32_t next = Big24(hash->data() + 21);
    if (next == kEndOfChain) break;
    block = next;
    ++i;
  }
  return {};
}

}  // namespace vk8
