#include "rex/xex_image.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "rex/status.h"

namespace rex {
namespace {

uint32_t ReadWord(std::span<const uint8_t> data, std::size_t offset) {
  return (uint32_t(data[offset]) << 24) | (uint32_t(data[offset + 1]) << 16) | (uint32_t(data[offset + 2]) << 8) |
         uint32_t(data[offset + 3]);
}

uint16_t ReadHalf(std::span<const uint8_t> data, std::size_t offset) {
  return uint16_t((data[offset] << 8) | data[offset + 1]);
}

// The data of an optional header that lies in the headers: its offset and
// size, or nullopt when it does not fit (the first word of a 0xFF-sized
// header is its size).
struct HeaderData {
  uint32_t offset = 0;
  uint32_t size = 0;
};
std::optional<HeaderData> OptionalHeaderData(std::span<const uint8_t> headers, uint32_t key, uint32_t value) {
  const uint64_t end = headers.size();
  if (value < kXexMinimumHeaderSize || value > end) return std::nullopt;
  uint64_t size = uint64_t(key & 0xFF) * 4;
  if ((key & 0xFF) == 0xFF) {
    if (uint64_t(value) + 4 > end) return std::nullopt;
    size = ReadWord(headers, value);
  }
  if (uint64_t(value) + size > end) return std::nullopt;
  return HeaderData{value, uint32_t(size)};
}

bool ReadSecurityInfo(std::span<const uint8_t> headers, uint32_t offset, XexHeaderInfo& info, std::string& problem) {
  const uint64_t end = headers.size();
  if (offset < kXexMinimumHeaderSize || uint64_t(offset) + kXexSecurityPages > end) {
    problem = fmt::format("the security info at {:#x} lies outside the image header", offset);
    return false;
  }
  const uint32_t count = ReadWord(headers, offset + kXexSecurityPageCount);
  if (uint64_t(count) * kXexPageDescriptorSize > end - offset - kXexSecurityPages) {
    problem = fmt::format("the security info lists {} page descriptors, more than the image header holds", count);
    return false;
  }
  info.image_size = ReadWord(headers, offset + kXexSecurityImageSize);
  info.load_address = ReadWord(headers, offset + kXexSecurityLoadAddress);
  info.page_size = (ReadWord(headers, offset + kXexSecurityImageFlags) & kXexSmallPagesFlag) != 0 ? kXexSmallPageSize
                                                                                                   : kXexLargePageSize;
  std::copy_n(headers.begin() + offset + kXexSecurityFileKey, info.file_key.size(), info.file_key.begin());
  info.page_runs.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    info.page_runs.push_back(ReadWord(headers, offset + kXexSecurityPages + i * kXexPageDescriptorSize) >> 4);
  }
  return true;
}

bool ReadFileFormatInfo(std::span<const uint8_t> headers, HeaderData data, XexHeaderInfo& info,
                        std::string& problem) {
  if (data.size < kXexFileFormatFixedSize) {
    problem = fmt::format("the file-format info is too short ({} bytes)", data.size);
    return false;
  }
  info.encryption = ReadHalf(headers, data.offset + 4);
  info.compression = ReadHalf(headers, data.offset + 6);
  if (info.compression == kXexCompressionBasic) {
    if ((data.size - kXexFileFormatFixedSize) % kXexBasicBlockSize != 0) {
      problem = fmt::format("the file-format info's block list is malformed ({} bytes)", data.size);
      return false;
    }
    const uint32_t count = (data.size - kXexFileFormatFixedSize) / kXexBasicBlockSize;
    info.blocks.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t at = data.offset + kXexFileFormatFixedSize + i * kXexBasicBlockSize;
      info.blocks.push_back({ReadWord(headers, at), ReadWord(headers, at + 4)});
    }
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// AES-128 CBC with a zero IV, in place; `size` is a multiple of 16.
bool DecryptCbc(const XexKey& key, uint8_t* data, std::size_t size) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const uint8_t iv[16] = {};
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return false;
  }
  // In slices, as the library counts lengths in ints.
  constexpr std::size_t kSlice = std::size_t(1) << 24;
  for (std::size_t done = 0; done < size; done += kSlice) {
    const int length = int(std::min(kSlice, size - done));
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), data + done, &written, data + done, length) != 1 || written != length) {
      return false;
    }
  }
  return true;
}

