// The online race HUD on a race state, player records and a message queue
// from the input (the peers' records and notices arrive over the network):
// reset, a few frames of update and draw, release. The peers' records and
// the queue's records lie between guard bands, so a name or message read
// past its 16 bytes or a record past the queue ends the run; every call
// returns, the message timing stays within its 180 frames, a leader board
// name is a record's name or none, and the release frees every member.
// Input: view word, car count, car count B, viewed index, view flags, race
// phase, present mask (two bytes), race order step, queue read index, write
// index and capacity (signed bytes), frames, the result fade's start byte,
// two spare bytes; then the local player's record (96 bytes), the 14 remote
// records (96 bytes each) and the queue's 20-byte records (the rest).
#include <cstdlib>
#include <cstring>

#include "console/heap.h"
#include "fuzz_support.h"
#include "game/cameras/camera_set.h"
#include "game/car_dynamics/race_car.h"
#include "game/game_flow/game_state.h"
#include "game/hud/layout_tables.h"
#include "game/hud/online_race_hud.h"
#include "game/image_data/image_data.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/race_state.h"
#include "game/routines/routines.h"
#include "game/scene/texture_registry.h"
#include "heap_input.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kHud = 0x41000000;
constexpr uint32_t kState = 0x41001000;
constexpr uint32_t kRemote = 0x41100000;
constexpr uint32_t kQueueRecords = 0x41200000;
constexpr int32_t kCarsMade = 8;
constexpr int32_t kTableEntries = 20;
constexpr std::size_t kHead = 16;
constexpr uint32_t kRecords = game::kRemotePlayerRecords * game::kPlayerRecordSize;

