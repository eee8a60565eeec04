// Session publishing and the three matchmaking searches: the settings
// published as the signed-in user's contexts and properties, the hosted
// session requested, the searches started with their lists, their results
// polled into the manager's list (read only inside the transport's result
// buffer), filtered and joined.
#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/timing.h"
#include "console/xuser.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/session_handlers.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"
#include "manager_records.h"
#include "publishing.h"

namespace game {

namespace {

// A search finds sessions published within this many FILETIME units (120 s).
constexpr uint64_t kSearchWindow = 1'200'000'000;
constexpr uint32_t kStandardSessionFlags = 0x2E;
// The same bits as the standard flags plus 0x10. PublishUserPresenceA takes the standard flags for
// game type 1 and these for the others.
constexpr uint32_t kRankedSessionFlags = 0x3E;
constexpr int32_t kSearchPollLimit = 900;
// How far a ranked search A's result may lie from the player's own (either way).
constexpr int32_t kRankedFilterRange = 1000;
constexpr int32_t kNothingJoined = 3;
// The longest lists a search start builds.
constexpr uint32_t kMaxSearchContexts = 10;
// ScheduleSessionRequestA with game type 1 and every setting present fills both lists exactly: ten
// contexts and three properties. SearchLists does not check these limits, so raise them before
// adding an entry to a search.
constexpr uint32_t kMaxSearchProperties = 3;

// Search statuses.
constexpr int32_t kSearchResults = 1;
constexpr int32_t kSearchTimedOut = 4;
constexpr int32_t kSearchNoResults = 5;
constexpr int32_t kSearchFailed = 6;

// 2 and 3 can only come from the transport's poll, while 4 is the manager's own timeout. An empty
// result (5) is left out because the schedules answer it differently, and any other status means
// the search is still running.
bool SearchFailure(int32_t s) { return s == 2 || s == 3 || s == 4 || s == kSearchFailed; }

uint32_t g_dropped_results = 0;
OnceFlag g_dropped_results_logged;
OnceFlag g_bad_join_logged;

// The console's session search result (92 bytes, read only).
struct SearchResult {
  uint8_t sessionInformation[60];
  be<uint32_t> openPublic;
  be<uint32_t> openPrivate;
  be<uint32_t> filledPublic;
  be<uint32_t> filledPrivate;
  be<uint32_t> propertyCount;
  be<uint32_t> contextCount;
  be<uint32_t> properties;  // SearchProperty records
  be<uint32_t> contexts;    // SearchContext records
};
// Results are read in place from guest memory, so the layout has to match to the byte: 60 bytes of
// session information and eight 32-bit words make 92.
static_assert(offsetof(SearchResult, openPublic) == 60);
static_assert(offsetof(SearchResult, propertyCount) == 76);
static_assert(offsetof(SearchResult, contexts) == 88);
static_assert(sizeof(SearchResult) == 92);

// The lists a search start builds, in guest memory.
class SearchLists {
 public:
  SearchLists()
      : contexts_(frame_.Allocate(kMaxSearchContexts * sizeof(SearchContext))),
        properties_(frame_.Allocate(kMaxSearchProperties * sizeof(SearchProperty))) {}
  void Context(uint32_t id, int32_t value) {
    SearchContext& c = *GuestRef<SearchContext>(contexts_ + context_count_++ * uint32_t(sizeof(SearchContext)));
    c.id = id;
    c.value = uint32_t(value);
  }
  void ContextUnlessNone(uint32_t id, int32_t value) {
    // -1 marks a setting with no preference; leaving it out lets the search match sessions with
    // any value.
    if (value != -1) Context(id, value);
  }
  void Property32UnlessNone(uint32_t id, int32_t value) {
    if (value == -1) return;
    SearchProperty& p = NextProperty(id, kSearchPropertyInt32);
    // A 32-bit value takes the first four bytes of the big-endian 64-bit field, so 8 makes the
    // whole field 0x0000000800000000. PropertyValue shifts right by 32 to get it back.
    Store<uint32_t>(rex::HostToGuest(&p.value), uint32_t(value));
  }
  void Property64(uint32_t id, uint64_t value) { NextProperty(id, kSearchPropertyInt64).value = value; }
  uint32_t contexts() const { return contexts_; }
  uint32_t properties() const { return properties_; }
  uint32_t context_count() const { return context_count_; }
  uint32_t property_count() const { return property_count_; }

