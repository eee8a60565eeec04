// Voice chat of an online session: the voice list of the session's peers
// (136 bytes in the peer network) and the calls the session code makes on it.
//
// [stand-in] The voice chat is not built: no talker is ever registered, so
// stopping it has nothing to withdraw (logged once).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kVoiceChatStateSize = 136;

// Withdraws every talker of the session and closes its notification listener.
void StopVoiceChat(uint32_t voice);

}  // namespace game
