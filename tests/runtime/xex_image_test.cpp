/*
 * Builds XEX files in memory from fixtures, hands them to the reader and compares the result with
 * what the fixture describes. ReadXexImage is tested for the unpacked image and for refusals with
 * a status and a reason, ParseXexHeaders for the header fields alone. Most refusals start from a
 * sound file in which one thing is wrong, either set in the fixture before the file is made or
 * patched into its bytes afterwards. The patches use offsets from XexFileLayout and big-endian
 * words, so they depend on the layout the writer produces.
 */
#include "rex/xex_image.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "rex/memory.h"
#include "rex/status.h"
#include "xex_writer.h"

namespace {

using vk8test::XexFixture;

// The guest addresses an image may occupy, 82000000 to 825A0000 as the refusal text below prints
// them.
constexpr rex::GuestRange kImageRange{rex::kGuestImageBase, rex::kGuestImageSize};

// Returns a view that owns nothing, so the string must be a variable that outlives the call using
// the span.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Stores the highest byte first, as the headers do: 0x82000200 becomes 82 00 02 00. Nothing is
// bounds-checked, so all four bytes must already exist in the string.
void PutWord(std::string& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char((value >> (24 - 8 * i)) & 0xFF);
}
// The inverse of PutWord. The cast to uint8_t matters where char is signed: a byte 0x82 would
// otherwise widen to 0xFFFFFF82 and overwrite the bytes already gathered.
uint32_t GetWord(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[offset + i]);
  return value;
}

// An image of a few pages with data, zeros and data again, so that basic
// compression has more than one block.
std::string PatternedImage(std::size_t pages) {
  // Every page starts as zeros. The first is then filled with a pattern behind "MZ", and the last
  // gets a single nonzero byte at its very end, which is enough to make it a data page. With four
  // pages, pages 1 and 2 stay zero.
  std::string image(pages * rex::kXexSmallPageSize, '\0');
  image.replace(0, 2, "MZ");
  for (std::size_t i = 2; i < rex::kXexSmallPageSize; ++i) image[i] = char(i * 7);
  image.back() = 'E';
  return image;
}

// The fixture stored another way.
XexFixture Stored(XexFixture fixture, uint16_t compression, std::optional<rex::XexKey> key = std::nullopt) {
  // The fixture is a copy, so the caller's one can be reused for further variants. The key is
  // assigned even when none is passed, so leaving it out also removes a key the fixture had.
  fixture.compression = compression;
  fixture.key = key;
  return fixture;
}

