// The map menu's game data of our own (no image gives it): the point
// tables of the eight map areas, their counts and links, the float
// constants and the names of the map movie's children and labels. The
// folder maker names the map movie's children by the same texts. The data
// lies in our own data block 71 and is written at start-up.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kMapAreas = 8;
inline constexpr int kMapPointsPerAreaA = 111;
inline constexpr int kMapPointsPerAreaB = 35;
inline constexpr int kMapBands = 6;
inline constexpr int kMapLinkWords = 5;

// A point of the first table: its band number (1 to 6), then its world
// position in detail-map pixels.
struct MapPointA {
  be<int32_t> band;
  be<int32_t> unused4;
  be<int32_t> x;
  be<int32_t> y;
};
static_assert(sizeof(MapPointA) == 16);
// A typed point of the second table: its type, then its world position.
struct MapPointB {
  be<int32_t> type;
  be<int32_t> x;
  be<int32_t> y;
  be<int32_t> unused12;
};
static_assert(sizeof(MapPointB) == 16);
// The points a point of the first table links to (area x 1000 + index, 0
// none), in the same numbering as the first table.
struct MapPointLink {
  be<int32_t> ids[kMapLinkWords];
  be<int32_t> unused20;
};
static_assert(sizeof(MapPointLink) == 24);

inline constexpr uint32_t kMapMenuImageData = OwnDataBlock(71);
// Record (area - 1) x 111 + (index - 1); within an area ordered by band.
inline constexpr uint32_t MapPointsA = kMapMenuImageData;
inline constexpr uint32_t MapPointLinks = MapPointsA + kMapAreas * kMapPointsPerAreaA * sizeof(MapPointA);
// Record (area - 1) x 35 + (index - 1).
inline constexpr uint32_t MapPointsB = MapPointLinks + kMapAreas * kMapPointsPerAreaA * sizeof(MapPointLink);
inline constexpr uint32_t MapCountsA = MapPointsB + kMapAreas * kMapPointsPerAreaB * sizeof(MapPointB);  // 8 words
inline constexpr uint32_t MapCountsB = MapCountsA + 4 * kMapAreas;                                         // 8 words
inline constexpr uint32_t MapBandCountsA = MapCountsB + 4 * kMapAreas;  // 8 areas x 6 bands
inline constexpr uint32_t kMapMenuFloats = MapBandCountsA + 4 * kMapAreas * kMapBands;
// The float constants (single precision).
inline constexpr uint32_t FollowRate = kMapMenuFloats + 0x00;            // map follow per settle frame
inline constexpr uint32_t ParallaxFactor = kMapMenuFloats + 0x04;        // map pixels per cursor pixel
inline constexpr uint32_t ExactHitDistance = kMapMenuFloats + 0x08;      // squared distance of a hit; the unset marker
inline constexpr uint32_t NodeSnapRadius = kMapMenuFloats + 0x0C;        // squared radius around a grid node
inline constexpr uint32_t RepeatWrapFactor = kMapMenuFloats + 0x10;      // steps of the repeat layer's span
inline constexpr uint32_t RepeatWrapLow = kMapMenuFloats + 0x14;         // steps of its lower wrap threshold
inline constexpr uint32_t OverviewScrollYStart = kMapMenuFloats + 0x18;  // overview scroll after the reset
inline constexpr uint32_t ZoomStepFactor = kMapMenuFloats + 0x1C;        // share of a slide per frame
inline constexpr uint32_t SwitchShift = kMapMenuFloats + 0x20;           // the switch's away offset
inline constexpr uint32_t kMapMenuFloatsEnd = kMapMenuFloats + 0x40;

