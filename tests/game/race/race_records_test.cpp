/*
 * Builds small course, event and car tables, registers them, runs the race's record loaders on
 * them and compares the resulting setup and record-time blocks with worked-out values. Tables must
 * be registered before the routine under test runs, because it finds its rows through the data
 * registry. Target fields are often filled with marker values first, so a test can tell a field
 * that was cleared or loaded from one left alone. The remaining tests cover the course pair
 * getters and the block clears, which need no table.
 */
#include "game/race/race_records.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "game/race/entry_record.h"
#include "race_test.h"

namespace {

using namespace game;
using vk8test::TableBlockBuilder;

// Table cells are passed as integers, so a float has to travel as its bit pattern. A plain
// conversion would turn 2.5f into 2 and the loaded field would no longer compare equal.
int32_t Bits(float v) { return std::bit_cast<int32_t>(v); }

// Fixture with the race setup at kWork and the record times 0x10000 above it. Tests that need more
// room take areas from 0x20000 upwards, clear of both.
class RaceRecords : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kSetup = kWork;
  static constexpr uint32_t kTimes = kWork + 0x10000;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, sizeof(RaceSetup));
    // One area spans both blocks because the extras are reached from the times block, at kTimes +
    // kRecordExtrasOffset.
    Area(0x10000, sizeof(RecordTimesBlock) + sizeof(RecordExtrasBlock));
  }
  static RaceSetup& S() { return *GuestRef<RaceSetup>(kSetup); }
  // Entry records hold the guest address of a name, not its text. Address 0 gives an empty string,
  // so an entry that was not filled fails the comparison instead of reading from the start of
  // guest memory.
  std::string Name(uint32_t address) const {
    return address == 0 ? "" : std::string(reinterpret_cast<const char*>(base() + address));
  }

  // Course records: number, key, the widened fields, a pair of each table
  // and the split count.
  static TableBlockBuilder Courses(uint8_t key) {
    TableBlockBuilder b(kCourseTableType, key, kCourseRecordStride);
    // Offsets aim at the ends of the pair tables. Pairs are 8 bytes with b at +4, so entry 20 of
    // the table starting at 196 has its b at 196 + 160 + 4 = 360, written here as 200 + 8 * 20.
    // The alternate table starts at 420 and is probed the same way at 584.
    b.Column("number", kColumnInt32, 0)
        .Column("key", kColumnInt32, 604)
        .Column("w12", kColumnInt32, 12)
        .Column("b16", kColumnInt8, 16)
        .Column("b56", kColumnInt8, 56)
        .Column("h58", kColumnInt16, 58)
        .Column("f68", kColumnInt32, 68)
        .Column("h108", kColumnInt16, 108)
        .Column("split", kColumnInt32, 192)
        .Column("pair0", kColumnInt32, 196)
        .Column("pair0b", kColumnInt32, 200 + 8 * 20)
        .Column("pair3", kColumnInt32, 412)
        .Column("alt", kColumnInt32, 420 + 8 * 20 + 4)
        .Column("tail", kColumnInt32, 624);
    return b;
  }
  static std::vector<vk8test::TableValue> Course(int32_t number, int32_t key, int32_t split) {
    // Values follow the column order of Courses. The three -2 cells tell the widenings apart: a
    // byte 0xFE read as unsigned becomes 254, while the halfword 0xFFFE read as signed stays -2.
    return {number, key, 0x11223344, -2, -2, -2, Bits(2.5f), 300, split, Bits(1.5f), Bits(-7.0f),
            Bits(9.0f), Bits(4.25f), 0x0A0B0C0D};
  }
  // Two chained course blocks: courses 0 (2 splits) and 1 (3 splits) in
  // the first, course 2 (5 splits) in the second.
  void RegisterCourses() {
    TableBlockBuilder a = Courses(2);
    a.Record(Course(100, 40, 2)).Record(Course(101, 41, 3));
    Register(a);
    Register(Courses(1).Record(Course(102, 42, 5)));
  }
  static TableBlockBuilder Events(uint8_t key) {
    TableBlockBuilder b(kEventTableType, key, kEventRecordStride);
    // The key column comes first although it lies at +84, so a row such as {8, 2, 40, 10} reads as
    // event key 8, word 0 = 2, course 40 and +80 = 10.
    b.Column("event", kColumnInt32, 84).Column("w0", kColumnInt32, 0).Column("course", kColumnInt32, 16).Column(
        "w80", kColumnInt32, 80);
    return b;
  }
  static TableBlockBuilder Cars(uint8_t key) {
    TableBlockBuilder b(kCarTableType, key, kCarRecordStride);
    b.Column("name", kColumnText, 0).Column("key", kColumnInt32, 116).Column("w52", kColumnInt32, 52).Column(
        "b180", kColumnInt8, 180);
    return b;
  }
};

