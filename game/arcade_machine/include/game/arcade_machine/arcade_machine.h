// The arcade cabinet of the front end's arcade corner: the one global
// record that owns the emulated machine, its renderer, frame buffer and
// palette, its sound generator and sample buffers and its decoded graphics.
// Start builds it and runs the machine's first frames; the update runs one
// emulated frame (50,688 T-states) per game frame with the front end's
// buttons, draws the screen into one of two alternating textures (group 6)
// and feeds raw sample stream channel 0; release frees it all and clears
// the record, after which a further release or update does nothing.
//
// The program writes the cabinet's phase word (ArcadeProgramPhase) through
// three of its blocks; the cabinet reads it to map the buttons (phase 0:
// bit 12 feeds input 8; phase 1: bit 13 feeds input 9; phase 2: bit 13
// toggles the pause and bit 14 pauses) and, in mode 1, to show the screen
// only in phase 2. Each change it reads is logged ("[arcade] program phase 1").
//
// The texture registry and the sample stream are reached through the
// function table (RegisterArcadeMachineRoutines registers them), so that a
// test's fakes can take the calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/arcade_machine/arcade_cpu.h"
#include "game/support/guest.h"

namespace game {

struct ArcadeCabinet {
  be<uint32_t> textureA;            // 0: texture registry handles
  be<uint32_t> textureB;            // 4
  be<uint32_t> sampleBuffers[3];    // 8: 4,800 bytes each, filled in turn
  be<uint32_t> renderer;            // 20
  be<uint32_t> frameBuffer;         // 24: 224 x 288 colour numbers
  be<uint32_t> streamOpening;       // 28: 1 until the first sound step opens the stream
  be<uint32_t> images;              // 32
  be<uint32_t> parity;              // 36: 0 or 1: texture and pixel buffer A or B
  be<uint32_t> palette;             // 40: 256 x (alpha, red, green, blue)
  be<uint32_t> nextSampleBuffer;    // 44
  be<uint32_t> machine;             // 48
  be<uint32_t> pendingBytes;        // 52: queued on the stream and not yet played
  be<uint32_t> pixelBuffers[2];     // 56: 224 x 288 ARGB each
  be<uint32_t> pause;               // 64
  be<uint32_t> silentBuffer;        // 68: 4,800 zero bytes
  be<uint32_t> sound;               // 72
  be<uint32_t> phase;               // 76: written by the program
  be<uint32_t> mode;                // 80: 0 play with the buttons; 1 a game that starts by itself
};
static_assert(offsetof(ArcadeCabinet, machine) == 48);
static_assert(offsetof(ArcadeCabinet, phase) == 76);
static_assert(sizeof(ArcadeCabinet) == 84);

// The cabinet's words in the game's data area; the phase word, which the
// program's blocks write directly, at its given address.
inline constexpr uint32_t kArcadeCabinet = 0x824DE408;
inline constexpr uint32_t ArcadeProgramPhase = 0x824DE454;
static_assert(kArcadeCabinet + offsetof(ArcadeCabinet, phase) == ArcadeProgramPhase);
static_assert(kArcadeCabinet + sizeof(ArcadeCabinet) <= ArcadeDecFlags);
inline GuestRef<ArcadeCabinet> Cabinet() { return GuestRef<ArcadeCabinet>(kArcadeCabinet); }

// Texts of the console image (tile codes, each ended by a zero byte, read
// to 32 bytes at most): the kept value's format, the paused caption (text A)
// and what stands in its place while the game runs (text B).
inline constexpr uint32_t kArcadeKeptValueFormat = 0x8201CDC8;
inline constexpr uint32_t kArcadePausedText = 0x8201CDD0;
inline constexpr uint32_t kArcadeRunningText = 0x8201CDD8;
inline constexpr uint32_t kArcadeTextLimit = 32;

// The screen textures.
inline constexpr uint32_t kArcadeTextureGroup = 6;
inline constexpr uint32_t kArcadeTextureKeys[2] = {0x06000000, 0x06000001};
inline constexpr uint32_t kArcadeTextureFormat = 0x18280086;
inline constexpr uint32_t kArcadePixelRowBytes = 896;
inline constexpr uint32_t kArcadePixelBufferBytes = 224 * 288 * 4;

// The front end's buttons (mode 0) and the cabinet inputs they feed.
inline constexpr uint32_t kArcadeButtonPhase0 = 0x1000;  // input 8 in phase 0
inline constexpr uint32_t kArcadeButtonPhase1 = 0x2000;  // input 9 in phase 1; the pause toggle in phase 2
inline constexpr uint32_t kArcadeButtonPause = 0x4000;   // pauses in phase 2
inline constexpr uint32_t kArcadeInput8 = 0x100;
inline constexpr uint32_t kArcadeInput9 = 0x200;
inline constexpr uint32_t kArcadeInputMask = 0x7FF;

// Frames run by start, and the input masks of mode 1's further frames.
inline constexpr uint32_t kArcadeStartFrames = 65;
inline constexpr uint32_t kArcadeAutoStartMasks[12] = {0, 0, 0, 0, 0, 0, 0x100, 0x100, 0x200, 0x200, 0x200, 0};
// The machine's switch byte at start; the language flag drives flags bit 29.
inline constexpr uint8_t kArcadeStartSwitches = 0x36;
// The kept value's RAM bytes (bits 0-7, 8-15, 16-23), the byte that hides
// mode 1's screen, and where start shows the kept value.
inline constexpr uint32_t kArcadeKeptValueRam = 0x4E88;
inline constexpr uint32_t kArcadeScreenHiddenRam = 0x4E13;
inline constexpr uint32_t kArcadeBlankTile = 64;

// The sample stream.
inline constexpr int32_t kArcadeStreamChannel = 0;
inline constexpr uint32_t kArcadeSampleBufferBytes = 4800;
inline constexpr int32_t kArcadeStreamOpenBytes = 3200;
inline constexpr int32_t kArcadeStreamQueueBytes = 4800;
inline constexpr int32_t kArcadeSampleRate = 48000;
inline constexpr uint32_t kArcadeRateRatio = 0x20000;  // 2.0

// mode, kept value (24 bits), language flag (1: not Japanese).
void ArcadeMachineStart(uint32_t mode, uint32_t kept_value, uint32_t language_flag);
// One game frame of the arcade corner; the texture handle it drew, or 0.
uint32_t ArcadeMachineUpdate(uint32_t buttons);
// Packs the cabinet inputs (bits 0-10) into the input ports and runs one
// emulated frame.
void ArcadeRunFrameWithInputs(uint32_t mask);
// RAM bytes 0x4E88-0x4E8A as a 24-bit value (0 without a machine).
uint32_t ReadArcadeRam24();
void CloseArcadeSoundStream();
void ReleaseArcadeMachine();
// Writes a text's tile codes into the top two tile rows (row 0 or 1,
// column from the left, text running right): cells 0x000-0x3FF of video and
// colour RAM only. Length 0: the text up to its zero byte; 32 at most.
void PrintArcadeText(int32_t column, int32_t row, uint32_t text, uint32_t colour, uint32_t length);
// Toggles the parity, draws the screen and queues it into that parity's
// texture; the texture's handle.
uint32_t ArcadeRenderScreen();
// Fills the next sample buffer with `byte_count` bytes of samples and stores
// its address at `out`.
void ProduceArcadeSamples(uint32_t out, uint32_t byte_count);
// The sound step: opens the stream the first time, then keeps about 4,800
// bytes queued (silence while paused).
void PaceArcadeSampleStream();

// Every class table of the arcade machine (routine addresses: written always).
void WriteArcadeMachineTables();
void RegisterArcadeMachineRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
