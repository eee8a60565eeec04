// Writes small PNG and JPEG files with the system's libraries, as the
// texture loader reads them (DDS files: dds_files.h).
#pragma once

#include <cstdint>
#include <vector>

namespace vk8test {

// A PNG of `width` x `height` texels, four bytes A, R, G, B each. Empty
// when the library refuses.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& argb);
// The texels of a PNG file as four bytes R, G, B, A each, with its size;
// empty when the library cannot read it.
std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& file, uint32_t& width, uint32_t& height);
// A JPEG (quality 100) of `width` x `height` texels of one colour (R, G, B).
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, const uint8_t rgb[3]);

}  // namespace vk8test
