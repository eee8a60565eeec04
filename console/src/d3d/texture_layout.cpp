// The device limits a texture must keep to.
#include "console/d3d_formats.h"
#include "console/d3d_resources.h"

namespace console {

// Checks the arguments from the format down to the level count and stops at the first limit
// broken, which `reason` then describes. On false, `shape` may be partly filled and must not be
// used.
bool MakeTextureShape(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                      uint32_t format, TextureShape& shape, const char*& reason) {
  shape = {};
  shape.layout = LookupTexelLayout(format);
  if (!shape.layout) {
    reason = "the format has no texel layout";
    return false;
  }
  if (type != kResourceTexture && type != kResourceVolumeTexture && type != kResourceCubeTexture) {
    reason = "the resource type is not a texture";
    return false;
  }
  if (width == 0 || height == 0 || width > kMaxTextureEdge || height > kMaxTextureEdge) {
    reason = "the size is outside 1 to 8192";
    return false;
  }
  if (type == kResourceCubeTexture && width != height) {
    reason = "the faces of a cube are not square";
    return false;
  }
  if (type == kResourceVolumeTexture && (depth == 0 || depth > kMaxVolumeDepth)) {
    reason = "the depth is outside 1 to 1024";
    return false;
  }
  shape.width = width;
  shape.height = height;
  // Only a volume keeps the depth argument. For the other types it is replaced by 1, whatever was
  // passed, and the mip chain below is counted with that 1.
  shape.depth = type == kResourceVolumeTexture ? depth : 1;
  shape.faces = type == kResourceCubeTexture ? 6 : 1;
  const uint32_t full = FullMipChainLevels(width, height, shape.depth);
  if (levels > full) {
    reason = "there are more levels than the mip chain has";
    return false;
  }
  // Zero asks for the whole chain; a count from 1 to `full` is kept as it is.
  shape.levels = levels == 0 ? full : levels;
  return true;
}

}  // namespace console
