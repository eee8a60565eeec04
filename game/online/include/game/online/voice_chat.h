// Voice chat of an online session: the voice list of the session's peers
// (136 bytes in the peer network) and the calls the session code makes on it.
//
// [stand-in] The voice chat is not built: no talker is ever registered and
// no voice message is ever due (logged once).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kVoiceChatStateSize = 136;

// Puts a voice list into its empty state (no user, no listener).
void InitVoiceChatState(uint32_t voice);
// StopVoiceChat, then the mute list freed.
void DestroyVoiceChatState(uint32_t voice);
// Registers the active user as the local talker: 1 when done.
uint32_t StartVoiceChat(uint32_t voice);
// Withdraws every talker of the session and closes its notification listener.
void StopVoiceChat(uint32_t voice);
// A fresh system notification listener: 1 when it exists.
uint32_t OpenNotificationListener(uint32_t voice);
uint32_t AddRemoteTalker(uint32_t voice, uint64_t userId);
uint32_t RemoveRemoteTalker(uint32_t voice, uint64_t userId);
// 1 when the user's voice must not be sent.
uint32_t IsTalkerMuted(uint32_t voice, uint64_t userId);
// 1 when a voice message is due.
uint32_t PollVoiceChat(uint32_t voice);
uint32_t IsLocalHeadsetPresent(uint32_t voice);
uint32_t IsLocalPlayerTalking(uint32_t voice);
uint32_t IsRemotePlayerTalking(uint32_t voice, uint64_t userId);
// Fills a type-14 message from the voice buffer; returns the message.
uint32_t BuildMessageType14(uint32_t voice, uint32_t message);
// Hands received voice bytes (payload = message + 8) to the engine: 1 taken.
uint32_t SubmitIncomingVoice(uint32_t voice, uint32_t payload, uint64_t userId);

}  // namespace game
