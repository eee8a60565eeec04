// The extension library's texture-from-file entries.
#include <algorithm>
#include <cstring>

#include <spdlog/logger.h>

#include "console/d3d_extension.h"
#include "console/texture_files.h"
#include "d3d_internal.h"

namespace console {
namespace {

using d3d::Log;

// Loader arguments that take the file's value.
bool TakesFileValue(uint32_t value) { return value == 0 || value == 0xFFFFFFFF || value == 0xFFFFFFFE; }

// The arguments of one load, in the order in which the three entries at the end fill them by
// position, so a field added or moved here must be added or moved there too. `data`, `source_info`
// and `entry` are guest addresses; a `source_info` of 0 means that no image information is wanted.
struct LoadRequest {
  const char* operation;
  uint32_t type;
  uint32_t device, data, size;
  uint32_t width, height, depth, levels, usage, format, pool;
  uint32_t source_info, entry;
};

// Why the loaded file cannot become the requested texture, or null.
const char* Mismatch(const LoadRequest& request, const DecodedTexture& file) {
  // The type is compared first because the sizes below only mean the same thing for textures of
  // one type.
  if (file.type != request.type) {
    return file.type == kResourceCubeTexture     ? "the file holds a cube texture"
           : file.type == kResourceVolumeTexture ? "the file holds a volume texture"
                                                 : "the file holds a 2D texture";
  }
  // Each dimension is compared on its own, and one that takes the file's value cannot fail. For a
  // 256 by 128 file, a request of 0 by 128 passes and one of 512 by 128 does not.
  if ((!TakesFileValue(request.width) && request.width != file.shape.width) ||
      (!TakesFileValue(request.height) && request.height != file.shape.height) ||
      (!TakesFileValue(request.depth) && request.depth != file.shape.depth)) {
    return "the requested size differs from the file's, and textures are not resized";
  }
  // The layouts are compared, not the format codes, so a different code that looks up the same
  // layout is accepted. The texture is then created with the requested code.
  if (!TakesFileValue(request.format) && LookupTexelLayout(request.format) != file.shape.layout) {
    return "the requested format differs from the file's, and texels are not converted";
  }
  return nullptr;
}

// Decodes the image in guest memory, checks it against the request, creates a texture of the
// file's size and copies the texels in. The checks against the file come before CreateTexture, so
// a refused file leaves no texture behind.
int32_t LoadTextureFile(const LoadRequest& request) {
  if (request.entry == 0) {
    Log()->error("{}: no entry for the texture", request.operation);
    return kD3DErrorInvalidCall;
  }
  // Cleared before anything else can fail, so after an error the caller finds 0 here and not an
  // old texture.
  rex::Store<uint32_t>(request.entry, 0);
  // The range must be known to fit before GuestBytes below turns it into host bytes.
  if (request.data == 0 || request.size == 0 || !d3d::GuestRangeFits(request.data, request.size)) {
    Log()->error("{}: no image file at {:08X} ({} bytes)", request.operation, request.data, request.size);
    return kD3DErrorInvalidCall;
  }
  DecodedTexture file;
  std::string reason;
  if (!DecodeTextureFile(d3d::GuestBytes(request.data, request.size), file, reason)) {
    Log()->error("{}: the image file at {:08X} ({} bytes) is refused: {}", request.operation, request.data,
                 request.size, reason);
    return kD3DErrorInvalidCall;
  }
  if (const char* mismatch = Mismatch(request, file)) {
    Log()->error("{}: the image file at {:08X} is refused: {}", request.operation, request.data, mismatch);
    return kD3DErrorInvalidCall;
  }
  // More levels than the file has are cut to the file's count, since none are generated. With 5
  // levels in the file, a request for 3 gives 3 and a request for 9 gives 5.
  const uint32_t levels = TakesFileValue(request.levels) ? file.shape.levels : std::min(request.levels, file.shape.levels);
  const uint32_t format = TakesFileValue(request.format) ? file.format : request.format;
  const uint32_t texture = CreateTexture(request.device, file.shape.width, file.shape.height, file.shape.depth, levels,
                                         request.usage, format, request.pool, file.type);
  // The last early return: from here on the texture exists, and it reaches the caller through
  // `entry`.
  if (texture == 0) return kD3DErrorOutOfMemory;

  // Copy the levels the texture keeps of every face.
  TextureShape kept = file.shape;
  // The same shape with fewer levels gives the size of a face in the texture, while the file's own
  // shape gives the distance between faces in the decoded data.
  kept.levels = levels;
  const uint64_t file_face = FaceDataSize(file.shape), kept_face = FaceDataSize(kept);
  const uint32_t base = rex::GuestRef<TextureHeader>(texture)->BaseAddress;
  for (uint32_t face = 0; face < file.shape.faces; ++face) {
    // The two strides differ when levels are dropped. With 1000 bytes a face in the file and 600
    // kept, face 2 is read from byte 2000 and written at byte 1200. Using one stride for both
    // would mix up the faces after the first.
    std::memcpy(rex::GuestToHost(base + uint32_t(face * kept_face)), file.data.data() + face * file_face, kept_face);
  }
  // Describes the file, not the texture: the level count and format are the file's own even when
  // the request chose others.
  if (request.source_info != 0) {
    auto& info = *rex::GuestRef<ImageInformation>(request.source_info);
    info.Width = file.shape.width;
    info.Height = file.shape.height;
    info.Depth = file.shape.depth;
    info.Levels = file.shape.levels;
    info.Format = file.format;
    info.ResourceType = file.type;
    info.FileFormat = file.file_format;
  }
  d3d::RecordResourceChange(texture, false);
  // Stored last, when the texels are already in place.
  rex::Store<uint32_t>(request.entry, texture);
  return kD3DOk;
}

}  // namespace

// A 2D request has no depth argument. The 0 passed in its place makes Mismatch take the file's
// depth.
int32_t CreateTextureFromFileInMemoryA(uint32_t device, uint32_t data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                       uint32_t pool, uint32_t filter, uint32_t mip_filter, uint32_t colour_key,
                                       uint32_t source_info, uint32_t palette, uint32_t entry) {
  return LoadTextureFile({"CreateTextureFromFileInMemoryA", kResourceTexture, device, data, size, width, height, 0,
                          levels, usage, format, pool, source_info, entry});
}

// A cube has one edge length, which serves as both width and height.
int32_t CreateTextureFromFileInMemoryB(uint32_t device, uint32_t data, uint32_t size, uint32_t edge,
                                       uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                       uint32_t filter, uint32_t mip_filter, uint32_t colour_key,
                                       uint32_t source_info, uint32_t palette, uint32_t entry) {
  return LoadTextureFile({"CreateTextureFromFileInMemoryB", kResourceCubeTexture, device, data, size, edge, edge, 0,
                          levels, usage, format, pool, source_info, entry});
}

// The one entry that passes on a requested depth, which Mismatch then compares with the file's.
int32_t CreateTextureFromFileInMemoryC(uint32_t device, uint32_t data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                       uint32_t format, uint32_t pool, uint32_t filter, uint32_t mip_filter,
                                       uint32_t colour_key, uint32_t source_info, uint32_t palette, uint32_t entry) {
  return LoadTextureFile({"CreateTextureFromFileInMemoryC", kResourceVolumeTexture, device, data, size, width, height,
                          depth, levels, usage, format, pool, source_info, entry});
}

}  // namespace console
