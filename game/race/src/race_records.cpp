// The race set-up's records from the data tables, and the record times.

#include "game/race/race_records.h"

#include <cstring>
#include <utility>

#include <spdlog/spdlog.h>

#include "game/car_dynamics/car_data.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/game_state.h"
#include "game/race/entry_list.h"
#include "game/race/race_data.h"
#include "game/save_data/progress_record.h"
#include "console/crt.h"
#include "game/support/log.h"

namespace game {

// The race set-up and the course selection live in the game-state object.
static_assert(sizeof(RaceSetup) == kGameRaceSetupSize);
static_assert(sizeof(RaceEntrySettings) == sizeof(GameStateObject::courseSelection));
// Other code can reach these fields by fixed offset, so a field added or resized ahead of them
// stops the build here instead of shifting them unnoticed.
static_assert(offsetof(GameStateObject, raceSetup) + offsetof(RaceSetup, event.raceKind) == 219404);
static_assert(offsetof(GameStateObject, raceSetup) + offsetof(RaceSetup, overlay) == 220704);
// 0x35E24 is 220708, the word right after the overlay at 220704.
static_assert(offsetof(GameStateObject, raceSetup) + offsetof(RaceSetup, menu) == 0x35E24);

namespace {

// Working record word <- table record word.
using FieldMap = std::pair<uint32_t, uint32_t>;

// Each pair is {working offset, table offset}: {4, 20} fills event word +4 from table word +20.
// The working side is filled without gaps from +0 to +59.
constexpr FieldMap kEventWords[] = {
    {0, 0},   {4, 20},  {8, 24},  {12, 40}, {16, 44}, {20, 28}, {24, 32}, {28, 36},
    {32, 16}, {36, 8},  {40, 4},  {44, 12}, {48, 48}, {52, 80}, {56, 84},
};

// Course record words copied as they stand (floats among them).
constexpr FieldMap kCourseWords[] = {
    {0, 0},     {4, 12},    {8, 4},     {12, 8},    {24, 52},   {28, 180},  {32, 184},  {36, 188},
    {40, 192},  {48, 176},  {528, 68},  {532, 76},  {536, 84},  {540, 92},  {612, 104}, {616, 112},
    {620, 120}, {624, 128}, {628, 136}, {632, 144}, {636, 152}, {640, 160}, {680, 604},
};
// Two runs: the pair tables (+52..+459 from +196..+603) and the race kind 3
// pairs and bytes after them (+460..+479 from +608..+627).
struct Run {
  uint32_t to, from, size;
};
// The runs meet in the working record (52 + 408 = 460) but not in the table, where the word at
// +604 lies between them and goes to +680 through kCourseWords. One longer copy would shift the
// second run by 4 bytes.
constexpr Run kCourseRuns[] = {{52, 196, 408}, {460, 608, 20}};
// Table byte 60 is used twice, for +44 and for +488.
constexpr FieldMap kCourseBytes[] = {{16, 16}, {20, 17}, {44, 60}, {480, 56}, {488, 60}};
// Signed 16-bit table fields, each widened to a full working word.
constexpr FieldMap kCourseHalves[] = {
    {484, 58},  {492, 62},  {496, 64},  {500, 72},  {504, 80},  {508, 88},  {512, 66},  {516, 74},
    {520, 82},  {524, 90},  {544, 96},  {548, 98},  {552, 108}, {556, 116}, {560, 124}, {564, 132},
    {568, 140}, {572, 148}, {576, 156}, {580, 100}, {584, 110}, {588, 118}, {592, 126}, {596, 134},
    {600, 142}, {604, 150}, {608, 158}, {644, 164}, {648, 166}, {652, 170}, {664, 168}, {668, 172},
};

// Default record times, in thirds of a millisecond.
constexpr uint32_t kDefaultBestA = 1799295;
// 540000 / 3 is 180000 ms, or three minutes; kDefaultBestA is 599765 ms, or 9:59.765.
constexpr uint32_t kDefaultBestB = 540000;
constexpr uint32_t kTargetsOfThreeSplits[kTargetTimes] = {239295,  479295,  719295,  899295, 1079295,
                                                          1259295, 1439295, 1619295, 1799295};
// Same nine places as the three-split table, in groups of three; the third place of each group has
// no split and holds 0.
constexpr uint32_t kTargetsOfTwoSplits[kTargetTimes] = {359295, 719295, 0, 989295, 1259295, 0, 1529295, 1799295, 0};
constexpr uint32_t kCourseSplitCountField = 192;
constexpr uint32_t kCourseNameField = 0;  // the course's name text

void LogRecords(const char* what, int32_t key) {
  if (auto* log = CoreLogger()) log->warn("[race] no {} record has the key {}; the working record stays", what, key);
}

// The table's record found by `key` in its key column (the value-equal
// search), or 0 (logged).
uint32_t FindByKey(uint32_t table, int32_t key, uint32_t column_name, const char* what) {
  const uint32_t record = FindTableRecordAlt(table, key, column_name, 0, kValueEqual);
  if (record == 0) LogRecords(what, key);
  return record;
}

// The car key is read from the entry itself, so it must be there before the call. If no record
// matches, the entry is left as it was and 0 is returned.
uint32_t CopyEntryFromCarTable(uint32_t cars, uint32_t entry) {
  const int32_t key = Load<int32_t>(entry + kEntryCarKey);
  const uint32_t record = FindByKey(cars, key, kCourseKeyColumnName, "car");
  if (record != 0) CopyEntryRecord(entry, record);
  return record;
}

float PairValue(uint32_t course, int32_t index, int32_t table, uint32_t which) {
  const CourseRecord& c = *GuestRef<CourseRecord>(course);
  const CoursePair* pairs = nullptr;
  int32_t limit = 0;
  switch (table) {
    case 0: pairs = c.pairTable0; limit = kCoursePairTable0Count; break;
    case 1: pairs = c.pairTable1; limit = kCoursePairTable1Count; break;
    case 2: pairs = c.pairTable2; limit = kCoursePairTable2Count; break;
    // This table is a single pair, so the caller's index is ignored: even -1 or 50 gives pair3.
    case 3: pairs = &c.pair3; index = 0; limit = 1; break;
    default: break;
  }
  // Outside its table an index reads no other field: the zero reference.
  if (pairs == nullptr || index < 0 || index >= limit) return kCarConstants->zero;
  // The fields are converted to float by value, not reinterpreted as float bits.
  return which == 0 ? float(pairs[index].a) : float(pairs[index].b);
}

float AltPairValue(uint32_t course, int32_t index, uint32_t which) {
  // The same rule as in PairValue: an index outside the table gives the zero constant and reads no
  // record.
  if (index < 0 || index >= kCourseAltPairCount) return kCarConstants->zero;
  const CoursePair& pair = GuestRef<CourseRecord>(course)->altPairs[index];
  return which == 0 ? float(pair.a) : float(pair.b);
}

}  // namespace

// Returns the head of the table's block chain, or 0 if the table is absent or its records are too
// short. Callers treat 0 as "leave the working data alone", so a failure here is logged but does
// not stop the set-up.
uint32_t ReadableTable(uint32_t type, uint32_t stride, const char* name) {
  const uint32_t head = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, type));
  auto* log = CoreLogger();
  if (head == 0) {
    if (log) log->error("[race] the {} table is not loaded", name);
    return 0;
  }
  for (uint32_t b = head; b != 0; b = GuestRef<RecordBlock>(b)->next) {
    const uint32_t block_stride = GuestRef<RecordBlock>(b)->recordStride;
    // Records longer than needed are accepted. One short block rejects the whole table, because a
    // search could return a record from any block and the copies would read past its end.
    if (block_stride < stride) {
      if (log) {
        log->error("[race] the {} table's records are {} bytes, shorter than the {} its fields need; it is not read",
                   name, block_stride, stride);
      }
      return 0;
    }
  }
  return head;
}

