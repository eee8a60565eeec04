// The offline front end's one screen object (the flow's large list screen at
// +24 of the screen-set global): the screen object base, a pool of 50 movie
// slots with their host records, the transition slot, the movies' texture
// table, the value and command binding tables, the exchange words of the
// menu, the online record and the record-table set. Its per-frame step
// (RunFrontEndScreen) and the transition movie's input hook. Game thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/online/stats_record.h"
#include "game/online_screens/screen_data_records.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/support/guest.h"
#include "game/ui_movie_player/movie_records.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kFrontEndPoolSlots = 50;
inline constexpr uint32_t kFrontEndTextureWords = 1800;
inline constexpr uint32_t kFrontEndTableEntries = 100;
inline constexpr uint32_t kOnlineScreenRecordSize = kOnlinePlayerListSize;

// The record the flow hands to the screen handlers: +4 the kind; kind 0
// enters a screen (+8 sub-kind, +12 argument), kind 1 is a movie set (43
// resource words from +8), kind 5 a texture set (five names at +8, their
// words at +32, two more names at +56 and +60).
enum ScreenRequestKind : int32_t {
  kScreenEntryRequest = 0,
  kMovieSetRequest = 1,
  kTextureSetRequest = 5,
};
struct TextureSetRequest {
  be<uint32_t> classTable;
  be<int32_t> kind;
  be<uint32_t> names[5];
  uint8_t unused28[4];
  be<int32_t> words[5];
  uint8_t unused52[4];
  be<uint32_t> furtherNames[2];
};
static_assert(offsetof(TextureSetRequest, names) == 8);
static_assert(offsetof(TextureSetRequest, words) == 32);
static_assert(offsetof(TextureSetRequest, furtherNames) == 56);
static_assert(sizeof(TextureSetRequest) == 64);
inline constexpr uint32_t kMovieSetRequestSize = 180;
inline constexpr uint32_t kMovieSetFirstWord = 8;

// A movie's host record: the class whose slots the movie's native object
// calls, the slot, the screen.
using ScreenMovieHost = ScreenMovieListener;
using ScreenMovieSlot = UiMovieHandle;

