// A session search's result buffer is what the console's session service
// (another program's store, in the end other consoles) gives: the manager's
// polls take it through PollSessionSearch, search A's ranked filter
// (FormatSessionDetails), the quick match's passes (RunSessionScheduleA) and
// the join of each listed result. The buffer lies between guard bands, so a
// read outside it fails; every listed entry, and its lists, lie inside it.
// Input: a byte of game type (bit 0) and filter mode (bits 1-3, 7 for -1),
// the player's 32-bit result value, then the buffer (loaded at
// kSearchResultsFuzzBuffer: its addresses are guest addresses there).
#include <cstddef>
#include <cstring>

#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "online_manager_fuzz.h"

namespace {

using namespace game;

constexpr uint32_t kBuffer = 0x40010000;
constexpr std::size_t kMaxBuffer = 0x8000;
uint32_t g_manager = 0;

bool Inside(uint64_t at, uint64_t size, uint64_t end) { return at >= kBuffer && at <= end && size <= end - at; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_manager = vk8fuzz::MakeOnlineManager();
  AllocSearchResults(g_manager, kSearchEntryCapacity);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::InputReader in(data, size);
  const uint8_t settings = in.U8();
  const uint32_t mine = in.U32();
  const std::string_view bytes = in.Bytes(kMaxBuffer);
  vk8fuzz::GuardedRange buffer(kBuffer, bytes);
  const uint64_t end = uint64_t(kBuffer) + bytes.size();
  OnlineManager& m = OnlineManagerAt(g_manager);
  SessionTransport& t = SessionTransportAt(m.base.transport);
  m.base.gameType = settings & 1;
  const int32_t mode = settings >> 1 & 7;
  m.sessionProperty12 = mode == 7 ? -1 : mode;
  m.localNetState.resultValue = int32_t(mine);
  auto check_list = [&] {
    VK8_FUZZ_CHECK(m.base.searchResultCount >= 0 && uint32_t(m.base.searchResultCount) <= kSearchEntryCapacity);
    for (int32_t k = 0; k < m.base.searchResultCount; ++k) {
      const uint32_t result = Load<uint32_t>(m.base.searchResults + 8 * uint32_t(k) + 4);
      VK8_FUZZ_CHECK(Inside(result, 92, end));
      const uint32_t properties = Load<uint32_t>(result + 84), contexts = Load<uint32_t>(result + 88);
      const uint32_t property_count = Load<uint32_t>(result + 76), context_count = Load<uint32_t>(result + 80);
      VK8_FUZZ_CHECK(property_count == 0 || Inside(properties, uint64_t(property_count) * 24, end));
      VK8_FUZZ_CHECK(context_count == 0 || Inside(contexts, uint64_t(context_count) * 8, end));
    }
  };
  // Search A.
  t.searchResults = kBuffer;
  t.searchSize = uint32_t(bytes.size());
  t.searchStatus = 1;
  FormatSessionDetails(g_manager);
  check_list();
  // The quick match, its passes over the list it polls.
  t.searchStatus = 1;
  m.quickMatchState = 1;
  RunSessionScheduleA(g_manager);
  VK8_FUZZ_CHECK(m.quickMatchState == 6);
  check_list();
  // A join of each listed result, and of one past the list.
  for (int32_t i = 0; i <= m.base.searchResultCount; ++i) {
    const int32_t count = m.base.searchResultCount;
    t.joinState = 0;
    m.base.state = 0;
    const int32_t r = JoinSearchResult(g_manager, i);
    // A listed result is joined (the join may fail at once: its session is
    // the input's); one past the list is not.
    VK8_FUZZ_CHECK(i < count ? r >= 0 && r <= 10 : r == 3);
    m.base.searchResultCount = count;
  }
  t.searchResults = 0;
  t.searchSize = 0;
  return 0;
}
