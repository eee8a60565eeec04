// Writes console executable images (XEX2) in the layout the runtime reads
// (rex/xex_image.h): the headers, the security info with its page
// descriptors, the file-format info and the image data, plain, with basic
// compression and/or encrypted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rex/xex_image.h"

namespace vk8test {

// A test key for encrypted images, and the same as the setting's text.
inline constexpr rex::XexKey kTestImageKey = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                              0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
inline constexpr const char* kTestImageKeyText = "1032547698BADCFE0123456789ABCDEF";

struct XexFixture {
  uint32_t entry_point = 0x820C0100;
  std::optional<uint32_t> title_id = 0x4D5307E6;
  uint32_t load_address = 0x82000000;
  // The image from the load address; it is padded with zeros to whole pages.
  // Empty: a PE header ("MZ") alone, and an image that reaches just past the
  // entry point.
  std::string image;
  uint32_t page_size = rex::kXexSmallPageSize;
  uint16_t compression = rex::kXexCompressionBasic;
  // Encrypted with this key when set.
  std::optional<rex::XexKey> key;
  // The pages of each descriptor; empty: one descriptor for the whole image.
  std::vector<uint32_t> page_runs;
};

// A fixture with this entry point and title id, the rest as by default.
inline XexFixture XexAt(uint32_t entry_point, std::optional<uint32_t> title_id) {
  XexFixture fixture;
  fixture.entry_point = entry_point;
  fixture.title_id = title_id;
  return fixture;
}
// A fixture with this entry point, image and compression, the rest as by
// default.
inline XexFixture XexWithImage(uint32_t entry_point, std::string image,
                               uint16_t compression = rex::kXexCompressionBasic) {
  XexFixture fixture;
  fixture.entry_point = entry_point;
  fixture.image = std::move(image);
  fixture.compression = compression;
  return fixture;
}

// The image file. Basic compression stores every page that is not all zero
// and leaves the zero pages out; normal and delta compression write only the
// headers' kind (their data is never read).
std::string MakeXexImage(const XexFixture& fixture = {});

// The image bytes that MakeXexImage places at the load address (the fixture's
// image, or its default, padded to whole pages).
std::string XexImageBytes(const XexFixture& fixture);

// Offsets inside a file that MakeXexImage wrote, for tests that spoil one
// field.
struct XexLayout {
  uint32_t security_info = 0;
  uint32_t file_format_info = 0;
  uint32_t header_size = 0;
};
XexLayout XexFileLayout(const XexFixture& fixture);

}  // namespace vk8test
