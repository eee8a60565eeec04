// The records of the front end's four concrete screens: each a ScreenObject
// followed by its embedded movie handle, its listener and its own fields.
// The fields the screens' text hooks read are pinned here; the screens'
// other routines come with their screens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/online/stats_record.h"
#include "game/support/guest.h"
#include "game/ui_movie_player/movie_records.h"

namespace game {

struct MessageScreen {
  ScreenObject base;
  UiMovieHandle handle;
  ScreenMovieListener listener;
  be<uint32_t> textures[5];
  be<int32_t> messageText;  // shown for the movie's text number 3001001; -1 nothing
  be<int32_t> messageMode;
  be<int32_t> lastValue;
  be<int32_t> choice;
};
static_assert(offsetof(MessageScreen, handle) == 192 && offsetof(MessageScreen, listener) == 236);
static_assert(offsetof(MessageScreen, textures) == 248 && offsetof(MessageScreen, messageText) == 268);
static_assert(offsetof(MessageScreen, choice) == 280 && sizeof(MessageScreen) == 284);

struct StatusScreen {
  ScreenObject base;
  UiMovieHandle handle;
  ScreenMovieListener listener;
  uint8_t panelFlag;
  uint8_t unused249[3];
  be<int32_t> statusKind;    // 1 the sign-in sequence, 3 a tip
  be<int32_t> sequenceStep;  // 1 to 9, 0 finished
  be<int32_t> onlineReady;
  be<int32_t> statusText;  // shown for the movie's text number 3001001; -1 nothing
  be<int32_t> sequenceArgument;
  be<uint32_t> onlineManager;
  be<uint32_t> textures[20];
  be<uint32_t> statsView;      // the front end's stats view
  be<uint32_t> statsExtra[2];  // the stats request's second output
  StatsRow statsRow;
};
static_assert(offsetof(StatusScreen, panelFlag) == kScreenPanelFlag);
static_assert(offsetof(StatusScreen, statusKind) == 252 && offsetof(StatusScreen, onlineReady) == 260);
static_assert(offsetof(StatusScreen, statusText) == 264 && offsetof(StatusScreen, textures) == 276);
static_assert(offsetof(StatusScreen, statsView) == 356 && offsetof(StatusScreen, statsExtra) == 360);
static_assert(offsetof(StatusScreen, statsRow) == 368 && sizeof(StatusScreen) == 384);

struct SelectionScreen {
  ScreenObject base;
  UiMovieHandle handle;
  ScreenMovieListener listener;
  be<uint32_t> textures[20];
  be<uint32_t> unused328[4];
  be<int32_t> selectMode;
  RecordTableSet records;
  be<int32_t> pickGroup;
  be<int32_t> pickOrdinal;  // from 1; 0 none
};
static_assert(offsetof(SelectionScreen, textures) == 248 && offsetof(SelectionScreen, selectMode) == 344);
static_assert(offsetof(SelectionScreen, records) == 348 && offsetof(SelectionScreen, pickGroup) == 580);
static_assert(offsetof(SelectionScreen, pickOrdinal) == 584 && sizeof(SelectionScreen) == 588);

struct ItemInfoScreen {
  ScreenObject base;
  UiMovieHandle handle;
  ScreenMovieListener listener;
  uint8_t infoFlag;
  uint8_t unused249[3];
  be<int32_t> infoWord;
  be<uint32_t> textures[64];
  be<uint32_t> itemKey;  // the shown item's key in the item table's key column
};
static_assert(offsetof(ItemInfoScreen, infoWord) == 252 && offsetof(ItemInfoScreen, textures) == 256);
static_assert(offsetof(ItemInfoScreen, itemKey) == 512 && sizeof(ItemInfoScreen) == 516);

}  // namespace game