void LoadEventRecord(uint32_t event, uint32_t record) {
  for (const auto& [to, from] : kEventWords) Store<uint32_t>(event + to, Load<uint32_t>(record + from));
}

// Copies by field width: whole words, two runs, then bytes and halves widened to words. The key
// returned is the one just loaded from the table.
int32_t LoadCourseRecord(uint32_t course, uint32_t record) {
  for (const auto& [to, from] : kCourseWords) Store<uint32_t>(course + to, Load<uint32_t>(record + from));
  for (const Run& run : kCourseRuns) std::memmove(GuestToHost(course + run.to), GuestToHost(record + run.from), run.size);
  // Bytes widen without sign: 0xFF becomes 255.
  for (const auto& [to, from] : kCourseBytes) Store<uint32_t>(course + to, Load<uint8_t>(record + from));
  // Halves widen with sign: 0xFFFF becomes -1.
  for (const auto& [to, from] : kCourseHalves) Store<int32_t>(course + to, Load<int16_t>(record + from));
  return GuestRef<CourseRecord>(course)->courseKey;
}

// The race kind and the event, course and car keys must already be in the set-up, since they
// choose what is loaded. A table or record that cannot be found leaves its part unchanged.
void SetupRaceEntriesFromRecords(uint32_t setup) {
  RaceSetup& s = *GuestRef<RaceSetup>(setup);
  const uint32_t event = setup + uint32_t(offsetof(RaceSetup, event));
  const uint32_t course = setup + uint32_t(offsetof(RaceSetup, course));
  const uint32_t courses = ReadableTable(kCourseTableType, kCourseRecordStride, "course");

  // Kinds other than 0 have no event record to load; they only take the course's name into the
  // event.
  if (s.event.raceKind != 0) {
    if (courses != 0) {
      if (const uint32_t record = FindByKey(courses, s.course.courseKey, kCourseKeyColumnName, "course")) {
        s.event.courseName = Load<uint32_t>(record + kCourseNameField);
      }
    }
  } else if (const uint32_t events = ReadableTable(kEventTableType, kEventRecordStride, "event")) {
    if (const uint32_t record = FindByKey(events, s.event.eventKey, kEventKeyColumnName, "event")) {
      LoadEventRecord(event, record);
    }
  }

  // The full course record is loaded for every race kind, apart from the name lookup above.
  if (courses != 0) {
    if (const uint32_t record = FindByKey(courses, s.course.courseKey, kCourseKeyColumnName, "course")) {
      LoadCourseRecord(course, record);
    }
  }

  const uint32_t cars = ReadableTable(kCarTableType, kCarRecordStride, "car");
  const uint32_t first = setup + uint32_t(offsetof(RaceSetup, players[0]));
  const uint32_t second = setup + uint32_t(offsetof(RaceSetup, players[1]));
  if (cars != 0) CopyEntryFromCarTable(cars, first);
  // Kind 3 always has a second entry, kind 2 only with secondPlayer set. In other cases it is
  // cleared so that no earlier car remains. When a second entry is wanted but the car table is
  // unreadable, it stays as it was.
  if (s.event.raceKind == 3 || (s.event.raceKind == 2 && s.secondPlayer != 0)) {
    if (cars != 0) CopyEntryFromCarTable(cars, second);
  } else {
    ClearEntryRecord(second);
  }
}

