// One game frame of the arcade corner: ArcadeMachineUpdate on a test program
// of short blocks (a ring of four 12-T-state blocks that each read and write
// RAM: about 4,000 dispatches a frame) with one mode-2 interrupt a frame,
// whose handler writes the watchdog, a video RAM cell and the sound
// registers; then the screen (1,008 tiles, the sprites, the palette
// conversion) and the sound step (a tone of 1,600 bytes on the three
// voices). The texture registry and the sample stream are fakes that take
// the call and report the queue full but for one frame's samples. One
// iteration is one frame; the counter frame_share is its time as a share
// of a 60 Hz frame (16.67 ms), dispatches the blocks run per frame.
//
// BM_ArcadeFrameWithHandler: the same frame with the game's own blocks: the
// reset (0x0000) jumps to the start-up at 0x230B, here the benchmark's Init
// before the same ring at 0x2310, and each frame's interrupt runs the game's
// interrupt handler from 0x008D to its return (copies, counters, timers,
// input sampling), the routines of later ranges answering as lone RETs.
//
// BM_ArcadeFrameIdleMainLoop: the game's own start-up from the reset (the
// cold start, the first interrupt's routine at 0x3000, the run-time set-up;
// the restart 0x08 ending at its fill), then one frame of the idle main
// loop: about 1,200 dispatches of 0x238D and one interrupt through the word
// at 0x3FFC to the handler at 0x008D, its later ranges' routines lone RETs.
//
// BM_ArcadeFrameWithTargets: that idle frame, then the nine target routines
// of the five sets run through the dispatcher, each to its return: four by
// distance (0x2966 measuring three directions through 0x2000, 0x0065 and
// 0x29EA), two flagged to the fixed target, two at random (0x291E) and set
// 5 by distance, on the cleared screen. target_blocks is the dispatches of
// the nine a frame.
//
// BM_ArcadeFrameWithSound: that idle frame with all six sound records
// playing: before each frame the three byte-stream records and the three
// table-entry records have a request bit of the folder's data set (a
// request that ended starts again), so the interrupt's two drivers run
// every record through its processor and the output stage. voiced is the
// share of frames with a non-zero result byte.
//
//   build/<preset>/tests/game/arcade_machine/arcade_frame_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "arcade_data_writer.h"
#include "arcade_program.h"
#include "fixture_bench.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_program/arcade_program.h"
#include "game/scene/texture_registry.h"
#include "game/sound/sound_system.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using game::ArcadeMachine;

uint64_t g_dispatches = 0;

ArcadeMachine& M(uint32_t machine) { return *rex::GuestRef<ArcadeMachine>(machine); }
void Add(ArcadeMachine& m, uint32_t t) { m.cpu.tstates = m.cpu.tstates + t; }

// 0x0000: LD A,3Fh; LD I,A; IM 2; LD SP,4F00h; LD A,FAh; OUT (0),A; XOR A;
// LD (5000h),A; INC A; LD (5000h),A; LD (5001h),A; EI.
template <uint32_t Ring0> uint32_t Init(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  ++g_dispatches;
  m.cpu.i = 0x3F;
  m.cpu.status = (m.cpu.status & ~game::kArcadeModeMask) | (2u << game::kArcadeModeShift);
  m.cpu.sp = 0x4F00;
  m.vectorByte = 0xFA;
  game::ArcadeSetIrqLine(machine, 1, 0xFA);
  game::ArcadeWriteByte(machine, 0x5000, 0);
  game::ArcadeWriteByte(machine, 0x5000, 1);
  game::ArcadeWriteByte(machine, 0x5001, 1);
  m.cpu.status = m.cpu.status | game::kArcadeIff1 | game::kArcadeIff2 | game::kArcadeEiMark;
  Add(m, 86);
  return Ring0;
}
// 0x0010, 0x0013, 0x0016, 0x0019: LD A,(HL); INC (HL)-like: a read, a write.
template <uint32_t Next> uint32_t Ring(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  ++g_dispatches;
  const uint32_t v = game::ArcadeReadByte(machine, 0x4800 + (Next & 0xFF));
  game::ArcadeWriteByte(machine, 0x4800 + (Next & 0xFF), v + 1);
  Add(m, 12);
  return Next;
}
// 0x0100: the handler: watchdog, latch 0 off and on, a counter into a video
// RAM cell, the voices' registers; EI. 0x0108: RET.
uint32_t Handler(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  ++g_dispatches;
  game::ArcadeWriteByte(machine, 0x50C0, 0);
  game::ArcadeWriteByte(machine, 0x5000, 0);
  game::ArcadeWriteByte(machine, 0x5000, 1);
  game::ArcadeWriteByte(machine, 0x4200, game::ArcadeReadByte(machine, 0x4200) + 1);
  for (uint32_t v = 0; v < 3; ++v) {
    for (uint32_t k = 0; k < 4; ++k) game::ArcadeWriteByte(machine, 0x5051 + 5 * v + k, ((0x0300 + 0x80 * v) >> (4 * k)) & 15);
    game::ArcadeWriteByte(machine, 0x5045 + 5 * v, v);
    game::ArcadeWriteByte(machine, 0x5055 + 5 * v, 5);
  }
  m.cpu.status = m.cpu.status | game::kArcadeIff1 | game::kArcadeIff2 | game::kArcadeEiMark;
  Add(m, 150);
  return 0x0108;
}
uint32_t Return(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  ++g_dispatches;
  const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
  m.cpu.sp = uint16_t(m.cpu.sp + 2);
  Add(m, 10);
  return to;
}

