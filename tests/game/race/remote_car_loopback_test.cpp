// Two consoles' session transports on the loopback address (the host on
// 127.0.0.2 sends, the client on 127.0.0.3 receives), and a car on the round
// course: the host's car, driven by the automatic driver, is packed every
// frame into a car state (type 8) and sent over UDP; the client's receive
// loop puts it in the host's player record of the client's online manager,
// and the client's race step replays it on the opponent car of the host's
// peer slot. The remote car follows the host's car round a lap; a datagram
// older than one already taken is refused; after 601 silent frames the car
// is dropped until records come again.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "car_test.h"
#include "console/heap.h"
#include "course_fixture.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_motion.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_car_step.h"
#include "game/race/race_data.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "session_consoles.h"

namespace {

using namespace game;

constexpr float kGrid = kStandInGridScale;  // grid units a world unit
constexpr int kRoundPoints = 256;
constexpr int kMostFrames = 2400;

class RemoteCarLoopback : public vk8test::SessionConsolesOn<cartest::CarTest> {
 protected:
  static constexpr uint32_t kTable = kScratch + 0x31000;
  static constexpr uint32_t kList = kScratch + 0x34000;
  static constexpr uint32_t kEntry = kScratch + 0x34100;
  static constexpr uint32_t kManager = kScratch + 0x34400;
  static constexpr uint32_t kCarTable = kScratch + 0x34800;
  static constexpr uint32_t kMessage = kScratch + 0x35000;

  void SetUp() override {
    SessionConsolesOn::SetUp();
    SetUpDrivingCourse();
    UseRoundCourse(kRoundPoints, 14);
    Claim(kRemoteCarConstantsAddress, kRemoteCarConstantsEnd - kRemoteCarConstantsAddress);
    WriteRemoteCarConstants();
    Claim(kNetCarConstantsAddress, kNetCarConstantsEnd - kNetCarConstantsAddress);
    WriteNetCarConstants();
    Claim(kRaceImageData, kRaceImageDataEnd - kRaceImageData);
    WriteRaceImageData();
    Claim(RaceStatePointer(), 4);
    Claim(kMessage, 0x600);
    Claim(kList, 4);
    Claim(kEntry, 0x100);
    Claim(kManager, sizeof(RaceManager));
    Claim(kCarTable, 4 * 16);

    // The host's car: a racing player car of the automatic driver.
    CopyTableWithEmptyRoutines(kPlayerCarClassTable, kTable);
    source_ = Car(0);
    WriteBE<uint32_t>(kList, source_);
    SetUpRaceCar(0, 1, kEntry, 2);
    RaceCar& s = CarAt(source_);
    SetCarMode(source_, kCarModeRacing);
    s.active = 1;
    s.classTable = kTable;
    s.autoDrive = 1;
    SettleCarsOnGrid(1, kList, 1, source_, 0, 0);

    // The client console: both transports admitted to each other, its online
    // manager racing with the host's player record a driver's.
    AdmitClients();
    const uint32_t hostSlot = (FindPeerByAddress(Table(client_), kHostAddress) - PeerRecordAt(Table(client_), 0)) /
                              uint32_t(sizeof(PeerRecord));
    ASSERT_GE(hostSlot, 1u);
    remoteIndex_ = int32_t(hostSlot) - 1;
    BindClientManager();

    // The client's race: online (kind 4), no car of its own driven here, the
    // opponents' cars one per remote peer slot; the host's is the one that
    // is stepped, set up on the course 60 points behind the host's car.
    const int32_t opponents = remoteIndex_ + 1;
    RaceManager& m = ManagerAt(kManager);
    m.event.raceKind = kRaceKindOnline;
    m.raceFlags = kRaceFlagOrderAndCollisions;
    m.playerCount = 0;
    m.playerCars = 0;
    m.opponentCount = opponents;
    m.opponentCars = Car(1);
    m.carTable = kCarTable;
    remote_ = Car(1 + remoteIndex_);
    for (int32_t i = 0; i < opponents; ++i) {
      SetUpRaceCar(1 + i, 0x2002, kEntry, float(kRoundPoints + 2 - 60 * (i + 1)));
      ResetRemoteCarSmoothing(Car(1 + i));
      CarAt(Car(1 + i)).active = 0;
      WriteBE<uint32_t>(kCarTable + 4 * uint32_t(i), Car(1 + i));
    }
    CarAt(remote_).active = 1;
  }

