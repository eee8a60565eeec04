// The matchmaking search: the result buffer, the argument arrays, the
// asynchronous search and its poll.
#include <cstring>

#include "console/heap.h"
#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/data_area.h"
#include "membership_internal.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace mb = membership;

namespace {

// The two argument arrays, reused by every search: they hold as many
// records as the online manager passes (at most 16 each).
struct SearchArguments {
  // Both fields are guest addresses, not host pointers, so their elements are reached through
  // GuestRef, Load and Store.
  uint32_t contexts;
  uint32_t properties;
};
// The static is set up by the first search and stays for the rest of the run. The arrays have to
// outlive RunSessionRequest, which returns while the search may still be pending.
SearchArguments& Arguments() {
  static SearchArguments a{rex::memory::AllocateGuestData(kMaxSearchArguments * sizeof(SearchContext)),
                           rex::memory::AllocateGuestData(kMaxSearchArguments * sizeof(SearchProperty))};
  return a;
}

// Bytes ahead of the first result record in the buffer. The word at offset 0 is the count that
// PollSearchRequest reads.
constexpr uint32_t kResultsHead = 8;

}  // namespace

// Calls the service twice: once without a buffer as a size query, then with the buffer and the
// arguments. The outcome is left in searchStatus: 0 means running, 2 a failed size query, 3 no
// memory, 4 a search that could not start. PollSearchRequest adds the later outcomes.
void RunSessionRequest(uint32_t transport, uint16_t contextCount, uint16_t propertyCount, uint32_t contexts,
                       uint32_t properties, uint32_t resultCount, uint32_t procedure) {
  SessionTransport& t = mb::T(transport);
  // PollSearchRequest looks at the request only while this is 0, so the outcome of an earlier
  // search has to be cleared first.
  t.searchStatus = 0;
  t.searchSize = 0;
  // On a client the message handlers compare a sender with this member's address, so a new search
  // also forgets the previous host.
  std::memset(&t.secondMember, 0, sizeof(t.secondMember));
  std::memset(&t.request, 0, sizeof(t.request));
  const uint32_t sizeAt = transport + offsetof(SessionTransport, searchSize);
  const uint32_t user = uint32_t(int32_t(t.activeUser));
  // With no buffer and a size of 0, the expected answer is kErrorInsufficientBuffer, with the
  // needed size stored through sizeAt.
  const uint32_t query = console::XSessionSearch(procedure, user, resultCount, 0, 0, 0, 0, sizeAt, 0, mb::RequestOf(transport));
  SessionEvent(event_colour::kPurple, "session search: size query");
  SessionEventValue(event_colour::kPurple, "size %u", uint32_t(t.searchSize));
  // Every other answer counts as a failure, even a success code, and so does a reported size of 0.
  if (query != console::kErrorInsufficientBuffer || t.searchSize == 0) {
    t.searchStatus = 2;
    t.searchError = query;
    SessionEventValue(event_colour::kDarkRed, "the search size query failed: %08X", query);
    return;
  }
  if (contextCount > kMaxSearchArguments || propertyCount > kMaxSearchArguments) {
    // More than the arrays hold: the search cannot be started.
    t.searchStatus = 4;
    t.searchError = console::kErrorInvalidParameter;
    SessionEventValue(event_colour::kDarkRed, "a search of %u contexts and %u properties is too long",
                      uint32_t(contextCount), uint32_t(propertyCount));
    return;
  }
  // The size is worked out from the results asked for and replaces the queried one, which served
  // only as a check. PollSearchRequest reverses this sum to learn how many results fit.
  t.searchSize = resultCount * console::kSearchResultSize + kResultsHead;
  SessionEventValue(event_colour::kPurple, "result buffer %u bytes", uint32_t(t.searchSize));
  // The old buffer goes first, because the next line overwrites the only pointer to it held here.
  FreeTransportSearchResults(transport);
  t.searchResults = console::OperatorNewArray(t.searchSize);
  if (t.searchResults == 0) {
    t.searchStatus = 3;
    SessionEvent(event_colour::kDarkRed, "no room for the search results");
    return;
  }
  // The search is given these arrays and not the caller's, so the caller's need to stay valid only
  // during this call.
  SearchArguments& a = Arguments();
  SessionEvent(event_colour::kCyan, "search contexts");
  for (uint32_t i = 0; i < contextCount; ++i) {
    const SearchContext& from = *GuestRef<SearchContext>(contexts + i * uint32_t(sizeof(SearchContext)));
    SearchContext& to = *GuestRef<SearchContext>(a.contexts + i * uint32_t(sizeof(SearchContext)));
    to.id = uint32_t(from.id);
    to.value = uint32_t(from.value);
    LogUserContext(to.id, to.value);
  }
  SessionEvent(event_colour::kCyan, "search properties");
  for (uint32_t i = 0; i < propertyCount; ++i) {
    const uint32_t from = properties + i * uint32_t(sizeof(SearchProperty));
    const uint32_t to = a.properties + i * uint32_t(sizeof(SearchProperty));
    Store<uint32_t>(to, Load<uint32_t>(from));
    Store<uint8_t>(to + offsetof(SearchProperty, type), Load<uint8_t>(from + offsetof(SearchProperty, type)));
    // Only the value's first word travels.
    Store<uint32_t>(to + offsetof(SearchProperty, value), Load<uint32_t>(from + offsetof(SearchProperty, value)));
    LogUserProperty(Load<uint32_t>(to), Load<uint32_t>(to + offsetof(SearchProperty, value)));
  }
  // The service takes the property count and array before the context ones, the reverse of this
  // function's own parameters.
  const uint32_t result = console::XSessionSearch(procedure, user, resultCount, propertyCount, contextCount,
                                                  a.properties, a.contexts, sizeAt, t.searchResults,
                                                  mb::RequestOf(transport));
  SessionEvent(event_colour::kPurple, "session search started");
  SessionEventValue(event_colour::kMagenta, "query %u, %u results", procedure, resultCount);
  SessionEventValue(event_colour::kMagenta, "%u contexts, %u properties", uint32_t(contextCount),
                    uint32_t(propertyCount));
  SessionEventValue(event_colour::kMagenta, "size %u", uint32_t(t.searchSize));
  // An immediate 0 is handled like a pending search: searchStatus stays 0 and the poll works out
  // the outcome.
  if (result == console::kErrorIoPending || result == 0) return;
  t.searchStatus = 4;
  t.searchError = result;
  SessionEventValue(event_colour::kDarkRed, "the search could not start: %08X", result);
}

