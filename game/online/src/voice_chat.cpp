#include "game/online/voice_chat.h"

#include <cstring>

#include "game/session_transport/messages.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_voice_note;

void VoiceNote() { g_voice_note.Log("Voice chat", "not built yet ([online-stats]): no talkers are registered and no voice is sent"); }

// The words of the state that the empty state sets: the notification
// listener and the local user (-1 none).
constexpr uint32_t kListenerOffset = 124;
constexpr uint32_t kLocalUserOffset = 128;

}  // namespace

void InitVoiceChatState(uint32_t voice) {
  std::memset(GuestToHost(voice), 0, kVoiceChatStateSize);
  Store<int32_t>(voice + kListenerOffset, -1);
  Store<int32_t>(voice + kLocalUserOffset, -1);
}

void DestroyVoiceChatState(uint32_t voice) { StopVoiceChat(voice); }

uint32_t StartVoiceChat(uint32_t) {
  VoiceNote();
  return 0;
}

// Nothing was started, so there is nothing to withdraw.
void StopVoiceChat(uint32_t) {}

uint32_t OpenNotificationListener(uint32_t) {
  VoiceNote();
  return 0;
}

uint32_t AddRemoteTalker(uint32_t, uint64_t) {
  VoiceNote();
  return 0;
}

uint32_t RemoveRemoteTalker(uint32_t, uint64_t) { return 1; }
uint32_t IsTalkerMuted(uint32_t, uint64_t) { return 0; }
uint32_t PollVoiceChat(uint32_t) { return 0; }
uint32_t IsLocalHeadsetPresent(uint32_t) { return 0; }
uint32_t IsLocalPlayerTalking(uint32_t) { return 0; }
uint32_t IsRemotePlayerTalking(uint32_t, uint64_t) { return 0; }

uint32_t BuildMessageType14(uint32_t, uint32_t message) {
  // No voice is ever pending: the message carries no bytes.
  InitMessageHeader(message, kMessageTypeVoice);
  Store<uint16_t>(message + kVoiceCountOffset, 0);
  SetMessageSize(message, 8);
  return message;
}

uint32_t SubmitIncomingVoice(uint32_t, uint32_t, uint64_t) {
  VoiceNote();
  return 0;
}

}  // namespace game
