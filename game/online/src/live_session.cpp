/*
 * Runs one online session through its life by asynchronous console requests: create, join and
 * start; read then write statistics; end, leave and delete. The step routines issue a request on
 * the record's single overlapped, so one request runs at a time, and hand the outcome to
 * DispatchLiveSessionCommand as a state. UpdateLiveSession has to be called repeatedly, since it
 * alone notices that a pending request has ended and dispatches the follow-up state. While `chain`
 * is set, the dispatcher starts the next step itself, so BeginCreateSession and BeginEndSession
 * each set off a whole sequence. A statistics read that succeeds leads to the write whatever
 * `chain` holds.
 */
#include "game/online/live_session.h"

#include <algorithm>
#include <cstring>

#include "console/crt.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/online_stats.h"
#include "console/status.h"
#include "console/user_services.h"
#include "console/xconfig.h"
#include "console/xuser.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

constexpr uint32_t kSessionOverlapped = offsetof(LiveSession, overlapped);

// States come in threes: pending, then failed (+1), then done (+2). Counting from
// kSessionCreateFailed, +3 is the next step's failure (3 % 3 = 0), while +1 is kSessionCreated and
// gives false. A new step has to keep this spacing, because Finish and UpdateLiveSession calculate
// with it too.
bool IsFailedState(int32_t state) {
  return state >= kSessionCreateFailed && state <= kSessionDeleteFailed && (state - kSessionCreateFailed) % 3 == 0;
}

void ZeroOverlapped(LiveSession& s) { std::memset(&s.overlapped, 0, sizeof(s.overlapped)); }

// Zeroing pointer and size makes a second call harmless and tells StoredLiveSessionRating that
// there are no results.
void FreeReadResults(LiveSession& s) {
  if (s.readResults != 0) console::OperatorDelete(s.readResults);
  s.readResults = 0;
  s.readResultsSize = 0;
}

// A request still in flight stops writing its record before the record or
// the buffer is reused.
void CancelPending(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  if (s.pending != 0 && s.overlapped.status == console::kErrorIoPending) {
    console::XCancelOverlapped(session + kSessionOverlapped);
  }
}

// The fields both clears empty.
void ClearFields(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  s.state = 0;
  s.pending = 0;
  s.lastResult = 0;
  ZeroOverlapped(s);
  std::memset(s.sessionInfo, 0, sizeof(s.sessionInfo));
  std::memset(&s.readSpec, 0, sizeof(s.readSpec));
  std::memset(&s.params, 0, sizeof(s.params));
  std::memset(&s.view, 0, sizeof(s.view));
  std::memset(s.properties, 0, sizeof(s.properties));
  FreeReadResults(s);
  s.nonce = 0;
  s.userId = 0;
  s.chain = 0;
  s.userIndex = -1;
}

void CloseSessionHandle(LiveSession& s) {
  if (s.handle != kNoSessionHandle) {
    console::CloseHandle(s.handle);
    s.handle = kNoSessionHandle;
  }
}

// The common end of a step: 0 done, 997 pending, else failed.
uint32_t Finish(uint32_t session, uint32_t result, int32_t pending_state) {
  // The return value speaks for this request only: on immediate success the dispatch may already
  // run the next chained step, whose failure shows in the state and not here.
  LiveSession& s = LiveSessionAt(session);
  s.lastResult = result;
  if (result == console::kErrorSuccess) {
    DispatchLiveSessionCommand(session, pending_state + 2);
    return 1;
  }
  if (result == console::kErrorIoPending) {
    s.pending = 1;
    DispatchLiveSessionCommand(session, pending_state);
    return 1;
  }
  DispatchLiveSessionCommand(session, pending_state + 1);
  return 0;
}

uint32_t FailPrecondition(uint32_t session, int32_t failed_state) {
  LiveSessionAt(session).lastResult = kSessionGeneralFailure;
  DispatchLiveSessionCommand(session, failed_state);
  return 0;
}

