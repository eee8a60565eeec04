// Voice chat of an online session: the voice chat state of the peer network
// (136 bytes): the local talker, the voice buffer waiting to be sent as a
// type-14 message, the notification listener and the mute list (the remote
// users the local user muted, kept in step with the console's mute-list
// notifications). Every routine needs the voice chat engine that online
// start-up made; without it the routines do nothing (and answer 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kVoiceBufferSize = 100;

struct VoiceChatState {
  uint8_t active;  // 1 while the local talker is registered
  uint8_t byte1;
  uint8_t voice[kVoiceBufferSize];
  uint8_t pad102[2];
  be<uint32_t> buffered;
  be<uint32_t> lastSendTick;
  be<int32_t> localUser;  // -1 none
  be<uint32_t> listener;  // 0xFFFFFFFF (or 0) none
  uint8_t byte120;
  uint8_t pad121[3];
  be<uint32_t> muteListUnused;
  be<uint32_t> muteSentinel;  // the list's sentinel node
  be<uint32_t> muteCount;
};
static_assert(offsetof(VoiceChatState, voice) == 2);
static_assert(offsetof(VoiceChatState, buffered) == 104);
static_assert(offsetof(VoiceChatState, lastSendTick) == 108);
static_assert(offsetof(VoiceChatState, localUser) == 112);
static_assert(offsetof(VoiceChatState, listener) == 116);
static_assert(offsetof(VoiceChatState, byte120) == 120);
static_assert(offsetof(VoiceChatState, muteSentinel) == 128);
static_assert(offsetof(VoiceChatState, muteCount) == 132);
static_assert(sizeof(VoiceChatState) == 136);
inline constexpr uint32_t kVoiceChatStateSize = sizeof(VoiceChatState);
inline VoiceChatState& VoiceChatStateAt(uint32_t state) { return *GuestRef<VoiceChatState>(state); }

// A mute list node (operator new).
struct MuteListNode {
  be<uint32_t> next;
  be<uint32_t> previous;
  be<uint64_t> xuid;
};
static_assert(sizeof(MuteListNode) == 16);

// The mute-list-changed notification.
inline constexpr uint32_t kNotifyMuteListChanged = 17;
inline constexpr uint32_t kMutedPriority = 0xFFFFFFFF;
// A buffer of more than this many bytes is sent at once; with no more room
// than kVoiceRoomToSend nothing more is fetched and it is sent.
inline constexpr uint32_t kVoiceSendAbove = 70;
inline constexpr uint32_t kVoiceRoomToSend = 9;
// Buffered voice is sent once this long has passed since the last message.
inline constexpr uint32_t kVoiceSendAfterMs = 200;

void InitVoiceChatState(uint32_t state);
void DestroyVoiceChatState(uint32_t state);
uint32_t StartVoiceChat(uint32_t state);
void StopVoiceChat(uint32_t state);
uint32_t OpenNotificationListener(uint32_t state);
uint32_t AddRemoteTalker(uint32_t state, uint64_t xuid);
uint32_t RemoveRemoteTalker(uint32_t state, uint64_t xuid);
uint32_t RefreshMuteList(uint32_t state);
uint32_t IsTalkerMuted(uint32_t state, uint64_t xuid);
// 1 when a voice message should be sent now.
uint32_t PollVoiceChat(uint32_t state);
uint32_t BuildMessageType14(uint32_t state, uint32_t message);
// Hands a type-14 payload (message + 8) from the peer to the engine: a
// count above 100 is cut to 100 (the most a message carries). 1 taken.
uint32_t SubmitIncomingVoice(uint32_t state, uint32_t payload, uint64_t xuid);
uint32_t IsLocalHeadsetPresent(uint32_t state);
uint32_t IsLocalPlayerTalking(uint32_t state);
uint32_t IsRemotePlayerTalking(uint32_t state, uint64_t xuid);

}  // namespace game
