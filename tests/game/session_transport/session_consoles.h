// Three consoles on loopback, each with a session transport opened as the
// online manager opens it: the host on 127.0.0.2 and clients on .3 and .4,
// their members set as the join leaves them (the host lists both clients,
// each client knows the host and the other client), one test clock for all.
// Deliver waits for a datagram by polling the socket, then runs the receive
// loop. `Base` is the guest memory fixture underneath (GuestMemoryTest, or
// a suite's own).
#pragma once

#include <cstring>
#include <string>

#include "console/heap.h"
#include "console/network.h"
#include "console/online_services.h"
#include "console/user_services.h"
#include "game/game_flow/game_state.h"
#include "game/online/online_data.h"
#include "game/online/online_socket.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/peer_update.h"
#include "net_test.h"
#include "session_transport_fixture.h"

namespace vk8test {

template <class Base>
class SessionConsolesOn : public SessionTransportOn<Base> {
 protected:
  using Transports = SessionTransportOn<Base>;
  using Transports::Build;
  using Transports::Network;
  using Transports::SetName;
  using Transports::T;

  static constexpr uint32_t kHostAddress = 0x7F000002;
  static constexpr uint32_t kClientAddress = 0x7F000003;
  static constexpr uint32_t kOtherAddress = 0x7F000004;
  static constexpr uint64_t kHostId = 0x10;
  static constexpr uint64_t kClientId = 0x20;
  static constexpr uint64_t kOtherId = 0x30;

  void SetUp() override {
    Transports::SetUp();
    this->Claim(game::kGameStateOnlineManagerAddress, 4);
    this->Claim(game::kOnlineImageData, game::kOnlineImageDataEnd - game::kOnlineImageData);
    game::WriteOnlineImageData();
    console::ResetUserServices();
    console::ResetOnlineServices();
    game::ResetRefusedPeerMessages();
    host_ = Open("127.0.0.2", kHostId, "Host");
    client_ = Open("127.0.0.3", kClientId, "Client");
    other_ = Open("127.0.0.4", kOtherId, "Other");
    T(host_).hosting = 1;
    SetMembers(host_, {{kClientId, kClientAddress, "Client"}, {kOtherId, kOtherAddress, "Other"}});
    for (uint32_t c : {client_, other_}) {
      T(c).secondMember.userId = kHostId;
      T(c).secondMember.sendAddress = kHostAddress;
      SetName(T(c).secondMember, "Host");
    }
    SetMembers(client_, {{kOtherId, kOtherAddress, "Other"}});
    SetMembers(other_, {{kClientId, kClientAddress, "Client"}});
  }
  void TearDown() override {
    game::ResetRefusedPeerMessages();
    console::ResetOnlineServices();
    console::ResetUserServices();
    Transports::TearDown();
  }

