// The resource registry, resource creation and release, queries and locks.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/logger.h>

#include "console/d3d_extension.h"
#include "console/heap.h"
#include "d3d_internal.h"
#include "rex/logging.h"
#include "rex/memory/guest_heap.h"

namespace console {
namespace d3d {
namespace {

// The host's own account of one live resource, kept apart from the record in guest memory that the
// game can see and overwrite. NewResource adds an entry, AddReference and DropReference change its
// count, and the last drop removes it, so whether an address is a resource is decided here and not
// by what its memory holds.
struct ResourceEntry {
  uint32_t type;
  // The count that decides when the resource is freed. The word at offset 4 of the guest record is
  // only a copy, written after a change and never read back by AddReference or DropReference.
  uint32_t references;
  uint64_t order;
  // For textures and buffers the bytes of the data block, for surfaces the bytes of their render
  // memory tiles, for vertex declarations the bytes of the record itself, and 0 for shaders.
  uint64_t size;
  // Guest address of the data block, or 0 for kinds that have none. The last DropReference hands
  // it to FreeAfterFrame together with the record.
  uint32_t data;
};

// Every address is in `live`, in `released` or in neither, never in both: each move between the
// two sets happens under `mutex`. The mutex is not recursive, so code that holds it must not call
// LookUpResource or another function here that locks it.
struct Registry {
  std::mutex mutex;
  std::unordered_map<uint32_t, ResourceEntry> live;
  // Addresses whose last reference was dropped. They let a late use be reported as such instead of
  // as an unknown address, and they leave the set when NewResource gets the same address again or
  // ForgetReleased is called.
  std::unordered_set<uint32_t> released;
  uint64_t next_order = 1;
};

// Created on first use and never destroyed, so calls made while other static objects are torn down
// at exit still find a working registry.
Registry& Resources() {
  static auto* registry = new Registry;
  return *registry;
}

// Texel data blocks larger than this are refused outright.
constexpr uint64_t kMaxResourceData = 256u << 20;

}  // namespace

spdlog::logger* Log() { return rex::GetLogger("gpu"); }

// Returns the guest address of a zeroed block, or 0 for a size of 0, a size over the limit or a
// failed allocation. The limit is tested on the 64-bit size first, so the narrowing to 32 bits
// below cannot cut anything off.
uint32_t AllocateResourceData(uint64_t size) {
  if (size == 0 || size > kMaxResourceData) return 0;
  const uint32_t address = console::XPhysicalAlloc(uint32_t(size), 0xFFFFFFFF, 0, 0x404);
  if (address != 0) std::memset(rex::GuestToHost(address), 0, size);
  return address;
}

// Creates a record with one reference and registers it; `bytes` must cover at least the two
// leading words written here. When it returns 0 the caller still owns `data` and has to free it,
// as NewResourceWithData does.
uint32_t NewResource(uint32_t type, uint32_t bytes, uint64_t data_size, uint32_t data) {
  const uint32_t record = console::malloc(bytes);
  if (record == 0) return 0;
  std::memset(rex::GuestToHost(record), 0, bytes);
  rex::Store<uint32_t>(record, kResourceMarker | type);
  rex::Store<uint32_t>(record + 4, 1);
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  // The allocator may hand out an address that an earlier resource had. Without this erase the new
  // resource would be in both sets, and ReadTexture, which tests `released` first, would refuse
  // it.
  registry.released.erase(record);
  registry.live[record] = ResourceEntry{type, 1, registry.next_order++, data_size, data};
  return record;
}

// Fills `info`, which may be null, only when the result is kLive; for the other two states it is
// left as it was. The answer is a snapshot, since the lock is gone when the function returns.
ResourceState LookUpResource(uint32_t address, ResourceInfo* info) {
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  if (auto it = registry.live.find(address); it != registry.live.end()) {
    if (info) *info = {it->second.type, it->second.size, it->second.data};
    return ResourceState::kLive;
  }
  return registry.released.count(address) ? ResourceState::kReleased : ResourceState::kUnknown;
}

// Works for any kind of live resource. An address that is released or unknown is logged and left
// untouched, so a count is never written into memory that is not a record.
bool AddReference(uint32_t address, const char* operation) {
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  auto it = registry.live.find(address);
  if (it == registry.live.end()) {
    Log()->error("{}: {:08X} is not a live resource", operation, address);
    return false;
  }
  rex::Store<uint32_t>(address + 4, ++it->second.references);
  return true;
}

// Drops the bookkeeping only: no guest memory is freed here, and no record is changed. Afterwards
// every earlier address looks up as kUnknown, and creation order starts again at 1.
void ForgetAllResources() {
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  registry.live.clear();
  registry.released.clear();
  registry.next_order = 1;
}

// Turns a released address back into an unknown one, so ReadTexture will again read a header that
// is found there.
void ForgetReleased(uint32_t address) {
  Registry& registry = Resources();
  std::lock_guard lock(registry.mutex);
  registry.released.erase(address);
}

// Returns the references left, and 0 as well for a null, released, unknown or wrongly typed
// address, so 0 alone does not show that something was freed. `type_mask` has one TypeBit for each
// kind the calling release function accepts.
uint32_t DropReference(uint32_t address, uint32_t type_mask, const char* operation) {
  if (address == 0) return 0;
  Registry& registry = Resources();
  ResourceEntry freed{};
  {
    std::lock_guard lock(registry.mutex);
    auto it = registry.live.find(address);
    if (it == registry.live.end()) {
      Log()->error("{}: {:08X} is {}; ignored", operation, address,
                   registry.released.count(address) ? "released already" : "not a resource");
      return 0;
    }
    if ((TypeBit(it->second.type) & type_mask) == 0) {
      Log()->error("{}: {:08X} is a {}; ignored", operation, address, ResourceTypeName(it->second.type));
      return 0;
    }
    // With a count of 2 the first drop stores and returns 1; the next one reaches 0 and falls
    // through to the release below.
    if (--it->second.references != 0) {
      rex::Store<uint32_t>(address + 4, it->second.references);
      return it->second.references;
    }
    // The entry is copied before the erase, which invalidates `it`, because the data address is
    // still needed at the end. Erasing and inserting under one lock means no other thread can find
    // the address in neither set.
    freed = it->second;
    registry.live.erase(it);
    registry.released.insert(address);
  }
  // From here on the registry's mutex is free again, which matters because it would deadlock if
  // one of these calls looked a resource up while it was held.
  UnbindEverywhere(address);
  RecordResourceChange(address, true);
  // The record reads as nothing from now on, whatever holds its address;
  // its memory returns once the frames that may name it are handed over.
  rex::Store<uint32_t>(address, 0);
  rex::Store<uint32_t>(address + 4, 0);
  FreeAfterFrame(address, freed.data);
  return 0;
}

// Tells whether an address may be bound. 0 passes, since it means that nothing is bound; a live
// resource has to be of a kind in `type_mask`. With `game_headers` set, an address the registry
// does not know is accepted if ReadTexture finds a valid texture header there.
bool CheckBindable(uint32_t address, uint32_t type_mask, bool game_headers, const char* operation) {
  if (address == 0) return true;
  ResourceInfo info;
  switch (LookUpResource(address, &info)) {
    case ResourceState::kLive:
      if (TypeBit(info.type) & type_mask) return true;
      Log()->error("{}: {:08X} is a {}; ignored", operation, address, ResourceTypeName(info.type));
      return false;
    case ResourceState::kReleased:
      Log()->error("{}: {:08X} was released; ignored", operation, address);
      return false;
    case ResourceState::kUnknown:
      break;
  }
  if (game_headers) {
    TextureView view;
    return ReadTexture(address, view, false, operation);
  }
  Log()->error("{}: {:08X} is not a resource; ignored", operation, address);
  return false;
}

// Validates a texture header and copies it into `view`, both for registered textures and for
// headers at addresses the registry does not know. `view` is partly filled before the checks run,
// so use it only when the result is true. `need_data` also demands a data block that holds all
// levels.
bool ReadTexture(uint32_t texture, TextureView& view, bool need_data, const char* operation) {
  if (texture == 0 || !GuestRangeFits(texture, sizeof(TextureHeader))) {
    Log()->error("{}: no texture at {:08X}", operation, texture);
    return false;
  }
  // The header is copied under the registry's lock: a release on another
  // thread clears the record only after marking it released under that lock.
  TextureHeader header;
  {
    Registry& registry = Resources();
    std::lock_guard lock(registry.mutex);
    if (registry.released.count(texture) != 0) {
      Log()->error("{}: texture {:08X} was released", operation, texture);
      return false;
    }
    std::memcpy(&header, rex::GuestRef<TextureHeader>(texture).get(), sizeof(header));
  }
  // All checks below work on the local copy, so a game thread that rewrites the header meanwhile
  // cannot change a value between its check and its use.
  const uint32_t common = header.Common;
  view.address = texture;
  view.type = common & kResourceTypeMask;
  view.format = header.Format;
  view.usage = header.Usage;
  view.base = header.BaseAddress;
  view.data_size = header.DataSize;
  const char* reason = nullptr;
  if ((common & kResourceMarkerMask) != kResourceMarker) {
    reason = "it is not a texture header";
  } else if (!MakeTextureShape(view.type, header.Width, header.Height, header.Depth, header.Levels, view.format,
                               view.shape, reason)) {
  } else if (header.Levels == 0 || (view.type == kResourceCubeTexture && header.Depth != 6)) {
    reason = "the header is damaged";
  } else if (need_data && view.base == 0) {
    reason = "it has no data address";
  } else if (need_data && (view.data_size < TextureDataSize(view.shape) || !GuestRangeFits(view.base, view.data_size))) {
    reason = "its data size does not hold its levels";
  }
  if (reason) {
    Log()->error("{}: texture {:08X}: {}", operation, texture, reason);
    return false;
  }
  return true;
}

// The size and format are always passed on, but the data address and size only when the block
// holds every level and lies in guest memory. Otherwise those two fields keep their defaults.
rex::graphics::TextureDescription DescribeTexture(const TextureView& view) {
  rex::graphics::TextureDescription description;
  description.type = view.type;
  description.format = view.format;
  description.width = view.shape.width;
  description.height = view.shape.height;
  description.depth = view.shape.depth;
  description.faces = view.shape.faces;
  description.levels = view.shape.levels;
  if (view.base != 0 && view.data_size >= TextureDataSize(view.shape) && GuestRangeFits(view.base, view.data_size)) {
    description.data = view.base;
    description.data_size = view.data_size;
  }
  return description;
}

// Reads without `need_data`, so a texture whose data is missing still yields its shape. Texture 0
// gives an empty description without a log line, while a bad header is logged under the name
// SetTexture.
rex::graphics::TextureDescription DescribeBoundTexture(uint32_t texture) {
  TextureView view;
  if (texture == 0 || !ReadTexture(texture, view, false, "SetTexture")) return {};
  return DescribeTexture(view);
}

rex::graphics::SurfaceDescription DescribeSurface(uint32_t surface) {
  if (surface == 0 || LookUpResource(surface) != ResourceState::kLive) return {};
  const auto& record = *rex::GuestRef<SurfaceRecord>(surface);
  return {record.Width, record.Height, record.Format, record.MultisampleType};
}

// The address and size come from the registry and not from the guest record, so changes the game
// makes to the record do not move the range. The cast keeps the full size, as a resource with data
// never exceeds kMaxResourceData.
rex::graphics::BufferDescription DescribeBuffer(uint32_t buffer) {
  ResourceInfo info;
  if (buffer == 0 || LookUpResource(buffer, &info) != ResourceState::kLive || info.data == 0) return {};
  return {info.data, uint32_t(info.size)};
}

// Writes the marker and count again over those NewResource stored, so `references` must agree with
// the registry's count for a registered texture; MakeTexture passes 1.
void WriteTextureHeader(uint32_t header, uint32_t type, uint32_t format, uint32_t usage, const TextureShape& shape,
                        uint32_t base, uint32_t data_size, uint32_t references) {
  auto& h = *rex::GuestRef<TextureHeader>(header);
  h.Common = kResourceMarker | type;
  h.ReferenceCount = references;
  h.Format = format;
  h.BaseAddress = base;
  h.Width = shape.width;
  h.Height = shape.height;
  // ReadTexture refuses a cube texture whose header depth is not 6, so this value and that check
  // belong together.
  h.Depth = type == kResourceCubeTexture ? 6 : shape.depth;
  h.Levels = shape.levels;
  h.Usage = usage;
  h.DataSize = data_size;
}

}  // namespace d3d

using d3d::Log;

namespace {

// A resource record with `size` bytes of zeroed data (its address in
// `data`); 0 (logged) when either cannot be had.
uint32_t NewResourceWithData(uint32_t type, uint32_t record_bytes, uint64_t size, uint32_t& data,
                             const char* operation) {
  data = d3d::AllocateResourceData(size);
  if (data == 0) {
    Log()->error("{}: no memory for {} bytes of data", operation, size);
    return 0;
  }
  const uint32_t record = d3d::NewResource(type, record_bytes, size, data);
  if (record == 0) {
    // No registry entry refers to the block yet, so nothing else would ever free it.
    console::XPhysicalFree(data);
    Log()->error("{}: no memory for the record", operation);
  }
  return record;
}

// A texture of a checked shape.
uint32_t MakeTexture(uint32_t type, uint32_t format, uint32_t usage, const TextureShape& shape,
                     const char* operation) {
  const uint64_t size = TextureDataSize(shape);
  uint32_t data = 0;
  const uint32_t texture = NewResourceWithData(type, sizeof(TextureHeader), size, data, operation);
  // The cast is exact: a size beyond kMaxResourceData has already failed in AllocateResourceData,
  // leaving `texture` 0.
  if (texture != 0) d3d::WriteTextureHeader(texture, type, format, usage, shape, data, uint32_t(size), 1);
  return texture;
}

// A length of 0 fails, because AllocateResourceData refuses it. The lock count needs no line here,
// since NewResource zeroes the whole record.
uint32_t MakeBuffer(uint32_t type, uint32_t length, uint32_t usage, uint32_t pool, const char* operation) {
  uint32_t data = 0;
  const uint32_t buffer = NewResourceWithData(type, sizeof(BufferRecord), length, data, operation);
  if (buffer == 0) return 0;
  auto& record = *rex::GuestRef<BufferRecord>(buffer);
  record.Length = length;
  record.Usage = usage;
  record.Pool = pool;
  record.DataAddress = data;
  return buffer;
}

// The record stores the address of the microcode and not a copy of it. The registry entry has size
// 0 and data 0, so releasing the shader does not free the microcode.
uint32_t MakeShader(uint32_t type, uint32_t microcode, const char* operation) {
  if (microcode == 0) {
    Log()->error("{}: no microcode", operation);
    return 0;
  }
  const uint32_t shader = d3d::NewResource(type, sizeof(ShaderRecord), 0, 0);
  if (shader != 0) rex::GuestRef<ShaderRecord>(shader)->Microcode = microcode;
  return shader;
}

// Fills `info` and returns true only for a live vertex or index buffer. The type is read after the
// kLive test because LookUpResource leaves `info` alone otherwise.
bool FindBuffer(uint32_t buffer, d3d::ResourceInfo& info, const char* operation) {
  if (d3d::LookUpResource(buffer, &info) == d3d::ResourceState::kLive &&
      (info.type == kResourceVertexBuffer || info.type == kResourceIndexBuffer)) {
    return true;
  }
  Log()->error("{}: {:08X} is not a live buffer", operation, buffer);
  return false;
}

}  // namespace

// Returns the guest address of the new header, or 0 after logging why. The shape is checked before
// anything is allocated, so a refused size or format leaves nothing to clean up.
uint32_t CreateTexture(uint32_t device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                       uint32_t usage, uint32_t format, uint32_t pool, uint32_t type) {
  TextureShape shape;
  const char* reason = nullptr;
  if (!MakeTextureShape(type, width, height, depth, levels, format, shape, reason)) {
    Log()->error("CreateTexture ({} x {} x {}, {} levels, format {:08X}, type {}): {}", width, height, depth, levels,
                 format, type, reason);
    return 0;
  }
  return MakeTexture(type, format, usage, shape, "CreateTexture");
}

// Adjusts the request where CreateTexture would judge it as given: a width of 0 becomes 1, an edge
// that is too large becomes kMaxTextureEdge, and the level count is cut to the full mip chain. The
// chain is computed from the clamped edges, so the clamps have to come first.
int32_t CreateCheckedTexture(uint32_t device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, uint32_t entry) {
  width = std::clamp<uint32_t>(width, 1, kMaxTextureEdge);
  height = std::clamp<uint32_t>(height, 1, kMaxTextureEdge);
  levels = std::min(levels, FullMipChainLevels(width, height));
  const uint32_t texture = CreateTexture(device, width, height, 1, levels, usage, format, pool, kResourceTexture);
  // Written on failure too, so the caller's slot then holds 0 and not an old address.
  if (entry != 0) rex::Store<uint32_t>(entry, texture);
  return texture != 0 ? kD3DOk : kD3DErrorInvalidCall;
}

// Counts 5120-byte tiles, each 80 x 16 samples of 4 bytes. For 1280 x 720 at 4 bytes without
// multisampling that is 16 tiles across and 720 rows, so 16 * 720 * 80 * 4 / 5120 = 720 tiles.
// With multisample 2 both edges double and the result is 2880.
uint32_t RenderMemoryTiles(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample) {
  const uint32_t layout = format & kFormatLayoutMask;
  const uint32_t bytes_per_pixel = layout == 21 || layout == 32 || layout == 37 ? 8 : 4;
  if (multisample > 0) height *= 2;
  if (multisample == 2) width *= 2;
  const uint32_t tiles_across = (width + 79) / 80;
  // Rounds up to whole tiles of 16 rows: 720 stays 720, and 721 becomes 736.
  const uint32_t rows = (height + 15) & 0x0FFFFFF0;
  return tiles_across * rows * 80 * bytes_per_pixel / 5120;
}

uint32_t CreateSurface(uint32_t device, uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                       uint32_t parameters) {
  // RenderMemoryTiles tells only the multisample values 0, 1 and 2 apart, so larger ones are
  // refused here, as are edges that are zero or too long.
  if (width == 0 || height == 0 || width > kMaxTextureEdge || height > kMaxTextureEdge || multisample > 2) {
    Log()->error("CreateSurface: {} x {} (multisample {}) is outside the device limits", width, height, multisample);
    return 0;
  }
  const uint32_t tiles = RenderMemoryTiles(width, height, format, multisample);
  // A surface has no data block, hence data 0; the size is kept for LiveResources. A plain 1280 x
  // 720 surface at 4 bytes per pixel counts as 720 * 5120 = 3,686,400 bytes.
  const uint32_t surface = d3d::NewResource(kResourceSurface, sizeof(SurfaceRecord), uint64_t{tiles} * 5120, 0);
  if (surface == 0) {
    Log()->error("CreateSurface: no memory for the surface record");
    return 0;
  }
  auto& record = *rex::GuestRef<SurfaceRecord>(surface);
  record.Format = format;
  record.Width = width;
  record.Height = height;
  record.MultisampleType = multisample;
  // The first word of the optional parameter block gives the tile base; without a block it is 0.
  record.TileBase = parameters != 0 ? rex::Load<uint32_t>(parameters) : 0;
  record.TileCount = tiles;
  return surface;
}

uint32_t CreateVertexBuffer(uint32_t device, uint32_t length, uint32_t usage, uint32_t pool) {
  return MakeBuffer(kResourceVertexBuffer, length, usage, pool, "CreateVertexBuffer");
}

uint32_t CreateIndexBuffer(uint32_t device, uint32_t length, uint32_t usage, uint32_t pool) {
  return MakeBuffer(kResourceIndexBuffer, length, usage, pool, "CreateIndexBuffer");
}

// Returns the guest address of the byte at `offset`, or 0 when the buffer or range is refused. A
// size of 0 asks for no particular length and passes for any offset up to the end.
uint32_t LockBuffer(uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags) {
  d3d::ResourceInfo info;
  if (!FindBuffer(buffer, info, "LockBuffer")) return 0;
  // The offset is tested first so that the subtraction cannot wrap. In a buffer of 1000 bytes,
  // offset 900 with size 200 fails because only 100 bytes are left.
  if (offset > info.size || (size != 0 && size > info.size - offset)) {
    Log()->error("LockBuffer: {} bytes at {} pass the end of buffer {:08X} ({} bytes)", size, offset, buffer,
                 info.size);
    return 0;
  }
  auto& record = *rex::GuestRef<BufferRecord>(buffer);
  record.LockCount = record.LockCount + 1;
  // The change is recorded at the lock, and UnlockBuffer records nothing.
  d3d::RecordResourceChange(buffer, false);
  return info.data + offset;
}

void UnlockBuffer(uint32_t buffer) {
  d3d::ResourceInfo info;
  if (!FindBuffer(buffer, info, "UnlockBuffer")) return;
  auto& record = *rex::GuestRef<BufferRecord>(buffer);
  // An unlock without a matching lock leaves the count at 0 instead of wrapping it to the largest
  // value.
  if (record.LockCount != 0) record.LockCount = record.LockCount - 1;
}

uint32_t CreatePixelShader(uint32_t microcode) {
  return MakeShader(kResourcePixelShader, microcode, "CreatePixelShader");
}

uint32_t CreateVertexShader(uint32_t microcode) {
  return MakeShader(kResourceVertexShader, microcode, "CreateVertexShader");
}

// Counts the elements up to the end marker, then stores the count and a copy of the elements
// behind the record. The caller's array is not referred to afterwards.
uint32_t CreateVertexDeclaration(uint32_t elements) {
  uint32_t count = 0;
  // The `<=` lets the loop look one element past the limit, so exactly kMaxVertexElements elements
  // followed by the end marker are accepted. If that extra element is no end marker, the count
  // passes the limit and the declaration is refused.
  while (elements != 0 && count <= kMaxVertexElements &&
         rex::GuestRef<VertexElement>(elements)[count].Stream != kVertexElementEndStream) {
    ++count;
  }
  if (elements == 0 || count > kMaxVertexElements) {
    Log()->error("CreateVertexDeclaration: no end element within {} elements at {:08X}", kMaxVertexElements,
                 elements);
    return 0;
  }
  const uint32_t bytes = sizeof(DeclarationRecord) + count * sizeof(VertexElement);
  const uint32_t declaration = d3d::NewResource(kResourceVertexDeclaration, bytes, bytes, 0);
  if (declaration == 0) return 0;
  rex::GuestRef<DeclarationRecord>(declaration)->ElementCount = count;
  std::memcpy(rex::GuestToHost(declaration + sizeof(DeclarationRecord)), rex::GuestToHost(elements),
              count * sizeof(VertexElement));
  return declaration;
}

// Accepts textures, surfaces and buffers. Shaders and declarations have their own release
// functions, and one passed here is logged and keeps its count.
uint32_t ReleaseResource(uint32_t resource) {
  return d3d::DropReference(resource,
                            d3d::kTextureTypes | d3d::TypeBit(kResourceSurface) |
                                d3d::TypeBit(kResourceVertexBuffer) | d3d::TypeBit(kResourceIndexBuffer),
                            "ReleaseResource");
}

uint32_t ReleasePixelShader(uint32_t shader) {
  return d3d::DropReference(shader, d3d::TypeBit(kResourcePixelShader), "ReleasePixelShader");
}

uint32_t ReleaseVertexShader(uint32_t shader) {
  return d3d::DropReference(shader, d3d::TypeBit(kResourceVertexShader), "ReleaseVertexShader");
}

uint32_t ReleaseVertexDeclaration(uint32_t declaration) {
  return d3d::DropReference(declaration, d3d::TypeBit(kResourceVertexDeclaration), "ReleaseVertexDeclaration");
}

// Answers from the registry for live resources, and from the header for textures at unknown
// addresses. Released addresses and everything else give 0. The marker is tested before
// ReadTexture is called so that memory without a header gives 0 without an error in the log.
uint32_t GetResourceType(uint32_t resource) {
  d3d::ResourceInfo info;
  if (d3d::LookUpResource(resource, &info) == d3d::ResourceState::kLive) return info.type;
  d3d::TextureView view;
  if (resource != 0 && d3d::LookUpResource(resource) == d3d::ResourceState::kUnknown &&
      (rex::Load<uint32_t>(resource) & kResourceMarkerMask) == kResourceMarker &&
      d3d::ReadTexture(resource, view, false, "GetResourceType")) {
    return view.type;
  }
  return 0;
}

namespace {

// A texture and one of its levels for the descriptions and locks.
bool ReadTextureLevel(uint32_t texture, uint32_t level, bool need_data, d3d::TextureView& view, const char* operation) {
  if (!d3d::ReadTexture(texture, view, need_data, operation)) return false;
  if (level >= view.shape.levels) {
    Log()->error("{}: texture {:08X} has no level {}", operation, texture, level);
    return false;
  }
  return true;
}

// Clears the whole description before filling it, so fields without a parameter here read as zero.
void FillSurfaceDescription(uint32_t out, uint32_t format, uint32_t type, uint32_t usage, uint32_t multisample,
                            uint32_t width, uint32_t height) {
  auto& desc = *rex::GuestRef<SurfaceDescription>(out);
  desc = {};
  desc.Format = format;
  desc.Type = type;
  desc.Usage = usage;
  desc.MultisampleType = multisample;
  desc.Width = width;
  desc.Height = height;
}

// A read-only lock of a texture a resolve wrote reads what was drawn into
// it: the frame recorded so far is drawn and the level's texels are stored
// at their tiled places in the level (TiledBlockIndex), as bytes A R G B;
// places past the level's bytes are left out. Only 32-bit ARGB textures are
// read back; the level of any other keeps its bytes (logged once), as does
// a level the renderer holds nothing of.
void ReadBackResolvedLevel(const d3d::TextureView& view, uint32_t face, uint32_t level, uint32_t data) {
  if (view.type == kResourceVolumeTexture) return;
  rex::graphics::Picture picture;
  if (!d3d::ReadBackResolvedTexture(view.address, face, level, picture)) return;
  if (view.shape.layout->code != rex::graphics::kLayout8888) {
    // The exchange returns the old value, so exactly one caller logs even when several threads get
    // here together.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
      Log()->warn("Texture {:08X} (format {:08X}) was drawn into but cannot be read back: only 32-bit ARGB "
                  "textures are (logged once)",
                  view.address, view.format);
    }
    return;
  }
  // Nothing drawn to read (the resolves were skipped): the bytes stay.
  const LevelLayout layout = ComputeLevelLayout(view.shape, level);
  if (picture.width != layout.width || picture.height != layout.height) return;
  for (uint32_t y = 0; y < layout.height; ++y) {
    for (uint32_t x = 0; x < layout.width; ++x) {
      // The index counts 4-byte texels in tiled order, so times 4 it is a byte offset. The product
      // is formed in 64 bits so that it cannot wrap before the bounds test below.
      const uint64_t place = uint64_t{TiledBlockIndex(x, y, layout.blocks_wide, 4)} * 4;
      if (place + 4 > layout.size) continue;
      const uint8_t* rgba = &picture.rgba[(size_t{y} * layout.width + x) * 4];
      uint8_t* texel = rex::GuestToHost(data + uint32_t(place));
      // The picture holds R G B A, so alpha moves from last place to first.
      texel[0] = rgba[3], texel[1] = rgba[0], texel[2] = rgba[1], texel[3] = rgba[2];
    }
  }
}

// Serves both lock functions; `cube` says which kind the caller expects. The result is cleared
// before any check, so each later failure leaves pitch 0 and address 0. The address is the data
// block, plus whole faces, plus the level's offset, plus the rectangle's start.
int32_t LockLevel(uint32_t texture, uint32_t face, uint32_t level, uint32_t out, uint32_t rect, uint32_t flags,
                  bool cube, const char* operation) {
  if (out == 0) {
    Log()->error("{}: no lock result", operation);
    return kD3DErrorInvalidCall;
  }
  auto& locked = *rex::GuestRef<LockedRect>(out);
  locked.Pitch = 0;
  locked.Address = 0;
  d3d::TextureView view;
  if (!ReadTextureLevel(texture, level, true, view, operation)) return kD3DErrorInvalidCall;
  if ((view.type == kResourceCubeTexture) != cube || face >= view.shape.faces) {
    Log()->error("{}: texture {:08X} has no face {}", operation, texture, face);
    return kD3DErrorInvalidCall;
  }
  const LevelLayout layout = ComputeLevelLayout(view.shape, level);
  uint64_t offset = face * FaceDataSize(view.shape) + layout.offset;
  if (rect != 0) {
    const auto& r = *rex::GuestRef<GuestRect>(rect);
    const int32_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
    const uint32_t block = view.shape.layout->block_size;
    // Signs and order are tested before the casts to unsigned, where a negative edge would look
    // huge. Only the left and top edges must lie on a block boundary, because the address points
    // at that corner; the right and bottom may end inside a block.
    if (left < 0 || top < 0 || left >= right || top >= bottom || uint32_t(right) > layout.width ||
        uint32_t(bottom) > layout.height || left % block != 0 || top % block != 0) {
      Log()->error("{}: rectangle ({}, {})-({}, {}) is outside level {} of texture {:08X}", operation, left, top, right,
                   bottom, level, texture);
      return kD3DErrorInvalidCall;
    }
    // With blocks of 4 x 4 texels and 8 bytes, a rectangle starting at (8, 4) adds one row pitch
    // and 2 * 8 = 16 bytes.
    offset += uint64_t(top / block) * layout.row_pitch + uint64_t(left / block) * view.shape.layout->bytes_per_block;
  }
  locked.Pitch = layout.row_pitch;
  locked.Address = view.base + uint32_t(offset);
  if ((flags & kLockReadOnly) == 0) {
    d3d::RecordResourceChange(texture, false);
  } else {
    // The level's start is computed again without the rectangle's part, as the read-back refreshes
    // the whole level whatever part was locked.
    ReadBackResolvedLevel(view, face, level, view.base + uint32_t(face * FaceDataSize(view.shape) + layout.offset));
  }
  return kD3DOk;
}

}  // namespace

