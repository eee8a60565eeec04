// Texture data blocks of the game files for tests and fuzz seeds: the
// 16-byte header (magic, kind, key, image size), then an image file (kind 1)
// or the raw-texture description (eight words) and the pixels, in either
// byte order; and texture packs of such blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vk8test {

inline constexpr uint32_t kTextureBlockMagic = 0x4B385400;
inline constexpr uint32_t kTextureBlockKey = 0xC0FFEE01;
inline constexpr uint32_t kTextureBlockArgb = 0x18280186;

struct TextureBlock {
  uint16_t kind = 0;
  uint32_t image_size = 0;
  uint32_t description[8] = {};  // dimension, format, width, height, depth, levels
  std::vector<uint8_t> tail;     // the image file, or the pixels from byte 48

  std::vector<uint8_t> Bytes(bool little_endian) const {
    std::vector<uint8_t> bytes;
    auto put = [&](uint64_t value, int size) {
      for (int i = 0; i < size; ++i) bytes.push_back(uint8_t(value >> (8 * (little_endian ? i : size - 1 - i))));
    };
    put(kTextureBlockMagic, 4);
    put(kind, 2);
    put(0, 2);
    put(kTextureBlockKey, 4);
    put(image_size, 4);
    if (kind != 1) {
      for (uint32_t word : description) put(word, 4);
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  }
};

// A kind-1 block holding the image file.
inline TextureBlock ImageFileBlock(std::vector<uint8_t> image) {
  TextureBlock b;
  b.kind = 1;
  b.image_size = uint32_t(image.size());
  b.tail = std::move(image);
  return b;
}

// A raw ARGB block with `pixels` counting bytes.
inline TextureBlock RawTextureBlock(uint32_t dimension, uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t levels, std::size_t pixels) {
  TextureBlock b;
  const uint32_t description[8] = {dimension, kTextureBlockArgb, width, height, depth, levels, 0, 0};
  std::memcpy(b.description, description, sizeof description);
  b.tail.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) b.tail[i] = uint8_t(i * 3 + 1);
  return b;
}

// A raw ARGB block of a 2D texture with its whole mip chain, as a game's
// textures carry it: level 0 as given (width x height texels, four bytes
// each), then every smaller level down to 1 x 1, each texel the mean of the
// 2 x 2 texels above it (a side of 1 stays 1), the levels one after the
// other.
inline TextureBlock MipChainTextureBlock(uint32_t width, uint32_t height, const std::vector<uint8_t>& level0) {
  std::vector<uint8_t> pixels = level0;
  std::vector<uint8_t> level = level0;
  uint32_t levels = 1;
  for (uint32_t w = width, h = height; w > 1 || h > 1; ++levels) {
    const uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<uint8_t> next(std::size_t{nw} * nh * 4);
    for (uint32_t y = 0; y < nh; ++y) {
      for (uint32_t x = 0; x < nw; ++x) {
        for (uint32_t c = 0; c < 4; ++c) {
          uint32_t sum = 0;
          for (uint32_t dy = 0; dy < 2; ++dy) {
            for (uint32_t dx = 0; dx < 2; ++dx) {
              const uint32_t sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * y + dy);
              sum += level[(std::size_t{sy} * w + sx) * 4 + c];
            }
          }
          next[(std::size_t{y} * nw + x) * 4 + c] = uint8_t((sum + 2) / 4);
        }
      }
    }
    pixels.insert(pixels.end(), next.begin(), next.end());
    level = std::move(next);
    w = nw;
    h = nh;
  }
  TextureBlock b = RawTextureBlock(1, width, height, 1, levels, pixels.size());
  b.tail = std::move(pixels);
  return b;
}

inline constexpr uint32_t kTexturePackMagic = 0x52505400;

// Stores a big-endian word.
inline void PutBE32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// A texture pack ("RPT\0", version 1) of the images in order: table kind 1
// puts their offsets 8 bytes apart from +24, any other kind 4 bytes apart
// from +20; an offset counts from +16 of the pack. The images follow a
// 64-byte head (room for a table of 5 images of kind 1).
inline std::vector<uint8_t> TexturePackBytes(const std::vector<std::vector<uint8_t>>& images,
                                             uint32_t table_kind = 1) {
  std::vector<uint8_t> bytes(64, 0);
  PutBE32(bytes, 0, kTexturePackMagic);
  PutBE32(bytes, 4, 1);
  PutBE32(bytes, 8, table_kind);
  PutBE32(bytes, 16, uint32_t(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    PutBE32(bytes, table_kind == 1 ? 24 + 8 * i : 20 + 4 * i, uint32_t(bytes.size()) - 16);
    bytes.insert(bytes.end(), images[i].begin(), images[i].end());
  }
  return bytes;
}

}  // namespace vk8test
