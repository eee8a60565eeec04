// DDS, PNG and JPEG files into texel data.
#include "console/texture_files.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "console/d3d_extension.h"
#include "console/d3d_resources.h"

namespace console {
namespace {

// --- Little-endian reads of the file -----------------------------------------

uint32_t ReadLE32(std::span<const uint8_t> file, std::size_t offset) {
  // Putting the value together byte by byte works at any alignment and on a host of any byte
  // order. The span's index is not checked, so the caller must make sure that four bytes exist at
  // `offset`.
  return uint32_t(file[offset]) | uint32_t(file[offset + 1]) << 8 | uint32_t(file[offset + 2]) << 16 |
         uint32_t(file[offset + 3]) << 24;
}

// The first character lands in the lowest byte, which matches what ReadLE32 returns for the same
// characters in a file: 'D', 'D', 'S', ' ' gives 0x20534444. The casts through uint8_t stop a
// negative char from spreading its sign bits.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// --- DDS ----------------------------------------------------------------------

constexpr std::size_t kDdsHeaderBytes = 128;  // magic and header
constexpr uint32_t kDdsMagic = FourCC('D', 'D', 'S', ' ');
// Without this flag the count field is ignored and the file is taken to have one level.
constexpr uint32_t kDdsFlagMipMapCount = 0x20000;
constexpr uint32_t kPixelAlphaPixels = 0x1;
constexpr uint32_t kPixelAlpha = 0x2;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
constexpr uint32_t kCaps2CubeMap = 0x200;
// Six bits, one for each face; DecodeDds wants all of them set.
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

// How the file stores a layout's texels.
enum class Conversion {
  kSwap,      // the layout's elements, little-endian
  kMasked32,  // 32-bit texels with channel masks, to ARGB
  kRgb24,     // bytes B, G, R, to ARGB with alpha 255
};

// Ties the file's form of a texel to the layout it becomes. `bytes` is the size in the file and
// can differ from the layout's: 24-bit files have 3 bytes where the result has 4.
struct SourceFormat {
  uint32_t layout = 0;
  uint32_t bytes = 0;  // per texel, or per 4 x 4 block
  Conversion conversion = Conversion::kSwap;
  uint32_t masks[4] = {};  // red, green, blue, alpha (kMasked32)
  // Without this, a format whose top bits are undefined in the file would come out with random or
  // zero alpha.
  uint16_t set_bits = 0;   // bits set in every 16-bit texel (formats without alpha)
};

// Accepts one unbroken run of bits. 0x07E0 shifts down to 0x3F, and 0x3F & 0x40 is 0, so it
// passes; 0x5 & 0x6 is 4, so a mask with a gap fails. Zero is refused first because __builtin_ctz
// has no defined result for it.
bool ChannelMaskUsable(uint32_t mask) {
  if (mask == 0) return false;
  const uint32_t shifted = mask >> __builtin_ctz(mask);
  return (shifted & (shifted + 1)) == 0;  // contiguous
}

// Chooses layout and conversion from the pixel format fields, or sets `reason` and returns false.
// It reads up to offset 107, so the caller must have checked the header's length.
bool DdsSourceFormat(std::span<const uint8_t> file, SourceFormat& format, std::string& reason) {
  const uint32_t flags = ReadLE32(file, 80), fourcc = ReadLE32(file, 84), bits = ReadLE32(file, 88);
  const uint32_t r = ReadLE32(file, 92), g = ReadLE32(file, 96), b = ReadLE32(file, 100);
  // The alpha mask counts only when a flag announces it; otherwise the field may hold anything and
  // is taken as 0.
  const uint32_t a = (flags & (kPixelAlphaPixels | kPixelAlpha)) ? ReadLE32(file, 104) : 0;
  if (flags & kPixelFourCC) {
    switch (fourcc) {
      case FourCC('D', 'X', 'T', '1'): format = {kLayoutBc1, 8}; return true;
      // DXT2 shares its block form with DXT3, and DXT4 with DXT5. The blocks are passed on as
      // stored, with no change for premultiplied alpha.
      case FourCC('D', 'X', 'T', '2'):
      case FourCC('D', 'X', 'T', '3'): format = {kLayoutBc2, 16}; return true;
      case FourCC('D', 'X', 'T', '4'):
      case FourCC('D', 'X', 'T', '5'): format = {kLayoutBc3, 16}; return true;
      case 36: format = {kLayout16x4, 8}; return true;     // four 16-bit channels
      case 113: format = {kLayout16Fx4, 8}; return true;   // four 16-bit floats
      case 114: format = {kLayout32F, 4}; return true;
      case 115: format = {kLayout32Fx2, 8}; return true;
      case 116: format = {kLayout32Fx4, 16}; return true;
      default: break;
    }
    char name[5] = {};
    for (int i = 0; i < 4; ++i) {
      const char c = char(fourcc >> (8 * i));
      name[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    reason = "the pixel format '" + std::string(name) + "' (" + std::to_string(fourcc) + ") is not supported";
    return false;
  }
  if (flags & kPixelRgb) {
    // A bit shared by two masks stays in the OR but cancels in the XOR, so such overlapping
    // channels are refused.
    if (bits == 32 && ChannelMaskUsable(r) && ChannelMaskUsable(g) && ChannelMaskUsable(b) &&
        (a == 0 || ChannelMaskUsable(a)) && ((r | g | b | a) == (r ^ g ^ b ^ a))) {
      format = {kLayout8888, 4, Conversion::kMasked32, {r, g, b, a}};
      return true;
    }
    if (bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
      format = {kLayout8888, 3, Conversion::kRgb24};
      return true;
    }
    if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F && a == 0) {
      format = {kLayout565, 2};
      return true;
    }
    if (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F && (a == 0x8000 || a == 0)) {
      // With no alpha mask the top bit is forced to 1, which makes each texel opaque; with mask
      // 0x8000 the file's own bit is kept.
      format = {kLayout1555, 2, Conversion::kSwap, {}, uint16_t(a == 0 ? 0x8000 : 0)};
      return true;
    }
    if (bits == 16 && r == 0x0F00 && g == 0x00F0 && b == 0x000F && (a == 0xF000 || a == 0)) {
      format = {kLayout4444, 2, Conversion::kSwap, {}, uint16_t(a == 0 ? 0xF000 : 0)};
      return true;
    }
  } else if (flags & kPixelLuminance) {
    if (bits == 8) {
      format = {kLayout8, 1};
      return true;
    }
    if (bits == 16 && r == 0x00FF && a == 0xFF00) {
      format = {kLayout88, 2};
      return true;
    }
  } else if ((flags & kPixelAlpha) && bits == 8) {
    format = {kLayout8, 1};
    return true;
  }
  reason = "the pixel format (flags " + std::to_string(flags) + ", " + std::to_string(bits) +
           " bits) is not supported";
  return false;
}

// Converts `count` texels (or blocks) from the file into the layout.
void ConvertTexels(const SourceFormat& source, const TexelLayout& layout, const uint8_t* in, uint8_t* out,
                   uint64_t count) {
  switch (source.conversion) {
    case Conversion::kSwap: {
      const uint64_t bytes = count * layout.bytes_per_block;
      const uint32_t unit = layout.swap_unit;
      // Reverses the bytes inside each unit: with a unit of 2, file bytes 34 12 become 12 34. A
      // unit of 1 is a plain copy.
      for (uint64_t i = 0; i < bytes; i += unit) {
        for (uint32_t k = 0; k < unit; ++k) out[i + k] = in[i + unit - 1 - k];
      }
      // This runs after the swap, when the high byte comes first. For 0x8000 the texel 0x7FFF is
      // in the file as FF 7F, becomes 7F FF and ends as FF FF.
      if (source.set_bits != 0) {
        for (uint64_t i = 0; i < bytes; i += 2) {
          out[i] |= uint8_t(source.set_bits >> 8);
          out[i + 1] |= uint8_t(source.set_bits);
        }
      }
      return;
    }
    case Conversion::kMasked32:
      for (uint64_t i = 0; i < count; ++i, in += 4, out += 4) {
        const uint32_t texel = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
        uint8_t channels[4];  // red, green, blue, alpha
        for (int c = 0; c < 4; ++c) {
          const uint32_t mask = source.masks[c];
          // Only alpha can get here, since DdsSourceFormat demands usable red, green and blue
          // masks; a file without alpha becomes opaque.
          if (mask == 0) {
            channels[c] = 255;
            continue;
          }
          const uint32_t shift = __builtin_ctz(mask), max = mask >> shift;
          // Scales the channel's range to 0 to 255 and rounds to nearest. A 10-bit value of 512
          // gives (512 * 255 + 511) / 1023 = 128. The product is 64 bits wide because a wide mask
          // could overflow 32.
          channels[c] = uint8_t((uint64_t((texel & mask) >> shift) * 255 + max / 2) / max);
        }
        out[0] = channels[3];
        out[1] = channels[0];
        out[2] = channels[1];
        out[3] = channels[2];
      }
      return;
    case Conversion::kRgb24:
      for (uint64_t i = 0; i < count; ++i, in += 3, out += 4) {
        out[0] = 255;
        out[1] = in[2];
        out[2] = in[1];
        out[3] = in[0];
      }
      return;
  }
}

// Checks header, kind, pixel format, shape and length in that order and allocates the texel data
// only after all have passed. A failure can leave `texture.shape` filled; DecodeTextureFile clears
// it.
bool DecodeDds(std::span<const uint8_t> file, DecodedTexture& texture, std::string& reason) {
  if (file.size() < kDdsHeaderBytes) {
    reason = "the file is shorter than a DDS header";
    return false;
  }
  if (ReadLE32(file, 4) != 124 || ReadLE32(file, 76) != 32) {
    reason = "the DDS header sizes are wrong";
    return false;
  }
  const uint32_t flags = ReadLE32(file, 8), caps2 = ReadLE32(file, 112);
  const uint32_t height = ReadLE32(file, 12), width = ReadLE32(file, 16);
  const uint32_t mip_count = (flags & kDdsFlagMipMapCount) ? ReadLE32(file, 28) : 1;
  uint32_t type = kResourceTexture, depth = 1;
  if ((caps2 & kCaps2CubeMap) && (caps2 & kCaps2Volume)) {
    reason = "the file says it is both a cube and a volume texture";
    return false;
  }
  if (caps2 & kCaps2CubeMap) {
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
      reason = "the cube map lacks some of its six faces";
      return false;
    }
    type = kResourceCubeTexture;
  } else if (caps2 & kCaps2Volume) {
    type = kResourceVolumeTexture;
    depth = ReadLE32(file, 24);
  }
  SourceFormat source;
  if (!DdsSourceFormat(file, source, reason)) return false;
  const char* shape_reason = nullptr;
  // A file can set the mip flag and still give a count of 0, which is read as one level.
  if (!MakeTextureShape(type, width, height, depth, mip_count == 0 ? 1 : mip_count, source.layout, texture.shape,
                        shape_reason)) {
    reason = shape_reason;
    return false;
  }
  // The file's texels, level by level, in the file's own texel size.
  const TexelLayout& layout = *texture.shape.layout;
  TexelLayout source_layout = layout;
  source_layout.bytes_per_block = uint8_t(source.bytes);
  // The same shape with the file's texel size, so that TextureDataSize gives the bytes the file
  // must hold. It points at the local `source_layout` and must not outlive this function;
  // `texture.shape` keeps the real layout.
  TextureShape source_shape = texture.shape;
  source_shape.layout = &source_layout;
  const uint64_t needed = TextureDataSize(source_shape);
  const uint64_t available = file.size() - kDdsHeaderBytes;
  // Only a shortage is an error; bytes after the last level are ignored.
  if (needed > available) {
    reason = "the file holds " + std::to_string(available) + " bytes of texels where its levels need " +
             std::to_string(needed);
    return false;
  }
  texture.type = type;
  texture.file_format = kImageFileDds;
  texture.format = FileTextureFormat(source.layout);
  texture.data.assign(TextureDataSize(texture.shape), 0);
  const uint8_t* in = file.data() + kDdsHeaderBytes;
  uint8_t* out = texture.data.data();
  // The file stores all levels of one face before the next face begins. `in` and `out` advance by
  // their own sizes, which differ for 24-bit files.
  for (uint32_t face = 0; face < texture.shape.faces; ++face) {
    for (uint32_t level = 0; level < texture.shape.levels; ++level) {
      const LevelLayout level_layout = ComputeLevelLayout(texture.shape, level);
      const uint64_t blocks = uint64_t{level_layout.blocks_wide} * level_layout.blocks_high * level_layout.depth;
      ConvertTexels(source, layout, in, out, blocks);
      in += blocks * source.bytes;
      out += level_layout.size;
    }
  }
  return true;
}

// --- PNG and JPEG -----------------------------------------------------------------

bool SetArgbShape(uint32_t width, uint32_t height, uint32_t file_format, DecodedTexture& texture,
                  std::string& reason) {
  const char* shape_reason = nullptr;
  // Also the size check for PNG files: DecodePng calls this before it makes room for the texels,
  // so an image that is too large is refused without that allocation.
  if (!MakeTextureShape(kResourceTexture, width, height, 1, 1, kLayout8888, texture.shape, shape_reason)) {
    reason = shape_reason;
    return false;
  }
  texture.type = kResourceTexture;
  texture.file_format = file_format;
  texture.format = FileTextureFormat(kLayout8888);
  return true;
}

// Uses libpng's simplified interface: begin reads the header, then the format is chosen, then
// finish converts the pixels to it.
bool DecodePng(std::span<const uint8_t> file, DecodedTexture& texture, std::string& reason) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    reason = std::string("PNG: ") + image.message;
    return false;
  }
  if (!SetArgbShape(image.width, image.height, kImageFilePng, texture, reason)) {
    // Finish is what normally releases the reader's state, so leaving between begin and finish
    // must free it by hand.
    png_image_free(&image);
    return false;
  }
  // Bytes A, R, G, B: a big-endian ARGB word per texel.
  image.format = PNG_FORMAT_ARGB;
  // PNG_IMAGE_SIZE depends on the format, so the format has to be set before this line.
  texture.data.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, texture.data.data(), 0, nullptr)) {
    reason = std::string("PNG: ") + image.message;
    texture.data.clear();
    return false;
  }
  return true;
}

