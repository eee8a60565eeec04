// Small routines shared by the whole game.
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

// The empty routine: it reads and writes nothing and leaves every register
// as it came. It fills class-table and handler-table slots that have nothing
// to do and stands for the diagnostic output this build does not have; its
// guest address is rex::HostRoutineAddress<&NoOp>().
void NoOp();

// Writes the colour of (hue in degrees, any integer; saturation and value
// 0..255) with the given alpha at `destination` as the bytes alpha, red,
// green, blue (the big-endian word 0xAARRGGBB). The view code calls it
// HsvToColourWord; also named HsvToRgb and NormalizeDegreesLookup.
void HsvToColour(uint32_t destination, int32_t hue, int32_t saturation, int32_t value, uint8_t alpha);

// Writes the default values of a frame-timing record into its second,
// third, fourth, sixth and thirteenth words; the others are not touched.
void FillRecordDefaults(uint32_t record);

// Routines of this module reached through the function table.
void RegisterCommonRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