 private:
  SearchProperty& NextProperty(uint32_t id, uint8_t type) {
    SearchProperty& p = *GuestRef<SearchProperty>(properties_ + property_count_++ * uint32_t(sizeof(SearchProperty)));
    // Clears the padding and the half of the value that a 32-bit property does not write.
    std::memset(&p, 0, sizeof(p));
    p.id = id;
    p.type = type;
    return p;
  }
  // Must stay declared before the two addresses: members are initialised in declaration order, and
  // both addresses are allocated from this frame.
  GuestStackFrame frame_;
  uint32_t contexts_, properties_;
  uint32_t context_count_ = 0, property_count_ = 0;
};

// Now less the search window, kept as the manager's cut-off.
uint64_t SearchCutOff(OnlineManagerBase& b) {
  GuestStackFrame frame;
  // The time call writes to a guest address, so the eight bytes come from the guest stack and not
  // from a host variable.
  const uint32_t now = frame.Allocate(8);
  console::GetSystemTimeAsFileTime(now);
  // FILETIME counts 100 ns units, so 120 s is 1,200,000,000 of them. Hosts publish their publish
  // time as kPropertySessionTime, the property this cut-off is sent under.
  b.timeStamp = Load<uint64_t>(now) - kSearchWindow;
  return b.timeStamp;
}

// The lists of the searches that compare the game type and mode, context 16
// (and context 11 when asked) and the time cut-off.
void RunWiderSearch(OnlineManager& m, uint32_t maxResults, uint32_t query, bool context11) {
  // Slot counts and the finer race settings are left out, so this matches more sessions than
  // ScheduleSessionRequestA. At most four contexts and one property are used.
  OnlineManagerBase& b = m.base;
  SearchLists lists;
  lists.Context(kContextGameType, b.gameType);
  lists.Context(kContextGameMode, b.gameMode);
  if (context11) lists.Context(11, b.context11);
  lists.ContextUnlessNone(16, b.context16);
  lists.Property64(kPropertySessionTime, SearchCutOff(b));
  RunSessionRequest(b.transport, uint16_t(lists.context_count()), uint16_t(lists.property_count()), lists.contexts(),
                    lists.properties(), maxResults, query);
}

void ResetRaceOrder(OnlineManager& m) {
  // Run before a join so that no order from an earlier session is left in the manager.
  m.hostSubState = 0;
  m.ownOrder = kNoRaceOrder;
  std::memset(m.raceOrder, kNoRaceOrder, sizeof(m.raceOrder));
  m.orderEnd = kNoRaceOrder;
}

SearchEntry* Entries(const OnlineManagerBase& b) { return &*GuestRef<SearchEntry>(b.searchResults); }
// The entry holds the guest address of a record inside the transport's buffer, not a copy, so it
// is good only as long as that buffer keeps these results.
const SearchResult& ResultOf(const SearchEntry& e) { return *GuestRef<SearchResult>(e.result); }

// Whether [at, at + size) lies inside [begin, end).
bool Inside(uint64_t at, uint64_t size, uint64_t begin, uint64_t end) {
  // Comparing with end - at avoids a sum that could overflow, and at <= end has to be tested first
  // or the unsigned difference would wrap. For the range 100 to 200, 50 bytes at 150 fit and 51 do
  // not.
  return at >= begin && at <= end && size <= end - at;
}

// The results of the transport's buffer into the list: at most its
// capacity, the results the buffer holds, whose lists lie inside it.
int32_t CopySearchResults(OnlineManagerBase& b) {
  const SessionTransport& t = SessionTransportAt(b.transport);
  // The bounds are 64-bit so that a buffer near the top of the 32-bit address space does not wrap.
  const uint64_t begin = t.searchResults, end = begin + uint32_t(t.searchSize);
  // The buffer opens with eight bytes, the result count and the address of the first result, so it
  // must hold at least those before either is read.
  if (b.searchResults == 0 || begin == 0 || !Inside(begin, 8, begin, end)) return 0;
  const uint32_t count = Load<uint32_t>(uint32_t(begin));
  const uint64_t first = Load<uint32_t>(uint32_t(begin) + 4);
  SearchEntry* entries = Entries(b);
  int32_t n = 0;
  // k walks the buffer while n counts the entries kept; they drift apart as soon as a result is
  // dropped.
  for (uint32_t k = 0; k < count && uint32_t(n) < kSearchEntryCapacity; ++k) {
    const uint64_t at = first + uint64_t(k) * sizeof(SearchResult);
    if (!Inside(at, sizeof(SearchResult), begin, end)) break;  // the results the buffer holds
    const SearchResult& r = *GuestRef<SearchResult>(uint32_t(at));
    const auto list_inside = [&](uint32_t list, uint32_t n, uint64_t record) {
      // An empty list passes whatever its address, since nothing is read through it. The n here is
      // the list's own count, not the outer one, and the size is multiplied in 64 bits.
      return n == 0 || Inside(list, uint64_t(n) * record, begin, end);
    };
    const bool lists_inside = list_inside(r.properties, r.propertyCount, sizeof(SearchProperty)) &&
                              list_inside(r.contexts, r.contextCount, sizeof(SearchContext));
    if (!lists_inside) {
      ++g_dropped_results;
      if (g_dropped_results_logged.First()) {
        if (auto* log = CoreLogger()) {
          log->warn("[online] search result {} has lists outside the result buffer: dropped", k);
        }
      }
      continue;
    }
    // Keeps the position in the transport's buffer, which JoinSearchResult hands back to the
    // transport. If result 0 is dropped, the first entry has index 1.
    entries[n].index = int32_t(k);
    entries[n].result = uint32_t(at);
    ++n;
  }
  return n;
}

// The value of the result's first property with the id, or -1.
int32_t PropertyValue(const SearchResult& r, uint32_t id) {
  for (uint32_t k = 0; k < r.propertyCount; ++k) {
    const SearchProperty& p = *GuestRef<SearchProperty>(r.properties + k * uint32_t(sizeof(SearchProperty)));
    // Only the upper half is returned, which is where a 32-bit property lies.
    if (p.id == id) return int32_t(uint32_t(p.value >> 32));
  }
  return -1;
}

bool HasContext(const SearchResult& r, uint32_t id, uint32_t value) {
  for (uint32_t k = 0; k < r.contextCount; ++k) {
    const SearchContext& c = *GuestRef<SearchContext>(r.contexts + k * uint32_t(sizeof(SearchContext)));
    if (c.id == id && c.value == value) return true;
  }
  return false;
}

// Keeps the entries that pass, in order; false (the list as it was) when
// none does.
template <typename Test> bool KeepEntries(OnlineManagerBase& b, Test passes) {
  // The count must not exceed the capacity. Both callers filter only after CopySearchResults has
  // set it, which matters because ScheduleSessionRequestC parks the requested maximum in the same
  // field.
  SearchEntry kept[kSearchEntryCapacity];
  int32_t n = 0;
  SearchEntry* entries = Entries(b);
  for (int32_t k = 0; k < b.searchResultCount; ++k) {
    if (passes(ResultOf(entries[k]))) kept[n++] = entries[k];
  }
  // The list is written only when something passed, so the caller chooses what an empty outcome
  // means: FormatSessionDetails clears the list, the quick match goes on with it.
  if (n == 0) return false;
  std::memcpy(entries, kept, sizeof(SearchEntry) * uint32_t(n));
  b.searchResultCount = n;
  return true;
}

bool RankedFilterKeeps(int32_t mode, int32_t v, int32_t mine) {
  // A session that does not publish the property is kept in every mode.
  if (v == -1) return true;
  switch (mode) {
    case 0: {
      // Subtracting as unsigned keeps an extreme pair of values from being a signed overflow. With
      // 5000 as the player's own result, 4000 to 6000 pass, both ends included.
      const int32_t d = int32_t(uint32_t(v) - uint32_t(mine));
      return d >= -kRankedFilterRange && d <= kRankedFilterRange;
    }
    case 1: return v > mine;
    case 2: return v < mine;
    default: return false;
  }
}

// The quick match's preference passes.
bool PassKeeps(int pass, const SearchResult& r) {
  // Passes 3 and 4 test the same two contexts, first for either one and then for both, so the
  // stricter test only narrows what the looser one left.
  switch (pass) {
    case 0: return r.openPublic + r.openPrivate + r.filledPublic + r.filledPrivate > 7;
    case 1: return HasContext(r, 12, 0);
    case 2: return HasContext(r, 13, 2);
    case 3: return HasContext(r, 17, 1) || HasContext(r, 18, 1);
    default: return HasContext(r, 17, 1) && HasContext(r, 18, 1);
  }
}

}  // namespace

int32_t SignedInUser() { return QueryActiveUserSignin(kSystemServices); }

void PublishContext(uint32_t id, int32_t value) {
  if (const int32_t user = SignedInUser(); user >= 0) console::XUserSetContext(uint32_t(user), id, uint32_t(value));
}

void PublishPropertyAt(uint32_t id, uint32_t address, uint32_t size) {
  if (const int32_t user = SignedInUser(); user >= 0) console::XUserSetProperty(uint32_t(user), id, size, address);
}

int32_t PublishUserPresenceA(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  m.hostSubState = 0;
  // The host holds the first place: its own order and entry 0 are zero, and the remaining entries
  // stay empty until peers are placed.
  m.ownOrder = 0;
  m.raceOrder[0] = 0;
  std::memset(m.raceOrder + 1, kNoRaceOrder, sizeof(m.raceOrder) - 1);
  m.orderEnd = kNoRaceOrder;
  m.base.sessionFlags = m.base.gameType == 1 ? kStandardSessionFlags : kRankedSessionFlags;
  // 2 is the value the host poll returns for a failed creation, so a caller sees a missing sign-in
  // as the same failure.
  if (SignedInUser() < 0) return 2;
  // Only game type 0 publishes this property, the same type for which FormatSessionDetails filters
  // on it.
  if (m.base.gameType == 0) PublishProperty(kPropertySession12, &m.sessionProperty12);
  PublishContext(12, m.context12);
  PublishContext(13, m.context13);
  PublishContext(9, m.context9);
  PublishContext(18, m.context18);
  PublishContext(10, m.context10);
  PublishContext(17, m.context17);
  PublishContext(2, m.context2);
  PublishContext(14, m.context14);
  // Comes last because it requests the session, by which time the settings above are already set
  // for the user.
  return PublishSessionProperties(manager);
}

int32_t PublishSessionProperties(uint32_t manager) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  if (SignedInUser() < 0) return 2;
  PublishProperty(kPropertyTotalSlots, &b.totalSlots);
  PublishProperty(kPropertySession2F, &b.sessionProperty2F);
  PublishContext(kContextGameType, b.gameType);
  PublishContext(kContextGameMode, b.gameMode);
  PublishContext(11, b.context11);
  PublishContext(16, b.context16);
  console::GetSystemTimeAsFileTime(manager + offsetof(OnlineManagerBase, publishTime));
  PublishProperty(kPropertyPublishTime, &b.publishTime);
  // Both time properties carry the same instant. The second goes out from timeStamp, the field in
  // which a search keeps its cut-off.
  b.timeStamp = uint64_t(b.publishTime);
  PublishProperty(kPropertySessionTime, &b.timeStamp);
  if (b.transport != 0) {
    // The host's own place is one of the private slots; settings that leave
    // no public place give none (not a count wrapped round to 2^32 - 1).
    const int32_t private_slots = std::max(int32_t(b.privateSlots), 0);
    // With 8 slots in total and 1 private, 6 are public and 2 private, the host's included. With 2
    // in total and 4 private the difference is -3, so no public slot is given and 5 private ones.
    const int32_t public_slots = std::max(int32_t(b.totalSlots) - private_slots - 1, 0);
    CreateHostSession(b.transport, uint32_t(public_slots), uint32_t(private_slots + 1), b.sessionFlags, b.gameType,
                      b.gameMode);
  }
  // The poll counts its waits in this field, so it must be zero before the first poll, which runs
  // at once through the manager's virtual routine and supplies the result.
  b.waitFrames = 0;
  return CallGuest<int32_t>(VirtualRoutine(manager, kOnlineManagerPollHostSlot), manager);
}