// Describes a level of a plain or cube texture; volume textures are refused here and belong to
// GetVolumeLevelDesc. On failure a non-null `out` is zeroed.
int32_t GetTextureLevelDesc(uint32_t texture, uint32_t level, uint32_t out) {
  if (out == 0) return kD3DErrorInvalidCall;
  d3d::TextureView view;
  if (!ReadTextureLevel(texture, level, false, view, "GetTextureLevelDesc") ||
      view.type == kResourceVolumeTexture) {
    *rex::GuestRef<SurfaceDescription>(out) = {};
    return kD3DErrorInvalidCall;
  }
  const LevelLayout layout = ComputeLevelLayout(view.shape, level);
  FillSurfaceDescription(out, view.format, kResourceSurface, view.usage, 0, layout.width, layout.height);
  return kD3DOk;
}

// Counterpart of GetTextureLevelDesc that accepts only volume textures and also reports the
// level's depth. `out` is cleared up front, so every failure after that leaves it zeroed.
int32_t GetVolumeLevelDesc(uint32_t texture, uint32_t level, uint32_t out) {
  if (out == 0) return kD3DErrorInvalidCall;
  auto& desc = *rex::GuestRef<VolumeDescription>(out);
  desc = {};
  d3d::TextureView view;
  if (!ReadTextureLevel(texture, level, false, view, "GetVolumeLevelDesc") ||
      view.type != kResourceVolumeTexture) {
    return kD3DErrorInvalidCall;
  }
  const LevelLayout layout = ComputeLevelLayout(view.shape, level);
  desc.Format = view.format;
  desc.Type = kResourceVolumeTexture;
  desc.Usage = view.usage;
  desc.Width = layout.width;
  desc.Height = layout.height;
  desc.Depth = layout.depth;
  return kD3DOk;
}

