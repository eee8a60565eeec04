// What the queries, the list commands and the text elements share: the
// screen behind a host record with its record tables and the progress
// block, the screen words they name by offset, and the least versions of
// the services they read that are not built.
#pragma once

#include <cstdint>

#include "game/front_end_screens/front_end_screen.h"
#include "game/save_data/progress_block.h"
#include "game/support/guest.h"

namespace game {

// Words of the screen object by offset.
inline constexpr uint32_t kPromptItem = 12076;     // the prompt record's item id
inline constexpr uint32_t kPromptOutcome = 12088;  // the prompt's outcome word
inline constexpr uint32_t kPromptDone = 12128;
inline constexpr uint32_t kListPage = 12228;
inline constexpr uint32_t kListEntryCount = 12232;  // entries of the downloaded pages
inline constexpr uint32_t kListSource = 12248;      // 2: the downloaded pages
inline constexpr uint32_t kListRow = 12264;
inline constexpr uint32_t kConfirmHeld = 12268;
inline constexpr uint32_t kPlayerRecordList = offsetof(FrontEndScreen, sessionEntries);
inline constexpr uint32_t kPlayerRecordIndex = 12316;

struct QueryContext {
  // The context of a screen object.
  explicit QueryContext(uint32_t screen);
  uint32_t screen;
  FrontEndScreen& s;
  uint32_t tables;
  ProgressBlock& p;

  int32_t Word(uint32_t offset) const;
  void SetWord(uint32_t offset, int32_t value) const;
  // Word i of a per-player array (i = the current player), word c - 1 of a
  // per-category array (c = the selected category); 0 outside.
  int32_t PlayerWord(const be<int32_t>* words) const;
  int32_t CategoryWord(const be<int32_t>* words) const;
  // The 64-byte entry under the list cursor: on the downloaded pages entry
  // 10 x page + row - 1 (without the page term when `with_page` is false),
  // else the own list's entry row; 0 outside.
  uint32_t CursorEntry64(bool with_page) const;
};

// The screen object of a host record.
uint32_t HostScreen(uint32_t host);

// Logs once that a position from the movies or a page lies outside its
// array; gives the neutral value back.
int32_t NoteOutside(int32_t neutral);

// The save driver's entry word of a prompt record and its entry count.
int32_t GetSaveDriverEntryWord(uint32_t record);
int32_t GetSaveDriverEntryCount(uint32_t record);
// The online set-up's word at this offset of the game state (0: none).
int32_t OnlineSetupWord(uint32_t offset);

}  // namespace game
