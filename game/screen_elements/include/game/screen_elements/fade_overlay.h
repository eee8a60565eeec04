// Plain screen rectangles and the full-screen fade overlay of the HUD
// screens: DrawElementRect queues one rectangle in a packed colour or with a
// whole texture; a FadeOverlay (28 bytes inside a HUD object) is drawn, when
// visible, as one full-screen rectangle in base colour + ramp colour, and a
// fade started on it ramps the ramp colour's alpha byte once per frame.
// SpriteGroupDrawStub is the HUD classes' way to the sprite draw. Game thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct FadeOverlay {
  uint8_t visible;  // drawn when non-zero
  uint8_t unused1[3];
  be<uint32_t> hold;        // non-zero: the overlay stays when its fade ends
  be<uint32_t> baseColour;  // packed: alpha in the top byte, then red, green, blue
  be<uint32_t> rampColour;  // added to the base colour (32-bit sum) when drawn
  be<float> duration;       // at or below the low constant: no fade runs
  be<float> rate;           // level per elapsed unit
  be<float> elapsed;
};
static_assert(offsetof(FadeOverlay, hold) == 4);
static_assert(offsetof(FadeOverlay, baseColour) == 8);
static_assert(offsetof(FadeOverlay, rampColour) == 12);
static_assert(offsetof(FadeOverlay, duration) == 16);
static_assert(offsetof(FadeOverlay, rate) == 20);
static_assert(offsetof(FadeOverlay, elapsed) == 24);
static_assert(sizeof(FadeOverlay) == 28);

inline constexpr uint32_t kDrawElementRectAddress = 0x820F8DF0;
inline constexpr uint32_t kDrawElementIfVisibleAddress = 0x820F9288;
inline constexpr uint32_t kSpriteGroupDrawStubAddress = 0x820F92C8;
// The race HUD classes call these two StepElementAnimation and
// UpdateElementFloats.
inline constexpr uint32_t kStepFadeOverlayAddress = 0x820FDE18;
inline constexpr uint32_t kStartFadeOverlayAddress = 0x820FDEA0;

// The length every HUD fade is started with: a second at the step constant.
inline constexpr int32_t kHudFadeLength = 3000;

// One rectangle from (left, top) to (right, bottom): its own identity
// transform, then a colour quad (no texture) or the whole texture stretched
// over it.
void DrawElementRect(uint32_t colour, uint32_t texture, float left, float top, float right, float bottom);
// Not visible, not held, both colours 0xFF000000, the floats at the low
// constant.
void InitElementColourState(uint32_t overlay);
// The full-screen rectangle in base + ramp colour, when visible.
void DrawElementIfVisible(uint32_t overlay);
// The sprite draw of the element, through the function table.
void SpriteGroupDrawStub(uint32_t element);
// Routines that do nothing; only addresses in the game's data reach them.
void EmptyElementRoutineA();
void EmptyElementRoutineB();
void EmptyElementRoutineC();

// A fade from the base colour 0xFF000000, removed at its end. A length of 0
// or less starts nothing.
void StartFadeOverlay(uint32_t overlay, int32_t n);
// A fade from colour 0 that stays drawn at its end. A length of 0 or less
// starts nothing. The race frames start the overlay element's timer with
// it (their StepElementTimer).
void StartHeldFadeOverlay(uint32_t overlay, int32_t n);
// One frame of the fade: elapsed advances by the step constant and the ramp
// alpha follows; the step that finds elapsed at the length ends the fade.
// Always 1.
int32_t StepFadeOverlay(uint32_t overlay);

}  // namespace game
