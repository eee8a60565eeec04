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
#include <vector>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
// handler table (handler 0 queues a command, 2 advances the play's state
// 4E04h (our code at 0x095C), 3 the second sequence's state 4E07h (0x21F0),
// the others are the lone RET), the command it queues, and the RET after it.
inline constexpr uint16_t kArcadeStartVectorAt = 0x3FFA;
inline constexpr uint16_t kArcadeStartInterruptEntry = 0x3000;
inline constexpr uint16_t kArcadeInterruptVectorAt = 0x3FFC;
inline constexpr uint16_t kArcadeInterruptEntry = 0x008D;
inline constexpr uint16_t kArcadeDigitLimitsAt = 0x0219;
inline constexpr std::array<uint8_t, 8> kArcadeDigitLimits = {0x0A, 0x60, 0x0A, 0x60, 0x0A, 0x60, 0x0A, 0xA0};
inline constexpr uint16_t kArcadeTimerHandlerTableAt = 0x0247;
inline constexpr uint16_t kArcadeTimerHandlers = 10;
inline constexpr uint16_t kArcadeQueueingTimerHandler = 0x0263;
inline constexpr uint8_t kArcadePlayStepTimer = 2, kArcadeSecondSequenceTimer = 3;
inline constexpr std::array<uint16_t, 2> kArcadeStepTimerHandlers = {0x095C, 0x21F0};
inline constexpr uint16_t kArcadeTimerCommandAt = 0x0264;
inline constexpr std::array<uint8_t, 2> kArcadeTimerCommand = {0x01, 0x00};
inline constexpr uint8_t kArcadeRetOpcode = 0xC9;
// The state dispatchers' jump tables, after the RST 20h at 0x03CB (on the
// state byte 4E00h), 0x03D7 (4E01h), 0x0416 (4E02h), 0x05E8 (4E03h) and
// 0x06C1 (4E04h). State 0 of 4E00h is the set-up on 4E01h: its first step
// (0x03DC) queues the set-up's requests, the last of which makes 4E00h 1
// (0x2698); 4E01h = 1 only returns until then. State 1 is the attract
// (0x03FE): it runs the attract sequence on 4E02h until a credit is
// counted, then makes 4E00h 2. The interrupt samples the coin input only
// while 4E00h is not 0, so the attract is a state of its own. State 2 is
// the credit and start on 4E03h: 0x05F3 (phase 1) shows the credit, 0x061B
// waits for the start button and counts a credit down (phase 2), 0x0674
// sets up the game and 0x06A8 makes 4E00h 3, the play on 4E04h, whose end
// (0x0972) makes it 1 again.
// Words whose entries belong to ranges not built yet (the wait heads, whose
// ten calls are, and the play's steps) hold the lone RET, a state that only
// returns.
inline constexpr uint16_t kArcadeMainStatesAt = 0x03CC;
inline constexpr std::array<uint16_t, 4> kArcadeMainStates = {0x03D4, 0x03FE, 0x05E5, 0x06BE};
inline constexpr uint16_t kArcadeAttractStatesAt = 0x03D8;
inline constexpr std::array<uint16_t, 2> kArcadeAttractStates = {0x03DC, 0x1065};
inline constexpr uint16_t kArcadeAttractSequenceAt = 0x0417;
inline constexpr uint16_t kArcadeAttractSequenceWords = 36;
// The sequence stops before its step at 0x04E0, which enters a
// demonstration game's set-up (0x0879): the attract stays on the title.
inline constexpr std::array<uint16_t, 14> kArcadeAttractSequence = {
    0x045F, 0x0471, 0x047F, 0x0485, 0x048B, 0x0499, 0x049F, 0x04A5,
    0x04B3, 0x04B9, 0x04BF, 0x04CD, 0x04D3, 0x04D8};
