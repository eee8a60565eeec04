// Model geometry blocks of the game files for tests and fuzz seeds: the
// 24-byte header and the part, material, vertex-stream and index sections
// with their records, laid out one after the other with byte offsets as
// links, in either byte order. Vertex data are 32-bit words (formats whose
// components are all words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vk8test {

struct GeometryPart {
  uint16_t range_count = 1;
  uint32_t primitive = 4;
  float centre[3] = {0, 0, 0};
  float radius = 1;
  uint32_t material = 0;  // index into the materials
  uint32_t first_vertex_slot = 0;
  uint32_t first_index_slot = 0;
  bool empty = false;  // written as 0xFFFFFFFF
};

struct GeometryTextureRef {
  uint32_t key = 0, filter = 0, address = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // {kind, value}
};

struct GeometryMaterial {
  uint32_t kind = 0;
  std::vector<uint32_t> words;
  std::vector<std::pair<uint32_t, uint32_t>> states;  // {state, value}
  std::vector<GeometryTextureRef> refs;
};

struct GeometryStream {
  uint32_t format = 0;
  uint32_t vertex_count = 0;
  std::vector<uint32_t> words;  // vertex_count x stride / 4
};

struct GeometryBlock {
  uint32_t magic = 0x564B384F;  // "VK8O"; 0x4B384F00 for "K8O\0"
  std::vector<GeometryPart> parts;
  std::vector<GeometryMaterial> materials;
  std::vector<GeometryStream> streams;
  std::vector<std::vector<uint16_t>> index_lists;

  // Byte offsets of the sections in the last Bytes().
  mutable uint32_t part_section = 0, material_section = 0, vertex_section = 0, index_section = 0;

  std::vector<uint8_t> Bytes(bool reversed = false) const {
    std::vector<uint8_t> b(24, 0);
    auto put_at = [&](std::size_t at, uint64_t value, int size) {
      for (int i = 0; i < size; ++i) b[at + i] = uint8_t(value >> (8 * (reversed ? i : size - 1 - i)));
    };
    auto put = [&](uint64_t value, int size) {
      b.resize(b.size() + size);
      put_at(b.size() - size, value, size);
    };
    auto put_float = [&](float f) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      put(u, 4);
    };
    auto section_head = [&](uint32_t count) {
      put(0, 2);
      put(0, 2);
      put(count, 4);
    };
    put_at(0, magic, 4);

    part_section = uint32_t(b.size());
    section_head(uint32_t(parts.size()));
    const std::size_t part_slots = b.size();
    b.resize(b.size() + 4 * parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const GeometryPart& p = parts[i];
      if (p.empty) {
        put_at(part_slots + 4 * i, 0xFFFFFFFF, 4);
        continue;
      }
      put_at(part_slots + 4 * i, b.size() - part_section, 4);
      put(p.range_count, 2);
      put(0, 2);
      put(0, 4);
      put(p.primitive, 4);
      for (float c : p.centre) put_float(c);
      put_float(p.radius);
      for (int k = 0; k < 16; ++k) put_float(k % 5 == 0 ? 1.0f : 0.0f);
      put(p.material, 4);
      put(p.first_vertex_slot, 4);
      put(p.first_index_slot, 4);
    }

    material_section = uint32_t(b.size());
    section_head(uint32_t(materials.size()));
    const std::size_t material_slots = b.size();
    b.resize(b.size() + 4 * materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
      const GeometryMaterial& m = materials[i];
      const std::size_t record = b.size();
      put_at(material_slots + 4 * i, record - material_section, 4);
      for (uint32_t w : {0u, m.kind, 0u, uint32_t(m.words.size()), uint32_t(m.states.size()), uint32_t(m.refs.size())}) {
        put(w, 4);
      }
      const std::size_t ref_slots = b.size();
      b.resize(b.size() + 4 * m.refs.size());
      for (uint32_t w : m.words) put(w, 4);
      for (auto [state, value] : m.states) {
        put(state, 4);
        put(value, 4);
      }
      for (std::size_t r = 0; r < m.refs.size(); ++r) {
        put_at(ref_slots + 4 * r, b.size() - record, 4);
        const GeometryTextureRef& ref = m.refs[r];
        for (uint32_t w : {ref.key, ref.filter, ref.address, uint32_t(ref.pairs.size())}) put(w, 4);
        for (auto [kind, value] : ref.pairs) {
          put(kind, 4);
          put(value, 4);
        }
      }
    }

