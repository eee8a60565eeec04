// The online screens' small typed records (a class reference, a kind word,
// then the kind's payload): list states, selection records, the lobby's
// session search entries and the online player list; their initialisers,
// the decoding of one console search result into a search entry, and the
// value mappers between session context values and screen item numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

enum ScreenDataKind : uint32_t {
  kScreenDataReset = 0,
  kScreenListStateKind = 1,
  kScreenListStateBKind = 2,
  kSessionSearchEntryKind = 3,
  kOnlinePlayerListKind = 4,
  kScreenSelectionKind = 5,
};

struct ScreenDataRecord {
  be<uint32_t> classTable;  // set by the owner, never by the initialisers
  be<uint32_t> kind;
};
static_assert(sizeof(ScreenDataRecord) == 8);

struct ScreenListState {
  ScreenDataRecord head;
  be<uint32_t> wordA;
  be<uint32_t> wordB;
  be<uint32_t> words13[13];
  be<uint32_t> words28[28];
};
static_assert(offsetof(ScreenListState, words13) == 16);
static_assert(offsetof(ScreenListState, words28) == 68);
static_assert(sizeof(ScreenListState) == 180);

struct ScreenSelectionRecord {
  ScreenDataRecord head;
  be<uint32_t> words[14];
};
static_assert(sizeof(ScreenSelectionRecord) == 64);

inline constexpr int32_t kLobbyListPlayers = 16;
inline constexpr uint32_t kLobbyNameRoom = 32;

// One session a search found, as the lobby's list shows it.
struct SessionSearchEntry {
  ScreenDataRecord head;
  be<int32_t> descriptorIndex;   // second-table record of context 9
  be<int32_t> averageValueA;     // of the advertised players
  be<int32_t> validatedKey;      // context 2 when a first-table key, else -1
  be<int32_t> contextB;          // context 10 through MapSessionContextB
  be<int32_t> contextA;          // context 11 through MapSessionContextA
  be<int32_t> selectionItem;     // context 4 through MapSelectionToItem
  be<int32_t> totalSlots;
  be<int32_t> filledSlots;
  be<int32_t> context12;
  be<int32_t> context14;
  be<int32_t> context13;
  be<int32_t> property2F;
  be<int32_t> linkQuality;       // 3, 2, 1 by the median round trip; 0 unknown
  be<uint32_t> valueA[kLobbyListPlayers];
  be<uint32_t> valueB[kLobbyListPlayers];
  be<uint32_t> valueC[kLobbyListPlayers];
  char names[kLobbyListPlayers][kLobbyNameRoom];
  be<uint32_t> present[kLobbyListPlayers];
  uint8_t pad828[4];
  be<uint64_t> playerIds[kLobbyListPlayers];
};
static_assert(offsetof(SessionSearchEntry, descriptorIndex) == 8);
static_assert(offsetof(SessionSearchEntry, linkQuality) == 56);
static_assert(offsetof(SessionSearchEntry, valueA) == 60);
static_assert(offsetof(SessionSearchEntry, names) == 252);
static_assert(offsetof(SessionSearchEntry, present) == 764);
static_assert(offsetof(SessionSearchEntry, playerIds) == 832);
static_assert(sizeof(SessionSearchEntry) == 960);

// The session's players as the lobby and its screens show them: entry 0 the
// local player, then the occupied remote player records in table order.
struct OnlinePlayerList {
  ScreenDataRecord head;
  be<int32_t> playerCount;
  be<int32_t> markedCount;
  be<int32_t> settingA;
  be<int32_t> openCount;
  be<int32_t> descriptorIndex;
  be<int32_t> mappedValue;
  be<int32_t> keySetting;
  be<int32_t> contextScalar;
  be<int32_t> settingC;
  be<int32_t> settingD;
  be<int32_t> settingE;
  be<uint32_t> nameRef[kLobbyListPlayers];
  be<uint32_t> netWord1[kLobbyListPlayers];
  be<uint32_t> reserved[kLobbyListPlayers];
  be<uint32_t> netWord2[kLobbyListPlayers];
  be<uint32_t> netWord3[kLobbyListPlayers];
  uint8_t pad372[4];
  be<uint64_t> playerId[kLobbyListPlayers];
  be<uint32_t> wordF[kLobbyListPlayers];
  be<uint32_t> byteG[kLobbyListPlayers];
  be<uint32_t> friendFlag[kLobbyListPlayers];
  be<uint32_t> voiceStatus[kLobbyListPlayers];
  be<uint32_t> voiceAge[kLobbyListPlayers];
  be<uint32_t> marked[kLobbyListPlayers];
  be<float> netX[kLobbyListPlayers];
  be<float> netY[kLobbyListPlayers];
  be<uint32_t> wordH[kLobbyListPlayers];
  be<uint32_t> playerState[kLobbyListPlayers];
};
static_assert(offsetof(OnlinePlayerList, playerCount) == 8);
static_assert(offsetof(OnlinePlayerList, settingE) == 48);
static_assert(offsetof(OnlinePlayerList, nameRef) == 52);
static_assert(offsetof(OnlinePlayerList, pad372) == 372);
static_assert(offsetof(OnlinePlayerList, playerId) == 376);
static_assert(offsetof(OnlinePlayerList, wordF) == 504);
static_assert(offsetof(OnlinePlayerList, voiceAge) == 760);
static_assert(offsetof(OnlinePlayerList, playerState) == 1080);
static_assert(sizeof(OnlinePlayerList) == 1144);
inline constexpr uint32_t kOnlinePlayerListSize = sizeof(OnlinePlayerList);

