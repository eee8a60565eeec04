// The arcade cabinet: start, the frame update with its screen and sound
// steps, the texts it prints, and release.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/heap.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_machine/arcade_sound.h"
#include "game/arcade_machine/arcade_video.h"
#include "game/scene/texture_registry.h"
#include "game/sound/sound_system.h"
#include "game/support/class_table.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"

namespace game {
namespace {

// The last phase value the update read (for the log of its changes).
uint32_t g_phase_read = 0;
// Update can be called every frame with no cabinet, so the message goes through this flag rather
// than into the log each time.
OnceFlag g_late_update_logged;

void Log(std::string_view text) {
  if (auto* log = CoreLogger()) log->info("[arcade] {}", text);
}

// Returns the program's phase and logs it only when it differs from the last value read.
// ArcadeMachineStart sets both the remembered value and the cabinet's phase to 0, so a restart
// logs no false change.
uint32_t ReadPhase() {
  const uint32_t phase = Cabinet()->phase;
  if (phase != g_phase_read) {
    g_phase_read = phase;
    if (auto* log = CoreLogger()) log->info("[arcade] program phase {}", phase);
  }
  return phase;
}

// A number's format of one conversion (d, i, u, x or X, with flags and a
// width) and plain text around it; anything else could read or write what
// the kept value does not give.
bool IsNumberFormat(std::string_view format) {
  // Counts real conversions while rejecting anything unknown. "%06d" passes: the flag loop takes
  // the 0, the width loop the 6, then d is counted. "%ld", "%.3d", "%s" and a lone % at the end
  // are refused, since the character after flags and width must be one of diuxX.
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // A doubled %% prints a plain percent sign and takes no argument, so both characters are
    // skipped without being counted.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    ++i;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
    for (int digits = 0; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
      if (++digits > 2) return false;
    }
    if (i >= format.size() || std::string_view("diuxX").find(format[i]) == std::string_view::npos) return false;
    ++conversions;
  }
  // Exactly one: with none the value would not appear, and a second would read an argument that
  // snprintf was not given.
  return conversions == 1;
}

// Start's step 18: the kept value in six tile codes at column 11 of row 1,
// up to four leading zeros blank.
void ShowKeptValue(uint32_t kept_value) {
  // The copy into a std::string gives snprintf a terminated text, which a bounded view alone does
  // not promise.
  const std::string format(rex::GuestStringView(kArcadeKeptValueFormat, kArcadeTextLimit));
  if (!IsNumberFormat(format)) {
    Log("the kept value's format text is not a number's format: the value is not shown");
    return;
  }
  char text[64];
  std::snprintf(text, sizeof(text), format.c_str(), kept_value);
  // A width may be as large as 99, but snprintf cuts the text to 63 characters and this cuts it to
  // six, which keeps the codes inside the 8 bytes allocated below.
  const std::size_t length = std::min<std::size_t>(std::strlen(text), 6);
  GuestStackFrame frame;
  const uint32_t codes = frame.Allocate(8);
  bool leading = true;
  for (std::size_t i = 0; i < length; ++i) {
    uint8_t code;
    // Only the first four positions can go blank, so the last two digits stay visible: "000050"
    // becomes four blanks, 5, 0, while "012345" loses just its first zero. The first other digit
    // ends the blanking for good.
    if (leading && i < 4 && text[i] == '0') {
      code = kArcadeBlankTile;
    } else {
      leading = false;
      code = uint8_t(text[i] - '0');
    }
    Store<uint8_t>(codes + uint32_t(i), code);
  }
  // The length is passed explicitly because the tile code of the digit 0 is the byte 0, which a
  // measured text would take as its end.
  PrintArcadeText(11, 1, codes, 15, uint32_t(length));
}

uint32_t Allocate(uint32_t size) { return console::OperatorNew(size); }
void Free(uint32_t block) {
  if (block != 0) console::OperatorDelete(block);
}
// Runs the object's destructor from its class table slot. The argument 1 asks the destructor to
// release the memory as well, as DestroyArcadeRenderer does for bit 0, so no Free may follow for
// the same object.
void Destroy(uint32_t object, uint32_t slot) {
  if (object != 0) CallGuest<void>(VirtualRoutine(object, slot), object, 1u);
}

}  // namespace

