// The lobby's session steps (search, join, create, leave), the session list
// filled from the search results and the hosts' QoS replies, and the
// in-session lobby with its race start request.
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/online_stats.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/screen_build.h"
#include "game/online_manager/online_lists.h"
#include "game/online_manager/online_sessions.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_race_settings.h"
#include "game/save_data/progress_block.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

OnceFlag g_bad_advert_logged;
OnceFlag g_no_entries_logged;

// Prints a name into `out` (room bytes) with the name format: the text up to
// its terminator or `limit` bytes, always terminated.
void PrintName(char* out, uint32_t room, const char* text, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && n + 1 < room && text[n] != 0) ++n;
  std::memcpy(out, text, n);
  // The whole rest of the field is zeroed, not just one terminator, so no bytes of an earlier,
  // longer name stay behind. The loop stops at room - 1, which leaves at least one zero: "Ann" in
  // a room of 16 copies 3 bytes and clears 13.
  std::memset(out + n, 0, room - n);
}

void LogSessionPlayers(const char* what, int32_t players) {
  if (auto* log = CoreLogger()) log->info("[online] {}: {} player{}", what, players, players == 1 ? "" : "s");
}

SessionTransport& Transport(LobbyView& v) { return SessionTransportAt(v.manager().base.transport); }
// Transport() uses the address without testing it, so the test for 0 has to come first; with no
// transport the answer is "not hosting".
bool Hosting(LobbyView& v) { return v.manager().base.transport != 0 && Transport(v).hosting != 0; }
uint32_t Network(LobbyView& v) { return PeerNetworkOf(v.manager().base.transport); }

// Shared ending of both join polls. State 22 is the one TakeStartedSessionRace requires, and the
// player list is built here so that the in-session lobby has a list to compare with on its first
// run.
void JoinSucceeded(LobbyView& v) {
  v.s.stepFailed = 0;
  SetNetStateFromScreen(v.screen);
  v.s.lobbyState = 22;
  v.CloseLook();
  v.Settle();
  BuildOnlinePlayerList(v.playerList(), v.managerAddress(), v.optionTables(), 1);
  LogSessionPlayers("session joined", v.list().playerCount);
}

// Steps 1a to 1c of a join poll; true when it joined.
bool PollJoin(LobbyView& v) {
  // 1 means the join went through and 2 to 9 mean it failed; any other value is still pending and
  // changes nothing. A failure sets stepFailed and ends the session here, but the notice or the
  // next attempt is left to the caller.
  const uint32_t r = PollJoinResult(v.managerAddress());
  if (r == 1) {
    // A join that went through still counts as failed when there is no transport or the host is
    // silent. The transport is tested first because Network() is derived from it.
    if (v.manager().base.transport == 0 || IsHostSilent(Network(v)) != 0) {
      v.s.stepFailed = 1;
      EndOnlineSession(v.managerAddress());
      return false;
    }
    const PeerRecord& local = PeerTableAt(PeerTableOf(v.manager().base.transport)).records[0];
    // Until the local peer's record has a key of 1 or more, the poll returns false with stepFailed
    // still 0, so the next poll looks again.
    if (local.descriptor.key >= 1) {
      JoinSucceeded(v);
      return true;
    }
  } else if (r >= 2 && r <= 9) {
    v.s.stepFailed = 1;
    EndOnlineSession(v.managerAddress());
  }
  return false;
}

}  // namespace