TEST(XexImage, ReadsPlainCompressedAndEncryptedImages) {
  struct ReadCase {
    std::string what;
    XexFixture fixture;
    std::string key;
  };
  const XexFixture plain = vk8test::XexWithImage(0x82000100, PatternedImage(4), rex::kXexCompressionNone);
  const XexFixture basic = Stored(plain, rex::kXexCompressionBasic);
  const XexFixture encrypted_plain = Stored(plain, rex::kXexCompressionNone, vk8test::kTestImageKey);
  const XexFixture encrypted_basic = Stored(plain, rex::kXexCompressionBasic, vk8test::kTestImageKey);
  XexFixture large_pages = basic;
  large_pages.page_size = rex::kXexLargePageSize;
  // A load address must be a multiple of the page size, here 0x10000. The entry point is put on
  // the image's first byte, which still counts as inside.
  large_pages.load_address = 0x82010000;
  large_pages.entry_point = 0x82010000;
  XexFixture three_runs = plain;
  // The runs must add up to the image's pages: 1 + 2 + 1 = 4, the size given to PatternedImage.
  three_runs.page_runs = {1, 2, 1};
  XexFixture no_title = basic;
  no_title.title_id = std::nullopt;
  const ReadCase cases[] = {
      {"plain", plain, ""},
      {"basic compression", basic, ""},
      {"a key given for a plain image is not used", plain, "not a key"},
      {"encrypted", encrypted_plain, vk8test::kTestImageKeyText},
      {"encrypted, basic compression", encrypted_basic, vk8test::kTestImageKeyText},
      {"encrypted, key in lower case", encrypted_basic, "1032547698badcfe0123456789abcdef"},
      {"64 KiB pages", large_pages, ""},
      {"three page descriptors", three_runs, ""},
      {"no execution info", no_title, ""},
  };
  for (const auto& c : cases) {
    const std::string file = vk8test::MakeXexImage(c.fixture);
    rex::XexProblem problem;
    auto image = rex::ReadXexImage(Bytes(file), c.key, kImageRange, problem);
    ASSERT_TRUE(image) << c.what << ": " << problem.reason;
    const std::string expected = vk8test::XexImageBytes(c.fixture);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary images in full on a
    // mismatch.
    EXPECT_TRUE(std::string(image->data.begin(), image->data.end()) == expected) << c.what;
    EXPECT_EQ(image->info.load_address, c.fixture.load_address) << c.what;
    EXPECT_EQ(image->info.image_size, expected.size()) << c.what;
    EXPECT_EQ(image->info.entry_point, c.fixture.entry_point) << c.what;
    // A file without execution info reads as title id 0, the same as one that states 0.
    EXPECT_EQ(image->info.title_id, c.fixture.title_id.value_or(0)) << c.what;
    EXPECT_EQ(image->info.page_size, c.fixture.page_size) << c.what;
  }
}

TEST(XexImage, BasicCompressionStoresOnlyTheDataBlocks) {
  XexFixture fixture = vk8test::XexWithImage(0x82000100, PatternedImage(64));
  const std::string file = vk8test::MakeXexImage(fixture);
  const vk8test::XexLayout layout = vk8test::XexFileLayout(fixture);
  // The first page and the last hold data; the 62 between are zeros.
  EXPECT_EQ(file.size(), layout.header_size + 2 * rex::kXexSmallPageSize);
  std::string problem;
  auto info = rex::ParseXexHeaders(Bytes(file), problem);
  ASSERT_TRUE(info) << problem;
  // A block is a run of stored data followed by a count of zeros that take no room in the file.
  // Here that gives 4096 + 253952 bytes and 4096 + 0 bytes, together the 262144 bytes of 64 pages.
  ASSERT_EQ(info->blocks.size(), 2u);
  EXPECT_EQ(info->blocks[0].data_size, rex::kXexSmallPageSize);
  EXPECT_EQ(info->blocks[0].zero_size, 62 * rex::kXexSmallPageSize);
  EXPECT_EQ(info->blocks[1].data_size, rex::kXexSmallPageSize);
  EXPECT_EQ(info->blocks[1].zero_size, 0u);
}

// One file that must be refused. An empty spoil means that the fixture alone makes the file bad,
// and reason needs to be just a part of the message, so the rest of the wording can change freely.
struct RefusedCase {
  std::string what;
  XexFixture fixture;
  std::function<void(std::string& file, const vk8test::XexLayout& layout)> spoil;
  std::string key;
  uint32_t status;
  std::string reason;
};

void ExpectRefused(const RefusedCase& c) {
  std::string file = vk8test::MakeXexImage(c.fixture);
  // The layout is worked out from the fixture, not from the file, so its offsets describe the file
  // before the damage. A spoil that cuts or rewrites bytes can still rely on them.
  if (c.spoil) c.spoil(file, vk8test::XexFileLayout(c.fixture));
  rex::XexProblem problem;
  EXPECT_FALSE(rex::ReadXexImage(Bytes(file), c.key, kImageRange, problem)) << c.what;
  EXPECT_EQ(problem.status, c.status) << c.what << ": " << problem.reason;
  EXPECT_NE(problem.reason.find(c.reason), std::string::npos) << c.what << ": " << problem.reason;
  EXPECT_EQ(problem.reason.find(vk8test::kTestImageKeyText), std::string::npos) << "the key is never repeated";
}

