#include "console/online_services.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "console/heap.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "rex/memory.h"

namespace console {
namespace {

constexpr uint32_t kNoSession = 0xFFFFFFFF;
// The engine object: a block of guest memory that only its address stands for.
constexpr uint32_t kEngineObjectSize = 64;

struct CallResult {
  uint32_t answer = kErrorIoPending;
  uint32_t status = kErrorSuccess;
};
struct HeldSessionRequest {
  uint32_t overlapped;
  uint32_t status;
};

struct OnlineState {
  std::mutex mutex;
  OnlineServiceCalls calls;
  int32_t engine_result = 0;
  std::map<SessionCall, CallResult> results;
  bool hold = false;
  std::vector<HeldSessionRequest> held;
  std::vector<SessionCallRecord> session_calls;
};
OnlineState& Online() {
  static OnlineState state;
  return state;
}

std::vector<uint32_t> EngineModeList(uint32_t address, uint32_t count) {
  std::vector<uint32_t> modes;
  for (uint32_t i = 0; i < count; ++i) modes.push_back(rex::Load<uint32_t>(address + 4 * i));
  return modes;
}

uint32_t SessionRequest(SessionCall call, uint32_t session, uint32_t flags, uint32_t overlapped) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.session_calls.push_back({call, session, flags});
  if (session == kNoSession || session == 0) return kErrorInvalidHandle;
  const CallResult r = s.results[call];
  if (r.answer != kErrorIoPending) return r.answer;
  if (overlapped == 0) return r.status;
  BeginOverlapped(overlapped);
  if (s.hold) {
    s.held.push_back({overlapped, r.status});
  } else {
    CompleteOverlapped(overlapped, r.status, 0);
  }
  return kErrorIoPending;
}

}  // namespace

int32_t OnlineStartup() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  ++s.calls.startups;
  return 0;
}

int32_t OnlineCleanup() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  ++s.calls.cleanups;
  return 0;
}

int32_t XHVCreateEngine(uint32_t parameters, uint32_t, uint32_t engine) {
  if (parameters == 0 || engine == 0) return kXhvInvalidArgument;
  const XhvInitParams p = *rex::GuestRef<XhvInitParams>(parameters);
  VoiceEngineCreation creation;
  creation.maxRemoteTalkers = p.maxRemoteTalkers;
  creation.maxLocalTalkers = p.maxLocalTalkers;
  const bool lists_ok = p.localModes != 0 && p.remoteModes != 0 && p.localModeCount <= kXhvMaxModes &&
                        p.remoteModeCount <= kXhvMaxModes;
  if (lists_ok) {
    creation.localModes = EngineModeList(p.localModes, p.localModeCount);
    creation.remoteModes = EngineModeList(p.remoteModes, p.remoteModeCount);
  }
  creation.optionsClear = std::all_of(std::begin(p.options), std::end(p.options), [](uint8_t b) { return b == 0; });
  OnlineState& s = Online();
  std::unique_lock lock(s.mutex);
  s.calls.engines.push_back(creation);
  if (!lists_ok || p.maxLocalTalkers == 0 || p.maxLocalTalkers > kXhvMaxLocalTalkers ||
      p.maxRemoteTalkers > kXhvMaxRemoteTalkers) {
    return kXhvInvalidArgument;
  }
  if (s.engine_result < 0) return s.engine_result;
  lock.unlock();
  const uint32_t object = console::malloc(kEngineObjectSize);
  if (object == 0) return kXhvOutOfMemory;
  rex::Store<uint32_t>(engine, object);
  return 0;
}

uint32_t XSessionStart(uint32_t session, uint32_t flags, uint32_t overlapped) {
  return SessionRequest(SessionCall::kStart, session, flags, overlapped);
}

uint32_t XSessionEnd(uint32_t session, uint32_t overlapped) {
  return SessionRequest(SessionCall::kEnd, session, 0, overlapped);
}

uint32_t XSessionDelete(uint32_t session, uint32_t overlapped) {
  return SessionRequest(SessionCall::kDelete, session, 0, overlapped);
}

OnlineServiceCalls OnlineCalls() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  return s.calls;
}

void SetVoiceEngineResult(int32_t result) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.engine_result = result;
}

void SetSessionCallResult(SessionCall call, uint32_t answer, uint32_t status) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.results[call] = {answer, status};
}

void HoldSessionRequests(bool hold) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.hold = hold;
}

std::size_t CompleteHeldSessionRequests() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  for (const HeldSessionRequest& r : s.held) CompleteOverlapped(r.overlapped, r.status, 0);
  const std::size_t n = s.held.size();
  s.held.clear();
  return n;
}

std::vector<SessionCallRecord> SessionCalls() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  return s.session_calls;
}

void ResetOnlineServices() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.calls = {};
  s.engine_result = 0;
  s.results.clear();
  s.hold = false;
  s.held.clear();
  s.session_calls.clear();
}

}  // namespace console