// The host's advertisement, published as its QoS data and read from the
// QoS replies of a search (big-endian; entry 0 is the host).
inline constexpr uint32_t kAdvertNameRoom = 16;
struct SessionAdvertPlayer {
  char name[kAdvertNameRoom];
  be<uint64_t> playerId;
  be<int32_t> netWord1;
  be<int32_t> netWord2;
  be<int32_t> netWord3;
  uint8_t unused36[4];
};
static_assert(offsetof(SessionAdvertPlayer, netWord3) == 32);
static_assert(sizeof(SessionAdvertPlayer) == 40);
struct SessionAdvert {
  uint8_t playerCount;  // 1 to 16
  uint8_t reserved[7];
  SessionAdvertPlayer players[kLobbyListPlayers];
};
static_assert(offsetof(SessionAdvert, players) == 8);
static_assert(offsetof(SessionAdvert, players) + offsetof(SessionAdvertPlayer, playerId) == 24);
static_assert(sizeof(SessionAdvert) == 648);
inline constexpr uint32_t kSessionAdvertSize = sizeof(SessionAdvert);

inline OnlinePlayerList& PlayerListAt(uint32_t list) { return *GuestRef<OnlinePlayerList>(list); }
inline SessionSearchEntry& SearchEntryAt(uint32_t entry) { return *GuestRef<SessionSearchEntry>(entry); }

void ResetScreenDataRecord(uint32_t record);
void InitScreenListState(uint32_t record);
void InitScreenListStateB(uint32_t record);
void InitSessionSearchEntry(uint32_t entry);
// Kind 4; every scalar but the marked count and every array but the voice
// status ages become 0.
void ClearOnlinePlayerList(uint32_t list);
void InitScreenSelectionRecord(uint32_t record);

// The option tables as the online screens read them: first-table records
// (the item table) carry a key, a value, a class word and selection bytes
// A and B; second-table records (the stage table) a descriptor number and
// word S. Getters answer -1 outside their table.
int32_t OptionKey(uint32_t tables, int32_t record);
int32_t OptionValue(uint32_t tables, int32_t record);
int32_t OptionClass(uint32_t tables, int32_t record);
int32_t OptionSelectionA(uint32_t tables, int32_t record);
int32_t OptionSelectionB(uint32_t tables, int32_t record);
int32_t OptionDescriptor(uint32_t tables, int32_t record);
int32_t OptionWordS(uint32_t tables, int32_t record);
int32_t OptionFirstCount(uint32_t tables);
int32_t OptionSecondCount(uint32_t tables);
// The first second-table record whose descriptor number is `descriptor`, or
// -1; the first first-table record with key `key`, or -1.
int32_t FindDescriptorRecord(uint32_t tables, int32_t descriptor);
int32_t FindKeyRecord(uint32_t tables, int32_t key);

// Fills the settings block of `entry` from the console search result that
// the two-word item `item` names (its second word), with the option tables.
// A result whose context or property list does not lie inside the result
// is read only as far as its lists lie inside (logged once).
void DecodeSessionSearchResult(uint32_t entry, uint32_t item, uint32_t tables);

int32_t MapSessionContextA(int32_t value);
int32_t MapSessionContextB(int32_t value);
int32_t MapSelectionToItem(int32_t value);
int32_t MapItemCodeToItem(int32_t value);
int32_t MapOptionOrder(int32_t value);
// The record holds three words, an index word and an array of words after
// it: 341 the array word the index selects (entry n the n-th word after the
// index; -1 for an index below 0 or past `arrayWords`), 342 the index, 343 /
// 344 / 350 the words two, one and three before it; -1 for other codes.
int32_t GetScreenCodeValue(uint32_t record, int32_t code, int32_t arrayWords);
// The small range maps of the session settings.
int32_t MapRange0To2(int32_t value);   // 0..2 kept, else -1
int32_t MapRange0To3(int32_t value);   // 0..3 kept, else -1
int32_t MapRangeShift1(int32_t value); // 0..2 to 1..3, else -1

}  // namespace game
