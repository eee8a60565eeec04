/*
 * Runs a screen that shows one message and waits for a choice. A caller picks the message with
 * ShowMessageByMode or ShowMessageByUserState; both restart the movie, store a text number and
 * rearm the screen. The movie then reports values through its listener to MessageScreenSetValue,
 * which raises the screen's result once a choice has been made and left again. The parts must be
 * loaded before a message is shown.
 */
#include "game/front_end/message_screen.h"

#include <array>

#include "game/front_end/screen_records.h"
#include "game/front_end/screen_text.h"
#include "game/support/class_table.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

GuestRef<MessageScreen> MessageAt(uint32_t screen) { return GuestRef<MessageScreen>(screen); }

ScreenMovieParts MessageParts(uint32_t screen) {
  return {screen + uint32_t(offsetof(MessageScreen, handle)), screen + uint32_t(offsetof(MessageScreen, listener)),
          screen + uint32_t(offsetof(MessageScreen, textures))};
}

// Overrides the set-value and text slots of the base listener; the remaining slots stay as the
// base defines them.
constexpr std::array<ClassSlot, kListenerSlotCount> kMessageListenerSlots = [] {
  auto slots = ScreenListenerBaseSlots();
  slots[kListenerSetValueSlot] = MakeClassSlot<&MessageScreenSetValue>();
  slots[kListenerDrawTextSlot] = MakeClassSlot<&MessageScreenDrawText>();
  return slots;
}();

// The four A flags and the result cleared: the screen runs, animates and
// takes input again unless its B flags hold it.
void RearmMessage(uint32_t screen) {
  ScreenObject& s = MessageAt(screen)->base;
  s.suspended = s.extrasHeldA = s.inputHeldA = s.extrasFrozenA = 0;
  // Without this, the result of the previous message would still stand and count as the answer to
  // the new one.
  s.resultReady = 0;
}

}  // namespace

uint32_t MessageScreenListenerClass() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kListenerSlotCount);
  return table;
}

void ConstructMessageScreen(uint32_t screen) {
  ConstructScreenWithMovie(screen, MessageParts(screen), MessageScreenListenerClass());
  // No message is chosen yet: the movie's message field shows nothing (a
  // text number of 0 names no text and would show the fallback "?").
  MessageAt(screen)->messageText = -1;
}

void LoadMessageScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList) {
  LoadScreenMovieParts(screen, kMessageScreenClass, MessageParts(screen), movieResource, textureList);
  // Starting from 0 means that the choice must first become 1 after a load before a change can
  // raise the result.
  MessageAt(screen)->choice = 0;
}

void UnloadMessageScreen(uint32_t screen) { UnloadScreenMovieParts(kMessageScreenClass, MessageParts(screen)); }

int32_t MessageTextOfMode(int32_t mode) {
  if (mode == 3) return 6026001;
  if (mode == 4) return 6025001;
  // Modes other than 3 and 4 index a run of text numbers: mode 0 gives 6028086 and mode 5 gives
  // 6028091.
  return 6028086 + mode;
}

int32_t MessageTextOfUserState(bool named, int32_t b) {
  if (b != 0) return named ? 2006010 : 2006005;
  return named ? 2006011 : 2005002;
}

void ShowMessageByMode(uint32_t screen, int32_t mode) {
  RestartMovie(screen + uint32_t(offsetof(MessageScreen, handle)));
  auto s = MessageAt(screen);
  // Stored one higher so that 0 stays free for messages chosen by user state; mode 3 is kept as 4.
  s->messageMode = mode + 1;
  s->messageText = MessageTextOfMode(mode);
  RearmMessage(screen);
}

void ShowMessageByUserState(uint32_t screen, int32_t a, int32_t b) {
  RestartMovie(screen + uint32_t(offsetof(MessageScreen, handle)));
  auto s = MessageAt(screen);
  s->messageMode = 0;
  // The user's name is asked for only when a is 0.
  const bool named = a != 0 || GetActiveUserName(kSystemServices) != 0;
  s->messageText = MessageTextOfUserState(named, b);
  RearmMessage(screen);
}

void MessageScreenSetValue(uint32_t listener, int32_t id, int32_t value) {
  const uint32_t owner = GuestRef<ScreenMovieListener>(listener)->owner;
  if (owner == 0) return;
  auto s = MessageAt(owner);
  // Values under other ids are just remembered, the latest replacing the one before, and do not
  // affect the result.
  if (id != kMessageChoiceId) {
    s->lastValue = value;
    return;
  }
  const int32_t before = s->choice;
  s->choice = value;
  // The result is raised on leaving 1, not on reaching it: 0, 1, 2 raises it at the 2, while 0, 2
  // or a repeated 1 does not. The old choice has to be read before it is overwritten.
  if (value != 1 && before == 1) s->base.resultReady = 1;
}

// Fills the table whose address ConstructMessageScreen hands to the listener; the slots' routines
// become callable through the registration below.
void WriteMessageScreenClassTables() { WriteClassTable(MessageScreenListenerClass(), kMessageListenerSlots); }
void RegisterMessageScreenRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kMessageListenerSlots); }

}  // namespace game
