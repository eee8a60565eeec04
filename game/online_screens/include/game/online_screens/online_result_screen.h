// The online result screen's record (the flows' small list screen in the
// screen set) and the routines of its ratings, statistics writes, awards
// and personal statistics step. After an online race every console rates
// the race's players from their ratings and the finishing order: each
// stakes a tenth of the rating into a pot, stakes too large a share of the
// pot for the field are lowered, the pot is shared by place with the
// weights 10, 8, 6, 5, 4, 3, 2, 1, players with fewer than nine rated
// races get 1000 more and a rating never exceeds 999999. Game thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/online/stats_record.h"
#include "game/online/stats_view.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/save_data/progress_block.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "game/ui_movie_player/movie_records.h"

namespace game {

inline constexpr uint32_t kResultScreenMovies = 20;
inline constexpr uint32_t kResultScreenTextures = 200;
// The rating tables' room, and the entries an online race fills (one per
// included player: the local player and 13 remote records).
inline constexpr int32_t kRatingTableRoom = 16;
inline constexpr int32_t kRatingEntries = 14;
inline constexpr int32_t kRatedPlaces = 8;
// A slot table entry no player has (entries past the included count).
inline constexpr int32_t kNoRatingSlot = -2;
inline constexpr int32_t kLocalRatingSlot = -1;
inline constexpr int32_t kRatingCeiling = 999999;
inline constexpr int32_t kNewPlayerBonus = 1000;
// Rated races (net word 2 + 1) up to this count get the bonus; the written
// count stops at kRatedRaceCap.
inline constexpr int32_t kBonusRaceLimit = 9;
inline constexpr int32_t kRatedRaceCap = 10;
// Points by place 0 to 7.
inline constexpr int32_t kPlacePoints[kRatedPlaces] = {10, 8, 6, 5, 4, 3, 2, 1};

// The result mode of a won event with no event after it: the end of a
// route (mode 0: won, an event follows; -1: lost).
inline constexpr int32_t kRouteEndResultMode = 1;

struct OnlineResultScreen {
  ScreenObject base;                              // +0: the 21 movie references from +12
  UiMovieHandle movies[kResultScreenMovies];      // +192
  UiMovieHandle mainMovie;                        // +1072: the dialog child and the menu
  ScreenMovieListener links[kResultScreenMovies + 1];  // +1116: the last one the main movie's
  be<uint32_t> unused1368;
  be<uint32_t> textures[kResultScreenTextures];   // +1372
  be<int32_t> textureCount;                       // +2172
  RecordTableSet records;                         // +2176
  SaveDialogRecord menu;                          // +2408: the front-end menu record
  be<uint32_t> movieLayer;                        // +2468
  be<int32_t> resultMode;                         // -1, 0 to 10
  be<int32_t> screenState;                        // 1 to 18
  be<int32_t> returnState;
  be<int32_t> entryValueA;                        // the local entry's class key: the leaderboard category
  be<int32_t> courseRecord;
  be<int32_t> entryValueB;
  be<int32_t> resultCode;                         // +2496: -1, then 0 to 3 (the flows read it)
  be<int32_t> newRecordFlag;                      // +2500
  ResultBoardPanel panel;                         // +2504: the leaderboard panel
  // Past the flows' small-list layout.
  uint8_t layerActive;                            // +3592
  uint8_t dialogDisplayA;
  uint8_t dialogDisplayB;
  uint8_t dialogDisplayC;
  uint8_t finished;
  uint8_t unused3597[3];
  be<int32_t> splitRecordFlags[3];
  be<int32_t> signedIn;
  be<int32_t> flowStep;                           // 0 idle, 1 to 18
  be<int32_t> dialogMessageId;                    // -1 none
  uint8_t dialogOpen;
  uint8_t unused3625[3];
  be<int32_t> dialogShown;                        // non-zero while the dialog is on screen
  be<int32_t> messageFlag;
  be<int32_t> questionValue;
  be<int32_t> answer;                             // -1 none yet
  be<int32_t> answerFlag;                         // 1 once the player confirmed
  be<int32_t> menuArgument;
  uint8_t menuResult;
  uint8_t unused3653[3];
  be<uint32_t> personalView;                      // the shared stats view
  RatingRecord requestRow;                        // the user's own row of view 155
  StatsResultSummary requestTotal;
  be<uint32_t> statsWrite;                        // the shared StatsWriteState
  be<uint32_t> onlineManager;
  be<int32_t> statsWriteResult;                   // 0 not written, 1 written, 2 failed
  be<int32_t> sessionActive;
  be<int32_t> setUpWord;                          // cleared at set-up
  be<int32_t> boardTotal;
  be<int32_t> personalStatsStep;                  // 0 idle, 1 start, 2 showing, 3, 4 waiting, 5 closing
  // Ratings, one entry per included player.
  be<int32_t> ratingSlots[kRatingTableRoom];      // -1 the local player, else the player record index
  be<int32_t> peerKeys[kRatingTableRoom];
  be<int32_t> ratings[kRatingTableRoom];
  be<int32_t> averageRating;
  be<int32_t> pot;
  be<int32_t> stakes[kRatingTableRoom];
  be<int32_t> stakeOrder[kRatingTableRoom];       // entries by stake, highest first
};
static_assert(offsetof(OnlineResultScreen, movies) == 192 && offsetof(OnlineResultScreen, mainMovie) == 1072);
static_assert(offsetof(OnlineResultScreen, links) == 1116 && offsetof(OnlineResultScreen, textures) == 1372);
static_assert(offsetof(OnlineResultScreen, records) == kResultBoardTables);
static_assert(offsetof(OnlineResultScreen, resultCode) == 2496);
static_assert(offsetof(OnlineResultScreen, panel) == kResultBoardPanel);
static_assert(offsetof(OnlineResultScreen, layerActive) == 3592);
static_assert(offsetof(OnlineResultScreen, dialogShown) == 3628);
static_assert(offsetof(OnlineResultScreen, personalView) == 3656);
static_assert(offsetof(OnlineResultScreen, statsWrite) == 3716);
static_assert(offsetof(OnlineResultScreen, ratingSlots) == 3744);
static_assert(offsetof(OnlineResultScreen, stakeOrder) == 4008);
static_assert(sizeof(OnlineResultScreen) == 4072);
inline constexpr uint32_t kOnlineResultScreenSize = sizeof(OnlineResultScreen);
inline OnlineResultScreen& ResultScreenAt(uint32_t screen) { return *GuestRef<OnlineResultScreen>(screen); }

// Our image data: the rating constants, the statistics wait timer, the
// accumulated value's award scale and limits, the dialog child's name and
// look names of the main movie.
struct OnlineResultConstants {
  be<float> pointsStart;          // the points total's start value
  be<float> roundingThreshold;    // a fraction below it rounds down
  be<float> shareLimits[kRatedPlaces];  // largest share of the pot per field size 1 to 8
  be<int32_t> statsTimerStep;     // the statistics write's wait timer: per frame
  be<int32_t> statsTimerLimit;    //   and its limit
  be<float> distanceScale;        // accumulated value to the award unit
  be<float> distanceLimits[3];    // the award limits, highest first
};
static_assert(sizeof(OnlineResultConstants) == 64);
inline constexpr uint32_t kOnlineResultImageData = kOnlineImageData + 0x100;
inline constexpr uint32_t kOnlineResultConstants = kOnlineResultImageData;
inline constexpr uint32_t kResultNameRoom = 16;
// Names: the dialog child, then its looks (notice, question, second
// question, wait, close).
inline constexpr uint32_t kResultDialogChildName = kOnlineResultImageData + 0x40;
inline constexpr uint32_t kResultDialogLookNames = kResultDialogChildName + kResultNameRoom;
inline constexpr uint32_t kResultDialogLooks = 5;
inline constexpr uint32_t kOnlineResultImageDataEnd = kResultDialogLookNames + kResultDialogLooks * kResultNameRoom;
static_assert(kOnlineResultImageDataEnd <= kOnlineImageData + kImageDataBlockSize / 2);
enum ResultDialogLook : uint32_t {
  kLookNotice = 0,
  kLookQuestion = 1,
  kLookSecondQuestion = 2,
  kLookWait = 3,
  kLookClose = 4,
};
inline OnlineResultConstants& ResultConstants() { return *GuestRef<OnlineResultConstants>(kOnlineResultConstants); }
void WriteOnlineResultImageData();

// Dialog texts of the personal statistics step.
inline constexpr int32_t kTextStatsWait = 6029001;
inline constexpr int32_t kTextStatsFailed = 20053002;

// Ratings (before the result screen, from the race modes).
void PrepareOnlineRatings(uint32_t screen);
void CapRatingStakes(uint32_t screen, int32_t entryCount, int32_t limitIndex);
// The local player's statistics write for finishing position `place`
// (0-based); the write's result, 0 when it succeeded. A place outside the
// results' players writes nothing and gives kStatsGeneralFailure.
uint32_t WriteOnlineRatingStats(uint32_t screen, int32_t place);
// Winnings of place k (0-based) of a race of `entryCount` places from a pot.
int32_t PlaceWinnings(int32_t place, int32_t entryCount, int32_t pot);
// Session helpers of the result flow.
uint32_t PollStatsWriteState(uint32_t screen);
int32_t IsOnlineActivityBusy(uint32_t screen);
void LeaveOnlineSessionForScreen(uint32_t screen);
// Every place's statistics record and the write through CommitSessionStats.
void SubmitResultStats(uint32_t screen);

// The progress block's online words, by role: progression words 30 to 35
// (saved whole), the distance driven as the accumulated value and reward
// counters 1 to 5 as the five activity counters.
inline be<int32_t>& OnlineRacesPlayed(ProgressBlock& p) { return p.pendingProgressCounter; }
inline be<int32_t>& OnlineWins(ProgressBlock& p) { return p.progressionWords31[0]; }
inline be<int32_t>& OnlineResultCount(ProgressBlock& p) { return p.progressionWords31[1]; }
inline be<int32_t>& OpponentsTotal(ProgressBlock& p) { return p.progressionWords31[2]; }
inline be<int32_t>& BestBoardRank(ProgressBlock& p) { return p.progressionWords31[3]; }
inline be<int32_t>& BestPersonalRank(ProgressBlock& p) { return p.progressionWords31[4]; }
inline be<int32_t>& AccumulatedValue(ProgressBlock& p) { return p.progressFigure; }
inline constexpr int32_t kActivityCounters = 5;
inline be<int32_t>& ActivityCounter(ProgressBlock& p, int32_t i) { return p.rewardCounters[i]; }
// The six race award words (the race modes set them to 1), from the race
// award progress block's single words.
inline constexpr int32_t kRaceAwardWords = 6;
uint32_t RaceAwardWord(int32_t word);  // word 1 to 6

// Awards and online counters (screen state 4).
void ApplyResultAwards(uint32_t screen);
void MarkLocalResultApplied(uint32_t screen);
void CopyProgressRecord(uint32_t buffer, uint32_t progress);
void AssignProgressRecord(uint32_t progress, uint32_t copy);

// Personal statistics.
void InitResultScreenStats(uint32_t screen);
void StepPersonalStats(uint32_t screen);
void RequestPersonalStats(uint32_t screen);
void DestroyResultScreenStatsView(uint32_t screen);
// The dialog child of the main movie to one of its looks, and to its wait
// and close looks.
void ShowResultDialogLook(uint32_t screen, uint32_t look);
void ShowResultBusy(uint32_t screen);
void CloseResultDialog(uint32_t screen);

}  // namespace game
