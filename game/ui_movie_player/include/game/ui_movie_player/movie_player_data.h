// The movie player's constant data: the two float constants K and K2, the
// identity matrix and colour transform, the movie signature, the root name
// and the no-name text, the class tables of the display object and of the
// default companions, and the seven handler tables of the frame walks.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Given addresses of the image.
inline constexpr uint32_t kIdentityMatrix = 0x8236D150;
inline constexpr uint32_t kIdentityColourTransform = 0x8236D190;
inline constexpr uint32_t kIdentityRecordsEnd = kIdentityColourTransform + 32;
// The movie signature (its first four characters start every movie
// resource; scripts see the movie's global object under it).
inline constexpr uint32_t kMovieSignatureText = 0x82011E84;
inline constexpr uint32_t kMovieSignatureTextEnd = kMovieSignatureText + 16;
// The fixed no-name text (the image's empty text).
inline constexpr uint32_t kNoNameText = 0x8200ED32;
inline constexpr uint32_t kDisplayObjectClass = 0x82012054;

// Our own part of the image data (after the UI runtime's texts): K, K2
// and the root name.
inline constexpr uint32_t kUiMovieImageData = ImageDataBlock(17) + 0x680;
inline constexpr uint32_t kMatrixConstantK = kUiMovieImageData;
inline constexpr uint32_t kSingularConstantK2 = kUiMovieImageData + 4;
inline constexpr uint32_t kRootNameText = kUiMovieImageData + 8;
// The scale of the scripts' time: milliseconds from the player's time in
// 1/60 s (times the time base 60).
inline constexpr uint32_t kOpcodeTimeScale = kUiMovieImageData + 0x1C;
// The drawer's three built-in movie function names: the pad drives the
// movie (the handle's direction-source byte 1), it does not (0), and the
// movie is busy (the handle's busy word 1).
inline constexpr uint32_t kPadOnFunctionText = kUiMovieImageData + 0x20;
inline constexpr uint32_t kPadOffFunctionText = kUiMovieImageData + 0x28;
inline constexpr uint32_t kBusyFunctionText = kUiMovieImageData + 0x30;
// K_COLOUR: the scale of a colour byte.
inline constexpr uint32_t kMovieColourScale = kUiMovieImageData + 0x38;
inline constexpr uint32_t kUiMovieImageDataEnd = kUiMovieImageData + 0x40;
static_assert(kUiMovieImageDataEnd <= ImageDataBlock(17) + kImageDataBlockSize / 2);

// The values our image carries.
inline constexpr float kMatrixConstantValue = 1.0f;
inline constexpr float kSingularConstantValue = 0.0f;
inline constexpr const char* kMovieSignatureValue = "movie";
inline constexpr const char* kRootNameValue = "root";
inline constexpr float kOpcodeTimeScaleValue = 1000.0f;
inline constexpr const char* kPadOnFunctionValue = "pad_on";
inline constexpr const char* kPadOffFunctionValue = "pad_off";
inline constexpr const char* kBusyFunctionValue = "busy";
inline constexpr float kMovieColourScaleValue = 1.0f / 255.0f;

float MatrixConstantK();
float SingularConstantK2();
float OpcodeTimeScale();
float ColourByteScale();

// The handler tables (routine addresses of ours, in guest data of ours).
uint32_t UpdateCommandTable();
uint32_t DrawCommandTable();
uint32_t UpdateCharacterTable();
uint32_t DrawCharacterTable();
uint32_t GroupItemTable();
uint32_t MatrixKindTable();
uint32_t ColourKindTable();
// The class table a display object ends its destruction with.
uint32_t DisplayObjectBaseClass();

// The identity records, K, K2, the signature, root and no-name texts.
void WriteUiMoviePlayerImageData();
void WriteIdentityRecords();
void WriteMovieSignatureText();
void WriteNoNameText();
// The class tables of the display object and the default companions, and
// the handler tables: written always.
void WriteUiMoviePlayerTables();
void RegisterUiMoviePlayerTableRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
