// A flow mode's script entry table and script bytes through the event step:
// the mode (race flow A's object, 55 handlers and 22 script entries, each
// handler the empty routine) starts in the input's phase with the input's
// events waiting and takes eight event steps. The interpreter reads nothing
// of the script past the last section's end (the guard band after the
// largest 16-bit end), keeps the ring's indices and the stack count in
// range and the phase inside the entry table.
// Input: the start phase, the number of waiting events (at most 15) and the
// events (signed bytes), the 22 entries (big-endian start and end), then the
// script.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/game_flow.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kEntries = 0x41000000;
constexpr uint32_t kScript = 0x42000000;
constexpr uint32_t kEntryCount = 22;
constexpr uint32_t kScriptRoom = 0x10002;  // any 16-bit offset and one operand after it
constexpr int kSteps = 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
  game::WriteFlowModeBaseClassTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size > 0x10000) return 0;
  vk8fuzz::InputReader in(data, size);
  const uint32_t mode = FlowModeObjectAddress(1);
  vk8fuzz::ZeroGuest(mode, kFlowHandlerTableOffset + 4 * 55);
  const uint8_t start_phase = in.U8();
  const uint8_t event_count = in.U8();
  std::string events(in.Bytes(event_count % 16));
  const std::string entries(in.Bytes(4 * kEntryCount));
  const std::string script(in.Rest());
  const vk8fuzz::GuardedRange entry_range(kEntries, entries, 4 * kEntryCount);
  const vk8fuzz::GuardedRange script_range(kScript, script, kScriptRoom);

  FlowModeObject& m = *GuestRef<FlowModeObject>(mode);
  m.classTable = FlowModeBaseClassTable();
  m.entryTable = kEntries;
  m.script = kScript;
  for (uint32_t n = 0; n < 55; ++n) {
    Store<uint32_t>(mode + kFlowHandlerTableOffset + 4 * n, rex::HostRoutineAddress<&EmptyRaceFlowHandler>());
  }
  EnterFlowMode(mode);
  m.phase = start_phase % kEntryCount;
  for (char e : events) PostFlowEvent(mode, int8_t(e));
  for (int step = 0; step < kSteps; ++step) {
    RunFlowEventStep(mode);
    VK8_FUZZ_CHECK(m.readIndex < kFlowEventRingSlots && m.writeIndex < kFlowEventRingSlots);
    VK8_FUZZ_CHECK(m.stackCount <= kFlowPhaseStackWords);
    VK8_FUZZ_CHECK(uint32_t(int32_t(m.phase)) < kEntryCount);
  }
  return 0;
}
