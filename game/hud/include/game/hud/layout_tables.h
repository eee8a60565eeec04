// The HUD classes' layout tables: a data-built layout's lookups, needle
// anchors and curves, the course map's world-to-map transform, and the
// HUD's fixed texture lists. All read record tables of the HUD layout
// source through a table reader; a table that is absent or refused has no
// rows. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/screen_elements/screen_layout.h"
#include "game/support/guest.h"

namespace game {

// The HUD data table the flow fills with the HUD package's members is the
// layout source; a curve point of the needle curves is a gauge map record,
// an anchor a needle record (its set byte the curve's selector).
using HudDataTable = HudLayoutSource;
using LayoutCurvePoint = GaugeMapRecord;
using LayoutAnchor = NeedleRecord;

// The 12 bytes the layout builder lends the readers.
struct LayoutTableBinding {
  be<uint32_t> key;       // the layout key text
  be<uint32_t> selector;  // the layout's mode, against the curve rows' selector byte
  be<uint32_t> layout;    // the ScreenLayout being built
};
static_assert(sizeof(LayoutTableBinding) == 12);

// Rows read: a needle curve row's floats end at +24, an anchor row's at
// +20, a course map row's at +32. Shorter rows are not read.
inline constexpr uint32_t kCurveRowBytes = 24;
inline constexpr uint32_t kAnchorRowBytes = 20;
inline constexpr uint32_t kCourseMapRowBytes = 32;

// The fixed texture lists: kinds 0 to 6, each a table of texture ids.
inline constexpr uint32_t kHudTextureListKinds = 7;
struct HudTextureIdTable {
  uint32_t address;
  uint32_t count;
};
inline constexpr HudTextureIdTable kHudTextureIdTables[kHudTextureListKinds] = {
    {0x82002F48, 27}, {0x82002FC0, 25}, {0x82003048, 28}, {0x82002F34, 5},
    {0x820030B8, 4},  {0x82002FB4, 3},  {0x82003024, 9}};
// The stretch of the image the seven tables fill.
inline constexpr uint32_t kHudTextureIdsFirst = 0x82002F34;
inline constexpr uint32_t kHudTextureIdsEnd = 0x820030B8 + 4 * 4;
// Stands in for the image's id tables: every list names the HUD atlases
// (ids 1, 2, 3 in turn), the textures the HUD package's lists bring, but
// at two indexes of the one-view layout both one-view race HUD classes
// share, whose groups only one class's items fill: the lap race HUD's list
// (kind 1) names the HUD's clear picture at the position board's index, the
// position race HUD's (kind 0) at the lap total's and lap count's.
void WriteHudTextureIdTables();
inline constexpr uint32_t kHudAtlasTextureIds = 3;
inline constexpr uint32_t kHudClearTextureId = 4;
inline constexpr uint32_t kHudPositionTextureIndex = 3;
inline constexpr uint32_t kHudLapItemsTextureIndex = 6;
inline constexpr uint32_t kPositionRaceHudTextureListKind = 0;
inline constexpr uint32_t kLapRaceHudTextureListKind = 1;
// Elsewhere those indexes name atlas 1, as index 0 does.
static_assert(1 + kHudPositionTextureIndex % kHudAtlasTextureIds == 1);
static_assert(1 + kHudLapItemsTextureIndex % kHudAtlasTextureIds == 1);
static_assert(kHudPositionTextureIndex < kHudTextureIdTables[kLapRaceHudTextureListKind].count);
static_assert(kHudLapItemsTextureIndex < kHudTextureIdTables[kPositionRaceHudTextureListKind].count);

inline constexpr uint32_t kLoadLayoutCurvesAddress = 0x82100040;
inline constexpr uint32_t kLoadLayoutAnchorsAddress = 0x82100338;
inline constexpr uint32_t kSetUpLayoutTablesAddress = 0x82100498;
inline constexpr uint32_t kLoadCourseMapTransformAddress = 0x82100520;
inline constexpr uint32_t kLoadCourseMapTransformForAddress = 0x821005F8;
inline constexpr uint32_t kLoadHudTextureListAddress = 0x82100970;

// Stores key, selector and layout at binding words 0, 4 and 8; runs the
// kind row, colour set and rectangle readers, then by the layout's kind:
// 1 the bar steps; 0, 2 and 3 the anchors and the curves. 0. The readers
// by their table words: ReadLayoutKindRow is the element lookup B (word
// 0x823AFC18), ReadLayoutColourSets lookup A (0x823AFC24), ReadLayoutRects
// lookup C (0x823AFC2C), ReadLayoutBarSteps lookup D (0x823AFC20):
// BuildElementLookupB, BuildElementLookupA, BuildElementLookupC and
// BuildElementLookupD.
int32_t SetUpLayoutTables(uint32_t binding, uint32_t key, int32_t selector, uint32_t layout);
// The layout's anchors (needle records) from the key's rows of the needle
// anchor table; allocated only for a positive count. 0.
int32_t LoadLayoutAnchors(uint32_t binding);
// Curve A (main map, always allocated) and curve B (second map, only for a
// positive count) from the key's rows of the needle curve table whose
// selector byte is 2 or more or equals the binding's. 0.
int32_t LoadLayoutCurves(uint32_t binding);
// The sprite set's divisors, origins and rotation from the row of the first
// two characters of the course name ({+0 sprite set, +4 name}); a missing
// row leaves them. 0.
int32_t LoadCourseMapTransform(uint32_t request);
// Stores the sprite set and the name in the scratch record, then the above
// (the map widget's attach, CreateElementSprites, calls it so). 0.
int32_t LoadCourseMapTransformFor(uint32_t scratch, uint32_t course_name, uint32_t sprite_set);
// The screen element base's name for it (the map widget's attach).
inline int32_t LoadMapParams(uint32_t block, uint32_t code, uint32_t widget) {
  return LoadCourseMapTransformFor(block, code, widget);
}
// A new list of the kind's textures (group 5, id + 0x05000000; 0 for an id
// without one), or 0 for a kind outside 0 to 6. The caller frees it.
uint32_t LoadHudTextureList(uint32_t unused, uint32_t kind);

void RegisterHudRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
