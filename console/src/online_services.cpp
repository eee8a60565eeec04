/*
 * Answers a guest program's calls for online sessions, session search, stats writes and voice
 * engine creation out of host-side state, without a remote server. Session calls validate their
 * arguments, update the session table behind detail::Lock or the records in OnlineState, and then
 * finish in SessionRequest, which logs the call and picks an immediate answer or an overlapped
 * completion. Hosted sessions and registrants are kept in memory, and go to a store shared between
 * programs when OnlineServiceOpen() holds. Setter functions choose results in advance or hold
 * completions back, and getters return copies of what was recorded. Where both locks are needed,
 * detail::Lock is taken first and OnlineState's mutex second; neither mutex holder may re-enter a
 * function here that takes the same mutex.
 */
#include "console/online_services.h"

#include <algorithm>
#include <array>
#include <random>
#include <map>
#include <cstring>
#include <mutex>

#include "console/heap.h"
#include "console/network.h"
#include "console/random.h"
#include "console/online_service.h"
#include "console/user_services.h"
#include "user_state.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "rex/memory.h"

namespace console {
namespace {

// Rejected as a handle by SessionRequest, just as 0 is.
constexpr uint32_t kNoSession = 0xFFFFFFFF;
// The engine object: a block of guest memory that only its address stands for.
constexpr uint32_t kEngineObjectSize = 64;

// The chosen outcome of one kind of call. An answer of kErrorIoPending means "run the normal path
// and end with status"; any other answer is returned at once and status is not used.
struct CallResult {
  uint32_t answer = kErrorIoPending;
  uint32_t status = kErrorSuccess;
};
// An overlapped request that has begun but whose completion waits for CompleteHeldSessionRequests;
// status is fixed when the request is made, not when it completes.
struct HeldSessionRequest {
  uint32_t overlapped;
  uint32_t status;
};

// A hosted session as the search finds it.
struct HostedSession {
  uint64_t id = 0;
  // Links back to the session table, where the members are kept. It stays 0 for sessions read from
  // the store, whose rows carry their own member count.
  uint32_t host_handle = 0;
  uint64_t host_xuid = 0;
  uint32_t public_slots = 0, private_slots = 0;
  // A byte copy of the block written to the host's guest memory; a search hands the same bytes to
  // the searcher.
  std::array<uint8_t, kSessionInfoSize> info{};
  uint64_t serial = 0;  // creation order: the newest first
};

// Everything this code shares between threads, guarded by mutex. The mutex is not recursive, so a
// function holding it must not call another that locks it.
struct OnlineState {
  std::mutex mutex;
  // Keyed by session id. Handles are matched by scanning for host_handle.
  std::map<uint64_t, HostedSession> hosted;
  std::map<uint64_t, std::vector<uint64_t>> registrants;  // by session id, in order
  // Grows by one for each hosted session and is not rewound by ResetOnlineServices.
  uint64_t next_serial = 1;
  std::optional<SessionSearchQuery> last_search;
  std::map<uint64_t, uint32_t> write_failures;  // by user id
  uint64_t next_id = 1;
  OnlineServiceCalls calls;
  int32_t engine_result = 0;
  // A call without an entry gets a default CallResult from operator[], which is the normal path
  // ending in success.
  std::map<SessionCall, CallResult> results;
  bool hold = false;
  std::vector<HeldSessionRequest> held;
  std::vector<SessionCallRecord> session_calls;
};
// Built on first use, which the language makes thread-safe, so no static initialisation order
// matters.
OnlineState& Online() {
  static OnlineState state;
  return state;
}

// Reads count consecutive 32-bit words. The caller must bound count first, since it comes from
// guest memory.
std::vector<uint32_t> EngineModeList(uint32_t address, uint32_t count) {
  std::vector<uint32_t> modes;
  for (uint32_t i = 0; i < count; ++i) modes.push_back(rex::Load<uint32_t>(address + 4 * i));
  return modes;
}

// Takes detail::Lock itself, so call it with neither lock held.
bool KnownSession(uint32_t session) {
  detail::LockedState l = detail::Lock();
  return l.state.sessions.count(session) != 0;
}

// A request that ends with `status` unless the call's chosen answer says
// otherwise (a failure `status` replaces a chosen success).
uint32_t SessionRequest(SessionCall call, uint32_t session, uint32_t flags, uint32_t overlapped,
                        bool valid = true, uint32_t status = kErrorSuccess) {
  // The call is logged before the handle is checked, so rejected calls appear in SessionCalls()
  // too.
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.session_calls.push_back({call, session, flags});
  if (session == kNoSession || session == 0 || !valid) {
    // The extended error is set only for calls without an overlapped; with one, the caller has the
    // return value or the completion status to go by.
    if (overlapped == 0) SetLastExtendedError(kErrorInvalidHandle);
    return kErrorInvalidHandle;
  }
  CallResult r = s.results[call];
  // Example: status kErrorBusy with a default result ends in kErrorBusy, but if a failure was
  // chosen for this call, that chosen failure wins.
  if (status != kErrorSuccess && r.status == kErrorSuccess) r.status = status;
  // A chosen immediate answer returns before BeginOverlapped, so the overlapped is never started
  // and nothing will complete it later.
  if (r.answer != kErrorIoPending) {
    if (overlapped == 0) SetLastExtendedError(r.answer);
    return r.answer;
  }
  // Without an overlapped there is nothing to wait on, so the final status is returned directly,
  // even while requests are being held.
  if (overlapped == 0) {
    SetLastExtendedError(r.status);
    return r.status;
  }
  // Must come before both branches: a held request has to look pending to the guest until it is
  // completed.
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
// Returns true if the request was being held. Once its entry is gone, CompleteHeldSessionRequests
// will not complete that overlapped; this function does not touch the overlapped itself.
bool CancelHeldOnlineRequest(uint32_t overlapped) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  return std::erase_if(s.held, [&](const HeldSessionRequest& r) { return r.overlapped == overlapped; }) != 0;
}
}  // namespace detail

// Starts nothing: it counts the call for OnlineCalls() and succeeds. OnlineCleanup does the same
// for its own counter.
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

// Checks run in a fixed order: null pointers, then the recorded creation with its limits, then a
// chosen failure, then the allocation. The guest's engine pointer is written only on success.
int32_t XHVCreateEngine(uint32_t parameters, uint32_t, uint32_t engine) {
  if (parameters == 0 || engine == 0) return kXhvInvalidArgument;
  const XhvInitParams p = *rex::GuestRef<XhvInitParams>(parameters);
  VoiceEngineCreation creation;
  creation.maxRemoteTalkers = p.maxRemoteTalkers;
  creation.maxLocalTalkers = p.maxLocalTalkers;
  // Checked before the lists are read, so an oversized count cannot drive a long read of guest
  // memory. Counts of 0 pass, but the list pointers must still be non-null.
  const bool lists_ok = p.localModes != 0 && p.remoteModes != 0 && p.localModeCount <= kXhvMaxModes &&
                        p.remoteModeCount <= kXhvMaxModes;
  if (lists_ok) {
    creation.localModes = EngineModeList(p.localModes, p.localModeCount);
    creation.remoteModes = EngineModeList(p.remoteModes, p.remoteModeCount);
  }
  creation.optionsClear = std::all_of(std::begin(p.options), std::end(p.options), [](uint8_t b) { return b == 0; });
  OnlineState& s = Online();
  std::unique_lock lock(s.mutex);
  // Recorded before the limits are applied, so a refused creation is still visible in
  // OnlineCalls(), with empty mode lists if those were the problem.
  s.calls.engines.push_back(creation);
  if (!lists_ok || p.maxLocalTalkers == 0 || p.maxLocalTalkers > kXhvMaxLocalTalkers ||
      p.maxRemoteTalkers > kXhvMaxRemoteTalkers) {
    return kXhvInvalidArgument;
  }
  // Only a negative result is passed on; zero or a positive value lets the creation go ahead and
  // return 0.
  if (s.engine_result < 0) return s.engine_result;
  // The shared state is no longer needed, so the guest heap is called without the mutex held.
  lock.unlock();
  const uint32_t object = console::malloc(kEngineObjectSize);
  if (object == 0) return kXhvOutOfMemory;
  rex::Store<uint32_t>(engine, object);
  return 0;
}

// The generator changes its state on each draw, so it has its own mutex; callers may hold other
// locks.
static uint64_t RandomWord() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return generator();
}

