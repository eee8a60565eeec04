// The headers of a console executable image (XEX2): what the runtime reads
// of an image. The runtime neither decrypts nor unpacks the image.
//
// Layout (all big-endian): "XEX2" at 0; module flags at 4; the size of the
// headers at 8; the security info offset at 16; the count of optional headers
// at 20; then that many {key, value} pairs from 24. The low byte of a key is
// the size of its data in 32-bit words: 0 or 1 means the value is the data
// itself; otherwise the value is the offset of the data within the headers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rex {

inline constexpr uint32_t kXexMinimumHeaderSize = 24;
// Headers larger than this are refused.
inline constexpr uint32_t kXexMaximumHeaderSize = 1u << 20;
inline constexpr uint32_t kXexKeyEntryPoint = 0x00010100;
inline constexpr uint32_t kXexKeyExecutionInfo = 0x00040006;
// In the execution info: media id, version, base version, title id, ...
inline constexpr uint32_t kXexExecutionInfoTitleIdOffset = 12;

struct XexHeaderInfo {
  uint32_t header_size = 0;
  uint32_t entry_point = 0;
  uint32_t title_id = 0;  // 0 when the image has no execution info
};

// The size of the headers that the first kXexMinimumHeaderSize bytes
// announce, or nullopt (with the reason) when they are no XEX2 header.
std::optional<uint32_t> XexHeaderSize(std::span<const uint8_t> start, std::string& problem);
// Reads the headers (`headers` holds at least their announced size). Nullopt
// (with the reason) when they are malformed or name no entry point.
std::optional<XexHeaderInfo> ParseXexHeaders(std::span<const uint8_t> headers, std::string& problem);

}  // namespace rex
