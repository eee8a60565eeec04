#include "game/front_end_screens/screen_handlers.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {
StandInOnce g_screen_handler_note;
void NoteScreenHandler() { g_screen_handler_note.Log("Front-end screens", "not built: their handlers keep nothing"); }
}  // namespace

uint32_t MenuAnswerRecord() {
  static const uint32_t record = [] {
    const uint32_t r = rex::memory::AllocateGuestData(4 * kMenuAnswerCount + 4);
    for (uint32_t n = 0; n < kMenuAnswerCount; ++n) Store<int32_t>(r + 4 * n, -1);
    Store<uint32_t>(r + 4 * kMenuAnswerCount, 0);
    return r;
  }();
  return record;
}

void ClearMenuAnswers() {
  for (uint32_t n = 0; n < kMenuAnswerCount; ++n) Store<int32_t>(MenuAnswerRecord() + 4 * n, -1);
}

void SetMenuAnswer(uint32_t selector, int32_t answer) {
  if (selector < kMenuAnswerCount) Store<int32_t>(MenuAnswerRecord() + 4 * selector, answer);
}

namespace {
// {count, command, argument} of the latest host command.
uint32_t HostCommandWords() {
  static const uint32_t words = rex::memory::AllocateGuestData(12);
  return words;
}
}  // namespace

void LeastHostCommand(uint32_t, int32_t command, int32_t argument) {
  const uint32_t words = HostCommandWords();
  Store<uint32_t>(words, Load<uint32_t>(words) + 1);
  Store<int32_t>(words + 4, command);
  Store<int32_t>(words + 8, argument);
  LogStandInCall("Front-end host", "command {} (argument {})", command, argument);
}

HostCommandSeen LastHostCommand() {
  const uint32_t words = HostCommandWords();
  return {Load<uint32_t>(words), Load<int32_t>(words + 4), Load<int32_t>(words + 8)};
}

int32_t RunScreenHandlerA(uint32_t screen, uint32_t selector) {
  NoteScreenHandler();
  if (const uint32_t player = Load<uint32_t>(MenuAnswerRecord() + 4 * kMenuAnswerCount); player != 0) {
    CallGuest(player, screen, selector);
  }
  return selector < kMenuAnswerCount ? Load<int32_t>(MenuAnswerRecord() + 4 * selector) : -1;
}
uint32_t RunScreenHandlerB(uint32_t, uint32_t, uint32_t) {
  NoteScreenHandler();
  return 0;
}
void DrawScreenHandlerD(uint32_t) { NoteScreenHandler(); }
void RunScreenHandlerC(uint32_t, uint32_t) { NoteScreenHandler(); }
void SetBlendStateForScreenA(uint32_t) { NoteScreenHandler(); }
void SetBlendStateForScreenB(uint32_t) { NoteScreenHandler(); }
void LookupScreenObjectB(uint32_t) { NoteScreenHandler(); }

}  // namespace game
