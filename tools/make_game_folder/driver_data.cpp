#include "driver_data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "course_fixture.h"
#include "game/data_tables/record_block.h"
#include "table_blocks.h"

namespace gamefolder {

namespace {

// The table types of the two members (they are read through their own
// readers, not the data registry).
constexpr uint8_t kDriverTableType = 30;
constexpr uint8_t kDriverNamesType = 31;
constexpr uint32_t kDriverRecordBytes = 320;
constexpr uint32_t kCurveBytes = 0x84;
constexpr int kVariants = 8;
constexpr int kDrivers = 20;

std::string Bytes(const std::vector<uint8_t>& block) { return std::string(block.begin(), block.end()); }

}  // namespace

std::string DriverTableMember() {
  vk8test::TableBlockBuilder table(kDriverTableType, 1, kDriverRecordBytes);
  table.Column("driver_values", game::kColumnInt32, 0).Record({int32_t(0)});
  std::vector<uint8_t> block = table.Build();
  const std::size_t r = table.FirstRecordOffset();
  const auto put16 = [&](uint32_t i, int16_t v) { vk8test::PutBE16(block, r + 2 * i, uint16_t(v)); };
  // The pace groups by behaviour type v (S[v + 5g]): the same for every type.
  const int16_t groups[6] = {110, -40, -5, 92, 5, 40};
  for (int g = 0; g < 6; ++g) {
    for (uint32_t v = 0; v < 5; ++v) put16(5 * uint32_t(g) + v, groups[g]);
  }
  // Twenty drivers (a race has up to 20 opponents, driver k the opponent
  // k): drivers 3 to 19 repeat drivers 0 to 2, each repeat a rating point
  // lower, so that driver 0 stays the best of behaviour type 0.
  const int16_t ratings[3] = {100, 98, 102};
  for (uint32_t m = 0; m < uint32_t(kDrivers); ++m) {
    put16(30 + m, int16_t(ratings[m % 3] - int16_t(m / 3)));
    put16(50 + m, 125);
    put16(70 + m, 0);
  }
  struct Bytes3 {
    uint32_t column;
    uint8_t values[3];
  } const bytes[] = {
      {180, {0, 0, 0}},  // urge levels
      {200, {2, 2, 2}},  // boost requests
      {220, {1, 0, 2}},  // profile curve variants (0: random)
      {240, {1, 0, 2}},  // chance curve variants
      {260, {1, 2, 1}},  // score curve arguments
      {280, {0, 1, 4}},  // behaviour types
      {300, {0, 0, 1}},  // reference opponent numbers
  };
  for (const Bytes3& b : bytes) {
    for (uint32_t m = 0; m < uint32_t(kDrivers); ++m) block[r + b.column + m] = b.values[m % 3];
  }
  return Bytes(block);
}

std::string DriverNamesMember() {
  struct Curve {
    std::string name;
    std::function<float(int)> value;  // at x = -15 .. 15
    float weight;
  };
  std::vector<Curve> curves;
  for (int v = 1; v <= kVariants; ++v) {
    const float more = 0.001f * float(v);
    curves.push_back({"urge_" + std::to_string(v),
                      [more](int x) { return 0.01f * float(std::clamp(-x, 0, 15)) + more; }, 1.0f});
    curves.push_back({"boost_" + std::to_string(v), [](int) { return 0.05f; }, 1.0f});
    curves.push_back({"chance_" + std::to_string(v),
                      [](int row) { return float(std::clamp(30 + 5 * (row / 4) - 5 * (row % 4), 20, 50)); }, 1.0f});
  }
  for (int a = 1; a <= 2; ++a) {
    const float keen = a == 2 ? 1.5f : 1.0f;
    curves.push_back({"gap_" + std::to_string(a),
                      [](int x) { return std::max(0.0f, 1.0f - std::fabs(float(x)) / 10.0f); }, 1.0f});
    curves.push_back({"near_" + std::to_string(a),
                      [keen](int x) { return -3.0f * keen * std::max(0.0f, 1.0f - std::fabs(float(x)) / 2.5f); }, 1.0f});
    curves.push_back({"line_" + std::to_string(a), [](int x) { return -0.5f * std::fabs(float(x)); }, 1.0f});
    curves.push_back({"here_" + std::to_string(a), [](int x) { return -0.25f * std::fabs(float(x)); }, 1.0f});
  }
  vk8test::TableBlockBuilder table(kDriverNamesType, 1, kCurveBytes);
  table.Column("name", game::kColumnText, 0);
  for (const Curve& c : curves) table.Record({c.name});
  std::vector<uint8_t> block = table.Build();
  const std::size_t first = table.FirstRecordOffset();
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const std::size_t r = first + kCurveBytes * k;
    for (int n = 1; n <= 31; ++n) {
      vk8test::PutBE32(block, r + 4 * std::size_t(n), std::bit_cast<uint32_t>(curves[k].value(n - 16)));
    }
    vk8test::PutBE32(block, r + 0x80, std::bit_cast<uint32_t>(curves[k].weight));
  }
  return Bytes(block);
}

}  // namespace gamefolder