// Builds the cabinet in dependency order: images before the renderer that reads them, the machine
// before its program and switches, then reset, buffers and textures, and last the start frames,
// which need all of the machine in place. cab.machine doubles as the mark of a started cabinet
// that the other entry points test.
void ArcadeMachineStart(uint32_t mode, uint32_t kept_value, uint32_t language_flag) {
  ArcadeCabinet& cab = *Cabinet();
  if (cab.machine != 0) {
    Log("started again before its release: the running cabinet is released first");
    // Without this release the assignments below would overwrite the old addresses, and those
    // blocks could no longer be freed.
    ReleaseArcadeMachine();
  }
  g_phase_read = 0;
  cab.mode = mode;

  const uint32_t images = Allocate(kArcadeImagesBytes);
  // The decoder stops early on a bad image, so the block is zeroed first; whatever it does not
  // reach then reads as 0.
  std::memset(GuestToHost(images), 0, kArcadeImagesBytes);
  cab.images = ConstructArcadeImages(images);
  cab.renderer = Allocate(sizeof(ArcadeRenderer));
  ConstructArcadeRenderer(cab.renderer);
  // The frame buffer's first 256 bytes serve as the identity pen map.
  cab.frameBuffer = Allocate(kArcadeFrameBufferBytes);
  // This must come before InitArcadeRenderer, which looks its colours up through the map and keeps
  // the results in its own table. After that the first drawn frame may overwrite these bytes.
  for (uint32_t n = 0; n < 256; ++n) Store<uint8_t>(cab.frameBuffer + n, uint8_t(n));
  InitArcadeRenderer(cab.renderer, cab.frameBuffer, kArcadeScreenWidth, cab.frameBuffer, images);

  cab.palette = Allocate(256 * 4);
  const ArcadeImages& im = *GuestRef<ArcadeImages>(images);
  // The 32 image colours repeat through all 256 entries, so entry 33 equals entry 1 and every
  // frame buffer byte has a colour. Each entry is 255 followed by the first three bytes of a
  // four-byte source colour.
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t* rgb = im.colours + 4 * (i & 31);
    const uint8_t entry[4] = {255, rgb[0], rgb[1], rgb[2]};
    std::memcpy(GuestToHost(cab.palette + 4 * i), entry, 4);
  }

  cab.sound = Allocate(sizeof(ArcadeSound));
  ConstructArcadeSound(cab.sound, kArcadeWaveformTable, kArcadeWaveformEntries);
  GuestRef<ArcadeSound>(cab.sound)->rateRatio = kArcadeRateRatio;

  const uint32_t machine = Allocate(sizeof(ArcadeMachine));
  ConstructArcadeMachine(machine);
  cab.machine = machine;
  SetArcadeProgram(machine, ArcadeProgramImage, ArcadeBlockTable);
  {
    GuestStackFrame frame;
    const uint32_t config = frame.Allocate(sizeof(ArcadeSwitches));
    ArcadeSwitches& switches = *GuestRef<ArcadeSwitches>(config);
    switches = {};
    switches.switches = kArcadeStartSwitches;
    // Only the lowest bit of language_flag counts; it lands in bit 29 of the flags.
    switches.flags = (language_flag & 1) << 29;
    ApplyArcadeSwitches(machine, config);
  }
  CallGuest<void>(VirtualRoutine(machine, kArcadeResetSlot), machine, 0u);

  cab.pause = 0;
  cab.phase = 0;
  cab.parity = 0;
  for (auto& buffer : cab.pixelBuffers) buffer = Allocate(kArcadePixelBufferBytes);
  cab.nextSampleBuffer = 0;
  for (auto& buffer : cab.sampleBuffers) buffer = Allocate(kArcadeSampleBufferBytes);
  // One block of zeros serves as silence, both for opening the stream and for feeding it during a
  // pause.
  cab.silentBuffer = Allocate(kArcadeSampleBufferBytes);
  std::memset(GuestToHost(cab.silentBuffer), 0, kArcadeSampleBufferBytes);
  // Leaves the opening of the stream to the first PaceArcadeSampleStream call.
  cab.streamOpening = 1;
  cab.textureA = CallThroughTable<&CreateDynamicTextureByKeyB>(kArcadeTextureGroup, kArcadeTextureKeys[0], 224u, 288u,
                                                               kArcadeTextureFormat);
  cab.textureB = CallThroughTable<&CreateDynamicTextureByKeyB>(kArcadeTextureGroup, kArcadeTextureKeys[1], 224u, 288u,
                                                               kArcadeTextureFormat);

  // The program runs these frames without input before the kept value goes into its RAM, so the
  // value lands on top of whatever the frames wrote there.
  for (uint32_t f = 0; f < kArcadeStartFrames; ++f) ArcadeRunFrameWithInputs(0);
  kept_value &= 0xFFFFFF;
  // Lowest byte first: 0x012345 is stored as 0x45, 0x23, 0x01. ReadArcadeRam24 joins the bytes in
  // the same order, so the two must change together.
  for (uint32_t k = 0; k < 3; ++k) ArcadeWriteByte(machine, kArcadeKeptValueRam + k, (kept_value >> (8 * k)) & 0xFF);
  if (kept_value != 0) ShowKeptValue(kept_value);
  if (mode == 1) {
    // Mode 1 plays a fixed list of input masks, one frame for each, before the first update.
    for (uint32_t mask : kArcadeAutoStartMasks) ArcadeRunFrameWithInputs(mask);
  }
  if (auto* log = CoreLogger()) log->info("[arcade] cabinet started (mode {})", mode);
}

