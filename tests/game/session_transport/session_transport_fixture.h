// A session transport built as the online manager builds it (operator new,
// the class tables and routines it calls through), with helpers that set
// its members and peers up as a session would. The fixture sits on any
// guest memory fixture (`Base`), so that suites with fixtures of their own
// (cars on a course ...) can run real transports beside them.
#pragma once

#include <cstring>
#include <string>

#include "console/heap.h"
#include "console/network.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/data_area.h"
#include "guest_test.h"

namespace vk8test {

template <class Base>
class SessionTransportOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    this->Claim(game::kSessionTransportDataBlock, game::kOwnDataBlockSize);
    InstallRoutines(&game::RegisterSessionTransportRoutines);
    game::WriteSessionTransportClassTables();
    console::ResetNetwork();
  }
  void TearDown() override {
    for (uint32_t t : transports_) game::DeleteSessionTransport(t, 1);
    transports_.clear();
    console::ResetNetwork();
    Base::TearDown();
  }

  uint32_t Build() {
    const uint32_t t = game::ConstructSessionTransport(console::OperatorNew(game::kSessionTransportSize));
    transports_.push_back(t);
    return t;
  }
  static game::SessionTransport& T(uint32_t t) { return game::SessionTransportAt(t); }
  static uint32_t Network(uint32_t t) { return game::PeerNetworkOf(t); }
  static uint32_t Table(uint32_t t) { return game::PeerTableOf(t); }
  static game::PeerRecord& Peer(uint32_t t, int slot) { return T(t).peerNetwork.table.records[slot]; }
  // An active remote peer.
  static game::PeerRecord& AddPeer(uint32_t t, int slot, int32_t key, uint64_t user, uint32_t address = 0) {
    game::PeerRecord& p = Peer(t, slot);
    p.active = 1;
    p.descriptor.key = key;
    p.descriptor.userId = user;
    p.address = address;
    return p;
  }
  static void SetName(game::SessionMember& m, const std::string& name) {
    std::memset(m.name, 0, sizeof(m.name));
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) m.name[i] = uint16_t(uint8_t(name[i]));
  }

  std::vector<uint32_t> transports_;
};

using SessionTransportTest = SessionTransportOn<GuestMemoryTest>;

}  // namespace vk8test