TEST(XexImage, KindsThisProgramDoesNotReadAreRefusedWithWhatThePlayerCanDo) {
  const XexFixture base = vk8test::XexWithImage(0x82000100, PatternedImage(3));
  const XexFixture encrypted = Stored(base, rex::kXexCompressionBasic, vk8test::kTestImageKey);
  const XexFixture normal = Stored(base, rex::kXexCompressionNormal);
  const XexFixture delta = Stored(base, rex::kXexCompressionDelta);
  const XexFixture encrypted_normal = Stored(base, rex::kXexCompressionNormal, vk8test::kTestImageKey);
  // Returns a spoil that overwrites two adjacent 16-bit big-endian fields, encryption at 4 and
  // compression at 6 in the file-format info. It captures by value because the returned function
  // outlives this call's parameters. kinds(0, 9) writes the bytes 0, 0, 0, 9.
  auto kinds = [](uint16_t encryption, uint16_t compression) {
    return [=](std::string& f, const vk8test::XexLayout& l) {
      f[l.file_format_info + 4] = char(encryption >> 8);
      f[l.file_format_info + 5] = char(encryption);
      f[l.file_format_info + 6] = char(compression >> 8);
      f[l.file_format_info + 7] = char(compression);
    };
  };
  // The status tells the key problems apart: access denied for an empty key, invalid parameter for
  // text that is no key, invalid image format for a well-formed key that does not fit. The row
  // with G has the full 32 characters, so it fails on the digit and not on the length. An
  // unsupported compression is reported as such even when the image is encrypted and the right key
  // is given.
  const RefusedCase cases[] = {
      {"encrypted, no key", encrypted, {}, "", rex::kStatusAccessDenied,
       "the image is encrypted and the setting xex_image_key is empty: set it to the image's key"},
      {"encrypted, another key", encrypted, {}, "00112233445566778899AABBCCDDEEFF", rex::kStatusInvalidImageFormat,
       "does not decrypt to an executable with the key in xex_image_key: check the key"},
      {"encrypted, a key of 31 digits", encrypted, {}, std::string(vk8test::kTestImageKeyText).substr(1),
       rex::kStatusInvalidParameter, "xex_image_key is not an image key (it has 31 characters"},
      {"encrypted, a key with a letter past f", encrypted, {}, "G032547698BADCFE0123456789ABCDEF",
       rex::kStatusInvalidParameter, "not a hexadecimal digit"},
      {"normal compression", normal, {}, "", rex::kStatusNotSupported,
       "normal compression, which this program does not read: use a copy of the image that is uncompressed"},
      {"normal compression, encrypted, with the key", encrypted_normal, {}, vk8test::kTestImageKeyText,
       rex::kStatusNotSupported, "normal compression"},
      {"delta patch", delta, {}, "", rex::kStatusNotSupported, "delta patch"},
      {"unknown compression", base, kinds(0, 9), "", rex::kStatusNotSupported, "unknown compression kind (9)"},
      {"unknown encryption", base, kinds(4, 1), "", rex::kStatusNotSupported, "unknown encryption kind (4)"},
  };
  for (const auto& c : cases) ExpectRefused(c);
}

