/*
 * Builds, binds, resolves and destroys the guest records that pair a device surface with the
 * textures its pixels are resolved into. Binding a record stores its slot in boundSlot, and a
 * later resolve reads that slot to pick the source, so bind comes before resolve. A CaptureTarget
 * begins with a TargetTexture, which lets both kinds share the bind and release code. Both are
 * also reached through class tables, which must be written and registered before a virtual call.
 * TargetSurface records have no table and are destroyed directly.
 */
#include "game/graphics_device/target_records.h"

#include <array>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/support/class_table.h"
#include "graphics_internal.h"

namespace game {

using graphics_internal::CurrentDevice;
using graphics_internal::ReleaseResourceWord;

namespace graphics_internal {

// The parameter block sits at one fixed guest address shared by every call, so all three words are
// rewritten each time and nothing of the previous surface carries over.
uint32_t CreateSurfaceAtTile(uint32_t device, uint32_t width, uint32_t height, uint32_t format,
                             uint32_t multisample, uint32_t tile_base) {
  Store<uint32_t>(kSurfaceParameters, tile_base);
  Store<uint32_t>(kSurfaceParameters + 4, 0);
  Store<uint32_t>(kSurfaceParameters + 8, 0);
  return console::CreateSurface(device, width, height, format, multisample, kSurfaceParameters);
}

// A zero word means nothing is held. Clearing the word after the release makes a second call on it
// do nothing.
void ReleaseResourceWord(be<uint32_t>& word) {
  if (const uint32_t resource = word; resource != 0) console::ReleaseResource(resource);
  word = 0;
}

}  // namespace graphics_internal

namespace {

// Exact multiples stay as they are: with a multiple of 80, 80 gives 80 and 81 gives 160. The
// multiple must not be 0.
constexpr uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// One level, usable as a resolve destination.
uint32_t CreateTargetTextureObject(uint32_t width, uint32_t height, uint32_t format) {
  return console::CreateTexture(CurrentDevice(), width, height, 1, 1, 1, format, 0, console::kResourceTexture);
}

// The surface of a TargetTexture or TargetSurface: multisampled surfaces are
// padded to the render memory's tiling.
uint32_t CreateRecordSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t tile_base,
                             uint8_t multisample) {
  uint32_t surface_width = width, surface_height = height, type = 0;
  // Only the surface is padded; the texture and the record keep the requested size. 1280x720
  // becomes 1280x736, since 720 is already a multiple of 8 but not of 32. Any non-zero multisample
  // value gives type 1.
  if (multisample != 0) {
    surface_width = RoundUp(RoundUp(width, 80), 32);
    surface_height = RoundUp(RoundUp(height, 8), 32);
    type = 1;
  }
  return graphics_internal::CreateSurfaceAtTile(CurrentDevice(), surface_width, surface_height, format, type,
                                                tile_base);
}

// A record that was never bound holds -1, and BindTargetSurface stores even a slot beyond the
// table, so both cases fall back to selector 0 here.
uint32_t ResolveSelector(int32_t bound_slot) {
  return bound_slot >= 0 && bound_slot < int32_t(kBoundTargetSlots) ? uint32_t(bound_slot) : 0;
}

void ResolveInto(uint32_t selector, uint32_t texture) {
  console::Resolve(CurrentDevice(), selector, 0, texture, 0, 0, 0, 0, 0.0f, 0, 0);
}

// The position in the array is the slot number virtual callers use, so both arrays must keep the
// same order: a caller holding either kind of record then reaches the matching routine.
constexpr std::array<ClassSlot, kTargetClassSlots> kTargetTextureSlots = {
    MakeClassSlot<&DeleteTargetTexture>(), MakeClassSlot<&BindTargetTexture>(),
    MakeClassSlot<&ReleaseTargetObject>(), MakeClassSlot<&ResolveTargetTexture>(),
    MakeClassSlot<&GetObjectWord4>(),      MakeClassSlot<&EmptyTargetOperation>(),
};
constexpr std::array<ClassSlot, kTargetClassSlots> kCaptureTargetSlots = {
    MakeClassSlot<&DeleteCaptureTarget>(), MakeClassSlot<&BindCaptureTarget>(),
    MakeClassSlot<&ReleaseTargetObject>(), MakeClassSlot<&ResolveCaptureTarget>(),
    MakeClassSlot<&GetCaptureTexture>(),   MakeClassSlot<&EmptyTargetOperation>(),
};

}  // namespace

// --- TargetTexture -----------------------------------------------------------

