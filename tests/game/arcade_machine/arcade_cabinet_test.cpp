// The arcade cabinet: start, the frame update with its buttons, pause,
// screen and sound steps, the texts, the sample stream's pacing and release.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_machine/arcade_sound.h"
#include "game/arcade_machine/arcade_video.h"

namespace {

using game::ArcadeCabinet;
using game::ArcadeMachine;

constexpr uint32_t kArcadeCabinetIff = game::kArcadeIff1 | game::kArcadeIff2 | game::kArcadeEiMark;

// The colour table of the cabinet tests' images (it must compress into 128
// bytes): colour n is (32k, 255 - 32k, 16k) with k = n % 8; palette p's
// pixel values 0-3 are the colour numbers (p + pixel) % 8 + 8 x pixel, each
// of another colour.
uint8_t Red(uint32_t n) { return uint8_t(32 * (n % 8)); }
uint8_t Green(uint32_t n) { return uint8_t(255 - 32 * (n % 8)); }
uint8_t Blue(uint32_t n) { return uint8_t(16 * (n % 8)); }
uint32_t ColourOf(uint32_t palette, uint32_t pixel) { return (palette + pixel) % 8 + 8 * pixel; }

class ArcadeCabinetTest : public vk8test::ArcadeFixture {
 protected:
  void SetUp() override {
    ArcadeFixture::SetUp();
    vk8test::ArcadeImageData data;
    std::vector<uint8_t> tiles(16384, 0), sprites(16384, 0), lookup(256), colours(128, 0);
    for (uint32_t i = 0; i < 64; ++i) tiles[64 * 1 + i] = uint8_t((i / 8 + i % 8) % 4);  // tile 1: diagonals
    for (uint32_t i = 0; i < 64; ++i) tiles[64 * 2 + i] = 3;                          // tile 2: all ink
    for (uint32_t i = 0; i < 256; ++i) lookup[i] = uint8_t(ColourOf(i / 4, i % 4));
    for (uint32_t n = 0; n < 32; ++n) colours[4 * n] = Red(n), colours[4 * n + 1] = Green(n), colours[4 * n + 2] = Blue(n);
    data.images = {vk8test::EncodeArcadeImage(tiles), vk8test::EncodeArcadeImage(sprites),
                   vk8test::EncodeArcadeImage(lookup), vk8test::EncodeArcadeImage(colours)};
    // Waveform 1: a square of levels 15 and 0.
    data.waveforms.assign(256, 7);
    for (uint32_t i = 0; i < 32; ++i) data.waveforms[32 + i] = i < 16 ? 15 : 0;
    data.parameter = 0.75f;
    ASSERT_TRUE(vk8test::WriteArcadeImageData(data));
  }

  static ArcadeCabinet& Cab() { return *game::Cabinet(); }
  static ArcadeMachine& Mach() { return M(Cab().machine); }
  static uint8_t Cell(uint32_t cell) { return Mach().At(0x4000 + cell); }
  static uint8_t CellColour(uint32_t cell) { return Mach().At(0x4400 + cell); }
  // The ARGB bytes of pixel (x, y) of the last texture update.
  std::array<uint8_t, 4> TexturePixel(int x, int y) const {
    const std::size_t at = 4 * (std::size_t(y) * 224 + std::size_t(x));
    return {lastPixels_[at], lastPixels_[at + 1], lastPixels_[at + 2], lastPixels_[at + 3]};
  }
  static std::array<uint8_t, 4> Argb(uint32_t colour) {
    return {255, Red(colour & 31), Green(colour & 31), Blue(colour & 31)};
  }

