// The online lobby of the front-end screen: one state machine of 47 states
// stepped once a frame (RunOnlineLobbyScreen) that takes the player from
// the main menu into an online session (quick match, a search with a list
// to pick from, creating a session), runs the in-session lobby until the
// race starts or the session ends, leaves the session and shows leaderboard
// pages; its entry routines, the session set-up from the player's online
// options, the session steps and the lobby's own statistics requests.
// Every wait is a word checked once a frame. Game thread only.
#pragma once

#include <cstdint>

#include "game/online_screens/screen_data_records.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

void RegisterOnlineScreensRoutines(rex::FunctionTableBuilder& builder);

inline constexpr int32_t kLobbyStates = 47;
inline constexpr int32_t kLobbySessionEntries = 50;
// The quick match gives up joining after this many frames of search and join.
inline constexpr int32_t kLobbyStepFrames = 840;
// Frames the empty friends notice stays.
inline constexpr int32_t kBoardNoticeFrames = 61;
// The key a set-up falls back on.
inline constexpr int32_t kFallbackKey = 36;
// The net word cap of a standard game's own values.
inline constexpr int32_t kNetWordCap = 9999;
// The rating values of a ranked player without a rank.
inline constexpr int32_t kUnrankedRating = 1000;

// The course map of the in-session lobby: its movie slot, the offset taken
// from the course record's map bases, the scale of its angle and the
// coordinate of a marker off the map.
inline constexpr uint32_t kCourseMapSlot = 20;
inline constexpr float kCourseMapOffset = 0.0f;
inline constexpr float kCourseMapAngleScale = 0.017453292f;  // degrees to radians
inline constexpr float kCourseMapOffMap = -10000.0f;
// The name of marker j (1 to 15) of the course map movie.
uint32_t CourseMarkerName(int32_t j);

// The lobby's globals (in a guest data block of ours).
struct LobbyGlobals {
  be<int32_t> stepCounter;          // frames of the quick match's search and joins
  be<int32_t> boardCounter;         // frames of the empty friends notice
  be<uint32_t> qosResult;           // the QoS lookup's result record, 0 none
  be<int32_t> lastAdvertisedCount;  // the player count of the last advertisement
  be<int32_t> noticeCount;          // the option tables' notice count
  OnlinePlayerList tempList;        // the in-session lobby's rebuilt list
};
// The class tables of the two record kinds the lobby owns: slot 0 of the
// search entry's is its initialiser.
uint32_t SessionSearchEntryClass();
uint32_t OnlinePlayerListClass();
uint32_t LobbyGlobalsBlock();
inline LobbyGlobals& Lobby() { return *GuestRef<LobbyGlobals>(LobbyGlobalsBlock()); }

// The state machine and the routines that write its state.
void RunOnlineLobbyScreen(uint32_t screen);
void StartOnlineLobby(uint32_t screen);
void CloseOnlineLobby(uint32_t screen, int32_t keepSession);
void BeginQuickMatch(uint32_t screen, int32_t gameType);
void BeginCustomMatchSearch(uint32_t screen, int32_t gameType);
void BeginSessionCreate(uint32_t screen, int32_t gameType);
void BeginJoinSelectedSession(uint32_t screen);
void RequestLobbyRaceStart(uint32_t screen);

// Session steps (the bodies of states 7, 8, 10, 11, 12, 15, 18, 33, 35).
void PollSessionSchedule(uint32_t screen);
void PollSearchJoin(uint32_t screen);
void PollSessionSearch(uint32_t screen);
void ShowSessionList(uint32_t screen);
void UpdateSessionEntriesFromQos(uint32_t screen);
void PollSelectedJoin(uint32_t screen);
void PollSessionCreate(uint32_t screen);
void LeaveLobbySession(uint32_t screen);
void PollLobbyLeave(uint32_t screen);

// The in-session lobby (state 22).
void RunInSessionLobby(uint32_t screen);
void SelectLocalEntryRecord(uint32_t screen);
void CloneOnlinePlayerList(uint32_t target, uint32_t source);

// The hand-off of the session's race to the game flow: the lobby's movie asks
// it on every update. Once the bound online manager has started the race
// (its race-started byte set) while the lobby is in the session and the
// session's game type is the one asked (`standard` non-zero: standard), the
// online race settings are filled from the session (the course of the
// player list's descriptor index, the local player's entry record,
// kOnlineRaceLaps laps), the byte is cleared (the race is handed off once)
// and the result is the race's selection code: kSessionRaceStandard or
// kSessionRaceRanked. Otherwise 0 and nothing changes.
int32_t TakeStartedSessionRace(uint32_t screen, int32_t standard);
// The selection codes of the two online races (race types 5 and 4).
inline constexpr int32_t kSessionRaceStandard = 1320, kSessionRaceRanked = 1310;
// The laps of an online race.
inline constexpr int32_t kOnlineRaceLaps = 1;
// The places of a created session while the profile's online options give
// none: the host and the fourteen consoles the session transport serves.
inline constexpr int32_t kDefaultSessionSlots = 15;

// Set-up from the player's online options.
void WriteSessionSettings(uint32_t screen);
void SetNetStateFromScreen(uint32_t screen);
void SetPlayerTarget(uint32_t screen, int32_t on, int32_t entry);
int32_t OptionValueToIndex(int32_t value);
int32_t MapSessionOptionIndex(int32_t value);

// Entry, exit and the player's own statistics.
void AllocateScreenArray(uint32_t screen);
void KickListedPlayer(uint32_t screen, int32_t entry);
int32_t IsOnlineStateSettled();
void RequestLobbyOwnRow(uint32_t screen);
int32_t PollLobbyStats(uint32_t screen);
int32_t RequestLobbyFriendsRows(uint32_t screen);
int32_t CountLobbyRankedFriendRows(uint32_t screen);
// The leaderboard view id of a board (a second-table record) and a base.
uint32_t GetLeaderboardViewId(uint32_t screen, int32_t board, int32_t base);

// The dialog child's looks and the main movie's child looks (our texts).
inline constexpr const char kLobbyDialogChild[] = "LobbyDialog";
inline constexpr const char kLobbyWaitLook[] = "Wait";
inline constexpr const char kLobbyNoticeLook[] = "Notice";
inline constexpr const char kLobbyQuestionLook[] = "Question";
inline constexpr const char kLobbyCloseLook[] = "Close";
inline constexpr const char kLobbyMainChild[] = "LobbyEntry";
inline constexpr const char kLobbyEntryLook[] = "Online";
inline constexpr const char kLobbyStandardLook[] = "Standard";
inline constexpr const char kLobbyRankedLook[] = "Ranked";
// The guest address of one of these texts.
uint32_t LobbyName(const char* text);

}  // namespace game
