// An online manager built as the game-state object builds it (operator new,
// the real transport), with the routines and class tables it calls through,
// and helpers that set its players and its transport's peer table up.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/heap.h"
#include "console/network.h"
#include "console/online_services.h"
#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "guest_test.h"
#include "rex/memory.h"

namespace vk8test {

using SearchLists = std::vector<std::pair<uint32_t, uint32_t>>;
// One session search result as the service gives it.
struct SearchResultSpec {
  uint32_t openPublic = 3, openPrivate = 1, filledPublic = 1, filledPrivate = 1;
  SearchLists properties;  // 32-bit values
  SearchLists contexts;
};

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
  // The transport's result buffer at `buffer` (64 KiB claimed): the header,
  // the results (session k's id 0x5E55000000000000 + k), then their lists;
  // the search status `status`. The buffer's size used.
  uint32_t SetSearchResults(uint32_t buffer, const std::vector<SearchResultSpec>& results, uint32_t status = 1) {
    uint32_t lists = buffer + 8 + 92 * uint32_t(results.size());
    this->Claim(buffer, 0x10000);
    rex::Store<uint32_t>(buffer, uint32_t(results.size()));
    rex::Store<uint32_t>(buffer + 4, buffer + 8);
    for (std::size_t k = 0; k < results.size(); ++k) {
      const SearchResultSpec& r = results[k];
      const uint32_t at = buffer + 8 + 92 * uint32_t(k);
      rex::Store<uint64_t>(at, 0x5E55'0000'0000'0000ull + k);  // the session id
      rex::Store<uint32_t>(at + 8, 0x7F000009);                    // its host's address
      rex::Store<uint32_t>(at + 60, r.openPublic);
      rex::Store<uint32_t>(at + 64, r.openPrivate);
      rex::Store<uint32_t>(at + 68, r.filledPublic);
      rex::Store<uint32_t>(at + 72, r.filledPrivate);
      rex::Store<uint32_t>(at + 76, uint32_t(r.properties.size()));
      rex::Store<uint32_t>(at + 80, uint32_t(r.contexts.size()));
      rex::Store<uint32_t>(at + 84, r.properties.empty() ? 0 : lists);
      for (const auto& [id, value] : r.properties) {
        rex::Store<uint32_t>(lists, id);
        rex::Store<uint8_t>(lists + 8, 1);
        rex::Store<uint32_t>(lists + 16, value);
        lists += 24;
      }
      rex::Store<uint32_t>(at + 88, r.contexts.empty() ? 0 : lists);
      for (const auto& [id, value] : r.contexts) {
        rex::Store<uint32_t>(lists, id);
        rex::Store<uint32_t>(lists + 4, value);
        lists += 8;
      }
    }
    T().searchResults = buffer;
    T().searchSize = lists - buffer;
    T().searchStatus = status;
    return lists - buffer;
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
    std::snprintf(Remote(i).name, sizeof(Remote(i).name), "%s", name);
  }

  uint32_t manager_ = 0;
};
using OnlineManagerTest = OnlineManagerTestOn<GuestMemoryTest>;

}  // namespace vk8test
