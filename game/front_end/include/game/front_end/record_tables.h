// The front end's five record tables (items, stages, events, rewards, menu
// entries) as the data registry holds them, the record-table set a screen
// binds them into, the typed getters that read one field of one record, the
// cross-references and list keys between the tables, and the set's lists.
//
// Every getter follows one access rule: no guard chain, an index outside 0 to
// count - 1, or a chain that ends first finds no record; so does a record in
// a block whose stride is shorter than the fields the front end reads (logged
// once). A record not found gives -1 (words, bytes), 0 (names, records) or
// the getter's float constant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/data_tables/data_registry.h"
#include "game/support/guest.h"

namespace game {

// The registry's record kinds of the five tables: the race's event, car
// and course tables are the event, item and stage tables.
inline constexpr uint32_t kEventTableKind = kEventTableType;
inline constexpr uint32_t kItemTableKind = kCarTableType;
inline constexpr uint32_t kStageTableKind = kCourseTableType;
inline constexpr uint32_t kRewardTableKind = kRewardTableType;
inline constexpr uint32_t kEntryTableKind = kEntryTableType;
static_assert(kEventTableKind == 1 && kItemTableKind == 2 && kStageTableKind == 3);
static_assert(kRewardTableKind == 4 && kEntryTableKind == 5);

// What the front end reads of each record (the data's stride may be larger).
inline constexpr uint32_t kItemRecordExtent = 188;
inline constexpr uint32_t kStageRecordExtent = 640;
inline constexpr uint32_t kEventRecordExtent = 80;
inline constexpr uint32_t kRewardRecordExtent = 36;
inline constexpr uint32_t kEntryRecordExtent = 28;

// The record formats as the packages store them. A name is the address of a
// zero-terminated text (0: none).
namespace tables {

struct ItemRecord {
  be<uint32_t> name;
  uint8_t unused004[20];
  be<int32_t> field24;
  be<int32_t> typeCode;       // 2 and 3 exchanged on the way out
  be<int32_t> category;       // 1 to 6
  uint8_t unused036[8];
  uint8_t group;
  uint8_t variant;
  uint8_t unused046[2];
  be<int32_t> unlockKind;     // 1 from the start, 3 by its flag, 4 by the progress counter
  uint8_t unused052[20];
  be<int32_t> textKey;
  uint8_t unused076[4];
  be<int32_t> field80;
  be<int32_t> shownNumber;
  be<int32_t> unlockThreshold;
  be<int32_t> field92;
  uint8_t unused096[16];
  be<int32_t> infoWord;       // read by the item-info screen
  uint8_t unused116[20];
  be<int32_t> unlockIndex;
  be<int32_t> field140;
  uint8_t unused144[12];
  be<float> eye[3];
  be<float> view[3];
  uint8_t unused180[4];
  be<int32_t> field184;
};
static_assert(offsetof(ItemRecord, field24) == 24);
static_assert(offsetof(ItemRecord, typeCode) == 28);
static_assert(offsetof(ItemRecord, category) == 32);
static_assert(offsetof(ItemRecord, group) == 44);
static_assert(offsetof(ItemRecord, variant) == 45);
static_assert(offsetof(ItemRecord, unlockKind) == 48);
static_assert(offsetof(ItemRecord, textKey) == 72);
static_assert(offsetof(ItemRecord, field80) == 80);
static_assert(offsetof(ItemRecord, shownNumber) == 84);
static_assert(offsetof(ItemRecord, unlockThreshold) == 88);
static_assert(offsetof(ItemRecord, field92) == 92);
static_assert(offsetof(ItemRecord, infoWord) == 112);
static_assert(offsetof(ItemRecord, unlockIndex) == 136);
static_assert(offsetof(ItemRecord, field140) == 140);
static_assert(offsetof(ItemRecord, eye) == 156);
static_assert(offsetof(ItemRecord, view) == 168);
static_assert(offsetof(ItemRecord, field184) == 184);
static_assert(sizeof(ItemRecord) == kItemRecordExtent);

struct StageRecord {
  be<uint32_t> name;
  uint8_t unused004[4];
  be<int32_t> field8;
  uint8_t unused012[8];
  be<int32_t> field20;
  uint8_t unused024[8];
  be<int32_t> entryIndex;     // its entry record's index in the entry table
  be<float> floats[4];        // +36 to +48
  be<int32_t> stageKey;
  uint8_t unused056[120];
  be<int32_t> field176;
  uint8_t unused180[448];
  be<float> eye[3];           // +628 to +636
};
static_assert(offsetof(StageRecord, field8) == 8);
static_assert(offsetof(StageRecord, field20) == 20);
static_assert(offsetof(StageRecord, entryIndex) == 32);
static_assert(offsetof(StageRecord, floats) == 36);
static_assert(offsetof(StageRecord, stageKey) == 52);
static_assert(offsetof(StageRecord, field176) == 176);
static_assert(offsetof(StageRecord, eye) == 628);
static_assert(sizeof(StageRecord) == kStageRecordExtent);

inline constexpr int kRewardSlotCount = 6;

struct EventRecord {
  uint8_t unused000[4];
  be<int32_t> major;          // list key = major x 1000 + minor
  be<int32_t> minor;
  be<int32_t> field12;
  be<uint32_t> stageName;     // matched against the stage records' names
  be<int32_t> field20;
  uint8_t unused024[28];
  be<int32_t> notedValue;     // -1 none
  be<uint32_t> rewardNames[kRewardSlotCount];  // 0: an empty slot
};
static_assert(offsetof(EventRecord, major) == 4);
static_assert(offsetof(EventRecord, minor) == 8);
static_assert(offsetof(EventRecord, field12) == 12);
static_assert(offsetof(EventRecord, stageName) == 16);
static_assert(offsetof(EventRecord, field20) == 20);
static_assert(offsetof(EventRecord, notedValue) == 52);
static_assert(offsetof(EventRecord, rewardNames) == 56);
static_assert(sizeof(EventRecord) == kEventRecordExtent);

struct RewardRecord {
  be<uint32_t> name;
  be<int32_t> major;
  be<int32_t> minor;
  be<int32_t> rewardType;     // 1 to 15
  be<int32_t> source;         // 0 earned, 1 always, 2 with the grant flag
  be<int32_t> listSelector;   // 1 list A, 0 list B
  be<int32_t> field24;
  be<int32_t> field28;
  be<int32_t> field32;
};
static_assert(offsetof(RewardRecord, rewardType) == 12);
static_assert(offsetof(RewardRecord, source) == 16);
static_assert(offsetof(RewardRecord, listSelector) == 20);
static_assert(sizeof(RewardRecord) == kRewardRecordExtent);

struct EntryRecord {
  be<int32_t> entryNumber;
  be<int32_t> group;          // 0 to 4
  be<int32_t> ordinal;        // within its group, from 1
  uint8_t unused012[4];
  be<int32_t> field16;
  be<int32_t> field20;
  be<int32_t> visibilityIndex;  // a group-4 entry's byte of the secondary save record
};
static_assert(offsetof(EntryRecord, ordinal) == 8);
static_assert(offsetof(EntryRecord, field16) == 16);
static_assert(offsetof(EntryRecord, visibilityIndex) == 24);
static_assert(sizeof(EntryRecord) == kEntryRecordExtent);

}  // namespace tables

inline constexpr int kCategoryCount = 6;
inline constexpr int kFeatureFlagCount = 7;
inline constexpr int kVisibleGroupCount = 4;

// A screen's binding of the five tables, with its per-record arrays and index
// lists (heap arrays of words the set owns). A cleared set is empty.
struct RecordTableSet {
  be<uint32_t> unused000;
  be<uint32_t> itemTable;      // record-block chains
  be<uint32_t> stageTable;
  be<uint32_t> eventTable;
  be<uint32_t> rewardTable;
  be<uint32_t> entryTable;
  be<int32_t> itemCount;
  be<int32_t> stageCount;
  be<int32_t> eventCount;
  be<int32_t> rewardCount;
  be<int32_t> entryCount;
  be<float> completionRatio;
  be<int32_t> eventListCount;
  be<uint32_t> eventList;        // signed event indices, negative for status 4
  be<int32_t> newlyCompleteReward;  // a type-11 reward, -1 none
  be<int32_t> advancedCounterReward;  // -1 none
  be<int32_t> firstNotedEvent;
  be<int32_t> lastNotedEvent;
  be<int32_t> completedMajor;
  be<int32_t> secondCompletedMajor;  // 2 or -1
  be<int32_t> itemListCount;
  be<uint32_t> itemList;
  be<int32_t> rewardListACount;
  be<uint32_t> rewardListA;
  be<int32_t> rewardListBCount;
  be<uint32_t> rewardListB;
  be<int32_t> grantRaised;
  be<int32_t> allEventsFinal;
  be<int32_t> featureFlag6;
  be<int32_t> unlockListCount;
  be<uint32_t> unlockList;
  be<uint32_t> availability;     // one word per item
  be<uint32_t> firstSelection;
  be<uint32_t> secondSelection;
  be<uint32_t> activeSelection;  // one of the item arrays (not owned)
  be<uint32_t> achievement;      // one word per reward
  be<int32_t> categoryCounts[kCategoryCount];  // categories 1 to 6
  be<int32_t> featureFlags[kFeatureFlagCount];  // reward types 2, 3, 4, 5, 7, 12, 11
  be<int32_t> category5Flag;
  be<int32_t> visibleListCount;
  be<uint32_t> visibleList;      // entry indices
  be<int32_t> visibleGroup4Count;
  be<int32_t> extraGroup4Count;
  be<int32_t> visibleGroupCounts[kVisibleGroupCount];  // groups 1 to 4
};
static_assert(offsetof(RecordTableSet, itemTable) == 4);
static_assert(offsetof(RecordTableSet, entryTable) == 20);
static_assert(offsetof(RecordTableSet, itemCount) == 24);
static_assert(offsetof(RecordTableSet, entryCount) == 40);
static_assert(offsetof(RecordTableSet, completionRatio) == 44);
static_assert(offsetof(RecordTableSet, eventListCount) == 48);
static_assert(offsetof(RecordTableSet, eventList) == 52);
static_assert(offsetof(RecordTableSet, newlyCompleteReward) == 56);
static_assert(offsetof(RecordTableSet, advancedCounterReward) == 60);
static_assert(offsetof(RecordTableSet, firstNotedEvent) == 64);
static_assert(offsetof(RecordTableSet, lastNotedEvent) == 68);
static_assert(offsetof(RecordTableSet, completedMajor) == 72);
static_assert(offsetof(RecordTableSet, secondCompletedMajor) == 76);
static_assert(offsetof(RecordTableSet, itemListCount) == 80);
static_assert(offsetof(RecordTableSet, rewardListACount) == 88);
static_assert(offsetof(RecordTableSet, rewardListBCount) == 96);
static_assert(offsetof(RecordTableSet, grantRaised) == 104);
static_assert(offsetof(RecordTableSet, allEventsFinal) == 108);
static_assert(offsetof(RecordTableSet, featureFlag6) == 112);
static_assert(offsetof(RecordTableSet, unlockListCount) == 116);
static_assert(offsetof(RecordTableSet, unlockList) == 120);
static_assert(offsetof(RecordTableSet, availability) == 124);
static_assert(offsetof(RecordTableSet, firstSelection) == 128);
static_assert(offsetof(RecordTableSet, secondSelection) == 132);
static_assert(offsetof(RecordTableSet, activeSelection) == 136);
static_assert(offsetof(RecordTableSet, achievement) == 140);
static_assert(offsetof(RecordTableSet, categoryCounts) == 144);
static_assert(offsetof(RecordTableSet, featureFlags) == 168);
static_assert(offsetof(RecordTableSet, category5Flag) == 196);
static_assert(offsetof(RecordTableSet, visibleListCount) == 200);
static_assert(offsetof(RecordTableSet, visibleList) == 204);
static_assert(offsetof(RecordTableSet, visibleGroup4Count) == 208);
static_assert(offsetof(RecordTableSet, extraGroup4Count) == 212);
static_assert(offsetof(RecordTableSet, visibleGroupCounts) == 216);
static_assert(sizeof(RecordTableSet) == 232);
inline constexpr uint32_t kRecordTableSetSize = sizeof(RecordTableSet);

inline RecordTableSet& TableSet(uint32_t set) { return *GuestRef<RecordTableSet>(set); }

// The secondary save record (the add-on content list): its unlock bytes
// (+12 + unlock index, below +112) and its entry-visibility bytes (+48 +
// index, 64 of them). Outside them a byte reads 0, logged once.
uint8_t SaveUnlockByte(int32_t unlockIndex);
uint8_t SaveVisibilityByte(int32_t index);

// Word `index` of one of the set's arrays; outside 0 to `count` - 1 or
// without an array, 0 (reads) and nothing written.
int32_t SetArrayWord(uint32_t array, int32_t count, int32_t index);
void SetArrayWordTo(uint32_t array, int32_t count, int32_t index, int32_t value);

// The record of a table by the access rule (with the table's own chain as
// the guard; the stage table's guard is the item chain); 0 when not found.
uint32_t FetchItemRecord(uint32_t set, int32_t index);
uint32_t FetchStageRecord(uint32_t set, int32_t index);
uint32_t FetchEventRecord(uint32_t set, int32_t index);
uint32_t FetchRewardRecord(uint32_t set, int32_t index);
uint32_t FetchEntryRecord(uint32_t set, int32_t index);
// The same as record pointers (null when not found).
const tables::ItemRecord* ItemRecordAt(uint32_t set, int32_t index);
const tables::StageRecord* StageRecordAt(uint32_t set, int32_t index);
const tables::EventRecord* EventRecordAt(uint32_t set, int32_t index);
const tables::RewardRecord* RewardRecordAt(uint32_t set, int32_t index);
const tables::EntryRecord* EntryRecordAt(uint32_t set, int32_t index);
// A zeroed heap array of `count` words (at least one) for a set's list; 0
// when the heap has no room.
uint32_t NewListArray(int32_t count);
// Two names are equal when their texts are equal byte for byte with the
// terminator; a name of 0 equals nothing.
bool NamesEqual(uint32_t a, uint32_t b);

// The typed getters. The front-end screens name them by table (+4 items,
// +8 stages, +12 events, +16 rewards, +20 entries) and field: the items'
// GetItemField24, GetItemField28, GetItemCategory, GetItemUnlockKind and
// GetItemField72 to GetItemField184 are GetTable4Field24, GetTable4Field28,
// GetTable4Field32, GetTable4Field48, GetTable4Field72, GetTable4Field80,
// GetTable4Field84, GetTable4Field92, GetTable4Field140 and
// GetTable4Field184; GetItemGroup and GetItemByte45 are GetRecordField44 and
// GetRecordField45, GetItemName GetRecordFieldDirect; the stages'
// GetStageField32, GetStageField52, GetStageField8 and GetStageField20 are
// GetRecordField32, GetRecordField52, GetRecordField8 and GetRecordField20;
// the events' GetEventField4, GetEventField8, GetEventField12 and
// GetEventField20 are GetRecordField4, GetRecordField8v2, GetTable12Field12
// and GetTable12Field20; the rewards' GetRewardField4, GetRewardField8,
// GetRewardType and GetRewardField24 to GetRewardField32 are
// GetTable16Field4, GetTable16Field8, GetTable16Field12, GetTable16Field24,
// GetTable16Field28 and GetTable16Field32; the entries' GetEntryGroup, GetEntryField8,
// GetEntryField16 and GetEntryField20 are GetRecordField4v2,
// GetRecordField8v3, GetTable20Field16 and GetTable20Field20.
uint32_t GetItemRecord(uint32_t set, int32_t index);
uint32_t GetItemName(uint32_t set, int32_t index);
int32_t GetItemField24(uint32_t set, int32_t index);
int32_t GetItemField28(uint32_t set, int32_t index);
int32_t GetItemCategory(uint32_t set, int32_t index);
int32_t GetItemGroup(uint32_t set, int32_t index);
int32_t GetItemByte45(uint32_t set, int32_t index);
int32_t GetItemUnlockKind(uint32_t set, int32_t index);
int32_t GetItemField72(uint32_t set, int32_t index);
int32_t GetItemField80(uint32_t set, int32_t index);
int32_t GetItemField84(uint32_t set, int32_t index);
int32_t GetItemField92(uint32_t set, int32_t index);
int32_t GetItemField140(uint32_t set, int32_t index);
int32_t GetItemField184(uint32_t set, int32_t index);
float GetItemFloat156(uint32_t set, int32_t index);
float GetItemFloat160(uint32_t set, int32_t index);
float GetItemFloat164(uint32_t set, int32_t index);
float GetItemFloat168(uint32_t set, int32_t index);
float GetItemFloat172(uint32_t set, int32_t index);
float GetItemFloat176(uint32_t set, int32_t index);
// The item preview's names of the eye point (A, B, C), viewing distance
// (D minimum, E maximum), parameter range (F) and spin eye point (K, L, M)
// getters.
inline float GetRecordFloatA(uint32_t set, int32_t index) { return GetItemFloat156(set, index); }
inline float GetRecordFloatB(uint32_t set, int32_t index) { return GetItemFloat160(set, index); }
inline float GetRecordFloatC(uint32_t set, int32_t index) { return GetItemFloat164(set, index); }
inline float GetRecordFloatD(uint32_t set, int32_t index) { return GetItemFloat168(set, index); }
inline float GetRecordFloatE(uint32_t set, int32_t index) { return GetItemFloat172(set, index); }
inline float GetRecordFloatF(uint32_t set, int32_t index) { return GetItemFloat176(set, index); }
uint32_t GetStageRecord(uint32_t set, int32_t index);
int32_t GetStageField8(uint32_t set, int32_t index);
int32_t GetStageField20(uint32_t set, int32_t index);
int32_t GetStageField32(uint32_t set, int32_t index);
int32_t GetStageField52(uint32_t set, int32_t index);
int32_t GetStageField176(uint32_t set, int32_t index);
float GetStageFloat36(uint32_t set, int32_t index);
float GetStageFloat40(uint32_t set, int32_t index);
float GetStageFloat44(uint32_t set, int32_t index);
float GetStageFloat48(uint32_t set, int32_t index);
float GetStageFloat628(uint32_t set, int32_t index);
float GetStageFloat632(uint32_t set, int32_t index);
float GetStageFloat636(uint32_t set, int32_t index);
inline float GetRecordFloatK(uint32_t set, int32_t index) { return GetStageFloat628(set, index); }
inline float GetRecordFloatL(uint32_t set, int32_t index) { return GetStageFloat632(set, index); }
inline float GetRecordFloatM(uint32_t set, int32_t index) { return GetStageFloat636(set, index); }
uint32_t GetEventRecord(uint32_t set, int32_t index);
int32_t GetEventField4(uint32_t set, int32_t index);
int32_t GetEventField8(uint32_t set, int32_t index);
int32_t GetEventField12(uint32_t set, int32_t index);
int32_t GetEventField20(uint32_t set, int32_t index);
int32_t GetRewardField4(uint32_t set, int32_t index);
int32_t GetRewardField8(uint32_t set, int32_t index);
int32_t GetRewardType(uint32_t set, int32_t index);
int32_t GetRewardField24(uint32_t set, int32_t index);
int32_t GetRewardField28(uint32_t set, int32_t index);
int32_t GetRewardField32(uint32_t set, int32_t index);
int32_t GetEntryGroup(uint32_t set, int32_t index);
int32_t GetEntryField8(uint32_t set, int32_t index);
int32_t GetEntryField16(uint32_t set, int32_t index);
int32_t GetEntryField20(uint32_t set, int32_t index);

// Cross-references (-1 when nothing matches) and list keys (0 when the
// position or the record is not there). The front-end screens call
// FindStageOfEvent FindListRecordByName, and GetEventListKey,
// GetRewardListKeyA and GetRewardListKeyB GetRecordValueC, GetRecordValueD
// and GetRecordValueE.
int32_t FindStageOfEvent(uint32_t set, int32_t event);
int32_t FindItemOfReward(uint32_t set, int32_t reward);
int32_t FindItemByUnlockIndex(uint32_t set, int32_t unlockIndex);
int32_t GetEventListKey(uint32_t set, int32_t position);
int32_t GetRewardListKeyA(uint32_t set, int32_t position);
int32_t GetRewardListKeyB(uint32_t set, int32_t position);
// Record indexes from the screens' keys (-1 when none): the first visible
// entry of a group (the entry number, past the entry records for a
// synthetic group-4 number), the item a reward unlocks (by name), and the
// item of the reward whose list key (major x 1000 + minor) is `key`.
int32_t GetRecordTriple(uint32_t set, int32_t group);
int32_t GetRecordValueF(uint32_t set, int32_t reward);
int32_t GetRecordValueG(uint32_t set, int32_t key);
// The text id of an event's major number (A) and of its word +12 (B): codes
// 1 to kRecordKindCount; -1 for any other.
inline constexpr int32_t kRecordKindCount = 8;
inline constexpr int32_t kRecordKindTextsA = 5004100;
inline constexpr int32_t kRecordKindTextsB = 5005100;
int32_t MapRecordKindA(int32_t kind);
int32_t MapRecordKindB(int32_t kind);
// The entry number of the ordinal-th (from 1) visible entry of group 0 to 4;
// past the visible group-4 entries, a number past the last entry record; -1
// when none.
int32_t GetVisibleEntryNumber(uint32_t set, int32_t group, int32_t ordinal);
void ReleaseRecordLists(uint32_t set);
void ReleaseUnlockList(uint32_t set);
void ReleaseVisibleList(uint32_t set);

// Binds the registry's five tables (a null registry changes nothing) and
// allocates the per-record arrays; releases what the set held first.
void LoadRecordTables(uint32_t set, uint32_t registry);
// Frees every array and list and clears the set.
void ReleaseRecordTables(uint32_t set);
// The visible entries: group 3 with ordinal 6 while the grant flag is set,
// group 4 when allowed and its save byte is set, any other always. The
// front-end screens ask for it as FillRecordText (set, allowGroup4).
void BuildVisibleList(uint32_t set, uint32_t allowGroup4);
// The unavailable unlock-kind-4 items that the pending progress counter
// makes available; the progress counter becomes the pending one.
void BuildUnlockList(uint32_t set);
// The index of the event with these numbers in the registry's event table,
// or -1.
int32_t FindEventIndex(int32_t major, int32_t minor);
// ORs 1 (and 2 with flagB, 4 with flagC) into the grid's current cell.
inline constexpr int32_t kSelectionGridColumns = 50;
inline constexpr int32_t kSelectionGridRows = 50;
void MarkSelectionCell(uint32_t grid, uint32_t flagB, uint32_t flagC);

}  // namespace game