template <auto Fn> void Put(uint16_t pc) {
  const uint32_t address = rex::HostRoutineAddress<Fn>();
  rex::SetGuestFunction(address, &rex::GuestAdapter<Fn>);
  rex::Store<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(pc), address);
}

uint32_t FakeTexture(uint32_t, uint32_t key, uint32_t, uint32_t, uint32_t) { return 0x40F00000 + (key & 0xF); }
void FakePixels(uint32_t, uint32_t, uint32_t, uint32_t) {}
uint32_t FakeUnload(uint32_t) { return 1; }
int32_t FakeOpen(int32_t, uint32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t FakeParams(int32_t, float) { return 0; }
// A frame's worth (1,600 bytes) plays between two submissions.
int32_t FakeSubmit(int32_t, uint32_t, int32_t) { return 4800 - 1600; }
int32_t FakeClose(int32_t) { return 0; }
template <auto Real, auto Stand> void Fake() {
  rex::SetGuestFunction(rex::HostRoutineAddress<Real>(), &rex::GuestAdapter<Stand>);
}

void StartCabinet() {
  static const bool started = [] {
    rex::InitializeGuestMemory();
    rex::FunctionTableBuilder builder;
    game::RegisterArcadeMachineRoutines(builder);
    if (!rex::InstallFunctionTable(builder.Build().data())) std::abort();
    game::WriteArcadeMachineTables();
    Fake<&game::CreateDynamicTextureByKeyB, &FakeTexture>();
    Fake<&game::QueueTexturePixelUpdate, &FakePixels>();
    Fake<&game::UnloadTextureGroup, &FakeUnload>();
    Fake<&game::SndOpenSampleStream, &FakeOpen>();
    Fake<&game::SndSetSampleStreamParams, &FakeParams>();
    Fake<&game::SndSubmitSampleStreamBuffer, &FakeSubmit>();
    Fake<&game::SndCloseSampleStream, &FakeClose>();
    // Images: tiles of diagonals, sprites of squares, a lookup of every
    // colour, eight colours; three waveforms.
    vk8test::ArcadeImageData data;
    std::vector<uint8_t> tiles(16384), sprites(16384, 1), lookup(256), colours(128, 0);
    for (uint32_t i = 0; i < 16384; ++i) tiles[i] = uint8_t((i + i / 8) % 4);
    for (uint32_t i = 0; i < 256; ++i) lookup[i] = uint8_t(i % 32);
    for (uint32_t i = 0; i < 128; i += 4) colours[i] = uint8_t(32 * (i / 4 % 8)), colours[i + 1] = 0xFF;
    data.images = {vk8test::EncodeArcadeImage(tiles), vk8test::EncodeArcadeImage(sprites),
                   vk8test::EncodeArcadeImage(lookup), vk8test::EncodeArcadeImage(colours)};
    data.waveforms.assign(256, 7);
    for (uint32_t i = 0; i < 96; ++i) data.waveforms[i] = uint8_t(i % 32 < 16 ? 15 - i % 16 : i % 16);
    if (!vk8test::WriteArcadeImageData(data)) std::abort();
    Put<&Init<0x0010>>(0x0000);
    Put<&Ring<0x0013>>(0x0010);
    Put<&Ring<0x0016>>(0x0013);
    Put<&Ring<0x0019>>(0x0016);
    Put<&Ring<0x0010>>(0x0019);
    Put<&Handler>(0x0100);
    Put<&Return>(0x0108);
    rex::Store<uint8_t>(game::ArcadeProgramImage + 0x3FFA, 0x00);
    rex::Store<uint8_t>(game::ArcadeProgramImage + 0x3FFB, 0x01);
    game::ArcadeMachineStart(0, 0x1234, 1);
    // Sprites on screen: the cabinet draws six of them.
    ArcadeMachine& m = M(game::Cabinet()->machine);
    for (uint32_t k = 1; k <= 6; ++k) {
      m.At(0x4FF0 + 2 * k) = uint8_t(k << 2);
      m.At(0x4FF1 + 2 * k) = uint8_t(k);
      m.At(0x5060 + 2 * k) = uint8_t(30 * k);
      m.At(0x5061 + 2 * k) = uint8_t(40 + 20 * k);
    }
    game::ArcadeMachineUpdate(0);  // opens the stream
    return true;
  }();
  (void)started;
}

void BM_ArcadeFrame(benchmark::State& state) {
  StartCabinet();
  g_dispatches = 0;
  uint32_t texture = 0;
  for (auto _ : state) {
    texture ^= game::ArcadeMachineUpdate(0);
    benchmark::DoNotOptimize(texture);
  }
  vk8test::ReportFrameShare(state);
  state.counters["dispatches"] = double(g_dispatches) / double(state.iterations());
}
BENCHMARK(BM_ArcadeFrame);

void UseGameBlocks() {
  static const bool done = [] {
    StartCabinet();
    game::WriteArcadeBlockTable();
    Put<&Init<0x2310>>(0x230B);
    Put<&Ring<0x2313>>(0x2310);
    Put<&Ring<0x2316>>(0x2313);
    Put<&Ring<0x2319>>(0x2316);
    Put<&Ring<0x2310>>(0x2319);
    for (uint16_t pc : {0x03C8, 0x039D, 0x1490, 0x141F, 0x02AD, 0x02FD, 0x2D0C, 0x2CC1, 0x02DF, 0x0286}) {
      rex::Store<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(pc), game::kArcadeSharedRetAddress);
    }
    rex::Store<uint8_t>(game::ArcadeProgramImage + 0x3FFA, 0x8D);
    rex::Store<uint8_t>(game::ArcadeProgramImage + 0x3FFB, 0x00);
    game::RestartArcadeMachine(game::Cabinet()->machine);
    game::ArcadeMachineUpdate(0);
    return true;
  }();
  (void)done;
}

