// Writes the console's content packages (the installer's input): a header,
// a file table and the files' data blocks, with the hash tables between the
// blocks in one or two copies. Up to 28,900 data blocks (two table levels).
// Tests change fields through the spec and patch the bytes through the
// places the result names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace vk8test {

inline constexpr uint32_t kPackageTitleId = 0x5A1C0E92;
inline constexpr uint32_t kNoParent = 0xFFFF;
inline constexpr uint32_t kChainEnd = 0xFFFFFF;

struct PackageItem {
  PackageItem() = default;
  PackageItem(std::string item_name, bool is_folder = false, uint32_t parent_entry = kNoParent,
              std::string bytes = {}, std::optional<uint32_t> size_field = {},
              std::optional<uint32_t> first_block_field = {})
      : name(std::move(item_name)),
        folder(is_folder),
        parent(parent_entry),
        data(std::move(bytes)),
        size(size_field),
        first_block(first_block_field) {}
  std::string name;  // the name bytes (up to 40)
  bool folder = false;
  uint32_t parent = kNoParent;  // the entry number of its folder
  std::string data;             // a file's bytes
  std::optional<uint32_t> size;         // the size field, when not the data's size
  std::optional<uint32_t> first_block;  // the first block field, when not the data's first block
};

struct PackageSpec {
  uint32_t title_id = kPackageTitleId;
  uint32_t content_type = 2;
  uint32_t descriptor_type = 0;
  uint8_t volume_descriptor_size = 0x24;
  uint32_t volume_end_word = 0;
  std::u16string title = u"Test Pack";
  // Bit 0: one copy of each hash table; bit 1: the top table's live copy is
  // the second.
  uint8_t separation_flags = 0;
  std::vector<PackageItem> items;
  std::optional<uint16_t> file_table_blocks;  // default: the blocks the table fills
  uint32_t extra_blocks = 0;                  // allocated (zero) blocks past the used ones
  // The level-1 table's word on whether the level-0 table of group g
  // (blocks 170 g to 170 g + 169) is live in its second copy; with two
  // copies that copy is then the live one. Only for packages of more than
  // 170 blocks (else the top table's bit decides).
  std::function<bool(uint32_t group)> level0_second;
  // Fills the copies that are not live with wrong chains (every next block
  // 0) and inverted copy bits, so reading a wrong copy shows.
  bool scramble_inactive = false;
};

struct WrittenPackage {
  std::string bytes;
  uint32_t allocated_blocks = 0;
  std::vector<uint64_t> block_offsets;                 // of every data block
  std::vector<std::vector<uint32_t>> item_blocks;      // each item's data blocks (files)
  std::vector<uint32_t> file_table_blocks;
  // Where the live copy of block b's hash entry lies.
  std::vector<uint64_t> hash_entry_offsets;
  // Points block `block`'s chain at `next` (its live hash entry).
  void SetNext(uint32_t block, uint32_t next);
};

WrittenPackage WritePackage(const PackageSpec& spec);

// The game folder's package: a folder and two files.
inline constexpr char kSamplePackageName[] = "VK8DLC0000000001";
inline constexpr char16_t kSamplePackageTitle[] = u"Velkaro Track Pack";
PackageSpec SamplePackageSpec();

}  // namespace vk8test
