// An online manager built as the game-state object builds it (operator new,
// the real transport), with the routines and class tables it calls through,
// and helpers that set its players and its transport's peer table up.
#pragma once

#include <cstring>
#include <string>

#include "console/heap.h"
#include "console/network.h"
#include "console/online_services.h"
#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "guest_test.h"

namespace vk8test {

// On any guest-memory fixture (the online screens' tests put it on the
// online user fixture).
template <typename Base>
class OnlineManagerTestOn : public Base {
 protected:
  // Derived fixtures name their base by this.
  using OnlineManagerTest = OnlineManagerTestOn;
  void SetUp() override {
    Base::SetUp();
    InstallRoutines(&game::RegisterOnlineManagerRoutines);
    InstallRoutines(&game::RegisterSessionTransportRoutines);
    game::WriteOnlineManagerClassTable();
    game::WriteSessionTransportClassTables();
    game::WriteOnlineImageData();
    console::ResetOnlineServices();
    console::ResetNetwork();
  }
  void TearDown() override {
    if (manager_ != 0) game::DeleteOnlineManager(manager_, 1);
    console::ResetOnlineServices();
    console::ResetNetwork();
    Base::TearDown();
  }

  uint32_t Build() {
    manager_ = game::ConstructOnlineManager(console::OperatorNew(game::kOnlineManagerSize));
    // A session's host heard just now, and its heartbeat round just run: a
    // test's frames do not drop it.
    if (B().transport != 0) {
      T().heartbeatRoundTick = console::GetTickCount();
      T().secondMember.lastHeard = console::GetTickCount();
    }
    return manager_;
  }
  game::OnlineManager& M() { return game::OnlineManagerAt(manager_); }
  game::OnlineManagerBase& B() { return M().base; }
  game::PlayerRecord& Local() { return B().localPlayer; }
  game::PlayerRecord& Remote(int32_t i) { return game::PlayerRecordAt(game::RemotePlayerRecord(manager_, i)); }
  game::PlayerNetState& Net(int32_t i) { return game::PlayerNetStateAt(game::RemoteNetState(manager_, i)); }
  game::SessionTransport& T() { return game::SessionTransportAt(B().transport); }
  game::PeerTable& Peers() { return T().peerNetwork.table; }
  game::PeerRecord& Peer(int32_t slot) { return Peers().records[slot]; }
  // A present remote player in a state.
  void Join(int32_t i, int32_t state, const char* name = "") {
    Remote(i).xuid = 0x900 + uint64_t(i);
    Remote(i).state = state;
    std::strncpy(Remote(i).name, name, sizeof(Remote(i).name));
  }

  uint32_t manager_ = 0;
};
using OnlineManagerTest = OnlineManagerTestOn<GuestMemoryTest>;

}  // namespace vk8test
