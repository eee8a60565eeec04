// Image files as the texture loader decodes them: DDS (2D, cube and volume
// textures, mip chains, plain and block-compressed formats), PNG and JPEG. A
// file it takes gives a shape inside the device limits, a format word of the
// shape's layout and exactly the shape's bytes; one it refuses gives a reason
// and an empty texture.
// Input: the file.
#include <cstring>
#include <span>
#include <string>

#include "console/d3d_extension.h"
#include "console/d3d_formats.h"
#include "console/d3d_resources.h"
#include "console/texture_files.h"
#include "fuzz_support.h"

namespace {

// The kind a file's first bytes announce, as the decoder tells them apart.
uint32_t AnnouncedKind(std::span<const uint8_t> file) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0) return console::kImageFileDds;
  if (file.size() >= 8 && std::memcmp(file.data(), kPng, 8) == 0) return console::kImageFilePng;
  if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) return console::kImageFileJpeg;
  return ~0u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace console;
  const std::span<const uint8_t> file(data, size);
  DecodedTexture texture;
  std::string reason;
  if (!DecodeTextureFile(file, texture, reason)) {
    VK8_FUZZ_CHECK(!reason.empty());
    VK8_FUZZ_CHECK(texture.type == 0 && texture.shape.layout == nullptr && texture.data.empty());
    return 0;
  }
  const TextureShape& shape = texture.shape;
  VK8_FUZZ_CHECK(shape.layout != nullptr && LookupTexelLayout(texture.format) == shape.layout);
  VK8_FUZZ_CHECK(shape.width >= 1 && shape.width <= kMaxTextureEdge && shape.height >= 1 &&
                 shape.height <= kMaxTextureEdge && shape.levels >= 1 && shape.depth >= 1);
  VK8_FUZZ_CHECK(texture.data.size() == TextureDataSize(shape));
  VK8_FUZZ_CHECK(texture.file_format == AnnouncedKind(file));
  switch (texture.type) {
    case kResourceTexture:
      VK8_FUZZ_CHECK(shape.faces == 1 && shape.depth == 1);
      break;
    case kResourceCubeTexture:
      VK8_FUZZ_CHECK(shape.faces == 6 && shape.depth == 1 && shape.width == shape.height);
      break;
    case kResourceVolumeTexture:
      VK8_FUZZ_CHECK(shape.faces == 1);
      break;
    default:
      vk8fuzz::Fail("a 2D, cube or volume texture", __FILE__, __LINE__);
  }
  // PNG and JPEG give one level of 32-bit texels.
  VK8_FUZZ_CHECK(texture.file_format == kImageFileDds ||
                 (texture.type == kResourceTexture && shape.levels == 1 &&
                  texture.data.size() == 4ull * shape.width * shape.height));
  return 0;
}
