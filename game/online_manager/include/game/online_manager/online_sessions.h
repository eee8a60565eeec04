// The online manager's session operations: the exchange of the local status
// with the session transport's records and the peer events that fill the
// player records; the polls that make this console the host or a client and
// the reset for a new session; publishing the session settings and the
// three matchmaking searches with their polls and result filters; the race
// part's per-frame update.
//
// The virtual operations (class table slots, online_manager_object.h) run
// their base part first, then the derived class's extension; the base parts
// are the base class table's.
#pragma once

#include <cstdint>

namespace game {

// Player record exchange.
// Once a frame while online: the session status record (on the host) and the
// local peer record from the manager's state, each marked for resending when
// it changed, and the matching contexts and properties published for the
// signed-in user. Always 0.
int32_t PublishLocalStatusBase(uint32_t manager);
int32_t PublishLocalStatus(uint32_t manager);
// A peer joined (kind 0), left (1) or the session state changed (2): the
// player record and net state of its slot are filled or cleared, a notice
// posted, and on the host the race order given and sent. An event of kind 0
// or 1 whose peer id names no remote peer slot is dropped (counted, logged
// once).
void HandlePeerEventBase(uint32_t manager, uint32_t event);
void HandlePeerEvent(uint32_t manager, uint32_t event);
// Peer events dropped since the start, or since the last reset.
uint32_t DroppedPeerEvents();
void ResetDroppedPeerEvents();

// Session entry and reset.
// 0 pending, 1 created (this console hosts), 2 failed at once or more than
// 900 polls, 3 and 4 the transport's failures.
int32_t PollHostSessionBase(uint32_t manager);
int32_t PollHostSession(uint32_t manager);
// 0 waiting, 1 joined (this console is a client), 3 failed, 4 no answer (the
// transport's 10,000 ms or more than 900 polls); other failures as the
// transport gives them.
int32_t PollJoinSessionBase(uint32_t manager);
int32_t PollJoinSession(uint32_t manager);
// Starts the transport on first use; every session field, player record,
// the race order and the net states ready for a new session.
void ResetForNewSessionBase(uint32_t manager);
void ResetForNewSession(uint32_t manager);
// The derived class's forwarder: RestartSessionStart.
int32_t StartSessionRace(uint32_t manager);

// Publishing and searches (maxResults: the lobby passes 50).
// The race order reset, the session flags chosen, the lobby contexts
// published, then PublishSessionProperties; 2 when no user is signed in
// online.
int32_t PublishUserPresenceA(uint32_t manager);
// The session contexts and properties published with their times, the
// hosted session requested; the result of its first poll (2 without a user).
int32_t PublishSessionProperties(uint32_t manager);
// Search A with the whole settings; its results polled at once.
void ScheduleSessionRequestA(uint32_t manager, uint32_t maxResults);
int32_t SubmitSessionSearch(uint32_t manager, uint32_t maxResults, uint32_t propertyCount, uint32_t properties,
                            uint32_t contextCount, uint32_t contexts);
// Search B and the quick match; 1.
int32_t ScheduleSessionRequestB(uint32_t manager, uint32_t maxResults);
int32_t ScheduleSessionRequestC(uint32_t manager, uint32_t maxResults);
// The race order reset, then JoinSearchResult.
int32_t OnlineRequestForward(uint32_t manager, int32_t i);
// Joins entry i of the search results; the result of the first join poll,
// or 3 (nothing joined) for an i outside the list.
int32_t JoinSearchResult(uint32_t manager, int32_t i);
// Kicks the peer of the key (the host only): 1 when asked, else 0.
uint32_t ForwardPeerQuery(uint32_t manager, int32_t key);
// On the host: the sub-state back to the start of the session start; 0.
// -1 on other consoles, nothing changed.
int32_t RestartSessionStart(uint32_t manager);

// Search polling and filters.
// The transport's search status (4 after more than 900 polls); on results
// the list holds the results that lie whole in the transport's buffer (at
// most kSearchEntryCapacity; a result whose lists leave the buffer is
// dropped, counted and logged once).
int32_t PollTransportSearch(uint32_t manager);
// Search A: the status, or 5 when the ranked filter kept nothing.
int32_t FormatSessionDetails(uint32_t manager);
// Search B's and the quick match's state after the step.
int32_t RunSessionScheduleB(uint32_t manager);
int32_t RunSessionScheduleA(uint32_t manager);
uint32_t DroppedSearchResults();
void ResetDroppedSearchResults();

// The race part's frame: UpdateOnlineState, then the race order and the
// peers' race values into the net states, the host's session settings and
// race step decoded on a client, the host's race step advanced, the local
// race phase. The result of UpdateOnlineState.
int32_t UpdateOnlineManager(uint32_t manager);

}  // namespace game