void PollSessionSchedule(uint32_t screen) {
  LobbyView v(screen);
  const uint32_t manager = v.managerAddress();
  int32_t failure = 0;
  bool success = false;
  // The two schedules number their results differently: success is 6 in the standard one and 4 in
  // the other, and the failures are 3 and 7 against 2 and 5. Both are reduced to one success flag
  // and one notice text, where 0 means neither has happened yet.
  if (v.standard()) {
    const int32_t r = RunSessionScheduleA(manager);
    success = r == 6;
    failure = r == 3 ? kTextSearchFailedA : r == 7 ? kTextSearchFailed : 0;
  } else {
    const int32_t r = RunSessionScheduleB(manager);
    success = r == 4;
    failure = r == 2 ? kTextSearchFailedA : r == 5 ? kTextSearchFailed : 0;
  }
  if (success) {
    v.s.resultCount = v.manager().base.searchResultCount;
    v.s.resultBase = v.manager().base.searchResults;
    // Joining starts with the first result; PollSearchJoin raises this index after each failed
    // attempt.
    v.s.joinIndex = 0;
    OnlineRequestForward(manager, 0);
    if (v.standard()) v.s.stepFailed = 0;
    v.s.lobbyState = 8;
  } else if (failure != 0) {
    v.s.resultCount = 0;
    v.Notice(failure);
    v.s.lobbyState = 4;
  }
  // PollSearchJoin counts on with the same counter and gives up its attempt once it passes
  // kLobbyStepFrames.
  Lobby().stepCounter = Lobby().stepCounter + 1;
}

// Tries the search results one after another. A failed or timed-out attempt only sets stepFailed
// and ends the session; the move to the next result waits until the online state class is no
// longer 1, which can take several polls. With 3 results, a failure at index 2 raises the index to
// 3, so the notice appears and the state returns to 4.
void PollSearchJoin(uint32_t screen) {
  LobbyView v(screen);
  if (v.s.stepFailed == 0) {
    if (PollJoin(v)) return;
    Lobby().stepCounter = Lobby().stepCounter + 1;
    if (Lobby().stepCounter > kLobbyStepFrames) {
      v.s.stepFailed = 1;
      EndOnlineSession(v.managerAddress());
    }
  }
  if (v.s.stepFailed != 0 && GetOnlineStateClass(v.managerAddress()) != 1) {
    v.s.joinIndex = v.s.joinIndex + 1;
    v.s.stepFailed = 0;
    if (v.s.joinIndex < v.s.resultCount && v.s.joinIndex < kLobbySessionEntries) {
      OnlineRequestForward(v.managerAddress(), v.s.joinIndex);
    } else {
      v.Notice(kTextJoinFailed);
      v.s.lobbyState = 4;
    }
  }
}

// Joins the one session that was picked, so a failure leads straight to the notice instead of to
// another result. Like PollSearchJoin it first waits for the state class to leave 1.
void PollSelectedJoin(uint32_t screen) {
  LobbyView v(screen);
  if (v.s.stepFailed == 0 && PollJoin(v)) {
    if (Lobby().qosResult != 0) {
      ReleaseQosResult(v.managerAddress(), Lobby().qosResult);
      // Cleared right after the release, because UpdateSessionEntriesFromQos takes any value other
      // than 0 for a result it can read.
      Lobby().qosResult = 0;
    }
    return;
  }
  if (v.s.stepFailed != 0 && GetOnlineStateClass(v.managerAddress()) != 1) {
    v.Notice(kTextJoinFailed);
    v.s.stepFailed = 0;
    v.s.lobbyState = 4;
  }
}

