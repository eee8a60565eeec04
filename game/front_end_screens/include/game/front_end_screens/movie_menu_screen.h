// The movie-driven map menu's one object: a UI movie of eight map areas
// with a cursor, driven through this record by a per-frame state machine.
// The object lies in our own data area, reached through one pointer global
// that an initialiser of ours sets at start-up. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kMapAreaCount = 8;
// Bounds routeLength: valid route entries are 0 to routeLength - 1, and a sixteenth would land on
// selArea, which follows the array directly.
inline constexpr int kMapRouteIdWords = 15;

// An overlay on guest memory, not an object the host constructs: routines take its guest address
// and read or write fields in place, so the state outlives each frame. Field order and widths are
// part of the layout; pointers are held as 32-bit guest addresses.
struct MovieMenuScreen {
  be<uint32_t> movie;        // the movie handle slot of the screen's UI movie
  // The lookups differ when this is 0: GetScreenRecordValue and FindScreenRecordIndex give 0, and
  // only area 1 counts as available. A 0 from FindScreenRecordIndex therefore means either the
  // first record or no table.
  be<uint32_t> screenTable;  // the owner's RecordTableSet, 0 none
  // While set, the video interlude also asks the layer's skip query, which can stop the video
  // early.
  uint8_t ownerFlag;
  uint8_t videoPlaying;
  uint8_t unused0A[2];
  be<int32_t> detailRecordA;  // -1 none
  be<int32_t> detailRecordB;  // -1 none
  uint8_t suspended;
  uint8_t notifyFlag;
  uint8_t unused16[2];
  be<int32_t> settleDelay;
  be<int32_t> lastAxisX;
  be<int32_t> lastAxisY;
  be<int32_t> repeatCount;
  // Selects the routine of the frame: 11 overview, 12 zoom in, 21 detail map, 22 zoom out, 13 and
  // 14 video start, 15 video running, 31 typed place prompt, 4 setting switch, 45 route confirm.
  be<int32_t> state;  // -1 idle
  // The state returned to at once when states 13 or 14 find no free movie layer.
  be<int32_t> savedState;
  // The switch's resting position, captured before the directions move it. Captured later, it
  // would record the moved position, and home could not be told from away.
  be<float> switchHomeX;
  be<float> switchHomeY;
  be<uint32_t> videoLayer;
  // Neither step may be 0, as the grid snap divides by both. With steps 20 and 10, world (63, 38)
  // rounds to column 3 and half row 4; the parities differ, so the half row becomes 5 and the node
  // is (60, 50).
  be<int32_t> columnStep;   // u
  be<int32_t> halfRowStep;  // v
  be<int32_t> worldMinX;
  be<int32_t> worldMaxX;
  be<int32_t> worldMinY;
  be<int32_t> worldMaxY;
  be<int32_t> marginMinX;
  be<int32_t> marginMaxX;
  be<int32_t> marginMinY;
  be<int32_t> marginMaxY;
  be<int32_t> driftSpeedX;
  be<int32_t> driftSpeedY;
  // A drift moves by frames rather than by grid steps, so SnapMapCursor has to follow it to bring
  // scroll and cursor back onto the grid or a point.
  be<int32_t> driftActive;
  be<int32_t> driftUpFrames;
  be<int32_t> driftDownFrames;
  be<int32_t> driftRightFrames;
  be<int32_t> driftLeftFrames;
  be<int32_t> driftThreshold;
  // One frame's movement of the cursor child in states 6, 12 and 22. With 7 left and a step of 5,
  // the first frame leaves 2 and the next lands exactly, so the child cannot overshoot.
  be<float> zoomDeltaX;
  be<float> zoomDeltaY;
  be<float> mapBaseX;
  be<float> mapBaseY;
  be<float> overviewScrollX;
  be<float> overviewScrollY;
  // World bounding boxes, entry g - 1 for area g.
  be<int32_t> areaMinX[kMapAreaCount];
  // The four arrays are parallel: area 3's box is entry 2 of each.
  be<int32_t> areaMaxX[kMapAreaCount];
  be<int32_t> areaMinY[kMapAreaCount];
  be<int32_t> areaMaxY[kMapAreaCount];
  be<int32_t> moveResult;
  be<int32_t> rowParity;  // +1 or -1 (up)
  // Scrolling alone changes the world position. Cursor 100 with scroll 400 is world 500; if the
  // scroll goes to 420, the cursor must go to 80 to stay on the same spot.
  be<int32_t> cursorX;    // screen position, relative to the scroll
  be<int32_t> cursorY;
  be<int32_t> scrollX;  // world position of the screen origin
  be<int32_t> scrollY;
  // PlaceMapCursor clears this, so a caller that needs the direction has to read it before placing
  // the cursor.
  be<int32_t> moveDirX;
  be<int32_t> settleCount;
  be<int32_t> moveBurst;
  be<int32_t> pointerChildId;
  be<int32_t> cursorChildId;
  be<int32_t> mapLayerId;
  be<int32_t> repeatLayerId;
  be<int32_t> areaChildIds[kMapAreaCount];  // -1 in the first word until filled
  be<int32_t> areaLabelIds[kMapAreaCount];
  be<int32_t> lastBandView;
  // Seven unavailable areas mean that exactly one is open. Without a screen table that is the
  // case, since only area 1 is available then, and the mode becomes 1.
  be<int32_t> mapMode;
  be<int32_t> detailArea;
  be<int32_t> detailIndex;
  // Going back in the detail map removes the last entry; at 0 it zooms out to the overview
  // instead.
  be<int32_t> routeLength;
  // Area 3, index 42 is stored as 3042. The index must stay below 1000, or it would read as part
  // of the area.
  be<int32_t> routeIds[kMapRouteIdWords];  // area x 1000 + index
  be<int32_t> selArea;
  be<int32_t> searchBand;
  // Read together with selArea and selIndex, since an index means nothing without its table.
  // Points of the first table follow the route rules, those of the second act by their place type.
  be<int32_t> selTable;  // 1 the first point table, 2 the second, -1 none
  be<int32_t> selIndex;
  be<int32_t> selStatus;
  be<float> snapRadius;
  // Both the limit and the result of a search, so it must be preset before each one. Preset to 50,
  // points at 60, 30 and 40 leave 30; a value left from an earlier search would shut out farther
  // points.
  be<float> bestDistance;
  // Preset along with the distance, because a search that finds nothing nearer still hands this
  // position back, less the scroll.
  be<int32_t> bestX;
  be<int32_t> bestY;
  be<int32_t> panelOffsetX;
  be<int32_t> panelY;
  // 0 marks an unavailable area. Levels only rise within one computation: a first point in band 2
  // with visited points linking to bands 4 and 3 gives 4.
  be<int32_t> areaLevel[kMapAreaCount];
  be<int32_t> placePromptChildId;
  be<int32_t> hintMode;
  be<int32_t> lastHintMode;
};
// These checks stop the build when a field is added, resized or moved. For example, areaMinX at
// 0x9C plus eight words of 4 bytes puts areaMaxX at 0xBC.
static_assert(offsetof(MovieMenuScreen, movie) == 0x00);
static_assert(offsetof(MovieMenuScreen, screenTable) == 0x04);
static_assert(offsetof(MovieMenuScreen, ownerFlag) == 0x08);
static_assert(offsetof(MovieMenuScreen, videoPlaying) == 0x09);
static_assert(offsetof(MovieMenuScreen, detailRecordA) == 0x0C);
static_assert(offsetof(MovieMenuScreen, detailRecordB) == 0x10);
static_assert(offsetof(MovieMenuScreen, suspended) == 0x14);
static_assert(offsetof(MovieMenuScreen, notifyFlag) == 0x15);
static_assert(offsetof(MovieMenuScreen, settleDelay) == 0x18);
static_assert(offsetof(MovieMenuScreen, lastAxisX) == 0x1C);
static_assert(offsetof(MovieMenuScreen, lastAxisY) == 0x20);
static_assert(offsetof(MovieMenuScreen, repeatCount) == 0x24);
static_assert(offsetof(MovieMenuScreen, state) == 0x28);
static_assert(offsetof(MovieMenuScreen, savedState) == 0x2C);
static_assert(offsetof(MovieMenuScreen, switchHomeX) == 0x30);
static_assert(offsetof(MovieMenuScreen, switchHomeY) == 0x34);
static_assert(offsetof(MovieMenuScreen, videoLayer) == 0x38);
static_assert(offsetof(MovieMenuScreen, columnStep) == 0x3C);
static_assert(offsetof(MovieMenuScreen, halfRowStep) == 0x40);
static_assert(offsetof(MovieMenuScreen, worldMinX) == 0x44);
static_assert(offsetof(MovieMenuScreen, worldMaxX) == 0x48);
static_assert(offsetof(MovieMenuScreen, worldMinY) == 0x4C);
static_assert(offsetof(MovieMenuScreen, worldMaxY) == 0x50);
static_assert(offsetof(MovieMenuScreen, marginMinX) == 0x54);
static_assert(offsetof(MovieMenuScreen, marginMaxX) == 0x58);
static_assert(offsetof(MovieMenuScreen, marginMinY) == 0x5C);
static_assert(offsetof(MovieMenuScreen, marginMaxY) == 0x60);
static_assert(offsetof(MovieMenuScreen, driftSpeedX) == 0x64);
static_assert(offsetof(MovieMenuScreen, driftSpeedY) == 0x68);
static_assert(offsetof(MovieMenuScreen, driftActive) == 0x6C);
static_assert(offsetof(MovieMenuScreen, driftUpFrames) == 0x70);
static_assert(offsetof(MovieMenuScreen, driftDownFrames) == 0x74);
static_assert(offsetof(MovieMenuScreen, driftRightFrames) == 0x78);
static_assert(offsetof(MovieMenuScreen, driftLeftFrames) == 0x7C);
static_assert(offsetof(MovieMenuScreen, driftThreshold) == 0x80);
static_assert(offsetof(MovieMenuScreen, zoomDeltaX) == 0x84);
static_assert(offsetof(MovieMenuScreen, zoomDeltaY) == 0x88);
static_assert(offsetof(MovieMenuScreen, mapBaseX) == 0x8C);
static_assert(offsetof(MovieMenuScreen, mapBaseY) == 0x90);
static_assert(offsetof(MovieMenuScreen, overviewScrollX) == 0x94);
static_assert(offsetof(MovieMenuScreen, overviewScrollY) == 0x98);
static_assert(offsetof(MovieMenuScreen, areaMinX) == 0x9C);
static_assert(offsetof(MovieMenuScreen, areaMaxX) == 0xBC);
static_assert(offsetof(MovieMenuScreen, areaMinY) == 0xDC);
static_assert(offsetof(MovieMenuScreen, areaMaxY) == 0xFC);
static_assert(offsetof(MovieMenuScreen, moveResult) == 0x11C);
static_assert(offsetof(MovieMenuScreen, rowParity) == 0x120);
static_assert(offsetof(MovieMenuScreen, cursorX) == 0x124);
static_assert(offsetof(MovieMenuScreen, cursorY) == 0x128);
static_assert(offsetof(MovieMenuScreen, scrollX) == 0x12C);
static_assert(offsetof(MovieMenuScreen, scrollY) == 0x130);
static_assert(offsetof(MovieMenuScreen, moveDirX) == 0x134);
static_assert(offsetof(MovieMenuScreen, settleCount) == 0x138);
static_assert(offsetof(MovieMenuScreen, moveBurst) == 0x13C);
static_assert(offsetof(MovieMenuScreen, pointerChildId) == 0x140);
static_assert(offsetof(MovieMenuScreen, cursorChildId) == 0x144);
static_assert(offsetof(MovieMenuScreen, mapLayerId) == 0x148);
static_assert(offsetof(MovieMenuScreen, repeatLayerId) == 0x14C);
static_assert(offsetof(MovieMenuScreen, areaChildIds) == 0x150);
static_assert(offsetof(MovieMenuScreen, areaLabelIds) == 0x170);
static_assert(offsetof(MovieMenuScreen, lastBandView) == 0x190);
static_assert(offsetof(MovieMenuScreen, mapMode) == 0x194);
static_assert(offsetof(MovieMenuScreen, detailArea) == 0x198);
static_assert(offsetof(MovieMenuScreen, detailIndex) == 0x19C);
static_assert(offsetof(MovieMenuScreen, routeLength) == 0x1A0);
static_assert(offsetof(MovieMenuScreen, routeIds) == 0x1A4);
static_assert(offsetof(MovieMenuScreen, selArea) == 0x1E0);
static_assert(offsetof(MovieMenuScreen, searchBand) == 0x1E4);
static_assert(offsetof(MovieMenuScreen, selTable) == 0x1E8);
static_assert(offsetof(MovieMenuScreen, selIndex) == 0x1EC);
static_assert(offsetof(MovieMenuScreen, selStatus) == 0x1F0);
static_assert(offsetof(MovieMenuScreen, snapRadius) == 0x1F4);
static_assert(offsetof(MovieMenuScreen, bestDistance) == 0x1F8);
static_assert(offsetof(MovieMenuScreen, bestX) == 0x1FC);
static_assert(offsetof(MovieMenuScreen, bestY) == 0x200);
static_assert(offsetof(MovieMenuScreen, panelOffsetX) == 0x204);
static_assert(offsetof(MovieMenuScreen, panelY) == 0x208);
static_assert(offsetof(MovieMenuScreen, areaLevel) == 0x20C);
static_assert(offsetof(MovieMenuScreen, placePromptChildId) == 0x22C);
static_assert(offsetof(MovieMenuScreen, hintMode) == 0x230);
static_assert(offsetof(MovieMenuScreen, lastHintMode) == 0x234);
static_assert(sizeof(MovieMenuScreen) == 0x238);
inline constexpr uint32_t kMovieMenuScreenSize = sizeof(MovieMenuScreen);

// Our data block of the map menu: the object, then its pointer global.
inline constexpr uint32_t kMovieMenuDataBlock = OwnDataBlock(70);
inline constexpr uint32_t kMovieMenuScreenAddress = kMovieMenuDataBlock;
// The object takes 0x238 of the 0x400 bytes before this pointer; growing past that would overwrite
// it.
inline constexpr uint32_t kMovieMenuScreenPointer = kMovieMenuDataBlock + 0x400;
// Exclusive end: the first address after the pointer's four bytes.
inline constexpr uint32_t kMovieMenuDataEnd = kMovieMenuScreenPointer + 4;

// The start-up initialiser: the object zeroed with `suspended` 0 and
// `placePromptChildId` and `lastBandView` -1 (no routine sets those two
// before reading them), and the pointer global set to it.
void ConstructMovieMenuScreen();
// The object the pointer global designates.
uint32_t MovieMenuScreenObject();
// Gives a reference straight into guest memory, so writes take effect at once. Nothing is checked
// here; the address must be that of the constructed object.
inline MovieMenuScreen& MenuAt(uint32_t menu) { return *GuestRef<MovieMenuScreen>(menu); }

}  // namespace game