inline constexpr uint16_t kArcadeCreditStatesAt = 0x05E9;
inline constexpr std::array<uint16_t, 5> kArcadeCreditStates = {0x05F3, 0x061B, 0x0674, 0x06A8, 0x1065};
inline constexpr uint16_t kArcadePlayStatesAt = 0x06C2;
inline constexpr uint16_t kArcadePlayStateWords = 38;
// The play on 4E04h: 0 clears and sets up the round (0x0A7C, through the
// tail at 0x0A8C, which advances to 1), 1 starts the round from its table
// (0x0A2C on 4E13h), 2 starts the play (0x09D2 stores 3), 3 is the play
// itself (0x08CD: every frame the chain of eleven calls, the sequence
// routine twice among them). A catch's last step takes a life (4E14h) and
// advances to 4, the players' routine (0x090D): the pattern left recorded
// from video RAM (0x2487), then two on (one player: 4E70h is 0), to 6, the
// turn test (0x0940). With lives left it stores 9, the next life: 0x0A0E's
// requests clear the movers' and the step sequencer's area (0x26A2), set up
// the round's record again, redraw the playfield with the recorded pattern
// and put the movers on their start places; 0Ah goes back to the play
// (0x0AA3 to 0x09D2). The last life shows the credit (0x2BA1) and "GAME
// OVER", its timer (handler 2) moves the waiting state 7 on to 8, the game's
// end (0x0972: 4E00h 1, the attract). A cleared round (0x4E0E at F4h:
// 0x08DE) goes to 0Ch (0x0A6F, two on), then 0Eh,
// the end of a round (0x0AA0 to 0x0988): its commands clear the playfield,
// put the movers on their start places (the RAM tables' set 1: the fifth
// position at cell 2Eh of the second coordinate, half a lap from the call
// run's mark 1Eh; set 2's 1Fh would need a whole lap inside one interrupt,
// longer than the watchdog allows with object 0 moving) and start object 0
// (0x268B with B = 2: 0x4DA0 = 1), its first timer (48 frames) moves the waiting state 0Fh
// on to 10h, the sequence on 4E06h (0x2108), whose end's timer moves on to
// 11h, the sequence on 4E07h (0x219E), whose end (0x228D) adds 2: 13h sets
// up the next round (0x0A7C, counting it in 4E13h), 14h redraws the
// playfield and puts the movers back (0x0A0E's commands), 15h starts the
// round from its table (0x0A2C) and 16h starts the play (0x09D2). The
// other states hold the lone RET.
inline constexpr std::array<std::pair<uint16_t, uint16_t>, 17> kArcadePlayStates = {{{0x00, 0x0A7C},
                                                                                     {0x01, 0x0A2C},
                                                                                     {0x02, 0x09D2},
                                                                                     {0x03, 0x08CD},
                                                                                     {0x04, 0x090D},
                                                                                     {0x06, 0x0940},
                                                                                     {0x08, 0x0972},
                                                                                     {0x09, 0x0A0E},
                                                                                     {0x0A, 0x0AA3},
                                                                                     {0x0C, 0x0A6F},
                                                                                     {0x0E, 0x0AA0},
                                                                                     {0x10, 0x2108},
                                                                                     {0x11, 0x219E},
                                                                                     {0x13, 0x0A7C},
                                                                                     {0x14, 0x0A0E},
                                                                                     {0x15, 0x0A2C},
                                                                                     {0x16, 0x09D2}}};
// The last life's request (after the RST 28h at 0x0955: "GAME OVER") and
// its timer entry (at 0x0959: 60 frames, then handler 2 advances 4E04h).
inline constexpr uint16_t kArcadeGameOverRequestAt = 0x0956;
inline constexpr uint8_t kArcadeGameOverString = 0x2F;
inline constexpr uint16_t kArcadeGameOverTimerAt = 0x0959;
inline constexpr std::array<uint8_t, 3> kArcadeGameOverTimer = {0x3C, kArcadePlayStepTimer, 0x00};
// The round end's requests (0x0988's first three: the playfield cleared, the
// top and bottom rows kept; the RAM tables' set 1; object 0 started) and the round start's
// (0x0A0E's, also the next life's: the movers' and the step sequencer's
// area cleared, 0x4D00-0x4DFF, then the record set-up at 0x0A12 and the RAM
// tables' set 1 write theirs, all three quick, so that the area is whole
// again before the play's next frame; then the playfield cleared, its walls
// and pattern drawn); the round end's first timer entry.
inline constexpr std::array<std::pair<uint16_t, std::array<uint8_t, 2>>, 8> kArcadeRoundRequests = {
    {{0x0989, {0x00, 0x01}}, {0x098C, {0x05, 0x00}}, {0x098F, {0x0F, 0x02}}, {0x0A0F, {0x10, 0x00}}, {0x0A15, {0x05, 0x00}},
     {0x0A18, {0x00, 0x01}}, {0x0A1B, {0x02, 0x00}}, {0x0A1E, {0x03, 0x00}}}};
inline constexpr uint16_t kArcadeRoundEndTimerAt = 0x09B7;
inline constexpr std::array<uint8_t, 3> kArcadeRoundEndTimer = {0x30, kArcadePlayStepTimer, 0x00};
// The round starts after the RST 20h at 0x0A44 (21 words on 4E13h, limited
// to 14h): odd rounds, the first among them, issue seven commands and an
// entry (0x0A0E), the second command the record set-up (0x070E with B = 0:
// the round's record, which gives the movers' rate patterns); even ones an
// entry (0x09D8) and keep the patterns. Both advance 4E04h.
inline constexpr uint16_t kArcadeRoundStartsAt = 0x0A45;
inline constexpr uint16_t kArcadeRoundStarts = 21;
inline constexpr std::array<uint16_t, 2> kArcadeRoundStartEntries = {0x09D8, 0x0A0E};
inline constexpr uint16_t kArcadeRecordSetUpRequestAt = 0x0A12;
// The four slots' stage tables after their dispatchers' RST 20h: stage 0
// the lone RET (an idle slot), then the slot's stage routines.
inline constexpr std::array<uint16_t, 4> kArcadeStageTablesAt = {0x1098, 0x10A2, 0x10AC, 0x10B8};
inline constexpr std::array<std::array<uint16_t, 4>, 4> kArcadeStageTables = {{{0x1065, 0x10C0, 0x10D2, 0},
                                                                               {0x1065, 0x1118, 0x112A, 0},
                                                                               {0x1065, 0x115C, 0x116E, 0x118F},
                                                                               {0x1065, 0x11C9, 0x11DB, 0x11FC}}};
