/*
 * Builds a whole content package in memory: blocks are numbered first, then given file offsets
 * around the hash tables, and only then is the buffer sized and filled. The header, block chains,
 * hash tables, file table and file data all draw on that one numbering. The result also carries
 * the block lists and offsets, so that a caller can find and alter single places afterwards.
 */
#include "content_package_writer.h"

#include <algorithm>
#include <cstring>

namespace vk8test {
namespace {

constexpr uint32_t kBlock = 4096;
constexpr uint32_t kHeaderBytes = 0x971A;
constexpr uint32_t kFirstBlockOffset = 0xA000;  // the header rounded up to whole blocks
constexpr uint32_t kPerTable = 170;
// A single level-1 table has 170 entries, one for each group of 170 blocks, which makes 28,900 the
// limit.
constexpr uint32_t kMaxBlocks = kPerTable * kPerTable;

void PutBig32(std::string& s, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}
void PutBig24(std::string& s, std::size_t at, uint32_t v) {
  for (int i = 0; i < 3; ++i) s[at + i] = char(v >> (16 - 8 * i));
}
void PutBig16(std::string& s, std::size_t at, uint32_t v) {
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}
void PutLe24(std::string& s, std::size_t at, uint32_t v) {
  for (int i = 0; i < 3; ++i) s[at + i] = char(v >> (8 * i));
}

}  // namespace

// Changes the live copy's entry only. The link follows 20 bytes and a status byte within the
// 24-byte entry. The block must be below the allocated count of a package that was written out.
void WrittenPackage::SetNext(uint32_t block, uint32_t next) { PutBig24(bytes, hash_entry_offsets[block] + 21, next); }

WrittenPackage WritePackage(const PackageSpec& spec) {
  WrittenPackage out;
  const uint32_t copies = (spec.separation_flags & 1) ? 1 : 2;
  // The second top table can be live only where two copies exist: flags 2 select it, flags 3 leave
  // one copy and no choice.
  const bool top_second = copies == 2 && (spec.separation_flags & 2);

  // Blocks: the file table first, then each file's data in item order.
  const uint32_t table_blocks = std::max<uint32_t>(1, uint32_t((spec.items.size() + 63) / 64));
  // A table block holds 64 entries of 64 bytes, so 65 items take blocks 0 and 1 and the first
  // file's data starts at block 2.
  uint32_t next_block = 0;
  for (uint32_t i = 0; i < table_blocks; ++i) out.file_table_blocks.push_back(next_block++);
  for (const PackageItem& item : spec.items) {
    std::vector<uint32_t> blocks;
    if (!item.folder) {
      for (std::size_t done = 0; done < item.data.size(); done += kBlock) blocks.push_back(next_block++);
    }
    // Folders and empty files get an empty list too, which keeps the lists in step with the item
    // indices.
    out.item_blocks.push_back(blocks);
  }
  out.allocated_blocks = next_block + spec.extra_blocks;
  const uint32_t blocks = out.allocated_blocks;
  // Past the limit the caller gets the block lists and the count, but no bytes and no offsets.
  if (blocks > kMaxBlocks) return out;
  const bool two_levels = blocks > kPerTable;
  const uint32_t groups = (blocks + kPerTable - 1) / kPerTable;
  // The level-1 status bit of each group; with one copy it is written all
  // the same and means nothing.
  const auto status_second = [&](uint32_t group) { return spec.level0_second ? spec.level0_second(group) : false; };
  // With one level the header's flag picks the live level-0 copy. With two levels that flag picks
  // the level-1 copy, whose entries then pick for each group.
  const auto live_second = [&](uint32_t group) {
    if (copies == 1) return false;
    if (!two_levels) return top_second;
    return status_second(group);
  };

  // File order: L0(0), blocks 0-169, [L1, L0(1), blocks 170-339, L0(2) ...].
  uint64_t at = kFirstBlockOffset;
  std::vector<uint64_t> level0(groups);
  uint64_t level1 = 0;
  out.block_offsets.resize(blocks);
  for (uint32_t g = 0; g < groups; ++g) {
    // With two copies, block 0 lies at 0xC000 and block 169 at 0xB5000; level 1 follows at
    // 0xB6000, the second level-0 table at 0xB8000 and block 170 at 0xBA000.
    if (g == 1) {
      level1 = at;
      at += uint64_t(copies) * kBlock;
    }
    level0[g] = at;
    at += uint64_t(copies) * kBlock;
    for (uint32_t b = g * kPerTable; b < std::min(blocks, (g + 1) * kPerTable); ++b) {
      out.block_offsets[b] = at;
      at += kBlock;
    }
  }
  out.bytes.assign(at, '\0');
  std::string& s = out.bytes;

  // Header.
  PutBig32(s, 0x340, kHeaderBytes);
  PutBig32(s, 0x344, spec.content_type);
  PutBig32(s, 0x360, spec.title_id);
  s[0x379] = char(spec.volume_descriptor_size);
  s[0x37B] = char(spec.separation_flags);
  const uint32_t listed_table_blocks = spec.file_table_blocks.value_or(table_blocks);
  s[0x37C] = char(listed_table_blocks);
  s[0x37D] = char(listed_table_blocks >> 8);
  PutLe24(s, 0x37E, out.file_table_blocks[0]);
  PutBig32(s, 0x395, blocks);
  PutBig32(s, 0x39D, spec.volume_end_word);
  PutBig32(s, 0x3A9, spec.descriptor_type);
  for (std::size_t i = 0; i < spec.title.size() && i < 128; ++i) PutBig16(s, 0x411 + 2 * i, spec.title[i]);

  // Chains: consecutive blocks, each list ending its own.
  std::vector<uint32_t> next(blocks, kChainEnd);
  for (std::size_t i = 0; i + 1 < out.file_table_blocks.size(); ++i) {
    next[out.file_table_blocks[i]] = out.file_table_blocks[i + 1];
  }
  for (const auto& chain : out.item_blocks) {
    // Adding to the index instead of subtracting from the size keeps an empty chain from wrapping
    // round.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) next[chain[i]] = chain[i + 1];
  }

  // Hash tables: the live copy holds the chains; the other is the same, or
  // scrambled.
  out.hash_entry_offsets.resize(blocks);
  for (uint32_t g = 0; g < groups; ++g) {
    for (uint32_t copy = 0; copy < copies; ++copy) {
      const bool live = copy == (live_second(g) ? 1u : 0u);
      const uint64_t table = level0[g] + uint64_t(copy) * kBlock;
      for (uint32_t b = g * kPerTable; b < std::min(blocks, (g + 1) * kPerTable); ++b) {
        const uint64_t entry = table + uint64_t(b % kPerTable) * 24;
        s[entry + 20] = char(0x80);
        // A scrambled copy links every block to block 0, so a reader that picks the wrong copy
        // goes astray.
        PutBig24(s, entry + 21, live || !spec.scramble_inactive ? next[b] : 0);
        if (live) out.hash_entry_offsets[b] = entry;
      }
    }
  }
  if (two_levels) {
    for (uint32_t copy = 0; copy < copies; ++copy) {
      const bool live = copy == (top_second ? 1u : 0u);
      for (uint32_t g = 0; g < groups; ++g) {
        bool second = status_second(g);
        // Inverting the bit in the inactive copy sends its reader to the wrong level-0 table in
        // each group.
        if (!live && spec.scramble_inactive) second = !second;
        s[level1 + uint64_t(copy) * kBlock + g * 24 + 20] = char(second ? 0x40 : 0);
      }
    }
  }

  // The file table.
  for (std::size_t i = 0; i < spec.items.size(); ++i) {
    const PackageItem& item = spec.items[i];
    const uint64_t entry = out.block_offsets[out.file_table_blocks[i / 64]] + (i % 64) * 64;
    std::memcpy(&s[entry], item.name.data(), std::min<std::size_t>(item.name.size(), 40));
    s[entry + 0x28] = char((item.name.size() & 0x3F) | (item.folder ? 0x80 : 0));
    const auto& chain = out.item_blocks[i];
    // An overriding first block or size changes just the entry; the data still goes to the blocks
    // of the item's chain.
    const uint32_t first = item.first_block.value_or(chain.empty() ? 0 : chain[0]);
    PutLe24(s, entry + 0x29, uint32_t(chain.size()));
    PutLe24(s, entry + 0x2C, uint32_t(chain.size()));
    PutLe24(s, entry + 0x2F, first);
    PutBig16(s, entry + 0x32, item.parent);
    PutBig32(s, entry + 0x34, item.size.value_or(uint32_t(item.data.size())));
    for (std::size_t k = 0; k < chain.size(); ++k) {
      const std::size_t from = k * kBlock;
      // The last piece may be short: 4,097 bytes put one byte in the second block, and the rest of
      // it stays zero.
      const std::size_t length = std::min<std::size_t>(kBlock, item.data.size() - from);
      std::memcpy(&s[out.block_offsets[chain[k]]], item.data.data() + from, length);
    }
  }
  return out;
}

// The folder is item 0, which the list file names as its parent, so the order matters. The file
// table takes block 0 and the two files blocks 1 and 2.
PackageSpec SamplePackageSpec() {
  PackageSpec spec;
  spec.title = kSamplePackageTitle;
  spec.items = {
      {"tracks", true},
      {"track_list.txt", false, 0, "harbour\nquarry\n"},
      {"readme.txt", false, kNoParent, std::string("Velkaro track pack: two tracks.\n")},
  };
  return spec;
}

}  // namespace vk8test
