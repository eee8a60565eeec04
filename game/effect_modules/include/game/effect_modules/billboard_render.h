// Modules 4, 10 and 12, the depth-sorted billboards: the prepares of
// modules 10 and 12 on the effect worker (live particles into dense render
// records) and the updates of modules 4, 10 and 12 on the render thread
// (each record's centre projected by the view, the records sorted by depth
// with the runtime library's qsort, four vertices a record in that order:
// the centre and a corner vector the module's vertex shader places).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// One sort entry: the record's index and its projected depth.
struct BillboardSortEntry {
  be<int32_t> index;
  be<float> depth;
};
static_assert(sizeof(BillboardSortEntry) == 8);

// Module 10's render record, copied from its puff.
struct Module10RenderRecord {
  be<float> position[4];
  be<float> size;
  uint8_t unused20[12];  // not written
  be<float> colour[4];
  be<float> cell[4];  // the cell table entry: u and v offsets first
};
static_assert(offsetof(Module10RenderRecord, colour) == 32);
static_assert(offsetof(Module10RenderRecord, cell) == 48);
static_assert(sizeof(Module10RenderRecord) == 64);

// Module 12's render record: the centre, the four corners already turned by
// the particle's angle and scaled, the value its vertex shader reads, and
// each corner's texture coordinates.
struct Module12RenderRecord {
  be<float> position[4];
  be<float> corner[4][4];
  be<float> value;
  uint8_t unused84[12];
  struct {
    be<float> u, v;
    uint8_t unused[8];
  } texture[4];
};
static_assert(offsetof(Module12RenderRecord, value) == 80);
static_assert(offsetof(Module12RenderRecord, texture) == 96);
static_assert(sizeof(Module12RenderRecord) == 160);

// Capacities: the particles each module sorts (its game side's count) and
// its vertex array.
inline constexpr int32_t kModule4SortCapacity = 256, kModule4MaxVertices = 1'024;
inline constexpr int32_t kModule10SortCapacity = 512, kModule10MaxVertices = 2'048;
inline constexpr int32_t kModule12SortCapacity = 1'500, kModule12MaxVertices = 6'000;

// The image constants of the three quads, by role: module 4's corner
// extents P and Q; module 10's X and Y; the cell sizes S (across, both
// modules) and V (module 10 down); module 10's extra v; module 12's corner
// extents E and F and its cell size H; the colour scale. Z is the effects'
// kEffectDrawZ.
namespace billboard_quad {
inline constexpr uint32_t kBase = kEffectConstants + 0x700;
inline constexpr uint32_t Module4Low = kBase + 0x00;     // P
inline constexpr uint32_t Module4High = kBase + 0x04;    // Q
inline constexpr uint32_t Module10Low = kBase + 0x08;    // X
inline constexpr uint32_t Module10High = kBase + 0x0C;   // Y
inline constexpr uint32_t CellAcross = kBase + 0x10;     // S
inline constexpr uint32_t Module10CellDown = kBase + 0x14;  // V
inline constexpr uint32_t Module10ExtraV = kBase + 0x18;
inline constexpr uint32_t Module12Low = kBase + 0x1C;    // E
inline constexpr uint32_t Module12High = kBase + 0x20;   // F
inline constexpr uint32_t Module12Cell = kBase + 0x24;   // H
inline constexpr uint32_t ColourScale = kBase + 0x28;
inline constexpr uint32_t kEnd = kBase + 0x2C;
}  // namespace billboard_quad
static_assert(billboard_quad::kEnd <= ImageDataBlock(18));
void WriteBillboardQuadImageData();

// The comparators qsort calls with two BillboardSortEntry addresses:
// ascending answers -1 when a's depth is below b's and +1 otherwise (never
// 0); three-way answers -1, +1, or 0 for equal or unordered depths.
int32_t SortByDepthAscending(uint32_t a, uint32_t b);
int32_t SortByDepthThreeWay(uint32_t a, uint32_t b);
void RegisterEffectModuleRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