  // A program that runs in interrupt mode 1 and counts its frames: 0x0000
  // sets the mode, latch 0 and EI and goes on at the HALT at 0x0010 (which
  // 0x0011 re-enters); every vertical blank's interrupt reaches the handler
  // at 0x0038, which records the ports, writes the watchdog, lowers and
  // re-arms latch 0 and returns through 0x0040. `each_frame` runs in the
  // handler.
  void FrameCountingProgram(std::function<void(ArcadeMachine&, uint32_t)> each_frame = {}) {
    Block(0x0000, [](ArcadeMachine& m, uint32_t machine) {
      m.cpu.status = (m.cpu.status & ~game::kArcadeModeMask) | (1u << game::kArcadeModeShift);
      m.cpu.sp = 0x4F00;
      game::ArcadeWriteByte(machine, 0x5000, 1);
      m.cpu.status = m.cpu.status | kArcadeCabinetIff;
      m.cpu.tstates = m.cpu.tstates + 30;
      return 0x0010u;
    });
    Halt(0x0010);
    Jump(0x0011, 0x0010);
    Block(0x0038, [this, each_frame](ArcadeMachine& m, uint32_t machine) {
      ports_.push_back({m.ports[0], m.ports[1]});
      game::ArcadeWriteByte(machine, 0x50C0, 0);
      game::ArcadeWriteByte(machine, 0x5000, 0);
      game::ArcadeWriteByte(machine, 0x5000, 1);
      if (each_frame) each_frame(m, machine);
      m.cpu.status = m.cpu.status | kArcadeCabinetIff;
      m.cpu.tstates = m.cpu.tstates + 60;
      return 0x0040u;
    });
    Ret(0x0040);
  }
  std::vector<std::array<uint8_t, 2>> ports_;  // port 0 and port 1 at each frame's interrupt
};

// Start runs 65 frames in mode 0 and 77 in mode 1, whose last twelve take
// the masks 0 x 6, 0x100 x 2, 0x200 x 3, 0; the masks reach the ports.
TEST_F(ArcadeCabinetTest, StartRuns65FramesOr77WithTheAutoStartInputs) {
  FrameCountingProgram();
  game::ArcadeMachineStart(0, 0, 1);
  EXPECT_EQ(ports_.size(), 65u);
  game::ReleaseArcadeMachine();
  ports_.clear();
  game::ArcadeMachineStart(1, 0, 1);
  ASSERT_EQ(ports_.size(), 77u);
  const std::vector<std::array<uint8_t, 2>> last(ports_.end() - 12, ports_.end());
  const std::array<uint8_t, 2> none = {0xFF, 0xFF}, coin = {0xDF, 0xFF}, start = {0xFF, 0xDF};
  EXPECT_EQ(last, (std::vector<std::array<uint8_t, 2>>{none, none, none, none, none, none, coin, coin, start, start,
                                                       start, none}));
  EXPECT_EQ(Cab().mode, 1u);
}

// Start builds the cabinet: the textures, the palette from the colour
// table, the machine with its program, switches and language flag.
TEST_F(ArcadeCabinetTest, StartBuildsTheCabinet) {
  game::ArcadeMachineStart(0, 0, 1);
  EXPECT_EQ(calls_[0], "CreateDynamicTextureByKeyB(6, 0x6000000, 224, 288, 0x18280086)");
  EXPECT_EQ(calls_[1], "CreateDynamicTextureByKeyB(6, 0x6000001, 224, 288, 0x18280086)");
  EXPECT_EQ(Cab().textureA, TextureHandle(0x06000000));
  EXPECT_EQ(Cab().textureB, TextureHandle(0x06000001));
  EXPECT_EQ(Cab().streamOpening, 1u);
  EXPECT_EQ(Mach().cpu.programImage, game::ArcadeProgramImage);
  EXPECT_EQ(Mach().cpu.blockTable, game::ArcadeBlockTable);
  EXPECT_EQ(Mach().ports[2], uint8_t(~(0x80 | 0x36))) << "switch byte 0x36, language flag in flags bit 29";
  EXPECT_EQ(Mach().watchdogDisabled, 0);
  for (uint32_t i : {0u, 31u, 32u, 255u}) {
    const uint8_t* entry = rex::GuestToHost(Cab().palette + 4 * i);
    EXPECT_EQ((std::array<uint8_t, 4>{entry[0], entry[1], entry[2], entry[3]}), Argb(i)) << i;
  }
  const auto& s = *rex::GuestRef<game::ArcadeSound>(Cab().sound);
  EXPECT_EQ(s.rateRatio, 0x20000u);
  EXPECT_EQ(s.samples[32], 15 * 85 - 595) << "the built-in waveforms";
  game::ReleaseArcadeMachine();
  game::ArcadeMachineStart(0, 0, 0);
  EXPECT_EQ(Mach().ports[2], uint8_t(~0x36)) << "Japanese: flags bit 29 clear";
}

// Cabinet input n drives its port bit (active low); bits 11 and up reach
// nothing.
TEST_F(ArcadeCabinetTest, InputsArePackedIntoThePorts) {
  game::ArcadeMachineStart(0, 0, 1);
  struct Packing {
    uint32_t input, port, bit;
  };
  const Packing table[] = {{0, 0, 0}, {1, 0, 3}, {2, 0, 1}, {3, 0, 2}, {8, 0, 5}, {4, 1, 0},
                           {5, 1, 3}, {6, 1, 1}, {7, 1, 2}, {9, 1, 5}, {10, 1, 6}};
  for (const Packing& p : table) {
    game::ArcadeRunFrameWithInputs(1u << p.input);
    std::array<uint8_t, 2> expected = {0xFF, 0xFF};
    expected[p.port] = uint8_t(~(1u << p.bit));
    EXPECT_EQ((std::array<uint8_t, 2>{Mach().ports[0], Mach().ports[1]}), expected) << "input " << p.input;
  }
  game::ArcadeRunFrameWithInputs(0xF800);
  EXPECT_EQ((std::array<uint8_t, 2>{Mach().ports[0], Mach().ports[1]}), (std::array<uint8_t, 2>{0xFF, 0xFF}));
}

// The kept value goes to RAM 0x4E88-0x4E8A and, when not 0, onto row 1 from
// column 11: its six characters, up to four leading zeros blank.
TEST_F(ArcadeCabinetTest, TheKeptValueIsStoredAndShown) {
  struct Case {
    const char* format;
    uint32_t value;
    std::vector<uint8_t> codes;  // empty: nothing printed
  };
  const Case cases[] = {
      {"%06X", 0, {}},
      {"%06X", 5, {64, 64, 64, 64, 0, 5}},
      {"%06X", 0x123456, {1, 2, 3, 4, 5, 6}},
      {"%06d", 123456, {1, 2, 3, 4, 5, 6}},
      {"%06X", 0x1000, {64, 64, 1, 0, 0, 0}},
      {"%06X", 0xFF0A0B5, {0x46 - '0', 0, 0x41 - '0', 0, 0x42 - '0', 5}},  // the low 24 bits; hex digits as they come
      {"%06s", 123, {}},  // not a number's format: nothing shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
    WriteString(game::kArcadeKeptValueFormat, c.format);
    vk8test::LogCapture log;
    game::ArcadeMachineStart(0, c.value, 1);
    EXPECT_EQ(game::ReadArcadeRam24(), c.value & 0xFFFFFF);
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t cell = 0x3FD - 11 - i;
      if (c.codes.empty()) {
        EXPECT_EQ(Cell(cell), 0xFF) << "nothing printed at " << i;
      } else {
        EXPECT_EQ(Cell(cell), c.codes[i]) << i;
        EXPECT_EQ(CellColour(cell), 15) << i;
      }
    }
    EXPECT_EQ(log.Contains("not a number's format"), std::string(c.format) == "%06s");
    game::ReleaseArcadeMachine();
  }
}

