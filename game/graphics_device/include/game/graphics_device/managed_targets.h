// Managed render targets: a texture with, as a rule, a colour and a depth
// surface of its size, drawn into and resolved into the texture; cube
// targets with one colour surface per face; and the keyed table through
// which render-command packets 58 (create), 59 (release), 60 (bind) and 61
// (resolve) reach them. Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct ManagedTarget {
  be<uint32_t> Texture;
  be<uint32_t> ColourSurface;  // 0 when absent
  be<uint32_t> DepthSurface;   // 0 when absent
  be<uint32_t> Width;
  be<uint32_t> Height;
};
static_assert(sizeof(ManagedTarget) == 20);

inline constexpr uint32_t kCubeTargetFaces = 6;

struct CubeTarget {
  be<uint32_t> Texture;                       // six faces
  be<uint32_t> FaceSurfaces[kCubeTargetFaces];  // 0 when absent
  be<uint32_t> DepthSurface;
  be<uint32_t> Size;             // edge of a face in pixels
};
static_assert(sizeof(CubeTarget) == 36);
static_assert(offsetof(CubeTarget, DepthSurface) == 28);

// Record operations. The render-target flag byte asks for the surfaces.
uint32_t CreateManagedSurface(uint32_t width, uint32_t height, uint32_t format_index, uint8_t render_target);
// Releases depth surface, colour surface and texture, then frees the record.
void ReleaseManagedResource(uint32_t target);
// Releases the depth and colour surfaces and frees the record; the texture
// belongs to the texture registry, which releases it.
void ReleaseManagedSurface(uint32_t target);
void BindManagedTargets(uint32_t target);
void ResolveManagedTarget(uint32_t target);  // ClearManagedTarget to the view code
uint32_t CreateCubeTarget(uint32_t size, uint32_t format_index, uint8_t render_target);
void ReleaseCubeTarget(uint32_t target);
// Binds face 0 to 5 (a face past 5 is logged and refused: nothing is bound).
void BindCubeTargetFace(uint32_t target, uint32_t face);
void ResolveCubeTargetFace(uint32_t target, uint32_t face);

// Table operations behind the packet handlers.
void InitManagedTargetTable();
// Enters {target, key} into the first free entry and writes the target's
// texture to the texture word. On a full table the target, which nothing
// else owns, is released and the word is left alone (logged); so is it for
// key 0 and for a texture word at address 0.
void ExecCreateTargetCommand(uint32_t target, uint32_t key, uint32_t texture_word);
// Frees the key's entry and returns its record (0 when none); a selection
// of that entry (packet 60) is cleared with it.
uint32_t ExecReleaseTargetCommand(uint32_t key);
uint32_t ExecBindTargetCommand(uint32_t key);
uint32_t ExecResolveTargetCommand();

}  // namespace game