// The record set-up's tables: entry k of 0x0843 is 3 bytes (30h + 3k ...),
// word k of 0x084F, 0x0861 and 0x0873 is 0100h x (k + 1) plus the table's
// number; the round bonus entries at 0x0EFD (21 of 3 bytes: 20h + k,
// 10h + k modulo 8, 1).
inline constexpr uint16_t kArcadeRecordEntriesAt = 0x0843;
inline constexpr std::array<uint16_t, 3> kArcadeRecordWordsAt = {0x084F, 0x0861, 0x0873};
inline constexpr std::array<uint16_t, 3> kArcadeRecordWords = {9, 9, 3};
inline constexpr uint16_t kArcadeBonusEntriesAt = 0x0EFD;
// The bytes after the range's RST 28h (a command 01h, n: the n-th of the
// range) and RST 30h (a timer of count 10 on handler 1, the lone RET, with
// argument n; the attract steps' 0x058A and 0x059D and the game set-up's
// 0x069F among them).
inline constexpr std::array<uint16_t, 31> kArcadeCommandsAt = {
    0x08A6, 0x08A9, 0x08AC, 0x08AF, 0x08B2, 0x08B5, 0x08DB, 0x0937, 0x0956, 0x0989, 0x098C,
    0x098F, 0x0992, 0x0995, 0x0998, 0x099B, 0x099E, 0x09A1, 0x09A4, 0x09A7, 0x09B1, 0x09B4,
    0x0A0F, 0x0A12, 0x0A15, 0x0A18, 0x0A1B, 0x0A1E, 0x0A21, 0x100C, 0x1014};
inline constexpr std::array<uint16_t, 13> kArcadeEntriesAt = {0x08B8, 0x08BC, 0x093A, 0x0959, 0x09B7, 0x09C1, 0x09D9,
                                                              0x09F0, 0x0A24, 0x0EF9, 0x058B, 0x059E, 0x06A0};
// The continuations that begin no block of the program: a RET at
// 0x0795 ... 0x1038, and LD HL,4E04h; INC (HL); RET at 0x09C4, 0x095C and
// 0x0A27; 0x09D2's six bytes (LD A,3; LD (4E04h),A; RET).
inline constexpr std::array<uint16_t, 8> kArcadeRetContinuations = {0x0795, 0x08DD, 0x090C, 0x093D,
                                                                    0x09F9, 0x0EFC, 0x1016, 0x1038};
inline constexpr std::array<uint8_t, 6> kArcadeStoreState3Code = {0x3E, 0x03, 0x32, 0x04, 0x4E, 0xC9};
inline constexpr std::array<uint8_t, 5> kArcadeAdvanceStateCode = {0x21, 0x04, 0x4E, 0x34, 0xC9};
// The ROM tables of the fill's continuation and the table fetch: the 21
// six-byte records at 0x0796 (record n: n modulo 6, the source; n; then the
// indexes n modulo 4, n modulo 9, n + 3 modulo 9, n modulo 3), the step
// table at 0x32FF (four unit steps as first, second bytes: codes 0 and 2
// move the second coordinate, 1 and 3 the first, as the mover's axis bit,
// bit 0 of the code, says; codes c and c XOR 2 are opposite), and six 42-byte sources at 0x330F
// (source v holds the bytes v, v + 1, ...).
// The second range's tables, values of ours: the cell marker's three
// states after its RST 20h at 0x1238 (0: mark and queue its request at
// 0x123F; 1: advance to 2 at 0x1272; 2: clear at 0x123F, which finds the
// state set), the request after its RST 30h at 0x126F (a timer entry: count
// 10, handler 1 of the table at 0x0247, argument 0), the record update's
// four words after its RST 20h at 0x1513 (the phase code selector for each
// step code: 0 and 2 move the second byte of the pair and read 0x4D09, 1
// and 3 the first and read 0x4D08; the opposite codes 2 and 3 take the
// selectors that mark their codes), and the RET at 0x141E where the
// status-byte chain ends.
inline constexpr uint16_t kArcadeCellMarkerStatesAt = 0x1239;
inline constexpr std::array<uint16_t, 3> kArcadeCellMarkerStates = {0x123F, 0x1272, 0x123F};
inline constexpr uint16_t kArcadeCellRequestAt = 0x126F;
inline constexpr std::array<uint8_t, 3> kArcadeCellRequest = {0x0A, 0x01, 0x00};
inline constexpr uint16_t kArcadePhaseSelectorsAt = 0x1514;
inline constexpr std::array<uint16_t, 4> kArcadePhaseSelectors = {0x168C, 0x16B1, 0x16D6, 0x16F7};
inline constexpr uint16_t kArcadeChainEndAt = 0x141E;
// The mover's inline bytes, values of ours: the request after its RST 30h
// at 0x19C4 (a timer entry as at 0x126F) and the command after its RST 28h
// at 0x1A3F (command 01h, parameter 0, as the first range's commands).
inline constexpr uint16_t kArcadeMoverRequestAt = 0x19C5;
inline constexpr std::array<uint8_t, 3> kArcadeMoverRequest = {0x0A, 0x01, 0x00};
inline constexpr uint16_t kArcadeMoverCommandAt = 0x1A40;
inline constexpr std::array<uint8_t, 2> kArcadeMoverCommand = {0x01, 0x00};
// The object step routine's commands after its RST 28h, two a copy (the
// first when rate flag B is set at a cell centre, the second when the
// look-ahead place is not 1Ah), values of ours: command 01h with parameter
// 10h + 2k and 11h + 2k for object k.
inline constexpr std::array<uint16_t, 8> kArcadeObjectCommandsAt = {0x1C06, 0x1C17, 0x1CDD, 0x1CEE,
                                                                    0x1DB4, 0x1DC5, 0x1E8B, 0x1E9C};