// Texts go into the top two rows, cells 0x000-0x3FF only, 32 bytes at most.
TEST_F(ArcadeCabinetTest, PrintArcadeTextWritesTheTopRowsOnly) {
  game::ArcadeMachineStart(0, 0, 1);
  const uint32_t text = 0x40100000;
  WriteString(text, "ABC");
  game::PrintArcadeText(0, 0, text, 7, 0);
  EXPECT_EQ(Cell(0x3DD), 'A') << "row 0, column 0";
  EXPECT_EQ(Cell(0x3DC), 'B');
  EXPECT_EQ(Cell(0x3DB), 'C');
  EXPECT_EQ(CellColour(0x3DD), 7);
  EXPECT_EQ(Cell(0x3DA), 0xFF) << "the text ends at its zero byte";
  game::PrintArcadeText(3, 1, text, 9, 2);
  EXPECT_EQ(Cell(0x3FA), 'A');
  EXPECT_EQ(Cell(0x3F9), 'B');
  EXPECT_EQ(Cell(0x3F8), 0xFF) << "length 2";

  std::vector<uint8_t> before(&Mach().At(0x4000), &Mach().At(0x4000) + 0x1000);
  game::PrintArcadeText(0, 2, text, 7, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), &Mach().At(0x4000))) << "row 2 writes nothing";

  std::string long_text(100, 'Z');
  WriteString(text, long_text);
  game::PrintArcadeText(-40, 1, text, 5, 0);  // cells 0x425 down to 0x406: past the video RAM
  EXPECT_TRUE(std::equal(before.begin() + 0x400, before.end(), &Mach().At(0x4400))) << "colour RAM and beyond untouched";
  game::PrintArcadeText(1000, 0, text, 5, 0);  // cells far below 0
  game::PrintArcadeText(0, 1, text, 5, 200);
  EXPECT_EQ(Cell(0x3FD - 31), 'Z');
  EXPECT_EQ(Cell(0x3DD), 'A') << "32 characters at most: the 33rd would have overwritten row 0's first";
}

