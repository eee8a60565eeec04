// An online manager as the game builds it, with player 1 holding controller
// 0, a test clock, the transport's request stand-ins' records emptied, and
// an online service store in a test folder when the test signs the player
// in online.
#pragma once

#include <string>
#include <vector>

#include "console/online_service.h"
#include "console/user_services.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/session_handlers.h"
#include "host_test.h"
#include "online_manager_fixture.h"

namespace vk8test {

class OnlineSessionTest : public OnlineManagerTest {
 protected:
  void SetUp() override {
    OnlineManagerTest::SetUp();
    Claim(game::kControllerDataBase, game::kControllerDataEnd - game::kControllerDataBase);
    Claim(game::kPadClaimTable, 4);
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::kOnlineImageData, game::kOnlineImageDataEnd - game::kOnlineImageData);
    game::WriteOnlineImageData();
    game::InitControllerRecord(game::ControllerRecordAddress(0), 0, 30, 7);
    game::PadClaimEntry(0) = 0;
    console::ResetUserServices();
    console::ResetOnlineServices();
    game::ResetDroppedPeerEvents();
    game::ResetDroppedSearchResults();
    Build();
  }
  void TearDown() override {
    console::CloseOnlineService();
    console::ResetUserServices();
    console::ResetOnlineServices();
    OnlineManagerTest::TearDown();
  }

  // Player 1 signed in online through a store of the test's; the user id.
  uint64_t SignInOnline() {
    EXPECT_TRUE(console::OpenOnlineServiceAt(dir_.path() / "service.sqlite", "service.sqlite"));
    return console::GetUserProfile(0).xuid;
  }
  std::optional<uint32_t> Context(uint32_t id) const {
    return console::StoredUserContext(console::GetUserProfile(0).xuid, id);
  }
  std::optional<std::vector<uint8_t>> Property(uint32_t id) const {
    return console::StoredUserProperty(console::GetUserProfile(0).xuid, id);
  }
  static std::vector<uint8_t> Word(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  }
  static std::vector<uint8_t> Long(uint64_t v) {
    std::vector<uint8_t> bytes;
    for (int i = 7; i >= 0; --i) bytes.push_back(uint8_t(v >> (8 * i)));
    return bytes;
  }
  // This console hosts (its local peer carries the host mark).
  void Host(int32_t game_type) {
    T().hosting = 1;
    Peer(0).hostMark = 1;
    B().gameType = game_type;
  }
  // A remote peer in slot s (1 .. 14), active, with a key, user id and name,
  // heard from just now.
  game::PeerRecord& AddPeer(int32_t s, int32_t key, uint64_t id, const char* name, uint32_t address = 0) {
    game::PeerRecord& p = Peer(s);
    p.active = 1;
    p.countdown = game::kRemotePeerCountdown;
    p.descriptor.key = key;
    p.descriptor.userId = id;
    std::strncpy(p.name, name, sizeof(p.name));
    p.address = address;
    return p;
  }
  // The event the transport gives its listeners: kind, key, the record.
  uint32_t PeerEvent(int32_t kind, int32_t key) {
    constexpr uint32_t kEvent = 0x40010000;
    Claim(kEvent, sizeof(game::PeerNotification));
    WriteBE<int32_t>(kEvent, kind);
    WriteBE<int32_t>(kEvent + 4, key);
    return kEvent;
  }
  std::vector<game::OnlineEvent> Events() {
    std::vector<game::OnlineEvent> events;
    for (int32_t i = B().events.readIndex; i != B().events.writeIndex; i = (i + 1) % B().events.capacity) {
      events.push_back(*game::GuestRef<game::OnlineEvent>(B().events.entries + 20 * uint32_t(i)));
    }
    return events;
  }
  game::SessionBlock& Status() { return Peers().block; }
  game::PeerDescriptor& Mine() { return Peer(0).descriptor; }

  TestClock clock_;
  TempDir dir_;
  LogCapture log_;
};

}  // namespace vk8test
