// One frame of the guest's graphics work as the console Direct3D library saw
// it: every state change, constant upload, draw, clear, resolve and control
// packet, in call order, for a drawing back end. Guest objects (textures,
// surfaces, buffers, shaders, declarations) are named by their guest
// addresses; bulk contents (texels, vertices, indices) stay in guest memory.
// Every binding carries the description the library checked when it was
// made; ResourceChange marks where a resource's contents may have changed or
// where it was freed (a back end drops what it keeps of it there). Guest
// memory that a freed resource held stays untouched until the frame that
// named it has been handed over.
//
// The record is bounded (by default kMaxCommands commands and kMaxDataBytes
// bytes of attached data): further commands are dropped and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace rex::graphics {

enum class ShaderStage : uint8_t { kVertex, kPixel };

// A stretch of the record's data bytes.
struct DataRange {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// What the library checked of a texture when it was bound: the format word,
// its shape and where its texels lie (linear layout, rex/graphics/gpu_formats.h).
// `data` is 0 when the texture has no texels yet.
// Texture description types.
inline constexpr uint32_t kTextureType2D = 3;
inline constexpr uint32_t kTextureTypeVolume = 4;
inline constexpr uint32_t kTextureTypeCube = 5;
inline constexpr uint32_t kCubeFaces = 6;

struct TextureDescription {
  uint32_t type = 0;  // kTextureType2D, kTextureTypeVolume or kTextureTypeCube
  uint32_t format = 0;
  uint32_t width = 0, height = 0;
  uint32_t depth = 1;  // slices of a volume
  uint32_t faces = 1;  // 6 for a cube
  uint32_t levels = 1;
  uint32_t data = 0;       // guest address of the texels
  uint32_t data_size = 0;  // bytes at `data`, at least the texture's whole size
  bool operator==(const TextureDescription&) const = default;
};
// A render-memory surface: size, format word and multisample type.
struct SurfaceDescription {
  uint32_t width = 0, height = 0;
  uint32_t format = 0;
  uint32_t multisample = 0;
  bool operator==(const SurfaceDescription&) const = default;
};
// A vertex or index buffer's bytes in guest memory.
struct BufferDescription {
  uint32_t data = 0;
  uint32_t length = 0;
  bool operator==(const BufferDescription&) const = default;
};
// One element of a vertex declaration (rex/graphics/gpu_formats.h types and
// usages); a declaration's elements lie in the record's data.
struct VertexElementDescription {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint32_t type = 0;
  uint8_t usage = 0;
  uint8_t usage_index = 0;
  uint8_t reserved[2] = {};
};
static_assert(sizeof(VertexElementDescription) == 12);
// The first words of a shader's microcode (rex/graphics/shader_roles.h).
inline constexpr uint32_t kShaderDescriptionWords = 2;
struct ShaderDescription {
  uint32_t words[kShaderDescriptionWords] = {};
  uint32_t word_count = 0;  // the words the microcode had room for
};

// Render state n (0-96) of the device's handler table.
struct RenderStateSet {
  uint32_t state;
  uint32_t value;
};
// Sampler state n (0-19) of one sampler (0-19).
struct SamplerStateSet {
  uint32_t sampler;
  uint32_t state;
  uint32_t value;
};
struct TextureBind {
  uint32_t sampler;
  uint32_t texture;  // 0: none
  TextureDescription description;
};
struct RenderTargetBind {
  uint32_t slot;     // 0-3
  uint32_t surface;  // 0: none
  SurfaceDescription description;
};
struct DepthStencilBind {
  uint32_t surface;  // 0: none
  SurfaceDescription description;
};
// The elements: `elements` holds element_count VertexElementDescription.
struct DeclarationBind {
  uint32_t declaration;  // 0: none
  uint32_t element_count;
  DataRange elements;
};
struct ShaderBind {
  ShaderStage stage;
  uint32_t shader;  // 0: none
  ShaderDescription description;
};
// Float constant registers first_register .. first_register + count - 1 as
// the draw that follows sees them: count x four host floats in the data.
struct ConstantUpload {
  ShaderStage stage;
  uint32_t first_register;
  uint32_t count;
  DataRange values;
};
struct StreamBind {
  uint32_t stream;
  uint32_t buffer;  // 0: none
  uint32_t offset;
  uint32_t stride;
  BufferDescription description;
};
struct IndexBind {
  uint32_t buffer;  // 16-bit indices; 0: none
  BufferDescription description;
};
struct ViewportSet {
  uint32_t x, y, width, height;
  float min_z, max_z;
};
struct ClipPlaneSet {
  uint32_t index;
  float plane[4];
};
// Vertices start .. start + count - 1 of the bound streams.
struct StreamDraw {
  uint32_t primitive;
  uint32_t start;
  uint32_t count;
};
// index_count 16-bit indices of the bound index buffer from start_index, each
// added to base_vertex.
struct IndexedDraw {
  uint32_t primitive;
  int32_t base_vertex;
  uint32_t start_index;
  uint32_t index_count;
};
// Vertices handed over with the draw: count x stride bytes in guest byte
// order (big-endian fields).
struct ImmediateDraw {
  uint32_t primitive;
  uint32_t count;
  uint32_t stride;
  DataRange vertices;
};
// Clear flags: bits 0-3 colour targets 0-3, 16 depth, 32 stencil. The
// rectangles (x1, y1, x2, y2 as signed 32-bit, in the data) are empty for a
// clear of the whole targets.
struct ClearTargets {
  uint32_t flags;
  uint32_t colour;  // ARGB
  float depth;
  uint32_t stencil;
  uint32_t rect_count;
  DataRange rects;
};
// Copies render target `source_slot` (the surface then bound there) into a
// level and slice (a cube's face) of a texture: the whole surface to the
// level's corner, or with `has_rect` the rectangle `rect` (left, top, right,
// bottom in the surface's pixels, right and bottom excluded) with its top
// left corner at (dest_x, dest_y) of the level.
struct ResolveTarget {
  uint32_t flags;
  uint32_t source_slot;
  uint32_t source_surface;
  uint32_t texture;
  TextureDescription description;
  uint32_t level;
  uint32_t slice;
  bool has_clear_colour;
  float clear_colour[4];
  float depth_clear;
  uint32_t stencil_clear;
  bool has_rect = false;
  int32_t rect[4] = {};
  int32_t dest_x = 0, dest_y = 0;
};
struct ControlPacket {
  uint32_t words[3];
};
// From here on the contents of a resource (buffer, texture, or the texture
// header at that address) may differ from what earlier commands saw; with
// `freed` the resource is gone and its address may name a new one later.
struct ResourceChange {
  uint32_t resource;
  bool freed;
};

using FrameCommand = std::variant<RenderStateSet, SamplerStateSet, TextureBind, RenderTargetBind, DepthStencilBind,
                                  DeclarationBind, ShaderBind, ConstantUpload, StreamBind, IndexBind, ViewportSet,
                                  ClipPlaneSet, StreamDraw, IndexedDraw, ImmediateDraw, ClearTargets, ResolveTarget,
                                  ControlPacket, ResourceChange>;

class FrameRecord {
 public:
  static constexpr std::size_t kMaxCommands = 1u << 20;
  static constexpr std::size_t kMaxDataBytes = 64u << 20;

