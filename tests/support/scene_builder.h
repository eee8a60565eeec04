// Small scene descriptions, node item blocks and key tables for the scene
// node tests and fuzz seeds, as the game's files hold them (big-endian, byte
// offsets from the block start).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace vk8test {

class SceneBytes {
 public:
  uint32_t size() const { return uint32_t(bytes_.size()); }
  void Word(uint32_t v) {
    for (int i = 3; i >= 0; --i) bytes_.push_back(uint8_t(v >> (8 * i)));
  }
  void Float(float v) { Word(std::bit_cast<uint32_t>(v)); }
  void Byte(uint8_t v) { bytes_.push_back(v); }
  void SetWord(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(v >> (8 * (3 - i)));
  }
  void Align(uint32_t n) {
    while (bytes_.size() % n != 0) bytes_.push_back(0);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

struct SceneNodeSpec {
  std::string name;
  int32_t kind = 0;
  float order_key = 0.0f;
  std::vector<std::array<float, 4>> spheres;  // x, y, z, radius
  float rank_radius = 0.0f;  // +60: the distance within which a scene object of this model ranks
};

struct SceneRef {
  uint32_t node;
  uint32_t mask = 0;
};

// One description with one link record; the run table of cell c is
// `runs[c]`, raw bytes.
struct SceneLayout {
  std::vector<SceneNodeSpec> nodes;
  std::vector<SceneRef> fixed_refs, restore_refs, culled_refs, ordered_refs;
  std::vector<int32_t> fixed_list, restore_list, culled_list;  // reference indexes
  std::vector<std::array<int32_t, 3>> areas;                   // start, first cell, cell count
  std::vector<std::array<int32_t, 2>> cells;                   // x, z
  std::vector<std::vector<uint8_t>> runs;
  uint32_t link_copies = 4;  // one link record per pass index
  float cell_size = 10.0f;
  int32_t origin_x = 0, origin_z = 0;

  // Offsets in the last Bytes().
  mutable uint32_t node_offset = 0, name_offset = 0, link_offset = 0, run_array_offset = 0;
  mutable std::vector<uint32_t> element_offsets, run_offsets;
  mutable uint32_t fixed_list_offset = 0;

  std::vector<uint8_t> Bytes() const {
    SceneBytes b;
    for (int i = 0; i < 24; ++i) b.Word(0);  // header, patched below
    const auto refs = [&](const std::vector<SceneRef>& list) {
      const uint32_t at = b.size();
      for (const SceneRef& r : list) {
        b.Word(r.node);
        b.Word(r.mask);
      }
      return at;
    };
    const auto words = [&](const std::vector<int32_t>& list) {
      const uint32_t at = b.size();
      for (int32_t v : list) b.Word(uint32_t(v));
      b.Word(0xFFFFFFFF);
      return at;
    };
    element_offsets.clear();
    for (const SceneNodeSpec& n : nodes) {
      element_offsets.push_back(b.size());
      for (const auto& s : n.spheres) {
        for (float f : s) b.Float(f);
      }
    }
    node_offset = b.size();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const SceneNodeSpec& n = nodes[i];
      const uint32_t words_of[16] = {0, 0, 0, uint32_t(n.kind), 0, uint32_t(n.spheres.size()), element_offsets[i],
                                     0, 0, 0, 0, std::bit_cast<uint32_t>(n.order_key), 0, 0, 0,
                                     std::bit_cast<uint32_t>(n.rank_radius)};
      for (uint32_t w : words_of) b.Word(w);
    }
    const uint32_t fixed = refs(fixed_refs), restore = refs(restore_refs), culled = refs(culled_refs),
                   ordered = refs(ordered_refs);
    fixed_list_offset = words(fixed_list);
    const uint32_t restore_list_at = words(restore_list), culled_list_at = words(culled_list);
    run_offsets.clear();
    for (const auto& r : runs) {
      run_offsets.push_back(b.size());
      for (uint8_t v : r) b.Byte(v);
    }
    b.Align(4);
    run_array_offset = b.size();
    for (uint32_t at : run_offsets) b.Word(at);
    // One link record per pass index, each with its own run-table array
    // (binding relocates each array in place).
    link_offset = b.size();
    const uint32_t extra_arrays = link_offset + 32 * link_copies;
    for (uint32_t copy = 0; copy < link_copies; ++copy) {
      b.Word(fixed_list_offset);
      b.Word(restore_list_at);
      b.Word(culled_list_at);
      b.Word(copy == 0 ? run_array_offset : extra_arrays + 4 * uint32_t(runs.size()) * (copy - 1));
      for (int i = 0; i < 4; ++i) b.Word(0);
    }
    for (uint32_t copy = 1; copy < link_copies; ++copy) {
      for (uint32_t at : run_offsets) b.Word(at);
    }
    const uint32_t area_at = b.size();
    for (const auto& a : areas) {
      for (int32_t v : a) b.Word(uint32_t(v));
      b.Word(0);
    }
    const uint32_t cell_at = b.size();
    for (const auto& c : cells) {
      b.Word(0);
      b.Word(0);
      b.Word(uint32_t(c[0]));
      b.Word(uint32_t(c[1]));
    }
    name_offset = b.size();
    for (const SceneNodeSpec& n : nodes) {
      for (char ch : n.name) b.Byte(uint8_t(ch));
      b.Byte(0);
    }
    b.Align(16);
    const uint32_t header[24] = {node_offset,
                                 uint32_t(nodes.size()),
                                 cell_at,
                                 uint32_t(runs.size()),
                                 area_at,
                                 uint32_t(areas.size()),
                                 fixed,
                                 0,
                                 culled,
                                 0,
                                 ordered,
                                 0,
                                 uint32_t(ordered_refs.size()),
                                 name_offset,
                                 link_offset,
                                 link_copies,
                                 restore,
                                 0,
                                 std::bit_cast<uint32_t>(cell_size),
                                 std::bit_cast<uint32_t>(cell_size),
                                 0,
                                 0,
                                 uint32_t(origin_x),
                                 uint32_t(origin_z)};
    for (uint32_t i = 0; i < 24; ++i) b.SetWord(4 * i, header[i]);
    return b.bytes();
  }
};

// The test scene: three nodes (the second with an empty name), two areas of
// a 2 x 2 grid of cells, one link record; the ordered nodes are 0 and 2.
inline SceneLayout SampleScene() {
  SceneLayout s;
  s.nodes = {{"first", 1, 0.25f, {{0, 0, 0, 1}, {20, 0, 0, 1}}},
             {"", 0, 0.0f, {{5, 0, 5, 1}}},
             {"third", 0, 0.75f, {{0, 0, 20, 1}, {10, 0, 10, 1}, {30, 0, 30, 1}}}};
  s.fixed_refs = {{1}};
  s.restore_refs = {{1}};
  s.culled_refs = {{2}};
  s.ordered_refs = {{0, 1}, {2, 2}};
  s.fixed_list = {0};
  s.restore_list = {0};
  s.culled_list = {0};
  s.areas = {{0, 0, 2}, {50, 2, 2}};
  s.cells = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // Per cell, for ordered nodes 0 and 2: (skip, count) pairs, 0xFF.
  s.runs = {{0, 2, 0xFF, 0, 3, 0xFF}, {1, 1, 0xFF, 0xFF}, {0xFF, 2, 1, 0xFF}, {0xFF, 0xFF}};
  return s;
}

// A data block of items: word 0 the count, the item table from +16 (8-byte
// entries, first word the item's offset), then the items.
inline std::vector<uint8_t> ItemBlock(const std::vector<std::vector<uint8_t>>& items) {
  SceneBytes b;
  b.Word(uint32_t(items.size()));
  b.Word(0);
  b.Word(16);
  b.Word(0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    b.Word(0);
    b.Word(0);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    b.Align(16);
    b.SetWord(16 + 8 * uint32_t(i), b.size());
    for (uint8_t v : items[i]) b.Byte(v);
  }
  b.Align(16);
  return b.bytes();
}

}  // namespace vk8test
