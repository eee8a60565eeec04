/*
 * Runs the race pause menu: its set-up, input, highlight animation, drawing and release. The state
 * word leads the flow: 0 starts the menu, 1 is the option list and 2 the yes or no question, and
 * the update returns nonzero once a choice is final. Two state machines are nested, since the
 * update also steps the cursor animation, whose result tells it whether direction input is taken
 * in that frame. The class and image data must be written before a reset, because the reset reads
 * the class table, the constants and the texture ids.
 */
#include "game/hud/race_pause_menu.h"

#include <cstring>

#include "console/heap.h"
#include "game/audio_control/cue_slots.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/sprite_draw.h"
#include "game/game_flow/game_state.h"
#include "game/math/math_data.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_menu.h"
#include "game/scene/texture_registry.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_layout.h"
#include "game/session_transport/session_transport.h"
#include "game/support/data_area.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "hud_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

GuestRef<RacePauseMenu> Menu(uint32_t menu) { return GuestRef<RacePauseMenu>(menu); }
// The controller is embedded in the menu, so this is an address inside the menu block and not a
// pointer read from it.
uint32_t Controller(uint32_t menu) { return menu + uint32_t(offsetof(RacePauseMenu, controller)); }
uint32_t SoundSlot(uint32_t menu) { return menu + uint32_t(offsetof(RacePauseMenu, sound)); }
float Constant(uint32_t address) { return Load<float>(address); }

// The first controller's button word (+20) and the buttons read here.
constexpr uint32_t kFirstController = kControllerRecords;
constexpr uint32_t kButtonWord = 20;
constexpr uint32_t kToggleButton = 0x0008, kConfirmButton = 0x4000;
// The cursor's move: 6 steps, over after 7 frames.
constexpr int32_t kMoveSteps = 6, kMoveFrames = 7;
constexpr int32_t kAnswers = 2;
// The menu's texture group and text flags.
constexpr uint32_t kMenuTextureGroup = 5;
// Added to a texture id to form its lookup key: id 1 becomes 0x05000001.
constexpr uint32_t kTextureKeyGroup = 0x05000000;
constexpr uint32_t kMenuTextFlags = 34;

// The online manager (0 without one) and its words.
uint32_t MenuOnlineManager() { return Load<uint32_t>(kGameStateObjectAddress + offsetof(GameStateObject, onlineManager)); }
// Gives 0 when there is no online manager, which the menu treats like game type 0: two options
// instead of three.
int32_t GameTypeWord() {
  const uint32_t manager = MenuOnlineManager();
  return manager != 0 ? int32_t(OnlineManagerGet52(manager)) : 0;
}

void Play(uint32_t menu, int32_t sound) { CallGuest<int32_t>(kPlayUiSoundAddress, SoundSlot(menu), sound); }
// The question's rows lie lower than the option rows, so the highlight is shifted while state is 2
// and unshifted otherwise.
float Offset(uint32_t menu) {
  return Constant(Menu(menu)->state == 2 ? kPauseMenuConfirmOffset : kImageZero);
}
// A new state: the highlight is placed anew.
void Enter(uint32_t menu, int32_t state, int32_t cursor) {
  auto m = Menu(menu);
  m->state = state;
  m->cursor = cursor;
  // Makes the next StepPauseMenuCursor place the highlight directly at the cursor, without a slide
  // from the old row.
  m->animState = 0;
}
// Only records the move. StepPauseMenuCursor sees that start and target differ and begins the
// slide, while the cursor already names the new row.
void Move(uint32_t menu, int32_t start, int32_t target) {
  auto m = Menu(menu);
  m->animStart = start;
  m->animTarget = target;
  m->cursor = target;
}
// Clearing the word after the delete lets release and reset both run on the same menu: the second
// finds 0 and returns.
void FreeWord(uint32_t menu, uint32_t offset) {
  const uint32_t block = Load<uint32_t>(menu + offset);
  if (block == 0) return;
  console::OperatorDelete(block);
  Store<uint32_t>(menu + offset, 0);
}
void StepPhase(uint32_t menu, uint32_t offset, uint32_t step, uint32_t limit) {
  float phase = Load<float>(menu + offset) + Constant(step);
  // The phase restarts at zero and drops the excess instead of wrapping it. Only a value above the
  // limit restarts: with a step of 6 and a limit of 360, 354 goes to 360, which is kept, and the
  // next step goes to 0.
  if (phase > Constant(limit)) phase = Constant(kImageZero);
  Store<float>(menu + offset, phase);
}

