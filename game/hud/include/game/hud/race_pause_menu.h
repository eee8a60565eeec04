// The race pause menu (one static object at guest 0x82346F8C): the small
// menu the online race shows over its HUD while a player asks to leave
// (race flow C calls it its online race panel): a title, two or three
// options with a help line, and a yes/no confirmation for options 1 and 2.
// Its screen element carries the frame and the cursor highlight; its texts
// are drawn by text id. The flow resets it, runs its update and draw every
// frame while it is open and releases it with the race screen. Game thread
// only.
//
// Race flow C's names: UpdateHudIndicator is ResetRacePauseMenu,
// UpdateHudPanel UpdateRacePauseMenu, DrawHudPanel DrawRacePauseMenu,
// ReleaseScreenLayout ReleaseRacePauseMenu.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/screen_elements/screen_element.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The menu's entry controller: a HUD item bound to the menu's element, its
// highlight pair (position 0) and its two pulse pairs (positions 1, 2).
struct PauseMenuController {
  be<uint32_t> classTable;
  be<uint32_t> element;
  be<int32_t> highlight;
  be<int32_t> pulses[2];
};
static_assert(sizeof(PauseMenuController) == 20);

struct RacePauseMenu {
  ScreenElement element;
  PauseMenuController controller;  // +48
  be<uint32_t> sprites;            // +68: the menu's copy of its draw records
  be<uint32_t> textures;           // +72: six texture records
  be<int32_t> state;               // +76: 0 not started, 1 choosing, 2 confirming
  be<int32_t> cursor;              // +80
  be<int32_t> code;                // +84: 0 none, else the chosen option + 1
  be<int32_t> count;               // +88: 3, or 2 for the ranked game
  be<uint32_t> sound[2];           // +92: the menu's sound slot
  be<int32_t> animState;           // +100: 0 place, 1 idle, 2 moving, 3 arrived
  be<int32_t> animStart;
  be<int32_t> animTarget;
  be<float> blink;                 // +112
  be<float> pulse;                 // +116
};
static_assert(offsetof(RacePauseMenu, controller) == 48);
static_assert(offsetof(RacePauseMenu, sprites) == 68);
static_assert(offsetof(RacePauseMenu, state) == 76);
static_assert(offsetof(RacePauseMenu, sound) == 92);
static_assert(offsetof(RacePauseMenu, animState) == 100);
static_assert(offsetof(RacePauseMenu, blink) == 112);
static_assert(sizeof(RacePauseMenu) == 120);

inline constexpr uint32_t kRacePauseMenu = 0x82346F8C;
inline constexpr uint32_t kResetRacePauseMenuAddress = 0x82103820;
inline constexpr uint32_t kSetUpRacePauseMenuAddress = 0x82103498;
inline constexpr uint32_t kUpdateRacePauseMenuAddress = 0x821038D0;
inline constexpr uint32_t kStepPauseMenuCursorAddress = 0x821035B8;
inline constexpr uint32_t kStepPauseMenuBlinkAddress = 0x82103708;
inline constexpr uint32_t kStepPauseMenuPulseAddress = 0x82103770;
inline constexpr uint32_t kQuerySessionTransportFlagAddress = 0x821037D8;
inline constexpr uint32_t kDrawRacePauseMenuAddress = 0x82103B30;
inline constexpr uint32_t kDrawPauseMenuTextAddress = 0x82103540;
inline constexpr uint32_t kReleaseRacePauseMenuAddress = 0x82103CE8;

// The cursor move's frame counter and the highlight's offset (the confirm
// offset while confirming, else the image's 0).
inline constexpr uint32_t kPauseMenuMoveCounter = 0x823AFC98;
inline constexpr uint32_t kPauseMenuOffset = 0x823AFC9C;
// Image data: the confirmation's highlight offset, the six texture ids,
// the text column and rows, the blink and pulse steps and limits.
inline constexpr uint32_t kPauseMenuConfirmOffset = 0x82003304;
inline constexpr uint32_t kPauseMenuTextureIds = 0x82003248;
inline constexpr int32_t kPauseMenuTextures = 6;
inline constexpr uint32_t kPauseMenuHelpY = 0x8200354C;
inline constexpr uint32_t kPauseMenuOptionY[3] = {0x82003558, 0x82003554, 0x82003550};
inline constexpr uint32_t kPauseMenuNoY = 0x8200355C;
inline constexpr uint32_t kPauseMenuYesY = 0x82003560;
inline constexpr uint32_t kPauseMenuQuestionY = 0x82003564;
inline constexpr uint32_t kPauseMenuTextX = 0x82003568;
inline constexpr uint32_t kPauseMenuTitleY = 0x8200356C;
inline constexpr uint32_t kPauseMenuBlinkStep = 0x8200158C;
inline constexpr uint32_t kPauseMenuBlinkLimit = 0x82000B5C;
inline constexpr uint32_t kPauseMenuPulseStep = 0x82001508;
inline constexpr uint32_t kPauseMenuPulseLimit = 0x82000BE4;
inline constexpr uint32_t kPauseMenuTextsFirst = kPauseMenuHelpY;
inline constexpr uint32_t kPauseMenuTextsEnd = kPauseMenuTitleY + 4;
// Text ids and sounds.
inline constexpr int32_t kPauseMenuTitleText = 12001015;
inline constexpr int32_t kPauseMenuOptionTexts[3] = {12001002, 12001005, 12001010};
inline constexpr int32_t kPauseMenuHelpTexts[3] = {12001006, 12001009, 12001011};
inline constexpr int32_t kPauseMenuHostQuestion = 6045010;
inline constexpr int32_t kPauseMenuAnswerTexts[2] = {3001003, 3001004};
inline constexpr int32_t kPauseMenuBackSound = 7, kPauseMenuConfirmSound = 6, kPauseMenuMoveSound = 10;

// Clears its words, takes 3 options (2 in the ranked game), sets its
// element up and binds its entry controller. Blocks a reset before still
// holds are freed first.
void ResetRacePauseMenu(uint32_t menu);
// Textures, the copy of the HUD data's draw records (a block that is not
// whole 96-byte records within the guest space, or an allocation that
// fails, leaves the menu without sprites, logged), the element bound to
// its layout.
void SetUpRacePauseMenu(uint32_t menu);
// One frame: 0 nothing, 1 resume (the toggle button, or option 0), 2 or 3
// a confirmed option.
int32_t UpdateRacePauseMenu(uint32_t menu);
// The highlight's placement and 7-frame move; 1 while it moves.
int32_t StepPauseMenuCursor(uint32_t menu);
void StepPauseMenuBlink(uint32_t menu);
void StepPauseMenuPulse(uint32_t menu);
// 1 while this console hosts the session.
int32_t QuerySessionTransportFlag(uint32_t menu);
void DrawRacePauseMenu(uint32_t menu);
void DrawPauseMenuText(uint32_t menu, float x, float y, int32_t id);
void ReleaseRacePauseMenu(uint32_t menu);

// The entry controller's class (slot 0 attach, slot 1 binding) and its
// names in our own data (no address of the image holds them), and the
// static object's class word; the image data's texts.
inline constexpr uint32_t kPauseMenuControllerClassFirst = OwnDataBlock(90);
inline constexpr uint32_t kPauseMenuControllerClassBytes = 16 + 3 * 16;
void BindPauseMenuController(uint32_t item);
void WriteRacePauseMenuClass();
void WriteRacePauseMenuImageData();
void RegisterRacePauseMenuRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