void ScheduleSessionRequestA(uint32_t manager, uint32_t maxResults) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  SearchLists lists;
  lists.Property32UnlessNone(kPropertyTotalSlots, b.totalSlots);
  lists.Property32UnlessNone(kPropertySession2F, b.sessionProperty2F);
  lists.Context(kContextGameType, b.gameType);
  lists.Context(kContextGameMode, b.gameMode);
  lists.ContextUnlessNone(11, b.context11);
  lists.ContextUnlessNone(16, b.context16);
  // Contexts 12, 13 and 14 narrow the search for game type 1 only; for other types they are not
  // compared, even when set.
  if (b.gameType == 1) {
    lists.ContextUnlessNone(12, m.context12);
    lists.ContextUnlessNone(13, m.context13);
  }
  lists.ContextUnlessNone(9, m.context9);
  lists.ContextUnlessNone(10, m.context10);
  lists.ContextUnlessNone(2, m.context2);
  if (b.gameType == 1) lists.ContextUnlessNone(14, m.context14);
  lists.Property64(kPropertySessionTime, SearchCutOff(b));
  SubmitSessionSearch(manager, maxResults, lists.property_count(), lists.properties(), lists.context_count(),
                      lists.contexts());
}

int32_t SubmitSessionSearch(uint32_t manager, uint32_t maxResults, uint32_t propertyCount, uint32_t properties,
                            uint32_t contextCount, uint32_t contexts) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  if (b.transport != 0) {
    // The counts are narrowed to 16 bits, which the short lists of ScheduleSessionRequestA fit
    // easily.
    RunSessionRequest(b.transport, uint16_t(contextCount), uint16_t(propertyCount), contexts, properties, maxResults,
                      0);
  }
  b.waitFrames = 0;
  return CallGuest<int32_t>(VirtualRoutine(manager, kOnlineManagerSearchPollSlot), manager);
}

