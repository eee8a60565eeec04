// The front-end services' constants of the game's data (image data without
// a given address): the reveal timer's start value, which the screen update
// restores when a revealing text was not drawn, and the lowest motor level
// the vibration stop sets.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

inline constexpr uint32_t kFrontEndServicesImageData = ImageDataBlock(21) + 0xF00;
inline constexpr uint32_t kRevealStartValue = kFrontEndServicesImageData + 0x00;  // float
inline constexpr uint32_t kFrontEndFloatA = kFrontEndServicesImageData + 0x04;    // float
inline constexpr uint32_t kFrontEndServicesImageDataEnd = kFrontEndServicesImageData + 0x10;
static_assert(kFrontEndServicesImageDataEnd <= ImageDataBlock(22));

// Our values: the reveal starts at its first character; the lowest motor
// level is a motor at rest.
inline constexpr float kRevealStart = 0.0f;
inline constexpr float kLowestMotorLevel = 0.0f;
void WriteFrontEndServicesImageData();

}  // namespace game
