/*
 * Turns plain descriptions of a scene's parts into the blocks a scene loads. Colours become a
 * strip texture, a ring plan becomes one vertex stream with a part, bounding sphere and draw group
 * per segment, and settings or light keys become record tables by way of lists of fields. Ground
 * and texture meet only through the texture key and the band numbering, so a caller must give both
 * the same key, band count and band order.
 */
#include "scene_parts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "game/data_tables/record_block.h"
#include "game/scene/scene_nodes.h"
#include "table_blocks.h"
#include "texture_blocks.h"

namespace gamefolder {
namespace {

// One field of a table record: its offset, column type and value (a float
// as its bits).
struct Field {
  uint32_t offset;
  uint8_t type;
  int32_t value;
};
Field Byte(uint32_t at, int32_t v) { return {at, game::kColumnInt8, v}; }
Field Half(uint32_t at, int32_t v) { return {at, game::kColumnInt16, v}; }
Field Word(uint32_t at, int32_t v) { return {at, game::kColumnInt32, v}; }
// The bits are kept, not the number converted: 1.0f goes in as 0x3F800000, and a reader has to
// take the column's 32 bits as a float.
Field Real(uint32_t at, float v) { return {at, game::kColumnInt32, std::bit_cast<int32_t>(v)}; }
// An HSV colour: a 16-bit hue, saturation and value bytes.
void Colour(std::vector<Field>& f, uint32_t at, const HsvColour& c) {
  f.push_back(Half(at, c.hue));
  f.push_back(Byte(at + 2, c.saturation));
  f.push_back(Byte(at + 3, c.value));
}

// A table of records of `stride` bytes, each the given fields (every record
// names the same offsets).
std::vector<uint8_t> FieldTable(uint32_t stride, const std::vector<std::vector<Field>>& records) {
  vk8test::TableBlockBuilder t(1, 0, stride);
  // The first record alone defines the columns, so there must be at least one. Values are matched
  // to columns by position, so every record has to list its fields in the same order.
  for (const Field& f : records.front()) t.Column("f" + std::to_string(f.offset), f.type, f.offset);
  for (const auto& record : records) {
    std::vector<vk8test::TableValue> values;
    for (const Field& f : record) values.push_back(f.value);
    t.Record(std::move(values));
  }
  return t.Build();
}

constexpr uint32_t kSettingsRecordBytes = 160;

}  // namespace

std::vector<uint8_t> BandTexture(std::span<const std::array<uint8_t, 4>> argb, uint32_t key) {
  constexpr uint32_t kSide = 16;
  const uint32_t width = kSide * uint32_t(argb.size());
  std::vector<uint8_t> texels(width * kSide * 4);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < width; ++x) std::copy_n(argb[x / kSide].begin(), 4, &texels[4 * (y * width + x)]);
  }
  std::vector<uint8_t> bytes = vk8test::MipChainTextureBlock(width, kSide, texels).Bytes(false);
  // The builder is not given the key, so it goes into the finished block, big-endian at byte 8.
  vk8test::PutBE32(bytes, 8, key);
  return bytes;
}

std::vector<uint8_t> CarBodyTexture() {
  std::array<std::array<uint8_t, 4>, kCarTextureBands> bands{};
  const auto argb = [](const std::array<uint8_t, 3>& rgb) { return std::array<uint8_t, 4>{255, rgb[0], rgb[1], rgb[2]}; };
  // A car's index is its band, with the tyres at 11 and the glass at 12; CarTextureU relies on
  // this numbering.
  for (int32_t car = 0; car < kCarTextureCars; ++car) bands[size_t(car)] = argb(kCarBodyColours[car]);
  bands[kCarTyreBand] = argb(kCarTyreColour);
  bands[kCarGlassBand] = argb(kCarGlassColour);
  return BandTexture(bands, kCarBodyTextureKey);
}