// Writes the value high byte first: eight bytes for type 2, otherwise the low 32 bits in the first
// four bytes. A type 1 value of 274500 (0x00043044) becomes 00 04 30 44. The last four bytes are
// then left as they were, so the caller clears the array beforehand.
void SetProperty(console::XUserProperty& p, uint32_t id, uint8_t type, uint64_t value) {
  p.id = id;
  p.type = type;
  if (type == 2) {
    for (int i = 0; i < 8; ++i) p.value[i] = uint8_t(value >> (56 - 8 * i));
  } else {
    for (int i = 0; i < 4; ++i) p.value[i] = uint8_t(uint32_t(value) >> (24 - 8 * i));
  }
}

}  // namespace

void ConstructLiveSession(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  // Both fields are set before the clear, which would otherwise close and free whatever values the
  // raw record held.
  s.handle = kNoSessionHandle;
  s.readResults = 0;
  ClearLiveSession(session);
}

void ResetStatsWriteParams(uint32_t params) {
  std::memset(GuestToHost(params), 0, kStatsWriteParamsSize);
  GuestRef<StatsWriteParams>(params)->viewId = -1;
}

void ClearLiveSession(uint32_t session) {
  // Has to come before ClearFields, which zeroes the pending flag and the overlapped status that
  // decide whether there is a request to cancel.
  CancelPending(session);
  ClearFields(session);
  LiveSession& s = LiveSessionAt(session);
  CloseSessionHandle(s);
  s.statsWriteIssued = 0;
}

// Unlike ClearLiveSession this keeps statsWriteIssued, so IsStatsWriteIssued still answers for the
// last submission after the session is deleted.
void CloseLiveSession(uint32_t session) {
  CancelPending(session);
  CloseSessionHandle(LiveSessionAt(session));
  ClearFields(session);
}

uint32_t BeginCreateSession(uint32_t session) {
  LiveSessionAt(session).chain = 1;
  return CreateLiveSessionStep(session);
}

uint32_t SubmitLiveSessionStats(uint32_t session, uint32_t params) {
  LiveSession& s = LiveSessionAt(session);
  s.statsWriteIssued = 0;
  // The parameters are copied because the write happens only when the read has completed, in a
  // later UpdateLiveSession call; the caller's record is not needed after this returns.
  std::memmove(&s.params, GuestToHost(params), kStatsWriteParamsSize);
  return ReadLiveSessionStatsStep(session, uint32_t(int32_t(s.params.viewId)));
}

// With no session open this answers 1 without changing the state, so a caller waiting for
// kSessionDeleted would not see it come.
uint32_t BeginEndSession(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  if (s.handle == kNoSessionHandle) return 1;
  s.chain = 1;
  return EndLiveSessionStep(session);
}

void UpdateLiveSession(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  if (s.pending != 1 || s.overlapped.status == console::kErrorIoPending) return;
  const uint32_t error = console::XGetOverlappedExtendedError(session + kSessionOverlapped);
  // Only an error with the top bit set counts as a failure; other values are recorded as 0.
  const bool failed = int32_t(error) < 0;
  s.lastResult = failed ? error : 0;
  // Cleared before the dispatch, because a chained step may issue a new request there and set the
  // flag again.
  s.pending = 0;
  const int32_t state = s.state;
  int32_t next = 0;
  // A pending state moves up by 1 on failure or 2 on success: kSessionCreatePending + 3 passes the
  // test (3 % 3 = 0) and ends at +4 or +5. A state that is not a pending one leads to 0.
  if (state >= kSessionCreatePending && state <= kSessionDeletePending && (state - kSessionCreatePending) % 3 == 0) {
    next = state + (failed ? 1 : 2);
  }
  if (next == kSessionWritten) {
    if (auto* log = CoreLogger()) log->info("[online] statistics written: view {}", uint32_t(s.view.viewId));
  }
  DispatchLiveSessionCommand(session, next);
}

uint32_t IsLiveSessionFailed(uint32_t session) { return IsFailedState(LiveSessionAt(session).state) ? 1 : 0; }

uint32_t IsStatsWriteIssued(uint32_t session) { return LiveSessionAt(session).statsWriteIssued; }