    vertex_section = uint32_t(b.size());
    section_head(uint32_t(streams.size()));
    const std::size_t stream_records = b.size();
    b.resize(b.size() + 12 * streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const GeometryStream& s = streams[i];
      put_at(stream_records + 12 * i, b.size() - vertex_section, 4);
      put_at(stream_records + 12 * i + 4, s.format, 4);
      put_at(stream_records + 12 * i + 8, s.vertex_count, 4);
      for (uint32_t w : s.words) put(w, 4);
    }

    index_section = uint32_t(b.size());
    section_head(uint32_t(index_lists.size()));
    const std::size_t list_records = b.size();
    b.resize(b.size() + 8 * index_lists.size());
    for (std::size_t i = 0; i < index_lists.size(); ++i) {
      put_at(list_records + 8 * i, b.size() - index_section, 4);
      put_at(list_records + 8 * i + 4, index_lists[i].size(), 4);
      for (uint16_t v : index_lists[i]) put(v, 2);
      if (b.size() % 4 != 0) put(0, 2);
    }

    put_at(8, part_section, 4);
    put_at(12, material_section, 4);
    put_at(16, vertex_section, 4);
    put_at(20, index_section, 4);
    return b;
  }
};

// A block of three parts: part 0 a triangle list over streams and lists 0
// and 1, part 1 empty, part 2 of primitive type 5 (normalised away) over
// stream and list 2. Streams have format 0x00100001 (position and one
// texture coordinate, 20 bytes, 3 vertices); the materials carry states,
// words and a texture reference.
inline GeometryBlock SampleGeometryBlock() {
  GeometryBlock g;
  GeometryPart first;
  first.range_count = 2;
  first.centre[0] = 1;
  first.centre[1] = 2;
  first.centre[2] = 3;
  first.radius = 4;
  GeometryPart second;
  second.primitive = 5;  // not kept: normalised
  second.material = 1;
  second.first_vertex_slot = 2;
  second.first_index_slot = 2;
  GeometryPart none;
  none.empty = true;
  g.parts = {first, none, second};
  GeometryMaterial a;
  a.kind = 3;
  a.words = {0x3F800000, 0x40000000};
  a.states = {{4, 2}, {1, 1}, {8, 2}, {0xFFFFFFFF, 0}};
  a.refs = {GeometryTextureRef{0xABCD0001, 0x00020202, 0x0303, {{0, 0x3F000000}, {1, 5}}}};
  GeometryMaterial b;
  b.kind = 200;
  b.states = {{10, 3}};
  g.materials = {a, b};
  for (uint32_t s = 0; s < 3; ++s) {
    GeometryStream stream;
    stream.format = 0x00100001;
    stream.vertex_count = 3;
    for (uint32_t w = 0; w < 15; ++w) stream.words.push_back(0x3F800000 + 0x100 * s + w);
    g.streams.push_back(stream);
  }
  g.index_lists = {{0, 1, 2, 2, 1, 0}, {2, 1, 0}, {1, 2, 0, 0}};
  return g;
}

// Four parts over one three-vertex stream; part k draws 3(k + 1) indices,
// which tells the draws apart.
inline GeometryBlock FourPartGeometry() {
  GeometryBlock g;
  g.materials = {GeometryMaterial{}};
  GeometryStream stream;
  stream.format = 0x00100001;
  stream.vertex_count = 3;
  stream.words.assign(15, 0x3F800000);
  g.streams = {stream};
  for (uint32_t k = 0; k < 4; ++k) {
    GeometryPart p;
    p.first_index_slot = k;
    g.parts.push_back(p);
    std::vector<uint16_t> list;
    for (uint32_t i = 0; i < k + 1; ++i) list.insert(list.end(), {0, 1, 2});
    g.index_lists.push_back(list);
  }
  return g;
}

}  // namespace vk8test
