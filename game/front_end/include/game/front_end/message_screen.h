// The message screen: the front end's one global dialog. Its movie shows
// the message text the caller picked (through the text hook) and sends the
// user's answer through the listener's set-value operation; the answer
// raises the screen's result once. Game thread only.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The movie's answer id.
inline constexpr int32_t kMessageChoiceId = 3;

// The screen's construction (the flow's): the screen object, its embedded
// handle empty, the listener's class.
void ConstructMessageScreen(uint32_t screen);
// The load and unload of its movie (texture group 4, five textures).
void LoadMessageScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList);
void UnloadMessageScreen(uint32_t screen);
// A message shown: the movie restarted, the text number by mode (or by the
// user's state), the four A flags and the result cleared. The flows ask
// for them as ReleaseScreenHandlesA (screen, flag) and ReleaseScreenHandlesB
// (screen, a, b), after the screen's RestartScreenMovies.
void ShowMessageByMode(uint32_t screen, int32_t mode);
void ShowMessageByUserState(uint32_t screen, int32_t a, int32_t b);
// The text numbers the two pick.
int32_t MessageTextOfMode(int32_t mode);
int32_t MessageTextOfUserState(bool named, int32_t b);
// The listener's set-value operation: id 3 the answer (raising the result
// when it moves away from 1), any other id the last value.
void MessageScreenSetValue(uint32_t listener, int32_t id, int32_t value);
uint32_t MessageScreenListenerClass();

void WriteMessageScreenClassTables();
void RegisterMessageScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
