/*
 * Makes, binds, resolves and releases 2D and cube render targets, and keeps 2D ones in a fixed
 * table under a nonzero key. The table commands only do the bookkeeping: they hand back a record,
 * or 0, and leave the device work on it to the caller. A bind command also selects the entry, and
 * the next resolve command uses up that selection. Colour surfaces here all start at tile 0, so
 * targets share that memory and a drawn image has to be resolved into its texture before another
 * target is drawn.
 */
#include "game/graphics_device/managed_targets.h"

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "console/heap.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math_data.h"
#include "game/support/log.h"
#include "graphics_internal.h"

namespace game {

using graphics_internal::CreateSurfaceAtTile;
using graphics_internal::CurrentDevice;
using graphics_internal::ReleaseResourceWord;

namespace {

// The tile where a target's depth surface starts: behind one colour surface
// of the target's size at 4 bytes a pixel.
uint32_t DepthTileBase(uint32_t width, uint32_t height) {
  // Sizes are rounded up to whole tiles of 80 x 16 pixels, 5120 bytes each at 4 bytes a pixel. A
  // 100 x 20 target becomes 160 x 32 and takes 4 tiles, so its depth starts at tile 4; at 1280 x
  // 720 it starts at tile 720.
  return ((width + 79) / 80 * 80) * ((height + 15) / 16 * 16) * 4 / 5120;
}

// A table entry is two words, texture format then surface format: index 3 reads offsets 24 and 28.
// The index is not checked against the table's size, so callers must pass a valid one.
uint32_t TextureFormatOf(uint32_t format_index) { return Load<uint32_t>(kTargetFormatTable + 8 * format_index); }
uint32_t SurfaceFormatOf(uint32_t format_index) {
  return Load<uint32_t>(kTargetFormatTable + 8 * format_index + 4);
}

// The depth clear value of a resolve: the image's zero constant.
float DepthClearValue() { return Load<float>(kImageZero); }

void ResolveIntoSlice(uint32_t texture, uint32_t slice) {
  // Only the destination is named. The source is the surface bound on the device, so the matching
  // bind must still be in effect.
  console::Resolve(CurrentDevice(), 0, 0, texture, 0, 0, slice, 0, DepthClearValue(), 0, 0);
}

void SetExtent(uint32_t width, uint32_t height) {
  if (const uint32_t extent = GraphicsGlobals()->TargetExtent; extent != 0) {
    GuestRef<TargetExtent>(extent)->width = width;
    GuestRef<TargetExtent>(extent)->height = height;
  }
}

}  // namespace

// Returns 0 when there is no memory for the record. With `render_target` 0 only the texture is
// made.
uint32_t CreateManagedSurface(uint32_t width, uint32_t height, uint32_t format_index, uint8_t render_target) {
  const uint32_t record = console::malloc(sizeof(ManagedTarget));
  if (record == 0) return 0;
  auto t = GuestRef<ManagedTarget>(record);
  // malloc does not clear the block. The surface words must be 0 for a texture-only target, as the
  // release routines release every word that is set.
  t->Texture = 0;
  t->ColourSurface = 0;
  t->DepthSurface = 0;
  t->Width = width;
  t->Height = height;
  const uint32_t device = CurrentDevice();
  t->Texture = console::CreateTexture(device, width, height, 1, 1, render_target != 0 ? 1 : 0,
                                      TextureFormatOf(format_index), 0, console::kResourceTexture);
  if (render_target != 0) {
    t->ColourSurface = CreateSurfaceAtTile(device, width, height, SurfaceFormatOf(format_index), 0, 0);
    t->DepthSurface =
        CreateSurfaceAtTile(device, width, height, kDepthStencilFormat, 0, DepthTileBase(width, height));
  }
  return record;
}

// Full release, texture included. It suits a target whose texture nobody else has been given, such
// as one refused by ExecCreateTargetCommand.
void ReleaseManagedResource(uint32_t target) {
  if (target == 0) return;
  auto t = GuestRef<ManagedTarget>(target);
  ReleaseResourceWord(t->DepthSurface);
  ReleaseResourceWord(t->ColourSurface);
  ReleaseResourceWord(t->Texture);
  console::free(target);
}

// Releases the record but not its texture, whose address ExecCreateTargetCommand copied out to the
// texture word; that word therefore stays usable.
void ReleaseManagedSurface(uint32_t target) {
  if (target == 0) return;
  auto t = GuestRef<ManagedTarget>(target);
  ReleaseResourceWord(t->DepthSurface);
  // Nothing else releases the colour surface; the texture stays the
  // registry's.
  ReleaseResourceWord(t->ColourSurface);
  console::free(target);
}

void BindManagedTargets(uint32_t target) {
  if (target == 0) return;
  auto t = GuestRef<ManagedTarget>(target);
  const uint32_t device = CurrentDevice();
  console::SetRenderTarget(device, 0, t->ColourSurface);
  console::SetDepthStencilSurface(device, t->DepthSurface);
  // The extent must follow every bind, as it is where the size of the current target is published.
  SetExtent(t->Width, t->Height);
}

void ResolveManagedTarget(uint32_t target) {
  if (target == 0) return;
  ResolveIntoSlice(GuestRef<ManagedTarget>(target)->Texture, 0);
}

uint32_t CreateCubeTarget(uint32_t size, uint32_t format_index, uint8_t render_target) {
  const uint32_t record = console::malloc(sizeof(CubeTarget));
  if (record == 0) return 0;
  auto t = GuestRef<CubeTarget>(record);
  t->Texture = 0;
  for (auto& face : t->FaceSurfaces) face = 0;
  t->DepthSurface = 0;
  t->Size = size;
  const uint32_t device = CurrentDevice();
  t->Texture = console::CreateTexture(device, size, size, 6, 1, render_target != 0 ? 1 : 0,
                                      TextureFormatOf(format_index), 0, console::kResourceCubeTexture);
  if (render_target != 0) {
    // The six faces have a surface each but the same tile base, so one face must be resolved
    // before the next is drawn. One depth surface behind them serves all six.
    for (auto& face : t->FaceSurfaces) {
      face = CreateSurfaceAtTile(device, size, size, SurfaceFormatOf(format_index), 0, 0);
    }
    t->DepthSurface = CreateSurfaceAtTile(device, size, size, kDepthStencilFormat, 0, DepthTileBase(size, size));
  }
  return record;
}

void ReleaseCubeTarget(uint32_t target) {
  if (target == 0) return;
  auto t = GuestRef<CubeTarget>(target);
  ReleaseResourceWord(t->DepthSurface);
  for (auto& face : t->FaceSurfaces) ReleaseResourceWord(face);
  ReleaseResourceWord(t->Texture);
  console::free(target);
}

void BindCubeTargetFace(uint32_t target, uint32_t face) {
  // A cube has faces 0 to 5: another face would bind no surface at all,
  // unbinding target 0.
  if (face >= kCubeTargetFaces) {
    if (auto* log = CoreLogger()) log->error("BindCubeTargetFace: face {} of cube target {:08X} refused", face, target);
    return;
  }
  // The target itself must be set; the zero test of the 2D routines is not repeated for cube
  // faces.
  auto t = GuestRef<CubeTarget>(target);
  const uint32_t device = CurrentDevice();
  console::SetRenderTarget(device, 0, t->FaceSurfaces[face]);
  console::SetDepthStencilSurface(device, t->DepthSurface);
  SetExtent(t->Size, t->Size);
}

void ResolveCubeTargetFace(uint32_t target, uint32_t face) {
  // The face number is the slice of the cube texture. It must be the face bound last, or the image
  // lands in another face.
  ResolveIntoSlice(GuestRef<CubeTarget>(target)->Texture, face);
}

// --- The keyed table ---------------------------------------------------------

void InitManagedTargetTable() {
  auto globals = GraphicsGlobals();
  // A zero key is all that marks an entry as free. The record word keeps its old value, which is
  // why the lookups below turn key 0 away.
  for (auto& entry : globals->ManagedTargets) entry.key = 0;
  globals->SelectedManagedTarget = 0;
}

// Takes over `target`: it ends up in the table or is released, so the caller must not release it
// after a refusal.
void ExecCreateTargetCommand(uint32_t target, uint32_t key, uint32_t texture_word) {
  auto globals = GraphicsGlobals();
  if (key == 0) {
    // Key 0 marks a free entry: such a target could never be found again.
    if (auto* log = CoreLogger()) log->error("Managed target of key 0 refused and released");
    ReleaseManagedResource(target);
    return;
  }
  if (texture_word == 0) {
    // The texture goes to that word: address 0 is no place for it.
    if (auto* log = CoreLogger()) {
      log->error("Managed target of key {:08X} without a texture word refused and released", key);
    }
    ReleaseManagedResource(target);
    return;
  }
  for (auto& entry : globals->ManagedTargets) {
    // The first free entry is taken, without a search for the same key. If key 7 sits in entries 2
    // and 5, lookups find entry 2 until that one is released, then entry 5.
    if (entry.key != 0) continue;
    entry.record = target;
    entry.key = key;
    // A target of 0, from a failed creation, still takes an entry and stores texture 0. Binding or
    // releasing its key then yields record 0, which the 2D routines ignore.
    Store<uint32_t>(texture_word, target != 0 ? uint32_t(GuestRef<ManagedTarget>(target)->Texture) : 0u);
    return;
  }
  if (auto* log = CoreLogger()) {
    log->error("Managed target table is full ({} targets): the target of key {:08X} is released", kManagedTargetCount,
               key);
  }
  ReleaseManagedResource(target);
}

uint32_t ExecReleaseTargetCommand(uint32_t key) {
  if (key == 0) return 0;  // would match a free entry and its stale record
  auto globals = GraphicsGlobals();
  for (uint32_t i = 0; i < kManagedTargetCount; ++i) {
    auto& entry = globals->ManagedTargets[i];
    if (entry.key != key) continue;
    // Clearing the key frees the entry but leaves the record word in place, so it can still be
    // returned below for the caller to release.
    entry.key = 0;
    // The record is freed: a resolve must not reach it through the
    // selection (nor a later target in this entry that no bind selected).
    if (globals->SelectedManagedTarget == ManagedTargetEntryAddress(i)) globals->SelectedManagedTarget = 0;
    return entry.record;
  }
  return 0;
}

uint32_t ExecBindTargetCommand(uint32_t key) {
  if (key == 0) return 0;  // would match a free entry and its stale record
  auto globals = GraphicsGlobals();
  for (uint32_t i = 0; i < kManagedTargetCount; ++i) {
    if (globals->ManagedTargets[i].key != key) continue;
    // The selection is the address of the entry, not of the record. An unknown key never gets
    // here, so an earlier selection stays as it was.
    globals->SelectedManagedTarget = ManagedTargetEntryAddress(i);
    return globals->ManagedTargets[i].record;
  }
  return 0;
}

uint32_t ExecResolveTargetCommand() {
  auto globals = GraphicsGlobals();
  const uint32_t entry = globals->SelectedManagedTarget;
  // Cleared on reading, so one bind serves one resolve: a second resolve command without a new
  // bind returns 0.
  globals->SelectedManagedTarget = 0;
  return entry != 0 ? GuestRef<ManagedTargetEntry>(entry)->record : 0u;
}

}  // namespace game