void BM_ArcadeFrameWithHandler(benchmark::State& state) {
  UseGameBlocks();
  const uint32_t machine = game::Cabinet()->machine;
  uint32_t texture = 0, handled = 0;
  for (auto _ : state) {
    texture ^= game::ArcadeMachineUpdate(0);
    handled += M(machine).watchdog == 0;
    benchmark::DoNotOptimize(texture);
  }
  vk8test::ReportFrameShare(state);
  state.counters["handled"] = double(handled) / double(state.iterations());
}
BENCHMARK(BM_ArcadeFrameWithHandler);

// The start-up run to the main loop; false when it did not get there.
bool UseStartUp() {
  static const bool reached = [] {
    StartCabinet();
    game::WriteArcadeBlockTable();
    for (uint16_t pc : {0x03C8, 0x039D, 0x1490, 0x141F, 0x02AD, 0x02FD, 0x02DF, 0x0286}) {
      rex::Store<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(pc), game::kArcadeSharedRetAddress);
    }
    auto word = [](uint16_t at, uint16_t w) {
      rex::Store<uint8_t>(game::ArcadeProgramImage + at, uint8_t(w));
      rex::Store<uint8_t>(game::ArcadeProgramImage + at + 1, uint8_t(w >> 8));
    };
    word(0x3FFA, 0x3000);
    word(0x3FFC, 0x008D);
    word(0x23EF, 0x23F3);
    word(0x23F1, 0x2400);
    const uint32_t machine = game::Cabinet()->machine;
    game::RestartArcadeMachine(machine);
    for (int frame = 0; frame < 8; ++frame) game::ArcadeMachineUpdate(0);
    // The set-up's end: the queue's pointers at its start, latch 0 on.
    return M(machine).latches[0] == 1 && game::ArcadeReadWord(machine, 0x4C82) == 0x4CC0 &&
           game::ArcadeReadWord(machine, 0x4C80) == 0x4CC0;
  }();
  return reached;
}

void BM_ArcadeFrameIdleMainLoop(benchmark::State& state) {
  if (!UseStartUp()) {
    state.SkipWithError("the start-up did not reach the main loop");
    return;
  }
  uint32_t texture = 0;
  for (auto _ : state) {
    texture ^= game::ArcadeMachineUpdate(0);
    benchmark::DoNotOptimize(texture);
  }
  vk8test::ReportFrameShare(state);
}
BENCHMARK(BM_ArcadeFrameIdleMainLoop);

