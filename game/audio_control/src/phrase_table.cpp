/*
 * Looks up voice phrases in a data block in guest memory and keeps a ring of recently remembered
 * ones. A block is checked with CheckPhraseData, attached to a table and then read in place: the
 * directory entry of a voice set leads to its phrase records and to its row of the event matrix.
 * The lookups do not test offsets against the block's size, so the check has to come before the
 * attach. A result of 0 means no address, and -1 means no value.
 */
#include "game/audio_control/phrase_table.h"

#include "console/heap.h"

namespace game {

namespace {

GuestRef<PhraseTable> Phrases(uint32_t table) { return GuestRef<PhraseTable>(table); }
GuestRef<PhraseRecord> Phrase(uint32_t record) { return GuestRef<PhraseRecord>(record); }
uint16_t Header(uint32_t block, uint32_t offset) { return Load<uint16_t>(block + offset); }
// A directory entry holds the voice set id in its first 16 bits, the record count at byte 2 and,
// at byte 4, the 32-bit offset of the records from the start of the block.
uint32_t Entry(uint32_t block, uint32_t index) { return block + kPhraseDirectory + index * kPhraseDirectoryEntrySize; }

}  // namespace

bool CheckPhraseData(uint32_t block, uint32_t size) {
  if (block == 0 || size < kPhraseDirectory) return false;
  const uint64_t entries = Header(block, kPhraseVoiceSetCount);
  const uint64_t row = Header(block, kPhraseMatrixRowLength);
  // The sums are 64-bit because counts and offsets come from the data: in 32 bits a large first
  // offset could wrap and pass. The matrix behind the directory has one row of 16-bit cells for
  // each entry.
  if (kPhraseDirectory + entries * kPhraseDirectoryEntrySize + entries * row * 2 > size) return false;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint64_t count = Load<uint16_t>(Entry(block, e) + 2);
    const uint64_t first = Load<uint32_t>(Entry(block, e) + 4);
    if (count != 0 && first + count * kPhraseRecordSize > size) return false;
  }
  return true;
}

int32_t CountPhraseRecords(uint32_t block) {
  int32_t total = 0;
  for (uint32_t e = 0; e < Header(block, kPhraseVoiceSetCount); ++e) total += Load<uint16_t>(Entry(block, e) + 2);
  return total;
}

uint32_t ConstructPhraseTable(uint32_t table) {
  // The resolver is a one-byte object without state.
  Phrases(table)->resolver = console::OperatorNew(1);
  return table;
}

void ReleasePhraseResolver(uint32_t table) {
  if (const uint32_t resolver = Phrases(table)->resolver; resolver != 0) console::OperatorDelete(resolver);
  Phrases(table)->resolver = 0;
}

void AttachPhraseData(uint32_t table, uint32_t block) {
  PhraseTable& t = *Phrases(table);
  t.data = block;
  t.historyCount = 0;
  t.historyOldest = 0;
  t.historyNext = 0;
  t.historyCapacity = kPhraseHistoryMax;
}

int32_t DetachPhraseData(uint32_t table) {
  if (Phrases(table)->data == 0) return -1;
  Phrases(table)->data = 0;
  return 0;
}

int32_t FindPhraseEntryIndex(uint32_t table, int32_t voice_set) {
  const uint32_t block = Phrases(table)->data;
  if (block == 0) return -1;
  for (uint32_t e = 0; e < Header(block, kPhraseVoiceSetCount); ++e) {
    // Ids are compared as 16 bits, so -1 looks for 0xFFFF, and the first match wins if an id
    // occurs twice.
    if (Load<uint16_t>(Entry(block, e)) == uint16_t(voice_set)) return int32_t(e);
  }
  return -1;
}

uint32_t FindPhraseEntry(uint32_t table, int32_t voice_set) {
  const int32_t index = FindPhraseEntryIndex(table, voice_set);
  return index >= 0 ? Entry(Phrases(table)->data, uint32_t(index)) : 0;
}

uint32_t GetPhraseEventRowAddress(uint32_t table, int32_t voice_set, int32_t column) {
  const int32_t index = FindPhraseEntryIndex(table, voice_set);
  const uint32_t block = Phrases(table)->data;
  if (index < 0) return 0;
  const uint32_t row = Header(block, kPhraseMatrixRowLength);
  if (column < 0 || uint32_t(column) >= row) return 0;
  const uint32_t matrix = block + kPhraseDirectory + Header(block, kPhraseVoiceSetCount) * kPhraseDirectoryEntrySize;
  // Rows follow the directory order: with 10 cells a row, index 2 and column 3 give cell 23, which
  // is 46 bytes into the matrix.
  return matrix + 2 * (uint32_t(index) * row + uint32_t(column));
}

int32_t GetPhraseEventRow(uint32_t table, int32_t voice_set, int32_t column) {
  const uint32_t at = GetPhraseEventRowAddress(table, voice_set, column);
  return at != 0 ? int32_t(Load<uint16_t>(at)) : -1;
}

