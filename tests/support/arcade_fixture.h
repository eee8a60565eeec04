// The arcade machine in guest memory, for tests and benchmarks: the
// machine's routines and class tables installed, its given addresses
// (program image, block table, flag tables, cabinet words, image data)
// zeroed again afterwards, programs that a test puts together itself (image
// bytes, block table words and blocks as host routines), and recording
// fakes of the texture registry and the sample stream that the cabinet
// calls through the function table.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "arcade_data_writer.h"
#include "guest_test.h"

namespace vk8test {

class ArcadeFixture : public GuestMemoryTest {
 public:
  using BlockBody = std::function<uint32_t(game::ArcadeMachine& m, uint32_t machine)>;

 protected:

  void SetUp() override;

  // A board constructed on the heap with the program image and block table.
  uint32_t NewMachine();
  static game::ArcadeMachine& M(uint32_t machine) { return *rex::GuestRef<game::ArcadeMachine>(machine); }
  // The block at `pc`: the body returns the next PC. Registered at a fresh
  // address of the host routine range, which the block table names.
  uint32_t Block(uint16_t pc, BlockBody body);
  // Blocks of single instructions: HALT (4 T-states, the address after it),
  // JR to `to` (12) and RET (10, the popped word).
  void Halt(uint16_t pc);
  void Jump(uint16_t pc, uint16_t to);
  void Ret(uint16_t pc);
  // A table word as given (0, or an address nothing answers at).
  void TableWord(uint16_t pc, uint32_t word);
  void Program(uint16_t pc, std::initializer_list<uint8_t> bytes);
  // A 16-bit little-endian word of the program image.
  void ProgramWord(uint16_t pc, uint16_t word) { Program(pc, {uint8_t(word), uint8_t(word >> 8)}); }

  // A routine of the program run to its return: a sentinel return address
  // (one without a block) pushed, PC set to `entry`, the counter cleared,
  // then block after block through the dispatcher (no interrupt is taken)
  // until PC is the sentinel or `stop`, a dispatch fails (the machine
  // restarted) or `max_blocks` ran. Callees not built yet are fake lone
  // RETs (`Ret`).
  static constexpr uint16_t kSentinel = 0x3FF0;
  struct RoutineRun {
    uint32_t tstates = 0;        // the counter at the end
    std::vector<uint16_t> pcs;   // each block's entry, in order
    bool returned = false;       // PC reached the sentinel
    bool restarted = false;      // a dispatch found no block
    uint16_t pc = 0;             // PC at the end
  };
  // `pushed`: words pushed after the sentinel (the last on top), such as the
  // return address of an RST whose inline bytes follow it.
  RoutineRun RunArcadeRoutine(uint32_t machine, uint16_t entry, std::initializer_list<uint16_t> pushed = {},
                              int stop = -1, uint32_t max_blocks = 100000);

  // The cabinet's outside calls, in order ("UnloadTextureGroup(6)" ...).
  std::vector<std::string> calls_;
  struct TextureUpdate {
    uint32_t rowBytes, rows, texture, source;
  };
  std::vector<TextureUpdate> textureUpdates_;
  // The pixels (ARGB bytes) of the last texture update, as it was queued.
  std::vector<uint8_t> lastPixels_;
  struct Submission {
    uint32_t buffer;
    int32_t bytes;
    std::vector<int16_t> samples;
  };
  std::vector<Submission> submissions_;
  // The sample stream's model: bytes queued and not yet played.
  int32_t queued_ = 0;
  bool streamOpen_ = false;
  float streamParameter_ = 0;
  // Plays `bytes` of what is queued.
  void Play(int32_t bytes) { queued_ = std::max(0, queued_ - bytes); }
  // The textures' handles the fake hands out, by key.
  static uint32_t TextureHandle(uint32_t key) { return 0x4FF00000 + 16 * (key & 0xF); }

 private:
  std::vector<uint32_t> textures_;
};

}  // namespace vk8test