inline constexpr uint8_t kArcadeObjectCommand = 0x01;
inline constexpr uint8_t kArcadeObjectCommandParameters = 0x10;
// The state sequences' tables, values of ours. After the RST 20h at 0x210B
// (the state 0x4E06) its handlers in turn: the wait for 0x4D3A at 21h
// (0x211A), the call run to 1Eh (0x2130), the initialiser's wait on 0x4D32
// (0x214B), the wait for 0x4D32 at 3Dh (0x2178) and the mover's run to 3Dh,
// which starts again at state 0 (0x2186); the last two words the lone RET.
// After the RST 20h at 0x21A5 (the state 0x4E07): 0x21C2, the next range's
// steps in address order with 0x21F5 right after 0x220C (which hands over
// with 0x4D01 at 78h, the value 0x21F5 waits for), and 0x228D; the last
// three words the lone RET. 0x21E1 is left out: its call run repeats until
// 0x4D3A is 1Eh, so unless the fifth position stands at 2Ch when it is
// entered it fails again on every pass and never hands over. The timer
// entries after the sequences' RST 30h: at 0x216A count 10 on handler 1,
// argument 5 (the block is still the JP to 0x212B that runs when the slots
// are full); at 0x2196 (the 4E06h sequence's end) count 1 on handler 2,
// which moves the play's state on at the next interrupt, before the
// dispatch; at 0x21DC (after 0x21C2) count 1 on handler 3, which advances
// 4E07h once. The requests of 0x225D, 0x226A and 0x2286 (at 0x2265, 0x2280,
// 0x2287) are command 0Eh, 0x21F0, which advances 4E07h from the main
// loop. And the RETs where the restarts resume.
// The step sequencer's table after its RST 20h at 0x1294 (on 0x4DA5),
// values of ours: index 0 (no slot caught the fifth position) the lone RET,
// 1-4 (the slot numbers the searches leave there) the first count (to
// 0078h, then index 5), then the steps in the order of their limits, 0x12CB
// (00B4h) to 0x1353 (01B8h). The sequence routine moves nothing while the
// index is not 0, so a count at index 0 would stop every play after 0078h
// calls.
inline constexpr uint16_t kArcadeStepSequenceAt = 0x1295;
inline constexpr std::array<uint16_t, 17> kArcadeStepSequence = {0x1065, 0x12B7, 0x12B7, 0x12B7, 0x12B7, 0x12CB,
                                                                 0x12F9, 0x1306, 0x130E, 0x1316, 0x131E, 0x1326,
                                                                 0x132E, 0x1336, 0x133E, 0x1346, 0x1353};
inline constexpr uint16_t kArcadeFirstSequenceAt = 0x210C;
inline constexpr std::array<uint16_t, 7> kArcadeFirstSequence = {0x211A, 0x2130, 0x214B, 0x2178, 0x2186, 0x1065, 0x1065};
inline constexpr uint16_t kArcadeSecondSequenceAt = 0x21A6;
inline constexpr std::array<uint16_t, 14> kArcadeSecondSequence = {0x21C2, 0x220C, 0x21F5, 0x221E, 0x2244,
                                                                   0x225D, 0x2268, 0x226A, 0x2286, 0x228A,
                                                                   0x228D, 0x1065, 0x1065, 0x1065};
inline constexpr std::array<uint16_t, 3> kArcadeSequenceTimersAt = {0x216A, 0x2196, 0x21DC};
inline constexpr std::array<std::array<uint8_t, 3>, 3> kArcadeSequenceTimers = {
    {{0x0A, 0x01, 0x05}, {0x01, kArcadePlayStepTimer, 0x00}, {0x01, kArcadeSecondSequenceTimer, 0x00}}};
