// The screen element base's read-only data: the float constants its helpers
// and fades read, the bar rectangle rows, and its routines' registration.
#pragma once

#include <cstdint>

#include "game/math/math_data.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The cleared and unit values: the lower and upper scale limits of
// ScaleWidgetEntry, the cleared float of the fades.
inline constexpr uint32_t kElementLowConstant = kImageZero;
inline constexpr uint32_t kElementHighConstant = kImageOne;
// Added to a fade's elapsed time every frame.
inline constexpr uint32_t kFadeStepConstant = 0x82001568;

// The second half of the race modes' block (its first half holds their
// class table and constants).
inline constexpr uint32_t kScreenElementsImageData = ImageDataBlock(20) + kImageDataBlockSize / 2;
// The fraction of a width or height at which a quad's centre lies.
inline constexpr uint32_t kElementCentreFactor = kScreenElementsImageData + 0x00;
// The fade overlay's right and bottom edges: the whole 1280 x 720 screen.
inline constexpr uint32_t kOverlayRight = kScreenElementsImageData + 0x04;
inline constexpr uint32_t kOverlayBottom = kScreenElementsImageData + 0x08;
// The level a fade reaches at its end: a plain fade from black (negative:
// the alpha falls), a held fade to black.
inline constexpr uint32_t kFadeStartRate = kScreenElementsImageData + 0x0C;
inline constexpr uint32_t kFadeHeldRate = kScreenElementsImageData + 0x10;
// Five TexelRect rows, one per bar kind of the race board, inside the race
// board's rectangle table.
inline constexpr uint32_t kBarRectRows = 0x820026B0;
inline constexpr int32_t kBarRectRowCount = 5;
// Degrees to the radians of the rotation kernel and of sine: gauge outputs
// and the glow and pulse counters are degrees.
inline constexpr uint32_t kAngleFactor = kScreenElementsImageData + 0x70;  // AngleFactor
// Colour bytes of the layout tables to colour floats.
inline constexpr uint32_t kLayoutColourScale = kScreenElementsImageData + 0x74;
// The dial: the share of the sector quad's size from its corner 0 to the
// hub, the four sector bounds (angles, tested in order), the input units
// between its eleven ticks and the decay of a fading highlight.
inline constexpr uint32_t kDialHubFactor = kScreenElementsImageData + 0x78;
inline constexpr uint32_t kDialSectorBounds = kScreenElementsImageData + 0x7C;
inline constexpr uint32_t kDialTickSpacing = kScreenElementsImageData + 0x8C;
inline constexpr uint32_t kGlowDecay = kScreenElementsImageData + 0x90;
// The slide panel's distances: sprite 1 sliding out, sprites 2 to 4 both
// ways, sprite 1 sliding back.
inline constexpr uint32_t kSlideOut1 = kScreenElementsImageData + 0x94;
inline constexpr uint32_t kSlideShared = kScreenElementsImageData + 0x98;
inline constexpr uint32_t kSlideBack1 = kScreenElementsImageData + 0x9C;
// Frames per roll step of the rolling number's hundreds, tens and units.
inline constexpr uint32_t kRollStepFrames = kScreenElementsImageData + 0xA0;
// The layouts' group names A to N, eight bytes each, NUL-terminated.
inline constexpr uint32_t kLayoutGroupNames = kScreenElementsImageData + 0xB0;
inline constexpr uint32_t kLayoutGroupNameBytes = 8;
inline constexpr uint32_t kLayoutGroupNameCount = 14;
// The address of group name A + i.
inline constexpr uint32_t LayoutGroupName(char letter) {
  return kLayoutGroupNames + kLayoutGroupNameBytes * uint32_t(letter - 'A');
}
// The HUD widgets' constants, rows and names follow the names (to +0x1F0).
inline constexpr uint32_t kScreenElementsImageDataEnd = kScreenElementsImageData + 0x1F0;
static_assert(kScreenElementsImageDataEnd <= ImageDataBlock(20) + kImageDataBlockSize);
// The texts of names A to N.
inline constexpr const char* kLayoutGroupNameTexts[kLayoutGroupNameCount] = {
    "digits", "unit", "choice", "choice", "choice1", "option", "flag",
    "rects",  "rects", "rects1", "ticks", "lights", "slide1", "slide2"};

// Stand-ins for the values above that have no given address, and the step
// constant at its given one.
void WriteScreenElementImageData();
void WriteFadeStepConstant();

void RegisterScreenElementRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
