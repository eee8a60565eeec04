// Datagrams are what any console on the network sends: a host and a client
// transport take each through the receive loop's checks and handlers. The
// message lies in a 508-byte receive buffer with guard bands around it, so
// a handler that reads past the buffer fails; every dispatched message has
// the size of its type.
// Input: datagrams, each a 16-bit length, a 4-byte source address and that
// many bytes (at most the 508 the loop reads; longer ones the socket drops).
#include <cstddef>
#include <cstring>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/data_area.h"
#include "guest_test.h"

namespace {

constexpr uint32_t kBuffer = 0x40010000;
constexpr uint32_t kName = 0x40000000;
constexpr int kMaxDatagrams = 256;
uint32_t g_host = 0;
uint32_t g_client = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallRoutines(&game::RegisterSessionTransportRoutines);
  game::WriteSessionTransportClassTables();
  g_host = game::ConstructSessionTransport(console::OperatorNew(game::kSessionTransportSize));
  g_client = game::ConstructSessionTransport(console::OperatorNew(game::kSessionTransportSize));
  std::strcpy(reinterpret_cast<char*>(game::GuestToHost(kName)), "peer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size > 0x20000) return 0;
  InitPeerTableAsHost(PeerTableOf(g_host), 0x1000, kName);
  SessionTransportAt(g_host).hosting = 1;
  InitPeerTableAsClient(PeerTableOf(g_client), 0x2000, kName);
  vk8fuzz::InputReader in(data, size);
  for (int n = 0; n < kMaxDatagrams && !in.empty(); ++n) {
    const uint32_t length = in.U16() % (kMaxMessageWireLength + 1);
    const uint32_t source = in.U32();
    const std::string_view bytes = in.Bytes(length);
    for (uint32_t transport : {g_host, g_client}) {
      vk8fuzz::GuardedRange message(kBuffer, bytes, kMaxMessageWireLength);
      RecordedSessionHandlerCalls().messages.clear();
      const uint32_t taken = DispatchReceivedMessage(transport, kBuffer, uint32_t(bytes.size()), source);
      for (const HandledMessage& m : RecordedSessionHandlerCalls().messages) {
        VK8_FUZZ_CHECK(taken == 1);
        VK8_FUZZ_CHECK(m.type < kMessageTypeCount);
        VK8_FUZZ_CHECK(uint32_t(m.size) + 2 == bytes.size());
      }
    }
  }
  RecordedSessionHandlerCalls() = {};
  return 0;
}