inline constexpr uint8_t kArcadeSecondSequenceCommand = 0x0E;
inline constexpr std::array<uint16_t, 3> kArcadeSecondSequenceRequestsAt = {0x2265, 0x2280, 0x2287};
inline constexpr std::array<uint16_t, 2> kArcadeSequenceResumesAt = {0x2199, 0x21DF};
inline constexpr uint16_t kArcadeRecordsAt = 0x0796;
inline constexpr uint16_t kArcadeRecords = 21;
inline constexpr uint16_t kArcadeStepTableAt = 0x32FF;
// The four steps twice over, so that the random direction search, which
// reads entry d0 + k without wrapping it, finds real steps (entries 4-7).
inline constexpr std::array<uint8_t, 16> kArcadeSteps = {0x00, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00,
                                                         0x00, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00};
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
inline constexpr uint8_t kArcadeAreaClearCommand = 0x10;
// The playfield's commands (parameter in B): the cell list, the pattern
// drawn, colour RAM by its setting, the RAM tables by their set, the DIP
// switches decoded, both scores reset and shown, the pattern reset, the item
// strip, points added (B the points table's index) and the icon row with
// its rectangle; the attract begun (0x2698: 4E00h = 1, 4E01h = 0), the
// set-up's last request; the record set-up (0x070E, B the record or 0
// for the round's), the second request of a round start; and the points of a
// place the mover clears (19h, as its place check queues it: B = 0 for 10h,
// 1 for 14h); the second sequence's advance (0Eh, 0x21F0) and object 0
// started (0Fh, 0x268B); the movers' and step sequencer's area cleared
// (10h, 0x26A2), the first request of a round start or a next life.
struct ArcadeCommand {
  uint8_t number;
  uint16_t routine;
};
inline constexpr std::array<ArcadeCommand, 16> kArcadePlayfieldCommands = {
    {{0x02, 0x2419}, {0x03, 0x2448}, {0x04, 0x24D7}, {0x05, 0x253D}, {0x06, 0x26D0}, {0x07, 0x2AE0}, {0x08, 0x24C9},
     {0x09, 0x2BEA}, {0x0A, 0x2A5A}, {0x0B, 0x2B6A}, {0x0C, 0x2698}, {0x0D, 0x070E},
     {0x19, 0x2A5A}, {kArcadeSecondSequenceCommand, 0x21F0}, {0x0F, 0x268B}, {kArcadeAreaClearCommand, 0x26A2}}};
inline constexpr uint8_t kArcadeAttractCommand = 0x0C, kArcadeRecordSetUpCommand = 0x0D;
inline constexpr uint8_t kArcadePointsCommand = 0x0A;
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
// on rows 13-29 from column 9. The score routines' strings: 0 the header
// above the scores (top row 0 from column 9), 1 the credit's label before
// its two digits (0x4034, 0x4033: the bottom row's columns 9 and 10), 2 what
// shows instead when the credit byte is 0xFF (free play).
inline constexpr uint8_t kArcadeTitleFill = 0x81;
inline constexpr uint8_t kArcadeTitleString = 0x03, kArcadeLineString = 0x04;
inline constexpr std::array<ArcadeString, 14> kArcadeStrings = {
    ArcadeString{kArcadeTitleString, ArcadeStringCell(7, 10), "ARCADE CORNER", {kArcadeTitleFill}},
    ArcadeString{kArcadeLineString, 0x8000 | (0x3FD - 8), "PRESS START", {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2}},
    ArcadeString{0x0C, ArcadeStringCell(9, 13), "PLAY", {0x83}},
    ArcadeString{0x0D, ArcadeStringCell(9, 15), "SCORE", {0x83}},
    ArcadeString{0x0F, ArcadeStringCell(9, 17), "BONUS", {0x83}},
    ArcadeString{0x13, ArcadeStringCell(9, 19), "READY", {0x83}},
    ArcadeString{0x14, ArcadeStringCell(9, 21), "STAGE", {0x83}},
    ArcadeString{0x16, ArcadeStringCell(9, 23), "TIME", {0x83}},
    ArcadeString{0x2F, ArcadeStringCell(9, 25), "GAME OVER", {0x83}},
    ArcadeString{0x33, ArcadeStringCell(9, 27), "POINTS", {0x83}},
    ArcadeString{0x35, ArcadeStringCell(9, 29), "EXTRA", {0x83}},
    ArcadeString{0x00, 0x8000 | (0x3DD - 9), "HIGH SCORE", {0x83}},
    ArcadeString{0x01, 0x8000 | (0x03D - 2), "CREDIT", {0x83}},
    ArcadeString{0x02, 0x8000 | (0x03D - 2), "FREE PLAY", {0x83}}};
