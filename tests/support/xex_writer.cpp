/*
 * Builds a complete XEX2 file in memory from a fixture, growing one string from front to back;
 * offsets and sizes that are known only later go in as zeros and are patched in place. Build does
 * the work: it takes the padded image from XexImageBytes, has Store cut it into stored data and
 * blocks, writes the headers around those sizes and appends the data last. MakeXexImage and
 * XexFileLayout each run Build and return one half of its result, so the offsets fit the file only
 * when both get an equal fixture.
 */
#include "xex_writer.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>

namespace vk8test {
namespace {

using rex::XexKey;

// Most significant byte first: 0x820C0100 is stored as 82 0C 01 00. The four bytes must exist
// already, since indexing does not grow the string.
void PutWord(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}
void AppendWord(std::string& bytes, uint32_t value) {
  bytes.append(4, '\0');
  PutWord(bytes, bytes.size() - 4, value);
}
void AppendHalf(std::string& bytes, uint16_t value) {
  bytes += char(value >> 8);
  bytes += char(value & 0xFF);
}

// AES-128 CBC with a zero IV, in place; the size is a multiple of 16.
void EncryptCbc(const XexKey& key, std::string& data) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const uint8_t iv[16] = {};
  int written = 0;
  auto* bytes = reinterpret_cast<uint8_t*>(data.data());
  // Padding is off because it would add a block of 16 to data that already fills its blocks, and
  // the output goes over the input in the same buffer. The check of the written count turns a
  // length that is not a multiple of 16 into an exception.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes, &written, bytes, int(data.size())) != 1 || written != int(data.size())) {
    throw std::runtime_error("AES encryption failed");
  }
}

bool IsZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// The stored data and its blocks (basic compression: runs of non-zero pages,
// each followed by the run of zero pages after it).
struct StoredData {
  std::string bytes;
  std::vector<rex::XexBasicBlock> blocks;
};
StoredData Store(const XexFixture& fixture, const std::string& image) {
  if (fixture.compression != rex::kXexCompressionBasic) {
    const bool stored = fixture.compression == rex::kXexCompressionNone;
    return {stored ? image : std::string(), {}};
  }
  StoredData out;
  const std::size_t page = fixture.page_size;
  // Exact, because XexImageBytes has padded the image to whole pages.
  const std::size_t pages = image.size() / page;
  auto zero = [&](std::size_t p) { return IsZero(std::string_view(image).substr(p * page, page)); };
  // Every round moves on by at least one page, as a page is either zero or not. With pages of
  // 0x1000 bytes, data data zero zero zero data gives the blocks (0x2000, 0x3000) and (0x1000, 0).
  // An image that starts with zero pages gets a first block with data size 0.
  for (std::size_t p = 0; p < pages;) {
    const std::size_t data_start = p;
    while (p < pages && !zero(p)) ++p;
    const std::size_t zero_start = p;
    while (p < pages && zero(p)) ++p;
    out.bytes.append(image, data_start * page, (zero_start - data_start) * page);
    out.blocks.push_back({uint32_t((zero_start - data_start) * page), uint32_t((p - zero_start) * page)});
  }
  return out;
}

struct Built {
  std::string file;
  XexLayout layout;
};