uint32_t CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t tile_base,
                             uint8_t multisample) {
  // Without a device nothing is allocated. The caller gets 0 here as well as when the allocation
  // fails.
  if (CurrentDevice() == 0) return 0;
  const uint32_t record = console::malloc(sizeof(TargetTexture));
  if (record == 0) return 0;
  return ConstructTargetTexture(record, width, height, format, format, tile_base, multisample);
}

uint32_t ConstructTargetTexture(uint32_t record, uint32_t width, uint32_t height, uint32_t surface_format,
                                uint32_t texture_format, uint32_t tile_base, uint8_t multisample) {
  auto r = GuestRef<TargetTexture>(record);
  r->classTable = kTargetTextureClassTable;
  // -1 marks a record not bound yet; ResolveSelector turns it into selector 0.
  r->boundSlot = -1;
  r->width = width;
  r->height = height;
  r->textureFormat = texture_format;
  r->surfaceFormat = surface_format;
  r->texture = 0;
  r->surface = 0;
  r->texture = CreateTargetTextureObject(width, height, texture_format);
  r->surface = CreateRecordSurface(width, height, surface_format, tile_base, multisample);
  return record;
}

// Releases the device resources but leaves the record's memory alone, so that
// DestructCaptureTarget can use it for its base part.
void DestructTargetTexture(uint32_t record) {
  auto r = GuestRef<TargetTexture>(record);
  ReleaseResourceWord(r->surface);
  ReleaseResourceWord(r->texture);
}

void DeleteTargetTexture(uint32_t record, uint32_t flags) {
  DestructTargetTexture(record);
  // Bit 0 asks for the memory to be freed too. Without it the storage stays with the caller.
  if (flags & 1) console::free(record);
}

void BindTargetTexture(uint32_t record, uint32_t device, uint32_t slot) {
  BindTargetSurface(record, device, slot, GuestRef<TargetTexture>(record)->surface);
}

// Copies from the slot of this record's last bind. Binding another record to that slot does not
// reset boundSlot here, so resolve while this record is still the one bound.
void ResolveTargetTexture(uint32_t record) {
  auto r = GuestRef<TargetTexture>(record);
  ResolveInto(ResolveSelector(r->boundSlot), r->texture);
}

uint32_t GetObjectWord4(uint32_t object) { return Load<uint32_t>(object + 4); }

void EmptyTargetOperation(uint32_t) {}

// --- CaptureTarget -----------------------------------------------------------

uint32_t CreateCaptureTarget(uint32_t width, uint32_t height, uint32_t, uint32_t) {
  if (CurrentDevice() == 0) return 0;
  const uint32_t record = console::malloc(sizeof(CaptureTarget));
  if (record == 0) return 0;
  return ConstructCaptureTarget(record, width, height, kCaptureTextureFormat);
}

uint32_t ConstructCaptureTarget(uint32_t record, uint32_t width, uint32_t height, uint32_t texture_format) {
  auto r = GuestRef<CaptureTarget>(record);
  r->base.classTable = kCaptureTargetClassTable;
  // The base's own texture and surface stay 0 in a capture record; textures and capturedSurface
  // take their place.
  r->base.texture = 0;
  r->base.surface = 0;
  r->base.width = width;
  r->base.height = height;
  r->base.boundSlot = -1;
  r->base.textureFormat = 0;
  r->base.surfaceFormat = 0;
  r->capturedSurface = 0;
  r->currentIndex = 0;
  for (auto& texture : r->textures) texture = CreateTargetTextureObject(width, height, texture_format);
  // Takes whatever is render target 0 at this moment, so the surface to capture must be bound
  // before construction. The record holds it until it is recaptured or destroyed.
  r->capturedSurface = console::GetRenderTarget(CurrentDevice(), 0);
  return record;
}

void DestructCaptureTarget(uint32_t record) {
  auto r = GuestRef<CaptureTarget>(record);
  for (auto& texture : r->textures) ReleaseResourceWord(texture);
  ReleaseResourceWord(r->capturedSurface);
  DestructTargetTexture(record);
}

void DeleteCaptureTarget(uint32_t record, uint32_t flags) {
  DestructCaptureTarget(record);
  if (flags & 1) console::free(record);
}

// Passes capturedSurface because base.surface is 0; BindTargetTexture would unbind the slot
// instead.
void BindCaptureTarget(uint32_t record, uint32_t device, uint32_t slot) {
  BindTargetSurface(record, device, slot, GuestRef<CaptureTarget>(record)->capturedSurface);
}

void ResolveCaptureTarget(uint32_t record) {
  auto r = GuestRef<CaptureTarget>(record);
  ResolveInto(ResolveSelector(r->base.boundSlot), r->textures[r->currentIndex & 1]);
}