uint32_t FindPhraseByKey(uint32_t table, int32_t voice_set, int32_t key) {
  int32_t low = 0;
  // The binary search relies on the records of a voice set being sorted by rising key. An unknown
  // voice set has a count of -1, so high starts at -2 and the loop does not run.
  int32_t high = GetPhraseCount(table, voice_set) - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const uint32_t record = GetPhraseRecord(table, voice_set, middle);
    const int32_t k = Phrase(record)->key;
    if (k == key) return record;
    if (k < key) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return 0;
}

uint32_t GetPhraseRecord(uint32_t table, int32_t voice_set, int32_t index) {
  const uint32_t entry = FindPhraseEntry(table, voice_set);
  if (entry == 0 || index < 0 || index >= int32_t(Load<uint16_t>(entry + 2))) return 0;
  return Phrases(table)->data + Load<uint32_t>(entry + 4) + uint32_t(index) * kPhraseRecordSize;
}

int32_t GetPhraseCount(uint32_t table, int32_t voice_set) {
  const uint32_t entry = FindPhraseEntry(table, voice_set);
  return entry != 0 ? int32_t(Load<uint16_t>(entry + 2)) : -1;
}

int32_t GetPhraseIdCount(uint32_t table) {
  const uint32_t block = Phrases(table)->data;
  return block != 0 ? int32_t(Header(block, kPhraseIdCount)) : -1;
}

int32_t GetHistoryCapacityFromData(uint32_t table) {
  const uint32_t block = Phrases(table)->data;
  return block != 0 ? int32_t(Header(block, kPhraseHistoryCapacity)) : -1;
}

int32_t GetQueueCapacityFromData(uint32_t table) {
  const uint32_t block = Phrases(table)->data;
  return block != 0 ? int32_t(Header(block, kPhraseQueueCapacity)) : -1;
}

void SetHistoryCapacity(uint32_t table, int32_t capacity) {
  // A capacity of 0 switches the history off: nothing is pushed and no phrase is found in it.
  if (capacity >= 0 && capacity <= kPhraseHistoryMax) Phrases(table)->historyCapacity = int16_t(capacity);
}

int32_t ResetPhraseHistory(uint32_t table) {
  PhraseTable& t = *Phrases(table);
  if (t.data == 0) return -1;
  t.historyCount = 0;
  t.historyOldest = 0;
  t.historyNext = 0;
  return 0;
}

void PushPhraseHistory(uint32_t table, uint32_t record) {
  PhraseTable& t = *Phrases(table);
  const int32_t capacity = t.historyCapacity;
  if (capacity <= 0) return;
  if (t.historyCount < capacity) {
    t.historyCount = t.historyCount + 1;
  } else {
    // A full ring drops its oldest record. With capacity 3 and A, B, C stored, oldest and next are
    // both 0; pushing D moves oldest to 1, overwrites A in slot 0 and sets next to 1.
    t.historyOldest = (t.historyOldest + 1) % capacity;
  }
  t.history[t.historyNext] = record;
  t.historyNext = (t.historyNext + 1) % capacity;
}

// Two records count as the same phrase when their ids agree, or when the clips of a, four at most,
// equal those of b in order. Without clips in a, the id alone decides.
int32_t IsSamePhrase(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return 0;
  const PhraseRecord& x = *Phrase(a);
  const PhraseRecord& y = *Phrase(b);
  if (x.phraseId == y.phraseId) return 1;
  if (x.clipCount == 0) return 0;
  for (uint32_t c = 0; c < x.clipCount && c < 4; ++c) {
    if (x.clips[c] != y.clips[c]) return 0;
  }
  return 1;
}

int32_t IsPhraseInHistory(uint32_t table, uint32_t record) {
  const PhraseTable& t = *Phrases(table);
  const int32_t capacity = t.historyCapacity;
  for (int32_t i = 0; i < t.historyCount && capacity > 0; ++i) {
    if (IsSamePhrase(record, t.history[(t.historyOldest + i) % capacity]) != 0) return 1;
  }
  return 0;
}

int32_t RememberPhrase(uint32_t table, uint32_t record) {
  if (Phrase(record)->historyFlag == 0) return -1;
  PushPhraseHistory(table, record);
  return 0;
}

int32_t MatchPhraseParameters(uint32_t record, uint32_t parameters) {
  for (uint32_t i = 0; i < 6; ++i) {
    const int8_t posted = int8_t(Load<uint8_t>(parameters + i));
    const int8_t filter = Phrase(record)->filter[i];
    // A negative value on either side matches anything: posted -1 against filter 3 passes, posted
    // 2 against filter 3 rejects the record.
    if (posted >= 0 && filter >= 0 && posted != filter) return 0;
  }
  return 1;
}

int32_t ResolveFollowUpEvent(uint32_t resolver, int32_t event) {
  (void)resolver;
  return int16_t(event) < kFollowUpEventLimit ? int32_t(int16_t(event)) : -1;
}

void ResolvePhraseClips(uint32_t table, uint32_t record, uint32_t out) {
  (void)table;
  // All four cells of out are written whatever the clip count is, so the caller needs 8 bytes
  // there.
  for (uint32_t c = 0; c < 4; ++c) {
    const uint16_t clip = Phrase(record)->clips[c];
    // A dynamic reference resolves to no clip.
    Store<uint16_t>(out + 2 * c, clip >= kDynamicClipBase ? uint16_t(0xFFFF) : clip);
  }
}

}  // namespace game