TEST_F(RaceRecords, TheCourseRecordWidensBytesAndHalvesAndMovesThePairs) {
  RegisterCourses();
  const uint32_t course = Area(0x20000, sizeof(CourseRecord));
  const uint32_t record = FindTableRecordAlt(Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kCourseTableType)), 42,
                                             kCourseKeyColumnName, 0, kValueEqual);
  ASSERT_NE(record, 0u) << "course 2 lies in the second block";
  EXPECT_EQ(LoadCourseRecord(course, record), 42);
  const CourseRecord& c = *GuestRef<CourseRecord>(course);
  EXPECT_EQ(c.head[0], 102u);
  EXPECT_EQ(c.head[1], 0x11223344u) << "+4 from +12";
  EXPECT_EQ(c.head[4], 254u) << "byte 0xFE zero-extended";
  EXPECT_EQ(c.parameters[0], 254u) << "+480 from byte +56";
  EXPECT_EQ(int32_t(c.parameters[1]), -2) << "+484 from 0xFFFE, sign-extended";
  EXPECT_EQ(int32_t(c.parameters[(552 - 480) / 4]), 300) << "+552 from +108";
  EXPECT_EQ(float(ReadBE<float>(course + 528)), 2.5f) << "floats as they stand";
  EXPECT_EQ(c.splitCount, 5);
  EXPECT_EQ(float(c.pairTable0[0].a), 1.5f);
  EXPECT_EQ(float(c.pairTable0[20].b), -7.0f);
  EXPECT_EQ(float(c.pair3.a), 9.0f);
  EXPECT_EQ(float(c.altPairs[20].b), 4.25f);
  EXPECT_EQ(ReadBE<uint32_t>(course + 476), 0x0A0B0C0Du) << "+476 from +624";
  EXPECT_EQ(c.courseKey, 42);
}

TEST_F(RaceRecords, PairGettersReadTheirTablesAndGiveTheZeroReferenceElsewhere) {
  const uint32_t course = Area(0x20000, sizeof(CourseRecord));
  CourseRecord& c = *GuestRef<CourseRecord>(course);
  auto set = [](CoursePair& pair, float a, float b) {
    pair.a = a;
    pair.b = b;
  };
  set(c.pairTable0[20], 1, 2);
  set(c.pairTable1[1], 3, 4);
  set(c.pairTable2[3], 5, 6);
  set(c.pair3, 7, 8);
  set(c.altPairs[7], 9, 10);
  kCarConstants->zero = -0.5f;  // tells the zero reference from a zeroed field
  // Each indexed table is tried at its last entry, and tables 0 and 1 also one past it: 20 against
  // 21 and 1 against 2. Table 2 is tried at 3 and at -1. Table numbers beyond 3 give the zero
  // reference whatever the index.
  struct Case {
    int32_t index, table;
    float a, b;
  } const cases[] = {
      {20, 0, 1, 2}, {1, 1, 3, 4}, {3, 2, 5, 6}, {0, 3, 7, 8}, {15, 3, 7, 8},  // table 3 ignores the index
      {0, 4, -0.5f, -0.5f}, {-1, 5, -0.5f, -0.5f},
      {21, 0, -0.5f, -0.5f}, {2, 1, -0.5f, -0.5f}, {-1, 2, -0.5f, -0.5f},  // outside their tables
  };
  for (const Case& k : cases) {
    EXPECT_EQ(GetCourseValueA(course, k.index, k.table), k.a) << k.index << " table " << k.table;
    EXPECT_EQ(GetCourseValueB(course, k.index, k.table), k.b) << k.index << " table " << k.table;
  }
  EXPECT_EQ(GetCourseAltValueA(course, 7), 9.0f);
  EXPECT_EQ(GetCourseAltValueB(course, 7), 10.0f);
  EXPECT_EQ(GetCourseAltValueA(course, 21), -0.5f);
}

