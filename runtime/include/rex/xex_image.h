// A console executable image (XEX2): the reader the runtime loads images
// with. All fields are big-endian.
//
// Header: "XEX2" at 0; module flags at 4; the offset of the image data (the
// size of the headers) at 8; the security info offset at 16; the count of
// optional headers at 20; then that many {key, value} pairs from 24. The low
// byte of a key gives the size of its data: 0 or 1, the value is the data
// itself; 0xFF, the value is the offset of the data within the headers and
// the data's first word is its size in bytes; otherwise the value is the
// offset and the data is (low byte) words long.
//
// Optional headers read:
// - the entry point (0x00010100);
// - the execution info (0x00040006): media id, version, base version, title
//   id, ...;
// - the file-format info (0x000003FF): its size in bytes, the encryption kind
//   (16 bits: 0 none, 1 AES-128) and the compression kind (16 bits: 0 none,
//   1 basic, 2 normal, 3 delta); with basic compression one {data size, zero
//   size} pair per block follows.
//
// Security info (at its offset, inside the headers): its size at 0, the image
// size at 4, the image flags at 0x10C (bit 28: pages of 4 KiB, else 64 KiB),
// the load address at 0x110, the file key at 0x150 (16 bytes), the count of
// page descriptors at 0x180 and the descriptors from 0x184, 24 bytes each: a
// word whose bits 4-31 count pages (bits 0-3: the pages' kind), then a 20-byte
// digest. The descriptors describe consecutive runs of pages from the load
// address and together cover the image exactly.
//
// Image data: from the header-size offset on. Encrypted data is one AES-128
// CBC stream with a zero IV under the session key, which is the file key
// decrypted (the same way) with the player's key. Without compression the data
// is the image itself; with basic compression each block is data-size bytes
// of the file followed by zero-size zero bytes of the image, and whatever the
// blocks leave of the image is zero. An image starts with a PE header ("MZ").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rex/guest_range.h"

namespace rex {

inline constexpr uint32_t kXexMinimumHeaderSize = 24;
// Headers larger than this are refused.
inline constexpr uint32_t kXexMaximumHeaderSize = 1u << 20;
inline constexpr uint32_t kXexKeyEntryPoint = 0x00010100;
inline constexpr uint32_t kXexKeyExecutionInfo = 0x00040006;
inline constexpr uint32_t kXexKeyFileFormatInfo = 0x000003FF;
// In the execution info: media id, version, base version, title id, ...
inline constexpr uint32_t kXexExecutionInfoTitleIdOffset = 12;

// The security info's fields.
inline constexpr uint32_t kXexSecurityImageSize = 0x004;
inline constexpr uint32_t kXexSecurityImageFlags = 0x10C;
inline constexpr uint32_t kXexSecurityLoadAddress = 0x110;
inline constexpr uint32_t kXexSecurityFileKey = 0x150;
inline constexpr uint32_t kXexSecurityPageCount = 0x180;
inline constexpr uint32_t kXexSecurityPages = 0x184;
inline constexpr uint32_t kXexPageDescriptorSize = 24;
inline constexpr uint32_t kXexSmallPagesFlag = 0x10000000;
inline constexpr uint32_t kXexSmallPageSize = 0x1000;
inline constexpr uint32_t kXexLargePageSize = 0x10000;

// The file-format info's kinds.
inline constexpr uint16_t kXexEncryptionNone = 0;
inline constexpr uint16_t kXexEncryptionAes = 1;
inline constexpr uint16_t kXexCompressionNone = 0;
inline constexpr uint16_t kXexCompressionBasic = 1;
inline constexpr uint16_t kXexCompressionNormal = 2;
inline constexpr uint16_t kXexCompressionDelta = 3;
inline constexpr uint32_t kXexFileFormatFixedSize = 8;
inline constexpr uint32_t kXexBasicBlockSize = 8;

using XexKey = std::array<uint8_t, 16>;

struct XexBasicBlock {
  uint32_t data_size = 0;
  uint32_t zero_size = 0;
};

struct XexHeaderInfo {
  uint32_t header_size = 0;
  uint32_t entry_point = 0;
  uint32_t title_id = 0;  // 0 when the image has no execution info
  // Security info.
  uint32_t image_size = 0;
  uint32_t load_address = 0;
  uint32_t page_size = 0;
  XexKey file_key{};
  std::vector<uint32_t> page_runs;  // pages per descriptor, in order
  // File-format info.
  uint16_t encryption = kXexEncryptionNone;
  uint16_t compression = kXexCompressionNone;
  std::vector<XexBasicBlock> blocks;  // basic compression
};

// The size of the headers that the first kXexMinimumHeaderSize bytes
// announce, or nullopt (with the reason) when they are no XEX2 header.
std::optional<uint32_t> XexHeaderSize(std::span<const uint8_t> start, std::string& problem);
// Reads the headers (`headers` holds at least their announced size). Nullopt
// (with the reason) when they are malformed: a field that points outside the
// headers, no entry point, no security info or no file-format info.
std::optional<XexHeaderInfo> ParseXexHeaders(std::span<const uint8_t> headers, std::string& problem);

// The key the player gives for encrypted images: 32 hexadecimal digits.
// Nullopt (with the reason, which never repeats the text) otherwise.
std::optional<XexKey> ParseXexKey(std::string_view text, std::string& problem);

// An image read from its file, ready to be placed at its load address.
struct XexImage {
  XexHeaderInfo info;
  std::vector<uint8_t> data;  // image size bytes
};

// Why an image was refused: a runtime status and a reason for the log that
// says what the player can do where there is something to do.
struct XexProblem {
  uint32_t status = 0;
  std::string reason;
};

// Reads a whole image file: checks every field against the file and the
// guest range the image must fit in, decrypts it with the player's key text
// (empty: none given) when it is encrypted and unpacks it. Nothing is placed
// anywhere. Nullopt (with the problem) when the image is refused.
std::optional<XexImage> ReadXexImage(std::span<const uint8_t> file, std::string_view key_text, GuestRange range,
                                     XexProblem& problem);

}  // namespace rex