// Surfaces are described only if the registry knows them as live; unlike textures, no header at an
// unknown address is considered.
int32_t GetSurfaceDesc(uint32_t surface, uint32_t out) {
  if (out == 0) return kD3DErrorInvalidCall;
  d3d::ResourceInfo info;
  if (d3d::LookUpResource(surface, &info) != d3d::ResourceState::kLive || info.type != kResourceSurface) {
    Log()->error("GetSurfaceDesc: {:08X} is not a live surface", surface);
    *rex::GuestRef<SurfaceDescription>(out) = {};
    return kD3DErrorInvalidCall;
  }
  const auto& record = *rex::GuestRef<SurfaceRecord>(surface);
  FillSurfaceDescription(out, record.Format, kResourceSurface, 1, record.MultisampleType, record.Width,
                         record.Height);
  return kD3DOk;
}

int32_t LockTextureRect(uint32_t texture, uint32_t level, uint32_t out, uint32_t rect, uint32_t flags) {
  return LockLevel(texture, 0, level, out, rect, flags, false, "LockTextureRect");
}

int32_t LockCubeFaceRect(uint32_t texture, uint32_t face, uint32_t level, uint32_t out, uint32_t rect,
                         uint32_t flags) {
  return LockLevel(texture, face, level, out, rect, flags, true, "LockCubeFaceRect");
}

