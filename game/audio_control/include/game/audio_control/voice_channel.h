// The race voice's channel: speaks one queued phrase chain at a time, its
// clips one after another on a stream slot, keeps the pause a phrase asks
// for and ends the chain when it is done, told to stop, or when the stream
// engine does not answer in time. It owns two slots so that a second stream
// channel could preload the next clip; the race voice has none (-1). Stepped
// once a frame by the voice director. Main thread only.
//
// Other names (the race commentary's): CommentaryPlayback = VoiceChannel
// (mode = selector, channel = channelInUse, currentSlot = slotInUse,
// preparedSlot = preloaded, currentIndex = nextSlot, otherIndex =
// previousSlot, entryIndex = clipIndex, phraseCount = count, waitMs =
// pauseMs, phrases = entries, retries = failedStarts).
// ConstructCommentaryPlayback = ConstructVoiceChannel,
// SetupCommentaryPlayback = InitVoiceChannel, DestroyCommentaryPlayback =
// ReleaseVoiceChannelSlots, StartPlaybackLine = LoadVoiceChannel,
// UpdateCommentaryPlayback = UpdateVoiceChannel, GetPlayingLineGroup =
// GetVoicePhraseId, PlaybackAcceptsLine = AcceptsNewPhrases,
// IsPlaybackInterruptible = IsInterruptible, IsPlaybackInactive =
// IsVoiceChannelInactive, GetNextEntry = PeekNextVoiceClip,
// GetNextEntryChannel = GetNextClipChannel, PlaybackUsesChannel =
// UsesStreamChannel, RequestPlaybackStop = RequestVoiceChannelStop,
// ResetCommentaryPlayback = StopVoiceChannel, SelectPhraseChannel =
// SetNextPhraseChannel, SwitchToPreparedSlot = PlayVoiceClipAlternate,
// WaitForEntryPrimed = WaitVoiceClipStart, PrepareNextEntry =
// PreloadNextVoiceClip.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/audio_control/voice_queue.h"
#include "game/support/guest.h"