// Three cases share this path. A host gets a random id and a filled info block; a non-host that
// passes a non-zero id in info joins that session and its info and nonce are left untouched; a
// non-host with id 0 gets a session local to this console.
uint32_t XSessionCreate(uint32_t flags, uint32_t user, uint32_t public_slots, uint32_t private_slots, uint32_t nonce,
                        uint32_t info, uint32_t overlapped, uint32_t handle) {
  if (nonce == 0 || info == 0 || handle == 0) return kErrorInvalidParameter;
  const bool host = (flags & kSessionHostFlag) != 0;
  const uint64_t given_id = rex::Load<uint64_t>(info);
  const bool joining = !host && given_id != 0;
  uint32_t h = 0;
  uint64_t host_xuid = 0;
  {
    // The sign-in check, the handle and the table entry are done under one lock, so the user
    // cannot change between the check and the reading of the XUID.
    detail::LockedState l = detail::Lock();
    if (const uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
    {
      OnlineState& s = Online();
      std::lock_guard lock(s.mutex);
      const uint32_t answer = s.results[SessionCall::kCreate].answer;
      // A chosen refusal must act before NewHandle, so that it leaves no session behind. It is
      // logged here because SessionRequest is not reached. An answer of kErrorSuccess still
      // creates the session.
      if (answer != kErrorIoPending && answer != kErrorSuccess) {
        s.session_calls.push_back({SessionCall::kCreate, 0, flags});
        return answer;
      }
    }
    h = detail::NewHandle(l.state);
    if (h == 0) return kErrorInvalidParameter;
    // The entry starts with no members; its id is filled in further down, once it is known.
    l.state.sessions[h] = detail::ConsoleSession{flags, user, {}, 0, {}, {}};
    host_xuid = l.state.users[user].xuid;
  }
  uint64_t id = given_id;
  if (!joining) {
    if (host) {
      id = RandomWord() | 1;  // never 0: a zero id names no session
    } else {
      // A session of this console alone: the handle beside a mark of ours.
      id = 0x5345'5353'0000'0000ull | h;
    }
    std::memset(rex::GuestToHost(info), 0, kSessionInfoSize);
    rex::Store<uint64_t>(info, id);
    // A host's nonce is random. For a local session it is computed from the id, so the same id
    // gives the same nonce.
    rex::Store<uint64_t>(nonce, host ? RandomWord() : id * 0x9E3779B97F4A7C15ull);
    if (host) {
      // The info block holds the id in bytes 0 to 7, the host's address from byte 8 and two random
      // words in bytes 44 to 59.
      XNetGetTitleXnAddr(info + 8);
      for (uint32_t i = 0; i < 16; i += 8) rex::Store<uint64_t>(info + 44 + i, RandomWord());
    }
  }
  {
    detail::LockedState l = detail::Lock();
    // Looked up again because the lock was released in between and the entry may be gone.
    if (auto found = l.state.sessions.find(h); found != l.state.sessions.end()) found->second.id = id;
  }
  if (host) {
    OnlineState& s = Online();
    std::lock_guard lock(s.mutex);
    HostedSession hosted;
    hosted.id = id;
    hosted.host_handle = h;
    hosted.host_xuid = host_xuid;
    hosted.public_slots = public_slots;
    hosted.private_slots = private_slots;
    // Copied after the block has been filled, so that searchers receive the finished id, address
    // and random words.
    std::memcpy(hosted.info.data(), rex::GuestToHost(info), kSessionInfoSize);
    hosted.serial = s.next_serial++;
    s.hosted[id] = hosted;
  }
  if (host && OnlineServiceOpen()) {
    // Other programs on the machine find it in the store.
    StoredSession row;
    row.id = id;
    row.host = host_xuid;
    row.publicSlots = public_slots;
    row.privateSlots = private_slots;
    std::memcpy(row.info.data(), rex::GuestToHost(info), kSessionInfoSize);
    StoreHostedSession(row);
  }
  rex::Store<uint32_t>(handle, h);
  return SessionRequest(SessionCall::kCreate, h, flags, overlapped);
}

namespace {
// A hosted session's member count follows its host's joins and leaves.
void UpdateHostedMembers(uint32_t handle) {
  uint64_t id = 0;
  {
    OnlineState& s = Online();
    std::lock_guard lock(s.mutex);
    for (const auto& [key, hosted] : s.hosted) {
      if (hosted.host_handle == handle) id = key;
    }
  }
  if (id != 0 && OnlineServiceOpen()) StoreSessionMembers(id, uint32_t(SessionHandleMembers(handle).size()));
}
}  // namespace

// Adds local users by index. An index of kUserCount or above is kept in local_members but adds no
// XUID, since it has no entry in the user table.
uint32_t XSessionJoinLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t, uint32_t overlapped) {
  if (count == 0 || count > kUserCount || users == 0) return kErrorInvalidParameter;
  bool valid = false;
  {
    detail::LockedState l = detail::Lock();
    auto found = l.state.sessions.find(session);
    valid = found != l.state.sessions.end();
    // The loop condition tests valid first, so found is dereferenced only when the session exists.
    for (uint32_t i = 0; valid && i < count; ++i) {
      const uint32_t user = rex::Load<uint32_t>(users + 4 * i);
      found->second.local_members.push_back(user);
      if (user < kUserCount) found->second.local_xuids.push_back(l.state.users[user].xuid);
    }
  }
  // Runs after the block above has released detail::Lock, which UpdateHostedMembers takes again
  // through SessionHandleMembers.
  if (valid) UpdateHostedMembers(session);
  return SessionRequest(SessionCall::kJoinLocal, session, 0, overlapped, valid);
}

