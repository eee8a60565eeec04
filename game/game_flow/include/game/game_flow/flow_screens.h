// The flow's screen classes: the screen-set object with its large list
// screen (the front end's menu screen), selection record and small list
// screen (the result screen); the selection screens of the offline race
// menus; the menu screen's texts, text list and page selection.
#pragma once

#include <cstdint>

#include "game/front_end/screen_records.h"
#include "game/game_flow/flow_activities.h"
#include "rex/ppc/function_table.h"

namespace game {

// Large list screen (offsets from the screen).
inline constexpr uint32_t kLargeListElements = 192;       // 50 UI movie handles
inline constexpr uint32_t kLargeListElementCount = 50;
inline constexpr uint32_t kLargeListEntries = 2392;       // 51 entries of 12 bytes
inline constexpr uint32_t kLargeListEntryCount = 51;
inline constexpr uint32_t kLargeListElement = 3004;       // one more member, its class word after it
inline constexpr uint32_t kLargeListSelectionIndex = 10248;
inline constexpr uint32_t kLargeListSelection = 11944;
inline constexpr uint32_t kLargeListOnlineRecord = 12328;
inline constexpr uint32_t kLargeListStats = 14200;        // 10 records, then one at +14840
inline constexpr uint32_t kLargeListLastStats = 14840;
inline constexpr uint32_t kLargeListRecordTables = 15500;
inline constexpr uint32_t kLargeListSize = kScreenSetSelection - kScreenSetMenuScreen;
// Its movie references (-10 to 10, reference 0 the main movie at +52); the
// main menu binds itself as reference 1.
inline constexpr uint32_t kLargeListMovieReferences = 52;
// Small list screen.
inline constexpr uint32_t kSmallListElements = 192;       // 20 UI movie handles
inline constexpr uint32_t kSmallListElementCount = 20;
inline constexpr uint32_t kSmallListElement = 1072;
inline constexpr uint32_t kSmallListEntries = 1116;       // 21 entries of 12 bytes
inline constexpr uint32_t kSmallListEntryCount = 21;
inline constexpr uint32_t kSmallListRecordTables = 2176;
inline constexpr uint32_t kSmallListSelectionWord = 2496;
inline constexpr uint32_t kSmallListStats = 2568;         // 10, then +3208, +3272, +3336, then 3 from +3400
inline constexpr uint32_t kSmallListSize = kScreenSetObjectSize - kScreenSetResultScreen;
// Selection screen.
inline constexpr uint32_t kSelectionScreenElement = 192;
inline constexpr uint32_t kSelectionScreenElementClass = 236;
inline constexpr uint32_t kSelectionScreenOwner = 216;
inline constexpr uint32_t kSelectionScreenSelection = 344;
inline constexpr uint32_t kSelectionScreenRecordTables = 348;
inline constexpr uint32_t kSelectionScreenSize = sizeof(SelectionScreen);  // with the pick words at +580, +584
inline constexpr uint32_t kListEntrySize = 12;
inline constexpr uint32_t kStatsRecordSize = 64;
inline constexpr uint32_t kSelectionRecordSize = 64;

// Menu pages of the screen-set selector 1 to 10.
inline constexpr int32_t kMenuPages[10] = {0, 1, 4, 2, 3, 9, 5, 6, 7, 8};
// The text-set record's words from +8 to +176, all but +116.
inline constexpr uint32_t kMenuTextFirst = 8;
inline constexpr uint32_t kMenuTextLast = 176;
inline constexpr uint32_t kMenuTextSkipped = 116;
inline constexpr uint32_t kMenuTextCount = 42;
inline constexpr uint32_t kMenuTextRecordSize = 180;
inline constexpr uint32_t kTextListEntries = 30;

// The two race menu screens (static initialisers 98 and 103).
uint32_t RaceMenuScreenA();
uint32_t RaceMenuScreenB();

void ConstructScreenSetGlobal(uint32_t object);
void DestroyScreenSetGlobal(uint32_t object);
void ConstructLargeListScreen(uint32_t screen);
void DestroyLargeListScreen(uint32_t screen);
void ConstructSmallListScreen(uint32_t screen);
void DestroySmallListScreen(uint32_t screen);
// The selection screens of the race menus (positions 98 and 103): the
// start-up's InitFlowGlobalsA and their exit's DestroyFlowObject.
void ConstructSelectionScreen(uint32_t screen);
void DestroySelectionScreen(uint32_t screen);
// A screen with a single UI-runtime element at +192 (its class word at
// +236) and no record-table set: the element back to the element base
// class, the screen object to the screen base class.
void DestroySingleElementScreen(uint32_t screen);
// The deleting destructors (slot 0 of each class): the destructor, then the
// block freed when bit 0 of `flags` asks for it. They return the object.
uint32_t DeleteScreenSetGlobal(uint32_t object, uint32_t flags);
uint32_t DeleteLargeListScreen(uint32_t screen, uint32_t flags);
uint32_t DeleteSmallListScreen(uint32_t screen, uint32_t flags);
uint32_t DeleteSelectionScreen(uint32_t screen, uint32_t flags);
// The menu screen's build (its slot 3): the front-end screen built from the
// text-set record (its movie set; no texture movie set), after a build that
// was never left its movies and record tables are given back first; its
// movies' sounds are the menu cues of the menu's phases; logged "[ui]
// front-end movies: ...".
uint32_t BuildLargeListScreen(uint32_t screen, uint32_t record, uint32_t texture_set);
// The large list's PostDrawUpdate: the front-end screen's drawing-time
// step, then the transition slot's input hook (the save dialog's movie).
uint32_t LargeListPostDrawUpdate(uint32_t screen);
// The guest address of the menu movies' sound callback (menu cues, in the menu's phases only).
uint32_t LargeListMovieSoundAddress();
uint32_t DeleteSingleElementScreen(uint32_t screen, uint32_t flags);

// Accessors.
int32_t GetSelectionScreenSelection(uint32_t screen);
int32_t GetSmallListSelection(uint32_t screen);
void ClearLargeListSelectionIndex(uint32_t screen);

// The menu screen's texts (then its text list and page), its text list, and
// its page for the screen-set selector.
uint32_t SetMenuTextsAndPage(uint32_t screen_set);
void FillListScreenTextEntries(uint32_t screen_set);
void SelectMenuPage(uint32_t screen_set);

// Static initialisers 88, 98 and 103.
void ScreenSetInitialiser();
void RaceMenuScreenAInitialiser();
void RaceMenuScreenBInitialiser();

// Image data: the names of the menu's texts (game data).
inline constexpr uint32_t kMenuTextNameRoom = 16;
inline constexpr uint32_t kMenuTextNames = kGameFlowImageData + 0x600;  // 42 texts, the list head, 30 entries
inline constexpr uint32_t kMenuTextNameCount = kMenuTextCount + 1 + kTextListEntries;
inline constexpr uint32_t kMenuTextNamesEnd = kMenuTextNames + kMenuTextNameRoom * kMenuTextNameCount;
static_assert(kMenuTextNames >= kFlowNamesEnd);
static_assert(kMenuTextNamesEnd <= kGameFlowImageData + kImageDataBlockSize);
void WriteMenuTextNames();

void WriteFlowScreenClassTables();
void RegisterFlowScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