// Returns 0 while the search runs, then 1 for sessions found, 5 for none and 6 for a failure. The
// first nonzero status is kept, so later calls return it without touching the request again.
uint32_t PollSearchRequest(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  if (t.searchStatus != 0) return t.searchStatus;
  if (t.request.status == console::kErrorIoPending) return 0;
  const uint32_t error = console::XGetOverlappedExtendedError(mb::RequestOf(transport));
  // The extended error is an HRESULT, whose top bit marks failure, so a failed one is negative as
  // a signed number.
  if (int32_t(error) < 0) {
    t.searchStatus = 6;
    t.searchError = error;
    SessionEventValue(event_colour::kDarkRed, "the search failed: %08X", error);
    return t.searchStatus;
  }
  // The service's count is outside input: at most the results asked.
  const uint32_t asked = t.searchSize >= kResultsHead ? (t.searchSize - kResultsHead) / console::kSearchResultSize : 0;
  uint32_t found = t.searchResults != 0 && t.searchSize >= kResultsHead ? Load<uint32_t>(t.searchResults) : 0;
  if (found > asked) {
    SessionEventValue(event_colour::kDarkRed, "the search claims %u sessions of %u asked", found, asked);
    found = asked;
    // The lowered count is written back, so whoever reads it from the buffer later sees the
    // bounded value as well.
    Store<uint32_t>(t.searchResults, found);
  }
  if (found != 0) {
    t.searchStatus = 1;
    SessionEventValue(event_colour::kGreen, "%u sessions found", found);
  } else {
    t.searchStatus = 5;
    SessionEvent(event_colour::kGrey, "no sessions found");
  }
  return t.searchStatus;
}

}  // namespace game
