// Model files of the game files for tests and fuzz seeds: the 100-byte
// big-endian header, the slot entries with their parts and geometry blocks,
// an embedded resource block and the three node tables, one after the other
// with byte offsets from the file's start as links.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "geometry_blocks.h"

namespace vk8test {

struct ModelFilePart {
  uint16_t matrix = 0;
  uint16_t opacity = 0;
  uint8_t flags = 0;  // bit 0: obeys the facing mask
};

struct ModelFileSlot {
  std::vector<ModelFilePart> first, second;
  std::optional<GeometryBlock> geometry;  // none: draw-data offset 0
};

struct ModelFile {
  uint32_t magic = 0x564B3843;  // "VK8C"; 0x4B384300 for "K8C\0"
  uint16_t version = 1;
  uint16_t flags = 0;
  uint16_t kind = 1;
  float dimensions[7] = {2, 4, 6, 8, 10, 12, 14};
  std::optional<ModelFileSlot> slots[8];
  std::optional<std::vector<uint32_t>> resources;  // the block's offsets
  // Node tables: byte 2 (second slot) and byte 3 (flag) of each record.
  std::optional<std::vector<std::pair<uint8_t, uint8_t>>> table1, table2, table3;
  bool tableA = false, tableB = false;  // further tables of 16 bytes

  // Offsets in the last Bytes(): slot entries, resource block, tables.
  mutable uint32_t slot_at[8] = {}, geometry_at[8] = {}, resources_at = 0, table_at[3] = {};

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(100, 0);
    auto put_at = [&](std::size_t at, uint32_t value, int size) {
      for (int i = 0; i < size; ++i) b[at + i] = uint8_t(value >> (8 * (size - 1 - i)));
    };
    auto put = [&](uint32_t value, int size) {
      b.resize(b.size() + size);
      put_at(b.size() - size, value, size);
    };
    auto align = [&] {
      while (b.size() % 4 != 0) b.push_back(0);
    };
    put_at(0, magic, 4);
    put_at(4, version, 2);
    put_at(6, flags, 2);
    put_at(8, kind, 2);
    for (int i = 0; i < 7; ++i) {
      uint32_t u;
      std::memcpy(&u, &dimensions[i], 4);
      put_at(48 + 4 * i, u, 4);
    }
    for (int s = 0; s < 8; ++s) {
      slot_at[s] = geometry_at[s] = 0;
      if (!slots[s]) continue;
      const ModelFileSlot& slot = *slots[s];
      slot_at[s] = uint32_t(b.size());
      put_at(16 + 4 * s, slot_at[s], 4);
      put(uint32_t(slot.first.size()), 2);
      put(uint32_t(slot.second.size()), 2);
      put(0, 4);
      for (const auto* group : {&slot.first, &slot.second}) {
        for (const ModelFilePart& p : *group) {
          put(p.matrix, 2);
          put(p.opacity, 2);
          put(p.flags, 1);
          put(0, 3);
        }
      }
      if (slot.geometry) {
        align();
        geometry_at[s] = uint32_t(b.size());
        put_at(slot_at[s] + 4, geometry_at[s], 4);
        const std::vector<uint8_t> g = slot.geometry->Bytes();
        b.insert(b.end(), g.begin(), g.end());
      }
    }
    align();
    resources_at = 0;
    if (resources) {
      resources_at = uint32_t(b.size());
      put_at(12, resources_at, 4);
      put(0, 2);
      put(0, 2);
      put(uint32_t(resources->size()), 4);
      b.resize(b.size() + 128);
      for (uint32_t offset : *resources) put(offset, 4);
    }
    const std::optional<std::vector<std::pair<uint8_t, uint8_t>>>* tables[3] = {&table1, &table2, &table3};
    const uint32_t links[3] = {84, 88, 96}, sizes[3] = {32, 36, 40};
    for (int t = 0; t < 3; ++t) {
      table_at[t] = 0;
      if (!*tables[t]) continue;
      const auto& records = **tables[t];
      table_at[t] = uint32_t(b.size());
      put_at(links[t], table_at[t], 4);
      put(uint32_t(records.size()), 4);
      if (t == 2) b.resize(b.size() + 8 * records.size());  // table 3's entries
      for (auto [second, flag] : records) {
        const std::size_t at = b.size();
        b.resize(b.size() + sizes[t]);
        b[at + 2] = second;
        b[at + 3] = flag;
      }
    }
    for (auto [wanted, link] : {std::pair{tableA, 80u}, std::pair{tableB, 92u}}) {
      if (!wanted) continue;
      put_at(link, uint32_t(b.size()), 4);
      b.resize(b.size() + 16);
    }
    return b;
  }
};

