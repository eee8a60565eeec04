// The screen movies' value and list queries (host slots 3 and 2), the
// list, system-UI and online set-up commands 400 to 699, the small code
// maps they use and the text id maps of the text elements.
//
// Positions and entry numbers come from the movies and from downloaded
// pages: every read of a screen array is bounded by that array (12 entries
// of 64 bytes, 11 of 48, 17 player ids, 16 words of the online arrays and
// strings, 16 player records); a downloaded page is read only when its
// address is set and the entry lies below the screen's entry count. A read
// outside answers the neutral value and is logged once.
#pragma once

#include <cstdint>

#include "game/front_end_screens/movie_menu_screen.h"
#include "game/online/stats_record.h"
#include "game/online_screens/online_lobby.h"
#include "game/online_screens/screen_data_records.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Text ids of small record codes (-1 outside their tables).
int32_t TextIdFromCode10(int32_t code);
int32_t TextIdFromCode8(int32_t code);
int32_t TextIdFromCode5(int32_t code);

// The map menu's words that GetScreenCodeValue reads (three words, the
// index word at +416, then the array to the object's end).
inline constexpr uint32_t kMenuCodeWords = 404;
inline constexpr int32_t kMenuCodeArrayWords = int32_t((kMovieMenuScreenSize - 420) / 4);

// (host, id): one value of the screen, its progress block, record tables or
// online state.
int32_t QueryScreenValue(uint32_t host, int32_t id);
// The value whose query, after the options prompt was accepted, applies the
// options and binds the map menu to its movie again.
inline constexpr int32_t kMapReopenValue = 1003;
// 1 while the screen's save dialog runs no flow (a movie's second step of a
// slot save or load waits for it), else 0.
inline constexpr int32_t kDialogAtRestValue = 1005;
// The lobby movie's race hand-off: the selection code of the session's race
// once the online manager has started it (TakeStartedSessionRace), standard
// and ranked; 0 until then.
inline constexpr int32_t kStandardSessionRaceValue = 1006;
inline constexpr int32_t kRankedSessionRaceValue = 1007;
// 1 once the leaderboard's statistics session sequence (command 430) has
// ended, else 0: a timed run's button waits for it before it selects, so
// that the run finds the live session the sequence created.
inline constexpr int32_t kBoardSessionDoneValue = 1008;
// 1 while the map's route goes on from its last counted event (the race
// type an event race's, the route's cursor past its first point and on a
// point of the map's route, with an event listed there, and the last result
// screen not the route's end, a won event with none after it): the Event
// race button then races that event (kSelectionCodeNextEvent) instead of the
// route's first; else 0.
inline constexpr int32_t kRouteGoesOnValue = 1009;
// 1 while the screen's lobby runs (its state not 0), else 0: back from an
// online session's race the screen's entry starts the lobby (its close-down
// after the session was left, or its page in the session), whose page the
// main movie then shows instead of the main menu.
inline constexpr int32_t kLobbyPageValue = 1010;
// (host, id, n): one value of a numbered list.
int32_t QueryScreenListValue(uint32_t host, int32_t id, int32_t n);

// The text hook (listener, renderer, display object, text record, draw
// flags, text size, element id, position, colour): 0 when the drawer draws
// the field (with the text slots filled or untouched), 1 when the element
// was drawn here or shows nothing.
uint32_t FillScreenTextElement(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record, uint32_t flags,
                               uint32_t size, int32_t id, float x, float y, float red, float green, float blue,
                               float alpha);

// The text elements' globals, in our data block: the key of the detail
// element's item (one word) and the course reference times (20-byte entries
// of five times in 1/3000 s, one per list record; nothing in this build
// fills them, so they read 0).
inline constexpr uint32_t kFrontEndScreensDataBlock = OwnDataBlock(77);
inline constexpr uint32_t DetailRecordKey = kFrontEndScreensDataBlock;
inline constexpr uint32_t CourseTimeTable = kFrontEndScreensDataBlock + 0x10;
inline constexpr int32_t kCourseTimeEntries = 200;
inline constexpr int32_t kCourseTimesPerEntry = 5;
struct CourseTimes {
  be<int32_t> times[kCourseTimesPerEntry];
};
static_assert(sizeof(CourseTimes) == 20);
inline constexpr uint32_t kFrontEndScreensDataEnd = CourseTimeTable + sizeof(CourseTimes) * kCourseTimeEntries;
static_assert(kFrontEndScreensDataEnd <= OwnDataBlock(78));

