// The game folder's arcade data: what the console image carries for the
// arcade machine besides most of its program (the folder has the bytes the
// built blocks read: from the reset the start-up fills the screen, the first
// interrupt leads to the run-time set-up, and the main loop clears the
// screen and draws the title that the attract set-up's requests ask for).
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
#include <string_view>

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
// ours: the mode-2 interrupt table's words (vector byte 0xFA, the start-up's:
// the self-test chain at 0x3000, which goes on to the run-time set-up and
// leaves vector byte 0xFC; 0xFC: the interrupt handler), the digit limits of the four two-digit counters (BCD:
// frames of a second, seconds, minutes, then hours up to 99), the timer
// handler table (handler 0 queues a command, the others are the lone RET
// until their ranges exist), the command it queues, and the RET after it.
inline constexpr uint16_t kArcadeStartVectorAt = 0x3FFA;
inline constexpr uint16_t kArcadeStartInterruptEntry = 0x3000;
inline constexpr uint16_t kArcadeInterruptVectorAt = 0x3FFC;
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
// The four steps twice over, so that the random direction search, which
// reads entry d0 + k without wrapping it, finds real steps (entries 4-7).
inline constexpr std::array<uint8_t, 16> kArcadeSteps = {0x01, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0xFF,
                                                         0x01, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0xFF};
// The step table of the sequence on 0x4E08 (after the RST 20h at 0x229A):
// its six steps in order, so that 0x4E08 moves on from one to the next.
inline constexpr uint16_t kArcadeSelectedStepsAt = 0x229B;
inline constexpr std::array<uint16_t, 6> kArcadeSelectedSteps = {0x22A7, 0x22BE, 0x22DB, 0x22DD, 0x22F5, 0x22FE};
inline constexpr uint16_t kArcadeSourcesAt = 0x330F;
inline constexpr uint16_t kArcadeSources = 6, kArcadeSourceBytes = 42;
// What the last range's blocks read, values of ours: the command table of
// the main loop (32 words: command 0 the screen-clear selector, 0x1C the
// text routine, which the first range's steps queue with their string
// numbers; the others the lone RET until their routines exist), the
// selector's two fills, and the string table (128 words; the numbers
// without a string of their own name the title's record) with its records
// in the folder font's codes (0x40 the blank): string 0 the title in one
// colour, string 1 a top-row line with a colour per character, and the
// strings the first range's steps name; each record's blank form colours
// its cells 0.
inline constexpr uint16_t kArcadeCommandTableAt = 0x23A8;
inline constexpr uint16_t kArcadeCommandWords = 32;
inline constexpr uint8_t kArcadeClearCommand = 0x00;
inline constexpr uint8_t kArcadeTextCommand = 0x1C;
inline constexpr uint16_t kArcadeScreenClearTableAt = 0x23EF;
inline constexpr std::array<uint16_t, 2> kArcadeScreenClears = {0x23F3, 0x2400};
inline constexpr uint16_t kArcadeStringTableAt = 0x36A5;
inline constexpr uint16_t kArcadeStringNumbers = 128;
inline constexpr uint16_t kArcadeStringRecordsAt = 0x37A5;
struct ArcadeString {
  uint8_t number;
  uint16_t position;        // W: bit 15 set steps -1 (the top and bottom rows), clear -32
  std::string_view text;    // letters, digits and blanks
  std::array<uint8_t, 12> colours;  // one fill byte (bit 7 set), or one per character
};
// The cell of column c on a main row r (2-33) is 0x39E + r - 32c, on the
// top row 1 0x3FD - c.
constexpr uint16_t ArcadeStringCell(uint32_t column, uint32_t row) { return uint16_t(0x39E + row - 32 * column); }
// The title: row 10 from column 7, yellow ink (palette 1); the line: the top
// row from column 8, palettes 2 and 3; the steps' strings white (palette 3)
// on rows 13-29 from column 9.
inline constexpr uint8_t kArcadeTitleFill = 0x81;
inline constexpr std::array<ArcadeString, 11> kArcadeStrings = {
    ArcadeString{0x00, ArcadeStringCell(7, 10), "ARCADE CORNER", {kArcadeTitleFill}},
    ArcadeString{0x01, 0x8000 | (0x3FD - 8), "PRESS START", {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2}},
    ArcadeString{0x0C, ArcadeStringCell(9, 13), "PLAY", {0x83}},
    ArcadeString{0x0D, ArcadeStringCell(9, 15), "SCORE", {0x83}},
    ArcadeString{0x0F, ArcadeStringCell(9, 17), "BONUS", {0x83}},
    ArcadeString{0x13, ArcadeStringCell(9, 19), "READY", {0x83}},
    ArcadeString{0x14, ArcadeStringCell(9, 21), "STAGE", {0x83}},
    ArcadeString{0x16, ArcadeStringCell(9, 23), "TIME", {0x83}},
    ArcadeString{0x2F, ArcadeStringCell(9, 25), "GAME OVER", {0x83}},
    ArcadeString{0x33, ArcadeStringCell(9, 27), "POINTS", {0x83}},
    ArcadeString{0x35, ArcadeStringCell(9, 29), "EXTRA", {0x83}}};
inline constexpr uint8_t kArcadeStringEnd = 0x2F;
inline constexpr uint8_t kArcadeBlankFill = 0x80;
// The requests (command, parameter) of the built ranges' RST 28h, at the
// two bytes after each: the attract set-up's first clears the screen (the
// selector with B = 0), its second draws the title and its third string 1;
// every other one draws the title.
inline constexpr std::array<uint8_t, 2> kArcadeClearRequest = {kArcadeClearCommand, 0x00};
inline constexpr std::array<uint8_t, 2> kArcadeTitleRequest = {kArcadeTextCommand, 0x00};
inline constexpr std::array<uint8_t, 2> kArcadeLineRequest = {kArcadeTextCommand, 0x01};
inline constexpr std::array<uint16_t, 39> kArcadeRequestsAt = {
    0x03DD, 0x03E0, 0x03E3, 0x03E6, 0x03E9, 0x03EC, 0x03EF, 0x03F2, 0x0460, 0x0463, 0x0466, 0x0469, 0x04D9,
    0x04EA, 0x04ED, 0x04F0, 0x04F3, 0x05F7, 0x05FA, 0x05FD, 0x0600, 0x0603, 0x0615, 0x0618, 0x0675, 0x0678,
    0x067B, 0x067E, 0x0681, 0x0684, 0x0687, 0x068A, 0x068D, 0x069D, 0x2265, 0x2280, 0x2287, 0x22D8,
    0x2303};
// The request bytes at `at`.
std::array<uint8_t, 2> ArcadeRequestBytes(uint16_t at);

// Writes them into the program image.
void WriteArcadeProgramBytes();

// The data; `problem` says why it cannot be made (the font, or an image
// past its span).
bool ArcadeProgramData(vk8test::ArcadeImageData& data, std::string& problem);
// Writes it at its guest addresses.
bool WriteArcadeProgramData(std::string& problem);

}  // namespace gamefolder
