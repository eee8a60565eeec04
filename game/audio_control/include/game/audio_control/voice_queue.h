// The race voice's queue: a staging item that keeps the most important
// phrase chain posted in a frame, committed once a frame into a circular
// list of up to 32 items, which are aged, sorted by importance and offered
// to the voice channel. Main thread only.
//
// Other names (the race commentary's): CommentaryQueue = VoiceQueue (count
// = linked, staged = staging; an entry's expiryMs = lifetimeMs, phraseCount
// = count, sequenceNumber = sequence, prev = previous).
// ConstructCommentaryQueue = ConstructVoiceQueue, SetQueueCapacity =
// SetVoiceQueueCapacity, StageEventLine = StageVoicePhrases,
// RemoveLinesFromRank = DropQueuedPhrases, UnlinkQueuedLine =
// UnlinkVoiceQueueItem, GetCurrentPhraseRecord = GetCurrentItemRecord,
// GetQueuedPhraseCount = GetItemEntryCount, GetQueuedPhraseRecord =
// GetItemRecord, GetCurrentQueuedLine = GetCurrentVoiceItem,
// GetCurrentPhraseCount = GetCurrentItemEntryCount, ResetCommentaryQueue =
// ClearVoiceQueue, UpdateCommentaryQueue = StepVoiceQueue, InsertStagedLine
// = CommitStagedPhrases, AgeQueuedLines = AgeVoiceQueue, SortQueuedLines =
// SortVoiceQueue, SelectPlayableLine = SelectNextVoiceItem,
// RemoveCurrentLine = ReleaseCurrentVoiceItem.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kVoiceQueueItems = 32;
inline constexpr int32_t kVoiceChainEntries = 8;
// Milliseconds a frame takes off lifetimes and delays.
inline constexpr int32_t kVoiceQueueFrameMs = 16;

struct VoiceQueueEntry {
  be<uint16_t> clips[4];   // resolved; 0xFFFF none
  be<uint32_t> record;     // PhraseRecord
  be<uint32_t> eventRow;   // byte 0 the priority (smaller is more important), byte 1 flags
  be<int32_t> extra;
};
static_assert(sizeof(VoiceQueueEntry) == 20);

struct VoiceQueueItem {
  VoiceQueueEntry entries[kVoiceChainEntries];
  be<int32_t> lifetimeMs;
  be<int32_t> delayMs;
  be<uint16_t> count;
  uint8_t pad170[2];
  be<int32_t> sequence;
  be<uint32_t> previous;   // 0 when not linked
  be<uint32_t> next;
};
static_assert(offsetof(VoiceQueueItem, lifetimeMs) == 160);
static_assert(offsetof(VoiceQueueItem, count) == 168);
static_assert(offsetof(VoiceQueueItem, sequence) == 172);
static_assert(offsetof(VoiceQueueItem, previous) == 176);
static_assert(sizeof(VoiceQueueItem) == 184);

struct VoiceQueue {
  be<int16_t> capacity;    // 0..32
  uint8_t pad2[2];
  be<int32_t> linked;
  be<int32_t> sequence;
  VoiceQueueItem items[kVoiceQueueItems];
  VoiceQueueItem staging;
  be<uint32_t> head;
  be<uint32_t> current;
};
static_assert(offsetof(VoiceQueue, items) == 12);
static_assert(offsetof(VoiceQueue, staging) == 5900);
static_assert(offsetof(VoiceQueue, head) == 6084);
static_assert(offsetof(VoiceQueue, current) == 6088);
static_assert(sizeof(VoiceQueue) == 6092);

// The event flag that drops every queued chain as or less important.
inline constexpr uint8_t kVoiceEventDropsLessImportant = 2;

void ConstructVoiceQueue(uint32_t queue);
int32_t SetVoiceQueueCapacity(uint32_t queue, int32_t capacity);
// Offers a chain of `count` phrases (record addresses at `records`, four
// clip numbers each at `clips`) for this frame; 0 staged, -1 refused.
int32_t StageVoicePhrases(uint32_t queue, uint32_t records, uint32_t clips, int32_t count, uint32_t event_row,
                          int32_t extra);
int32_t DropQueuedPhrases(uint32_t queue, int32_t priority);
int32_t UnlinkVoiceQueueItem(uint32_t queue, uint32_t item);
int32_t HasStagedPhrases(uint32_t queue);
uint32_t GetCurrentItemRecord(uint32_t queue, int32_t j);
int32_t GetItemEntryCount(uint32_t queue, int32_t i);
uint32_t GetCurrentVoiceItem(uint32_t queue);
int32_t GetCurrentItemEntryCount(uint32_t queue);
// The record of entry j of the item i steps from the head, or 0.
uint32_t GetItemRecord(uint32_t queue, int32_t i, int32_t j);
// Every item unlinked with its timers cleared, the sequence restarted,
// nothing staged, no current item.
void ClearVoiceQueue(uint32_t queue);
// The per-frame step: the staged chain committed, the items aged (unless
// paused) and sorted, the first whose delay has run out made current.
void StepVoiceQueue(uint32_t queue, int32_t paused);
// The staged chain into the list: at its tail while fewer than the capacity
// are linked; when full it overwrites the least important item that is
// less important than it (the first in pool order), else it is dropped.
// Nothing is staged afterwards.
void CommitStagedPhrases(uint32_t queue);
// Lifetimes and delays drop by 16 ms while positive; an item whose lifetime
// ran out is unlinked when its first record has one.
void AgeVoiceQueue(uint32_t queue);
void SortVoiceQueue(uint32_t queue);
void SelectNextVoiceItem(uint32_t queue);
// The current item unlinked; no current item.
void ReleaseCurrentVoiceItem(uint32_t queue);

}  // namespace game