  void BindClientManager() {
    manager_ = BindOnlineManager(client_);
    OnlineManager& om = OnlineManagerAt(manager_);
    om.base.localPlayer.state = kPlayerStateRacing;
    om.base.localPlayer.role = kPlayerRoleDriver;
    om.base.localPlayer.roleIndex = -1;
    om.base.localPlayer.slot = kStampNothing;
    for (int32_t k = 0; k < kRemotePlayerRecords; ++k) {
      PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(manager_, k));
      r.slot = kStampNothing;
      r.role = kPlayerRoleDriver;
      r.state = kPlayerStateRacing;
    }
    race_ = console::malloc(sizeof(RaceState));
    std::memset(GuestToHost(race_), 0, sizeof(RaceState));
    Store<uint32_t>(RaceStatePointer(), race_);
  }

  PlayerRecord& HostRecord() { return PlayerRecordAt(RemotePlayerRecord(manager_, remoteIndex_)); }

  // The host's frame: its car steps and its state, stamped with the frame, is
  // packed into `message` (not sent).
  void HostFrame(int32_t frame, uint32_t message) {
    StepRacingPlayerCar(source_, kList);
    std::memset(GuestToHost(message), 0, kMaxMessageWireLength);
    PrepareMessageOfType(message, kMessageTypeCarState);
    PackCarNetState(source_, message + kMessageHeaderSize, 400, frame);
  }
  // The host sends a packed car state to the client over UDP.
  void Send(uint32_t message) { ASSERT_NE(SendMessage(Network(host_), message, kClientAddress), 0u); }
  // The client's frame: what came is received (waiting for `expected`
  // datagrams), then its race step runs at race frame `frame`.
  void ClientFrame(int32_t frame, int expected) {
    Store<int32_t>(race_ + kRaceStateFrameOffset, frame);
    for (int k = 0; k < expected; ++k) ASSERT_TRUE(Deliver(client_)) << "datagram " << k << " of frame " << frame;
    StepRaceCars(kManager);
  }
  // The remote car's horizontal miss against the host's car, world units.
  double Miss() const {
    const RaceCar& s = CarAt(source_);
    const RaceCar& r = CarAt(remote_);
    return std::hypot(double(r.position[0]) - double(s.position[0]), double(r.position[2]) - double(s.position[2])) /
           kGrid;
  }
  std::vector<float> ReceivedPosition() const {
    const RaceCar& r = CarAt(remote_);
    return {r.receivedPosition[0], r.receivedPosition[1], r.receivedPosition[2]};
  }

  uint32_t source_ = 0, remote_ = 0, manager_ = 0, race_ = 0;
  int32_t remoteIndex_ = 0;
};

// A record every frame. The remote car starts 60 points (about 17 world
// units) behind the host's car; the first record puts its estimate where
// the host's car is, and the smoothing draws the shown car onto it within
// two seconds. From then to the end of the host's first lap the remote car,
// replayed by the client's race step from what came over the socket, stays
// within 0.25 world units of the host's car (0.2 on average: the shown car
// keeps about a step behind the received position). With the received
// velocity in the sender's own unit rather than in course units a step,
// the smoothing pulls against it and the car trails by over a world unit.
TEST_F(RemoteCarLoopback, TheRemoteCarFollowsTheSendersCarRoundALap) {
  constexpr int kSettleFrames = 120;
  EXPECT_GT(Miss(), 15.0);
  double largest = 0, sum = 0;
  int frames = 0;
  int32_t frame = 1;
  for (; frame <= kMostFrames && CarAt(source_).tracker.laps < 1; ++frame) {
    HostFrame(frame, kMessage);
    Send(kMessage);
    ClientFrame(frame, 1);
    ASSERT_NE(CarAt(remote_).active, 0) << frame;
    ASSERT_EQ(CarAt(remote_).remoteStamp, frame);
    if (frame <= kSettleFrames) continue;
    largest = std::max(largest, Miss());
    sum += Miss();
    ++frames;
  }
  ASSERT_EQ(CarAt(source_).tracker.laps, 1) << "the host's car laps in " << frame << " frames";
  ASSERT_GT(frames, 300);
  EXPECT_LT(largest, 0.25);
  EXPECT_LT(sum / frames, 0.2);
}