void DispatchLiveSessionCommand(uint32_t session, int32_t state) {
  LiveSession& s = LiveSessionAt(session);
  const uint32_t remembered = s.lastResult;
  s.state = state;
  switch (state) {
    case kSessionCreated:
      if (s.chain != 0) JoinLiveSessionStep(session);
      break;
    case kSessionJoined:
      if (s.chain != 0) StartLiveSessionStep(session);
      break;
    case kSessionStarted:
      s.chain = 0;
      break;
    case kSessionReadFailed:
      StampStatsViewTime(kGlobalStatsView);
      break;
    case kSessionRead:
      // The session's own read counts towards the spacing of leaderboard requests, so the global
      // view's next start waits after it, whether the read worked or not.
      StampStatsViewTime(kGlobalStatsView);
      WriteLiveSessionStatsStep(session, session + offsetof(LiveSession, params));
      break;
    case kSessionWriteFailed:
      s.statsWriteIssued = 0;
      break;
    // Teardown goes on after a failed end or leave, so that the handle still reaches the delete
    // step.
    case kSessionEndFailed:
    case kSessionEnded:
      if (s.chain != 0) LeaveLiveSessionStep(session);
      break;
    case kSessionLeaveFailed:
    case kSessionLeft:
      if (s.chain != 0) DeleteLiveSessionStep(session);
      break;
    case kSessionDeleteFailed:
    case kSessionDeleted:
      // Closing clears the whole record, including the state and result just reached; both are put
      // back so that the caller can still read how the deletion ended.
      CloseLiveSession(session);
      s.state = state;
      s.lastResult = remembered;
      break;
    default:
      break;
  }
  // Tests s.state and not the argument, since a nested step may have moved on. After
  // kSessionEndFailed the leave may already be pending, and the chain has to survive for the
  // delete to follow.
  if (IsFailedState(s.state)) s.chain = 0;
}

uint32_t AnyUserSignedInToLive() {
  for (uint32_t user = 0; user < 4; ++user) {
    if (console::XUserGetSigninState(user) == console::kSignedInOnline) return 1;
  }
  return 0;
}

uint32_t CreateLiveSessionStep(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  // The active user is picked once here and kept in the record, so join and leave act for the same
  // user even if the active one changes.
  s.userIndex = QueryActiveUserSignin(0);
  if (s.userIndex < 0) return FailPrecondition(session, kSessionCreateFailed);
  console::XUserSetContext(uint32_t(int32_t(s.userIndex)), kGameTypeContext, 1);
  ZeroOverlapped(s);
  const uint32_t result = console::XSessionCreate(
      console::kSessionUsesStats, uint32_t(int32_t(s.userIndex)), 8, 8, session + offsetof(LiveSession, nonce),
      session + offsetof(LiveSession, sessionInfo), session + kSessionOverlapped, session + offsetof(LiveSession, handle));
  return Finish(session, result, kSessionCreatePending);
}

uint32_t JoinLiveSessionStep(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  if (s.userIndex < 0) return FailPrecondition(session, kSessionJoinFailed);
  // The later statistics read and write identify the user by this id, so they depend on the join
  // step having run.
  console::XUserGetXUID(uint32_t(int32_t(s.userIndex)), session + offsetof(LiveSession, userId));
  GuestStackFrame frame;
  const uint32_t users = frame.Allocate(8);
  Store<int32_t>(users, s.userIndex);
  Store<uint32_t>(users + 4, 1);  // the private-slot flag
  ZeroOverlapped(s);
  return Finish(session, console::XSessionJoinLocal(s.handle, 1, users, users + 4, session + kSessionOverlapped),
                kSessionJoinPending);
}

uint32_t StartLiveSessionStep(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  if (s.handle == kNoSessionHandle) return FailPrecondition(session, kSessionStartFailed);
  ZeroOverlapped(s);
  return Finish(session, console::XSessionStart(s.handle, 0, session + kSessionOverlapped), kSessionStartPending);
}