// Turns a mask of cabinet inputs into the two port bytes and runs one frame with them. Mask 0x204
// holds inputs 2 and 9: input 2 sets bit 1 of b1 (0x02) and input 9 sets bit 5 of b0 (0x20). Mask
// bits above 10 have no entry in the table and are ignored.
void ArcadeRunFrameWithInputs(uint32_t mask) {
  const uint32_t machine = Cabinet()->machine;
  if (machine == 0) return;
  // Cabinet input n -> (byte, bit): B1 feeds port 0, B0 port 1.
  struct Bit {
    uint32_t input;
    bool b1;
    uint32_t bit;
  };
  static constexpr Bit kPacking[] = {{0, true, 0},  {1, true, 3},  {2, true, 1},  {3, true, 2},
                                     {8, true, 5},  {4, false, 0}, {5, false, 3}, {6, false, 1},
                                     {7, false, 2}, {9, false, 5}, {10, false, 6}};
  uint8_t b0 = 0, b1 = 0;
  for (const Bit& p : kPacking) {
    if (mask & (1u << p.input)) (p.b1 ? b1 : b0) |= uint8_t(1u << p.bit);
  }
  GuestStackFrame frame;
  const uint32_t inputs = frame.Allocate(2);
  Store<uint8_t>(inputs, b0);
  Store<uint8_t>(inputs + 1, b1);
  ArcadeWriteInputPorts(machine, inputs);
  ArcadeExecuteFrame(machine);
}

// Runs one frame, or holds it during a pause, and returns the texture to show, or 0 when there is
// nothing to show.
uint32_t ArcadeMachineUpdate(uint32_t buttons) {
  ArcadeCabinet& cab = *Cabinet();
  if (cab.machine == 0) {
    if (g_late_update_logged.First()) Log("update without a started cabinet: nothing runs");
    return 0;
  }
  // In mode 0 the meaning of a button depends on the program's phase: in phases 0 and 1 it is
  // turned into a machine input, and in phase 2 it controls the pause. Other modes pass the
  // buttons on unchanged.
  if (cab.mode == 0) {
    switch (ReadPhase()) {
      case 0:
        if (buttons & kArcadeButtonPhase0) buttons |= kArcadeInput8;
        break;
      case 1:
        if (buttons & kArcadeButtonPhase1) buttons |= kArcadeInput9;
        break;
      case 2:
        if (buttons & kArcadeButtonPhase1) cab.pause = cab.pause ^ 1u;
        // This follows the toggle, so when both buttons arrive together the cabinet ends up
        // paused.
        if (buttons & kArcadeButtonPause) cab.pause = 1;
        break;
      default:
        break;
    }
  }
  if (cab.pause != 0) {
    // The text goes straight into video RAM, so it shows although the program is not running. The
    // length 0 lets PrintArcadeText measure it.
    PrintArcadeText(20, 1, kArcadePausedText, 0x81, 0);
  } else {
    ArcadeRunFrameWithInputs(buttons);
    // Printed after the frame, over the same starting cell as the pause text, so it also replaces
    // what the program drew there.
    PrintArcadeText(20, 1, kArcadeRunningText, 0x10, 0);
  }
  // Mode 1 shows nothing until phase 2 is reached and the hidden byte is 0. These early returns
  // also skip the sound step, so the stream is not opened before the first visible frame.
  if (cab.mode == 1) {
    if (ReadPhase() != 2) return 0;
    if (ArcadeReadByte(cab.machine, kArcadeScreenHiddenRam) != 0) return 0;
  }
  const uint32_t texture = ArcadeRenderScreen();
  PaceArcadeSampleStream();
  return texture;
}