// Mode 0 maps the front end's buttons by phase: phase 0 bit 12 feeds input
// 8, phase 1 bit 13 input 9, phase 2 bit 13 toggles the pause and bit 14
// pauses; bits 12-14 themselves never reach the machine. Each phase change
// read is logged.
TEST_F(ArcadeCabinetTest, ButtonsMapByPhase) {
  FrameCountingProgram();
  game::ArcadeMachineStart(0, 0, 1);
  struct Case {
    uint32_t phase, buttons;
    std::array<uint8_t, 2> ports;
  };
  const std::array<uint8_t, 2> none = {0xFF, 0xFF}, coin = {0xDF, 0xFF}, start = {0xFF, 0xDF};
  const Case cases[] = {{0, 0x1000, coin}, {0, 0x2000, none}, {1, 0x2000, start}, {1, 0x1000, none},
                        {3, 0x7000, none}, {0, 0x1001, {0xDE, 0xFF}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " buttons " << c.buttons);
    vk8test::LogCapture log;
    rex::Store<uint32_t>(game::ArcadeProgramPhase, c.phase);
    ports_.clear();
    EXPECT_NE(game::ArcadeMachineUpdate(c.buttons), 0u);
    ASSERT_EQ(ports_.size(), 1u);
    EXPECT_EQ(ports_[0], c.ports);
    EXPECT_EQ(Cab().pause, 0u);
  }
  vk8test::LogCapture log;
  rex::Store<uint32_t>(game::ArcadeProgramPhase, 1);
  game::ArcadeMachineUpdate(0);
  game::ArcadeMachineUpdate(0);
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("[arcade] program phase 1") != std::string::npos; }),
            1);
}

