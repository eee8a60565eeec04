// The graphics manager's part of the image's data: the render-target class
// tables (our routines, written always) and the stand-ins for the image's
// shader microcode, vertex element lists, target formats, state tables and
// the frame timer's unit.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// Class tables of TargetTexture and CaptureTarget (kTargetClassSlots words each).
inline constexpr uint32_t kTargetTextureClassTable = kGraphicsImageData + 0x000;
inline constexpr uint32_t kCaptureTargetClassTable = kGraphicsImageData + 0x020;

// From here on: data that a loaded image carries.
inline constexpr uint32_t kGraphicsImageDataFirst = kGraphicsImageData + 0x040;

// TargetFormatTable: {texture format word, colour-surface format word} by
// format index.
inline constexpr uint32_t kTargetFormatTable = kGraphicsImageData + 0x040;
inline constexpr uint32_t kTargetFormatCount = 1;
// kt (f64): the frame timer's unit per second; 1000 counts milliseconds.
inline constexpr uint32_t kFrameTimerUnit = kGraphicsImageData + 0x060;
// The first three entries {state code, value} of DefaultRenderStateTable and
// the state code of its fourth (whose value is 0).
inline constexpr uint32_t kDefaultRenderStateHead = kGraphicsImageData + 0x070;
inline constexpr uint32_t kDefaultRenderStateHeadEntries = 3;
// State codes, each list ended by kStateListEnd.
inline constexpr uint32_t kRenderStateCaptureList = kGraphicsImageData + 0x090;
inline constexpr uint32_t kSamplerStateCaptureList = kGraphicsImageData + 0x220;
// {sampler-state code, value} entries ended by a code kStateListEnd.
inline constexpr uint32_t kDefaultSamplerStateTable = kGraphicsImageData + 0x280;
// ShaderMicrocodeTable: kShaderProgramCount entries {pixel microcode, vertex
// microcode}, and the microcode they point to.
inline constexpr uint32_t kShaderMicrocodeTable = kGraphicsImageData + 0x330;
inline constexpr uint32_t kShaderMicrocode = kGraphicsImageData + 0x700;
// DeclarationElementLists: kVertexDeclarationCount pointers to element lists.
inline constexpr uint32_t kDeclarationElementLists = kGraphicsImageData + 0xAD0;
inline constexpr uint32_t kVertexElementLists = kGraphicsImageData + 0xBE0;
inline constexpr uint32_t kGraphicsImageDataEnd = kGraphicsImageData + 2 * kImageDataBlockSize;
static_assert(kGraphicsImageDataEnd <= kImageTableArea);

inline constexpr uint32_t kStateListEnd = 0x7FFFFFFF;
inline constexpr uint32_t kShaderProgramCount = 122;
inline constexpr uint32_t kVertexDeclarationCount = 67;

// Our microcode of shader program k is one word: the tag, the stage (1
// pixel, 2 vertex) in bits 8-15 and k in the low byte.
inline constexpr uint32_t kShaderMicrocodeTag = 0x56530000;
inline constexpr uint32_t kPixelShaderStage = 1;
inline constexpr uint32_t kVertexShaderStage = 2;

// Stands in for the image's graphics data: writes it at its guest addresses.
void WriteGraphicsImageData();

}  // namespace game
