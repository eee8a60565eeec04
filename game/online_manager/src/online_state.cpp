// The online state machine: the online state (whether a session runs and how
// it ends) and the session sub-state the host drives, stepped once a frame.
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/session_handlers.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "manager_records.h"

namespace game {

namespace {

// Online states.
constexpr int32_t kOffline = 0;
// The one state in which UpdateOnlineState watches the transport for a failure or an end of the
// session.
constexpr int32_t kInSession = 1;
// An ending is a run of states: start, wait, closed, failed. A uses 2 to 5, B 6 to 9, C 10 to 13
// and D 14 to 17. E has only 18 and 19 of its own and finishes in C's 12 or 13.
constexpr int32_t kEndingAStart = 2;
constexpr int32_t kEndingAWait = 3;
constexpr int32_t kEndingBStart = 6;
constexpr int32_t kEndingCStart = 10;
constexpr int32_t kEndingDStart = 14;
constexpr int32_t kEndingEStart = 18;

// The transport's failure word and end codes that end a session.
constexpr uint32_t kTransportFailed = 1;
constexpr uint32_t kOutcomeHostEnded = 1;
constexpr uint32_t kOutcomeLocalLeft = 2;

// Results of the session close poll.
constexpr int32_t kCloseRunning = 1;
constexpr int32_t kClosed = 2;
constexpr int32_t kCloseTimedOut = 3;
// Counted in waitFrames, which the ranked leave delay below uses as well, so each use has to start
// from 0.
constexpr int32_t kCloseTimeoutPolls = 900;
// Frames a ranked host waits after the session ended before it leaves.
constexpr int32_t kRankedLeaveFrames = 180;

constexpr int32_t kGameRanked = 0;
constexpr int32_t kGameStandard = 1;

// The highest role index a peer record may link a player to: the last remote slot.
constexpr int32_t kHighestRoleIndex = kRemotePlayerRecords - 1;

// MirrorPeers runs on every update, so without this a bad role index would fill the log.
OnceFlag g_role_index_logged;

// The console is given this address for a request that may finish later, so the manager has to
// stay in place while one is pending.
uint32_t RequestAddress(uint32_t manager) { return manager + offsetof(OnlineManagerBase, request); }

// One row says what to call in a given state and which state follows from the result.
struct EndingRow {
  int32_t state;
  bool start;       // E (EndOnlineSession), else P (PollSessionClose)
  int32_t running;  // the state on result 1
  int32_t ended;    // on result 2
  int32_t failed;   // on any other result
};
// A start row leads to its wait row, and both end alike. From state 10, EndOnlineSession returning
// 1 gives 11; from 11, a poll returning 2 gives 12 and any result other than 1 or 2 gives 13.
constexpr EndingRow kEndings[] = {
    {2, true, 3, 4, 5},      {3, false, 3, 4, 5},     {6, true, 7, 8, 9},      {7, false, 7, 8, 9},
    {10, true, 11, 12, 13},  {11, false, 11, 12, 13}, {14, true, 15, 16, 17},  {15, false, 15, 16, 17},
    {18, true, 19, 12, 13},  {19, false, 19, 12, 13},
};

// These states are seen for one update only: the next UpdateOnlineState finds them here and goes
// back to offline.
bool ResultState(int32_t state) {
  switch (state) {
    case 0: case 4: case 5: case 8: case 9: case 12: case 13: case 16: case 17: return true;
    default: return false;
  }
}

// The remote records from the peer table: states, flags, roles and regions;
// a racing player whose peer went back to state 1 dropped out of the race.
void MirrorPeers(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  const uint32_t table = PeerTableOf(m.base.transport);
  PlayerRecord& local = m.base.localPlayer;
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
    // Record 0 of the peer table is this console, so remote slot i is found at i + 1.
    const PeerRecord& p = *GuestRef<PeerRecord>(PeerRecordAt(table, i + 1));
    PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(manager, i));
    const uint8_t code = p.descriptor.state;
    // The test needs the state from the previous update, so it has to come before r.state is
    // overwritten below. That also limits the event to one for each drop-out.
    if (code == 1 && m.base.subState == 5 && r.state == kPlayerStateRacing) {
      GuestStackFrame frame;
      const uint32_t event = frame.Allocate(sizeof(OnlineEvent));
      OnlineEvent& e = *GuestRef<OnlineEvent>(event);
      e.code = kOnlineEventDroppedOut;
      CopyPeerName(e.name, p.name);
      PushOnlineEvent(manager + offsetof(OnlineManagerBase, events), event);
      // A local player without a car is linked to a driver by role index. If that driver dropped
      // out, the mark goes on the local record; otherwise it goes on the remote player's own.
      if (local.role == kPlayerRoleWithoutCar && local.roleIndex == i) {
        local.slot = kStampGone;
      } else {
        r.slot = kStampGone;
      }
    }
    r.state = PlayerStateOfPeerCode(code);
    const uint8_t flags = p.descriptor.flags;
    r.flagA = (flags >> 7) & 1;
    r.flagB = (flags >> 6) & 1;
    // The low six bits hold the linked slot plus one, so 0 means a driver. Flags of 0x83 give
    // flagA 1, flagB 0 and n = 3, a player without a car linked to remote slot 2.
    const int32_t n = flags & 0x3F;
    if (n == 0) {
      r.role = kPlayerRoleDriver;
      r.roleIndex = 0;
    } else if (n - 1 > kHighestRoleIndex) {
      // A role index past the last remote slot would link to no record.
      if (g_role_index_logged.First()) {
        if (auto* log = CoreLogger()) {
          log->warn("[online] peer slot {} links its player to remote slot {}, which does not exist: role 1", i + 1,
                    n - 1);
        }
      }
      r.role = kPlayerRoleDriver;
      r.roleIndex = 0;
    } else {
      r.role = kPlayerRoleWithoutCar;
      r.roleIndex = n - 1;
    }
    r.profileByte = uint32_t(p.descriptor.regionResult) >> 24;
  }
}