// The plan needs at least one ring, listed from the innermost outwards. Vertex numbers are 16-bit
// across the whole stream, so 4 * rings * segments * steps must not exceed 65,536: 16 segments of
// 4 steps leave room for 256 rings.
Ground RingGround(const RingGroundPlan& plan) {
  constexpr uint32_t kPositionTexCoord = 0x00100001;
  const int32_t steps = plan.steps;
  const auto angle = [&](int32_t step) {
    return 2 * std::numbers::pi_v<float> * float(step) / float(plan.segments * steps);
  };
  Ground ground;
  vk8test::GeometryBlock& g = ground.model.geometry;
  g = {};
  vk8test::GeometryMaterial material;
  material.kind = 0;
  material.refs = {vk8test::GeometryTextureRef{plan.texture_key, 0x00020202, 0x0101, {}}};
  g.materials = {material};
  vk8test::GeometryStream stream;
  stream.format = kPositionTexCoord;
  uint32_t vertices = 0;
  const auto vertex = [&](float radius, float a, uint32_t band) {
    // The middle of the band, away from the neighbouring colours: band 1 of 2 gives 1.5 / 2 =
    // 0.75.
    const float u = (float(band) + 0.5f) / float(plan.bands);
    for (float f : {radius * std::cos(a), 0.0f, radius * std::sin(a), u, 0.5f}) {
      stream.words.push_back(std::bit_cast<uint32_t>(f));
    }
    return uint16_t(vertices++);
  };
  const float inner = plan.rings.front().inner, outer = plan.rings.back().outer;
  for (int32_t segment = 0; segment < plan.segments; ++segment) {
    std::vector<uint16_t> indices;
    for (int32_t step = segment * steps; step < (segment + 1) * steps; ++step) {
      for (const GroundRing& r : plan.rings) {
        // Steps count round the whole circle, so the colours keep alternating across segment
        // borders; where the loop closes they do so only if segments * steps is even.
        const uint32_t band = step % 2 != 0 ? r.odd_band : r.band;
        const uint16_t a = vertex(r.inner, angle(step), band), b = vertex(r.outer, angle(step), band);
        const uint16_t c = vertex(r.inner, angle(step + 1), band), d = vertex(r.outer, angle(step + 1), band);
        // Two triangles of the same winding sharing the edge b-c. Where the inner radius is 0, a
        // and c coincide and the first has no area.
        indices.insert(indices.end(), {a, b, c, b, d, c});
      }
    }
    // The segment's bounding sphere: about the middle of its corners.
    const float a0 = angle(segment * steps), a1 = angle((segment + 1) * steps), mid = (a0 + a1) / 2;
    const float middle = (inner + outer) / 2;
    const float cx = middle * std::cos(mid), cz = middle * std::sin(mid);
    float reach = 0;
    // The corners are enough, as points on the arcs between them lie nearer to the centre.
    for (float radius : {inner, outer}) {
      for (float a : {a0, a1}) reach = std::max(reach, std::hypot(radius * std::cos(a) - cx, radius * std::sin(a) - cz));
    }
    vk8test::GeometryPart part;
    part.centre[0] = cx;
    part.centre[2] = cz;
    part.radius = reach;
    part.first_index_slot = uint32_t(segment);
    g.parts.push_back(part);
    g.index_lists.push_back(std::move(indices));
    ground.spheres.push_back({cx, 0.0f, cz, reach});
    // Group `segment` draws part `segment` at every distance.
    ground.model.groups.push_back({1, uint32_t(segment)});
    ground.model.records.push_back({segment, -1, {1.0e30f}});
  }
  // The count is final only after the last segment, and the block takes a copy of the stream, so
  // this has to follow the loop.
  stream.vertex_count = vertices;
  g.streams = {stream};
  return ground;
}

// Makes a single record; gaps between the fields, such as +4 to +7, get no column.
std::vector<uint8_t> EnvironmentSettingsTable(const EnvironmentSettings& s) {
  std::vector<Field> f;
  Colour(f, 0, s.ambient);
  Colour(f, 8, s.sky);
  f.push_back(Half(16, s.sky_yaw));
  f.push_back(Half(18, s.sky_pitch));
  f.push_back(Real(24, s.node_distance));
  for (uint32_t i = 0; i < 4; ++i) f.push_back(Byte(28 + i, s.background[i]));
  f.push_back(Byte(51, s.fade_byte));
  Colour(f, 56, s.scene);
  f.push_back(Byte(60, s.scene_fourth));
  f.push_back(Byte(61, s.scene_scale));
  f.push_back(Real(64, s.filter_a));
  f.push_back(Real(68, s.filter_strength));
  f.push_back(Real(72, s.filter_c));
  f.push_back(Real(76, s.fade_scale));
  f.push_back(Real(80, s.fade_start));
  Colour(f, 92, s.sun_colour);
  f.push_back(Byte(96, s.sun_strength));
  f.push_back(Half(98, s.sun_yaw));
  f.push_back(Half(100, s.sun_pitch));
  f.push_back(Word(104, s.sun_glow_width));
  f.push_back(Word(108, s.sun_glow_height));
  return FieldTable(kSettingsRecordBytes, {f});
}

// Needs at least one key, since FieldTable reads the first record. Only the position, the yaw and
// the value of the colour at +114 differ between records.
std::vector<uint8_t> LightKeyTable(std::span<const LightKey> keys) {
  std::vector<std::vector<Field>> records;
  for (const LightKey& key : keys) {
    std::vector<Field> f;
    f.push_back(Real(4, key.position));
    f.push_back(Byte(112, kLightKeyTextScaleByte));
    Colour(f, 114, {40, 50, key.value});
    f.push_back(Half(118, key.yaw));
    f.push_back(Half(120, kLightKeyPitch));
    Colour(f, 122, {45, 30, 255});
    records.push_back(std::move(f));
  }
  return FieldTable(game::kSceneKeyBytes, records);
}

}  // namespace gamefolder