int32_t ScheduleSessionRequestB(uint32_t manager, uint32_t maxResults) {
  OnlineManager& m = OnlineManagerAt(manager);
  if (m.base.transport != 0) RunWiderSearch(m, maxResults, 1, false);
  // Set even without a transport: the next RunSessionScheduleB then gets kSearchFailed from the
  // poll and moves to state 5.
  m.searchStateB = 1;
  return 1;
}

int32_t ScheduleSessionRequestC(uint32_t manager, uint32_t maxResults) {
  OnlineManager& m = OnlineManagerAt(manager);
  // Holds the requested maximum until results arrive, so that RunSessionScheduleA can ask for the
  // same number in its second search. CopySearchResults then replaces it with the real count.
  m.base.searchResultCount = int32_t(maxResults);
  if (m.base.transport != 0) RunWiderSearch(m, maxResults, 0, true);
  m.quickMatchState = 1;
  return 1;
}

int32_t OnlineRequestForward(uint32_t manager, int32_t i) {
  ResetRaceOrder(OnlineManagerAt(manager));
  return JoinSearchResult(manager, i);
}

int32_t JoinSearchResult(uint32_t manager, int32_t i) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  // The index is checked against the filtered list, not the number of results the transport found.
  if (b.transport == 0 || b.searchResults == 0 || i < 0 || i >= b.searchResultCount) {
    if (g_bad_join_logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[online] search result {} is not in the list of {}: nothing joined", i,
                  int32_t(b.searchResultCount));
      }
    }
    return kNothingJoined;
  }
  const SearchEntry& e = Entries(b)[i];
  const SearchResult& r = ResultOf(e);
  // The host's own place is taken off the private slots, the reverse of the one
  // PublishSessionProperties adds.
  b.privateSlots = int32_t(r.openPrivate + r.filledPrivate - 1);
  b.totalSlots = int32_t(r.openPublic + r.filledPublic + r.openPrivate + r.filledPrivate);
  b.localPlayer.state = 2;
  // The transport needs the result's position in its own buffer, which differs from i once results
  // were dropped or filtered out.
  JoinSessionFromSearch(b.transport, uint32_t(int32_t(e.index)), b.gameType, 0);
  b.waitFrames = 0;
  return CallGuest<int32_t>(VirtualRoutine(manager, kOnlineManagerPollJoinSlot), manager);
}

