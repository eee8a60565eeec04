// The screen filter: a full-screen pass over the composed frame at the end
// of every frame while it is enabled, with eight pixel-shader constants that
// render-command packet type 4 sets, restores or switches off.
// Render thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The block at kScreenFilterParameters (and its stored defaults at
// kDefaultScreenFilterParameters).
struct ScreenFilterParameters {
  uint8_t Enabled;             // the pass runs at frame end when not 0
  uint8_t Reserved[3];
  be<float> Constants[8][4];   // pixel-shader registers 0..7
};
static_assert(sizeof(ScreenFilterParameters) == 132);
static_assert(offsetof(ScreenFilterParameters, Constants) == 4);

// Packet type 4's payload.
struct ScreenFilterPacket {
  be<int32_t> mode;            // negative: set from the vectors; 1: defaults; 0, 2 and above: off
  uint8_t firstSelector;
  uint8_t secondSelector;
  uint8_t unused[2];
  be<float> vectors[7][3];
};
static_assert(sizeof(ScreenFilterPacket) == 92);
static_assert(offsetof(ScreenFilterPacket, vectors) == 8);

// Handler of packet type 4: the mode word, the two selector bytes and the
// addresses of the seven three-float vectors.
void ExecParameterBlockCommand(int32_t mode, uint8_t first_selector, uint8_t second_selector, uint32_t vector0,
                               uint32_t vector1, uint32_t vector2, uint32_t vector3, uint32_t vector4,
                               uint32_t vector5, uint32_t vector6);
// Draws the composed frame over the whole screen through program 88 with
// the block's constants.
void DrawScreenFilterPass(uint32_t block);

}  // namespace game
