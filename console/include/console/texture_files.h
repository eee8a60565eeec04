// Decoding of image files into texel data of the Direct3D stand-in's linear
// layout (console/d3d_formats.h): DDS with 2D, cube and volume textures, mip
// chains, plain and block-compressed formats; PNG and JPEG as one 32-bit
// ARGB level. Host memory only, so it can be driven by any input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/d3d_formats.h"

namespace console {

struct DecodedTexture {
  uint32_t type = 0;         // kResourceTexture, kResourceVolumeTexture or kResourceCubeTexture
  uint32_t file_format = 0;  // kImageFileDds, kImageFilePng or kImageFileJpeg
  uint32_t format = 0;       // format word
  TextureShape shape;        // the file's levels
  std::vector<uint8_t> data; // every face and level, TextureDataSize(shape) bytes
};

// Checks every size, level count and level byte count of the file against
// the file before anything is allocated, then decodes it. False with the
// reason for a file it refuses.
bool DecodeTextureFile(std::span<const uint8_t> file, DecodedTexture& texture, std::string& reason);

}  // namespace console