// The entry controller's class table, then its names.
constexpr uint32_t kPauseMenuControllerClass = kPauseMenuControllerClassFirst;
// The names begin 16 bytes, four slots, into the class data, and each has 16 bytes. The longest,
// PMHIGHLIGHT, takes 11 characters.
constexpr uint32_t kControllerNames = kPauseMenuControllerClass + 16;
constexpr const char* kControllerNameTexts[3] = {"PMHIGHLIGHT", "PMPULSE1", "PMPULSE2"};
constexpr uint32_t kControllerNameBytes = 16;

}  // namespace

// Brings the menu to its starting state, builds its element and attaches the entry controller. The
// words are cleared by hand, so a new field needs a line here too.
void ResetRacePauseMenu(uint32_t menu) {
  // A reset while the blocks of the last set-up are held frees them first.
  FreeWord(menu, offsetof(RacePauseMenu, sprites));
  FreeWord(menu, offsetof(RacePauseMenu, textures));
  auto m = Menu(menu);
  m->state = 0;
  m->cursor = 0;
  m->code = 0;
  m->animState = 0;
  m->animStart = 0;
  m->animTarget = 0;
  m->blink = Constant(kImageZero);
  m->pulse = Constant(kImageZero);
  // The number of rows the cursor wraps over; the third option exists only with a nonzero game
  // type.
  m->count = GameTypeWord() == 0 ? 2 : 3;
  SetUpRacePauseMenu(menu);
  // Attaching comes after the set-up has bound the layout, since binding looks up entries by name.
  // A controller without a class table has no routine to call and is skipped.
  if (m->controller.classTable != 0) {
    CallGuest(VirtualRoutine(Controller(menu), kWidgetAttachSlot), Controller(menu), menu);
  }
}

// Builds the menu element from the HUD layout data: texture list, then sprite list, then layout.
// The menu owns the texture and sprite blocks until FreeWord releases them.
void SetUpRacePauseMenu(uint32_t menu) {
  const HudLayoutSource& data = *GuestRef<HudLayoutSource>(kHudLayoutSource);
  if (const uint32_t list = data.pauseMenuResources; list != 0) LookupElementResources(list);
  auto m = Menu(menu);
  const uint32_t textures = console::OperatorNewForInput(4 * kPauseMenuTextures);
  m->textures = textures;
  // If the allocation failed the loop is skipped, and the sprite copy below is skipped as well.
  for (int32_t k = 0; textures != 0 && k < kPauseMenuTextures; ++k) {
    const uint32_t id = Load<uint32_t>(kPauseMenuTextureIds + 4 * uint32_t(k));
    Store<uint32_t>(textures + 4 * uint32_t(k), FindTextureInMap(id + kTextureKeyGroup));
  }
  const uint32_t records = data.pauseMenu.sprites, bytes = data.pauseMenu.spriteBytes;
  // Whole records within the guest space, copied into a block of their own.
  const bool whole = records != 0 && bytes % kSpriteEntrySize == 0 && uint64_t(records) + bytes <= (uint64_t(1) << 32);
  // The range test above adds in 64 bits: records at 0xFFFFFFF0 with 0x20 bytes end at 0x100000010
  // and are refused, where a 32-bit sum would wrap to 0x10 and pass.
  const uint32_t copy = whole && textures != 0 ? console::OperatorNewForInput(bytes) : 0;
  m->sprites = copy;
  if (copy == 0) {
    // Static, so repeated set-ups do not repeat the warning.
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[hud] the pause menu's draw records ({} bytes at {:08X}) cannot be copied: it shows no sprites",
                  bytes, records);
      }
    }
    // An empty sprite list still leaves the element initialised, so the layout can be bound and
    // the menu's texts still draw.
    InitElementSpriteList(menu, 0, 0, textures);
  } else {
    std::memcpy(GuestToHost(copy), GuestToHost(records), bytes);
    InitElementSpriteList(menu, copy, int32_t(bytes / kSpriteEntrySize), textures);
  }
  BindElementData(menu, data.pauseMenu.layout, data.pauseMenu.layoutBytes);
}