TEST_F(RaceRecords, TheSetUpRefreshesItsRecordsByRaceKind) {
  RegisterCourses();
  Register(Events(1).Record({7, 1, 41, 9}).Record({8, 2, 40, 10}));
  Register(Cars(3).Record({"car a", 500, 11, 0x81}).Record({"car b", 501, 22, 0x82}));

  // Kind 3 loads the second car even with secondPlayer 0, kind 2 only when it is set, and kinds 0
  // and 1 not at all, as the last case shows with secondPlayer 1.
  struct Case {
    uint32_t kind;
    int32_t second_player;
    bool second_copied;
  } const cases[] = {{0, 0, false}, {3, 0, true}, {2, 0, false}, {2, 1, true}, {1, 1, false}};
  for (const Case& k : cases) {
    // Wiped for each case, otherwise values loaded by the previous kind could satisfy the checks
    // of the next.
    std::memset(base() + kSetup, 0, sizeof(RaceSetup));
    RaceSetup& s = S();
    s.event.raceKind = k.kind;
    s.event.eventKey = 8;
    // Differs on purpose from the course named by event 8, which is 40. For kind 0 the event's
    // courseName becomes 40 while the split count still comes from course 41, so the loaded event
    // does not redirect the course lookup.
    s.course.courseKey = 41;
    s.secondPlayer = k.second_player;
    // The keys run opposite to the row order of the car table, so a lookup by player index instead
    // of by key would swap the names.
    s.players[0].words[kEntryCarKey / 4] = 501;
    s.players[1].words[kEntryCarKey / 4] = 500;
    for (uint32_t w : {4u, 16u, 44u, 68u, 120u, 136u}) s.players[1].words[w / 4] = 0x700;
    SetupRaceEntriesFromRecords(kSetup);

    if (k.kind == 0) {
      EXPECT_EQ(s.event.word00, 2u) << "event 8 loaded: its +0 from +84's record";
      EXPECT_EQ(s.event.courseName, 40u) << "from event +16";
      EXPECT_EQ(s.event.word34, 10u) << "+52 from +80";
    } else {
      EXPECT_EQ(s.event.courseName, 101u) << "word 0 of course 41, kind " << k.kind;
      EXPECT_EQ(s.event.word00, 0u) << "no event load, kind " << k.kind;
    }
    EXPECT_EQ(s.course.splitCount, 3) << "course 41 loaded";
    EXPECT_EQ(Name(s.players[0].words[0]), "car b") << "the first player's car";
    EXPECT_EQ(s.players[0].words[44 / 4], 22u);
    EXPECT_EQ(Load<uint8_t>(kSetup + offsetof(RaceSetup, players[0]) + 136), 0x82);
    const CarEntryRecord& second = s.players[1];
    if (k.second_copied) {
      EXPECT_EQ(Name(second.words[0]), "car a") << k.kind;
      EXPECT_EQ(second.words[44 / 4], 11u) << k.kind;
      EXPECT_EQ(second.words[kEntryCarKey / 4], 500u) << k.kind;
    } else {
      // ClearEntryRecord: +4 goes, +16, +44, +68, +104, +120 and +136 stay.
      EXPECT_EQ(second.words[4 / 4], 0u) << k.kind;
      for (uint32_t w : {16u, 44u, 68u, 120u, 136u}) EXPECT_EQ(second.words[w / 4], 0x700u) << k.kind << " +" << w;
      EXPECT_EQ(second.words[kEntryCarKey / 4], 500u) << k.kind;
    }
  }
}