// Includes the local player as participant 0. The remote records have to exist, which
// UpdateOnlineState checks before it gets this far.
void ClearRaceRecords(uint32_t manager) {
  for (int32_t p = 0; p < kOnlineParticipants; ++p) {
    PlayerRecord& r = PlayerRecordAt(ParticipantPlayerRecord(manager, p));
    r.slot = kStampNothing;
    std::memset(r.raceData, 0, sizeof(r.raceData));
  }
}

// A pending outcome leaves the step unchanged, so the next update asks again.
enum class RequestOutcome { kDone, kPending, kFailed };
// The console session start or end: its immediate answer, or the final
// status of its overlapped request.
RequestOutcome OutcomeOf(uint32_t status, OnlineManagerBase& b) {
  if (status == console::kErrorSuccess) return RequestOutcome::kDone;
  // Pending is the answer to a request just made, incomplete the answer to a query about one still
  // running. Both mean wait.
  if (status == console::kErrorIoPending || status == console::kErrorIoIncomplete) return RequestOutcome::kPending;
  b.requestResult = status;
  return RequestOutcome::kFailed;
}
RequestOutcome PollRequest(uint32_t manager) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  // While the status word still says pending there is no need to ask the console. The query below
  // passes 0 for its wait argument, so it does not hold up the frame.
  if (b.request.status == console::kErrorIoPending) return RequestOutcome::kPending;
  return OutcomeOf(console::XGetOverlappedResult(RequestAddress(manager), 0, 0), b);
}

// Step 7 is where sub-state 4 waits until the host sees the other players started too.
void SessionStarted(OnlineManagerBase& b) {
  b.localPlayer.state = kPlayerStateStarted;
  b.subStateStep = 7;
  b.requestResult = 0;
}

void SessionEnded(OnlineManagerBase& b, bool host) {
  b.localPlayer.state = 4;
  b.subStateStep = 11;
  b.requestResult = 0;
  // The wait count is also used by the session close, so a ranked host starts its leave delay from
  // 0 here.
  if (host && b.gameType == kGameRanked) b.waitFrames = 0;
}

// The start handshake's outcome, once sub-state 3 has asked for it (step
// 1): done, step 3 (the host goes on to sub-state 4); failed, step 2 with
// the status kept; otherwise it waits.
void TakeStartOutcome(OnlineManagerBase& b, uint32_t x, bool host) {
  if (x == 2) {
    // Both go on through step 3, which sub-state 4 takes as its start; the
    // host moves on at once.
    b.subStateStep = 3;
    b.requestResult = 0;
    if (host) b.subState = 4;
  } else if (x >= 3 && x <= 8) {
    b.subStateStep = 2;
    b.requestResult = x;
    // Otherwise silent: the host goes back to waiting for its players and
    // the lobby for a new start.
    if (auto* log = CoreLogger()) {
      log->warn("[online] the session's start failed (start status {}){}", x,
                host ? "; the host waits for a new start" : "");
    }
  }
}

