// The race voice's phrase table: the phrase data block of the stream
// package (voice sets, their phrase records sorted by key, the event
// matrix), lookups into it, and the ring of recently spoken phrases that
// flagged phrases are not repeated from. Main thread only.
//
// Other names (the race commentary's): CommentaryScript = PhraseTable
// (historyStart = historyOldest, matcher = resolver) over the
// CommentaryScriptBlock (the phrase data: line sets = voice sets, line
// groups = phrase identifiers, the event table = the matrix).
// ConstructCommentaryScript = ConstructPhraseTable, AttachCommentaryScript =
// AttachPhraseData, DetachCommentaryScript = DetachPhraseData,
// ResetCommentaryScript = ResetPhraseHistory, FindLineSet = FindPhraseEntry,
// FindLineSetIndex = FindPhraseEntryIndex, GetEventTableEntry =
// GetPhraseEventRowAddress, FindLineRecordByKey = FindPhraseByKey (the
// record, not its index), GetLineRecord = GetPhraseRecord,
// GetLineRecordCount = GetPhraseCount, GetLineGroupCount = GetPhraseIdCount,
// GetHistoryCapacityWord = GetHistoryCapacityFromData, GetQueueCapacityWord =
// GetQueueCapacityFromData, RememberLine = PushPhraseHistory,
// RememberLineIfFlagged = RememberPhrase, IsSameLine = IsSamePhrase,
// WasLinePlayedRecently = IsPhraseInHistory (the choice adds the queued
// test), CheckLineConditions = MatchPhraseParameters, FillPhraseEntries =
// ResolvePhraseClips, ClampEventId = ResolveFollowUpEvent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kPhraseHistoryMax = 100;
inline constexpr uint32_t kPhraseRecordSize = 48;
inline constexpr uint32_t kPhraseDirectory = 32;
inline constexpr uint32_t kPhraseDirectoryEntrySize = 8;
inline constexpr int32_t kFollowUpEventLimit = 159;
inline constexpr uint16_t kDynamicClipBase = 30000;

// Header words of the data block.
inline constexpr uint32_t kPhraseVoiceSetCount = 4;
inline constexpr uint32_t kPhraseIdCount = 6;
inline constexpr uint32_t kPhraseMatrixRowLength = 22;
inline constexpr uint32_t kPhraseHistoryCapacity = 24;
inline constexpr uint32_t kPhraseQueueCapacity = 26;

struct PhraseRecord {
  be<int16_t> playMarker;     // negative: no clip
  be<uint16_t> key;
  be<uint16_t> phraseId;
  be<int16_t> event;
  uint8_t pad8[2];
  uint8_t clipCount;          // 0..4
  uint8_t historyFlag;
  be<int16_t> followKey;      // -1 none
  be<int16_t> followEvent;    // -1 none
  uint8_t pad16;
  int8_t bank;
  int8_t weight;              // percent
  uint8_t maxPlays;           // 0 unlimited
  be<int32_t> pauseMs;
  be<int32_t> lifetimeMs;
  be<int32_t> delayMs;
  be<uint16_t> minInterval;   // 100 ms units
  int8_t filter[6];           // -1 any
  be<uint16_t> clips[4];
};
static_assert(offsetof(PhraseRecord, event) == 6);
static_assert(offsetof(PhraseRecord, clipCount) == 10);
static_assert(offsetof(PhraseRecord, followKey) == 12);
static_assert(offsetof(PhraseRecord, bank) == 17);
static_assert(offsetof(PhraseRecord, pauseMs) == 20);
static_assert(offsetof(PhraseRecord, minInterval) == 32);
static_assert(offsetof(PhraseRecord, filter) == 34);
static_assert(offsetof(PhraseRecord, clips) == 40);
static_assert(sizeof(PhraseRecord) == kPhraseRecordSize);

struct PhraseTable {
  be<uint32_t> data;
  be<int32_t> historyCount;
  be<int32_t> historyOldest;
  be<int32_t> historyNext;
  be<uint32_t> history[kPhraseHistoryMax];  // PhraseRecord addresses
  be<int16_t> historyCapacity;
  uint8_t pad418[2];
  be<uint32_t> resolver;
};
static_assert(offsetof(PhraseTable, history) == 16);
static_assert(offsetof(PhraseTable, historyCapacity) == 416);
static_assert(offsetof(PhraseTable, resolver) == 420);
static_assert(sizeof(PhraseTable) == 424);

// Whether a phrase data block of `size` bytes holds its header, directory,
// event matrix and every voice set's records (the block comes from the game
// files).
bool CheckPhraseData(uint32_t block, uint32_t size);
// The number of phrase records of all voice sets.
int32_t CountPhraseRecords(uint32_t block);

uint32_t ConstructPhraseTable(uint32_t table);
void ReleasePhraseResolver(uint32_t table);
// Block, history state 0, capacity 100.
void AttachPhraseData(uint32_t table, uint32_t block);
int32_t DetachPhraseData(uint32_t table);
// The directory entry of a voice set, or 0; its index, or -1.
uint32_t FindPhraseEntry(uint32_t table, int32_t voice_set);
int32_t FindPhraseEntryIndex(uint32_t table, int32_t voice_set);
// The matrix value of a voice set's row at a column, or -1.
int32_t GetPhraseEventRow(uint32_t table, int32_t voice_set, int32_t column);
// The address of that matrix entry (byte 0 priority, byte 1 flags), or 0.
uint32_t GetPhraseEventRowAddress(uint32_t table, int32_t voice_set, int32_t column);
// The voice set's record with that key (halving search), or 0.
uint32_t FindPhraseByKey(uint32_t table, int32_t voice_set, int32_t key);
uint32_t GetPhraseRecord(uint32_t table, int32_t voice_set, int32_t index);
int32_t GetPhraseCount(uint32_t table, int32_t voice_set);
int32_t GetPhraseIdCount(uint32_t table);
int32_t GetHistoryCapacityFromData(uint32_t table);
int32_t GetQueueCapacityFromData(uint32_t table);
// Keeps only 0..100.
void SetHistoryCapacity(uint32_t table, int32_t capacity);
int32_t ResetPhraseHistory(uint32_t table);
void PushPhraseHistory(uint32_t table, uint32_t record);
int32_t IsPhraseInHistory(uint32_t table, uint32_t record);
int32_t IsSamePhrase(uint32_t a, uint32_t b);
int32_t RememberPhrase(uint32_t table, uint32_t record);
// 1 when every position whose posted value and filter value are both
// non-negative matches.
int32_t MatchPhraseParameters(uint32_t record, uint32_t parameters);
int32_t ResolveFollowUpEvent(uint32_t resolver, int32_t event);
void ResolvePhraseClips(uint32_t table, uint32_t record, uint32_t out);

}  // namespace game