// Datagrams out of order: the record of frame 12 overtakes that of frame 11
// and frame 10's comes again late. Each one that is older than the newest
// taken is refused: the received position stays that of frame 12, though
// frames 10 and 11 carry other positions (the host's car moves).
TEST_F(RemoteCarLoopback, OlderDatagramsThanTheNewestTakenAreRefused) {
  const uint32_t late[] = {kMessage + 0x200, kMessage + 0x400};  // frames 10 and 11
  int32_t frame = 1;
  for (; frame < 10; ++frame) {
    HostFrame(frame, kMessage);
    Send(kMessage);
    ClientFrame(frame, 1);
  }
  HostFrame(10, late[0]);
  Send(late[0]);
  ClientFrame(10, 1);
  const std::vector<float> at10 = ReceivedPosition();
  HostFrame(11, late[1]);  // held back
  ClientFrame(11, 0);
  HostFrame(12, kMessage);
  Send(kMessage);
  ClientFrame(12, 1);
  const std::vector<float> at12 = ReceivedPosition();
  ASSERT_EQ(CarAt(remote_).remoteStamp, 12);
  ASSERT_NE(at12, at10);
  // Frame 13: frame 11's record arrives; frame 14: frame 10's again.
  HostFrame(13, kMessage);
  Send(late[1]);
  ClientFrame(13, 1);
  EXPECT_EQ(HostRecord().slot, 13) << "the record came and was stamped";
  EXPECT_EQ(CarAt(remote_).remoteStamp, 12);
  EXPECT_EQ(ReceivedPosition(), at12) << "frame 11's record was refused";
  HostFrame(14, kMessage);
  Send(late[0]);
  ClientFrame(14, 1);
  EXPECT_EQ(CarAt(remote_).remoteStamp, 12);
  EXPECT_EQ(ReceivedPosition(), at12) << "frame 10's record was refused";
  EXPECT_NE(CarAt(remote_).active, 0);
  // The next new record is taken.
  HostFrame(15, kMessage);
  Send(kMessage);
  ClientFrame(15, 1);
  EXPECT_EQ(CarAt(remote_).remoteStamp, 15);
  EXPECT_NE(ReceivedPosition(), at12);
}

// The host falls silent after frame 5: its car is shown (predicted) for 600
// frames after the last record and dropped in the 601st, its record marked
// dropped. When the host's records come again the car is taken back into
// the race (a dropped record still takes car states; only a peer that has
// gone takes none).
TEST_F(RemoteCarLoopback, ACarSilentFor601FramesIsDroppedUntilItsRecordsComeAgain) {
  for (int32_t frame = 1; frame <= 5; ++frame) {
    HostFrame(frame, kMessage);
    Send(kMessage);
    ClientFrame(frame, 1);
  }
  for (int32_t frame = 6; frame < 5 + kRemoteDropAge; ++frame) {
    ClientFrame(frame, 0);
    ASSERT_NE(CarAt(remote_).active, 0) << "frame " << frame;
  }
  ClientFrame(5 + kRemoteDropAge, 0);
  EXPECT_EQ(CarAt(remote_).active, 0);
  EXPECT_EQ(HostRecord().slot, kStampDropped);
  ClientFrame(5 + kRemoteDropAge + 1, 0);
  EXPECT_EQ(CarAt(remote_).active, 0) << "a dropped car stays out while nothing comes";
  const int32_t again = 5 + kRemoteDropAge + 2;
  HostFrame(again, kMessage);
  Send(kMessage);
  ClientFrame(again, 1);
  EXPECT_NE(CarAt(remote_).active, 0);
  EXPECT_EQ(HostRecord().slot, again);
  EXPECT_EQ(CarAt(remote_).remoteStamp, again);
}

}  // namespace