// Mirrors XSessionJoinLocal. std::erase removes every matching entry and does nothing for a user
// who is not in the session, so leaving twice is no error.
uint32_t XSessionLeaveLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t overlapped) {
  if (count == 0 || count > kUserCount || users == 0) return kErrorInvalidParameter;
  bool valid = false;
  {
    detail::LockedState l = detail::Lock();
    auto found = l.state.sessions.find(session);
    valid = found != l.state.sessions.end();
    for (uint32_t i = 0; valid && i < count; ++i) {
      const uint32_t user = rex::Load<uint32_t>(users + 4 * i);
      std::erase(found->second.local_members, user);
      if (user < kUserCount) std::erase(found->second.local_xuids, l.state.users[user].xuid);
    }
  }
  if (valid) UpdateHostedMembers(session);
  return SessionRequest(SessionCall::kLeaveLocal, session, 0, overlapped, valid);
}

namespace {
// The most remote players one call names.
constexpr uint32_t kMaxRemoteUsers = 16;

// Shared body of the remote join and leave calls; call decides whether the XUIDs are put back
// after removal and under which name the request is logged.
uint32_t ChangeRemote(SessionCall call, uint32_t session, uint32_t count, uint32_t xuids, uint32_t overlapped) {
  if (count == 0 || count > kMaxRemoteUsers || xuids == 0) return kErrorInvalidParameter;
  bool valid = false;
  {
    detail::LockedState l = detail::Lock();
    auto found = l.state.sessions.find(session);
    valid = found != l.state.sessions.end();
    for (uint32_t i = 0; valid && i < count; ++i) {
      const uint64_t xuid = rex::Load<uint64_t>(xuids + 8 * i);
      std::vector<uint64_t>& members = found->second.remote_members;
      // Removing first keeps each XUID in the list at most once. Example: joining A to a list of
      // A, B leaves B, A, still two members.
      std::erase(members, xuid);
      if (call == SessionCall::kJoinRemote) members.push_back(xuid);
    }
  }
  if (valid) UpdateHostedMembers(session);
  return SessionRequest(call, session, 0, overlapped, valid);
}
}  // namespace

