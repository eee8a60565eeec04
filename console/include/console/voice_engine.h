// The console's voice chat engine as this program provides it: the engine
// that XHVCreateEngine makes (console/online_services.h) and its operations,
// by their place in the engine's interface (3 to 21). A local user has a
// headset when the setting vk8_voice_tone names a tone (in Hz, 0 none); its
// microphone then gives that tone, sampled at 8 kHz, as 8-bit mu-law in
// 20 ms packets. Voice given for a remote talker is decoded and mixed into
// the console's audio output, unless its playback priority is 0xFFFFFFFF.
#pragma once

#include <cstdint>
#include <vector>

namespace console {

inline constexpr uint32_t kVoiceSampleRate = 8000;
inline constexpr uint32_t kVoicePacketBytes = 160;  // 20 ms
// The microphone keeps at most this much voice not yet taken, and a remote
// talker at most this much not yet played.
inline constexpr uint32_t kVoiceBacklogSamples = kVoiceSampleRate;
inline constexpr uint32_t kVoiceNeverPlay = 0xFFFFFFFF;
inline constexpr uint32_t kVoiceEngineTalkerLimit = 30;

// Slot 3 / 4: the processing modes of a registered local talker.
int32_t XhvStartLocalProcessingModes(uint32_t engine, uint32_t user, uint32_t modes, uint32_t count);
int32_t XhvStopLocalProcessingModes(uint32_t engine, uint32_t user, uint32_t modes, uint32_t count);
// Slot 5: the processing modes of a registered remote talker.
int32_t XhvStartRemoteProcessingModes(uint32_t engine, uint64_t xuid, uint32_t modes, uint32_t count);
// Slots 8 and 9: local talkers (user indexes 0 to 3).
int32_t XhvRegisterLocalTalker(uint32_t engine, uint32_t user);
int32_t XhvUnregisterLocalTalker(uint32_t engine, uint32_t user);
// Slots 10 and 11: remote talkers (at most kVoiceEngineTalkerLimit).
int32_t XhvRegisterRemoteTalker(uint32_t engine, uint64_t xuid, uint32_t, uint32_t, uint32_t);
int32_t XhvUnregisterRemoteTalker(uint32_t engine, uint64_t xuid);
// Slot 12: the remote talkers' ids (capacity in, number out at `count`).
int32_t XhvGetRemoteTalkers(uint32_t engine, uint32_t count, uint32_t xuids);
// Slots 13 to 15.
uint32_t XhvIsHeadsetPresent(uint32_t engine, uint32_t user);
uint32_t XhvIsLocalTalking(uint32_t engine, uint32_t user);
uint32_t XhvIsRemoteTalking(uint32_t engine, uint64_t xuid);
// Slot 18: bit n while local user n has voice waiting.
uint32_t XhvGetDataReadyFlags(uint32_t engine);
// Slot 19: at most the size word's bytes of the user's voice into `buffer`;
// the bytes given back in the size word, the packets they reach into at
// `packets`.
int32_t XhvGetLocalChatData(uint32_t engine, uint32_t user, uint32_t buffer, uint32_t size, uint32_t packets);
// Slot 20.
int32_t XhvSetPlaybackPriority(uint32_t engine, uint64_t xuid, uint32_t user, uint32_t priority);
// Slot 21: the size word's bytes at `data` from the remote talker.
int32_t XhvSubmitIncomingChatData(uint32_t engine, uint64_t xuid, uint32_t data, uint32_t size);

// Host side: the tone setting, the decoded voice of a talker not yet
// played (taken by the call), and the engine back to no talkers.
void SetVoiceTone(uint32_t hertz);
std::vector<int16_t> TakeRemoteVoice(uint64_t xuid);
void ResetVoiceEngine();
// Mixes the talkers' voice into `frames` frames of the output bus (48 kHz,
// `channels` floats each; front left and right get it).
void MixVoiceChat(float* frames, uint32_t frame_count, uint32_t channels);

// 8-bit mu-law.
uint8_t MuLawEncode(int16_t sample);
int16_t MuLawDecode(uint8_t code);

}  // namespace console