void PollSessionCreate(uint32_t screen) {
  LobbyView v(screen);
  if (v.s.stepFailed == 0) {
    const uint32_t r = PollCreateResult(v.managerAddress());
    if (r == 1) {
      v.s.stepFailed = 0;
      SetNetStateFromScreen(screen);
      v.Settle();
      // The new session's advertisement starts with the host as its one player. It has to be
      // filled in before StartQosListen is given its address.
      SessionAdvert& a = v.s.advert;
      a.players[0].playerId = v.s.ownRow.userId;
      a.playerCount = 1;
      PrintName(a.players[0].name, kAdvertNameRoom, Progress().playerName, kAdvertNameRoom - 1);
      v.s.lobbyState = 22;
      StartQosListen(v.managerAddress(), 13, 0, kSessionAdvertSize, screen + uint32_t(offsetof(FrontEndScreen, advert)));
      // Matches the advertisement just started, so RunInSessionLobby does not start another until
      // the player count differs from 1.
      Lobby().lastAdvertisedCount = 1;
      BuildOnlinePlayerList(v.playerList(), v.managerAddress(), v.optionTables(), 1);
      LogSessionPlayers("session created", a.playerCount);
      return;
    }
    // 2 to 4 are the failures; other values besides 1 leave the step pending.
    if (r >= 2 && r <= 4) {
      v.s.stepFailed = 1;
      EndOnlineSession(v.managerAddress());
    }
  }
  if (v.s.stepFailed != 0) {
    // After a failure the notice waits until the copied online state is 0, 4 or 5. Until then
    // stepFailed stays set, so later polls skip the create result and come straight here.
    const int32_t copy = v.s.onlineStateCopy;
    if (copy == 0 || copy == 4 || copy == 5) {
      v.Notice(kTextCreateFailed);
      v.s.stepFailed = 0;
      v.s.lobbyState = 4;
    }
  }
}

void PollSessionSearch(uint32_t screen) {
  LobbyView v(screen);
  const uint32_t manager = v.managerAddress();
  const int32_t r = PollSessionSearchResults(manager);
  if (r == 1) {
    v.s.resultCount = v.manager().base.searchResultCount;
    v.s.resultBase = v.manager().base.searchResults;
    v.CloseLook();
    v.Settle();
    if (v.s.sessionEntries == 0 && g_no_entries_logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[online] the lobby has no session entries: the results are not listed");
    }
    // The list holds at most its 50 entries.
    for (int32_t i = 0; v.s.sessionEntries != 0 && i < v.s.resultCount && i < kLobbySessionEntries; ++i) {
      const uint32_t entry = v.s.sessionEntries + uint32_t(i) * uint32_t(sizeof(SessionSearchEntry));
      // The entry's own first routine runs before the result is decoded into it, so this order
      // must stay.
      CallGuest(VirtualRoutine(entry, 0), entry);
      // Results lie 8 bytes apart: entry 3 is decoded from resultBase + 24.
      DecodeSessionSearchResult(entry, uint32_t(v.s.resultBase) + 8 * uint32_t(i), v.optionTables());
    }
    v.s.resultWordA = 0;
    v.s.resultWordB = 0;
    v.s.lobbyState = 12;
    // The lookup is given the guest address of the qosResult field itself, the one
    // UpdateSessionEntriesFromQos tests for 0 before it reads any reply.
    StartQosLookup(manager, LobbyGlobalsBlock() + uint32_t(offsetof(LobbyGlobals, qosResult)));
  } else if (r == 5 || r == 6) {
    v.Notice(r == 5 ? kTextNoSessionFound : kTextSearchFailed);
    v.s.resultCount = 0;
    v.s.lobbyState = 4;
  }
}

// Enters the same state a finished search ends in, without touching the entries, so the list shows
// what was decoded before.
void ShowSessionList(uint32_t screen) {
  LobbyView v(screen);
  v.s.lobbyState = 12;
  v.CloseLook();
  v.Settle();
}