namespace game {

struct VoiceChannel {
  be<int32_t> selector;       // bank-channel table selector (0 for the race voice)
  be<int32_t> firstChannel;   // 0..3
  be<int32_t> secondChannel;  // -1 none
  be<int32_t> channelInUse;   // -1 none
  be<uint32_t> slotInUse;     // StreamSlotHolder
  be<uint32_t> preloaded;     // holder of the other slot while a clip is preloaded on it
  be<uint32_t> slotA;
  be<uint32_t> slotB;
  be<int32_t> nextSlot;       // 0 or 1
  be<int32_t> previousSlot;
  be<int32_t> active;
  be<int32_t> state;
  be<int32_t> word48;         // cleared with the state
  be<int32_t> clipIndex;
  be<int32_t> phraseIndex;
  be<uint16_t> count;
  uint8_t pad62[2];
  be<int32_t> pauseMs;
  VoiceQueueEntry entries[kVoiceChainEntries];
  be<int32_t> failedStarts;
  be<int32_t> startWaitMs;
  be<int32_t> endWaitMs;
  uint8_t stopRequested;
  uint8_t pad241[3];
};
static_assert(offsetof(VoiceChannel, slotInUse) == 16);
static_assert(offsetof(VoiceChannel, nextSlot) == 32);
static_assert(offsetof(VoiceChannel, active) == 40);
static_assert(offsetof(VoiceChannel, state) == 44);
static_assert(offsetof(VoiceChannel, count) == 60);
static_assert(offsetof(VoiceChannel, pauseMs) == 64);
static_assert(offsetof(VoiceChannel, entries) == 68);
static_assert(offsetof(VoiceChannel, entries) + offsetof(VoiceQueueEntry, record) == 76);
static_assert(offsetof(VoiceChannel, failedStarts) == 228);
static_assert(offsetof(VoiceChannel, startWaitMs) == 232);
static_assert(offsetof(VoiceChannel, endWaitMs) == 236);
static_assert(offsetof(VoiceChannel, stopRequested) == 240);
static_assert(sizeof(VoiceChannel) == 244);

// The states of the channel's step.
enum VoiceChannelState : int32_t {
  kVoiceChannelTakeOver = 0,
  kVoiceChannelFirstChannel = 1,
  kVoiceChannelNextChannel = 2,
  kVoiceChannelPlay = 3,
  kVoiceChannelPlayNext = 4,
  kVoiceChannelWaitStart = 5,
  kVoiceChannelStart = 6,
  kVoiceChannelPreload = 7,
  kVoiceChannelWaitEnd = 8,
  kVoiceChannelPause = 9,
  kVoiceChannelAdvance = 10,
  kVoiceChannelNextPhrase = 11,
  kVoiceChannelHold = 12,
  kVoiceChannelAbort = 13,
};
// A clip is tried this many times; the waits end the chain after these.
inline constexpr int32_t kVoiceClipAttempts = 6;
inline constexpr int32_t kVoiceStartWaitLimitMs = 10000;
inline constexpr int32_t kVoiceEndWaitLimitMs = 20000;
inline constexpr int32_t kVoiceChannelStepMs = 16;
// The event flags the channel reads: no new phrase while such a chain
// speaks; such a chain cannot be interrupted.
inline constexpr uint8_t kVoiceEventExclusive = 8;
inline constexpr uint8_t kVoiceEventUninterruptible = 16;
// The stream file every slot of the channel is named after.
inline constexpr int32_t kVoiceStreamFile = 1;

// Two holders, each with a new reset slot; slot A in use; the selector kept.
uint32_t ConstructVoiceChannel(uint32_t channel, int32_t selector);
// The chain cleared; slot A on `first` (0..3, else -1), slot B on `second`
// when 0..3 (above 3: -1), both named after stream file 1; 0.
int32_t InitVoiceChannel(uint32_t channel, int32_t first, int32_t second);
// Copies the item's eight entries; the chain speaks from the next step on
// `stream_channel` (the first channel when negative).
void LoadVoiceChannel(uint32_t channel, uint32_t item, int32_t count, int32_t stream_channel);
void UpdateVoiceChannel(uint32_t channel);
// The phrase identifier of entry 0's record, or -1.
int32_t GetVoicePhraseId(uint32_t channel);
int32_t AcceptsNewPhrases(uint32_t channel);
int32_t IsInterruptible(uint32_t channel);
int32_t IsVoiceChannelInactive(uint32_t channel);
int32_t IsVoiceChannelIdle(uint32_t channel);
int32_t IsPhraseLoaded(uint32_t channel);
// The clip after the current one (0xFFFF for none), as an unsigned 16-bit value.
int32_t PeekNextVoiceClip(uint32_t channel);
// The stream channel of the clip after the current one, or -1.
int32_t GetNextClipChannel(uint32_t channel);
// 1 when a phrase after the current one of a speaking chain plays on that
// stream channel.
int32_t UsesStreamChannel(uint32_t channel, int32_t stream_channel);
// The chain ends after its current clip (only while one speaks).
void RequestVoiceChannelStop(uint32_t channel);
// Stops the slot in use, then the full reset.
void StopVoiceChannel(uint32_t channel);
// Both slots and their holders released.
void ReleaseVoiceChannelSlots(uint32_t channel);

// The states' steps (UpdateVoiceChannel runs them).
void SetVoiceClipChannel(uint32_t channel);
void SetNextPhraseChannel(uint32_t channel);
void PlayVoiceClip(uint32_t channel);
void PlayVoiceClipAlternate(uint32_t channel);
void WaitVoiceClipStart(uint32_t channel);
void PreloadNextVoiceClip(uint32_t channel);
void WaitVoiceClipEnd(uint32_t channel);
void AdvanceVoiceClip(uint32_t channel);

}  // namespace game