// `manager` must stay the first member: the library only knows a pointer to it, and OnJpegError
// casts that pointer back to the whole struct.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces the library's default handler, which ends the process. The library does not expect this
// function to return, so it saves the message and jumps back to DecodeJpegRgb.
[[noreturn]] void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

// Decodes into `rows` (three bytes a texel). Kept free of objects with
// destructors: the library's errors come back by longjmp.
bool DecodeJpegRgb(const uint8_t* data, std::size_t size, uint8_t** rgb, uint32_t* width, uint32_t* height,
                   JpegErrors* errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors->manager);
  // The handlers are set after jpeg_std_error, which fills in the whole manager and would
  // overwrite them.
  errors->manager.error_exit = OnJpegError;
  errors->manager.output_message = IgnoreJpegMessage;
  errors->message[0] = '\0';
  *rgb = nullptr;
  // Library errors land here as a second return from setjmp. The pixel block is reached through
  // the caller's pointer and not a local variable, so its value survives the jump; freeing it
  // while still null does nothing.
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(&info);
    std::free(*rgb);
    *rgb = nullptr;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxTextureEdge ||
      info.image_height > kMaxTextureEdge) {
    std::snprintf(errors->message, sizeof(errors->message), "the size %u x %u is outside 1 to 8192",
                  info.image_width, info.image_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Has to come between reading the header, which sets a default output color space, and starting
  // the decompression, which uses this one.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *width = info.output_width;
  *height = info.output_height;
  const std::size_t row_bytes = std::size_t{info.output_width} * 3;
  *rgb = static_cast<uint8_t*>(std::malloc(row_bytes * info.output_height));
  if (*rgb == nullptr) {
    std::snprintf(errors->message, sizeof(errors->message), "no memory for the image");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Each call advances `output_scanline`, which both ends the loop and picks the next row's place.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = *rgb + row_bytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Widens the RGB rows to A, R, G, B bytes with alpha 255. After a successful decode `rgb` belongs
// to this function and is freed whether or not the shape is accepted; after a failed one it is
// already null.
bool DecodeJpeg(std::span<const uint8_t> file, DecodedTexture& texture, std::string& reason) {
  JpegErrors errors;
  uint8_t* rgb = nullptr;
  uint32_t width = 0, height = 0;
  if (!DecodeJpegRgb(file.data(), file.size(), &rgb, &width, &height, &errors)) {
    reason = std::string("JPEG: ") + errors.message;
    return false;
  }
  const bool shaped = SetArgbShape(width, height, kImageFileJpeg, texture, reason);
  if (shaped) {
    texture.data.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i) {
      texture.data[4 * i] = 255;
      std::memcpy(&texture.data[4 * i + 1], rgb + 3 * i, 3);
    }
  }
  std::free(rgb);
  return shaped;
}

}  // namespace

// Picks the decoder by the file's first bytes, so a file name plays no part. `reason` is written
// only on failure.
bool DecodeTextureFile(std::span<const uint8_t> file, DecodedTexture& texture, std::string& reason) {
  texture = {};
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bool decoded = false;
  // Each length test stands before the bytes are read, so empty and very short files fall through
  // to the last branch.
  if (file.size() >= 4 && ReadLE32(file, 0) == kDdsMagic) {
    decoded = DecodeDds(file, texture, reason);
  } else if (file.size() >= 8 && std::memcmp(file.data(), kPngSignature, 8) == 0) {
    decoded = DecodePng(file, texture, reason);
  } else if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF) {
    decoded = DecodeJpeg(file, texture, reason);
  } else {
    reason = "it is not a DDS, PNG or JPEG file";
  }
  // A decoder can fail after filling in part of the result, so the caller gets either a whole
  // texture or an empty one.
  if (!decoded) texture = {};
  return decoded;
}

}  // namespace console