uint32_t ForwardPeerQuery(uint32_t manager, int32_t key) {
  const uint32_t transport = OnlineManagerAt(manager).base.transport;
  return transport != 0 ? KickPeer(PeerNetworkOf(transport), key) : 0;
}

int32_t PollTransportSearch(uint32_t manager) {
  OnlineManagerBase& b = OnlineManagerAt(manager).base;
  if (b.transport == 0) return kSearchFailed;
  int32_t s = int32_t(PollSearchRequest(b.transport));
  if (s == kSearchResults) {
    // The count can be 0 although the status says there are results, when the buffer held none
    // that could be kept.
    b.searchResultCount = CopySearchResults(b);
    return kSearchResults;
  }
  // Only a search that is still unanswered or has reported another status counts towards the
  // limit; after more than 900 such polls the status becomes a timeout.
  if (s != kSearchNoResults && s != kSearchFailed) {
    b.waitFrames = b.waitFrames + 1;
    if (b.waitFrames > kSearchPollLimit) s = kSearchTimedOut;
  }
  return s;
}

int32_t FormatSessionDetails(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  const int32_t s = PollTransportSearch(manager);
  // sessionProperty12 doubles as the filter mode and -1 means no filter; in that case, and for
  // other game types, the results go back untouched.
  if (s != kSearchResults || b.searchResultCount <= 0 || b.gameType != 0 || m.sessionProperty12 == -1) return s;
  const int32_t mode = m.sessionProperty12;
  const int32_t mine = m.localNetState.resultValue;
  if (!KeepEntries(b, [&](const SearchResult& r) {
        return RankedFilterKeeps(mode, PropertyValue(r, kPropertySession12), mine);
      })) {
    // When the filter rejects everything, the caller sees the same status as for a search that
    // found nothing.
    b.searchResultCount = 0;
    return kSearchNoResults;
  }
  return kSearchResults;
}