void InvalidateResourceRange(uint32_t address, uint32_t size) {}

// The entries are copied under the lock and sorted after it is released, which keeps other threads
// waiting only for the copy. The map has no useful order of its own; the creation numbers are
// unique, so the sorted result is the same each time.
std::vector<LiveResource> LiveResources() {
  auto& registry = d3d::Resources();
  std::vector<LiveResource> live;
  {
    std::lock_guard lock(registry.mutex);
    for (const auto& [address, entry] : registry.live) {
      live.push_back({address, entry.type, entry.size, entry.order});
    }
  }
  std::sort(live.begin(), live.end(),
            [](const LiveResource& a, const LiveResource& b) { return a.creation_order < b.creation_order; });
  return live;
}

// Returns string literals, so the caller never frees the result, and gives a general word for
// unknown types so that log calls always have text.
const char* ResourceTypeName(uint32_t type) {
  switch (type) {
    case kResourceSurface: return "surface";
    case kResourceTexture: return "texture";
    case kResourceVolumeTexture: return "volume texture";
    case kResourceCubeTexture: return "cube texture";
    case kResourceVertexBuffer: return "vertex buffer";
    case kResourceIndexBuffer: return "index buffer";
    case kResourceVertexShader: return "vertex shader";
    case kResourcePixelShader: return "pixel shader";
    case kResourceVertexDeclaration: return "vertex declaration";
    case kResourceDevice: return "device";
    default: return "resource";
  }
}

}  // namespace console
