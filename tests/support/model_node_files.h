// Model node files of the game files for tests and fuzz seeds: the 20-byte
// header, the LOD-group section, the LOD-record section with its records
// and an embedded geometry block, one after the other with byte offsets as
// links, in either byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry_blocks.h"

namespace vk8test {

struct NodeLodRecord {
  int32_t first_a = 0;
  int32_t first_b = -1;
  std::vector<float> thresholds;  // N of them; the level count is their number
};

struct NodeLodGroup {
  uint32_t record_count = 0;
  uint32_t first_record = 0;  // index into the record list
};

struct ModelNodeFile {
  uint32_t magic = 0x564B384D;  // "VK8M"; 0x4B384D00 for "K8M\0"
  std::vector<NodeLodGroup> groups;
  std::vector<NodeLodRecord> records;
  GeometryBlock geometry = SampleGeometryBlock();

  // Byte offsets of the sections and records in the last Bytes().
  mutable uint32_t group_section = 0, record_section = 0, geometry_block = 0;
  mutable std::vector<uint32_t> record_offsets;

  std::vector<uint8_t> Bytes(bool reversed = false) const {
    std::vector<uint8_t> b(20, 0);
    auto put_at = [&](std::size_t at, uint32_t value, int size) {
      for (int i = 0; i < size; ++i) b[at + i] = uint8_t(value >> (8 * (reversed ? i : size - 1 - i)));
    };
    auto put = [&](uint32_t value, int size) {
      b.resize(b.size() + size);
      put_at(b.size() - size, value, size);
    };
    put_at(0, magic, 4);
    put_at(4, 1, 2);

    group_section = uint32_t(b.size());
    put(0, 2);
    put(0, 2);
    put(uint32_t(groups.size()), 4);
    for (const NodeLodGroup& g : groups) {
      put(g.record_count, 4);
      put(g.first_record, 4);
    }

    record_section = uint32_t(b.size());
    put(0, 2);
    put(0, 2);
    put(uint32_t(records.size()), 4);
    const std::size_t slots = b.size();
    b.resize(b.size() + 4 * records.size());
    record_offsets.clear();
    for (std::size_t r = 0; r < records.size(); ++r) {
      const NodeLodRecord& rec = records[r];
      record_offsets.push_back(uint32_t(b.size()));
      put_at(slots + 4 * r, uint32_t(b.size() - record_section), 4);
      put(uint32_t(rec.thresholds.size()), 4);
      put(uint32_t(rec.first_a), 4);
      put(uint32_t(rec.first_b), 4);
      for (float t : rec.thresholds) {
        uint32_t u;
        std::memcpy(&u, &t, 4);
        put(u, 4);
      }
    }

    geometry_block = uint32_t(b.size());
    const std::vector<uint8_t> g = geometry.Bytes(reversed);
    b.insert(b.end(), g.begin(), g.end());

    put_at(8, group_section, 4);
    put_at(12, record_section, 4);
    put_at(16, geometry_block, 4);
    return b;
  }
};

// Two groups over three records: group 0 holds records 0 and 1, group 1
// record 2. Record 0 picks part 0 of set A over three levels, record 1 has
// no set A, record 2 picks in set B.
inline ModelNodeFile SampleModelNodeFile() {
  ModelNodeFile f;
  f.records = {NodeLodRecord{0, -1, {10.0f, 20.0f, 30.0f}}, NodeLodRecord{-1, 2, {5.0f}},
               NodeLodRecord{-1, 0, {1.0f, 2.0f}}};
  f.groups = {NodeLodGroup{2, 0}, NodeLodGroup{1, 2}};
  return f;
}

}  // namespace vk8test