// The check chain's and the switch display's strings: 0x23 the checks
// passed and 0x24 failed (row 4; the failure path's characters follow on
// row 6: the word's high byte at column 10, its low byte at 13, the bank
// or RAM half at 17), the coinage by DIP bits 0-1 (0x25-0x28, row 10), the
// bonus by bits 4-5 (0x2A none, else 0x2B before the two digits of the
// table at 0x32F9 at columns 11 and 12 and 0x2E after them, row 12), the
// lives' label (0x29, row 14, the digit at 0x420C, column 13) and the
// cabinet by port 1 bit 7 (0x2C when 0, 0x2D when 1, row 16).
inline constexpr uint8_t kArcadeChecksPassedString = 0x23, kArcadeChecksFailedString = 0x24;
inline constexpr uint8_t kArcadeResultFill = 0x81, kArcadeSwitchFill = 0x83;
inline constexpr std::array<ArcadeString, 12> kArcadeSwitchStrings = {
    ArcadeString{kArcadeChecksPassedString, ArcadeStringCell(9, 4), "ROM RAM OK", {kArcadeResultFill}},
    ArcadeString{kArcadeChecksFailedString, ArcadeStringCell(8, 4), "CHECK FAILED", {kArcadeResultFill}},
    ArcadeString{0x25, ArcadeStringCell(5, 10), "1 COIN 1 PLAY ", {kArcadeSwitchFill}},
    ArcadeString{0x26, ArcadeStringCell(5, 10), "1 COIN 2 PLAYS", {kArcadeSwitchFill}},
    ArcadeString{0x27, ArcadeStringCell(5, 10), "2 COINS 1 PLAY", {kArcadeSwitchFill}},
    ArcadeString{0x28, ArcadeStringCell(5, 10), "FREE PLAY     ", {kArcadeSwitchFill}},
    ArcadeString{0x29, ArcadeStringCell(7, 14), "LIVES", {kArcadeSwitchFill}},
    ArcadeString{0x2A, ArcadeStringCell(5, 12), "BONUS  NONE", {kArcadeSwitchFill}},
    ArcadeString{0x2B, ArcadeStringCell(5, 12), "BONUS ", {kArcadeSwitchFill}},
    ArcadeString{0x2C, ArcadeStringCell(5, 16), "TABLE  ", {kArcadeSwitchFill}},
    ArcadeString{0x2D, ArcadeStringCell(5, 16), "UPRIGHT", {kArcadeSwitchFill}},
    ArcadeString{0x2E, ArcadeStringCell(13, 12), "000", {kArcadeSwitchFill}}};
inline constexpr uint8_t kArcadeStringEnd = 0x2F;
// The check chain's data, values of ours. The RAM check's table at 0x3154
// (start, mask, count; read with POP): the low nibble of video, colour and
// work RAM, then the high nibble of video and colour RAM, the last entry
// the one the check ends after (high byte 0x44, mask 0xF0). The words the
// failure path shows by the failing address's high byte: ROM (below
// 0x40), work RAM (0x4C up), video RAM (0x40-0x43), colour RAM
// (0x44-0x4B), each as two letters (the high byte the first).
struct ArcadeRamCheckEntry {
  uint16_t start;
  uint8_t mask, count;
};
inline constexpr uint16_t kArcadeRamCheckAt = 0x3154;
inline constexpr std::array<ArcadeRamCheckEntry, 5> kArcadeRamCheck = {
    {{0x4000, 0x0F, 4}, {0x4400, 0x0F, 4}, {0x4C00, 0xFF, 4}, {0x4000, 0xF0, 4}, {0x4400, 0xF0, 4}}};
inline constexpr uint16_t kArcadeFailureWordsAt = 0x316C;
inline constexpr std::array<uint16_t, 4> kArcadeFailureWords = {'R' << 8 | 'O', 'W' << 8 | 'R', 'V' << 8 | 'R',
                                                                'C' << 8 | 'R'};
// The bonus digits by DIP bits 4-5 (byte 0 at 0x422A, the units column, then
// byte 1 at 0x424A): 10, 15 and 20 thousand, as the thresholds at 0x2728.
inline constexpr uint16_t kArcadeBonusDigitsAt = 0x32F9;
inline constexpr std::array<uint8_t, 6> kArcadeBonusDigits = {'0', '1', '5', '1', '0', '2'};
// The pattern fill's table at 0x3AE2 (start, repetitions, the first run's
// second byte, the second run's first byte, pairs): video RAM in grid
// tiles 0x3C and 0x3F, colour RAM in four colours by row, work RAM
// cleared to 0x3C/0x3F pairs below the sprite attributes.
struct ArcadePatternEntry {
  uint16_t start;
  uint8_t repetitions, second, first, pairs;
};
inline constexpr uint16_t kArcadePatternTableAt = 0x3AE2;
inline constexpr std::array<ArcadePatternEntry, 3> kArcadePatternTable = {
    {{0x4000, 32, 0x3F, 0x3C, 8}, {0x4400, 32, 0x02, 0x03, 8}, {0x4C00, 2, 0x00, 0x00, 0x7E}}};