struct FrontEndScreen {
  ScreenObject base;                          // +0; movie references at +12, the main one at +52
  UiMovieHandle pool[kFrontEndPoolSlots];     // +192
  ScreenMovieHost hosts[kFrontEndPoolSlots];  // +2392
  ScreenMovieHost transitionHost;             // +2992
  UiMovieHandle transitionSlot;               // +3004
  be<uint32_t> textureTable[kFrontEndTextureWords];  // +3048
  be<uint32_t> textureCount;                  // +10248
  be<int32_t> valueIds[kFrontEndTableEntries];       // +10252
  be<uint32_t> valueTargets[kFrontEndTableEntries];  // +10652
  be<int32_t> commandIds[kFrontEndTableEntries];     // +11052
  be<uint32_t> commandTargets[kFrontEndTableEntries];  // +11452, 0 ends the table
  be<int32_t> selectionCode;                  // +11852: decides the race type when left
  be<int32_t> savedCategory;                  // +11856
  be<int32_t> spinItem;                       // +11860: the current list record
  be<int32_t> detailRecord;                   // +11864
  be<int32_t> playerDetail[4];                // +11868
  be<int32_t> movieMenuRuns;                  // +11884
  be<int32_t> boundValues[3];                 // +11888, +11892, +11896
  be<int32_t> perPlayerMode;                  // +11900
  be<int32_t> currentPlayer;                  // +11904
  be<int32_t> answer1;                        // +11908
  be<int32_t> pendingChoice;                  // +11912 (answer 2)
  be<int32_t> answer3;                        // +11916
  be<int32_t> lastDetailArgument;             // +11920
  be<int32_t> textureSetActive;               // +11924
  be<int32_t> word11928;
  be<int32_t> answer3Taken;                   // +11932
  be<int32_t> viewObjectLive;                 // +11936
  be<int32_t> word11940;
  TextureSetRequest textureSet;               // +11944
  be<int32_t> word12008;
  be<int32_t> insetMovieRequest;              // +12012: the inset opens the chosen movie (spinItem + 7)
  be<uint32_t> videoLayer;                    // +12016: the video's or the inset's movie layer, 0 none
  be<int32_t> choiceSecondKey;                // +12020
  be<int32_t> choiceFirstKey;                 // +12024
  be<uint32_t> furtherTextures[2];            // +12028, +12032
  be<int32_t> answer9;                        // +12036
  be<int32_t> videoOpenRequest;               // +12040
  be<int32_t> videoPlay;                      // +12044
  be<int32_t> sessionEntriesReady;            // +12048: the lobby's session entries prepared
  be<int32_t> word12052;
  be<int32_t> word12056;
  be<int32_t> profileStep;                    // +12060
  be<int32_t> entryArgument;                  // +12064
  be<int32_t> word12068;
  SaveDialogRecord menuRecord;                 // +12072: the save-data dialog
  be<int32_t> colourLayer;                    // +12132: -1 idle
  be<int32_t> layerWord;                      // +12136
  be<int32_t> colour[3];                      // +12140
  be<int32_t> detailCopy;                     // +12152 (answer 6)
  be<int32_t> word12156;
  be<int32_t> exchangeA;                      // +12160 (an address passed)
  uint8_t menuActionFlag;                     // +12164: also enables the transition movie's input
  uint8_t unused12165[3];
  be<int32_t> exchangeValue;                  // +12168
  be<int32_t> exchangeB;                      // +12172 (an address passed)
  be<int32_t> exchangeIdle;                   // +12176: -1 idle
  be<int32_t> searchKeys[3];                  // +12180
  be<int32_t> optionValues[5];                // +12192
  // The arcade corner: 1 while the machine runs; 1 starts it on the next
  // step; 1 while it closes (the inset also sets it when it ends); frames
  // since closing began.
  be<int32_t> arcadeRunning;                  // +12212
  be<int32_t> arcadeStartRequest;             // +12216
  be<int32_t> arcadeClosing;                  // +12220
  be<int32_t> arcadeClosingFrames;            // +12224
  be<int32_t> listPage;                       // +12228
  be<int32_t> listShown;                      // +12232: the rows the leaderboard display shows
  be<int32_t> listCategory;                   // +12236: the leaderboard's descriptor list base
  be<int32_t> listRecord;                     // +12240: the leaderboard's board
  // The leaderboard screen's state and mode (0 page, 1 around the user, 2
  // friends), two words cleared on open around the seen event value and
  // board (-1 on open), and the shared stats view.
  be<int32_t> boardState;                     // +12244
  be<int32_t> boardMode;                      // +12248
  be<int32_t> boardClearedA;
  be<int32_t> seenEventValue;                 // +12256
  be<int32_t> seenEventBoard;                 // +12260
  be<int32_t> boardClearedB;
  be<uint32_t> boardView;                     // +12268
  be<int32_t> answer10;                       // +12272
  // The online lobby's fields (its state machine, session steps and
  // leaderboard requests), among the screen's own.
  be<uint32_t> onlineManager;                 // +12276
  be<int32_t> lobbyState;                     // +12280: 0 to 46
  be<int32_t> gameType;                       // +12284: 0 ranked, else standard
  be<int32_t> resultCount;                    // +12288: the sessions found (value 630)
  be<int32_t> sessionListTop;                 // +12292: the session list's first row shown (command 660)
  be<int32_t> joinIndex;
  be<int32_t> resultWordA;
  be<int32_t> resultWordB;
  be<uint32_t> resultBase;                    // +12308: the manager's search result list
  be<uint32_t> sessionEntries;                // +12312: 50 SessionSearchEntry records, 0 none
  be<int32_t> selectedEntry;                  // +12316
  be<int32_t> setupFlag;                      // +12320
  be<int32_t> word12324;
  OnlinePlayerList playerList;                // +12328
  be<int32_t> lobbyClearedWords[2];           // +13472
  be<int32_t> onlineStateCopy;                // +13480
  SessionAdvert advert;                       // +13484
  be<int32_t> words14132[3];
  be<int32_t> playerListChanged;              // +14144
  be<int32_t> rerollRequest;                  // +14148
  be<int32_t> pendingChoices[2];              // +14152, +14156
  uint8_t stepFailed;                         // +14160
  uint8_t boardSessionDone;                   // +14161: 1 once the leaderboard's statistics session sequence ended
  uint8_t unused14162[2];
  be<int32_t> words14164[6];
  be<uint32_t> sceneNodeIds;                  // +14188
  uint8_t unused14192[672];
  be<int32_t> answer7;                        // +14864
  uint8_t unused14868[40];
  be<uint32_t> statsView;                     // +14908: the lobby's stats view
  be<int32_t> boardRowCount;                  // +14912: the rows of the view (then the rows copied)
  be<int32_t> boardRowsCopied;                // +14916
  RatingRecord ownRow;                        // +14920: the player's own row (rank: answer 8)
  RatingRecord ownRowCopy;                    // +14968
  RatingRecord pageRows[10];                  // +15016
  be<uint32_t> friendRows;                    // +15496: heap rows, 0 none
  RecordTableSet recordTables;                // +15500: the option tables; its +28 counts the scene-node ids
  be<uint32_t> boardSession;                  // +15732: the leaderboard's live session
};
static_assert(offsetof(FrontEndScreen, pool) == 192);
static_assert(offsetof(FrontEndScreen, hosts) == 2392);
static_assert(offsetof(FrontEndScreen, transitionHost) == 2992);
static_assert(offsetof(FrontEndScreen, transitionSlot) == 3004);
static_assert(offsetof(FrontEndScreen, textureTable) == 3048);
static_assert(offsetof(FrontEndScreen, textureCount) == 10248);
static_assert(offsetof(FrontEndScreen, valueIds) == 10252);
static_assert(offsetof(FrontEndScreen, valueTargets) == 10652);
static_assert(offsetof(FrontEndScreen, commandIds) == 11052);
static_assert(offsetof(FrontEndScreen, commandTargets) == 11452);
static_assert(offsetof(FrontEndScreen, selectionCode) == 11852);
static_assert(offsetof(FrontEndScreen, spinItem) == 11860);
static_assert(offsetof(FrontEndScreen, detailRecord) == 11864);
static_assert(offsetof(FrontEndScreen, playerDetail) == 11868);
static_assert(offsetof(FrontEndScreen, movieMenuRuns) == 11884);
static_assert(offsetof(FrontEndScreen, boundValues) == 11888);
static_assert(offsetof(FrontEndScreen, perPlayerMode) == 11900);
static_assert(offsetof(FrontEndScreen, answer1) == 11908);
static_assert(offsetof(FrontEndScreen, pendingChoice) == 11912);
static_assert(offsetof(FrontEndScreen, answer3) == 11916);
static_assert(offsetof(FrontEndScreen, textureSetActive) == 11924);
static_assert(offsetof(FrontEndScreen, answer3Taken) == 11932);
static_assert(offsetof(FrontEndScreen, viewObjectLive) == 11936);
static_assert(offsetof(FrontEndScreen, textureSet) == 11944);
static_assert(offsetof(FrontEndScreen, word12008) == 12008);
static_assert(offsetof(FrontEndScreen, insetMovieRequest) == 12012);
static_assert(offsetof(FrontEndScreen, videoLayer) == 12016);
static_assert(offsetof(FrontEndScreen, choiceSecondKey) == 12020);
static_assert(offsetof(FrontEndScreen, furtherTextures) == 12028);
static_assert(offsetof(FrontEndScreen, answer9) == 12036);
static_assert(offsetof(FrontEndScreen, videoPlay) == 12044);
static_assert(offsetof(FrontEndScreen, profileStep) == 12060);
static_assert(offsetof(FrontEndScreen, entryArgument) == 12064);
static_assert(offsetof(FrontEndScreen, menuRecord) == 12072);
static_assert(offsetof(FrontEndScreen, colourLayer) == 12132);
static_assert(offsetof(FrontEndScreen, colour) == 12140);
static_assert(offsetof(FrontEndScreen, detailCopy) == 12152);
static_assert(offsetof(FrontEndScreen, exchangeA) == 12160);
static_assert(offsetof(FrontEndScreen, menuActionFlag) == 12164);
static_assert(offsetof(FrontEndScreen, boardSessionDone) == 14161);
static_assert(offsetof(FrontEndScreen, exchangeValue) == 12168);
static_assert(offsetof(FrontEndScreen, exchangeIdle) == 12176);
static_assert(offsetof(FrontEndScreen, searchKeys) == 12180);
static_assert(offsetof(FrontEndScreen, optionValues) == 12192);
static_assert(offsetof(FrontEndScreen, arcadeRunning) == 12212);
static_assert(offsetof(FrontEndScreen, arcadeStartRequest) == 12216);
static_assert(offsetof(FrontEndScreen, arcadeClosing) == 12220);
static_assert(offsetof(FrontEndScreen, arcadeClosingFrames) == 12224);
static_assert(offsetof(FrontEndScreen, listPage) == 12228);
static_assert(offsetof(FrontEndScreen, boardState) == 12244);
static_assert(offsetof(FrontEndScreen, boardView) == 12268);
static_assert(offsetof(FrontEndScreen, listRecord) == 12240);
static_assert(offsetof(FrontEndScreen, answer10) == 12272);
static_assert(offsetof(FrontEndScreen, onlineManager) == 12276);
static_assert(offsetof(FrontEndScreen, lobbyState) == 12280);
static_assert(offsetof(FrontEndScreen, gameType) == 12284);
static_assert(offsetof(FrontEndScreen, resultCount) == 12288);
static_assert(offsetof(FrontEndScreen, sessionListTop) == 12292);
static_assert(offsetof(FrontEndScreen, resultBase) == 12308);
static_assert(offsetof(FrontEndScreen, sessionEntries) == 12312);
static_assert(offsetof(FrontEndScreen, selectedEntry) == 12316);
static_assert(offsetof(FrontEndScreen, setupFlag) == 12320);
static_assert(offsetof(FrontEndScreen, playerList) == 12328);
static_assert(offsetof(FrontEndScreen, playerList) + offsetof(OnlinePlayerList, wordF) == 12832);
static_assert(offsetof(FrontEndScreen, lobbyClearedWords) == 13472);
static_assert(offsetof(FrontEndScreen, onlineStateCopy) == 13480);
static_assert(offsetof(FrontEndScreen, advert) == 13484);
static_assert(offsetof(FrontEndScreen, playerListChanged) == 14144);
static_assert(offsetof(FrontEndScreen, rerollRequest) == 14148);
static_assert(offsetof(FrontEndScreen, stepFailed) == 14160);
static_assert(offsetof(FrontEndScreen, boardRowCount) == 14912);
static_assert(offsetof(FrontEndScreen, ownRow) == 14920);
static_assert(offsetof(FrontEndScreen, ownRowCopy) == 14968);
static_assert(offsetof(FrontEndScreen, pageRows) == 15016);
static_assert(offsetof(FrontEndScreen, friendRows) == 15496);
static_assert(offsetof(FrontEndScreen, pendingChoices) == 14152);
static_assert(offsetof(FrontEndScreen, words14164) == 14164);
static_assert(offsetof(FrontEndScreen, sceneNodeIds) == 14188);
static_assert(offsetof(FrontEndScreen, answer7) == 14864);
static_assert(offsetof(FrontEndScreen, ownRow) + offsetof(RatingRecord, rank) == 14928);
static_assert(offsetof(FrontEndScreen, recordTables) == 15500);
static_assert(sizeof(FrontEndScreen) == 15736);

