// The saved progress and settings block (ProgressBlock): one global of 7,816
// bytes in the save layer's data area: the player's name, the options, the
// controller layouts, the play time and the front end's progression. The
// front-end services give it its defaults (ResetGameSettings) and push its
// options out (ApplyOptionSettings); the save layer stores it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/save_data/add_on_content_list.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kItemCategoryCount = 5;
inline constexpr int kProgressPadCount = 4;
inline constexpr int kVolumeLevelCount = 3;
inline constexpr uint32_t kPlayerNameSize = 32;
inline constexpr int kPaintPartCount = 3;
inline constexpr int kPaintWordCount = 200;
inline constexpr int kLocalPlayerCount = 4;
inline constexpr int kSelectedEventCount = 20;
inline constexpr int kEventStatusCount = 300;
inline constexpr int kRewardCounterCount = 7;
inline constexpr int kUnlockFlagCount = 50;
inline constexpr uint32_t kProgressClearedAreaSize = 1000;
inline constexpr int kOnlineOptionCount = 24;

struct ProgressBlock {
  be<uint32_t> firstWord;                         // not touched by the defaults
  char playerName[kPlayerNameSize];               // zero-terminated
  be<int32_t> raceType;                           // 0 to 6: the race the front end starts
  be<int32_t> selectedCategory;                   // item category 1 to 5
  be<int32_t> categoryGroup[kItemCategoryCount];  // by item category 1 to 5
  be<int32_t> categoryVariant[kItemCategoryCount];
  be<int32_t> stageKey;
  be<int32_t> optionWordA;                        // the race set-up's first option word
  be<int32_t> optionWordB;                        // and its second
  be<int32_t> firstProfileOption;
  be<int32_t> entryGroup;                         // 1 to 4, 5 random
  be<int32_t> entryOrdinal;                       // from 1, 0 random
  be<int32_t> secondProfileOption;                // the race flows keep their saved race mode here
  be<int32_t> rivalMode;                          // 2: no rival
  be<int32_t> optionWord116;
  be<int32_t> controllerLayout[kProgressPadCount];  // 1-based layout numbers
  be<int32_t> flagWords[4];
  be<int32_t> vibration[kProgressPadCount];       // non-zero: on
  be<int32_t> volumeLevels[kVolumeLevelCount];
  be<int32_t> soundMode;                          // 0 to 2; the commentary's intro choice (ProgressSwitchChoice)
  be<int32_t> outputConfiguration;                // 0 or 1
  be<int32_t> arcadeAvailable;                    // non-zero: the arcade screen runs the machine; an invitation for another user clears it
  be<int32_t> arcadeScore;                        // the arcade machine's kept score (24 bits)
  be<int32_t> regionFlag;                         // 1 only for console region 0xFF
  be<int32_t> menuRequestFlag;
  be<int32_t> courseVariantWord;                  // the course variant the loads choose
  be<int32_t> menuSetting;                        // the in-race menu's stream setting
  // Cleared by the settings reset, from the online options on.
  be<int32_t> onlineOptions[kOnlineOptionCount];  // the online menus' choices; 23 the best rank
  be<int32_t> fixedDescriptor;                    // non-zero: a hosted session keeps its course
  be<int32_t> settingsWordM;                      // non-zero: menu item 7 after a session
  // The front-end leaderboard's statistics session runs only while both
  // gate words are 0.
  be<int32_t> sessionGates[2];
  uint8_t clearedArea[kProgressClearedAreaSize - 4 * (kOnlineOptionCount + 4)];
  be<uint32_t> playTimeSeconds;                   // one more every 60 updates
  be<int32_t> progressFigure;                     // the figure a progress save's name shows
  be<uint32_t> paintIndex[kPaintPartCount][kPaintWordCount];  // one word per item record
  be<uint32_t> paintTint[kPaintPartCount][kPaintWordCount];
  be<int32_t> localPlayerCount;
  be<int32_t> localLapCount;
  be<int32_t> localOptionA;
  be<int32_t> localOptionB;
  be<int32_t> localCategory[kLocalPlayerCount];
  be<int32_t> localGroup[kLocalPlayerCount];
  be<int32_t> localVariant[kLocalPlayerCount];
  be<int32_t> localPlayerOption[kLocalPlayerCount];
  be<int32_t> eventState;                         // ProgressMapIntro to the map menu
  be<int32_t> lastResult;
  be<int32_t> eventCursor;                        // race flow A counts its races here (ProgressRouteCursor)
  be<int32_t> grantFlag;
  be<int32_t> selectedEvents[kSelectedEventCount];  // event indices, -1 none (ProgressRouteRecords)
  be<int32_t> rewardMarks[kSelectedEventCount];     // kept across a reset; not saved (ProgressRouteValues)
  be<int32_t> eventStatus[kEventStatusCount];       // one per event record, 0 to 5 (ProgressPointStatus)
  be<int32_t> rewardCounters[kRewardCounterCount];  // progression words 1 to 7
  be<int32_t> progressCounter;                      // progression word 8
  be<int32_t> progressionWords9[21];                // progression words 9 to 29
  be<int32_t> pendingProgressCounter;               // progression word 30; the front end's presence B
  be<int32_t> progressionWords31[5];                // progression words 31 to 35; 31 is presence A
  be<int32_t> unlockFlags[kUnlockFlagCount];        // one per item unlock index
};
static_assert(offsetof(ProgressBlock, playerName) == 4);
static_assert(offsetof(ProgressBlock, raceType) == 36);
static_assert(offsetof(ProgressBlock, selectedCategory) == 40);
static_assert(offsetof(ProgressBlock, categoryGroup) == 44);
static_assert(offsetof(ProgressBlock, categoryVariant) == 64);
static_assert(offsetof(ProgressBlock, stageKey) == 84);
static_assert(offsetof(ProgressBlock, optionWordA) == 88);
static_assert(offsetof(ProgressBlock, firstProfileOption) == 96);
static_assert(offsetof(ProgressBlock, entryGroup) == 100);
static_assert(offsetof(ProgressBlock, entryOrdinal) == 104);
static_assert(offsetof(ProgressBlock, secondProfileOption) == 108);
static_assert(offsetof(ProgressBlock, rivalMode) == 112);
static_assert(offsetof(ProgressBlock, optionWord116) == 116);
static_assert(offsetof(ProgressBlock, controllerLayout) == 120);
static_assert(offsetof(ProgressBlock, flagWords) == 136);
static_assert(offsetof(ProgressBlock, vibration) == 152);
static_assert(offsetof(ProgressBlock, volumeLevels) == 168);
static_assert(offsetof(ProgressBlock, soundMode) == 180);
static_assert(offsetof(ProgressBlock, outputConfiguration) == 184);
static_assert(offsetof(ProgressBlock, arcadeAvailable) == 188);
static_assert(offsetof(ProgressBlock, arcadeScore) == 192);
static_assert(offsetof(ProgressBlock, regionFlag) == 196);
static_assert(offsetof(ProgressBlock, menuRequestFlag) == 200);
static_assert(offsetof(ProgressBlock, courseVariantWord) == 204);
static_assert(offsetof(ProgressBlock, menuSetting) == 208);
static_assert(offsetof(ProgressBlock, onlineOptions) == 212);
static_assert(offsetof(ProgressBlock, fixedDescriptor) == 308);
static_assert(offsetof(ProgressBlock, settingsWordM) == 312);
static_assert(offsetof(ProgressBlock, playTimeSeconds) == 1212);
static_assert(offsetof(ProgressBlock, progressFigure) == 1216);
static_assert(offsetof(ProgressBlock, paintIndex) == 1220);
static_assert(offsetof(ProgressBlock, paintTint) == 3620);
static_assert(offsetof(ProgressBlock, localPlayerCount) == 6020);
static_assert(offsetof(ProgressBlock, localCategory) == 6036);
static_assert(offsetof(ProgressBlock, localGroup) == 6052);
static_assert(offsetof(ProgressBlock, localVariant) == 6068);
static_assert(offsetof(ProgressBlock, localPlayerOption) == 6084);
static_assert(offsetof(ProgressBlock, eventState) == 6100);
static_assert(offsetof(ProgressBlock, lastResult) == 6104);
static_assert(offsetof(ProgressBlock, eventCursor) == 6108);
static_assert(offsetof(ProgressBlock, grantFlag) == 6112);
static_assert(offsetof(ProgressBlock, selectedEvents) == 6116);
static_assert(offsetof(ProgressBlock, rewardMarks) == 6196);
static_assert(offsetof(ProgressBlock, eventStatus) == 6276);
static_assert(offsetof(ProgressBlock, rewardCounters) == 7476);
// The leaderboard category word: the progression word at +7500, where the
// front end commits its selected category; the leaderboard page command and
// the statistics session's view id read it.
inline constexpr uint32_t kLeaderboardCategoryOffset = 7500;
static_assert(offsetof(ProgressBlock, rewardCounters) + 4 * 6 == kLeaderboardCategoryOffset);
inline int32_t LeaderboardCategoryWord(const ProgressBlock& p) { return p.rewardCounters[6]; }
static_assert(offsetof(ProgressBlock, progressCounter) == 7504);
static_assert(offsetof(ProgressBlock, pendingProgressCounter) == 7592);
static_assert(offsetof(ProgressBlock, progressionWords31) == 7596);
static_assert(offsetof(ProgressBlock, unlockFlags) == 7616);
static_assert(sizeof(ProgressBlock) == 7816);

inline constexpr uint32_t kProgressBlock = kSaveDataBlock + 0x5000;
inline constexpr uint32_t kProgressBlockSize = 0x2000;
static_assert(kProgressBlock >= kAddOnContentList + sizeof(AddOnContentList));
static_assert(sizeof(ProgressBlock) <= kProgressBlockSize);
static_assert(kProgressBlock + kProgressBlockSize <= kSaveDataBlock + kOwnDataBlockSize);

// The one block.
inline ProgressBlock& Progress() { return *GuestRef<ProgressBlock>(kProgressBlock); }

inline constexpr uint32_t kProgressRaceTypeOffset = offsetof(ProgressBlock, raceType);
inline constexpr uint32_t kPlayTimeSeconds = kProgressBlock + offsetof(ProgressBlock, playTimeSeconds);
inline constexpr uint32_t kCarUnlockWordCount = kUnlockFlagCount;
inline constexpr uint32_t kCarUnlockWords = kProgressBlock + offsetof(ProgressBlock, unlockFlags);
// The grant flag: it makes the music track of group 3 with the second word 6
// playable (when positive).
inline constexpr uint32_t kMusicProgressWord = kProgressBlock + offsetof(ProgressBlock, grantFlag);

}  // namespace game