uint32_t XSessionJoinRemote(uint32_t session, uint32_t count, uint32_t xuids, uint32_t, uint32_t overlapped) {
  return ChangeRemote(SessionCall::kJoinRemote, session, count, xuids, overlapped);
}

uint32_t XSessionLeaveRemote(uint32_t session, uint32_t count, uint32_t xuids, uint32_t overlapped) {
  return ChangeRemote(SessionCall::kLeaveRemote, session, count, xuids, overlapped);
}

// Returns a copy, local members first and then remote ones. An unknown handle gives an empty list,
// the same as a session without members.
std::vector<uint64_t> SessionHandleMembers(uint32_t session) {
  detail::LockedState l = detail::Lock();
  auto found = l.state.sessions.find(session);
  if (found == l.state.sessions.end()) return {};
  std::vector<uint64_t> members = found->second.local_xuids;
  members.insert(members.end(), found->second.remote_members.begin(), found->second.remote_members.end());
  return members;
}

// Adds the session's local members to the registrants of its id, then writes the whole list to the
// guest buffer. The list outlives the call, so later callers with the same id see earlier
// registrants.
uint32_t SessionRequest1A(uint32_t session, uint32_t, uint64_t, uint32_t size, uint32_t results,
                          uint32_t overlapped) {
  if (size == 0) return kErrorInvalidParameter;
  if (results == 0 || rex::Load<uint32_t>(size) < kRegistrationMinSize) {
    // Tells the guest the size to allocate; the guest is expected to call again with a larger
    // buffer, and nothing has been registered yet.
    rex::Store<uint32_t>(size, kRegistrationResultsSize);
    return kErrorInsufficientBuffer;
  }
  uint64_t id = 0;
  std::vector<uint64_t> local;
  {
    detail::LockedState l = detail::Lock();
    auto found = l.state.sessions.find(session);
    if (found != l.state.sessions.end()) {
      id = found->second.id;
      local = found->second.local_xuids;
    }
  }
  // The id is 0 when the handle is unknown or has no id yet; passing false for valid turns both
  // into kErrorInvalidHandle.
  if (id == 0) return SessionRequest(SessionCall::kRegister, session, 0, overlapped, false);
  std::vector<uint64_t> registrants;
  if (OnlineServiceOpen()) {
    // Registrants of every program on the machine meet in the store.
    const std::optional<std::vector<uint64_t>> stored = StoreRegistrants(id, local);
    if (!stored) return SessionRequest(SessionCall::kRegister, session, 0, overlapped, true, kErrorFunctionFailed);
    registrants = *stored;
  } else {
    OnlineState& s = Online();
    std::lock_guard lock(s.mutex);
    std::vector<uint64_t>& list = s.registrants[id];
    for (uint64_t xuid : local) {
      // Keeps the order of first registration and lets the same player register again without a
      // second entry.
      if (std::find(list.begin(), list.end(), xuid) == list.end()) list.push_back(xuid);
    }
    registrants = list;
  }
  // Registrants of 24 bytes after the 8-byte head, then their user ids; as
  // many as the buffer holds.
  constexpr uint32_t kHead = 8, kRegistrant = 24, kUserId = 8;
  const uint32_t capacity = rex::Load<uint32_t>(size);
  // Each registrant costs 24 + 8 = 32 bytes. Example: a 136-byte buffer holds (136 - 8) / 32 = 4;
  // the records start at byte 8, the user ids at 8 + 96 = 104, and the last id ends at 136.
  const uint32_t n = std::min<uint32_t>(uint32_t(registrants.size()), (capacity - kHead) / (kRegistrant + kUserId));
  std::memset(rex::GuestToHost(results), 0, capacity);
  const uint32_t array = results + kHead;
  const uint32_t ids = array + n * kRegistrant;
  rex::Store<uint32_t>(results, n);
  rex::Store<uint32_t>(results + 4, n == 0 ? 0 : array);
  for (uint32_t i = 0; i < n; ++i) {
    rex::Store<uint64_t>(array + i * kRegistrant, registrants[i]);  // the machine: one player each here
    rex::Store<uint32_t>(array + i * kRegistrant + 12, 1);
    rex::Store<uint32_t>(array + i * kRegistrant + 16, ids + i * kUserId);
    rex::Store<uint64_t>(ids + i * kUserId, registrants[i]);
  }
  return SessionRequest(SessionCall::kRegister, session, 0, overlapped);
}