// The screen's own lists and the online arrays (entry counts of the
// screen object).
inline constexpr int32_t kOwnEntries64 = 12;
static_assert(kStatsRecordBytes == 64 && kRatingRecordBytes == 48);
inline constexpr uint32_t kOwnList64 = 14136;
inline constexpr int32_t kOwnEntries48 = 11;
inline constexpr uint32_t kOwnList48 = 14968;
inline constexpr uint32_t kPagedList64Word = 14904;
inline constexpr uint32_t kPagedList48Word = 15496;
inline constexpr int32_t kPageEntries = 10;
inline constexpr int32_t kPlayerIds = 17;
inline constexpr uint32_t kPlayerIdList = 12696;
inline constexpr int32_t kOnlineArrayWords = 16;
inline constexpr int32_t kScreenPlayerRecords = 16;
inline constexpr uint32_t kScreenPlayerRecordSize = 960;  // a PlayerListRecord
inline constexpr uint32_t kPlayerRecordIdList = 824;

// The online player records' 960-byte record as the list rows read it: a
// record key, numbers, codes, three sub-lists of numbers and the sub-list
// texts (32 bytes each from +220; the record's name at +252 is the second
// text's place, its player ids from +824 lie past the texts read).
inline constexpr int32_t kSubListRows = 16;
inline constexpr int32_t kSubListTexts = 19;
struct PlayerListRecord {
  uint8_t unused000[8];
  be<int32_t> recordKey;
  be<int32_t> number;
  be<int32_t> classValue;
  be<int32_t> itemValue;
  be<int32_t> code;
  uint8_t unused028[4];
  be<int32_t> number32;
  be<int32_t> subListCount;  // also a number shown
  be<int32_t> code40;
  be<int32_t> code44;
  be<int32_t> number48;
  be<int32_t> number52;
  be<int32_t> numbersA[kSubListRows];
  be<int32_t> numbersB[kSubListRows];
  be<int32_t> numbersC[9];
  char subListTexts[kSubListTexts][32];
  uint8_t unused828[132];
};
static_assert(offsetof(PlayerListRecord, recordKey) == 8);
static_assert(offsetof(PlayerListRecord, number) == 12);
static_assert(offsetof(PlayerListRecord, classValue) == 16);
static_assert(offsetof(PlayerListRecord, itemValue) == 20);
static_assert(offsetof(PlayerListRecord, code) == 24);
static_assert(offsetof(PlayerListRecord, number32) == 32);
static_assert(offsetof(PlayerListRecord, subListCount) == 36);
static_assert(offsetof(PlayerListRecord, code40) == 40);
static_assert(offsetof(PlayerListRecord, code44) == 44);
static_assert(offsetof(PlayerListRecord, number48) == 48);
static_assert(offsetof(PlayerListRecord, number52) == 52);
static_assert(offsetof(PlayerListRecord, numbersA) == 56);
static_assert(offsetof(PlayerListRecord, numbersB) == 120);
static_assert(offsetof(PlayerListRecord, numbersC) == 184);
static_assert(offsetof(PlayerListRecord, subListTexts) == 220);
static_assert(offsetof(PlayerListRecord, subListTexts) + 32 == 252);
static_assert(sizeof(PlayerListRecord) == 960);
inline constexpr uint32_t kPlayerRecordNameSize = 32;
inline const char* PlayerRecordName(const PlayerListRecord& r) { return r.subListTexts[1]; }

// The address of a 64-byte (48-byte) entry of the screen's list: in list
// mode 2 entry e of the downloaded list (page entries e below the screen's
// entry count +12232), else entry e of the screen's own array; 0 outside.
uint32_t ScreenListEntry64(uint32_t screen, bool paged, int32_t e);
uint32_t ScreenListEntry48(uint32_t screen, bool paged, int32_t e);
// The typed rows of entry addresses that are not 0.
inline const StatsRecord& StatsRecordAt(uint32_t entry) { return *GuestRef<StatsRecord>(entry); }
inline const RatingRecord& RatingRecordAt(uint32_t entry) { return *GuestRef<RatingRecord>(entry); }
// The sum of a statistics row's three times (wrapping as the words add).
inline int32_t RowTimeSum(const StatsRecord& r) {
  return int32_t(uint32_t(int32_t(r.column2)) + uint32_t(int32_t(r.column3)) + uint32_t(int32_t(r.column4)));
}
// Player record k of the online player records (0 outside or none).
uint32_t ScreenPlayerRecord(uint32_t screen, int32_t k);
// Word i of one of the online word arrays of the screen (0 outside).
int32_t ScreenOnlineWord(uint32_t screen, uint32_t array, int32_t i);

// The commands 400 to 699 of HandleScreenCommand; true when the binding
// step follows.
bool RunListCommand(uint32_t screen, int32_t id, int32_t argument);

void RegisterScreenQueryRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
