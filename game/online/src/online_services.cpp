#include "game/online/online_services.h"

#include <spdlog/spdlog.h>
#include <atomic>
#include <cstring>
#include <utility>

#include "console/network.h"
#include "console/online_services.h"
#include "game/online/online_data.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/system/kernel_state.h"

namespace game {

namespace {

// The network stack's start-up record: its size, then the QoS data limit
// (in units of four bytes) at byte 8; the other bytes take the defaults.
constexpr uint32_t kNetStartupSize = 13;
constexpr uint32_t kNetStartupQosLimitByte = 8;
constexpr uint8_t kNetStartupQosLimit = 255;

}  // namespace

uint32_t StartOnlineServices() {
  if (Load<uint8_t>(kOnlineStartedAddress) != 0) return 1;
  GuestStackFrame frame;
  const uint32_t startup = frame.Allocate(16);
  std::memset(GuestToHost(startup), 0, kNetStartupSize);
  Store<uint8_t>(startup, uint8_t(kNetStartupSize));
  Store<uint8_t>(startup + kNetStartupQosLimitByte, kNetStartupQosLimit);
  console::XNetStartup(startup);
  console::OnlineStartup();
  const uint32_t parameters = frame.Allocate(sizeof(console::XhvInitParams));
  console::XhvInitParams& p = *GuestRef<console::XhvInitParams>(parameters);
  std::memset(&p, 0, sizeof(p));
  p.maxRemoteTalkers = kVoiceRemoteTalkers;
  p.maxLocalTalkers = kVoiceLocalTalkers;
  p.localModes = kLocalVoiceModes;
  p.localModeCount = 2;
  p.remoteModes = kRemoteVoiceModes;
  p.remoteModeCount = 1;
  const int32_t result = console::XHVCreateEngine(parameters, 0, kVoiceEngineAddress);
  if (result < 0) {
    if (auto* log = CoreLogger()) {
      log->error("[online] the voice chat engine could not be created ({:08X}); online services not started",
                 uint32_t(result));
    }
    return 0;
  }
  Store<uint8_t>(kOnlineStartedAddress, 1);
  // The window's close ends the title without the game's shut-down: the
  // online library is cleaned up there too (once: a stop clears the flag).
  static std::atomic<bool> registered{false};
  if (!registered.exchange(true)) rex::system::AddTitleTerminationHandler(&StopOnlineServices);
  if (auto* log = CoreLogger()) {
    log->info("[online] online services started: voice engine, {} remote talkers", kVoiceRemoteTalkers);
  }
  return 1;
}

void StopOnlineServices() {
  if (Load<uint8_t>(kOnlineStartedAddress) == 0) return;
  console::OnlineCleanup();
  Store<uint8_t>(kOnlineStartedAddress, 0);
  if (auto* log = CoreLogger()) log->info("[online] online services stopped");
}

uint32_t OnlineServicesStarted() { return Load<uint8_t>(kOnlineStartedAddress); }

int32_t RegionCodeToIndex(int32_t code) {
  static constexpr std::pair<int32_t, int32_t> kCodes[] = {
      {6, 0},   {5, 1},   {8, 2},   {16, 3},  {21, 4},  {25, 5},  {32, 6},  {34, 7},  {24, 8},
      {37, 9},  {39, 10}, {44, 11}, {50, 12}, {53, 13}, {56, 14}, {71, 15}, {74, 16}, {76, 17},
      {75, 18}, {84, 19}, {91, 20}, {31, 21}, {90, 22}, {18, 23}, {101, 24}, {35, 25}, {103, 26}};
  for (const auto& [c, index] : kCodes) {
    if (c == code) return index;
  }
  return 27;
}

void WriteOnlineImageData() {
  std::memset(GuestToHost(kOnlineImageData), 0, kOnlineImageDataEnd - kOnlineImageData);
  constexpr char kName[] = "Player";
  std::memcpy(GuestToHost(kDefaultPlayerName), kName, sizeof(kName));
  Store<uint32_t>(kOwnConsoleAddress, 0x00000001);
  Store<uint32_t>(kLocalVoiceModes, kVoiceModeLocalOnly);
  Store<uint32_t>(kLocalVoiceModes + 4, kVoiceModeChat);
  Store<uint32_t>(kRemoteVoiceModes, kVoiceModeChat);
  // A racing peer beside the local car gets more than one message's cost a
  // frame (capped a little above it); one 400 units behind about a quarter;
  // a waiting peer a fifth.
  SendBudgetConstants& b = SendBudget();
  b.ZeroWeight = 0.0f;
  b.IdleShare = 20.0f;
  b.PairWeightScale = 1000.0f;
  b.PairWeightMin = 1.0f;
  b.PairWeightMax = 100.0f;
  b.BudgetBase = 1000.0f;
  b.BudgetFactorAlone = 1.0f;
  b.BudgetFactorGroup = 1.4f;
  b.StandardGameDeduction = 100.0f;
  b.FixedDeduction = 50.0f;
  b.PeerShareCap = 160.0f;
  b.sendInterval = 108.0f;
  Store<uint32_t>(kSharedEmptyText, 0);
}

}  // namespace game
