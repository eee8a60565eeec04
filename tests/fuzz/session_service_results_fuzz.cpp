// The session service's answers are outside input (another program's store,
// in the end other consoles): a search's result buffer goes through
// PollSearchRequest and the join of each result it lists
// (JoinSessionFromSearch), a registration's results through the host's
// CheckRegistrants. Both buffers lie between guard bands, so a read outside
// them fails; the sessions found never exceed the results asked, a join
// outside them fails (join state 3), and the registrant check either takes
// 1 to 16 registrants or fails with status 8.
// Input: a byte of game type (bit 0), a byte of results asked (1 to 16), a
// 16-bit search buffer length and that many bytes, then the registration
// buffer (loaded at kSearchBuffer and kRegistrationBuffer: their addresses
// are guest addresses there).
#include <cstddef>
#include <cstring>

#include "console/heap.h"
#include "console/online_services.h"
#include "fuzz_support.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/data_area.h"
#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kSearchBuffer = 0x40010000;
constexpr uint32_t kRegistrationBuffer = 0x40030000;
constexpr std::size_t kMaxSearchBuffer = 8 + 16 * 894;
constexpr std::size_t kMaxRegistrationBuffer = 0x2000;
uint32_t g_transport = 0;
uint32_t g_members = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&RegisterSessionTransportRoutines);
  WriteSessionTransportClassTables();
  g_transport = ConstructSessionTransport(console::OperatorNew(kSessionTransportSize));
  g_members = console::malloc(3 * sizeof(SessionMember));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::InputReader in(data, size);
  const int32_t gameType = in.U8() & 1;
  const uint32_t asked = in.U8() % 16 + 1;
  const std::string_view search = in.Bytes(std::min<std::size_t>(in.U16(), kMaxSearchBuffer));
  const std::string_view registration = in.Bytes(kMaxRegistrationBuffer);
  SessionTransport& t = SessionTransportAt(g_transport);

  {
    vk8fuzz::GuardedRange buffer(kSearchBuffer, search);
    t.searchResults = kSearchBuffer;
    // The size as a search for `asked` results leaves it, at most the input.
    t.searchSize = uint32_t(std::min<std::size_t>(8 + 894 * asked, search.size()));
    t.searchStatus = 0;
    t.request.status = 0;
    t.request.extendedError = 0;
    const uint32_t status = PollSearchRequest(g_transport);
    VK8_FUZZ_CHECK(status == 1 || status == 5);
    const uint32_t found = search.size() >= 4 ? Load<uint32_t>(kSearchBuffer) : 0;
    VK8_FUZZ_CHECK(found <= asked);
    for (uint32_t i = 0; i <= found; ++i) {
      JoinSessionFromSearch(g_transport, i, gameType, 0);
      const uint32_t asKnown = t.searchSize >= 8 ? (t.searchSize - 8) / 894 : 0;
      if (i >= found || i >= asKnown) VK8_FUZZ_CHECK(t.joinState == 3);
    }
    t.searchResults = 0;
    t.searchSize = 0;
  }

  {
    vk8fuzz::GuardedRange buffer(kRegistrationBuffer, registration);
    std::memset(GuestToHost(g_members), 0, 3 * sizeof(SessionMember));
    for (uint32_t i = 0; i < 3; ++i) {
      SessionMemberAt(g_members + i * uint32_t(sizeof(SessionMember))).userId = 0x100 + i;
    }
    t.membersBegin = g_members;
    t.membersEnd = g_members + 3 * sizeof(SessionMember);
    t.membersCapacityEnd = t.membersEnd;
    t.hosting = 1;
    t.registrationResults = kRegistrationBuffer;
    t.registrationSize = uint32_t(registration.size());
    t.startStatus = 1;
    CheckRegistrants(g_transport);
    VK8_FUZZ_CHECK(t.startStatus == 1 || t.startStatus == 8);
    if (t.startStatus == 1) {
      const uint32_t count = Load<uint32_t>(kRegistrationBuffer);
      VK8_FUZZ_CHECK(count >= 1 && count <= 16);
    }
    t.registrationResults = 0;
    t.registrationSize = 0;
    t.membersBegin = 0;
    t.membersEnd = 0;
    t.membersCapacityEnd = 0;
  }
  return 0;
}