  explicit FrameRecord(uint64_t frame_number = 0, std::size_t max_commands = kMaxCommands,
                       std::size_t max_data_bytes = kMaxDataBytes)
      : frame_number_(frame_number), max_commands_(max_commands), max_data_bytes_(max_data_bytes) {}

  // Appends a command; false (and counted as dropped) when the record is full.
  bool Add(const FrameCommand& command);
  // Copies bytes into the data; an empty range when they do not fit (the
  // caller then drops its command).
  bool AddData(std::span<const uint8_t> bytes, DataRange& range);
  // Appends a command that carries bytes: the bytes land in the range the
  // `attach` member names. False when either does not fit; nothing is kept then.
  template <typename Command>
  bool AddWithData(Command command, DataRange Command::*attach, std::span<const uint8_t> bytes) {
    if (!HasRoomForCommand() || !AddData(bytes, command.*attach)) {
      ++dropped_;
      return false;
    }
    return Add(command);
  }

  // The bytes of a range of this record; empty when the range does not lie
  // inside the record's data.
  std::span<const uint8_t> Data(DataRange range) const {
    if (range.offset > data_.size() || range.size > data_.size() - range.offset) return {};
    return std::span<const uint8_t>(data_).subspan(range.offset, range.size);
  }
  // Whether a range lies inside the record's data.
  bool HoldsRange(DataRange range) const {
    return range.offset <= data_.size() && range.size <= data_.size() - range.offset;
  }

  uint64_t frame_number() const { return frame_number_; }
  const std::vector<FrameCommand>& commands() const { return commands_; }
  std::size_t dropped() const { return dropped_; }
  std::size_t data_size() const { return data_.size(); }

 private:
  bool HasRoomForCommand() const { return commands_.size() < max_commands_; }

  uint64_t frame_number_;
  std::size_t max_commands_;
  std::size_t max_data_bytes_;
  std::vector<FrameCommand> commands_;
  std::vector<uint8_t> data_;
  std::size_t dropped_ = 0;
};

}  // namespace rex::graphics