// Each lookup fails in a different way: the course table is too short, the event table is absent
// and the car key is unknown. The key column at 596 still fits in a 600-byte record, so the length
// alone causes the refusal.
TEST_F(RaceRecords, MissingKeysAndShortTablesLeaveTheRecordsAndAreLogged) {
  // A course table whose records are shorter than the fields read.
  Register(TableBlockBuilder(kCourseTableType, 1, 600)
               .Column("number", kColumnInt32, 0)
               .Column("key", kColumnInt32, 596)
               .Column("split", kColumnInt32, 192)
               .Record({100, 40, 2}));
  Register(Cars(1).Record({"car a", 500, 11, 0}));
  vk8test::LogCapture log;
  RaceSetup& s = S();
  s.event.raceKind = 0;
  s.event.eventKey = 3;
  s.event.courseName = 55;
  s.course.courseKey = 40;
  s.course.splitCount = 77;
  s.players[0].words[kEntryCarKey / 4] = 999;
  s.players[0].words[0] = 0x1234;
  SetupRaceEntriesFromRecords(kSetup);
  EXPECT_EQ(s.course.splitCount, 77) << "the short course table is not read";
  EXPECT_EQ(s.event.courseName, 55u) << "no event table";
  EXPECT_EQ(s.players[0].words[0], 0x1234u) << "car key 999 finds nothing";
  EXPECT_TRUE(log.Contains("the course table's records are 600 bytes, shorter than the 628"));
  EXPECT_TRUE(log.Contains("the event table is not loaded"));
  EXPECT_TRUE(log.Contains("no car record has the key 999"));

  // The record times of a refused table keep their targets.
  RecordTimesBlock& t = *GuestRef<RecordTimesBlock>(kTimes);
  t.targets[0][0] = 5;
  ResetRecordTimes(kTimes);
  // With the course table refused no split count is known, so the target keeps its marker, yet the
  // best time is reset all the same.
  EXPECT_EQ(t.targets[0][0], 5u);
  EXPECT_EQ(t.bestA[0], 1799295u);
}

TEST_F(RaceRecords, RecordTimesFollowTheSplitCountOfEachCourse) {
  RegisterCourses();
  RecordTimesBlock& t = *GuestRef<RecordTimesBlock>(kTimes);
  RecordExtrasBlock& x = *GuestRef<RecordExtrasBlock>(kTimes + kRecordExtrasOffset);
  for (int q = 0; q < kRecordPairs; ++q) {
    t.bestA[q] = 1;
    t.bestB[q] = 2;
    for (auto& target : t.targets[q]) target = 3;
    x.tableA[q] = 4;
    x.tableB[q] = 5;
  }
  for (auto& w : x.words) w = 6;
  ResetRecordTimes(kTimes);

  // Nine targets form three rows, one column per split. The rows end at 719295, 1259295 and
  // 1799295 for either split count, and the splits divide each row evenly: steps of 240000 then
  // 180000 for three splits, 360000 then 270000 for two. With two splits the unused third column
  // is written as 0, not left at the marker 3.
  const std::vector<uint32_t> three = {239295, 479295, 719295, 899295, 1079295, 1259295, 1439295, 1619295, 1799295};
  const std::vector<uint32_t> two = {359295, 719295, 0, 989295, 1259295, 0, 1529295, 1799295, 0};
  const std::vector<uint32_t> kept(9, 3);
  for (int course = 0; course < kRecordCourses; ++course) {
    // Course 0 has two splits, 1 three, 2 five (kept), the rest no record.
    const std::vector<uint32_t>& expected = course == 0 ? two : course == 1 ? three : kept;
    for (int cls = 0; cls < kRecordClasses; ++cls) {
      // Times are stored flat, with all classes of a course next to each other, so every class of
      // one course expects the same targets.
      const int q = course * kRecordClasses + cls;
      EXPECT_EQ(t.bestA[q], 1799295u) << q;
      EXPECT_EQ(t.bestB[q], 540000u) << q;
      EXPECT_EQ(std::vector<uint32_t>(std::begin(t.targets[q]), std::end(t.targets[q])), expected) << q;
      EXPECT_EQ(x.tableA[q], 0u);
      EXPECT_EQ(x.tableB[q], 0u);
    }
  }
  for (auto& w : x.words) EXPECT_EQ(w, 0u);
}

TEST_F(RaceRecords, TheRaceStateClearsTouchOnlyTheirWords) {
  const uint32_t block = Area(0x30000, 128);
  std::memset(base() + block, 0xAB, 128);
  ClearRecordBlockB(block);
  ClearRecordBlockA(block + 64);
  for (uint32_t at = 0; at < 128; at += 4) {
    // The first call clears 15 words (60 bytes) and the second 7 words (28 bytes from +64). The
    // words at +60 and +92 are the first that must keep the fill pattern, so a clear that runs one
    // word too far is caught.
    const bool cleared = at < 60 || (at >= 64 && at < 92);
    EXPECT_EQ(ReadBE<uint32_t>(block + at), cleared ? 0u : 0xABABABABu) << at;
  }
}

}  // namespace
