// Scene record descriptions as a course's scene data holds them: the
// description header (record count at +4, record offsets from +16) and the
// typed records with their fields in the order of the field descriptor
// table. Big-endian bytes, offsets from the block start. Used by the scene
// object tests, their fuzz seeds and the generated game folder.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace vk8test {

// One field: the mask of its bits in the field bits (one of the
// descriptors' masks) and its words; the element count is the number of
// words over the field's element size.
struct SceneFieldSpec {
  uint32_t mask;
  std::vector<uint32_t> words;
};

struct SceneRecordDraft {
  uint16_t type = 3;
  uint16_t layer_mask = 0x7;
  int32_t window_start = 0;
  int32_t window_length = 0;
  float position[3] = {0.0f, 0.0f, 0.0f};
  uint32_t model = 0;
  std::vector<SceneFieldSpec> fields;  // any order; written in table order

  SceneRecordDraft& Rotation(float a, float b, float c) { return Field(0x1, {Bits(a), Bits(b), Bits(c)}); }
  SceneRecordDraft& Scale(float x, float y, float z) { return Field(0x2, {Bits(x), Bits(y), Bits(z)}); }
  SceneRecordDraft& Cycle(int32_t condition) { return Field(0x4, {uint32_t(condition)}); }
  SceneRecordDraft& Chance(float chance) { return Field(0x20000, {Bits(chance)}); }
  SceneRecordDraft& Field(uint32_t mask, std::vector<uint32_t> words) {
    fields.push_back({mask, std::move(words)});
    return *this;
  }
  static uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
};

// The field descriptors' masks and element sizes in table order.
inline constexpr std::pair<uint32_t, uint32_t> kSceneFieldLayout[] = {
    {0x1, 3},     {0x2, 3},     {0x4, 1},      {0x8, 1},       {0x10, 1},      {0xE0, 1},     {0x700, 1},
    {0x3800, 1},  {0x1C000, 1}, {0x20000, 1},  {0x40000, 1},   {0x80000, 1},   {0x100000, 1}, {0xE00000, 1}};

inline int SceneMaskShift(uint32_t mask) { return std::countr_zero(mask); }

// The record's bytes: the 32-byte header, then the fields.
inline std::vector<uint8_t> SceneRecordBytes(const SceneRecordDraft& spec) {
  std::vector<uint8_t> out;
  const auto word = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  };
  uint32_t bits = 0;
  for (const auto& [mask, size] : kSceneFieldLayout) {
    for (const SceneFieldSpec& f : spec.fields) {
      if (f.mask == mask) bits |= (uint32_t(f.words.size() / size) << SceneMaskShift(mask)) & mask;
    }
  }
  word(uint32_t(spec.type) << 16 | spec.layer_mask);
  word(bits);
  word(uint32_t(spec.window_start));
  word(uint32_t(spec.window_length));
  for (float p : spec.position) word(std::bit_cast<uint32_t>(p));
  word(spec.model);
  for (const auto& [mask, size] : kSceneFieldLayout) {
    for (const SceneFieldSpec& f : spec.fields) {
      if (f.mask == mask) {
        for (uint32_t w : f.words) word(w);
      }
    }
  }
  return out;
}

// A description: header (+4 the record count), the offset table at +16,
// then the records, each at a 4-byte boundary.
inline std::vector<uint8_t> SceneDescriptionBytes(const std::vector<SceneRecordDraft>& records) {
  std::vector<uint8_t> out(16 + 4 * records.size(), 0);
  const auto put = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * (3 - i)));
  };
  put(4, uint32_t(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    put(16 + 4 * uint32_t(i), uint32_t(out.size()));
    const std::vector<uint8_t> bytes = SceneRecordBytes(records[i]);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace vk8test