// Phase 2: bit 13 toggles the pause each frame it is held, bit 14 pauses.
// While paused no frame runs and text A shows; the screen is still drawn
// (the textures alternating, the same picture) and silence is streamed.
TEST_F(ArcadeCabinetTest, ThePauseStopsTheMachineButNotTheScreenOrTheStream) {
  FrameCountingProgram([](ArcadeMachine& m, uint32_t machine) {
    // A tone: voice 0 on the square at frequency 0x0400, volume 10.
    for (uint32_t k = 0; k < 4; ++k) m.At(0x5051 + k) = uint8_t((0x0400 >> (4 * k)) & 15);
    m.At(0x5045) = 1;
    m.At(0x5055) = 10;
    game::ArcadeWriteByte(machine, 0x5001, 1);
  });
  game::ArcadeMachineStart(0, 0, 1);
  rex::Store<uint32_t>(game::ArcadeProgramPhase, 2);
  game::ArcadeMachineUpdate(0);  // opens the stream
  struct Step {
    uint32_t buttons, pause;
  };
  const Step steps[] = {{0, 0}, {0x2000, 1}, {0x2000, 0}, {0x6000, 1}, {0x6000, 1}, {0x4000, 1}, {0x2000, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.buttons);
    ports_.clear();
    const std::size_t updates = textureUpdates_.size();
    const std::size_t submitted = submissions_.size();
    Play(1600);
    const uint32_t texture = game::ArcadeMachineUpdate(s.buttons);
    EXPECT_EQ(Cab().pause, s.pause);
    EXPECT_EQ(ports_.size(), s.pause ? 0u : 1u) << "a frame runs only while not paused";
    ASSERT_EQ(textureUpdates_.size(), updates + 1) << "the screen is drawn either way";
    EXPECT_EQ(textureUpdates_.back().texture, texture);
    EXPECT_NE(texture, textureUpdates_[updates - 1].texture) << "the textures alternate";
    const std::string text = s.pause ? "PAUSE" : "@@@@@";
    for (uint32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(Cell(0x3FD - 20 - i), uint8_t(text[i])) << i;
      EXPECT_EQ(CellColour(0x3FD - 20 - i), s.pause ? 0x81 : 0x10) << i;
    }
    ASSERT_EQ(submissions_.size(), submitted + 1);
    const auto& samples = submissions_.back().samples;
    ASSERT_EQ(samples.size(), 800u);
    const bool silent = std::all_of(samples.begin(), samples.end(), [](int16_t v) { return v == 0; });
    EXPECT_EQ(silent, s.pause != 0) << "silence while paused, the tone otherwise";
    EXPECT_EQ(submissions_.back().buffer == Cab().silentBuffer, s.pause != 0);
  }
}

// Mode 1 shows the screen only in phase 2 and while RAM 0x4E13 is 0; the
// frame runs either way, but nothing is drawn and the stream is not served.
TEST_F(ArcadeCabinetTest, ModeOneShowsTheScreenOnlyInPhaseTwo) {
  uint8_t hidden = 0;
  FrameCountingProgram([&hidden](ArcadeMachine& m, uint32_t) { m.At(0x4E13) = hidden; });
  game::ArcadeMachineStart(1, 0, 1);
  struct Case {
    uint32_t phase;
    uint8_t hidden;
    bool shown;
  };
  const Case cases[] = {{0, 0, false}, {1, 0, false}, {2, 1, false}, {2, 0, true}, {3, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " hidden " << int(c.hidden));
    rex::Store<uint32_t>(game::ArcadeProgramPhase, c.phase);
    hidden = c.hidden;
    ports_.clear();
    const std::size_t updates = textureUpdates_.size(), submitted = submissions_.size();
    const uint32_t texture = game::ArcadeMachineUpdate(0x3000);
    EXPECT_EQ(ports_.size(), 1u) << "the frame ran";
    EXPECT_EQ(ports_[0], (std::array<uint8_t, 2>{0xFF, 0xFF})) << "mode 1 maps no button";
    EXPECT_EQ(texture != 0, c.shown);
    EXPECT_EQ(textureUpdates_.size(), updates + (c.shown ? 1 : 0));
    EXPECT_EQ(submissions_.size(), submitted + (c.shown ? 1 : 0));
  }
  EXPECT_EQ(Cab().pause, 0u);
}

