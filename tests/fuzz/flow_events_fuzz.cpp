// A flow mode's script through the event step with phase handlers that post
// events, as the game's own handlers do once their condition holds: the
// mode (race flow A's object, 55 handlers and 22 script entries) starts in
// the input's phase with the input's events waiting; handler n posts the
// event the input gives it (or none) each time it runs, so a label whose
// commands run a handler that posts the label's event again is one input
// away. Every event step ends, takes at most its bound of events per drain,
// and keeps the ring's indices, the stack count and the phase in range.
// Input: the start phase, the number of waiting events (at most 15) and the
// events (signed bytes), 55 handler bytes (below 48: the event posted; else
// none), the 22 entries (big-endian start and end), then the script.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "game/game_flow/flow_mode.h"
#include "game/game_flow/game_flow.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kEntries = 0x41000000;
constexpr uint32_t kScript = 0x42000000;
constexpr uint32_t kEntryCount = 22;
constexpr uint32_t kHandlerCount = 55;
constexpr uint32_t kScriptRoom = 0x10002;  // any 16-bit offset and one operand after it
constexpr int kSteps = 8;

std::array<uint8_t, kHandlerCount> g_posts{};
uint32_t g_handler_runs = 0;
uint32_t g_handler = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
  game::WriteFlowModeBaseClassTable();
  static vk8test::FakeRoutines handlers;
  g_handler = handlers.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) {
    ++g_handler_runs;
    const uint32_t n = ctx.r4.u32;
    if (n < kHandlerCount && g_posts[n] < 48) game::PostFlowEvent(ctx.r3.u32, g_posts[n]);
    ctx.r3.u64 = 0;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size > 0x10000) return 0;
  vk8fuzz::InputReader in(data, size);
  const uint32_t mode = FlowModeObjectAddress(1);
  vk8fuzz::ZeroGuest(mode, kFlowHandlerTableOffset + 4 * kHandlerCount);
  const uint8_t start_phase = in.U8();
  const uint8_t event_count = in.U8();
  std::string events(in.Bytes(event_count % 16));
  for (uint8_t& post : g_posts) post = in.U8();
  const std::string entries(in.Bytes(4 * kEntryCount));
  const std::string script(in.Rest());
  const vk8fuzz::GuardedRange entry_range(kEntries, entries, 4 * kEntryCount);
  const vk8fuzz::GuardedRange script_range(kScript, script, kScriptRoom);

  FlowModeObject& m = *GuestRef<FlowModeObject>(mode);
  m.classTable = FlowModeBaseClassTable();
  m.entryTable = kEntries;
  m.script = kScript;
  for (uint32_t n = 0; n < kHandlerCount; ++n) Store<uint32_t>(mode + kFlowHandlerTableOffset + 4 * n, g_handler);
  EnterFlowMode(mode);
  m.phase = start_phase % kEntryCount;
  for (char e : events) PostFlowEvent(mode, int8_t(e));
  for (int step = 0; step < kSteps; ++step) {
    g_handler_runs = 0;
    RunFlowEventStep(mode);
    // Two drains of at most their bound of events, each event's run at most
    // one command per script byte (and the phase changes of its commands).
    VK8_FUZZ_CHECK(g_handler_runs <= 2 * kFlowEventsPerDrain * 2 * (uint32_t(script.size()) + 1));
    VK8_FUZZ_CHECK(m.readIndex < kFlowEventRingSlots && m.writeIndex < kFlowEventRingSlots);
    VK8_FUZZ_CHECK(m.stackCount <= kFlowPhaseStackWords);
    VK8_FUZZ_CHECK(uint32_t(int32_t(m.phase)) < kEntryCount);
  }
  return 0;
}