// Steps the menu by one frame. It returns 0 while the menu stays open, 1 for the toggle button or
// the first option, and 2 or 3 when the second or third option has been confirmed with yes.
int32_t UpdateRacePauseMenu(uint32_t menu) {
  auto m = Menu(menu);
  const uint32_t buttons = Load<uint32_t>(kFirstController + kButtonWord);
  int32_t r = 0;
  // The state below is still processed in this frame, so a yes confirmed together with the toggle
  // button replaces this 1 with the option's code.
  if ((buttons & kToggleButton) != 0) {
    Play(menu, kPauseMenuBackSound);
    r = 1;
  }
  const int32_t count = m->count;
  switch (int32_t(m->state)) {
    case 0:
      m->state = 1;
      m->animState = 0;
      m->code = 0;
      m->cursor = 0;
      m->blink = Constant(kImageZero);
      m->pulse = Constant(kImageZero);
      // The animation state was just cleared, so this call places the highlight in the opening
      // frame.
      StepPauseMenuCursor(menu);
      break;
    case 1: {
      const int32_t cursor = m->cursor;
      // A result of 1 means the highlight is sliding, and direction input is ignored. The confirm
      // button below is read regardless.
      if (StepPauseMenuCursor(menu) == 0) {
        if (ReadPressedButtonAxis(kFirstController) > 0) {
          // Rows wrap at both ends: with three options, up from row 0 moves to row 2 and down from
          // row 2 moves to row 0.
          const int32_t up = cursor - 1;
          if (up < 0) {
            Move(menu, 0, count - 1);
          } else {
            Move(menu, cursor, up);
          }
        } else if (ReadPressedButtonAxis(kFirstController) < 0) {
          const int32_t down = cursor + 1;
          if (down >= count) {
            Move(menu, count - 1, 0);
          } else {
            Move(menu, cursor, down);
          }
        }
      }
      if ((buttons & kConfirmButton) != 0) {
        // Read again because a move in this same frame may have changed the cursor; the confirm
        // then applies to the new row.
        const int32_t chosen = m->cursor;
        if (chosen >= 0 && chosen <= 2) m->code = chosen + 1;
        // The first option needs no question. The state 2 entered below is replaced by 0 at the
        // end of this call.
        if (chosen == 0) r = 1;
        // Answer 0 is yes and 1 is no, so the question opens with no selected.
        Enter(menu, 2, 1);
        Play(menu, m->code == 1 ? kPauseMenuBackSound : kPauseMenuConfirmSound);
      }
      break;
    }
    case 2: {
      const int32_t cursor = m->cursor;
      if (StepPauseMenuCursor(menu) == 0) {
        if (ReadPressedButtonAxis(kFirstController) > 0) {
          // Unlike the options, the two answers do not wrap.
          if (cursor - 1 >= 0) Move(menu, cursor, cursor - 1);
        } else if (ReadPressedButtonAxis(kFirstController) < 0) {
          if (cursor + 1 < kAnswers) Move(menu, cursor, cursor + 1);
        }
      }
      if ((buttons & kConfirmButton) != 0) {
        const bool yes = m->cursor == 0;
        if (yes) r = m->code;
        Play(menu, yes ? kPauseMenuConfirmSound : kPauseMenuBackSound);
        // Either answer returns to the option list at row 0; after a yes, the nonzero result then
        // sets the state to 0.
        Enter(menu, 1, 0);
      } else if (IsCancelPressed(kFirstController) != 0) {
        Enter(menu, 1, 0);
        Play(menu, kPauseMenuBackSound);
      }
      break;
    }
    default:
      break;
  }
  // A finished menu goes back to state 0, so the next update starts it again with fresh cursor and
  // phases.
  if (r != 0) m->state = 0;
  StepPauseMenuBlink(menu);
  StepPauseMenuPulse(menu);
  return r;
}