// Reads back the three bytes ArcadeMachineStart wrote, as the program has since left them; 0 also
// stands for no started cabinet.
uint32_t ReadArcadeRam24() {
  const uint32_t machine = Cabinet()->machine;
  if (machine == 0) return 0;
  uint32_t value = 0;
  for (uint32_t k = 0; k < 3; ++k) value |= ArcadeReadByte(machine, kArcadeKeptValueRam + k) << (8 * k);
  return value;
}

// Leaves the cabinet's fields as they are: streamOpening is not set here, so a later pace call
// does not open the stream again until a new start.
void CloseArcadeSoundStream() { CallThroughTable<&SndCloseSampleStream>(kArcadeStreamChannel); }

// Undoes ArcadeMachineStart. Objects with a class table go through Destroy and plain blocks
// through Free; the images are one plain block. Machine and sound go before the shared blocks.
void ReleaseArcadeMachine() {
  ArcadeCabinet& cab = *Cabinet();
  if (cab.machine == 0) {
    Log("release without a started cabinet: nothing to free");
    return;
  }
  CallThroughTable<&UnloadTextureGroup>(kArcadeTextureGroup);
  Free(cab.silentBuffer);
  for (const auto& buffer : cab.sampleBuffers) Free(buffer);
  for (const auto& buffer : cab.pixelBuffers) Free(buffer);
  Destroy(cab.machine, kArcadeDestructorSlot);
  Destroy(cab.sound, kArcadeSoundDestructorSlot);
  Free(cab.palette);
  Free(cab.frameBuffer);
  Destroy(cab.renderer, kArcadeVideoDestructorSlot);
  Free(cab.images);
  // Clearing every field makes machine 0 again, so a second release returns at the check above
  // instead of freeing the blocks twice.
  cab = ArcadeCabinet{};
  Log("cabinet released");
}

// Writes tile codes and a colour directly into the machine's video and colour RAM. A length of 0
// means that the text is measured, and either way it is capped at kArcadeTextLimit.
void PrintArcadeText(int32_t column, int32_t row, uint32_t text, uint32_t colour, uint32_t length) {
  const uint32_t machine = Cabinet()->machine;
  if (machine == 0 || row >= 2) return;
  if (length == 0) length = uint32_t(rex::GuestStringView(text, kArcadeTextLimit).size());
  length = std::min(length, kArcadeTextLimit);
  ArcadeMachine& m = *GuestRef<ArcadeMachine>(machine);
  for (uint32_t i = 0; i < length; ++i) {
    // Cells run backwards along a row: column 20 of row 1 starts at 0x3DD + 32 - 20 = 0x3E9 and
    // the next character goes to 0x3E8. The 64-bit sum keeps extreme columns from wrapping into
    // the valid range; characters outside the 1,024 cells are skipped one by one.
    const int64_t cell = 0x3DD + 32 * int64_t(row) - column - int64_t(i);
    if (cell < 0 || cell > 0x3FF) continue;
    m.At(kArcadeVideoRam + uint32_t(cell)) = Load<uint8_t>(text + i);
    m.At(kArcadeColourRam + uint32_t(cell)) = uint8_t(colour);
  }
}

