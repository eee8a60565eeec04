#include "console/online_services.h"

#include <algorithm>
#include <map>
#include <cstring>
#include <mutex>

#include "console/heap.h"
#include "console/online_service.h"
#include "console/user_services.h"
#include "user_state.h"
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

bool KnownSession(uint32_t session) {
  detail::LockedState l = detail::Lock();
  return l.state.sessions.count(session) != 0;
}

// A request that ends with `status` unless the call's chosen answer says
// otherwise (a failure `status` replaces a chosen success).
uint32_t SessionRequest(SessionCall call, uint32_t session, uint32_t flags, uint32_t overlapped,
                        bool valid = true, uint32_t status = kErrorSuccess) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.session_calls.push_back({call, session, flags});
  if (session == kNoSession || session == 0 || !valid) return kErrorInvalidHandle;
  CallResult r = s.results[call];
  if (status != kErrorSuccess && r.status == kErrorSuccess) r.status = status;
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

namespace detail {
bool CancelHeldOnlineRequest(uint32_t overlapped) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  return std::erase_if(s.held, [&](const HeldSessionRequest& r) { return r.overlapped == overlapped; }) != 0;
}
}  // namespace detail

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

uint32_t XSessionCreate(uint32_t flags, uint32_t user, uint32_t, uint32_t, uint32_t nonce, uint32_t info,
                        uint32_t overlapped, uint32_t handle) {
  if (nonce == 0 || info == 0 || handle == 0) return kErrorInvalidParameter;
  uint32_t h = 0;
  {
    detail::LockedState l = detail::Lock();
    if (const uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
    {
      OnlineState& s = Online();
      std::lock_guard lock(s.mutex);
      const uint32_t answer = s.results[SessionCall::kCreate].answer;
      if (answer != kErrorIoPending && answer != kErrorSuccess) {
        s.session_calls.push_back({SessionCall::kCreate, 0, flags});
        return answer;
      }
    }
    h = detail::NewHandle(l.state);
    if (h == 0) return kErrorInvalidParameter;
    l.state.sessions[h] = {flags, user, {}};
  }
  // The session id: the handle beside a mark of ours; the nonce from it.
  const uint64_t id = 0x5345'5353'0000'0000ull | h;
  std::memset(rex::GuestToHost(info), 0, kSessionInfoSize);
  rex::Store<uint64_t>(info, id);
  rex::Store<uint64_t>(nonce, id * 0x9E3779B97F4A7C15ull);
  rex::Store<uint32_t>(handle, h);
  return SessionRequest(SessionCall::kCreate, h, flags, overlapped);
}

uint32_t XSessionJoinLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t, uint32_t overlapped) {
  if (count == 0 || count > kUserCount || users == 0) return kErrorInvalidParameter;
  bool valid = false;
  {
    detail::LockedState l = detail::Lock();
    auto found = l.state.sessions.find(session);
    valid = found != l.state.sessions.end();
    for (uint32_t i = 0; valid && i < count; ++i) found->second.local_members.push_back(rex::Load<uint32_t>(users + 4 * i));
  }
  return SessionRequest(SessionCall::kJoinLocal, session, 0, overlapped, valid);
}

uint32_t XSessionLeaveLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t overlapped) {
  if (count == 0 || count > kUserCount || users == 0) return kErrorInvalidParameter;
  bool valid = false;
  {
    detail::LockedState l = detail::Lock();
    auto found = l.state.sessions.find(session);
    valid = found != l.state.sessions.end();
    for (uint32_t i = 0; valid && i < count; ++i) {
      std::erase(found->second.local_members, rex::Load<uint32_t>(users + 4 * i));
    }
  }
  return SessionRequest(SessionCall::kLeaveLocal, session, 0, overlapped, valid);
}

uint32_t XSessionWriteStats(uint32_t session, uint64_t xuid, uint32_t view_count, uint32_t views,
                            uint32_t overlapped) {
  if (view_count == 0 || view_count > kMaxWriteViews || views == 0) return kErrorInvalidParameter;
  struct Row {
    uint32_t view = 0;
    int64_t rating = 0;
    std::vector<StatsColumnValue> columns;
  };
  std::vector<Row> rows;
  for (uint32_t v = 0; v < view_count; ++v) {
    const XSessionViewProperties view = *rex::GuestRef<XSessionViewProperties>(views + 12 * v);
    if (view.propertyCount > kMaxStatsColumns + 1 || (view.propertyCount != 0 && view.properties == 0)) {
      return kErrorInvalidParameter;
    }
    Row row;
    row.view = view.viewId;
    bool rated = false;
    for (uint32_t p = 0; p < view.propertyCount; ++p) {
      const XUserProperty& property = *rex::GuestRef<XUserProperty>(view.properties + 24 * p);
      StatsColumnValue value;
      value.type = property.type;
      std::memcpy(value.bytes.data(), property.value, 8);
      if (!rated && property.type == 2) {
        rated = true;
        row.rating = rex::Load<int64_t>(view.properties + 24 * p + 16);
      } else {
        row.columns.push_back(value);
      }
    }
    if (!rated || row.columns.size() > kMaxStatsColumns) return kErrorInvalidParameter;
    rows.push_back(std::move(row));
  }
  const bool valid = KnownSession(session);
  uint32_t status = kErrorSuccess;
  for (std::size_t i = 0; valid && i < rows.size() && status == kErrorSuccess; ++i) {
    bool busy = false;
    if (!StoreStatsRow(rows[i].view, xuid, rows[i].rating, rows[i].columns, &busy)) {
      status = busy ? kErrorBusy : kErrorFunctionFailed;
    }
  }
  return SessionRequest(SessionCall::kWriteStats, session, 0, overlapped, valid, status);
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