uint32_t ReadLiveSessionStatsStep(uint32_t session, uint32_t view_id) {
  LiveSession& s = LiveSessionAt(session);
  std::memset(&s.readSpec, 0, sizeof(s.readSpec));
  s.readSpec.viewId = view_id;
  GuestStackFrame frame;
  const uint32_t size = frame.Allocate(4);
  Store<uint32_t>(size, 0);
  const uint32_t spec = session + offsetof(LiveSession, readSpec);
  const uint32_t user = session + offsetof(LiveSession, userId);
  // The first call passes no buffer and only asks for the size. The insufficient-buffer error is
  // its expected answer; any other result, success included, ends the read as failed, and no write
  // follows.
  s.lastResult = console::XUserReadStats(0, 1, user, 1, spec, size, 0, 0);
  if (s.lastResult != console::kErrorInsufficientBuffer) {
    DispatchLiveSessionCommand(session, kSessionReadFailed);
    return 0;
  }
  FreeReadResults(s);
  const uint32_t bytes = Load<uint32_t>(size);
  const uint32_t buffer = console::OperatorNew(bytes);
  if (buffer == 0) {
    s.lastResult = console::kErrorNotEnoughMemory;
    DispatchLiveSessionCommand(session, kSessionReadFailed);
    return 0;
  }
  std::memset(GuestToHost(buffer), 0, bytes);
  s.readResults = buffer;
  s.readResultsSize = bytes;
  ZeroOverlapped(s);
  s.lastResult = console::XUserReadStats(0, 1, user, 1, spec, size, buffer, session + kSessionOverlapped);
  // Only a pending request counts as started here; an immediate success is also dispatched as a
  // failure.
  if (s.lastResult == console::kErrorIoPending) {
    s.pending = 1;
    DispatchLiveSessionCommand(session, kSessionReadPending);
    return 1;
  }
  DispatchLiveSessionCommand(session, kSessionReadFailed);
  return 0;
}

int64_t StoredLiveSessionRating(uint32_t session) {
  const LiveSession& s = LiveSessionAt(session);
  const uint32_t begin = s.readResults, size = s.readResultsSize;
  // Checks that a span lies inside the results buffer. Testing `length <= size` first keeps `size
  // - length` from wrapping: with 100 bytes, a 48-byte row may begin at offset 52 at most.
  auto holds = [&](uint32_t at, uint32_t length) {
    return begin != 0 && at >= begin && length <= size && at - begin <= size - length;
  };
  if (!holds(begin, 8)) return 0;
  const uint32_t view = Load<uint32_t>(begin + 4);
  if (!holds(view, 16)) return 0;
  const uint32_t rows = Load<uint32_t>(view + 8), first = Load<uint32_t>(view + 12);
  // Looks for the user's own row; 0 means no stored rating, as does a row that reaches outside the
  // buffer.
  for (uint32_t i = 0; i < rows; ++i) {
    const uint32_t row = first + 48 * i;
    if (!holds(row, 48)) return 0;
    if (Load<uint64_t>(row) == s.userId) return int64_t(Load<uint64_t>(row + 16));
  }
  return 0;
}