// Merges the replies that have arrived into the session list. It can run repeatedly: entries whose
// reply is incomplete or carries no data are passed over and may be filled by a later call.
void UpdateSessionEntriesFromQos(uint32_t screen) {
  LobbyView v(screen);
  const uint32_t result = Lobby().qosResult;
  if (result == 0 || v.s.sessionEntries == 0) return;
  const XNQOS& q = *GuestRef<XNQOS>(result);
  // QoS entry i belongs to session entry i: no more than the list holds.
  const uint32_t n = q.hostCount < uint32_t(kLobbySessionEntries) ? uint32_t(q.hostCount) : kLobbySessionEntries;
  for (uint32_t i = 0; i < n; ++i) {
    const XNQOSINFO& info = *GuestRef<XNQOSINFO>(result + uint32_t(offsetof(XNQOS, hosts)) + 24 * i);
    if ((info.flags & console::kQosComplete) == 0 || info.data == 0) continue;
    const SessionAdvert& a = *GuestRef<SessionAdvert>(info.data);
    // The count byte is read as signed, so a byte of 200 becomes -56 and is turned away by the
    // test below along with 0.
    const int32_t count = int8_t(a.playerCount);
    if (count <= 0 || count > kLobbyListPlayers || info.dataSize < kSessionAdvertSize) {
      // The average needs a player, the entry has room for 16: such a
      // reply leaves its entry as it was.
      if (g_bad_advert_logged.First()) {
        if (auto* log = CoreLogger()) {
          log->warn("[online] a host's advertisement ({} bytes) gives {} players: its list entry is kept",
                    uint32_t(info.dataSize), count);
        }
      }
      continue;
    }
    SessionSearchEntry& e = SearchEntryAt(v.s.sessionEntries + i * uint32_t(sizeof(SessionSearchEntry)));
    e.averageValueA = 0;
    const uint32_t rtt = info.rttMedianMs;
    // The bounds are exclusive: 99 ms gives 3, 100 ms gives 2, 299 ms gives 1. From 300 ms up
    // nothing is written here.
    if (rtt < 100) {
      e.linkQuality = 3;
    } else if (rtt < 200) {
      e.linkQuality = 2;
    } else if (rtt < 300) {
      e.linkQuality = 1;
    }
    int32_t sum = 0;
    for (int32_t k = 0; k < count; ++k) {
      const SessionAdvertPlayer& p = a.players[k];
      e.present[k] = 1;
      // The source limit is the advertisement's name size, so a name that fills its field with no
      // terminator is not read past its end.
      PrintName(e.names[k], kLobbyNameRoom, p.name, kAdvertNameRoom);
      e.valueA[k] = uint32_t(int32_t(p.netWord1));
      e.valueB[k] = uint32_t(int32_t(p.netWord2));
      e.valueC[k] = uint32_t(int32_t(p.netWord3));
      // Added as unsigned so that large values from a remote host wrap instead of overflowing a
      // signed integer.
      sum = int32_t(uint32_t(sum) + uint32_t(int32_t(p.netWord1)));
      e.playerIds[k] = p.playerId;
    }
    // The count is at least 1 here, as checked above. The division drops the fraction: 10, 11 and
    // 11 average to 10.
    e.averageValueA = sum / count;
  }
}

// A host and a guest leave by different calls and go to different states, 34 and 35. The busy flag
// is set before either call.
void LeaveLobbySession(uint32_t screen) {
  LobbyView v(screen);
  v.lobbyBusy() = 1;
  if (Hosting(v)) {
    BeginLeaveSession(v.managerAddress());
    v.s.lobbyState = 34;
  } else {
    EndOnlineSession(v.managerAddress());
    v.s.lobbyState = 35;
  }
}

void PollLobbyLeave(uint32_t screen) {
  LobbyView v(screen);
  // Nothing changes while the state class is 1; the dialog is closed down on the first poll that
  // finds another class.
  if (GetOnlineStateClass(v.managerAddress()) == 1) return;
  v.s.lobbyState = 44;
  v.RestartDialogMovie();
  v.dialogRequest() = 0;
}

// The in-session lobby.

void CloneOnlinePlayerList(uint32_t target, uint32_t source) {
  // The first word, the class table address, is left out of the copy and written separately below,
  // so the target has a valid table whatever its memory held before.
  std::memcpy(GuestToHost(target) + 4, GuestToHost(source) + 4, kOnlinePlayerListSize - 4);
  PlayerListAt(target).head.classTable = OnlinePlayerListClass();
}