// Two slots: slot 0 with two first-group parts (matrices 1 and 2, part 0
// obeying the facing mask) and one second-group part, over a geometry block
// of three parts; slot 3 with a part but no draw data. An embedded resource
// block of two offsets and all three node tables (table 2 with a flagged
// node).
inline ModelFile SampleModelFile() {
  ModelFile f;
  ModelFileSlot drawn;
  drawn.first = {{1, 0, 1}, {2, 0, 0}};
  drawn.second = {{3, 0, 0}};
  drawn.geometry = SampleGeometryBlock();
  f.slots[0] = drawn;
  ModelFileSlot bare;
  bare.first = {{4, 0, 0}};
  f.slots[3] = bare;
  f.resources = std::vector<uint32_t>{0x10, 0x20};
  f.table1 = {{{0, 0}, {1, 0}}};
  f.table2 = {{{0, 0}, {5, 1}, {0, 0}}};
  f.table3 = {{{0, 0}, {0, 0}}};
  f.tableA = f.tableB = true;
  return f;
}

// A front-end scene's node: a model file of kind 2 whose slots 0 to 3 each
// hold one first-group and one second-group part and whose screen-element
// slot (`screen_slot`) holds three first-group parts and one second-group
// part, each slot over the four-part geometry block.
inline std::vector<uint8_t> SceneNodeModelFileBytes(uint32_t screen_slot) {
  ModelFile f;
  f.kind = 2;
  ModelFileSlot element;
  element.first = {{0, 0, 0}};
  element.second = {{0, 0, 0}};
  element.geometry = FourPartGeometry();
  for (uint32_t k = 0; k < 4; ++k) f.slots[k] = element;
  ModelFileSlot screen;
  screen.first = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  screen.second = {{0, 0, 0}};
  screen.geometry = FourPartGeometry();
  f.slots[screen_slot] = screen;
  return f.Bytes();
}

// A view node definition: a model file of `kind` (depth 4, widths 2 and 3,
// corner heights 1 and 0.5, pivot offset 0.25) whose animator record (36
// bytes: hinge parent, mirrored rows 1, 2, 3, angle 0.5, value 6) and part
// table (`parts` spinning parts of matrices 20, 21 ... with parent 0, each
// translated by its number plus one along x) follow the header.
inline std::vector<uint8_t> NodeDefinitionBytes(uint16_t kind, bool animator, uint32_t parts,
                                                uint16_t hinge_parent = 4) {
  ModelFile f;
  f.kind = kind;
  const float dims[7] = {4, 2, 3, 1, 0, 0.5f, 0};
  std::copy(std::begin(dims), std::end(dims), f.dimensions);
  std::vector<uint8_t> b = f.Bytes();
  const auto put = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  const auto putf = [&](uint32_t at, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put(at, u);
  };
  putf(76, 0.25f);
  if (animator) {
    const uint32_t a = uint32_t(b.size());
    b.resize(b.size() + 36);
    put(80, a);
    b[a + 4] = uint8_t(hinge_parent >> 8);
    b[a + 5] = uint8_t(hinge_parent);
    putf(a + 8, 1.0f);
    putf(a + 12, 2.0f);
    putf(a + 16, 3.0f);
    putf(a + 20, 0.5f);
    putf(a + 32, 6.0f);
  }
  if (parts != 0) {
    const uint32_t t = uint32_t(b.size());
    b.resize(b.size() + 4 + 72 * parts);
    put(92, t);
    put(t, parts);
    for (uint32_t i = 0; i < parts; ++i) {
      const uint32_t r = t + 4 + 72 * i;
      b[r + 1] = uint8_t(20 + i);  // matrix; parent 0
      b[r + 4] = 4;                // spinning, plain animator
      putf(r + 8, float(i + 1));
      b[r + 61] = 1;               // length 1
    }
  }
  return b;
}

}  // namespace vk8test