int32_t RunSessionScheduleB(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  // State 1 is a running search; it becomes 2 for no results, 4 for results or 5 for failure. In
  // any other state the call just returns it, without polling.
  if (m.searchStateB == 1) {
    const int32_t s = PollTransportSearch(manager);
    if (s == kSearchNoResults) {
      m.searchStateB = 2;
    } else if (SearchFailure(s)) {
      m.searchStateB = 5;
    } else if (s == kSearchResults) {
      m.searchStateB = 4;
    }
  }
  return m.searchStateB;
}

int32_t RunSessionScheduleA(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  // State 1 is the first search and 2 the wider one. Finding nothing leads from 1 to 2 and from 2
  // to 3, and a failure in either gives 7.
  if (m.quickMatchState == 1 || m.quickMatchState == 2) {
    const bool first = m.quickMatchState == 1;
    const int32_t s = PollTransportSearch(manager);
    if (s == kSearchNoResults) {
      if (first) {
        // The wider second search, for as many results as the first asked.
        if (b.transport != 0) RunWiderSearch(m, uint32_t(int32_t(b.searchResultCount)), 0, false);
        m.quickMatchState = 2;
      } else {
        m.quickMatchState = 3;
      }
    } else if (s == kSearchResults) {
      m.quickMatchState = 4;
    } else if (SearchFailure(s)) {
      m.quickMatchState = 7;
      return 7;
    }
  }
  // A separate test, not an else, so results are filtered in the same call that finds them and the
  // caller gets 6, never 4.
  if (m.quickMatchState == 4) {
    // Stops at a single result or at the first pass that none survives. If pass 0 cuts five
    // results to three and pass 1 would keep none, those three stay and the later passes are not
    // tried.
    for (int pass = 0; pass < 5 && b.searchResultCount >= 2; ++pass) {
      if (!KeepEntries(b, [&](const SearchResult& r) { return PassKeeps(pass, r); })) break;
    }
    m.quickMatchState = 6;
  }
  return m.quickMatchState;
}

uint32_t DroppedSearchResults() { return g_dropped_results; }
// Clears the count only; the flag for the log stays set, so a later drop is counted but not logged
// again.
void ResetDroppedSearchResults() { g_dropped_results = 0; }

}  // namespace game
