#include "rex/xex_image.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host_test.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void PutWord(std::string& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

TEST(XexHeaders, ReadEntryPointAndTitleId) {
  struct ReadCase {
    std::string what;
    vk8test::XexFixture fixture;
    uint32_t title_id;
  };
  const ReadCase cases[] = {
      {"with execution info", {0x82345678, 0x4D5307E6}, 0x4D5307E6},
      {"title id 0", {0x820C0000, 0}, 0},
      {"without execution info", {0x82000010, std::nullopt}, 0},
  };
  for (const auto& c : cases) {
    std::string image = vk8test::MakeXexImage(c.fixture);
    std::string problem;
    auto info = rex::ParseXexHeaders(Bytes(image), problem);
    ASSERT_TRUE(info) << c.what << ": " << problem;
    EXPECT_EQ(info->entry_point, c.fixture.entry_point) << c.what;
    EXPECT_EQ(info->title_id, c.title_id) << c.what;
    EXPECT_EQ(info->header_size, image.size() - 16) << c.what;
  }
}

TEST(XexHeaders, MalformedHeadersAreRefusedWithAReason) {
  const std::string good = vk8test::MakeXexImage();
  struct BadCase {
    std::string what;
    std::function<void(std::string&)> spoil;
    std::string reason;
  };
  const BadCase cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }, "too short"},
      {"shorter than a header", [](std::string& b) { b.resize(23); }, "too short"},
      {"another magic", [](std::string& b) { b[3] = '1'; }, "no XEX2 header"},
      {"header size below the fixed part", [](std::string& b) { PutWord(b, 8, 20); }, "malformed"},
      {"header size beyond the limit", [](std::string& b) { PutWord(b, 8, rex::kXexMaximumHeaderSize + 1); },
       "malformed"},
      {"more optional headers than fit", [](std::string& b) { PutWord(b, 20, 100); }, "malformed"},
      {"file ends inside the header", [](std::string& b) { b.resize(40); }, "ends inside"},
      {"execution info beyond the header", [](std::string& b) { PutWord(b, 36, 0x1000); }, "outside"},
      {"execution info in the fixed part", [](std::string& b) { PutWord(b, 36, 4); }, "outside"},
      {"no entry point", [](std::string& b) { PutWord(b, 24, 0x00010200); }, "no entry point"},
  };
  for (const auto& c : cases) {
    std::string image = good;
    c.spoil(image);
    std::string problem;
    EXPECT_FALSE(rex::ParseXexHeaders(Bytes(image), problem)) << c.what;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
  }
}

TEST(XexHeaders, TheFirstOfTwoEntriesWithOneKeyCounts) {
  // Two optional headers, both entry points.
  std::string image = vk8test::MakeXexImage({0x82000100, std::nullopt});
  image.insert(32, std::string(8, '\0'));
  PutWord(image, 8, 40);
  PutWord(image, 20, 2);
  PutWord(image, 32, 0x00010100);
  PutWord(image, 36, 0x82000200);
  std::string problem;
  auto info = rex::ParseXexHeaders(Bytes(image), problem);
  ASSERT_TRUE(info) << problem;
  EXPECT_EQ(info->entry_point, 0x82000100u);
}

}  // namespace