float GetCourseValueA(uint32_t course, int32_t index, int32_t table) { return PairValue(course, index, table, 0); }
float GetCourseValueB(uint32_t course, int32_t index, int32_t table) { return PairValue(course, index, table, 1); }
float GetCourseAltValueA(uint32_t course, int32_t index) { return AltPairValue(course, index, 0); }
float GetCourseAltValueB(uint32_t course, int32_t index) { return AltPairValue(course, index, 1); }

void ResetRecordTimes(uint32_t block) {
  RecordTimesBlock& times = *GuestRef<RecordTimesBlock>(block);
  const uint32_t courses = ReadableTable(kCourseTableType, kCourseRecordStride, "course");
  for (int course = 0; course < kRecordCourses; ++course) {
    // A course the table lacks keeps its targets.
    const uint32_t record = courses != 0 ? GetRecordInChain(courses, course) : 0;
    const int32_t splits = record != 0 ? Load<int32_t>(record + kCourseSplitCountField) : 0;
    // Only split counts 2 and 3 have default targets; with another count the course keeps the
    // targets it has.
    const uint32_t* targets = splits == 3 ? kTargetsOfThreeSplits : splits == 2 ? kTargetsOfTwoSplits : nullptr;
    for (int cls = 0; cls < kRecordClasses; ++cls) {
      // Classes of one course lie side by side: course 2, class 1 is at 2 * kRecordClasses + 1.
      const int q = course * kRecordClasses + cls;
      times.bestA[q] = kDefaultBestA;
      times.bestB[q] = kDefaultBestB;
      // Comes after the best times, so those are reset even where the targets are kept.
      if (targets == nullptr) continue;
      for (int t = 0; t < kTargetTimes; ++t) times.targets[q][t] = targets[t];
    }
  }
  ClearRecordExtras(block + kRecordExtrasOffset);
}

void ClearRecordExtras(uint32_t block) { std::memset(GuestToHost(block), 0, sizeof(RecordExtrasBlock)); }

// Zeroes the extras in the progress table and registers the exit routine.
void RecordTimeArraysInitialiser() {
  auto extras = GuestRef<RecordExtrasBlock>(kProgressTable + offsetof(ProgressTable, extras));
  static_assert(kRecordPairs % 5 == 0);
  // The inner loop writes five entries without its own end test; the assertion above keeps the
  // last group inside the tables.
  for (int i = 0; i < kRecordPairs; i += 5) {
    for (int k = i; k < i + 5; ++k) {
      extras->tableA[k] = 0;
      extras->tableB[k] = 0;
    }
  }
  for (auto& word : extras->words) word = 0;
  console::atexit(rex::HostRoutineAddress<&RecordTimeArraysExitRoutine>());
}

// Has nothing to do; it gives atexit a routine to register.
void RecordTimeArraysExitRoutine() {}

// Clears 15 words, 60 bytes; the caller must supply at least that much.
void ClearRecordBlockB(uint32_t address) { std::memset(GuestToHost(address), 0, 15 * 4); }
// Clears 7 words, 28 bytes.
void ClearRecordBlockA(uint32_t address) { std::memset(GuestToHost(address), 0, 7 * 4); }

}  // namespace game