// Picks the table record that stands for the local player and stores its index in the net entry
// word, which TakeStartedSessionRace later hands to the race as localItemIndex.
void SelectLocalEntryRecord(uint32_t screen) {
  LobbyView v(screen);
  OnlinePlayerList& l = v.list();
  const uint32_t tables = v.optionTables();
  FindRecordByKey(tables, l.mappedValue, l.contextScalar, 0);
  const int32_t c = l.contextScalar;
  const ProgressBlock& p = Progress();
  // Class 6 stands for the player's own selected category; other values name the class directly.
  // The saved choices are indexed from 0, so class 3 reads categoryGroup[2] and
  // categoryVariant[2].
  const int32_t n = c == 6 ? int32_t(p.selectedCategory) : c;
  // The per-class selections, one entry per class 1 to 5.
  const bool has_class = n >= 1 && n <= kItemCategoryCount;
  const RecordTableSet& set = TableSet(tables);
  const int32_t count = OptionFirstCount(tables);
  const auto available = [&](int32_t i) { return SetArrayWord(set.availability, count, i) != 0; };
  PlayerNetState& net = v.manager().localNetState;
  for (int32_t i = 0; has_class && i < count; ++i) {
    if (OptionClass(tables, i) != n) continue;
    if (OptionSelectionA(tables, i) != p.categoryGroup[n - 1]) continue;
    if (OptionSelectionB(tables, i) != p.categoryVariant[n - 1]) continue;
    // In class 6 the exact match is taken even if the record is not marked available; in the other
    // classes it must be.
    if (c != 6 && !available(i)) continue;
    NetEntryWord(net) = uint32_t(i);
    return;
  }
  // Without a match, class 6 keeps the earlier entry word. The other classes fall back to the
  // first available record, whatever its class, and keep the earlier word if none is available.
  if (c == 6) return;
  for (int32_t i = 0; i < count; ++i) {
    if (available(i)) {
      NetEntryWord(net) = uint32_t(i);
      return;
    }
  }
}