// The movies' textures' group.
inline constexpr uint32_t kFrontEndMovieTextureGroup = 4;
inline constexpr uint32_t kMainMovieReference = 52;  // reference 0 of -10..10
inline constexpr uint32_t kFrontEndRecordTables = offsetof(FrontEndScreen, recordTables);
inline constexpr uint32_t kFrontEndTransitionSlot = offsetof(FrontEndScreen, transitionSlot);
inline constexpr uint32_t kFrontEndMenuRecord = offsetof(FrontEndScreen, menuRecord);
inline constexpr uint32_t kFrontEndOnlineRecord = offsetof(FrontEndScreen, playerList);

inline FrontEndScreen& FrontEndAt(uint32_t screen) { return *GuestRef<FrontEndScreen>(screen); }
inline uint32_t PoolSlot(uint32_t screen, uint32_t i) { return screen + offsetof(FrontEndScreen, pool) + kUiMovieHandleSize * i; }

// The map menu's frame (its state's per-frame action) and its message
// handler (324 the notify flag, 398 a route point popped, 399 a state set
// and entered).
void RunMovieMenuScreen(uint32_t menu);
void HandleMovieMenuMessage(uint32_t menu, int32_t id, int32_t argument);
// The arcade corner's step (game/front_end_screens/arcade_corner.h).
void RunArcadeCorner(uint32_t screen);