// Runs the routine at `entry` to its return (a pushed return address
// without a block); the CPU state is kept as it was. Returns the blocks
// dispatched, 0 when the routine does not return within 10,000.
uint32_t RunRoutine(uint32_t machine, uint16_t entry) {
  constexpr uint16_t kSentinel = 0x3FF0;
  ArcadeMachine& m = M(machine);
  const game::ArcadeCpuState saved = m.cpu;
  m.cpu.sp = uint16_t(m.cpu.sp - 2);
  game::ArcadeWriteWord(machine, m.cpu.sp, kSentinel);
  m.cpu.pc = entry;
  uint32_t blocks = 0;
  while (m.cpu.pc != kSentinel && blocks < 10000) blocks += game::ArcadeBlockDispatch(machine);
  const bool returned = m.cpu.pc == kSentinel;
  m.cpu = saved;
  return returned ? blocks : 0;
}

void BM_ArcadeFrameWithTargets(benchmark::State& state) {
  if (!UseStartUp()) {
    state.SkipWithError("the start-up did not reach the main loop");
    return;
  }
  const uint32_t machine = game::Cabinet()->machine;
  // The sets' pairs apart on the playfield, target 0x3030 from 0x4D39 with
  // the word 0x4D1C = 1, play state 2 (the derived targets), the flags.
  for (uint16_t k = 0; k < 5; ++k) {
    game::ArcadeWriteWord(machine, uint16_t(0x4D0A + 2 * k), uint16_t(0x2828 + 0x0302 * k));
  }
  game::ArcadeWriteWord(machine, 0x4D39, 0x3030);
  game::ArcadeWriteWord(machine, 0x4D1C, 0x0001);
  game::ArcadeWriteByte(machine, 0x4E04, 2);
  game::ArcadeWriteByte(machine, 0x4DC1, 0);
  for (const auto& [at, flag] : {std::pair<uint16_t, uint8_t>{0x4DAC, 1}, {0x4DAD, 0}, {0x4DAE, 1}, {0x4DAF, 0},
                                 {0x4DA7, 0}}) {
    game::ArcadeWriteByte(machine, at, flag);
  }
  constexpr uint16_t kTargets[] = {0x2730, 0x276C, 0x27A9, 0x27F1, 0x283B, 0x2865, 0x288F, 0x28B9, 0x28E3};
  uint32_t texture = 0;
  uint64_t blocks = 0;
  for (auto _ : state) {
    texture ^= game::ArcadeMachineUpdate(0);
    for (const uint16_t entry : kTargets) {
      const uint32_t n = RunRoutine(machine, entry);
      if (n == 0) {
        state.SkipWithError("a target routine did not return");
        return;
      }
      blocks += n;
    }
    benchmark::DoNotOptimize(texture);
  }
  vk8test::ReportFrameShare(state);
  state.counters["target_blocks"] = double(blocks) / double(state.iterations());
}
BENCHMARK(BM_ArcadeFrameWithTargets);

void BM_ArcadeFrameWithSound(benchmark::State& state) {
  if (!UseStartUp()) {
    state.SkipWithError("the start-up did not reach the main loop");
    return;
  }
  const uint32_t machine = game::Cabinet()->machine;
  // The folder's program bytes: the sound tables, streams and entries.
  gamefolder::WriteArcadeProgramBytes();
  constexpr std::pair<uint16_t, uint8_t> kRequests[] = {{0x4ECC, 0x01}, {0x4EDC, 0x01}, {0x4EEC, 0x02},
                                                         {0x4E9C, 0x02}, {0x4EAC, 0x01}, {0x4EBC, 0x04}};
  uint32_t texture = 0;
  uint64_t voiced = 0;
  for (auto _ : state) {
    for (const auto& [record, bit] : kRequests) {
      game::ArcadeWriteByte(machine, record, game::ArcadeReadByte(machine, record) | bit);
    }
    texture ^= game::ArcadeMachineUpdate(0);
    voiced += game::ArcadeReadByte(machine, 0x4E91) != 0 || game::ArcadeReadByte(machine, 0x4E96) != 0 ||
              game::ArcadeReadByte(machine, 0x4E9B) != 0;
    benchmark::DoNotOptimize(texture);
  }
  vk8test::ReportFrameShare(state);
  state.counters["voiced"] = double(voiced) / double(state.iterations());
}
BENCHMARK(BM_ArcadeFrameWithSound);

}  // namespace

BENCHMARK_MAIN();
