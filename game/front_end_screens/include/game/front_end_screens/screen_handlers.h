// The front-end screens' handlers the load chains call. The front-end
// screens are not built yet: each keeps nothing and says so once in the log.
#pragma once

#include <cstdint>

namespace game {

// The screen's answer to a query (selector); -1 and 0 report nothing.
// [stand-in] Every screen answers from one answer record (a word per
// query, -1 for the queries past it); after the answers a routine word:
// when not 0, the routine (screen, selector) stands in for the player and
// runs before each answer.
int32_t RunScreenHandlerA(uint32_t screen, uint32_t selector);
inline constexpr uint32_t kMenuAnswerCount = 16;
uint32_t MenuAnswerRecord();
// Every answer -1.
void ClearMenuAnswers();
void SetMenuAnswer(uint32_t selector, int32_t answer);
uint32_t RunScreenHandlerB(uint32_t screen, uint32_t selection, uint32_t flags);
void DrawScreenHandlerD(uint32_t screen);
// Builds the screen's elements from the record's data addresses.
void RunScreenHandlerC(uint32_t screen, uint32_t record);
void SetBlendStateForScreenA(uint32_t screen);

// [stand-in] The front-end host: the commands the menu's movies send
// through the native object (SetOption, the screens' listener set-value
// slot) are
// logged and kept, the latest with a count, until the screens carry them
// out. The folder's menu sends these.
inline constexpr int32_t kHostPlayModeCommand = 11;  // argument: the play mode
inline constexpr int32_t kHostScreenCommand = 12;    // argument 0: the showcase
inline constexpr int32_t kHostAttractPlayMode = 1;
void LeastHostCommand(uint32_t listener, int32_t command, int32_t argument);
struct HostCommandSeen {
  uint32_t count;  // commands so far
  int32_t command;
  int32_t argument;
};
HostCommandSeen LastHostCommand();
void SetBlendStateForScreenB(uint32_t screen);
void LookupScreenObjectB(uint32_t screen);

}  // namespace game