// The sign-in and profile step (state word +12060: 0 idle; 1 waits for the
// menu's answer, 2 for its release, then opens the system sign-in screen
// when asked or checks the profile; 3 and 4 follow the sign-in screen; 5
// polls the profile read; 6 waits for the menu, then refreshes the record
// view, the options and the map menu).
void RunSigninProfileStep(uint32_t screen);
// The transition movie's child and label that state 1 plays (our texts).
inline constexpr uint32_t kSigninTextRoom = 24;
inline constexpr const char kSigninTransitionChildText[] = "ProfileTransition";
inline constexpr const char kSigninTransitionLabelText[] = "AskSignin";
uint32_t SigninTransitionChild();
uint32_t SigninTransitionLabel();

// The drawing-time step: the map menu's tick (while +11884 is set and the
// menu is not suspended), then the screen's video (+12044 plays, +12040
// asks for a new layer, +12016 the layer): the layer opened, sized and
// started at its first frame, each frame drawn into the 2D target and shown
// as one quad of the picture's size at the origin, and stopped at its end,
// on a skip button (0x4000, 0x0008) or on word +204 of the system services.
void RunScreenVideoLayer(uint32_t screen);
// The same step for a screen whose per-frame step ran in the same frame:
// the map menu's tick only when the dispatcher gave it none (its pad's
// presses are seen once a frame); and the video part alone.
void RunScreenVideoLayerAfterDispatch(uint32_t screen);
void RunScreenVideoStep(uint32_t screen);
// The layer's picture size (its movie's words), the display-size scale
// that centres the picture on the quad, and the texel fractions of the
// quad's corners (our values).
inline constexpr uint32_t kScreenVideoWidthOffset = 100;
inline constexpr uint32_t kScreenVideoHeightOffset = 104;
inline constexpr float kScreenVideoScale = 0.5f;
inline constexpr float kScreenVideoTexelLow = 0.0f;
inline constexpr float kScreenVideoTexelHigh = 1.0f;
// The first-frame flag: 0 until the open layer has shown its first frame.
inline constexpr uint32_t kScreenVideoFirstFrame = kMovieMenuDataBlock + 0x600;

// The text animation step values of the dispatcher: the usual pair, then
// the pairs while either of two pad values is held (the second wins).
struct TextStepPair {
  float horizontal;
  float vertical;
};
inline constexpr TextStepPair kTextStepUsual = {1.0f, 1.0f};
inline constexpr TextStepPair kTextStepFirstHeld = {2.0f, 2.0f};
inline constexpr TextStepPair kTextStepSecondHeld = {4.0f, 4.0f};
inline constexpr uint16_t kPadValueHeld = 65;
// The text animation's step values from controller record 0: a held pad
// value (analog 8, then 9, which wins) speeds them up.
void ApplyPadTextSteps();

// The per-frame step; 0.
uint32_t RunFrontEndScreen(uint32_t screen);
// True when the per-frame step gives the map menu its tick: +11884 set,
// +182 and +186 clear.
bool DispatcherRunsMovieMenu(uint32_t screen);
// The transition slot's input hook: advance, pad, events, while byte
// +12164 is set.
void PostTransitionMovieInput(uint32_t screen);

void RegisterFrontEndScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