std::optional<XexImage> Refuse(XexProblem& problem, uint32_t status, std::string reason) {
  problem = {status, std::move(reason)};
  return std::nullopt;
}

// Checks the image's place and pages against the range.
bool CheckLayout(const XexHeaderInfo& info, GuestRange range, XexProblem& problem) {
  const uint64_t load = info.load_address;
  const uint64_t end = load + info.image_size;
  if (info.image_size == 0 || load < range.base || end > range.end()) {
    problem = {kStatusInvalidImageFormat,
               fmt::format("the image ({:08X}, {:#x} bytes) does not lie inside the guest image range {:08X}-{:08X}",
                           info.load_address, info.image_size, range.base, range.end())};
    return false;
  }
  if (load % info.page_size != 0 || info.image_size % info.page_size != 0) {
    problem = {kStatusInvalidImageFormat, fmt::format("the image ({:08X}, {:#x} bytes) is not made of whole {}-byte pages",
                                                      info.load_address, info.image_size, info.page_size)};
    return false;
  }
  uint64_t pages = 0;
  for (uint32_t run : info.page_runs) pages += run;
  const uint64_t image_pages = info.image_size / info.page_size;
  if (pages != image_pages) {
    problem = {kStatusInvalidImageFormat,
               fmt::format("the page descriptors cover {} pages where the image has {}: they {}", pages, image_pages,
                           pages > image_pages ? "overlap or run past the image" : "leave pages undescribed")};
    return false;
  }
  if (info.entry_point < load || info.entry_point >= end) {
    problem = {kStatusInvalidImageFormat,
               fmt::format("the entry point {:08X} lies outside the image", info.entry_point)};
    return false;
  }
  return true;
}

// The number of bytes of image data the file must hold.
std::optional<uint64_t> StoredDataSize(const XexHeaderInfo& info, XexProblem& problem) {
  if (info.compression == kXexCompressionNone) return info.image_size;
  uint64_t stored = 0, unpacked = 0;
  for (const XexBasicBlock& block : info.blocks) {
    stored += block.data_size;
    unpacked += uint64_t(block.data_size) + block.zero_size;
  }
  if (unpacked > info.image_size) {
    problem = {kStatusInvalidImageFormat,
               fmt::format("the compressed blocks unpack to {} bytes, more than the image's {}", unpacked,
                           info.image_size)};
    return std::nullopt;
  }
  return stored;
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
  bool has_file_format = false;
  const uint32_t count = ReadWord(headers, 20);
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = kXexMinimumHeaderSize + std::size_t(i) * 8;
    const uint32_t key = ReadWord(headers, at);
    const uint32_t value = ReadWord(headers, at + 4);
    if (key == kXexKeyEntryPoint && !has_entry_point) {
      info.entry_point = value;
      has_entry_point = true;
    } else if (key == kXexKeyExecutionInfo && !has_execution_info) {
      auto data = OptionalHeaderData(headers, key, value);
      if (!data) {
        problem = fmt::format("the execution info at {:#x} lies outside the image header", value);
        return std::nullopt;
      }
      info.title_id = ReadWord(headers, data->offset + kXexExecutionInfoTitleIdOffset);
      has_execution_info = true;
    } else if (key == kXexKeyFileFormatInfo && !has_file_format) {
      auto data = OptionalHeaderData(headers, key, value);
      if (!data) {
        problem = fmt::format("the file-format info at {:#x} lies outside the image header", value);
        return std::nullopt;
      }
      if (!ReadFileFormatInfo(headers, *data, info, problem)) return std::nullopt;
      has_file_format = true;
    }
  }
  if (!has_entry_point) {
    problem = "the image header names no entry point";
    return std::nullopt;
  }
  if (!has_file_format) {
    problem = "the image header has no file-format info";
    return std::nullopt;
  }
  if (!ReadSecurityInfo(headers, ReadWord(headers, 16), info, problem)) return std::nullopt;
  return info;
}