TEST(XexImage, EveryFieldIsCheckedAgainstTheFileAndTheImageRange) {
  const XexFixture base = vk8test::XexWithImage(0x82000100, PatternedImage(3));
  const XexFixture plain = Stored(base, rex::kXexCompressionNone);
  XexFixture low = base;
  // One page below the range, so the three pages straddle its start: overlapping the range is not
  // enough. The entry point moves along to stay inside the image and leave the range as the sole
  // fault.
  low.load_address = 0x81FFF000;
  low.entry_point = 0x81FFF100;
  XexFixture high = base;
  // The first page is the last one of the range, so it fits, but the two after it do not: the
  // image would end at 825A2000.
  high.load_address = rex::kGuestImageBase + rex::kGuestImageSize - rex::kXexSmallPageSize;
  high.entry_point = high.load_address + 0x100;
  XexFixture over = base;
  over.page_runs = {2, 2};
  XexFixture short_runs = base;
  short_runs.page_runs = {1, 1};
  XexFixture huge_run = base;
  // Together 0x20000001 pages. Counted in bytes and kept to 32 bits, that would shrink to 0x1000,
  // a single page, and look like too few. The expected reason is an overlap, so the total must not
  // be allowed to wrap.
  huge_run.page_runs = {0x0FFFFFFF, 0x0FFFFFFF, 3};
  XexFixture entry_outside = base;
  // Inside the guest range but outside this three-page image, which shows that the entry point is
  // held against the image itself.
  entry_outside.entry_point = 0x820C0100;
  XexFixture unaligned = base;
  // Half a page past a page boundary.
  unaligned.load_address = 0x82000800;
  unaligned.entry_point = 0x82000900;
  XexFixture no_pe = base;
  no_pe.image[0] = 'N';
  const XexFixture encrypted = Stored(base, rex::kXexCompressionBasic, vk8test::kTestImageKey);
  const std::string key = vk8test::kTestImageKeyText;
  // Replaces one word of the block list, counted from its start: word 0 is the first block's data
  // size, word 1 its zero size. Giving word 1 three pages makes the blocks unpack to 1 + 3 + 1 = 5
  // pages where the image has 3.
  auto block_word = [](std::size_t word, uint32_t value) {
    return [=](std::string& f, const vk8test::XexLayout& l) {
      PutWord(f, l.file_format_info + rex::kXexFileFormatFixedSize + 4 * word, value);
    };
  };
  // The literal offsets are places in the header: 16 holds the offset of the security info, 32 the
  // key of the file-format info's entry and 36 that entry's value. Each row changes as little as
  // it can, so that the intended check is the one that answers; cutting a single byte off a plain
  // file is already a truncation.
  const RefusedCase cases[] = {
      {"truncated, plain", plain, [](std::string& f, auto&) { f.resize(f.size() - 1); }, "",
       rex::kStatusInvalidImageFormat, "the file is truncated"},
      {"truncated, basic", base, [](std::string& f, auto&) { f.resize(f.size() - 100); }, "",
       rex::kStatusInvalidImageFormat, "the file is truncated"},
      {"truncated inside the headers", base, [](std::string& f, auto& l) { f.resize(l.security_info + 8); }, "",
       rex::kStatusInvalidImageFormat, "ends inside the image header"},
      {"load range below the image range", low, {}, "", rex::kStatusInvalidImageFormat,
       "does not lie inside the guest image range 82000000-825A0000"},
      {"load range past the image range", high, {}, "", rex::kStatusInvalidImageFormat,
       "does not lie inside the guest image range"},
      {"image size that wraps", base, [](std::string& f, auto& l) {
         // Added to a load address in 32 bits, this size wraps to an end one page below the start.
         // A check that compares just that end with the range's end would let it through.
         PutWord(f, l.security_info + rex::kXexSecurityImageSize, 0xFFFFF000);
       }, "", rex::kStatusInvalidImageFormat, "does not lie inside"},
      {"image size 0", base, [](std::string& f, auto& l) { PutWord(f, l.security_info + rex::kXexSecurityImageSize, 0); },
       "", rex::kStatusInvalidImageFormat, "does not lie inside"},
      {"load address inside a page", unaligned, {}, "", rex::kStatusInvalidImageFormat, "whole 4096-byte pages"},
      {"overlapping page descriptors", over, {}, "", rex::kStatusInvalidImageFormat,
       "cover 4 pages where the image has 3: they overlap or run past the image"},
      {"page descriptors whose sum wraps 32 bits", huge_run, {}, "", rex::kStatusInvalidImageFormat, "overlap"},
      {"pages left undescribed", short_runs, {}, "", rex::kStatusInvalidImageFormat, "leave pages undescribed"},
      {"page descriptor count past the headers", base, [](std::string& f, auto& l) {
         PutWord(f, l.security_info + rex::kXexSecurityPageCount, 0x10000000);
       }, "", rex::kStatusInvalidImageFormat, "more than the image header holds"},
      {"security info outside the headers", base, [](std::string& f, auto&) { PutWord(f, 16, 0x00100000); }, "",
       rex::kStatusInvalidImageFormat, "the security info at 0x100000 lies outside"},
      {"security info in the fixed part", base, [](std::string& f, auto&) { PutWord(f, 16, 8); }, "",
       rex::kStatusInvalidImageFormat, "lies outside"},
      {"file-format info outside the headers", base, [](std::string& f, auto&) { PutWord(f, 36, 0x00FFFFF0); }, "",
       rex::kStatusInvalidImageFormat, "the file-format info at 0xfffff0 lies outside"},
      {"file-format info larger than the headers", base, [](std::string& f, auto& l) {
         // The offset stays valid here and the size alone runs past the headers, so both have to
         // be checked.
         PutWord(f, l.file_format_info, 0x00100000);
       }, "", rex::kStatusInvalidImageFormat, "file-format info at"},
      {"file-format info too short", base, [](std::string& f, auto& l) { PutWord(f, l.file_format_info, 6); }, "",
       rex::kStatusInvalidImageFormat, "too short"},
      {"a block list that ends inside a block", base, [](std::string& f, auto& l) {
         // A block takes two words, so four bytes less leave the last block with a data size and
         // no zero size.
         PutWord(f, l.file_format_info, GetWord(f, l.file_format_info) - 4);
       }, "", rex::kStatusInvalidImageFormat, "block list is malformed"},
      {"no file-format info", base, [](std::string& f, auto&) { PutWord(f, 32, 0x00000200); }, "",
       rex::kStatusInvalidImageFormat, "no file-format info"},
      {"blocks that unpack past the image", base, block_word(1, 3 * rex::kXexSmallPageSize), "",
       rex::kStatusInvalidImageFormat, "more than the image's"},
      {"block data past the end of the file", base, [](std::string& f, const vk8test::XexLayout& l) {
         // The first block takes its zero page as data: the image size stays.
         PutWord(f, l.file_format_info + 8, 2 * rex::kXexSmallPageSize);
         PutWord(f, l.file_format_info + 12, 0);
       }, "", rex::kStatusInvalidImageFormat, "the file is truncated"},
      {"entry point outside the image", entry_outside, {}, "", rex::kStatusInvalidImageFormat,
       "the entry point 820C0100 lies outside the image"},
      {"no PE header", no_pe, {}, "", rex::kStatusInvalidImageFormat, "not an executable"},
      {"encrypted data in part of a block", encrypted, [](std::string& f, auto& l) {
         // One more stored byte, one fewer zero: the image size stays.
         PutWord(f, l.file_format_info + 8, rex::kXexSmallPageSize + 1);
         PutWord(f, l.file_format_info + 12, GetWord(f, l.file_format_info + 12) - 1);
         // Supplies the extra stored byte; without it the file would be a byte short of what its
         // blocks ask for.
         f += 'x';
       }, key, rex::kStatusInvalidImageFormat, "not made of whole 16-byte blocks"},
  };
  for (const auto& c : cases) ExpectRefused(c);
}