// The sub-state step; false when it ended the call early (the ranked guard).
bool StepSubState(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  const uint32_t t = b.transport;
  const bool host = Hosting(m);
  PlayerRecord& local = b.localPlayer;
  const int32_t L = local.state;
  // In a ranked game a player who does not host and is still at state 4 or below has no place in a
  // session that is starting or running, so it is sent into ending B. The caller returns at once
  // and leaves the step as it was.
  auto ranked_guard = [&] {
    if (b.gameType == kGameRanked && !host && L <= 4) {
      b.state = kEndingBStart;
      return true;
    }
    return false;
  };
  // Keeps the sub-state this update began with, before the step below may change it.
  b.statusSubState = b.subState;
  // Step and local state are read once, so a step set below is acted on in the next update, not in
  // this one.
  const int32_t s = b.subStateStep;
  const uint32_t handle = uint32_t(int32_t(SessionTransportAt(t).sessionHandle));
  switch (b.subState) {
    case 1:
      // Clearing the step here lets the sub-states that follow begin at step 0, also after a
      // failed start has sent the host back.
      b.subStateStep = 0;
      break;
    case 2:
      if (!host) {
        if (L <= 4) {
          b.state = kEndingBStart;
          return false;
        }
      } else if (AllPlayersInStates(manager, kPlayerStateReady, 0, 0, 0) != 0) {
        b.subState = 3;
      }
      break;
    case 3: {
      if (ranked_guard()) return false;
      const uint32_t x = GetSessionStartStatus(t);
      switch (s) {
        case 0:
          // The host asks for the handshake, while the others wait until a start status other than
          // 0 shows that it has begun.
          if (host) {
            RequestSessionStart(t);
            b.subStateStep = 1;
          } else if (x != 0) {
            b.subStateStep = 1;
          }
          break;
        case 1:
          TakeStartOutcome(b, x, host);
          break;
        case 2:
          if (host) b.subState = 1;
          break;
        case 3:
          if (host) b.subState = 4;
          break;
        default:
          break;
      }
      break;
    }
    case 4:
      if (ranked_guard()) return false;
      switch (s) {
        case 1:
          // A console that does not host follows the host a frame or more
          // later: the host may have gone on to sub-state 4 before this
          // console's sub-state 3 took its handshake's outcome. The outcome
          // that came is taken here, not lost.
          TakeStartOutcome(b, GetSessionStartStatus(t), host);
          break;
        case 0:
        case 3:
          // State 4 is left over from an earlier session end. In a ranked game it leads out of the
          // session; otherwise the player goes back to 2 and passes to step 7 without starting a
          // console session.
          if (L == 4) {
            if (b.gameType == kGameRanked) {
              b.state = kEndingBStart;
            } else {
              local.state = 2;
              b.subStateStep = 7;
            }
          } else if (L == kPlayerStateReady) {
            b.subStateStep = 4;
          } else {
            b.subStateStep = 7;
          }
          break;
        case 4: {
          // The overlapped block may still hold the outcome of an earlier request, so it is
          // cleared before it is used again.
          std::memset(&b.request, 0, sizeof(b.request));
          switch (OutcomeOf(console::XSessionStart(handle, 0, RequestAddress(manager)), b)) {
            case RequestOutcome::kDone: SessionStarted(b); break;
            case RequestOutcome::kPending: b.subStateStep = 5; break;
            case RequestOutcome::kFailed: b.subStateStep = 6; break;
          }
          break;
        }
        case 5:
          switch (PollRequest(manager)) {
            case RequestOutcome::kDone: SessionStarted(b); break;
            case RequestOutcome::kPending: break;
            case RequestOutcome::kFailed: b.subStateStep = 6; break;
          }
          break;
        case 7:
          // States 2 and 3 count as well as started, so a player who takes no part in this race
          // does not hold up the host.
          if (host && AllPlayersInStates(manager, kPlayerStateStarted, 2, 3, 0) != 0) b.subState = 5;
          break;
        default:
          break;
      }
      break;
    case 5:
      if (ranked_guard()) return false;
      b.subStateStep = 0;
      // Prepares the race while the local player is still in the started state. The host moves
      // itself on to racing, so it passes here once; for the others this repeats until their state
      // changes elsewhere.
      if (L == kPlayerStateStarted) {
        ClearRaceRecords(manager);
        // The size 0 does not matter for a queue that already has its block; only the indices are
        // reset, which discards unread events.
        ResetOnlineEvents(manager + offsetof(OnlineManagerBase, events), 0);
        if (host) local.state = kPlayerStateRacing;
        b.raceStarted = 1;
      } else if (L != kPlayerStateEnding) {
        if (host && AllPlayersInStates(manager, kPlayerStateFinished, 1, 2, 3) != 0) b.subState = 6;
      }
      break;
    case 6:
      switch (s) {
        case 0:
          // Only a player who finished or is back in state 1 ends the console session. One in
          // state 2 did not start it, so it takes state 4 directly and joins the others at step
          // 11.
          if (L == 1 || L == kPlayerStateFinished) {
            b.subStateStep = 8;
          } else if (L == 2) {
            local.state = 4;
            b.subStateStep = 11;
          } else {
            b.subStateStep = 11;
          }
          break;
        case 8: {
          std::memset(&b.request, 0, sizeof(b.request));
          switch (OutcomeOf(console::XSessionEnd(handle, RequestAddress(manager)), b)) {
            case RequestOutcome::kDone: SessionEnded(b, host); break;
            case RequestOutcome::kPending: b.subStateStep = 9; break;
            case RequestOutcome::kFailed: b.subStateStep = 10; break;
          }
          break;
        }
        case 9:
          switch (PollRequest(manager)) {
            case RequestOutcome::kDone: SessionEnded(b, host); break;
            case RequestOutcome::kPending: break;
            case RequestOutcome::kFailed: b.subStateStep = 10; break;
          }
          break;
        case 11:
          // The host goes on only when the players are all in state 4 or 3. A standard game then
          // returns to sub-state 1 for another round.
          if (host && AllPlayersInStates(manager, 4, 3, 0, 0) != 0) {
            if (b.gameType == kGameStandard) {
              b.subState = 1;
            } else {
              // Counts only updates in which the players are all done. At 180 the host releases
              // its peers; step 12 has no case here, so the count stops.
              b.waitFrames = b.waitFrames + 1;
              if (b.waitFrames >= kRankedLeaveFrames) {
                BeginLeaveSession(manager);
                b.subStateStep = 12;
              }
            }
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

// Folds the host's finer status codes into the sub-states handled here: codes 5 to 11 are all
// sub-state 5, so 8 gives 5, while 12 gives 6. Code 0 and codes above 13 give 0.
int32_t SubStateOfStatusCode(uint32_t code) {
  if (code >= 1 && code <= 4) return int32_t(code);
  if (code >= 5 && code <= 11) return 5;
  if (code == 12) return 6;
  if (code == 13) return 7;
  return 0;
}

// Codes 1 to 6 are taken over as they are, 7 to 15 and also 18 count as racing, 16 as finished and
// 17 as ending. Others, 0 among them, mean an empty slot.
int32_t PlayerStateOfPeerCode(uint32_t code) {
  if (code >= 1 && code <= 6) return int32_t(code);
  if ((code >= 7 && code <= 15) || code == 18) return kPlayerStateRacing;
  if (code == 16) return kPlayerStateFinished;
  if (code == 17) return kPlayerStateEnding;
  return kPlayerStateEmpty;
}

int32_t UpdateOnlineState(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  const uint32_t t = b.transport;
  // Without a transport or the player records the manager stays offline.
  if (ResultState(b.state) || t == 0 || b.players == 0) {
    b.state = kOffline;
    return 0;
  }
  StepSessionUpkeep(t);
  if (b.state == kInSession) {
    // The outcome poll below still runs after a failure and may replace this ending. A kick does
    // not, since it applies only while the state is still in session.
    if (StepSessionTransport(t) == kTransportFailed) b.state = kEndingCStart;
    switch (PollSessionOutcome(t)) {
      case kOutcomeHostEnded:
        b.state = kEndingAStart;
        break;
      case kOutcomeLocalLeft: {
        const uint32_t code = SessionTransportAt(t).peerNetwork.closeReason;
        if (code == kCloseReasonKicked) {
          if (b.state == kInSession) b.state = kEndingBStart;
        } else if (code == kCloseReasonHostEnded) {
          b.state = kEndingDStart;
        } else {
          b.state = kEndingEStart;
        }
        // Whatever the reason for leaving, the local player is marked as ending right away, ahead
        // of the close below.
        b.localPlayer.state = kPlayerStateEnding;
        break;
      }
      default:
        break;
    }
  } else {
    // The transport has to be stepped outside a session too, for instance while it closes; only
    // its failure result does not matter then.
    StepSessionTransport(t);
  }
  const SessionBlock& block = SessionTransportAt(t).peerNetwork.table.block;
  // The host keeps its own value, and the others take over the one in the peer table's block.
  if (!Hosting(m)) b.sessionProperty2F = block.sessionProperty2F;
  b.subState = SubStateOfStatusCode(block.sessionState);
  b.sessionPlayerCount = block.peerCount;
  MirrorPeers(manager);
  // The state may have been set just above, so a close begins in the same update that found its
  // cause. The break keeps it to one row an update; otherwise a start row's new state could match
  // the wait row right behind it.
  for (const EndingRow& row : kEndings) {
    if (row.state != b.state) continue;
    const int32_t r = row.start ? EndOnlineSession(manager) : PollSessionClose(manager);
    b.state = r == kCloseRunning ? row.running : r == kClosed ? row.ended : row.failed;
    break;
  }
  // Runs after the ending rows. A finished close has already set the sub-state to 0, for which
  // there is no step.
  StepSubState(manager);
  return b.state;
}

int32_t EndOnlineSession(uint32_t manager) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  if (b.transport != 0) CloseSessionTransport(b.transport);
  b.localPlayer.state = kPlayerStateEnding;
  // A call from outside the table finds state 0 or 1 and goes straight to the wait state of ending
  // A, so later updates keep polling. A call from the table finds a start state, which the table
  // itself replaces with the result.
  if (b.state == kOffline || b.state == kInSession) b.state = kEndingAWait;
  b.waitFrames = 0;
  return PollSessionClose(manager);
}

// Without a transport there is nothing left to close, which counts as closed. Otherwise each call
// adds one to the wait count, and the 900th poll that is still not closed returns 3, which the
// table takes as failed.
int32_t PollSessionClose(uint32_t manager) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  const int32_t x = b.transport != 0 ? int32_t(PollSessionDelete(b.transport)) : kClosed;
  if (x == kClosed) {
    b.subState = 0;
    b.localPlayer.state = kPlayerStateEmpty;
    return kClosed;
  }
  b.waitFrames = b.waitFrames + 1;
  return b.waitFrames >= kCloseTimeoutPolls ? kCloseTimedOut : x;
}

int32_t BeginLeaveSession(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  // Only the host may do this; for others nothing changes and the result is -1.
  if (!Hosting(m)) return -1;
  ReleasePeerList(PeerNetworkOf(m.base.transport));
  m.base.subState = 7;
  return 0;
}

uint32_t SetLocalPlayerState(uint32_t manager, uint32_t info, uint32_t flag) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  if (b.transport != 0) JoinSessionByInfo(b.transport, info, flag);
  b.localPlayer.state = 2;
  b.localPlayer.flagB = uint8_t(flag);
  b.joinedByInfo = 1;
  b.waitFrames = 0;
  // The first poll goes through the class slot, so a derived manager runs its own PollJoinSession.
  // The fields above have to be set before it.
  return CallGuest<uint32_t>(VirtualRoutine(manager, kOnlineManagerPollJoinSlot), manager);
}

// Sorts the states into three results: 2 for offline and for the closed states 4, 8 and 16, 4 for
// the failed states 5, 9 and 17, and 1 for the rest, with 12 and 13 among them.
int32_t GetOnlineStateClass(uint32_t manager) {
  switch (OnlineManagerAt(manager).base.state) {
    case 0: case 4: case 8: case 16: return 2;
    case 5: case 9: case 17: return 4;
    default: return 1;
  }
}

uint32_t AllPlayersInStates(uint32_t manager, int32_t a, int32_t b, int32_t c, int32_t d) {
  // For b, c and d a 0 means unused and matches nothing, while a is always compared. With (4, 3,
  // 0, 0) states 4 and 3 are accepted and state 0 is not.
  const auto accepted = [&](int32_t x) { return x == a || (b != 0 && x == b) || (c != 0 && x == c) || (d != 0 && x == d); };
  if (!accepted(OnlineManagerAt(manager).base.localPlayer.state)) return 0;
  // Without remote records the local player alone decides.
  if (OnlineManagerAt(manager).base.players == 0) return 1;
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
    const PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(manager, i));
    // A slot with xuid 0 has no player and does not hold up the others.
    if (r.xuid != 0 && !accepted(r.state)) return 0;
  }
  return 1;
}

}  // namespace game