// Gives the texture the latest resolve filled, until RecaptureDisplaySurface flips the index. With
// index 0 a resolve fills textures[0]; after the flip this returns textures[1], filled before the
// previous flip.
uint32_t GetCaptureTexture(uint32_t record) {
  auto r = GuestRef<CaptureTarget>(record);
  return r->textures[r->currentIndex & 1];
}

void RecaptureDisplaySurface(uint32_t record, uint32_t device) {
  auto r = GuestRef<CaptureTarget>(record);
  // The old surface is released first, because the next line overwrites the only word that holds
  // it.
  ReleaseResourceWord(r->capturedSurface);
  r->capturedSurface = console::GetRenderTarget(device, 0);
  r->currentIndex = 1 - r->currentIndex;
}

void PresentCaptureTarget(uint32_t, uint32_t device) {
  console::WriteGpuControlPacket(device, 0, 64, 64);
  // Through the function table: the host's frame statistics wrap it.
  CallGuest(console::kPresentFrameAddress, device);
}

// --- TargetSurface -----------------------------------------------------------

uint32_t CreateTargetSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t tile_base,
                             uint8_t multisample) {
  if (CurrentDevice() == 0) return 0;
  const uint32_t record = console::malloc(sizeof(TargetSurface));
  if (record == 0) return 0;
  return ConstructTargetSurface(record, width, height, format, tile_base, multisample);
}

uint32_t ConstructTargetSurface(uint32_t record, uint32_t width, uint32_t height, uint32_t format,
                                uint32_t tile_base, uint8_t multisample) {
  auto r = GuestRef<TargetSurface>(record);
  r->width = width;
  r->height = height;
  r->surface = CreateRecordSurface(width, height, format, tile_base, multisample);
  return record;
}

void DestroyTargetSurface(uint32_t record, uint32_t flags) {
  ReleaseResourceWord(GuestRef<TargetSurface>(record)->surface);
  if (flags & 1) console::free(record);
}

// --- Shared ------------------------------------------------------------------

void BindTargetSurface(uint32_t record, uint32_t device, uint32_t slot, uint32_t surface) {
  auto globals = GraphicsGlobals();
  if (slot < kBoundTargetSlots) globals->BoundTargets[slot] = record;
  GuestRef<TargetTexture>(record)->boundSlot = int32_t(slot);
  console::SetRenderTarget(device, slot, surface);
  // The extent record is optional. It receives the record's requested size, not the padded size of
  // a multisampled surface, and is updated whichever slot is bound.
  if (const uint32_t extent = globals->TargetExtent; extent != 0) {
    auto e = GuestRef<TargetExtent>(extent);
    e->width = uint32_t(GuestRef<TargetTexture>(record)->width);
    e->height = uint32_t(GuestRef<TargetTexture>(record)->height);
  }
}

// Destroys either kind through its class table, with flag 1 so the record is freed as well; the
// address must not be used afterwards. Not for TargetSurface records, which have no table.
void ReleaseTargetObject(uint32_t object) {
  if (object == 0) return;
  CallGuest(VirtualRoutine(object, kTargetDestroySlot), object, 1u);
}

uint32_t GetSurfaceTileCount(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample) {
  return ComputeSurfaceTiles(width, height, format, multisample);
}

// A tile is 5120 bytes, 80 pixels by 16 rows at 4 bytes each. 1280x720 at 4 bytes gives 16 across
// and 720 rows, so 720 tiles. Multisample 1 doubles the height for 1440 tiles, and 2 doubles the
// width as well for 2880.
uint32_t ComputeSurfaceTiles(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample) {
  const uint32_t layout = format & 0x3F;
  const uint32_t bytes_per_pixel = (layout == 21 || layout == 32 || layout == 37) ? 8 : 4;
  if (multisample > 0) height *= 2;
  if (multisample == 2) width *= 2;
  const uint32_t tiles_across = (width + 79) / 80;
  const uint32_t rows = (height + 15) & 0x0FFFFFF0;
  return tiles_across * rows * 80 * bytes_per_pixel / 5120;
}

// Constructors store only the table's address in a record, so the tables must be filled before the
// first virtual call on one.
void WriteTargetClassTables() {
  WriteClassTable(kTargetTextureClassTable, kTargetTextureSlots);
  WriteClassTable(kCaptureTargetClassTable, kCaptureTargetSlots);
}

void RegisterTargetRecordRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kTargetTextureSlots);
  RegisterClassTable(builder, kCaptureTargetSlots);
}

}  // namespace game
