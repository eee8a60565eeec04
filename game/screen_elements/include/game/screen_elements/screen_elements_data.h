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

inline constexpr uint32_t kScreenElementsImageData = ImageDataBlock(20);
// The fraction of a width or height at which a quad's centre lies.
inline constexpr uint32_t kElementCentreFactor = kScreenElementsImageData + 0x00;
// The fade overlay's right and bottom edges: the whole 1280 x 720 screen.
inline constexpr uint32_t kOverlayRight = kScreenElementsImageData + 0x04;
inline constexpr uint32_t kOverlayBottom = kScreenElementsImageData + 0x08;
// The level a fade reaches at its end: a plain fade from black (negative:
// the alpha falls), a held fade to black.
inline constexpr uint32_t kFadeStartRate = kScreenElementsImageData + 0x0C;
inline constexpr uint32_t kFadeHeldRate = kScreenElementsImageData + 0x10;
// Five TexelRect rows, one per bar kind of the race board.
inline constexpr uint32_t kBarRectRows = kScreenElementsImageData + 0x20;
inline constexpr int32_t kBarRectRowCount = 5;
inline constexpr uint32_t kScreenElementsImageDataEnd = kBarRectRows + 16 * kBarRectRowCount;

// Stand-ins for the values above that have no given address, and the step
// constant at its given one.
void WriteScreenElementImageData();
void WriteFadeStepConstant();

void RegisterScreenElementRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
