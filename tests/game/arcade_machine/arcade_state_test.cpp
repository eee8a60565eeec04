// Save and load of the board, the processor and the renderer's flip flag
// through a stream's operations.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_state.h"
#include "game/arcade_machine/arcade_video.h"

namespace {

using game::ArcadeMachine;

// A stream of the tests: writing, it records each operation and value (a
// block's bytes one value each); reading, it hands them back in order.
class ArcadeStateTest : public vk8test::ArcadeFixture {
 protected:
  // The stream object's first word, at kStream, holds the address of its table of operations at
  // kTable. The function for slot k is the word at kTable + 4 x k.
  static constexpr uint32_t kStream = 0x40100000;
  static constexpr uint32_t kTable = 0x40100010;
  struct Op {
    uint32_t slot;
    uint32_t value;  // a block: its length
    std::vector<uint8_t> bytes;
  };

  void SetUp() override {
    ArcadeFixture::SetUp();
    WriteBE<uint32_t>(kStream, kTable);
    // Seven words cover slots 0 to 6, and 6 is the highest slot number the processor test expects.
    // A function for a higher slot would be stored past the claimed bytes.
    Claim(kTable, 4 * 7);
    for (uint32_t slot : {game::kArcadeStreamFlagSlot, game::kArcadeStreamByteSlot, game::kArcadeStreamWordSlot,
                          game::kArcadeStreamLongSlot}) {
      // The slot is captured by value because the loop variable is gone by the time the stream is
      // used. When writing, the value arrives in r4; when reading, it goes back in r3.
      rex::Store<uint32_t>(kTable + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& c, uint8_t*) {
        if (reading_) {
          c.r3.u64 = Next(slot).value;
        } else {
          ops_.push_back({slot, c.r4.u32, {}});
        }
      }));
    }
    // A block comes as an address in r4 and a length in r5. On reading, the recorded length is
    // checked against the one asked for and the shorter of the two is copied, so a mismatch fails
    // the test without running past either buffer.
    rex::Store<uint32_t>(kTable + 4 * game::kArcadeStreamBlockSlot,
                         fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) {
                           uint8_t* at = rex::GuestToHost(c.r4.u32);
                           if (reading_) {
                             const Op op = Next(game::kArcadeStreamBlockSlot);
                             EXPECT_EQ(op.value, c.r5.u32);
                             std::memcpy(at, op.bytes.data(), std::min<std::size_t>(op.bytes.size(), c.r5.u32));
                           } else {
                             ops_.push_back({game::kArcadeStreamBlockSlot, c.r5.u32, {at, at + c.r5.u32}});
                           }
                         }));
    rex::Store<uint32_t>(kTable + 4 * game::kArcadeStreamFinishSlot,
                         fakes_.AddAnywhere([this](rex::PPCContext& c, uint8_t*) {
                           ++finishes_;
                           c.r3.u64 = finishStatus_;
                         }));
    machine_ = NewMachine();
  }
  // Takes the front operation and fails if it is of another kind than the one asked for. With
  // nothing left it fails too, but returns a zero value without bytes, so the load under test
  // still runs to its end.
  Op Next(uint32_t slot) {
    EXPECT_FALSE(replay_.empty());
    if (replay_.empty()) return {slot, 0, {}};
    Op op = replay_.front();
    replay_.pop_front();
    read_.push_back(op.slot);
    EXPECT_EQ(op.slot, slot) << "the same operation in the same place";
    return op;
  }
  // The recorded operations are copied, not moved, so a test can still look at what was saved
  // after the replay has been used up. From here on every operation hands back instead of
  // recording.
  void Replay() {
    replay_.assign(ops_.begin(), ops_.end());
    reading_ = true;
  }
  // There is no bounds check here: the callers first assert how many operations were recorded.
  std::vector<uint32_t> Values(std::size_t first, std::size_t count) const {
    std::vector<uint32_t> values;
    for (std::size_t i = first; i < first + count; ++i) values.push_back(ops_[i].value);
    return values;
  }
  ArcadeMachine& m() { return M(machine_); }

  std::vector<Op> ops_;
  std::deque<Op> replay_;
  std::vector<uint32_t> read_;
  bool reading_ = false;
  uint32_t finishStatus_ = 0;
  int finishes_ = 0;
  uint32_t machine_ = 0;
};