// One pass of the in-session lobby: refresh the host's advertisement, carry out a reroll, update
// the map or enter the race, handle the session's end, then rebuild the player list. The early
// steps therefore work on the list the previous pass left behind, and the first two end notices
// return before the rebuild.
void RunInSessionLobby(uint32_t screen) {
  LobbyView v(screen);
  FrontEndScreen& s = v.s;
  OnlineManager& m = v.manager();
  const int32_t local_state = m.base.localPlayer.state;
  const int32_t sub_state = m.base.subState;
  const int32_t outcome = m.base.statusSubState;
  OnlinePlayerList& l = v.list();
  // The advertisement, on the host, when the player count changed.
  if (Hosting(v) && l.playerCount != Lobby().lastAdvertisedCount) {
    s.advert.playerCount = uint8_t(int32_t(l.playerCount));
    for (int32_t k = 0; k < l.playerCount && k < kLobbyListPlayers; ++k) {
      SessionAdvertPlayer& a = s.advert.players[k];
      a.netWord1 = int32_t(uint32_t(l.netWord1[k]));
      a.netWord2 = int32_t(uint32_t(l.netWord2[k]));
      a.netWord3 = int32_t(uint32_t(l.netWord3[k]));
      a.playerId = l.playerId[k];
      const uint32_t name = l.nameRef[k];
      // A player without a name reference gets an empty name, so the advertisement does not keep
      // the name of whoever held that place before.
      PrintName(a.name, kAdvertNameRoom, name != 0 ? reinterpret_cast<const char*>(GuestToHost(name)) : "",
                kAdvertNameRoom - 1);
    }
    StartQosListen(v.managerAddress(), 4, 0, kSessionAdvertSize, screen + uint32_t(offsetof(FrontEndScreen, advert)));
    Lobby().lastAdvertisedCount = l.playerCount;
  }
  bool skip_map = false;
  // A request made in another sub-state stays set until sub-state 1 comes round. The rolls give 0
  // to 29 for context9, unless a fixed descriptor is set, and 0 to 4 for context10.
  if (s.rerollRequest == 1 && sub_state == 1) {
    s.rerollRequest = 0;
    if (Progress().fixedDescriptor == 0) m.context9 = int32_t(ScreenFrameRandom() % 30);
    if (OnlineOption(3) != 0) {
      skip_map = true;
    } else {
      m.context10 = int32_t(ScreenFrameRandom() % 5);
    }
  }
  if (!skip_map && sub_state == 5) {
    if (local_state == kPlayerStateRacing) {
      v.screenFlagE() = 1;
      if (m.base.transport != 0) ResetSessionRequests(m.base.transport);
    } else {
      const uint32_t tables = v.optionTables();
      const int32_t course = l.descriptorIndex;
      const float x_base = GetStageFloat36(tables, course) - kCourseMapOffset;
      const float y_base = GetStageFloat40(tables, course) - kCourseMapOffset;
      const float scale = GetStageFloat44(tables, course);
      const float angle = kCourseMapAngleScale * GetStageFloat48(tables, course);
      const uint32_t map = PoolSlot(screen, kCourseMapSlot);
      // Place 0 is the local player and has no marker. The loop runs over every other place, not
      // just those in use, so the markers of players who left or are not racing are moved off the
      // map.
      for (int32_t j = 1; j < kLobbyListPlayers; ++j) {
        float x = 0.0f, y = kCourseMapOffMap;
        if (l.playerState[j] == uint32_t(kPlayerStateRacing) && l.marked[j] != 0 && j < l.playerCount) {
          const float xs = float(l.netX[j]) * scale, ys = float(l.netY[j]) * scale;
          const float c = std::cos(angle), sn = std::sin(angle);
          // Rotates the scaled position by the course's angle and then shifts it to the map's
          // origin. At angle 0, a netX of 100 with scale 0.5 lands at x_base + 50.
          x = std::fmaf(c, xs, -(sn * ys)) + x_base;
          y = std::fmaf(c, ys, sn * xs) + y_base;
        }
        MovieSetChildFloat36(map, CourseMarkerName(j), x, y);
      }
    }
  }
  // Switches the screen to a dialog state. It does not choose a text, so callers that need one set
  // dialogTextId afterwards.
  const auto end_notice = [&](int32_t state) {
    v.lobbyBusy() = 1;
    v.dialogRequest() = 1;
    s.lobbyState = state;
    v.RestartDialogMovie();
  };
  // Outcome 2 is also the ranked session's start (every player ready, the
  // host's sub-state 2): with the local player ready or already started the
  // session goes on into the race, so only an unready player's lobby ends.
  const bool starting = local_state >= kPlayerStateReady && local_state <= kPlayerStateRacing;
  if (outcome == 2 && !starting) {
    if (Hosting(v)) {
      end_notice(25);
    } else {
      end_notice(31);
      v.dialogTextId() = kTextHostEnded;
    }
    return;
  }
  if (outcome == 6) {
    end_notice(27);
    return;
  }
  // Unlike the two outcomes above, these cases do not return: the player list is still rebuilt
  // after the notice.
  switch (s.onlineStateCopy) {
    case 0: end_notice(31); v.dialogTextId() = kTextConnectionLost; break;
    case 8: end_notice(31); v.dialogTextId() = kTextHostEnded; break;
    case 12: end_notice(31); v.dialogTextId() = kTextConnectionLost; break;
    case 16: end_notice(31); v.dialogTextId() = kTextRemoved; break;
    default: break;
  }
  SelectLocalEntryRecord(screen);
  s.playerListChanged = 0;
  const uint32_t temp = LobbyGlobalsBlock() + uint32_t(offsetof(LobbyGlobals, tempList));
  // The new list is built in a temporary copy so that the old one is still there to compare with.
  // The assignment at the end has to come after the comparison, or the two would always be equal.
  CloneOnlinePlayerList(temp, v.playerList());
  BuildOnlinePlayerList(temp, v.managerAddress(), v.optionTables(), 0);
  const OnlinePlayerList& t = PlayerListAt(temp);
  // Just the session's settings count as a change here; players joining or leaving do not set the
  // flag.
  if (t.settingD != l.settingD || t.descriptorIndex != l.descriptorIndex || t.mappedValue != l.mappedValue ||
      t.contextScalar != l.contextScalar || t.settingC != l.settingC || t.settingE != l.settingE) {
    s.playerListChanged = 1;
  }
  AssignOnlinePlayerList(v.playerList(), temp);
}