std::optional<XexKey> ParseXexKey(std::string_view text, std::string& problem) {
  XexKey key{};
  if (text.size() != 2 * key.size()) {
    problem = fmt::format("it has {} characters where 32 hexadecimal digits are needed", text.size());
    return std::nullopt;
  }
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      problem = "it holds a character that is not a hexadecimal digit";
      return std::nullopt;
    }
    key[i] = uint8_t(high << 4 | low);
  }
  return key;
}

std::optional<XexImage> ReadXexImage(std::span<const uint8_t> file, std::string_view key_text, GuestRange range,
                                     XexProblem& problem) {
  std::string reason;
  auto info = ParseXexHeaders(file, reason);
  if (!info) return Refuse(problem, kStatusInvalidImageFormat, reason);

  if (info->compression == kXexCompressionNormal) {
    return Refuse(problem, kStatusNotSupported,
                  "the image is stored with the console's normal compression, which this program does not read: use "
                  "a copy of the image that is uncompressed or uses basic compression");
  }
  if (info->compression == kXexCompressionDelta) {
    return Refuse(problem, kStatusNotSupported,
                  "the image is a delta patch, not a whole image: use the game's own default.xex");
  }
  if (info->compression != kXexCompressionNone && info->compression != kXexCompressionBasic) {
    return Refuse(problem, kStatusNotSupported,
                  fmt::format("the image uses an unknown compression kind ({})", info->compression));
  }
  if (info->encryption != kXexEncryptionNone && info->encryption != kXexEncryptionAes) {
    return Refuse(problem, kStatusNotSupported,
                  fmt::format("the image uses an unknown encryption kind ({})", info->encryption));
  }
  if (!CheckLayout(*info, range, problem)) return std::nullopt;

  auto stored = StoredDataSize(*info, problem);
  if (!stored) return std::nullopt;
  const uint64_t available = file.size() - info->header_size;
  if (*stored > available) {
    return Refuse(problem, kStatusInvalidImageFormat,
                  fmt::format("the file is truncated: it holds {} bytes of image data where {} are needed", available,
                              *stored));
  }

  std::vector<uint8_t> stored_data(file.begin() + info->header_size, file.begin() + info->header_size + *stored);
  const bool encrypted = info->encryption == kXexEncryptionAes;
  if (encrypted) {
    if (key_text.empty()) {
      return Refuse(problem, kStatusAccessDenied,
                    "the image is encrypted and the setting xex_image_key is empty: set it to the image's key (32 "
                    "hexadecimal digits), or use a decrypted copy of the image");
    }
    auto key = ParseXexKey(key_text, reason);
    if (!key) {
      return Refuse(problem, kStatusInvalidParameter,
                    "the setting xex_image_key is not an image key (" + reason + "): set it to the image's key");
    }
    if (stored_data.size() % 16 != 0) {
      return Refuse(problem, kStatusInvalidImageFormat,
                    fmt::format("the encrypted image data ({} bytes) is not made of whole 16-byte blocks",
                                stored_data.size()));
    }
    XexKey session = info->file_key;
    if (!DecryptCbc(*key, session.data(), session.size()) ||
        !DecryptCbc(session, stored_data.data(), stored_data.size())) {
      return Refuse(problem, kStatusUnsuccessful, "the image could not be decrypted");
    }
  }

  XexImage image;
  if (info->compression == kXexCompressionNone) {
    image.data = std::move(stored_data);
  } else {
    image.data.assign(info->image_size, 0);
    std::size_t from = 0, to = 0;
    for (const XexBasicBlock& block : info->blocks) {
      std::copy_n(stored_data.begin() + from, block.data_size, image.data.begin() + to);
      from += block.data_size;
      to += std::size_t(block.data_size) + block.zero_size;
    }
  }
  if (image.data.size() < 2 || image.data[0] != 'M' || image.data[1] != 'Z') {
    return Refuse(problem, kStatusInvalidImageFormat,
                  encrypted ? "the image does not decrypt to an executable with the key in xex_image_key: check the key"
                            : "the image data is not an executable (no PE header)");
  }
  image.info = std::move(*info);
  return image;
}

}  // namespace rex
