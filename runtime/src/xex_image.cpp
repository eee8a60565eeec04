#include "rex/xex_image.h"

#include <fmt/format.h>


namespace rex {
namespace {

uint32_t ReadWord(std::span<const uint8_t> data, std::size_t offset) {
  return (uint32_t(data[offset]) << 24) | (uint32_t(data[offset + 1]) << 16) | (uint32_t(data[offset + 2]) << 8) |
         uint32_t(data[offset + 3]);
}

}  // namespace

std::optional<uint32_t> XexHeaderSize(std::span<const uint8_t> start, std::string& problem) {
  if (start.size() < kXexMinimumHeaderSize) {
    problem = fmt::format("the file is too short for an image header ({} bytes)", start.size());
    return std::nullopt;
  }
  if (start[0] != 'X' || start[1] != 'E' || start[2] != 'X' || start[3] != '2') {
    problem = "the file is not a console executable image (no XEX2 header)";
    return std::nullopt;
  }
  uint32_t size = ReadWord(start, 8);
  uint32_t count = ReadWord(start, 20);
  if (size < kXexMinimumHeaderSize || size > kXexMaximumHeaderSize ||
      count > (size - kXexMinimumHeaderSize) / 8) {
    problem = fmt::format("the image header is malformed (header size {}, {} optional headers)", size, count);
    return std::nullopt;
  }
  return size;
}

std::optional<XexHeaderInfo> ParseXexHeaders(std::span<const uint8_t> headers, std::string& problem) {
  auto size = XexHeaderSize(headers, problem);
  if (!size) return std::nullopt;
  if (headers.size() < *size) {
    problem = fmt::format("the file ends inside the image header ({} of {} bytes)", headers.size(), *size);
    return std::nullopt;
  }
  headers = headers.first(*size);
  XexHeaderInfo info;
  info.header_size = *size;
  bool has_entry_point = false;
  bool has_execution_info = false;
  const uint32_t count = ReadWord(headers, 20);
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = kXexMinimumHeaderSize + std::size_t(i) * 8;
    const uint32_t key = ReadWord(headers, at);
    const uint32_t value = ReadWord(headers, at + 4);
    if (key == kXexKeyEntryPoint && !has_entry_point) {
      info.entry_point = value;
      has_entry_point = true;
    } else if (key == kXexKeyExecutionInfo && !has_execution_info) {
      const uint64_t data_size = uint64_t(key & 0xFF) * 4;
      if (uint64_t(value) + data_size > headers.size() || value < kXexMinimumHeaderSize) {
        problem = fmt::format("the execution info at {:#x} lies outside the image header", value);
        return std::nullopt;
      }
      info.title_id = ReadWord(headers, value + kXexExecutionInfoTitleIdOffset);
      has_execution_info = true;
    }
  }
  if (!has_entry_point) {
    problem = "the image header names no entry point";
    return std::nullopt;
  }
  return info;
}

}  // namespace rex