// Steps the highlight: 0 places it, 1 waits for a move, 2 slides it and 3 settles it. It returns 1
// only during the slide.
int32_t StepPauseMenuCursor(uint32_t menu) {
  auto m = Menu(menu);
  const float offset = Offset(menu);
  switch (int32_t(m->animState)) {
    case 0:
      Store<float>(kPauseMenuOffset, offset);
      InitElementQuadsB(Controller(menu), m->cursor, offset);
      // Start and target only need to be equal here, which means no move is pending; the cursor
      // itself may be on another row.
      m->animTarget = 0;
      m->animStart = 0;
      m->animState = 1;
      return 0;
    case 1:
      if (m->animStart != m->animTarget) {
        m->animState = 2;
        // The counter and offset live at fixed guest addresses rather than in the menu, so the
        // slide keeps the offset it started with.
        Store<int32_t>(kPauseMenuMoveCounter, 0);
        Store<float>(kPauseMenuOffset, offset);
        Play(menu, kPauseMenuMoveSound);
      }
      return 0;
    case 2: {
      const int32_t counter = Load<int32_t>(kPauseMenuMoveCounter);
      AnimateElementQuads(Controller(menu), m->animStart, m->animTarget, kMoveSteps, counter,
                          Load<float>(kPauseMenuOffset));
      Store<int32_t>(kPauseMenuMoveCounter, counter + 1);
      // The counter runs from 0 to 6, which gives seven slide frames for six steps.
      if (counter + 1 >= kMoveFrames) m->animState = 3;
      return 1;
    }
    case 3:
      // Without this the next frame would see a pending move and repeat the slide.
      m->animStart = m->animTarget;
      m->animState = 1;
      return 0;
    default:
      return 0;
  }
}

void StepPauseMenuBlink(uint32_t menu) {
  // The current phase is applied before it advances, so a fresh menu shows phase 0 first.
  StepElementBlink(Controller(menu), Menu(menu)->blink);
  StepPhase(menu, offsetof(RacePauseMenu, blink), kPauseMenuBlinkStep, kPauseMenuBlinkLimit);
}

void StepPauseMenuPulse(uint32_t menu) {
  AnimateElementTransform(Controller(menu), Menu(menu)->pulse);
  StepPhase(menu, offsetof(RacePauseMenu, pulse), kPauseMenuPulseStep, kPauseMenuPulseLimit);
}

int32_t QuerySessionTransportFlag(uint32_t) {
  const uint32_t manager = MenuOnlineManager();
  const uint32_t transport = manager != 0 ? OnlineManagerGet24(manager) : 0;
  // Gives 1 only when a manager, its transport and a nonzero hosting word are all present.
  return transport != 0 && GuestRef<SessionTransport>(transport)->hosting != 0 ? 1 : 0;
}

void DrawPauseMenuText(uint32_t, float x, float y, int32_t id) {
  const float one = Constant(kImageOne);
  CallGuest(kDrawTextByIdAddress, GetFontSystem(), x, y, one, one, one, one, int32_t(0), kMenuTextFlags, id);
}

void DrawRacePauseMenu(uint32_t menu) {
  auto m = Menu(menu);
  // Sprites are drawn before the texts, which therefore come out on top.
  CallGuest(kDrawHudSpriteGroupsAddress, menu);
  const float x = Constant(kPauseMenuTextX);
  DrawPauseMenuText(menu, x, Constant(kPauseMenuTitleY), kPauseMenuTitleText);
  if (m->state == 1) {
    const int32_t shown = GameTypeWord() != 0 ? 3 : 2;
    for (int32_t k = 0; k < shown; ++k) DrawPauseMenuText(menu, x, Constant(kPauseMenuOptionY[k]), kPauseMenuOptionTexts[k]);
    const int32_t cursor = m->cursor;
    if (cursor >= 0 && cursor <= 2) DrawPauseMenuText(menu, x, Constant(kPauseMenuHelpY), kPauseMenuHelpTexts[cursor]);
  } else if (m->state == 2) {
    const int32_t code = m->code;
    // Stays 0 for a code other than 2 or 3, and then no question line is drawn. Code 2 has a
    // separate text for a hosting session.
    int32_t question = 0;
    if (code == 2) question = QuerySessionTransportFlag(menu) == 1 ? kPauseMenuHostQuestion : kPauseMenuHelpTexts[1];
    if (code == 3) question = kPauseMenuHelpTexts[2];
    if (question != 0) DrawPauseMenuText(menu, x, Constant(kPauseMenuQuestionY), question);
    DrawPauseMenuText(menu, x, Constant(kPauseMenuYesY), kPauseMenuAnswerTexts[0]);
    DrawPauseMenuText(menu, x, Constant(kPauseMenuNoY), kPauseMenuAnswerTexts[1]);
  }
}

void ReleaseRacePauseMenu(uint32_t menu) {
  ReleaseElementBuffers(menu);
  ReleaseElementEntries(menu);
  UnloadTextureGroup(kMenuTextureGroup);
  FreeWord(menu, offsetof(RacePauseMenu, sprites));
  FreeWord(menu, offsetof(RacePauseMenu, textures));
}

