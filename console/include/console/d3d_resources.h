// Resources of the Direct3D stand-in: textures, render-memory surfaces,
// vertex and index buffers, shaders and vertex declarations.
//
// Every resource is a guest record (general heap) that starts with a common
// word (kResourceMarker | type) and a reference count: creation gives 1,
// GetRenderTarget and GetDepthStencilSurface add one, each release drops one,
// and the last release frees the record and its data (physical memory) once
// the frame being recorded has been presented (at once without a device).
// Releasing a dead or unknown resource, binding a released one, an index out
// of range or an access past a buffer is logged ("gpu") and ignored.
//
// A texture is a 40-byte TextureHeader. Queries, locks and the tiling helpers
// read only the header, so they serve headers the game built itself (with
// XgSetTextureHeaderA-D) as well, from any thread. Texture data is linear
// (console/d3d_formats.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rex/byte_order.h"
#include "rex/graphics/gpu_formats.h"

namespace console {

using rex::be;

// Resource types: the low four bits of the common word. GetResourceType
// answers 3, 4 or 5 for textures.
inline constexpr uint32_t kResourceSurface = 1;
inline constexpr uint32_t kResourceTexture = 3;
inline constexpr uint32_t kResourceVolumeTexture = 4;
inline constexpr uint32_t kResourceCubeTexture = 5;
inline constexpr uint32_t kResourceVertexBuffer = 6;
inline constexpr uint32_t kResourceIndexBuffer = 7;
inline constexpr uint32_t kResourceVertexShader = 8;
inline constexpr uint32_t kResourcePixelShader = 9;
inline constexpr uint32_t kResourceVertexDeclaration = 10;
inline constexpr uint32_t kResourceDevice = 15;
inline constexpr uint32_t kResourceTypeMask = 0x0F;
// The high byte of every common word of ours, so that a stray word is not
// taken for a resource.
inline constexpr uint32_t kResourceMarker = 0xD3000000;
inline constexpr uint32_t kResourceMarkerMask = 0xFF000000;

// Results of the calls that report one.
inline constexpr int32_t kD3DOk = 0;
inline constexpr int32_t kD3DErrorInvalidCall = int32_t(0x8876086C);
inline constexpr int32_t kD3DErrorOutOfMemory = int32_t(0x8007000E);

struct TextureHeader {
  be<uint32_t> Common;          // kResourceMarker | 3, 4 or 5
  be<uint32_t> ReferenceCount;  // 0 in a header the game built
  be<uint32_t> Format;          // format word
  be<uint32_t> BaseAddress;     // texel data; 0 until XgSetTextureHeaderD
  be<uint32_t> Width;
  be<uint32_t> Height;
  be<uint32_t> Depth;           // slices of a volume; 6 for a cube; 1 for 2D
  be<uint32_t> Levels;
  be<uint32_t> Usage;
  be<uint32_t> DataSize;        // bytes of texel data at BaseAddress
};
static_assert(sizeof(TextureHeader) == 40);
static_assert(offsetof(TextureHeader, BaseAddress) == 12);
static_assert(offsetof(TextureHeader, DataSize) == 36);

// A surface in render memory (which has no guest address).
struct SurfaceRecord {
  be<uint32_t> Common;
  be<uint32_t> ReferenceCount;
  be<uint32_t> Format;
  be<uint32_t> Width;
  be<uint32_t> Height;
  be<uint32_t> MultisampleType;
  be<uint32_t> TileBase;   // first 5120-byte tile of render memory
  be<uint32_t> TileCount;  // as RenderMemoryTiles counts them
};
static_assert(sizeof(SurfaceRecord) == 32);

struct BufferRecord {
  be<uint32_t> Common;  // vertex or index buffer (16-bit indices)
  be<uint32_t> ReferenceCount;
  be<uint32_t> Length;
  be<uint32_t> Usage;
  be<uint32_t> Pool;
  be<uint32_t> DataAddress;  // physical memory
  be<uint32_t> LockCount;
  be<uint32_t> Reserved;
};
static_assert(sizeof(BufferRecord) == 32);

// Shader microcode is opaque: the record keeps its address.
struct ShaderRecord {
  be<uint32_t> Common;
  be<uint32_t> ReferenceCount;
  be<uint32_t> Microcode;
  be<uint32_t> Reserved;
};
static_assert(sizeof(ShaderRecord) == 16);

// One element of a vertex declaration's element list; the list ends with an
// element of stream 255 (type 0xFFFFFFFF).
struct VertexElement {
  be<uint16_t> Stream;
  be<uint16_t> Offset;
  be<uint32_t> Type;
  uint8_t Method;
  uint8_t Usage;
  uint8_t UsageIndex;
  uint8_t Reserved;
};
static_assert(sizeof(VertexElement) == 12);
inline constexpr uint16_t kVertexElementEndStream = 255;
inline constexpr uint32_t kVertexElementEndType = 0xFFFFFFFF;
inline constexpr uint32_t kMaxVertexElements = 64;  // before the end element

// Element types (VertexElement::Type) and usages (VertexElement::Usage):
// the graphics processor's (rex/graphics/gpu_formats.h).
using rex::graphics::VertexElementType;
using rex::graphics::kElementFloat1;
using rex::graphics::kElementFloat2;
using rex::graphics::kElementFloat3;
using rex::graphics::kElementFloat4;
using rex::graphics::kElementColour;
using rex::graphics::kElementUByte4;
using rex::graphics::kElementHalf2;
using rex::graphics::kElementNormal101010;
using rex::graphics::kUsagePosition;
using rex::graphics::kUsageBlendWeight;
using rex::graphics::kUsageBlendIndices;
using rex::graphics::kUsageNormal;
using rex::graphics::kUsageTexCoord;
using rex::graphics::kUsageTangent;
using rex::graphics::kUsageBinormal;
using rex::graphics::kUsageColour;

// A declaration: its elements (copied, without the end element) follow the
// 16-byte head.
struct DeclarationRecord {
  be<uint32_t> Common;
  be<uint32_t> ReferenceCount;
  be<uint32_t> ElementCount;
  be<uint32_t> Reserved;
};
static_assert(sizeof(DeclarationRecord) == 16);

// Level and surface descriptions written by the queries.
struct SurfaceDescription {
  be<uint32_t> Format;
  be<uint32_t> Type;
  be<uint32_t> Usage;
  be<uint32_t> Pool;
  be<uint32_t> MultisampleType;
  be<uint32_t> MultisampleQuality;
  be<uint32_t> Width;
  be<uint32_t> Height;
};
static_assert(sizeof(SurfaceDescription) == 32);
static_assert(offsetof(SurfaceDescription, Width) == 24 && offsetof(SurfaceDescription, Height) == 28);

struct VolumeDescription {
  be<uint32_t> Format;
  be<uint32_t> Type;
  be<uint32_t> Usage;
  be<uint32_t> Pool;
  be<uint32_t> Width;
  be<uint32_t> Height;
  be<uint32_t> Depth;
};
static_assert(sizeof(VolumeDescription) == 28);
static_assert(offsetof(VolumeDescription, Width) == 16 && offsetof(VolumeDescription, Height) == 20);

// What a lock hands back.
struct LockedRect {
  be<uint32_t> Pitch;    // bytes per row (of blocks)
  be<uint32_t> Address;  // first byte of the locked rectangle
};
static_assert(sizeof(LockedRect) == 8);

// A rectangle argument: left, top, right, bottom (exclusive), in texels.
struct GuestRect {
  be<int32_t> Left;
  be<int32_t> Top;
  be<int32_t> Right;
  be<int32_t> Bottom;
};
static_assert(sizeof(GuestRect) == 16);

// --- Creation --------------------------------------------------------------

// A texture: type 3 (2D), 4 (volume: `depth` slices) or 5 (cube: `width` is
// the edge, `depth` is ignored); levels 0 makes a full chain. Returns the
// texture, or 0 (logged) for sizes outside the device limits, an unknown
// format or no memory. `pool` is accepted as given.
uint32_t CreateTexture(uint32_t device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                       uint32_t usage, uint32_t format, uint32_t pool, uint32_t type);
// A 2D texture fitted to the device limits (size clamped to 1-8192, levels
// to the chain), stored into word 0 of `entry` (0 when none is made).
int32_t CreateCheckedTexture(uint32_t device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, uint32_t entry);
// A render-memory surface; `parameters` holds {tile base, 0, 0} (0: tile
// base 0). Returns the surface or 0.
uint32_t CreateSurface(uint32_t device, uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                       uint32_t parameters);
// Render-memory tiles of a surface: bytes per pixel 8 when the layout bits of
// the format are 21, 32 or 37, else 4; the height doubled when multisampled,
// the width too for type 2; (width + 79) / 80 tiles across, the height
// rounded up to 16 rows; 5120 bytes a tile.
uint32_t RenderMemoryTiles(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample);

// Buffers in physical memory (zeroed); 0 when `length` is 0 or too large.
uint32_t CreateVertexBuffer(uint32_t device, uint32_t length, uint32_t usage, uint32_t pool);
inline uint32_t CreateDeviceBuffer(uint32_t device, uint32_t length, uint32_t usage, uint32_t pool) {
  return CreateVertexBuffer(device, length, usage, pool);
}
uint32_t CreateIndexBuffer(uint32_t device, uint32_t length, uint32_t usage, uint32_t pool);
inline uint32_t CreateBufferB(uint32_t device, uint32_t length, uint32_t usage, uint32_t pool) {
  return CreateIndexBuffer(device, length, usage, pool);
}
// The address of `size` bytes (0: to the end) of a buffer from `offset`; 0
// for a range past the buffer. A lock marks the buffer's contents changed in
// the frame being recorded. Unlock only counts down.
uint32_t LockBuffer(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags);
void UnlockBuffer(uint32_t buffer);
inline uint32_t LockIndexBuffer(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags) {
  return LockBuffer(buffer, offset, size, flags);
}
inline void UnlockIndexBuffer(uint32_t buffer) { UnlockBuffer(buffer); }
inline uint32_t LockBufferB(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags) {
  return LockBuffer(buffer, offset, size, flags);
}
inline void UnlockBufferB(uint32_t buffer) { UnlockBuffer(buffer); }

// Shaders from microcode (not read); 0 for microcode 0.
uint32_t CreatePixelShader(uint32_t microcode);
uint32_t CreateVertexShader(uint32_t microcode);
// A declaration from an element list ended by stream 255; 0 (logged) when
// no end comes within kMaxVertexElements elements.
uint32_t CreateVertexDeclaration(uint32_t elements);

// --- Release ---------------------------------------------------------------

// Each drops one reference and returns the count left (0 when freed or when
// the call was ignored). ReleaseResource takes textures, surfaces and
// buffers; the others their own kind.
uint32_t ReleaseResource(uint32_t resource);
uint32_t ReleasePixelShader(uint32_t shader);
uint32_t ReleaseVertexShader(uint32_t shader);
uint32_t ReleaseVertexDeclaration(uint32_t declaration);

// --- Queries and locks -----------------------------------------------------

// The resource type of a texture header or record of ours (3, 4, 5 for
// textures); 0 for anything else.
uint32_t GetResourceType(uint32_t resource);
inline uint32_t ReleaseResourceSync(uint32_t resource) { return GetResourceType(resource); }

// Level descriptions of 2D and cube textures (`out` a SurfaceDescription)
// and of volume textures (a VolumeDescription). A bad texture or level
// zeroes `out` and gives kD3DErrorInvalidCall.
int32_t GetTextureLevelDesc(uint32_t texture, uint32_t level, uint32_t out);
int32_t GetVolumeLevelDesc(uint32_t texture, uint32_t level, uint32_t out);
// A surface's description (a SurfaceDescription).
int32_t GetSurfaceDesc(uint32_t surface, uint32_t out);
inline int32_t GetSurfaceLevel(uint32_t surface, uint32_t out) { return GetSurfaceDesc(surface, out); }
inline int32_t GetLevelDescNoFlags(uint32_t texture, uint32_t level, uint32_t out) {
  return GetTextureLevelDesc(texture, level, out);
}
inline int32_t GetLevelDesc(uint32_t texture, uint32_t level, uint32_t out) {
  return GetVolumeLevelDesc(texture, level, out);
}

// The lock flag of a lock that only reads.
inline constexpr uint32_t kLockReadOnly = 0x10;

// Locks a level of a 2D or volume texture (face 0) or of one cube face:
// `out` (a LockedRect) receives the row pitch and the address of the
// rectangle's first byte (the level's first byte without a rectangle). A
// bad texture, face, level or rectangle gives {0, 0} and kD3DErrorInvalidCall.
// Nothing needs unlocking. A lock without kLockReadOnly marks the texture's
// contents changed in the frame being recorded.
int32_t LockTextureRect(uint32_t texture, uint32_t level, uint32_t out, uint32_t rect, uint32_t flags);
int32_t LockCubeFaceRect(uint32_t texture, uint32_t face, uint32_t level, uint32_t out, uint32_t rect,
                         uint32_t flags);
inline int32_t LockTextureLevel(uint32_t texture, uint32_t level, uint32_t out, uint32_t rect, uint32_t flags) {
  return LockTextureRect(texture, level, out, rect, flags);
}
inline int32_t LockTextureLevelA(uint32_t texture, uint32_t level, uint32_t out, uint32_t rect, uint32_t flags) {
  return LockTextureRect(texture, level, out, rect, flags);
}
inline int32_t LockTextureLevelB(uint32_t texture, uint32_t face, uint32_t level, uint32_t out, uint32_t rect,
                                 uint32_t flags) {
  return LockCubeFaceRect(texture, face, level, out, rect, flags);
}
// Flushes the processor's cache over a range: nothing to do here.
void InvalidateResourceRange(uint32_t address, uint32_t size);

// --- Leak audit ------------------------------------------------------------

struct LiveResource {
  uint32_t address;
  uint32_t type;            // kResource...
  uint64_t size;            // bytes of its data (tiles x 5120 for a surface)
  uint64_t creation_order;  // 1 for the first resource of the process
};
// The live resources in creation order.
std::vector<LiveResource> LiveResources();
// What the last ReleaseDevice found alive (also logged there).
std::vector<LiveResource> LastLeakAudit();
// "texture", "cube texture", "vertex buffer" ...
const char* ResourceTypeName(uint32_t type);

}  // namespace console