uint32_t ArcadeRenderScreen() {
  ArcadeCabinet& cab = *Cabinet();
  // The two pixel buffers and textures alternate, so the buffer handed over last time is left
  // alone while this frame is written. The first render after a start uses buffer 1 and textureB.
  const uint32_t parity = cab.parity == 0 ? 1 : 0;
  cab.parity = parity;
  const ArcadeMachine& m = *GuestRef<ArcadeMachine>(cab.machine);
  const uint32_t renderer = cab.renderer;
  CallGuest<void>(VirtualRoutine(renderer, kArcadeSetFlipSlot), renderer,
                  uint32_t(m.latches[kArcadeFlipLatch] != 0 ? 1 : 0));
  const uint32_t ram = m.ramBase;
  CallGuest<void>(VirtualRoutine(renderer, kArcadeRenderLayersSlot), renderer, ram + kArcadeVideoRam,
                  ram + kArcadeSpriteCoordinates, ram + kArcadeSpriteAttributes);
  const uint8_t* frame = GuestToHost(uint32_t(cab.frameBuffer));
  const uint8_t* palette = GuestToHost(uint32_t(cab.palette));
  uint8_t* pixels = GuestToHost(uint32_t(cab.pixelBuffers[parity]));
  // Each frame buffer byte is a colour number that picks one four-byte palette entry.
  for (uint32_t i = 0; i < kArcadeFrameBufferBytes; ++i) std::memcpy(pixels + 4 * i, palette + 4 * frame[i], 4);
  const uint32_t texture = parity == 0 ? cab.textureA : cab.textureB;
  CallThroughTable<&QueueTexturePixelUpdate>(kArcadePixelRowBytes, uint32_t(kArcadeScreenHeight), texture,
                                             uint32_t(cab.pixelBuffers[parity]));
  return texture;
}

// Fills the next sample buffer and stores its address at out. The sound latch is copied into the
// sound object first, so a change made by the program takes effect with this buffer.
void ProduceArcadeSamples(uint32_t out, uint32_t byte_count) {
  ArcadeCabinet& cab = *Cabinet();
  const ArcadeMachine& m = *GuestRef<ArcadeMachine>(cab.machine);
  ArcadeSound& sound = *GuestRef<ArcadeSound>(cab.sound);
  sound.enable = m.latches[kArcadeSoundLatch] != 0 ? 1 : 0;
  const uint32_t next = cab.nextSampleBuffer;
  const uint32_t buffer = cab.sampleBuffers[next];
  // The byte count is capped at one buffer, then halved because a sample takes two bytes: 4,800
  // bytes are 2,400 samples.
  ArcadeGenerateSound(cab.sound, m.ramBase + kArcadeSoundRegisters, buffer,
                      std::min(byte_count, kArcadeSampleBufferBytes) >> 1);
  Store<uint32_t>(out, buffer);
  // Three buffers take turns, 0, 1, 2, 0, so a submitted one is not rewritten until two others
  // have been filled.
  cab.nextSampleBuffer = next >= 2 ? 0 : next + 1;
}

// Tops the stream up once per shown frame. The first call opens it on silence and only records the
// opening amount; later calls submit what is missing from a full queue.
void PaceArcadeSampleStream() {
  ArcadeCabinet& cab = *Cabinet();
  if (cab.streamOpening != 0) {
    CallThroughTable<&SndOpenSampleStream>(kArcadeStreamChannel, uint32_t(cab.silentBuffer), kArcadeStreamOpenBytes,
                                           1, kArcadeSampleRate);
    CallThroughTable<&SndSetSampleStreamParams>(kArcadeStreamChannel, Load<float>(kArcadeStreamParameter));
    cab.streamOpening = 0;
    cab.pendingBytes = uint32_t(kArcadeStreamOpenBytes);
    return;
  }
  // With 3,000 of 4,800 bytes pending, want is 1,800. A full queue gives 0.
  const int32_t want = kArcadeStreamQueueBytes - int32_t(uint32_t(cab.pendingBytes));
  int32_t queued;
  if (want > 0 && cab.pause == 0) {
    GuestStackFrame frame;
    const uint32_t out = frame.Allocate(4);
    ProduceArcadeSamples(out, uint32_t(want));
    queued = CallThroughTable<&SndSubmitSampleStreamBuffer>(kArcadeStreamChannel, Load<uint32_t>(out), want);
  } else if (want > 0) {
    // During a pause the same amount of silence is sent, so the queue stays filled and the sound
    // registers are not read.
    queued = CallThroughTable<&SndSubmitSampleStreamBuffer>(kArcadeStreamChannel, uint32_t(cab.silentBuffer), want);
  } else {
    // Submitting 0 bytes adds no sound but still returns the queued amount needed for the next
    // call.
    queued = CallThroughTable<&SndSubmitSampleStreamBuffer>(kArcadeStreamChannel, uint32_t(cab.silentBuffer), 0);
  }
  // The stream reports 0 to 4,800; anything else would size a sample buffer wrongly.
  cab.pendingBytes = uint32_t(std::clamp(queued, 0, kArcadeStreamQueueBytes));
}

}  // namespace game