namespace {

// The host's session time (64-bit): a search lists it as a cut-off.
constexpr uint32_t kSessionTimeProperty = 0x2000002E;

struct SearchTerm {
  uint32_t id;
  uint8_t type;
  std::array<uint8_t, 8> value;
};

// Whether the host's current values equal every term.
bool HostMatches(uint64_t host, const std::vector<std::pair<uint32_t, uint32_t>>& contexts,
                 const std::vector<SearchTerm>& properties) {
  for (const auto& [id, value] : contexts) {
    if (StoredUserContext(host, id) != value) return false;
  }
  for (const SearchTerm& p : properties) {
    const std::optional<std::vector<uint8_t>> stored = StoredUserProperty(host, p.id);
    // The top four bits of a property id give its type, and type 2 is eight bytes wide. Example:
    // 0x2000002E >> 28 is 2, so all eight bytes are compared; other types use the first four.
    const std::size_t width = (p.id >> 28) == 2 ? 8 : 4;
    if (!stored || stored->size() != width) return false;
    if (p.id == kSessionTimeProperty) {
      // A cut-off: the host's session time must not be older.
      const auto be64 = [](const uint8_t* b) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | b[i];
        return int64_t(v);
      };
      if (be64(stored->data()) < be64(p.value.data())) return false;
    } else if (std::memcmp(stored->data(), p.value.data(), width) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Validates, records the query, gathers candidates from memory or the store, filters them, and
// writes records followed by their term lists. The records are complete in guest memory before the
// request is reported as pending or done.
uint32_t XSessionSearch(uint32_t procedure, uint32_t user, uint32_t count, uint16_t property_count,
                        uint16_t context_count, uint32_t properties, uint32_t contexts, uint32_t size,
                        uint32_t results, uint32_t overlapped) {
  constexpr uint32_t kMaxResults = 64, kMaxTerms = 16, kHead = 8;
  if (size == 0 || count == 0 || count > kMaxResults || procedure > 1 || property_count > kMaxTerms ||
      context_count > kMaxTerms || (property_count != 0 && properties == 0) || (context_count != 0 && contexts == 0)) {
    return kErrorInvalidParameter;
  }
  // Sized for count results, not for the number found, so the guest can be told the size before
  // any search is done.
  const uint32_t needed = kHead + kSearchResultSize * count;
  if (results == 0 || rex::Load<uint32_t>(size) < needed) {
    rex::Store<uint32_t>(size, needed);
    return kErrorInsufficientBuffer;
  }
  std::vector<std::pair<uint32_t, uint32_t>> wanted_contexts;
  for (uint32_t i = 0; i < context_count; ++i) {
    wanted_contexts.emplace_back(rex::Load<uint32_t>(contexts + 8 * i), rex::Load<uint32_t>(contexts + 8 * i + 4));
  }
  std::vector<SearchTerm> wanted_properties;
  for (uint32_t i = 0; i < property_count; ++i) {
    const XUserProperty& p = *rex::GuestRef<XUserProperty>(properties + 24 * i);
    SearchTerm term{p.id, p.type, {}};
    std::memcpy(term.value.data(), p.value, 8);
    wanted_properties.push_back(term);
  }
  std::vector<HostedSession> candidates;
  {
    OnlineState& s = Online();
    std::lock_guard lock(s.mutex);
    SessionSearchQuery query{procedure, count, wanted_contexts, {}};
    for (const SearchTerm& t : wanted_properties) query.properties.push_back({t.id, t.type, t.value});
    // Recorded ahead of the sign-in check, so LastSessionSearch() also shows a search refused for
    // that reason, but not one with malformed arguments.
    s.last_search = std::move(query);
    for (const auto& [id, hosted] : s.hosted) candidates.push_back(hosted);
  }
  uint64_t searcher = 0;
  {
    detail::LockedState l = detail::Lock();
    if (const uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
    searcher = l.state.users[user].xuid;
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const HostedSession& a, const HostedSession& b) { return a.serial > b.serial; });
  std::vector<uint32_t> members;
  // members runs parallel to candidates, so it is filled after the sort. SessionHandleMembers
  // takes detail::Lock, which is why the candidates were copied out and both locks released first.
  for (const HostedSession& h : candidates) members.push_back(uint32_t(SessionHandleMembers(h.host_handle).size()));
  if (OnlineServiceOpen()) {
    // The store's sessions: every program's, newest first.
    const std::optional<std::vector<StoredSession>> stored = StoredHostedSessions();
    if (!stored) return SessionRequest(SessionCall::kSearch, 0xFFFFFFFE, procedure, overlapped, true, kErrorFunctionFailed);
    // The store replaces the in-memory candidates rather than adding to them; otherwise this
    // program's own sessions could be listed twice.
    candidates.clear();
    members.clear();
    for (const StoredSession& row : *stored) {
      HostedSession h;
      h.id = row.id;
      h.host_xuid = row.host;
      h.public_slots = row.publicSlots;
      h.private_slots = row.privateSlots;
      std::copy(row.info.begin(), row.info.end(), h.info.begin());
      h.serial = uint64_t(row.serial);
      candidates.push_back(h);
      members.push_back(row.members);
    }
  }
  struct Found {
    HostedSession session;
    uint32_t filled;
  };
  std::vector<Found> found;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const HostedSession& h = candidates[k];
    if (found.size() == count) break;
    // A searcher is not offered sessions they host themselves.
    if (h.host_xuid == searcher) continue;
    const uint32_t filled = members[k];
    if (filled >= uint64_t(h.public_slots) + h.private_slots) continue;  // full (the sum taken without wrapping)
    if (!HostMatches(h.host_xuid, wanted_contexts, wanted_properties)) continue;
    found.push_back({h, filled});
  }
  std::memset(rex::GuestToHost(results), 0, needed);
  const uint32_t array = results + kHead;
  rex::Store<uint32_t>(results, uint32_t(found.size()));
  rex::Store<uint32_t>(results + 4, array);
  // Each result's lists lie after the records, in its own share of the
  // buffer (kSearchResultSize - kSearchRecordSize bytes).
  const uint32_t lists = array + kSearchRecordSize * count;
  for (uint32_t i = 0; i < found.size(); ++i) {
    const Found& f = found[i];
    const uint32_t r = array + kSearchRecordSize * i;
    std::memcpy(rex::GuestToHost(r), f.session.info.data(), kSessionInfoSize);
    // Members are counted against private slots first. Example: 5 members with 2 private and 8
    // public slots fill 2 private and 3 public, leaving 0 private and 5 public open.
    const uint32_t filled_private = std::min(f.filled, f.session.private_slots);
    const uint32_t filled_public = std::min(f.filled - filled_private, f.session.public_slots);
    rex::Store<uint32_t>(r + 60, f.session.public_slots - filled_public);
    rex::Store<uint32_t>(r + 64, f.session.private_slots - filled_private);
    rex::Store<uint32_t>(r + 68, filled_public);
    rex::Store<uint32_t>(r + 72, filled_private);
    // Properties take 24 bytes each and contexts 8, so 16 of both need 512 bytes; each result's
    // share must be at least that large if the term limit is kept.
    const uint32_t own = lists + (kSearchResultSize - kSearchRecordSize) * i;
    const uint32_t property_list = own;
    const uint32_t context_list = own + 24 * property_count;
    for (uint32_t p = 0; p < property_count; ++p) {
      const SearchTerm& t = wanted_properties[p];
      // The searcher's own terms are echoed back. For the session time this is the requested
      // cut-off, not the host's actual value.
      rex::Store<uint32_t>(property_list + 24 * p, t.id);
      rex::Store<uint8_t>(property_list + 24 * p + 8, t.type);
      std::memcpy(rex::GuestToHost(property_list + 24 * p + 16), t.value.data(), 8);
    }
    for (uint32_t c = 0; c < context_count; ++c) {
      rex::Store<uint32_t>(context_list + 8 * c, wanted_contexts[c].first);
      rex::Store<uint32_t>(context_list + 8 * c + 4, wanted_contexts[c].second);
    }
    rex::Store<uint32_t>(r + 76, property_count);
    rex::Store<uint32_t>(r + 80, context_count);
    rex::Store<uint32_t>(r + 84, property_count == 0 ? 0 : property_list);
    rex::Store<uint32_t>(r + 88, context_count == 0 ? 0 : context_list);
  }
  // The search has no session handle; 0xFFFFFFFE is neither 0 nor kNoSession, so it passes the
  // handle check. The procedure is logged in the flags field.
  return SessionRequest(SessionCall::kSearch, 0xFFFFFFFE, procedure, overlapped);
}

// Parses all views into rows before storing any, so a malformed later view leaves the earlier ones
// unwritten.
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
    // One property more than the column limit is allowed because one of them may become the
    // rating.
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
      // The first type 2 property is the view's rating; later ones of that type are ordinary
      // columns. Example: types 1, 2, 2 give a rating from the second property and two columns.
      if (!rated && property.type == 2) {
        rated = true;
        row.rating = rex::Load<int64_t>(view.properties + 24 * p + 16);
      } else {
        row.columns.push_back(value);
      }
    }
    // The skill view is rated by the service itself: its values are kept as
    // they are, with a rating of 0.
    if ((!rated && row.view != kSkillViewId) || row.columns.size() > kMaxStatsColumns) return kErrorInvalidParameter;
    rows.push_back(std::move(row));
  }
  const bool valid = KnownSession(session);
  uint32_t status = kErrorSuccess;
  {
    OnlineState& s = Online();
    std::lock_guard lock(s.mutex);
    // A failure chosen for this user is returned before any row is stored and without starting the
    // overlapped. It is logged here since SessionRequest is skipped, and it applies even if the
    // session is unknown.
    if (auto failure = s.write_failures.find(xuid); failure != s.write_failures.end()) {
      s.session_calls.push_back({SessionCall::kWriteStats, session, 0});
      return failure->second;
    }
  }
  // Stops at the first row that fails; rows stored before it stay stored. An unknown session
  // stores nothing and is refused by SessionRequest.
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