inline constexpr uint8_t kArcadeGridTile = 0x3C, kArcadeGridDotTile = 0x3F;
// The cell markers' step list at 0x3A4F: from 0x40A2, tile 0x14 on the lane
// crossings of the playfield's columns 6-26 (rows 4-29 every five).
inline constexpr uint16_t kArcadeMarkerStepsAt = 0x3A4F;
std::vector<uint8_t> ArcadeMarkerSteps();
// The highest block's no-operations (zeros in the image) up to the vector
// words.
inline constexpr uint16_t kArcadeHighestBlock = 0x3CE0;
inline constexpr uint8_t kArcadeBlankFill = 0x80;
// The requests (command, parameter) of the built ranges' RST 28h, at the
// two bytes after each: the attract set-up's first clears the screen (the
// selector with B = 0), its second draws the title, its third the line,
// its fourth decodes the DIP switches and its eighth begins the attract; the game set-up's nine (0x0675 ...
// 0x068D) clear the screen, colour it (setting 1), set up the RAM tables
// (set 1), draw the cell list, reset and draw the pattern, reset and show
// the scores, draw the item strip and the icon row again (the clear has
// wiped the one the credit state's last step drew); the play's (from
// 0x069D) draw the header above the scores; every other one draws the
// title.
inline constexpr std::array<uint8_t, 2> kArcadeClearRequest = {kArcadeClearCommand, 0x00};
inline constexpr std::array<uint8_t, 2> kArcadeTitleRequest = {kArcadeTextCommand, kArcadeTitleString};
inline constexpr std::array<uint8_t, 2> kArcadeLineRequest = {kArcadeTextCommand, kArcadeLineString};
inline constexpr std::array<uint8_t, 2> kArcadeHeaderRequest = {kArcadeTextCommand, 0x00};
inline constexpr std::array<uint16_t, 39> kArcadeRequestsAt = {
    0x03DD, 0x03E0, 0x03E3, 0x03E6, 0x03E9, 0x03EC, 0x03EF, 0x03F2, 0x0460, 0x0463, 0x0466, 0x0469, 0x04D9,
    0x04EA, 0x04ED, 0x04F0, 0x04F3, 0x05F7, 0x05FA, 0x05FD, 0x0600, 0x0603, 0x0615, 0x0618, 0x0675, 0x0678,
    0x067B, 0x067E, 0x0681, 0x0684, 0x0687, 0x068A, 0x068D, 0x069D, 0x2265, 0x2280, 0x2287, 0x22D8,
    0x2303};
// The request bytes at `at`.
std::array<uint8_t, 2> ArcadeRequestBytes(uint16_t at);
// The table-entry sound records' data: the step-mode table at 0x2F02 (mode
// 0 keeps the stepped byte, 1 decrements it every call, 2-4 on the calls
// where the counter's low one, two or three bits are 0; modes 5-15 the same
// five again), and the 8-byte entries of the three records' tables (entry k
// for request bit k; the tables lie 16 and 64 bytes apart, so the first has
// two entries of its own and the third six before the stream data at
// 0x3BB0). Bit 1 of the first record is the credit's request: a chirp that
// rises by 4 a call from 0x80 (shift 5) and starts again at each of its four
// 6-call periods, at full volume that drops by 2 at each period end. The
// first record's block feeds voice 0's frequency from its second byte on
// (the value over 16): 0x84 << 5 is 0x108, about 390 Hz, up to about 450.
inline constexpr uint16_t kArcadeStepModesAt = 0x2F02;
inline constexpr std::array<uint16_t, 5> kArcadeStepRoutines = {0x2F22, 0x2F26, 0x2F2B, 0x2F3C, 0x2F43};
struct ArcadeToneTable {
  uint16_t at;
  uint16_t entries;
};
inline constexpr std::array<ArcadeToneTable, 3> kArcadeToneTables = {{{0x3B30, 2}, {0x3B40, 8}, {0x3B80, 6}}};
inline constexpr std::array<uint8_t, 8> kArcadeCreditTone = {0x50, 0x80, 0x04, 0x06, 0x00, 0x04, 0x0F, 0xFE};
// Entry k of tone table t (the credit's tone for table 0, entry 1).
std::array<uint8_t, 8> ArcadeToneEntry(uint32_t t, uint32_t k);
// The byte-stream records' data: the command table at 0x2D85 (0xF0 jumps
// within the stream, 0xF1-0xF4 set +3, +4, +9 and +11 from the next byte,
// 0xF5-0xFF end the stream), the countdowns at 0x3BB0 (calls a note lasts,
// by bits 5-7 of a data byte), the values at 0x3BB8 (+14 by the low
// nibble: a rising scale), and the three records' stream tables (two
// request bits each: bit 0 the start, bit 1 the round's start) with their
// streams after them: the set commands, then notes, a jump and an end
// followed by a rest. The shift (+4) is 6 for the first record, whose value
// voice 0 takes over 16, and 2 or 1 for the others: notes of 375-750 Hz.
inline constexpr uint16_t kArcadeStreamCommandsAt = 0x2D85;
inline constexpr std::array<uint16_t, 6> kArcadeStreamHandlers = {0x2F4A, 0x2F5A, 0x2F6C, 0x2F7E, 0x2F90, 0x2FA2};
inline constexpr uint16_t kArcadeNoteCountsAt = 0x3BB0;
inline constexpr std::array<uint8_t, 8> kArcadeNoteCounts = {2, 4, 6, 8, 12, 16, 24, 32};
inline constexpr uint16_t kArcadeNoteValuesAt = 0x3BB8;
inline constexpr std::array<uint8_t, 16> kArcadeNoteValues = {0x20, 0x40, 0x48, 0x51, 0x56, 0x60, 0x6C, 0x79,
                                                              0x80, 0x90, 0xA2, 0xAC, 0xC0, 0xD8, 0xF2, 0xFF};
