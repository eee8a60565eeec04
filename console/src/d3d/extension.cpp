// The tiling helpers, the procedural texture fill and the vector helper.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <spdlog/logger.h>

#include "console/d3d_extension.h"
#include "console/heap.h"
#include "d3d_internal.h"
#include "rex/ppc/guest_call.h"
#include "rex/ppc/function_table.h"

namespace console {

using d3d::Log;

namespace {

// Size outputs are optional: a guest address of 0 means the caller does not want that value.
void StoreIfSet(uint32_t address, uint32_t value) {
  if (address != 0) rex::Store<uint32_t>(address, value);
}

// Fills a header for memory of the caller's; the header reads as no texture
// when the shape is impossible.
uint32_t SetTextureHeader(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                          uint32_t usage, uint32_t format, uint32_t base_offset, uint32_t header,
                          uint32_t base_size_out, uint32_t mip_size_out, const char* operation) {
  // This has to come first because the later failure path clears the header, so the address must
  // be known to fit before anything is written.
  if (header == 0 || !d3d::GuestRangeFits(header, sizeof(TextureHeader))) {
    Log()->error("{}: no header", operation);
    return 0;
  }
  TextureShape shape;
  const char* reason = nullptr;
  uint64_t size = 0;
  if (MakeTextureShape(type, width, height, depth, levels, format, shape, reason)) {
    // The size stays in 64 bits until it has been compared with the 32-bit limit; narrowing it
    // earlier would let an oversized texture wrap to a small, plausible number.
    size = TextureDataSize(shape);
    if (size > 0xFFFFFFFFu) reason = "its texels need more than 4 GiB";
  }
  if (reason) {
    Log()->error("{} ({} x {} x {}, {} levels, format {:08X}): {}", operation, width, height, depth, levels, format,
                 reason);
    // A rejected shape clears the whole header, so fields from an earlier use cannot survive. The
    // two size outputs are left untouched and the caller sees 0.
    std::memset(rex::GuestToHost(header), 0, sizeof(TextureHeader));
    d3d::RecordResourceChange(header, false);
    return 0;
  }
  d3d::WriteTextureHeader(header, type, format, usage, shape, base_offset, uint32_t(size), 0);
  d3d::ForgetReleased(header);
  d3d::RecordResourceChange(header, false);
  // The base size counts level 0 of every face, and whatever remains is reported as mip data. With
  // six faces and a level 0 of 4096 bytes, the base part is 24576. The two outputs always add up
  // to the returned size.
  const uint64_t base_size = ComputeLevelLayout(shape, 0).size * shape.faces;
  StoreIfSet(base_size_out, uint32_t(base_size));
  StoreIfSet(mip_size_out, uint32_t(size - base_size));
  return uint32_t(size);
}

// Half-precision bits of a float, rounded to nearest even.
uint16_t HalfBits(float value) {
  uint32_t bits;
  // Copying the bytes reads the float's representation without breaking the aliasing rules.
  std::memcpy(&bits, &value, 4);
  const uint32_t sign = (bits >> 16) & 0x8000;
  const uint32_t magnitude = bits & 0x7FFFFFFF;
  // Infinity keeps an empty mantissa, while NaN gets bit 0x200 so that it stays NaN; its payload
  // is dropped.
  if (magnitude >= 0x7F800000) return uint16_t(sign | 0x7C00 | (magnitude > 0x7F800000 ? 0x200 : 0));
  // 0x477FF000 is 65520, midway between the largest half, 65504, and 65536. The tie goes up, so
  // infinity starts exactly here.
  if (magnitude >= 0x477FF000) return uint16_t(sign | 0x7C00);  // rounds past the largest half
  if (magnitude < 0x38800000) {                                 // a subnormal half or zero
    // 0x33000000 is 2^-25, half of the smallest subnormal. Anything below it rounds to zero, and
    // the exact tie reaches zero through the even rule below.
    if (magnitude < 0x33000000) return uint16_t(sign);
    const uint32_t mantissa = (magnitude & 0x007FFFFF) | 0x00800000;
    // The shift runs from 14 to 24 in this range, so the halfway bit below is always valid. For
    // 2^-24 the exponent field is 103, the shift is 23 and the result is 1.
    const uint32_t shift = 126 - (magnitude >> 23);  // from 24-bit mantissa units to 2^-24
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    // Rounding up from 0x3FF gives 0x400, which is already the correct encoding of the smallest
    // normal half.
    if (rest > halfway || (rest == halfway && (half & 1))) ++half;
    return uint16_t(sign | half);
  }
  // Subtracting 112 << 23 changes the exponent bias from 127 to 15. For 1.0, 0x3F800000 becomes
  // 0x07800000, and the shift leaves 0x3C00.
  uint32_t half = ((magnitude - 0x38000000) >> 13);
  const uint32_t rest = magnitude & 0x1FFF;
  // A carry out of the mantissa runs into the exponent, as it should. It cannot reach infinity,
  // because the 65520 test has already taken those values.
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;
  return uint16_t(sign | half);
}

// Maps 0..1 to 0..max, rounding to nearest: 0.5 with max 255 gives 127.5 + 0.5, so 128. Both ends
// are clamped before the cast, since converting an out-of-range float to an integer is undefined.
uint32_t Unorm(float value, uint32_t max) {
  if (!(value > 0.0f)) return 0;  // NaN as well
  if (value >= 1.0f) return max;
  return uint32_t(value * float(max) + 0.5f);
}

// Stores a float4 (red, green, blue, alpha) as one texel of a layout.
bool StoreTexel(uint32_t layout, uint32_t address, const float c[4]) {
  const float r = c[0], g = c[1], b = c[2], a = c[3];
  switch (layout) {
    case kLayout8888:
      // Alpha takes the top byte, so opaque red is stored as 0xFFFF0000.
      rex::Store<uint32_t>(address, Unorm(a, 255) << 24 | Unorm(r, 255) << 16 | Unorm(g, 255) << 8 | Unorm(b, 255));
      return true;
    case kLayout8:
      rex::Store<uint8_t>(address, uint8_t(Unorm(r, 255)));
      return true;
    case kLayout88:
      // Only alpha and red are kept, with red in the low byte.
      rex::Store<uint16_t>(address, uint16_t(Unorm(a, 255) << 8 | Unorm(r, 255)));
      return true;
    case kLayout565:
      rex::Store<uint16_t>(address, uint16_t(Unorm(r, 31) << 11 | Unorm(g, 63) << 5 | Unorm(b, 31)));
      return true;
    case kLayout1555:
      // The single alpha bit is set from 0.5 upwards, because Unorm rounds to nearest.
      rex::Store<uint16_t>(address,
                           uint16_t(Unorm(a, 1) << 15 | Unorm(r, 31) << 10 | Unorm(g, 31) << 5 | Unorm(b, 31)));
      return true;
    case kLayout4444:
      rex::Store<uint16_t>(address,
                           uint16_t(Unorm(a, 15) << 12 | Unorm(r, 15) << 8 | Unorm(g, 15) << 4 | Unorm(b, 15)));
      return true;
    case kLayout16x4:
      // Channels go to rising addresses in red, green, blue, alpha order, unlike the packed
      // layouts above, which put alpha highest.
      for (int i = 0; i < 4; ++i) rex::Store<uint16_t>(address + 2 * i, uint16_t(Unorm(c[i], 65535)));
      return true;
    case kLayout16Fx4:
      for (int i = 0; i < 4; ++i) rex::Store<uint16_t>(address + 2 * i, HalfBits(c[i]));
      return true;
    case kLayout32F:
    case kLayout32Fx2:
    case kLayout32Fx4: {
      // The float layouts store the leading channels as they are, with no clamping to 0..1.
      const int channels = layout == kLayout32F ? 1 : layout == kLayout32Fx2 ? 2 : 4;
      for (int i = 0; i < channels; ++i) rex::Store<float>(address + 4 * i, c[i]);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

uint32_t XgSetTextureHeaderA(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                             uint32_t pool, uint32_t base_offset, uint32_t mip_offset, uint32_t pitch,
                             uint32_t header, uint32_t base_size_out, uint32_t mip_size_out) {
  return SetTextureHeader(kResourceTexture, width, height, 1, levels, usage, format, base_offset, header,
                          base_size_out, mip_size_out, "XgSetTextureHeaderA");
}

// A cube face is square, so the one edge length serves as both width and height.
uint32_t XgSetTextureHeaderB(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                             uint32_t base_offset, uint32_t mip_offset, uint32_t header, uint32_t base_size_out,
                             uint32_t mip_size_out) {
  return SetTextureHeader(kResourceCubeTexture, edge, edge, 1, levels, usage, format, base_offset, header,
                          base_size_out, mip_size_out, "XgSetTextureHeaderB");
}

uint32_t XgSetTextureHeaderC(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, uint32_t base_offset, uint32_t mip_offset,
                             uint32_t header, uint32_t base_size_out, uint32_t mip_size_out) {
  return SetTextureHeader(kResourceVolumeTexture, width, height, depth, levels, usage, format, base_offset, header,
                          base_size_out, mip_size_out, "XgSetTextureHeaderC");
}

// Replaces the base address outright rather than adding to it, so a header first built with a
// relative offset needs the full address here.
void XgSetTextureHeaderD(uint32_t header, uint32_t address) {
  // Zero is tested first so that the marker is not loaded from guest address 0.
  if (header == 0 || (rex::Load<uint32_t>(header) & kResourceMarkerMask) != kResourceMarker) {
    Log()->error("XgSetTextureHeaderD: {:08X} is not a texture header; ignored", header);
    return;
  }
  rex::GuestRef<TextureHeader>(header)->BaseAddress = address;
  d3d::RecordResourceChange(header, false);
}

uint32_t XgGetTileLayout(uint32_t edge, uint32_t height, uint32_t flags) { return kNoPackedMipTail; }

namespace {

// Shifts by 32 or more give 0.
uint32_t ShiftLeft(uint32_t value, uint32_t shift) { return shift >= 32 ? 0 : value << shift; }

// Rounds down, so 8 and 12 both give 3; 0 gives 0 as 1 does.
uint32_t FloorLog2(uint32_t value) {
  uint32_t log = 0;
  while (value >>= 1) ++log;
  return log;
}

}  // namespace

// Converts block coordinates in a surface w blocks wide, with b bytes per block, to a block index
// in tiled order. The work is done on byte offsets and the last shift returns to blocks. With b =
// 4 and w = 64, block (33, 0) has macro 512 and micro 4, so the offset is 516; spreading its bits
// gives 4100, which is index 1025.
uint32_t TiledBlockIndex(uint32_t x, uint32_t y, uint32_t w, uint32_t b) {
  if (b == 0) return 0;
  const uint32_t l = FloorLog2(b);
  // Tiles are 32 by 32 blocks and the width is rounded up to whole tiles, so a width of 33 counts
  // as two tiles per row.
  const uint32_t macro = ShiftLeft((x >> 5) + (y >> 5) * ((w + 31) >> 5), l + 7);
  const uint32_t micro = ShiftLeft((x & 7) + ((y & 6) << 2), l);
  const uint32_t offset =
      macro + ((micro & ~15u) << 1) + (micro & 15) + ShiftLeft(y & 8, 3 + l) + ((y & 1) << 4);
  // Bits 0-5 stay, bits 6-8 move up two and the higher bits move up three. The gaps are filled by
  // bits 6-7, which mix x >> 3 with bit 3 of y, and by bit 11, which is bit 4 of y.
  return (((offset & ~511u) << 3) + ((offset & 448) << 2) + (offset & 63) + ((y & 16) << 7) +
          (((((y & 8) >> 2) + (x >> 3)) & 3) << 6)) >>
         l;
}

// Describes one level as a run of 32-bit words at the description address and returns the level's
// size. Each failure returns 0 before anything is stored there.
uint32_t XgTileHelperEntry(uint32_t texture, uint32_t level, uint32_t description) {
  d3d::TextureView view;
  if (description == 0 || !d3d::ReadTexture(texture, view, false, "XgTileHelperEntry")) return 0;
  if (level >= view.shape.levels) {
    Log()->error("XgTileHelperEntry: texture {:08X} has no level {}", texture, level);
    return 0;
  }
  const LevelLayout layout = ComputeLevelLayout(view.shape, level);
  // Starting from zero means that a word not assigned below is stored as 0 and not as stray stack
  // data.
  uint32_t words[TileLayoutWords::kCount] = {};
  words[TileLayoutWords::kLevelSize] = uint32_t(layout.size);
  words[TileLayoutWords::kLevelOffset] = uint32_t(layout.offset);
  words[TileLayoutWords::kRowPitch] = layout.row_pitch;
  words[TileLayoutWords::kWidth] = layout.width;
  words[TileLayoutWords::kHeight] = layout.height;
  words[TileLayoutWords::kDepth] = layout.depth;
  words[TileLayoutWords::kBlockWidth] = view.shape.layout->block_size;
  words[TileLayoutWords::kBlockHeight] = view.shape.layout->block_size;
  words[TileLayoutWords::kWidthInBlocks] = layout.blocks_wide;
  words[TileLayoutWords::kHeightInBlocks] = layout.blocks_high;
  words[TileLayoutWords::kSlicePitch] = layout.slice_pitch;
  words[TileLayoutWords::kBytesPerBlock] = view.shape.layout->bytes_per_block;
  for (uint32_t i = 0; i < TileLayoutWords::kCount; ++i) rex::Store<uint32_t>(description + 4 * i, words[i]);
  return uint32_t(layout.size);
}

// Writes two words to out: the address of the level within the face, then the bytes from there to
// the end of that face, which is also the return value.
uint32_t ComputeTextureLayout(uint32_t texture, uint32_t face, uint32_t level, uint32_t out) {
  d3d::TextureView view;
  if (out == 0 || !d3d::ReadTexture(texture, view, false, "ComputeTextureLayout")) return 0;
  if (face >= view.shape.faces || level >= view.shape.levels) {
    Log()->error("ComputeTextureLayout: texture {:08X} has no face {} level {}", texture, face, level);
    return 0;
  }
  const uint64_t face_size = FaceDataSize(view.shape);
  const uint64_t offset = ComputeLevelLayout(view.shape, level).offset;
  // Faces lie one after another, each face_size bytes long. For face 2, a face size of 0x1000 and
  // a level offset of 0x800, the address is base + 0x2800 and 0x800 bytes remain.
  rex::Store<uint32_t>(out, view.base + uint32_t(face * face_size + offset));
  rex::Store<uint32_t>(out + 4, uint32_t(face_size - offset));
  return uint32_t(face_size - offset);
}

int32_t FillTexture(uint32_t texture, uint32_t callback, uint32_t data) {
  d3d::TextureView view;
  if (!d3d::ReadTexture(texture, view, true, "FillTexture")) return kD3DErrorInvalidCall;
  const uint32_t layout_code = view.shape.layout->code;
  // Texels are written one at a time, so layouts whose blocks span several texels are refused. The
  // routine is looked up here, before any guest call is made.
  if (view.shape.layout->block_size != 1 || layout_code == kLayoutDepth24S8 || !rex::LookupGuestFunction(callback)) {
    Log()->error("FillTexture: texture {:08X} (layout {}) cannot be filled by routine {:08X}", texture, layout_code,
                 callback);
    return kD3DErrorInvalidCall;
  }
  // Guest scratch for the callback's three vectors: out, centre, texel size.
  const uint32_t scratch = console::malloc(48);
  if (scratch == 0) return kD3DErrorOutOfMemory;
  const uint32_t out = scratch, centre = scratch + 16, texel_size = scratch + 32;
  const uint64_t face_size = FaceDataSize(view.shape);
  const uint32_t bytes = view.shape.layout->bytes_per_block;
  for (uint32_t face = 0; face < view.shape.faces; ++face) {
    for (uint32_t level = 0; level < view.shape.levels; ++level) {
      const LevelLayout layout = ComputeLevelLayout(view.shape, level);
      // Coordinates are normalised per level: a level 4 texels wide has a texel size of 0.25 and
      // centres at 0.125, 0.375, 0.625 and 0.875.
      const float size[3] = {1.0f / float(layout.width), 1.0f / float(layout.height), 1.0f / float(layout.depth)};
      for (uint32_t i = 0; i < 3; ++i) rex::Store<float>(texel_size + 4 * i, size[i]);
      rex::Store<float>(texel_size + 12, 0.0f);
      for (uint32_t z = 0; z < layout.depth; ++z) {
        for (uint32_t y = 0; y < layout.height; ++y) {
          for (uint32_t x = 0; x < layout.width; ++x) {
            const float position[3] = {(float(x) + 0.5f) * size[0], (float(y) + 0.5f) * size[1],
                                       (float(z) + 0.5f) * size[2]};
            for (uint32_t i = 0; i < 3; ++i) rex::Store<float>(centre + 4 * i, position[i]);
            rex::Store<float>(centre + 12, 0.0f);
            // Cleared for each texel, so a channel the callback leaves unwritten reads as 0 and
            // not as the previous texel's value.
            std::memset(rex::GuestToHost(out), 0, 16);
            rex::CallGuest<void>(callback, out, centre, texel_size, data);
            float colour[4];
            for (uint32_t i = 0; i < 4; ++i) colour[i] = rex::Load<float>(out + 4 * i);
            // Texels are addressed in plain row order, by face, level, slice, row and column,
            // without the tiled ordering. The terms are widened to 64 bits before multiplying so
            // that products do not wrap.
            const uint64_t offset = face * face_size + layout.offset + uint64_t{z} * layout.slice_pitch +
                                    uint64_t{y} * layout.row_pitch + uint64_t{x} * bytes;
            StoreTexel(layout_code, view.base + uint32_t(offset), colour);
          }
        }
      }
    }
  }
  console::free(scratch);
  // Recorded once, after the last texel is stored, so the change covers the finished contents.
  d3d::RecordResourceChange(texture, false);
  return kD3DOk;
}

// Writes a 4 by 4 rotation matrix, 64 bytes in row order, from angles in radians. For row vectors
// it applies roll about z first, then pitch about x, then yaw about y.
void ExtensionVectorHelper(uint32_t out, float yaw, float pitch, float roll) {
  if (out == 0) return;
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const float cr = std::cos(roll), sr = std::sin(roll);
  // With row vectors, a roll of 90 degrees makes the first row (0, 1, 0), turning the x axis onto
  // y.
  const float rz[3][3] = {{cr, sr, 0.0f}, {-sr, cr, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const float rx[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, cp, sp}, {0.0f, -sp, cp}};
  const float ry[3][3] = {{cy, 0.0f, -sy}, {0.0f, 1.0f, 0.0f}, {sy, 0.0f, cy}};
  float zx[3][3], m[3][3];
  // The result must be a different array from both inputs, since it is written while they are
  // still being read; hence the separate zx.
  auto multiply = [](const float (&a)[3][3], const float (&b)[3][3], float (&r)[3][3]) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  };
  // The order matters because rotations do not commute: swapping the factors would change the
  // result for mixed angles.
  multiply(rz, rx, zx);
  multiply(zx, ry, m);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The fourth row and column come from the identity, so the matrix carries no translation.
      const float value = i < 3 && j < 3 ? m[i][j] : (i == j ? 1.0f : 0.0f);
      rex::Store<float>(out + uint32_t(16 * i + 4 * j), value);
    }
  }
}

}  // namespace console