// The stream opens on the first sound step with 3,200 silent bytes, its
// parameter from the image; then each step tops the queue up to 4,800
// bytes from the three sample buffers in turn, or only asks how much is
// queued when it is full.
TEST_F(ArcadeCabinetTest, TheSampleStreamOpensWith3200SilentBytesAndIsToppedUpTo4800) {
  game::ArcadeMachineStart(0, 0, 1);
  calls_.clear();
  game::ArcadeMachineUpdate(0);
  ASSERT_EQ(calls_, (std::vector<std::string>{"SndOpenSampleStream(0, 3200, 1, 48000)", "SndSetSampleStreamParams(0)"}));
  EXPECT_FLOAT_EQ(streamParameter_, 0.75f);
  ASSERT_EQ(submissions_.size(), 1u);
  EXPECT_EQ(submissions_[0].buffer, Cab().silentBuffer);
  EXPECT_EQ(submissions_[0].samples, std::vector<int16_t>(1600, 0));
  EXPECT_EQ(Cab().streamOpening, 0u);
  EXPECT_EQ(Cab().pendingBytes, 3200u);

  // The stream reports what is queued; the cabinet tops up by what its
  // last report lacked, so bytes played show one step later.
  struct Step {
    int32_t played, submitted;
    uint32_t buffer;  // sample buffer index, 3: the silent buffer
    uint32_t pending;
  };
  const Step steps[] = {{0, 1600, 0, 4800}, {0, 0, 3, 4800}, {960, 0, 3, 3840}, {0, 960, 1, 4800},
                        {4800, 0, 3, 0},    {0, 4800, 2, 4800}, {2, 0, 3, 4798}, {0, 2, 0, 4800}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "played " << s.played << " then " << s.submitted);
    Play(s.played);
    game::ArcadeMachineUpdate(0);
    const Submission& last = submissions_.back();
    EXPECT_EQ(last.bytes, s.submitted);
    EXPECT_EQ(last.buffer, s.buffer == 3 ? uint32_t(Cab().silentBuffer) : uint32_t(Cab().sampleBuffers[s.buffer]));
    EXPECT_EQ(Cab().pendingBytes, s.pending);
  }
  EXPECT_EQ(calls_.size(), 2u) << "opened once";
}

// A program drawing known cells and playing a tone: the texture holds the
// palette's colours at those cells, channel 0 the tone's samples.
TEST_F(ArcadeCabinetTest, AProgramsCellsAndToneReachTheTextureAndTheStream) {
  // 0x0000: tile 1 at column 3, row 10 in palette 5; tile 2 at column 27,
  // row 35 in palette 0x46 (6); the tone; then 0x0010 loops writing the watchdog.
  Block(0x0000, [](ArcadeMachine& m, uint32_t machine) {
    const uint32_t a = game::ArcadeTileCell(3, 10), b = game::ArcadeTileCell(27, 35);
    game::ArcadeWriteByte(machine, 0x4000 + a, 1);
    game::ArcadeWriteByte(machine, 0x4400 + a, 5);
    game::ArcadeWriteByte(machine, 0x4000 + b, 2);
    game::ArcadeWriteByte(machine, 0x4400 + b, 0x46);
    for (uint32_t k = 0; k < 4; ++k) game::ArcadeWriteByte(machine, 0x5051 + k, (0x0200 >> (4 * k)) & 15);
    game::ArcadeWriteByte(machine, 0x5045, 1);
    game::ArcadeWriteByte(machine, 0x5055, 4);
    game::ArcadeWriteByte(machine, 0x5001, 1);
    m.cpu.tstates = m.cpu.tstates + 100;
    return 0x0010u;
  });
  Block(0x0010, [](ArcadeMachine& m, uint32_t machine) {
    game::ArcadeWriteByte(machine, 0x50C0, 0);
    m.cpu.tstates = m.cpu.tstates + 40;
    return 0x0010u;
  });
  game::ArcadeMachineStart(0, 0, 1);
  game::ArcadeMachineUpdate(0);
  const uint32_t texture = game::ArcadeMachineUpdate(0);
  ASSERT_EQ(textureUpdates_.size(), 2u);
  EXPECT_EQ(textureUpdates_[0].texture, TextureHandle(0x06000001)) << "the first frame draws into B";
  EXPECT_EQ(texture, TextureHandle(0x06000000));
  EXPECT_EQ(textureUpdates_[1].rowBytes, 896u);
  EXPECT_EQ(textureUpdates_[1].rows, 288u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(TexturePixel(24 + x, 80 + y), Argb(ColourOf(5, (x + y) % 4))) << x << "," << y;
      EXPECT_EQ(TexturePixel(216 + x, 280 + y), Argb(ColourOf(6, 3))) << x << "," << y;
    }
  }
  EXPECT_EQ(TexturePixel(100, 100), Argb(ColourOf(63, 0))) << "RAM as the reset left it: tile 0xFF (empty) in palette 63";
  // The tone: the square at 0x0200 x 2 a sample steps every other sample:
  // 32 samples at 680 x 4, then 32 at -595 x 4.
  ASSERT_EQ(submissions_.size(), 2u);
  const auto& samples = submissions_[1].samples;
  ASSERT_EQ(samples.size(), 800u);
  for (std::size_t n = 0; n < 128; ++n) EXPECT_EQ(samples[n], (n % 64) < 32 ? 2720 : -2380) << n;
}