// Acts only when the local player, place 0, is ready. If everyone is ready the race starts at
// once; if just enough players are, the dialog of state 23 opens instead. In the remaining cases
// nothing happens.
void RequestLobbyRaceStart(uint32_t screen) {
  TraceCall("RequestLobbyRaceStart");
  LobbyView v(screen);
  OnlinePlayerList& l = v.list();
  if (v.managerAddress() == 0 || l.playerState[0] != uint32_t(kPlayerStateReady)) return;
  // Starts at 1 for the local player, whose readiness was checked above, so `ready <= 1` means
  // nobody else is ready.
  int32_t ready = 1;
  bool all_ready = true;
  for (int32_t j = 1; j < l.playerCount && j < kLobbyListPlayers; ++j) {
    if (l.playerState[j] == uint32_t(kPlayerStateReady)) {
      ++ready;
    } else {
      all_ready = false;
    }
  }
  if (!v.standard()) {
    if (l.markedCount < 2 || ready <= 1) return;
  } else {
    // A standard session may start with a single player, who must be marked. With company, at
    // least two must be marked and two ready: 3 players with 1 marked stop at the next line.
    if (l.markedCount < 1) return;
    if (l.markedCount == 1 && l.playerCount >= 2) return;
    const bool skip_ready = l.playerCount < 2 && l.markedCount == 1;
    if (!skip_ready && ready <= 1) return;
  }
  if (all_ready) {
    v.lobbyBusy() = 1;
    if (v.standard()) {
      StartQosListen(v.managerAddress(), 9, 4096, 0, 0);
    } else {
      StartQosListen(v.managerAddress(), 18, 0, 0, 0);
    }
    StartSessionRaceOf(v.managerAddress());
    return;
  }
  v.lobbyBusy() = 1;
  v.dialogRequest() = 1;
  v.s.lobbyState = 23;
  v.RestartDialogMovie();
}

// Returns the race code once per start, or 0 when there is nothing to take. The session type must
// match `standard`, and a call for the wrong type leaves the start flag set for the right one.
int32_t TakeStartedSessionRace(uint32_t screen, int32_t standard) {
  LobbyView v(screen);
  if (v.managerAddress() == 0 || v.s.lobbyState != 22) return 0;
  if (OnlineManagerGet29(v.managerAddress()) == 0 || v.standard() != (standard != 0)) return 0;
  TraceCall("TakeStartedSessionRace");
  // Cleared only after every check has passed; otherwise a call made too early would lose the
  // start.
  OnlineManagerSet29(v.managerAddress(), 0);
  const OnlinePlayerList& l = v.list();
  const int32_t stages = OptionSecondCount(v.optionTables());
  // A descriptor that names no course (the raw setting) races the first.
  const int32_t course = l.descriptorIndex >= 0 && l.descriptorIndex < stages ? int32_t(l.descriptorIndex) : 0;
  OnlineRaceSettings& race = OnlineSettings();
  race.stageIndex = course;
  race.lapCount = kOnlineRaceLaps;
  race.optionB = 0;
  race.optionD = 0;
  race.localItemIndex = int32_t(NetEntryWord(v.manager().localNetState));
  const int32_t code = v.standard() ? kSessionRaceStandard : kSessionRaceRanked;
  if (auto* log = CoreLogger()) {
    log->info("[online] the session's race starts: {}, course {}, {} lap{}, {} player{}", v.standard() ? "standard" : "ranked",
              course, kOnlineRaceLaps, kOnlineRaceLaps == 1 ? "" : "s", int32_t(l.playerCount), l.playerCount == 1 ? "" : "s");
  }
  return code;
}

}  // namespace game