  struct Member {
    uint64_t id;
    uint32_t address;
    const char* name;
  };
  // The member list as the join builds it: every member joined remotely.
  static void SetMembers(uint32_t t, std::initializer_list<Member> members) {
    const uint32_t bytes = uint32_t(members.size() * sizeof(game::SessionMember));
    const uint32_t list = console::malloc(bytes);
    std::memset(game::GuestToHost(list), 0, bytes);
    uint32_t at = list;
    for (const Member& m : members) {
      game::SessionMember& s = game::SessionMemberAt(at);
      s.userId = m.id;
      s.sendAddress = m.address;
      s.joinedRemotely = 1;
      SetName(s, m.name);
      at += sizeof(game::SessionMember);
    }
    console::free(T(t).membersBegin);
    T(t).membersBegin = list;
    T(t).membersEnd = at;
    T(t).membersCapacityEnd = at;
  }
  // A console signed in online with the id and name, opened on the address.
  uint32_t Open(const char* address, uint64_t id, const std::string& name) {
    const uint32_t t = Build();
    Reopen(t, address, id, name);
    return t;
  }
  static void Reopen(uint32_t t, const char* address, uint64_t id, const std::string& name) {
    console::UserProfile p;
    p.signin_state = console::kSignedInOnline;
    p.xuid = id;
    p.name = name;
    console::SetUserProfile(0, p);
    LoopbackConsoles::Become(address);
    game::OpenSessionTransport(t);
  }
  // A guest copy of the narrow name.
  static uint32_t NameOf(const char* name) {
    const uint32_t text = console::malloc(32);
    std::memset(game::GuestToHost(text), 0, 32);
    std::strcpy(reinterpret_cast<char*>(game::GuestToHost(text)), name);
    return text;
  }
  // The peer sessions begun: the clients' descriptors go to the host.
  void StartPeerSessions() {
    game::HostPeerSession(Network(host_), kHostId, NameOf("Host"));
    game::JoinPeerSession(Network(client_), kClientId, NameOf("Client"), kHostAddress);
    game::JoinPeerSession(Network(other_), kOtherId, NameOf("Other"), kHostAddress);
  }
  // Both clients admitted (keys 1 and 2) and given the host's list.
  void AdmitClients() {
    StartPeerSessions();
    ASSERT_TRUE(Deliver(host_));
    game::UpdatePeerNetwork(Network(host_), 1);
    ASSERT_TRUE(Deliver(client_));
    ASSERT_TRUE(Deliver(other_));
  }
  static uint32_t SocketOf(uint32_t t) {
    return uint32_t(int32_t(game::SocketRecordAt(T(t).socketRecord).handle));
  }
  // Waits (polling the socket, at most 2 s) for a datagram, then runs the
  // receive loop; false when none came.
  static bool Deliver(uint32_t t) {
    if (!console::WaitForDatagram(SocketOf(t), 2000)) return false;
    game::ReceiveSessionMessages(t);
    return true;
  }
  // The receive loop without waiting (for what must not have come).
  static void Drain(uint32_t t) { game::ReceiveSessionMessages(t); }
  static uint32_t PacketsSent(uint32_t t) { return game::SocketRecordAt(T(t).socketRecord).packetsSent; }
  static uint32_t Channel(uint32_t t) { return T(t).reliableChannel; }
  // An online manager of the console of `transport`, every field 0 but its
  // remote player records and net-state records (zeroed too), bound in the
  // game state.
  static uint32_t BindOnlineManager(uint32_t transport) {
    const uint32_t manager = console::malloc(game::kOnlineManagerSize);
    std::memset(game::GuestToHost(manager), 0, game::kOnlineManagerSize);
    const uint32_t players = console::malloc(game::kRemotePlayerRecords * game::kPlayerRecordSize);
    std::memset(game::GuestToHost(players), 0, game::kRemotePlayerRecords * game::kPlayerRecordSize);
    const uint32_t states = console::malloc(game::kRemotePlayerRecords * game::kPlayerNetStateSize);
    std::memset(game::GuestToHost(states), 0, game::kRemotePlayerRecords * game::kPlayerNetStateSize);
    game::OnlineManager& m = game::OnlineManagerAt(manager);
    m.base.players = players;
    m.netStates = states;
    m.base.transport = transport;
    game::Store<uint32_t>(game::kGameStateOnlineManagerAddress, manager);
    return manager;
  }
  // The clock's millisecond: the test clock counts 50,000,000 a second.
  void AdvanceMs(uint64_t ms) { clock_.Advance(ms * 50'000); }
  std::size_t LogLines(const std::string& fragment) const {
    std::size_t n = 0;
    for (const std::string& line : log_.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  LoopbackConsoles consoles_;
  TestClock clock_;
  LogCapture log_;
  uint32_t host_ = 0;
  uint32_t client_ = 0;
  uint32_t other_ = 0;
};

using SessionConsoles = SessionConsolesOn<GuestMemoryTest>;

}  // namespace vk8test