inline constexpr std::array<uint16_t, 3> kArcadeStreamTablesAt = {0x3BC8, 0x3BCC, 0x3BD0};
inline constexpr uint16_t kArcadeStreamsAt = 0x3BD4;
// Stream `bit` of record r (the jump's operand is filled in where it is
// written: the address of the stream's end, three bytes further on).
std::vector<uint8_t> ArcadeStream(uint32_t r, uint32_t bit);
// The image bytes 0x0000-0x1FFF that no table of ours uses hold a fixed
// spread of values, the bytes the pseudo-random routine returns (a state
// s reads the byte at s): a multiplicative hash of the address, so that
// the states' order, which steps s to 5s + 1, does not show in the
// directions (the low two bits) that random starts take.
inline constexpr uint16_t kArcadeRandomSpreadEnd = 0x2000;
constexpr uint8_t ArcadeRandomSpreadByte(uint16_t at) { return uint8_t((uint32_t(at) * 2654435761u) >> 24); }
// The seven bytes of a set's tail, LD (vector),HL; LD (direction),A; RET,
// which the image holds at the tail and at each return point that shares it.
std::array<uint8_t, 7> ArcadeTargetTailBytes(uint16_t vector, uint16_t direction);

// The playfield, values of ours: 28 columns m (video RAM 0x4040 + 32m + r,
// screen column 27 - m) of 32 rows r. Its lanes are the rows 4, 9, 14, 19,
// 24 and 29 over the columns 1-26 (rows 9-24 broken at the columns 7-10 and
// 17-20) and the columns 1, 6, 11, 16, 21 and 26 over the rows 4-29; it is
// symmetric, column m matching column 27 - m. Its walls are the cells next
// to a lane (eight neighbours) that are no lane. The cell list at 0x3435
// draws the walls of the left half (columns 0-13): each wall's tile is
// 0xC0 + 2 x its lane sides (bit 0 the screen row above, 1 below, 2 the
// screen column to the left (m + 1), 3 to the right), whose image the
// mirror's code (XOR 1) shows flipped. The 240 pattern cells (offsets at
// 0x35B5) are the lane cells but for the four further cells.
bool ArcadeLaneCell(int m, int r);
bool ArcadeWallCell(int m, int r);
uint8_t ArcadeWallCode(int m, int r);
std::vector<uint16_t> ArcadePatternCells();
std::vector<uint8_t> ArcadeCellList();
inline constexpr uint16_t kArcadeCellListAt = 0x3435, kArcadeCellListEnd = 0x35B5;
inline constexpr uint16_t kArcadePatternOffsetsAt = 0x35B5;
inline constexpr uint8_t kArcadeWallCodes = 0xC0;
// The points table at 0x2B17 (fourteen BCD words), the rectangle of the
// icon row's area (start 0x4012, the blank, ten cells by two rows) at
// 0x2B73, the item table at 0x3B08 (nineteen items: the first tile of one
// of five shapes at 0x60 and a colour byte, palettes 4-8), the thresholds
// at 0x2728 (by DIP bits 4 and 5: the cabinet's switches read index 0) and
// the record lists' words at 0x272C (by DIP bit 6) with their lists at
// 0x3C80 and 0x3CA0 (record numbers, 0x14 the end; below the highest block,
// whose no-operations fill 0x3CE0-0x3FF9).
inline constexpr uint16_t kArcadePointsAt = 0x2B17;
inline constexpr std::array<uint16_t, 14> kArcadePoints = {0x0010, 0x0050, 0x0100, 0x0200, 0x0300, 0x0400, 0x0500,
                                                           0x0700, 0x1000, 0x1600, 0x2000, 0x3000, 0x5000, 0x0020};
inline constexpr uint16_t kArcadeRectangleAt = 0x2B73;
inline constexpr std::array<uint8_t, 5> kArcadeRectangle = {0x12, 0x40, 0x40, 10, 2};
inline constexpr uint16_t kArcadeItemsAt = 0x3B08;
inline constexpr uint32_t kArcadeItems = 19;
inline constexpr uint8_t kArcadeItemShapes = 0x60;
inline constexpr uint16_t kArcadeThresholdsAt = 0x2728;
inline constexpr std::array<uint8_t, 4> kArcadeThresholds = {0x10, 0x15, 0x20, 0x00};
inline constexpr uint16_t kArcadeRecordListsAt = 0x272C;
inline constexpr std::array<uint16_t, 2> kArcadeRecordLists = {0x3C80, 0x3CA0};
// Icon tiles 0x20-0x23; the pattern's tiles 0x10 (a dot), 0x12 (a small
// cross) and 0x14 (a large dot).
inline constexpr uint8_t kArcadeIconTiles = 0x20;

// Writes them into the program image.
void WriteArcadeProgramBytes();

// The data; `problem` says why it cannot be made (the font, or an image
// past its span).
bool ArcadeProgramData(vk8test::ArcadeImageData& data, std::string& problem);
// Writes it at its guest addresses.
bool WriteArcadeProgramData(std::string& problem);

}  // namespace gamefolder
