// The game folder's arcade data: what the console image carries for the
// arcade machine besides most of its program (the folder has the bytes the
// first blocks read; the start-up at 0x230B has no block yet, so the machine
// restarts there at every step and shows RAM as a reset leaves it: tile 0xFF
// in palette 63 everywhere).
// Four compressed images from our encoder, each within its span: the
// folder font's 8 x 8 glyphs for the codes the program prints (digits at
// 0-9 and 0x30-0x39, letters at 0x41-0x5A, a blank at 0x40), a test-card
// tile at 0xFF, a few sprites, the colour lookup and 32 colours; eight
// waveforms; the stream parameter 1.0; the texts "PAUSE" and five blanks and
// the kept value's format "%06X" (the kept value is a BCD score).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "arcade_data_writer.h"

namespace gamefolder {

// The test card's palette and its four colour numbers (pixel values 0-3:
// the tile's quadrants, top left first, then top right, bottom left and
// bottom right), and the colour numbers' RGB.
inline constexpr uint32_t kArcadeTestCardTile = 0xFF;
inline constexpr uint32_t kArcadeTestCardPalette = 63;
inline constexpr uint8_t kArcadeTestCardColours[4] = {4, 1, 2, 3};
inline constexpr uint8_t kArcadeColourRgb[8][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0}, {255, 255, 0},
                                                 {0, 0, 255}, {0, 255, 0},     {0, 255, 255}, {255, 0, 255}};
// Glyph ink is pixel value 3; palettes other than these show it white.
inline constexpr uint32_t kArcadePausedPalette = 1;  // yellow ink

// What the program's first blocks read of the program image, values of
// ours: the mode-2 interrupt table's word for vector byte 0xFA (the
// interrupt handler), the digit limits of the four two-digit counters (BCD:
// frames of a second, seconds, minutes, then hours up to 99), the timer
// handler table (handler 0 queues a command, the others are the lone RET
// until their ranges exist), the command it queues, and the RET after it.
inline constexpr uint16_t kArcadeInterruptVectorAt = 0x3FFA;
inline constexpr uint16_t kArcadeInterruptEntry = 0x008D;
inline constexpr uint16_t kArcadeDigitLimitsAt = 0x0219;
inline constexpr std::array<uint8_t, 8> kArcadeDigitLimits = {0x0A, 0x60, 0x0A, 0x60, 0x0A, 0x60, 0x0A, 0xA0};
inline constexpr uint16_t kArcadeTimerHandlerTableAt = 0x0247;
inline constexpr uint16_t kArcadeTimerHandlers = 10;
inline constexpr uint16_t kArcadeQueueingTimerHandler = 0x0263;
inline constexpr uint16_t kArcadeTimerCommandAt = 0x0264;
inline constexpr std::array<uint8_t, 2> kArcadeTimerCommand = {0x01, 0x00};
inline constexpr uint8_t kArcadeRetOpcode = 0xC9;
// The state dispatchers' jump tables, after the RST 20h at 0x03CB (on the
// state byte 4E00h), 0x03D7 (4E01h), 0x0416 (4E02h), 0x05E8 (4E03h) and
// 0x06C1 (4E04h). State 0 of 4E00h is the attract mode on 4E01h: its first
// step (0x03DC) sets up and moves 4E01h on to 0x03FE, which runs the attract
// sequence on 4E02h until a credit is counted, then makes 4E00h 1. State 1
// is the credit and start on 4E03h: 0x05F3 (phase 1) shows the credit,
// 0x061B waits for the start button and counts a credit down (phase 2),
// 0x0674 sets up the game and 0x06A8 makes 4E00h 2, the play on 4E04h.
// Words whose entries belong to ranges not built yet (the wait heads, whose
// ten calls are, and the play's steps) hold the lone RET, a state that only
// returns.
inline constexpr uint16_t kArcadeMainStatesAt = 0x03CC;
inline constexpr std::array<uint16_t, 4> kArcadeMainStates = {0x03D4, 0x05E5, 0x06BE, 0x1065};
inline constexpr uint16_t kArcadeAttractStatesAt = 0x03D8;
inline constexpr std::array<uint16_t, 2> kArcadeAttractStates = {0x03DC, 0x03FE};
inline constexpr uint16_t kArcadeAttractSequenceAt = 0x0417;
inline constexpr uint16_t kArcadeAttractSequenceWords = 36;
inline constexpr std::array<uint16_t, 15> kArcadeAttractSequence = {
    0x045F, 0x0471, 0x047F, 0x0485, 0x048B, 0x0499, 0x049F, 0x04A5,
    0x04B3, 0x04B9, 0x04BF, 0x04CD, 0x04D3, 0x04D8, 0x04E0};
inline constexpr uint16_t kArcadeCreditStatesAt = 0x05E9;
inline constexpr std::array<uint16_t, 5> kArcadeCreditStates = {0x05F3, 0x061B, 0x0674, 0x06A8, 0x1065};
inline constexpr uint16_t kArcadePlayStatesAt = 0x06C2;
inline constexpr uint16_t kArcadePlayStateWords = 38;
// The ROM tables of the fill's continuation and the table fetch: six-byte
// records at 0x0796 (the first byte of record n is n modulo 6), the step
// table at 0x32FF (four unit steps as x, y bytes: right, down, left, up, so
// that codes c and c XOR 2 are opposite), and six 42-byte sources at 0x330F
// (source v holds the bytes v, v + 1, ...).
inline constexpr uint16_t kArcadeRecordsAt = 0x0796;
inline constexpr uint16_t kArcadeRecords = 43;
inline constexpr uint16_t kArcadeStepTableAt = 0x32FF;
inline constexpr std::array<uint8_t, 8> kArcadeSteps = {0x01, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0xFF};
inline constexpr uint16_t kArcadeSourcesAt = 0x330F;
inline constexpr uint16_t kArcadeSources = 6, kArcadeSourceBytes = 42;
// Writes them into the program image.
void WriteArcadeProgramBytes();

// The data; `problem` says why it cannot be made (the font, or an image
// past its span).
bool ArcadeProgramData(vk8test::ArcadeImageData& data, std::string& problem);
// Writes it at its guest addresses.
bool WriteArcadeProgramData(std::string& problem);

}  // namespace gamefolder
