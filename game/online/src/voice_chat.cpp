#include "game/online/voice_chat.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_voice_note;
}  // namespace

void StopVoiceChat(uint32_t) { g_voice_note.Log("Voice chat", "not built: no talkers to withdraw"); }

}  // namespace game
