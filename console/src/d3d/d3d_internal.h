// Shared parts of the Direct3D stand-in: the resource registry, texture
// header checks and the device table.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "console/d3d.h"
#include "console/d3d_formats.h"
#include "console/d3d_resources.h"
#include "rex/graphics/frame_record.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/memory.h"

namespace spdlog {
class logger;
}

namespace console::d3d {

spdlog::logger* Log();

// --- Resource registry (any thread) ---------------------------------------

enum class ResourceState { kLive, kReleased, kUnknown };

// A zeroed record of `bytes` on the general heap with its common word and a
// reference count of 1, entered as a live resource of `type` whose data
// (`data_size` bytes at `data`, physical memory or 0) goes with it. 0 when
// there is no memory.
uint32_t NewResource(uint32_t type, uint32_t bytes, uint64_t data_size, uint32_t data);
struct ResourceInfo {
  uint32_t type = 0;
  uint64_t size = 0;  // bytes of its data
  uint32_t data = 0;  // its data (physical memory), or 0
};
// The state of an address and, for a live resource, what the registry knows
// of it (the guest record may have been overwritten; this has not).
ResourceState LookUpResource(uint32_t address, ResourceInfo* info = nullptr);
// Adds a reference to a live resource; false (logged) otherwise.
bool AddReference(uint32_t address, const char* operation);
// Drops a reference of a live resource whose type is in `type_mask` (bit n
// for type n); frees it with the last one. Logged and ignored otherwise.
uint32_t DropReference(uint32_t address, uint32_t type_mask, const char* operation);
// A texture header the game built at an address that once held a released
// resource: the address names a live header again.
void ForgetReleased(uint32_t address);

// Forgets every resource.
void ForgetAllResources();

constexpr uint32_t TypeBit(uint32_t type) { return 1u << type; }
inline constexpr uint32_t kTextureTypes =
    TypeBit(kResourceTexture) | TypeBit(kResourceVolumeTexture) | TypeBit(kResourceCubeTexture);

// Checks an address given as a resource to bind: 0, a live resource of one
// of the types, or (when `game_headers`) a texture header the game built.
// Logs and returns false otherwise.
bool CheckBindable(uint32_t address, uint32_t type_mask, bool game_headers, const char* operation);

// --- Texture headers -------------------------------------------------------

struct TextureView {
  uint32_t address = 0;
  uint32_t type = 0;
  uint32_t format = 0;
  uint32_t usage = 0;
  uint32_t base = 0;       // data address
  uint32_t data_size = 0;  // bytes at base
  TextureShape shape;
};

// Reads and checks a texture header (of ours or of the game); logs the
// reason with `operation` and returns false when it is not a usable texture.
// `need_data`: the header must have a data address whose bytes hold every
// level.
bool ReadTexture(uint32_t texture, TextureView& view, bool need_data, const char* operation);
// What a frame record's bindings carry: a checked texture (its texels only
// when they hold every level), a texture bound by SetTexture (empty for 0 or
// a header that does not read as a texture), a live surface, a live buffer.
rex::graphics::TextureDescription DescribeTexture(const TextureView& view);
rex::graphics::TextureDescription DescribeBoundTexture(uint32_t texture);
rex::graphics::SurfaceDescription DescribeSurface(uint32_t surface);
rex::graphics::BufferDescription DescribeBuffer(uint32_t buffer);

// Writes a header for a checked shape.
void WriteTextureHeader(uint32_t header, uint32_t type, uint32_t format, uint32_t usage, const TextureShape& shape,
                        uint32_t base, uint32_t data_size, uint32_t references);

// Physical memory for resource data: zeroed, 4 KiB aligned; 0 when the size
// is 0, too large or does not fit.
uint32_t AllocateResourceData(uint64_t size);

// --- Devices (render thread) ----------------------------------------------

// Called by the registry when a resource is freed: every device binding of
// it is cleared (and recorded).
void UnbindEverywhere(uint32_t resource);
// Records ResourceChange{resource, freed} in every device's frame. A change
// (not a free) of a resource that the frame being recorded drew already is
// logged once: those draws happen at Present and see the new contents.
// Any thread.
void RecordResourceChange(uint32_t resource, bool freed);
// Frees a released resource's record (general heap) and data (physical
// memory, or 0) after the next Present or ReleaseDevice, so that the frame
// being recorded still finds what it named; at once when there is no device.
// Any thread.
void FreeAfterFrame(uint32_t record, uint32_t data);

// For a texture a resolve of a device wrote: draws that device's frame so
// far with the current graphics system and reads level `level` of face or
// slice `layer` as drawn (RGBA8; 0 x 0 when the system holds no such level).
// False when no resolve wrote the texture or no system draws. Render thread.
bool ReadBackResolvedTexture(uint32_t texture, uint32_t layer, uint32_t level, rex::graphics::Picture& picture);

// The bytes of a guest range, for copying into a frame record.
inline std::span<const uint8_t> GuestBytes(uint32_t address, uint64_t size) {
  return {rex::GuestToHost(address), static_cast<std::size_t>(size)};
}
// Whether [address, address + size) stays inside the guest space without
// wrapping.
inline bool GuestRangeFits(uint32_t address, uint64_t size) { return size <= rex::ContiguousGuestBytes(address); }

}  // namespace console::d3d
