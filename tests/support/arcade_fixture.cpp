/*
 * Sets up guest memory for an arcade machine and runs small programs on it block by block. SetUp
 * claims the fixed addresses and puts fakes in place of the texture and stream routines; these log
 * into the fixture's vectors and keep a simple model of known textures and queued bytes. Tests
 * then make a machine, fill the block table through Block and its helpers, and let
 * RunArcadeRoutine drive the dispatcher. Each host block receives the machine in r3 and hands the
 * next PC back in the same register.
 */
#include "arcade_fixture.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "console/heap.h"
#include "game/arcade_machine/arcade_sound.h"
#include "game/arcade_machine/arcade_video.h"
#include "game/scene/texture_registry.h"
#include "game/sound/sound_system.h"

namespace vk8test {

void ArcadeFixture::SetUp() {
  GuestMemoryTest::SetUp();
  InstallRoutines(&game::RegisterArcadeMachineRoutines);
  Claim(game::kArcadeMachineDataBlock, 0x200);
  game::WriteArcadeMachineTables();
  Claim(game::ArcadeProgramImage, game::kArcadeProgramBytes);
  Claim(game::ArcadeBlockTable, 4 * game::kArcadeBlockTableEntries);
  // One claim runs from the cabinet to the flag byte, with the + 1 taking in that byte itself.
  Claim(game::kArcadeCabinet, game::ArcadeFlagTablesBuilt + 1 - game::kArcadeCabinet);
  // A single claim covers the texts, the images and the waveform table, from the first text's
  // address to the table's end. The stream parameter is claimed on its own.
  Claim(game::kArcadeKeptValueFormat, game::kArcadeWaveformTable + game::kArcadeWaveformEntries - game::kArcadeKeptValueFormat);
  Claim(game::kArcadeStreamParameter, 4);

  // The texture registry.
  fakes_.Add(rex::HostRoutineAddress<&game::CreateDynamicTextureByKeyB>(), [this](rex::PPCContext& c, uint8_t*) {
    const uint32_t key = c.r4.u32;
    calls_.push_back(fmt::format("CreateDynamicTextureByKeyB({}, {:#x}, {}, {}, {:#x})", c.r3.u32, key, c.r5.u32,
                                 c.r6.u32, c.r7.u32));
    // Only the first request for a key gives a handle; repeats give 0 until UnloadTextureGroup
    // empties the list.
    const bool known = std::find(textures_.begin(), textures_.end(), key) != textures_.end();
    if (!known) textures_.push_back(key);
    c.r3.u64 = known ? 0 : TextureHandle(key);
  });
  fakes_.Add(rex::HostRoutineAddress<&game::QueueTexturePixelUpdate>(), [this](rex::PPCContext& c, uint8_t*) {
    const TextureUpdate u{c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32};
    textureUpdates_.push_back(u);
    const uint8_t* pixels = rex::GuestToHost(u.source);
    // Copies the pixels during the call, so a test still sees them after the guest buffer is drawn
    // over.
    lastPixels_.assign(pixels, pixels + std::size_t(u.rowBytes) * u.rows);
  });
  fakes_.Add(rex::HostRoutineAddress<&game::UnloadTextureGroup>(), [this](rex::PPCContext& c, uint8_t*) {
    calls_.push_back(fmt::format("UnloadTextureGroup({})", c.r3.u32));
    // Forgets the textures of all groups, whichever group was passed.
    textures_.clear();
    c.r3.u64 = 1;
  });
  // The sample stream.
  fakes_.Add(rex::HostRoutineAddress<&game::SndOpenSampleStream>(), [this](rex::PPCContext& c, uint8_t*) {
    calls_.push_back(fmt::format("SndOpenSampleStream({}, {}, {}, {})", c.r3.s32, c.r5.s32, c.r6.s32, c.r7.s32));
    submissions_.push_back({c.r4.u32, c.r5.s32, {}});
    for (int32_t i = 0; i < c.r5.s32 / 2; ++i) submissions_.back().samples.push_back(rex::Load<int16_t>(c.r4.u32 + 2 * i));
    // Opening sets the queue to the first buffer's bytes, while later submissions add to it.
    queued_ = c.r5.s32;
    streamOpen_ = true;
    c.r3.u64 = 0;
  });
  fakes_.Add(rex::HostRoutineAddress<&game::SndSetSampleStreamParams>(), [this](rex::PPCContext& c, uint8_t*) {
    calls_.push_back(fmt::format("SndSetSampleStreamParams({})", c.r3.s32));
    // The value arrives in the floating-point register f1 and is kept apart; the call's text shows
    // only r3.
    streamParameter_ = float(c.f1.f64);
    c.r3.u64 = 0;
  });
  fakes_.Add(rex::HostRoutineAddress<&game::SndSubmitSampleStreamBuffer>(), [this](rex::PPCContext& c, uint8_t*) {
    Submission s{c.r4.u32, c.r5.s32, {}};
    for (int32_t i = 0; i < s.bytes / 2; ++i) s.samples.push_back(rex::Load<int16_t>(s.buffer + 2 * i));
    submissions_.push_back(std::move(s));
    // A buffer submitted while the stream is closed is still recorded but does not count as
    // queued.
    if (streamOpen_) queued_ += c.r5.s32;
    // Only the returned value is held to the queue's capacity; `queued_` itself can go beyond it,
    // and Play lowers that full count.
    c.r3.s64 = std::clamp(queued_, 0, game::kArcadeStreamQueueBytes);
  });
  fakes_.Add(rex::HostRoutineAddress<&game::SndCloseSampleStream>(), [this](rex::PPCContext& c, uint8_t*) {
    calls_.push_back(fmt::format("SndCloseSampleStream({})", c.r3.s32));
    streamOpen_ = false;
    queued_ = 0;
    c.r3.u64 = 0;
  });
}

// Every machine made here shares the one program image and block table, so a block added later is
// there for all of them.
uint32_t ArcadeFixture::NewMachine() {
  const uint32_t machine = console::OperatorNew(sizeof(game::ArcadeMachine));
  game::ConstructArcadeMachine(machine);
  game::SetArcadeProgram(machine, game::ArcadeProgramImage, game::ArcadeBlockTable);
  return machine;
}

uint32_t ArcadeFixture::Block(uint16_t pc, BlockBody body) {
  const uint32_t address = fakes_.AddAnywhere([body = std::move(body)](rex::PPCContext& c, uint8_t*) {
    const uint32_t machine = c.r3.u32;
    c.r3.u64 = body(M(machine), machine);
  });
  // A later Block or TableWord at the same `pc` replaces this entry.
  TableWord(pc, address);
  return address;
}

void ArcadeFixture::Halt(uint16_t pc) {
  Block(pc, [pc](game::ArcadeMachine& m, uint32_t) {
    // Only sets the flag. RunArcadeRoutine does not test it, so a run that should end at the HALT
    // needs `stop` at the address after it.
    m.cpu.status = m.cpu.status | game::kArcadeHalted;
    m.cpu.tstates = m.cpu.tstates + 4;
    return pc + 1u;
  });
}

void ArcadeFixture::Jump(uint16_t pc, uint16_t to) {
  Block(pc, [to](game::ArcadeMachine& m, uint32_t) {
    m.cpu.tstates = m.cpu.tstates + 12;
    return uint32_t(to);
  });
}

void ArcadeFixture::Ret(uint16_t pc) {
  Block(pc, [](game::ArcadeMachine& m, uint32_t machine) {
    const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
    // The cast keeps SP within 16 bits: 0xFFFE + 2 becomes 0.
    m.cpu.sp = uint16_t(m.cpu.sp + 2);
    m.cpu.tstates = m.cpu.tstates + 10;
    return to;
  });
}

// SP must already point just above writable memory. With SP at 0x4400 and one pushed word, the
// sentinel lies at 0x43FE and the word at 0x43FC, so the first RET goes to the word and the second
// to the sentinel.
ArcadeFixture::RoutineRun ArcadeFixture::RunArcadeRoutine(uint32_t machine, uint16_t entry,
                                                          std::initializer_list<uint16_t> pushed, int stop,
                                                          uint32_t max_blocks) {
  game::ArcadeMachine& m = M(machine);
  auto push = [&](uint16_t word) {
    m.cpu.sp = uint16_t(m.cpu.sp - 2);
    game::ArcadeWriteWord(machine, m.cpu.sp, word);
  };
  push(kSentinel);
  for (uint16_t word : pushed) push(word);
  m.cpu.tstates = 0;
  m.cpu.pc = entry;
  RoutineRun run;
  while (run.pcs.size() < max_blocks) {
    const uint16_t pc = m.cpu.pc;
    // Tested before the block runs, so the block at `stop` neither runs nor appears in `pcs`. The
    // default -1 matches no 16-bit PC.
    if (pc == kSentinel || int(pc) == stop) break;
    run.pcs.push_back(pc);
    if (game::ArcadeBlockDispatch(machine) == 0) {
      // The address that had no block is already the last entry of `pcs`.
      run.restarted = true;
      break;
    }
  }
  run.pc = m.cpu.pc;
  // Judged by the final PC, so a routine that returns with its very last permitted block still
  // counts as returned.
  run.returned = run.pc == kSentinel && !run.restarted;
  run.tstates = m.cpu.tstates;
  return run;
}

void ArcadeFixture::TableWord(uint16_t pc, uint32_t word) {
  // Four bytes per address: the word for 0x0100 lies 0x400 into the table.
  rex::Store<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(pc), word);
}

// Writes image bytes only; the block table stays as it is, so an address to be run also needs a
// block.
void ArcadeFixture::Program(uint16_t pc, std::initializer_list<uint8_t> bytes) {
  uint32_t at = game::ArcadeProgramImage + pc;
  for (uint8_t b : bytes) rex::Store<uint8_t>(at++, b);
}

}  // namespace vk8test