// Release unloads the textures and frees every block; it clears the
// cabinet, so a second release or a later update does nothing (logged).
TEST_F(ArcadeCabinetTest, ReleaseFreesEverythingAndClearsTheCabinet) {
  game::ArcadeMachineStart(0, 0x42, 1);
  game::ArcadeMachineUpdate(0);
  const ArcadeCabinet before = Cab();
  std::vector<uint32_t> blocks = {before.images, before.renderer, before.frameBuffer, before.palette, before.machine,
                                  before.sound, before.silentBuffer, before.pixelBuffers[0], before.pixelBuffers[1],
                                  before.sampleBuffers[0], before.sampleBuffers[1], before.sampleBuffers[2]};
  for (uint32_t block : blocks) EXPECT_GT(console::HeapBytesFrom(block), 0u);
  calls_.clear();
  game::CloseArcadeSoundStream();
  game::ReleaseArcadeMachine();
  EXPECT_EQ(calls_, (std::vector<std::string>{"SndCloseSampleStream(0)", "UnloadTextureGroup(6)"}));
  for (uint32_t block : blocks) EXPECT_EQ(console::HeapBytesFrom(block), 0u) << std::hex << block;
  const uint8_t* words = rex::GuestToHost(game::kArcadeCabinet);
  EXPECT_TRUE(std::all_of(words, words + sizeof(ArcadeCabinet), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(game::ReadArcadeRam24(), 0u);

  vk8test::LogCapture log;
  calls_.clear();
  game::ReleaseArcadeMachine();
  EXPECT_EQ(game::ArcadeMachineUpdate(0x2000), 0u);
  EXPECT_EQ(game::ArcadeMachineUpdate(0x2000), 0u);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(log.Contains("[arcade] release without a started cabinet: nothing to free"));
  EXPECT_TRUE(log.Contains("[arcade] update without a started cabinet: nothing runs"));
}

// A start while a cabinet runs releases it first, so that its textures can
// be made again and nothing is lost.
TEST_F(ArcadeCabinetTest, StartingAgainReleasesTheRunningCabinet) {
  game::ArcadeMachineStart(0, 0, 1);
  const uint32_t first_machine = Cab().machine;
  calls_.clear();
  game::ArcadeMachineStart(0, 0, 1);
  ASSERT_GE(calls_.size(), 3u);
  EXPECT_EQ(calls_[0], "UnloadTextureGroup(6)");
  EXPECT_EQ(Cab().textureA, TextureHandle(0x06000000)) << "made again";
  EXPECT_EQ(Cab().textureB, TextureHandle(0x06000001));
  EXPECT_NE(Cab().machine, 0u);
  (void)first_machine;
}

}  // namespace