Built Build(const XexFixture& fixture) {
  const std::string image = XexImageBytes(fixture);
  StoredData stored = Store(fixture, image);

  std::string file = "XEX2";
  AppendWord(file, 0);  // module flags
  AppendWord(file, 0);  // header size, below
  AppendWord(file, 0);
  AppendWord(file, 0);  // security info offset, below
  const uint32_t count = fixture.title_id ? 3 : 2;
  AppendWord(file, count);
  const std::size_t entries = file.size();
  // The directory is reserved before its values are known: entry n has its key at entries + 8n and
  // its value four bytes later. The third entry exists only with a title id.
  file.append(8 * count, '\0');
  PutWord(file, entries, rex::kXexKeyEntryPoint);
  PutWord(file, entries + 4, fixture.entry_point);

  // File-format info.
  XexLayout layout;
  layout.file_format_info = uint32_t(file.size());
  PutWord(file, entries + 8, rex::kXexKeyFileFormatInfo);
  PutWord(file, entries + 12, layout.file_format_info);
  const bool basic = fixture.compression == rex::kXexCompressionBasic;
  // Must follow what is appended below: a pair of words for each block, or one pair in the other
  // branch.
  const uint32_t format_size = rex::kXexFileFormatFixedSize + (basic ? rex::kXexBasicBlockSize * uint32_t(stored.blocks.size()) : 8);
  AppendWord(file, format_size);
  AppendHalf(file, fixture.key ? rex::kXexEncryptionAes : rex::kXexEncryptionNone);
  AppendHalf(file, fixture.compression);
  if (basic) {
    for (const auto& block : stored.blocks) {
      AppendWord(file, block.data_size);
      AppendWord(file, block.zero_size);
    }
  } else {
    AppendWord(file, 0x8000);  // a window size, as normal compression has
    AppendWord(file, 0);
  }

  if (fixture.title_id) {
    PutWord(file, entries + 16, rex::kXexKeyExecutionInfo);
    // The offset has to be taken before the six words are appended; the title id is the fourth of
    // them, 12 bytes in.
    PutWord(file, entries + 20, uint32_t(file.size()));
    for (uint32_t word : {0u, 0u, 0u, *fixture.title_id, 0u, 0u}) AppendWord(file, word);
  }

  // Security info.
  const XexKey session = {0xA5, 0x5A, 0x0F, 0xF0, 0x3C, 0xC3, 0x96, 0x69, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  std::vector<uint32_t> runs = fixture.page_runs;
  if (runs.empty()) runs.push_back(uint32_t(image.size() / fixture.page_size));
  layout.security_info = uint32_t(file.size());
  PutWord(file, 16, layout.security_info);
  std::string security(rex::kXexSecurityPages + rex::kXexPageDescriptorSize * runs.size(), '\0');
  PutWord(security, 0, uint32_t(security.size()));
  PutWord(security, rex::kXexSecurityImageSize, uint32_t(image.size()));
  PutWord(security, rex::kXexSecurityImageFlags,
          fixture.page_size == rex::kXexSmallPageSize ? rex::kXexSmallPagesFlag : 0);
  PutWord(security, rex::kXexSecurityLoadAddress, fixture.load_address);
  if (fixture.key) {
    std::string file_key(session.begin(), session.end());
    EncryptCbc(*fixture.key, file_key);
    security.replace(rex::kXexSecurityFileKey, file_key.size(), file_key);
  }
  PutWord(security, rex::kXexSecurityPageCount, uint32_t(runs.size()));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The page count sits above the low four bits, which stay zero: a run of 3 pages is stored as
    // 0x30.
    PutWord(security, rex::kXexSecurityPages + i * rex::kXexPageDescriptorSize, runs[i] << 4);
  }
  file += security;
  // The headers end here and the image data starts, so nothing may be added to the file between
  // this line and the data.
  layout.header_size = uint32_t(file.size());
  PutWord(file, 8, layout.header_size);

  // Encryption keeps the length, so the block sizes already written in the headers stay right.
  if (fixture.key) EncryptCbc(session, stored.bytes);
  file += stored.bytes;
  return {std::move(file), layout};
}

}  // namespace

std::string XexImageBytes(const XexFixture& fixture) {
  std::string image = fixture.image;
  if (image.empty()) {
    image = "MZ";
    // The extra 4 bytes make room for a word at the entry point: 0x820C0100 loaded at 0x82000000
    // needs 0xC0104 bytes. An entry below the load address is left out, because the unsigned
    // difference would wrap to a huge size.
    if (fixture.entry_point >= fixture.load_address) image.resize(fixture.entry_point - fixture.load_address + 4, '\0');
  }
  const std::size_t page = fixture.page_size;
  // Rounds up to whole pages: 0xC0104 bytes with pages of 0x1000 become 0xC1000, and an exact
  // multiple stays as it is.
  image.resize((image.size() + page - 1) / page * page, '\0');
  return image;
}

std::string MakeXexImage(const XexFixture& fixture) { return Build(fixture).file; }

XexLayout XexFileLayout(const XexFixture& fixture) { return Build(fixture).layout; }

}  // namespace vk8test