// Withdraws a hosted session from searches along with its in-memory registrants. A handle that
// hosts nothing finds no match, and the call is simply logged and answered.
uint32_t XSessionDelete(uint32_t session, uint32_t overlapped) {
  uint64_t deleted = 0;
  {
    OnlineState& s = Online();
    std::lock_guard lock(s.mutex);
    for (auto it = s.hosted.begin(); it != s.hosted.end(); ++it) {
      if (it->second.host_handle == session) {
        // The key must be read before s.hosted.erase(it), which invalidates the iterator; the
        // break then avoids advancing it.
        s.registrants.erase(it->first);
        deleted = it->first;
        s.hosted.erase(it);
        break;
      }
    }
  }
  // Done after the mutex is released, like the other store calls here.
  if (deleted != 0 && OnlineServiceOpen()) RemoveHostedSession(deleted);
  return SessionRequest(SessionCall::kDelete, session, 0, overlapped);
}

// Empty until a well-formed search has been made, and again after ResetOnlineServices.
std::optional<SessionSearchQuery> LastSessionSearch() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  return s.last_search;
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

// Stays in force for every later call of this kind until it is replaced or reset. To make an
// overlapped request fail on completion, pass kErrorIoPending as the answer and the failure as
// status.
void SetSessionCallResult(SessionCall call, uint32_t answer, uint32_t status) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.results[call] = {answer, status};
}

void FailStatsWritesFor(uint64_t xuid, uint32_t answer) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.write_failures[xuid] = answer;
}

// Affects requests made from now on. Turning it off does not complete those already held;
// CompleteHeldSessionRequests does that.
void HoldSessionRequests(bool hold) {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.hold = hold;
}

// Completes in the order the requests were made and returns how many there were. The hold setting
// is unchanged, so new requests may be held again. CompleteOverlapped runs under the mutex and so
// must not call back into functions here that lock it.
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

// Returns chosen results, logs and hosted sessions to their initial state. Held requests are
// dropped without being completed, and neither the session table behind detail::Lock nor the
// shared store is touched.
void ResetOnlineServices() {
  OnlineState& s = Online();
  std::lock_guard lock(s.mutex);
  s.calls = {};
  s.engine_result = 0;
  s.results.clear();
  s.hold = false;
  s.held.clear();
  s.session_calls.clear();
  s.hosted.clear();
  s.registrants.clear();
  s.last_search.reset();
  s.write_failures.clear();
}

}  // namespace console