void BindPauseMenuController(uint32_t item) {
  auto c = GuestRef<PauseMenuController>(item);
  // The names lie 16 bytes apart: the first gives the highlight, the next two the pulses.
  c->highlight = hud::Find(item, kControllerNames);
  for (uint32_t k = 0; k < 2; ++k) c->pulses[k] = hud::Find(item, kControllerNames + kControllerNameBytes * (k + 1));
}

// Must run before the reset, which attaches the controller only if its class table is set.
void WriteRacePauseMenuClass() {
  Store<uint32_t>(kPauseMenuControllerClass + 4 * kWidgetAttachSlot, rex::HostRoutineAddress<&AttachHudItem>());
  Store<uint32_t>(kPauseMenuControllerClass + 4 * kWidgetBindSlot, rex::HostRoutineAddress<&BindPauseMenuController>());
  for (uint32_t k = 0; k < 3; ++k) rex::WriteGuestString(kControllerNames + kControllerNameBytes * k, kControllerNameTexts[k]);
  // The static object's entry controller class (its initial data).
  Menu(kRacePauseMenu)->controller.classTable = kPauseMenuControllerClass;
}

void WriteRacePauseMenuImageData() {
  // The menu in the middle of the screen, each text centred on its place
  // (the texts' draw flags centre them): the title, the options a row apart
  // in the middle of the highlight's rows (the folder's highlight is 22 high
  // from y 300, 24 a row), the help line under them; while confirming the
  // highlight is 72 lower (the confirmation offset), on the yes and no rows
  // under the question.
  Store<float>(kPauseMenuTextX, 640.0f);
  Store<float>(kPauseMenuTitleY, 272.0f);
  // Gives 311, 335 and 359. The first is the highlight's middle, 300 + 22 / 2; the answer rows are
  // the first two plus 72, so 383 and 407.
  for (uint32_t k = 0; k < 3; ++k) Store<float>(kPauseMenuOptionY[k], 311.0f + 24.0f * float(k));
  Store<float>(kPauseMenuHelpY, 412.0f);
  Store<float>(kPauseMenuQuestionY, 340.0f);
  Store<float>(kPauseMenuYesY, 383.0f);
  Store<float>(kPauseMenuNoY, 407.0f);
  // The texture ids: the HUD atlas (id 1) throughout.
  for (int32_t k = 0; k < kPauseMenuTextures; ++k) Store<uint32_t>(kPauseMenuTextureIds + 4 * uint32_t(k), 1);
  // The blink and pulse phases run in degrees, a turn in 90 frames and in
  // 60 frames.
  Store<float>(kPauseMenuBlinkLimit, 360.0f);
  // 360 / 6 gives the turn of 60 frames.
  Store<float>(kPauseMenuPulseStep, 6.0f);
  Store<float>(kPauseMenuPulseLimit, 360.0f);
}

void RegisterRacePauseMenuRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kResetRacePauseMenuAddress, &rex::GuestAdapter<&ResetRacePauseMenu>);
  builder.Add(kSetUpRacePauseMenuAddress, &rex::GuestAdapter<&SetUpRacePauseMenu>);
  builder.Add(kUpdateRacePauseMenuAddress, &rex::GuestAdapter<&UpdateRacePauseMenu>);
  builder.Add(kStepPauseMenuCursorAddress, &rex::GuestAdapter<&StepPauseMenuCursor>);
  builder.Add(kStepPauseMenuBlinkAddress, &rex::GuestAdapter<&StepPauseMenuBlink>);
  builder.Add(kStepPauseMenuPulseAddress, &rex::GuestAdapter<&StepPauseMenuPulse>);
  builder.Add(kQuerySessionTransportFlagAddress, &rex::GuestAdapter<&QuerySessionTransportFlag>);
  builder.Add(kDrawRacePauseMenuAddress, &rex::GuestAdapter<&DrawRacePauseMenu>);
  builder.Add(kDrawPauseMenuTextAddress, &rex::GuestAdapter<&DrawPauseMenuText>);
  builder.Add(kReleaseRacePauseMenuAddress, &rex::GuestAdapter<&ReleaseRacePauseMenu>);
  // Added under its host routine address, the value the bind slot holds.
  builder.Add(rex::HostRoutineAddress<&BindPauseMenuController>(), &rex::GuestAdapter<&BindPauseMenuController>);
}

}  // namespace game