TEST(XexHeaders, ReadEntryPointTitleIdAndLayout) {
  struct ReadCase {
    std::string what;
    XexFixture fixture;
  };
  const ReadCase cases[] = {
      {"with execution info", vk8test::XexAt(0x82000010, 0x4D5307E6)},
      {"title id 0", vk8test::XexAt(0x82000010, 0)},
      {"without execution info", vk8test::XexAt(0x82000010, std::nullopt)},
  };
  for (const auto& c : cases) {
    std::string image = vk8test::MakeXexImage(c.fixture);
    std::string problem;
    auto info = rex::ParseXexHeaders(Bytes(image), problem);
    ASSERT_TRUE(info) << c.what << ": " << problem;
    EXPECT_EQ(info->entry_point, c.fixture.entry_point) << c.what;
    EXPECT_EQ(info->title_id, c.fixture.title_id.value_or(0)) << c.what;
    EXPECT_EQ(info->header_size, vk8test::XexFileLayout(c.fixture).header_size) << c.what;
    // The image is one page long, described by a single run.
    EXPECT_EQ(info->page_runs, std::vector<uint32_t>{1}) << c.what;
  }
}

TEST(XexHeaders, MalformedHeadersAreRefusedWithAReason) {
  const std::string good = vk8test::MakeXexImage();
  // An empty fixture, the same as MakeXexImage() uses by default, so this layout fits the bytes in
  // good.
  const vk8test::XexLayout layout = vk8test::XexFileLayout({});
  // The fixed part is 24 bytes: a file of 23 bytes and a header size of 20 both fall short of it.
  // Offset 44 is the value of the third optional header, 24 + 2 * 8 + 4, and so says where the
  // execution info lies. It may point neither past the header nor back into the fixed part, as 4
  // does.
  struct BadCase {
    std::string what;
    std::function<void(std::string&)> spoil;
    std::string reason;
  };
  // Optional headers from 24: the entry point, the file-format info, the
  // execution info, 8 bytes each.
  const BadCase cases[] = {
      {"empty file", [](std::string& b) { b.clear(); }, "too short"},
      {"shorter than a header", [](std::string& b) { b.resize(23); }, "too short"},
      {"another magic", [](std::string& b) { b[3] = '1'; }, "no XEX2 header"},
      {"header size below the fixed part", [](std::string& b) { PutWord(b, 8, 20); }, "malformed"},
      {"header size beyond the limit", [](std::string& b) { PutWord(b, 8, rex::kXexMaximumHeaderSize + 1); },
       "malformed"},
      {"more optional headers than fit", [](std::string& b) { PutWord(b, 20, 100); }, "malformed"},
      {"file ends inside the header", [&](std::string& b) { b.resize(layout.header_size - 1); }, "ends inside"},
      {"execution info beyond the header", [](std::string& b) { PutWord(b, 44, 0x1000); }, "outside"},
      {"execution info in the fixed part", [](std::string& b) { PutWord(b, 44, 4); }, "outside"},
      {"no entry point", [](std::string& b) { PutWord(b, 24, 0x00010200); }, "no entry point"},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so the faults do not add up from row to row.
    std::string image = good;
    c.spoil(image);
    std::string problem;
    EXPECT_FALSE(rex::ParseXexHeaders(Bytes(image), problem)) << c.what;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
  }
}

TEST(XexHeaders, TheFirstOfTwoEntriesWithOneKeyCounts) {
  std::string image = vk8test::MakeXexImage(vk8test::XexAt(0x82000100, 0x4D5307E6));
  // The execution info's entry becomes a second entry point.
  PutWord(image, 40, rex::kXexKeyEntryPoint);
  // The third entry starts at 24 + 2 * 8 = 40, with its key there and its value at 44.
  PutWord(image, 44, 0x82000200);
  std::string problem;
  auto info = rex::ParseXexHeaders(Bytes(image), problem);
  ASSERT_TRUE(info) << problem;
  EXPECT_EQ(info->entry_point, 0x82000100u);
  // The execution info is reached through its entry alone, so once that is overwritten the title
  // id reads as 0, although the data is still in the file.
  EXPECT_EQ(info->title_id, 0u);
}

}  // namespace