inline constexpr float kFollowRateValue = 3.0f;
inline constexpr float kParallaxFactorValue = 5.0f;
inline constexpr float kExactHitDistanceValue = 0.0f;
inline constexpr float kNodeSnapRadiusValue = 2500.0f;
inline constexpr float kRepeatWrapFactorValue = 4.0f;
inline constexpr float kRepeatWrapLowValue = -2.0f;
inline constexpr float kOverviewScrollYStartValue = -55.0f;
inline constexpr float kZoomStepFactorValue = 0.125f;
inline constexpr float kSwitchShiftValue = 120.0f;

// The names of the map movie's children and labels, one room each.
enum MapMenuName : uint32_t {
  StatusChild, ExitChild, CursorChild, PointerChild, MapLayer, RepeatLayer, SwitchChild, IntroChild,
  ZoomChildA, ZoomChildB, RouteListChild, RouteConfirmChild, HintChildPrev, HintChildCur,
  PlacePromptChild13, PlacePromptChild14,
  BandChild1, BandChild5 = BandChild1 + 4,
  AreaChildName1, AreaChildName8 = AreaChildName1 + 7,
  AreaLabelName1, AreaLabelName8 = AreaLabelName1 + 7,
  ExitLabel, StatusLabelExit, IntroLabelShow, IntroLabelSkip, PointerLabelReset, OverviewEntryLabel,
  RouteListLabelA, RouteListLabelB, SwitchLabelHome, SwitchLabelAway, RouteConfirmLabelYes,
  RouteConfirmLabelNo, PlacePromptLabel,
  HintPrevLabel0, HintPrevLabel3 = HintPrevLabel0 + 3,
  HintCurLabelNone, HintCurLabel0, HintCurLabel3 = HintCurLabel0 + 3,
  BandLabel1, BandLabel12, BandLabel123, BandLabel23, BandLabel234, BandLabel45, BandLabel456,
  BandLabel56, BandLabel6, BandLabelLowScroll, BandLabelHighScroll, BandLabelMiddle,
  MoveLabelUp, MoveLabelDown, MoveLabelLeft, MoveLabelRight, MoveLabelUpLeft, MoveLabelUpRight,
  MoveLabelDownLeft, MoveLabelDownRight, MoveLabelHalfUp, MoveLabelHalfDown, StillLabel,
  // The detail map's info panel and the labels of navigation, routes and places.
  InfoPanelChild, CompletedMarkChild,
  StatusLabelZoomIn, StatusLabelZoomOut, StatusLabelIdle, StatusLabelPop, StatusLabelAdd,
  StatusLabelFinish, StatusLabelLeave13, StatusLabelLeave14, StatusLabelPlace, ZoomChildLabel,
  PointerLabelGate13, PointerLabelGate14, PointerLabelPlain, PointerLabelNone, PointerLabelRouteOn,
  PointerLabelStart, PointerLabelEnd, PointerLabelBlocked, PointerLabelLocked,
  PointerLabelType1, PointerLabelType2, PointerLabelType3, PointerLabelType4, PointerLabelType5,
  PointerLabelType6, PointerLabelType7, PointerLabelType11, PointerLabelType12, PointerLabelType13,
  PointerLabelType14,
  PanelLabelRoute, PanelLabelNoRecord, PanelLabelType13, PanelLabelType14, PanelLabelTyped,
  kMapMenuNameCount,
};
inline constexpr uint32_t kMapMenuNames = kMapMenuFloatsEnd;
inline constexpr uint32_t kMapMenuNameRoom = 24;
inline constexpr uint32_t MapMenuNameAddress(MapMenuName name) { return kMapMenuNames + kMapMenuNameRoom * uint32_t(name); }
inline constexpr MapMenuName MapMenuNameAt(MapMenuName first, int offset) { return MapMenuName(uint32_t(first) + offset); }
inline constexpr uint32_t kMapMenuImageDataEnd = MapMenuNameAddress(kMapMenuNameCount);
static_assert(kMapMenuImageDataEnd <= OwnDataBlock(72));
extern const char* const kMapMenuNameTexts[kMapMenuNameCount];

// Writes the tables, the constants and the names.
void WriteMapMenuImageData();

}  // namespace game