uint32_t WriteLiveSessionStatsStep(uint32_t session, uint32_t params) {
  LiveSession& s = LiveSessionAt(session);
  if (s.handle == kNoSessionHandle) return FailPrecondition(session, kSessionWriteFailed);
  const StatsWriteParams& p = *GuestRef<StatsWriteParams>(params);
  const int32_t total = int32_t(uint32_t(p.time1) + uint32_t(p.time2) + uint32_t(p.time3));
  // The rating is the negated total, so a shorter time gives a higher one. Times of 90000, 93000
  // and 91500 total 274500 and rate -274500.
  const int64_t rating = -int64_t(total);
  const int64_t stored = StoredLiveSessionRating(session);
  // A slower result is not sent: -274500 against a stored -270000 goes straight to kSessionWritten
  // with statsWriteIssued still 0. An equal rating is written again.
  if (stored != 0 && rating < stored) {
    s.lastResult = 0;
    DispatchLiveSessionCommand(session, kSessionWritten);
    return 1;
  }
  s.view.viewId = uint32_t(int32_t(p.viewId));
  // Has to match the number of entries filled in below.
  s.view.propertyCount = 10;
  s.view.properties = session + offsetof(LiveSession, properties);
  std::memset(s.properties, 0, sizeof(s.properties));
  SetProperty(s.properties[0], 0x2000000E, 2, uint64_t(rating));
  SetProperty(s.properties[1], 0x1000000F, 1, uint32_t(total));
  SetProperty(s.properties[2], 0x10000005, 1, uint32_t(int32_t(p.time1)));
  SetProperty(s.properties[3], 0x10000006, 1, uint32_t(int32_t(p.time2)));
  SetProperty(s.properties[4], 0x10000007, 1, uint32_t(int32_t(p.time3)));
  SetProperty(s.properties[5], 0x1000000B, 1, p.detail1);
  SetProperty(s.properties[6], 0x1000000C, 1, p.detail2);
  // Two flags share the word with a 30-bit number: flag31 = 1, flag30 = 0 and detail3 = 5 give
  // 0x80000005. The mask keeps a large detail3 out of the flag bits.
  SetProperty(s.properties[7], 0x1000000D, 1,
              uint32_t(p.flag31) << 31 | uint32_t(p.flag30) << 30 | (uint32_t(p.detail3) & 0x3FFFFFFF));
  SetProperty(s.properties[8], 4, 0, p.region);
  SetProperty(s.properties[9], 2, 0, p.context2);
  ZeroOverlapped(s);
  s.lastResult = console::XSessionWriteStats(s.handle, s.userId, 1, session + offsetof(LiveSession, view),
                                             session + kSessionOverlapped);
  if (s.lastResult == console::kErrorIoPending) {
    s.statsWriteIssued = 1;
    s.pending = 1;
    DispatchLiveSessionCommand(session, kSessionWritePending);
    return 1;
  }
  DispatchLiveSessionCommand(session, kSessionWriteFailed);
  return 0;
}

uint32_t EndLiveSessionStep(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  FreeReadResults(s);
  // With nobody signed in online, or the connection already reported invalid, the end and leave
  // requests are skipped; under a chain the dispatch goes directly to the delete.
  if (AnyUserSignedInToLive() == 0 || s.lastResult == kInvalidConnection) {
    s.lastResult = 0;
    DispatchLiveSessionCommand(session, kSessionLeft);
    return 1;
  }
  if (s.handle == kNoSessionHandle) return FailPrecondition(session, kSessionEndFailed);
  ZeroOverlapped(s);
  return Finish(session, console::XSessionEnd(s.handle, session + kSessionOverlapped), kSessionEndPending);
}

uint32_t LeaveLiveSessionStep(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  if (s.handle == kNoSessionHandle) return FailPrecondition(session, kSessionLeaveFailed);
  GuestStackFrame frame;
  const uint32_t users = frame.Allocate(4);
  Store<int32_t>(users, s.userIndex);
  ZeroOverlapped(s);
  return Finish(session, console::XSessionLeaveLocal(s.handle, 1, users, session + kSessionOverlapped),
                kSessionLeavePending);
}

uint32_t DeleteLiveSessionStep(uint32_t session) {
  LiveSession& s = LiveSessionAt(session);
  // No handle still counts as deleted, so the record gets cleared, although the return value is 0.
  if (s.handle == kNoSessionHandle) {
    s.lastResult = 0;
    DispatchLiveSessionCommand(session, kSessionDeleted);
    return 0;
  }
  ZeroOverlapped(s);
  return Finish(session, console::XSessionDelete(s.handle, session + kSessionOverlapped), kSessionDeletePending);
}

void LiveSessionInitialiser() {
  ConstructLiveSession(kGlobalLiveSession);
  console::atexit(rex::HostRoutineAddress<&LiveSessionExitRoutine>());
}

void LiveSessionExitRoutine() { CloseLiveSession(kGlobalLiveSession); }

void StatsWriteParamsInitialiser() {
  ResetStatsWriteParams(kGlobalStatsWriteParams);
  console::atexit(rex::HostRoutineAddress<&StatsWriteParamsExitRoutine>());
}

// The record holds nothing to release.
void StatsWriteParamsExitRoutine() {}

// The console's region code itself, not the 0 to 27 index that RegionCodeToIndex gives.
int32_t OnlineCodeWord() { return int32_t(console::XGetGameRegion()); }

}  // namespace game