// The processor's fields go in their order, the status bits one a byte: a
// machine halted in mode 2 with both IFFs writes 1, 2, 1, 1 for items
// 14 to 17.
TEST_F(ArcadeStateTest, TheProcessorWritesItsFieldsInOrder) {
  auto& s = m().cpu;
  s.SetAF(0x1122);
  s.SetBC(0x3344);
  s.SetDE(0x5566);
  s.SetHL(0x7788);
  s.i = 0x3F;
  s.r = 0x12;
  s.ix = 0xA1A2, s.iy = 0xB1B2, s.sp = 0x4EF0;
  s.afAlt = 1, s.bcAlt = 2, s.deAlt = 3, s.hlAlt = 4;
  // The low bits 0x1234 have no item of their own in the stream: the seven bytes from item 13 on
  // are just 1, 2, 1, 1, 0, 0, 0.
  s.status = game::kArcadeHalted | (2u << game::kArcadeModeShift) | game::kArcadeIff1 | game::kArcadeIff2 | 0x1234;
  s.tstates = 0xDEADBEEF;
  s.pc = 0x0123;
  // Item 22 goes through the 16-bit operation, so 0x10001 is written as 0x0001. The data bus after
  // it uses the 32-bit operation and keeps all of 0xCAFE00FA.
  s.irqRequests = 0x10001;
  s.dataBus = 0xCAFE00FA;
  EXPECT_EQ(game::WriteArcadeCpuState(machine_, kStream), 1u);
  ASSERT_EQ(ops_.size(), 24u);
  EXPECT_EQ(Values(0, 4), (std::vector<uint32_t>{0x1122, 0x3344, 0x5566, 0x7788}));
  EXPECT_EQ(Values(4, 2), (std::vector<uint32_t>{0x3F, 0x12}));
  EXPECT_EQ(Values(6, 7), (std::vector<uint32_t>{0xA1A2, 0xB1B2, 0x4EF0, 1, 2, 3, 4}));
  EXPECT_EQ(Values(13, 7), (std::vector<uint32_t>{1, 2, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Values(20, 4), (std::vector<uint32_t>{0xDEADBEEF, 0x0123, 0x0001, 0xCAFE00FA}));
  const std::vector<uint32_t> slots = {5, 5, 5, 5, 4, 4, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 6, 5, 5, 6};
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(ops_[i].slot, slots[i]) << i;
  EXPECT_EQ(finishes_, 1);
  finishStatus_ = 0x100;  // only the status byte counts
  EXPECT_EQ(game::WriteArcadeCpuState(machine_, kStream), 1u);
  finishStatus_ = 3;
  EXPECT_EQ(game::WriteArcadeCpuState(machine_, kStream), 0u);
}

// A board saved and loaded into another comes back whole: its own fields
// first (RAM, watchdog, switch, latches, ports, vector), then the
// processor's; status bits replace only their own, the request word is
// sign-extended.
TEST_F(ArcadeStateTest, ABoardRoundTripsThroughTheStream) {
  // As 13 is odd, the pattern repeats only after 256 bytes, so a block shifted by less than that
  // would not compare equal.
  for (uint32_t i = 0; i < game::kArcadeRamAreaBytes; ++i) m().ram[i] = uint8_t(i * 13 + 5);
  m().watchdog = 17;
  m().watchdogDisabled = 1;
  for (uint32_t k = 0; k < 8; ++k) m().latches[k] = uint8_t(k & 1);
  m().ports[0] = 0xA0, m().ports[1] = 0xB0, m().ports[2] = 0xC0;
  m().vectorByte = 0xFA;
  m().cpu.SetHL(0x4321);
  m().cpu.sp = 0x4E00;
  m().cpu.status = (1u << game::kArcadeModeShift) | game::kArcadeIff1 | game::kArcadeEiMark | 0xABCDEF;
  m().cpu.tstates = 777;
  m().cpu.pc = 0x1234;
  m().cpu.irqRequests = 0x8001;
  m().cpu.dataBus = 0xFA;
  EXPECT_EQ(game::SaveArcadeMachine(machine_, kStream), 1u);
  ASSERT_EQ(ops_.size(), 6u + 24u);
  EXPECT_EQ(ops_[0].value, game::kArcadeRamAreaBytes);
  EXPECT_EQ(ops_[3].bytes, (std::vector<uint8_t>{0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(ops_[4].bytes, (std::vector<uint8_t>{0xA0, 0xB0, 0xC0}));

  const uint32_t other = NewMachine();
  ArcadeMachine& o = M(other);
  // Halted and held are set here but not in the saved status, so the load has to clear them, while
  // 0x111111 has to survive the saved 0xABCDEF.
  o.cpu.status = 0x00111111 | game::kArcadeHalted | game::kArcadeHeld;
  Replay();
  EXPECT_EQ(game::LoadArcadeMachine(other, kStream), 1u);
  EXPECT_TRUE(replay_.empty());
  EXPECT_EQ((std::vector<uint32_t>(read_.begin(), read_.begin() + 6)),
            (std::vector<uint32_t>{2, 5, 4, 2, 2, 4})) << "the board's fields before any processor field";
  EXPECT_EQ(std::memcmp(o.ram, m().ram, game::kArcadeRamAreaBytes), 0);
  EXPECT_EQ(o.watchdog, 17u);
  EXPECT_EQ(o.watchdogDisabled, 1);
  EXPECT_EQ(std::memcmp(o.latches, m().latches, 8), 0);
  EXPECT_EQ(std::memcmp(o.ports, m().ports, 3), 0);
  EXPECT_EQ(o.vectorByte, 0xFA);
  EXPECT_EQ(o.cpu.HL(), 0x4321);
  EXPECT_EQ(o.cpu.sp, 0x4E00);
  EXPECT_EQ(o.cpu.status, (1u << game::kArcadeModeShift) | game::kArcadeIff1 | game::kArcadeEiMark | 0x111111u)
      << "the saved bits replace theirs, bits 0-23 stay";
  EXPECT_EQ(o.cpu.tstates, 777u);
  EXPECT_EQ(o.cpu.pc, 0x1234);
  EXPECT_EQ(o.cpu.irqRequests, 0xFFFF8001u) << "sign-extended";
  // Adding an arcade address from 0x4000 up to ramBase gives its place in this machine's own RAM.
  // The value depends on where the machine lies, so one taken over from the saved machine would
  // point into that other machine.
  EXPECT_EQ(o.ramBase, other + 64 - 0x4000) << "not part of the state";
}

// The renderer's flip flag: one flag byte and the finish.
TEST_F(ArcadeStateTest, TheRendererSavesItsFlip) {
  const uint32_t renderer = console::OperatorNew(sizeof(game::ArcadeRenderer));
  game::ConstructArcadeRenderer(renderer);
  game::SetArcadeVideoFlip(renderer, 1);
  EXPECT_EQ(game::SaveRendererFlip(renderer, kStream), 1u);
  ASSERT_EQ(ops_.size(), 1u);
  EXPECT_EQ(ops_[0].slot, game::kArcadeStreamFlagSlot);
  EXPECT_EQ(ops_[0].value, 1u);
  // The flag is turned off after the save, so the 1 found at the end can only have come from the
  // load.
  game::SetArcadeVideoFlip(renderer, 0);
  Replay();
  finishStatus_ = 1;
  EXPECT_EQ(game::LoadRendererFlip(renderer, kStream), 0u) << "a failing finish";
  EXPECT_EQ(rex::GuestRef<game::ArcadeVideoBase>(renderer)->flip, 1) << "the value is stored anyway";
}

}  // namespace