bool NameOfARecord(uint32_t name, uint32_t manager) {
  if (name == 0) return true;
  const uint32_t local = manager + game::kOnlineLocalPlayerOffset + uint32_t(offsetof(game::PlayerRecord, name));
  if (name == local) return true;
  const uint32_t offset = name - kRemote;
  return name >= kRemote && offset < kRecords && offset % game::kPlayerRecordSize == offsetof(game::PlayerRecord, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  static const bool ready = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteImageData();
    if (!InitResourceMap(16)) std::abort();
    return true;
  }();
  (void)ready;
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
  if (size < kHead + game::kPlayerRecordSize || size > 0x10000) return 0;
  vk8fuzz::ZeroGuest(kHud, sizeof(OnlineRaceHud));
  vk8fuzz::ZeroGuest(kState, sizeof(RaceState));
  vk8fuzz::ZeroGuest(kHudLayoutSource, sizeof(HudLayoutSource));
  vk8fuzz::ZeroGuest(kRaceModeGlobalsAddress, sizeof(RaceModeGlobals));
  Store<uint32_t>(kRaceStateHudPointerAddress, kState);
  Store<uint8_t>(kOnlineLapRowsLatch, 0);

  // The peers' records and notices, guarded.
  const uint8_t* records = data + kHead + game::kPlayerRecordSize;
  const std::size_t after_local = size - kHead - game::kPlayerRecordSize;
  std::string remote(reinterpret_cast<const char*>(records), std::min<std::size_t>(after_local, kRecords));
  remote.resize(kRecords, '\0');
  const vk8fuzz::GuardedRange remote_range(kRemote, remote);
  const std::size_t queue_bytes = after_local > kRecords ? after_local - kRecords : 0;
  const std::string queue_data(reinterpret_cast<const char*>(records + std::min<std::size_t>(after_local, kRecords)),
                               queue_bytes);
  const vk8fuzz::GuardedRange queue_range(kQueueRecords, queue_data);

  const uint32_t manager = vk8fuzz::ZeroedHeapBlock(sizeof(OnlineManager));
  std::memcpy(GuestToHost(manager + kOnlineLocalPlayerOffset), data + kHead, kPlayerRecordSize);
  OnlineManagerBase& m = OnlineManagerAt(manager).base;
  m.players = kRemote;
  m.events.entries = queue_bytes != 0 ? kQueueRecords : 0;
  m.events.readIndex = int8_t(data[9]);
  m.events.writeIndex = int8_t(data[10]);
  // The manager allocates its records by the capacity: at most the whole
  // records of the input.
  const int32_t whole = int32_t(queue_bytes / sizeof(OnlineEvent));
  const int32_t capacity = int8_t(data[11]);
  m.events.capacity = capacity > 0 ? std::min(capacity, whole) : capacity;
  Store<uint32_t>(kGameStateOnlineManagerAddress, manager);

  // The cars and both car tables.
  uint32_t cars[kCarsMade];
  const uint32_t present = uint32_t(data[6]) | uint32_t(data[7]) << 8;
  for (int32_t c = 0; c < kCarsMade; ++c) {
    cars[c] = vk8fuzz::ZeroedHeapBlock(sizeof(RaceCar));
    Store<int32_t>(cars[c] + 16, (present >> c & 1) != 0 ? 1 : 0);
    Store<int32_t>(cars[c] + 196, (present >> (8 + c % 8) & 1) != 0 ? 1 : 0);
    Store<int32_t>(cars[c] + 0x2D0, int32_t(present) - 100 * c);
  }
  const uint32_t order = vk8fuzz::ZeroedHeapBlock(4 * kTableEntries);
  const uint32_t ranking = vk8fuzz::ZeroedHeapBlock(4 * kTableEntries);
  const int32_t step = data[8] | 1;
  for (int32_t i = 0; i < kTableEntries; ++i) {
    Store<uint32_t>(order + 4 * uint32_t(i), i < kCarsMade ? cars[i] : 0);
    Store<uint32_t>(ranking + 4 * uint32_t(i), cars[(i * step) % kCarsMade]);
    Results().resultTimes[i % kMaxResults] = int32_t(present * 977u * uint32_t(i + 1)) - 40000;
  }
  RaceState& s = RaceStateAt(kState);
  s.presetRun = data[0] & 1;
  s.carCount = int8_t(data[1]);
  s.carCountB = int8_t(data[2]);
  s.managerWord780 = int32_t(order);
  s.orderArray = ranking;
  s.players[0].car = cars[0];
  s.laps = data[1] % 5;
  s.raceProgress = data[5] % 4;
  Store<int32_t>(kViewedCarIndex, int8_t(data[3]));
  Store<uint32_t>(kViewSetupFlags, ((data[4] & 1) != 0 ? 0x20000u : 0u) | ((data[4] & 2) != 0 ? 0x80000u : 0u) |
                                       uint32_t(data[4] >> 2 & 7) << 20);

  ConstructRaceHudBase(kHud);
  Hud(kHud)->classTable = kOnlineRaceHudClassTable;
  VK8_FUZZ_CHECK(ResetOnlineRaceHud(kHud) == 0);
  auto h = GuestRef<OnlineRaceHud>(kHud);
  if (data[13] & 1) {
    // Straight to the result table.
    h->fadeState = 2;
    h->fadeStart = -int32_t(data[13]) * 50;
  }
  const int32_t frames = 1 + data[12] % 24;
  for (int32_t f = 0; f < frames; ++f) {
    VK8_FUZZ_CHECK(UpdateOnlineRaceHud(kHud) == 0);
    DrawOnlineRaceHud(kHud);
    VK8_FUZZ_CHECK(h->messageFrames >= 0 && h->messageFrames <= 180);
    VK8_FUZZ_CHECK(h->fadeState >= 0 && h->fadeState <= 3);
    for (int32_t r = 0; r < kLeaderBoardRows; ++r) VK8_FUZZ_CHECK(NameOfARecord(h->leaderNames[r], manager));
  }
  VK8_FUZZ_CHECK(ReleaseOnlineRaceHud(kHud) == 0);
  for (uint32_t offset = offsetof(RaceHudBase, itemA); offset <= offsetof(RaceHudBase, mapTextures); offset += 4) {
    if (offset >= offsetof(RaceHudBase, mapElement) && offset < offsetof(RaceHudBase, mapMarkerA)) continue;
    VK8_FUZZ_CHECK(Load<uint32_t>(kHud + offset) == 0);
  }
  return 0;
}
