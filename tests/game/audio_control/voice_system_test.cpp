// The race voice's system record and course section table: the section
// accessors' refusals and level groups, the course chosen by name, the
// block check, and the event filters that the voice applies before its
// director (the hold, the announcement); the phrase table's lookups,
// history and data check; the voice queue's staging, drop, unlinking and
// step.
#include <cstring>

#include "game/audio_control/phrase_table.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/voice_queue.h"
#include "game/audio_control/voice_system.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race_modes/race_state.h"
#include "guest_test.h"

namespace {

using namespace game;

// The tests build small voice data blocks by hand in guest memory, at fixed addresses and byte
// offsets, then call the game's voice routines on them and read back both the return values and
// the raw fields. Three fixtures follow the parts of the voice: the system with its section table,
// the phrase table with its director, and the queue. In the queue tests a chain goes from staging
// through a commit into the linked list, and steps then age it until it is offered, dropped or
// released. Expected numbers follow from the fixtures' fill patterns, so changing a pattern means
// changing the expectations.
constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kTable = 0x40100000;
constexpr uint32_t kCourseRecord = 0x40101000;
constexpr uint32_t kCourseName = 0x40102000;
constexpr uint32_t kSystem = 0x40103000;
constexpr uint32_t kVoiceSystemRecords = kSectionBlockMinimum;
// The block ends exactly at the last of course 2's three records, so a size one byte smaller must
// already fail the block check.
constexpr uint32_t kBlockSize = kVoiceSystemRecords + 3 * kSectionRecordSize;

// The section block holds 32-byte course entries from +16 on: the name in the first 16 bytes, the
// offset of the course's records at +16 and their count at +20. kSystem is claimed but no
// constructor runs on it, so a test has to set the pointers it needs, such as the section table.
class VoiceSystemTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kBlock, kBlockSize);
    Claim(kTable, sizeof(CourseSectionTable));
    Claim(kCourseRecord, 0x300);
    Claim(kCourseName, 16);
    Claim(kSystem, sizeof(VoiceSystem));
    // Course 2 "cr_city" with three sections; section s starts at 10s, ends
    // at 10s + 5; level k's A is 100k + s, its B 1000k + s.
    rex::WriteGuestString(kBlock + 16 + 2 * 32, "cr_city");
    rex::Store<uint32_t>(kBlock + 16 + 2 * 32 + 16, kVoiceSystemRecords);
    rex::Store<uint16_t>(kBlock + 16 + 2 * 32 + 20, 3);
    for (uint32_t s = 0; s < 3; ++s) {
      const uint32_t r = kBlock + kVoiceSystemRecords + s * kSectionRecordSize;
      rex::Store<int32_t>(r, int32_t(10 * s));
      rex::Store<int32_t>(r + 4, int32_t(10 * s + 5));
      // Levels count from 1, and group k sits 16 * k bytes into the record, after the start and
      // end words. Section 1 at level 5 therefore has A = 501 at byte 80 and B = 5001 at byte 84,
      // which the accessor test reads back.
      for (uint32_t k = 1; k <= 5; ++k) {
        rex::Store<int32_t>(r + 16 * k, int32_t(100 * k + s));
        rex::Store<int32_t>(r + 16 * k + 4, int32_t(1000 * k + s));
      }
    }
    AttachSectionData(kTable, kBlock);
  }
  static rex::GuestRef<CourseSectionTable> T() { return rex::GuestRef<CourseSectionTable>(kTable); }
};

TEST_F(VoiceSystemTest, SectionAccessorsRefuseWhatTheDataDoesNotHold) {
  EXPECT_EQ(T()->course, -1);
  EXPECT_EQ(GetCourseSectionCount(kTable), 0) << "no course";
  // The word is set directly while no course is chosen. The same word reads as 1 further down once
  // the course is 2, so the 0 here comes from the missing course and not from the word.
  T()->flagsC[0] = 1;
  EXPECT_EQ(HasCourseFlagC(kTable, 0), 0) << "no course: no flag, whatever the word";
  EXPECT_EQ(GetCourseSectionValueB(kTable, 0, 1), -1);
  EXPECT_EQ(GetCourseSectionSettingA(kTable), -1);

  T()->course = 2;
  EXPECT_EQ(GetCourseSectionCount(kTable), 3);
  EXPECT_EQ(GetCourseSectionStart(kTable, 2), 20);
  EXPECT_EQ(GetCourseSectionEnd(kTable, 2), 25);
  EXPECT_EQ(GetCourseSectionEnd(kTable, 3), -1) << "past the course's sections";
  EXPECT_EQ(GetCourseSectionValueAOfCurrent(kTable, 1, 5), 501) << "level 5: the group at 80";
  EXPECT_EQ(GetCourseSectionValueB(kTable, 1, 5), 5001);
  EXPECT_EQ(GetCourseSectionValueA(kTable, 2, 1, 1), 101);
  EXPECT_EQ(GetCourseSectionValueBOfCourse(kTable, 2, 2, 3), 3002) << "any course";
  EXPECT_EQ(GetCourseSectionValueBOfCourse(kTable, 1, 0, 1), -1) << "course 1 has no sections";
  // Levels 0 and 6 are the neighbours of the valid range 1 to 5. Without the refusal, level 0
  // would read the record's own start and end words as if they were a group.
  for (int32_t level : {0, 6}) {
    EXPECT_EQ(GetCourseSectionValueAOfCurrent(kTable, 1, level), -1) << level;
    EXPECT_EQ(GetCourseSectionValueB(kTable, 1, level), -1) << level;
  }
  EXPECT_EQ(HasCourseFlagC(kTable, 0), 1);
  EXPECT_EQ(HasCourseFlagC(kTable, 2), 0) << "only 0 and 1";
  T()->course = 30;
  EXPECT_EQ(GetCourseSectionCount(kTable), 0);

  T()->course = 2;
  // The course is set back to 2 first, so that the flag's later 0 shows the word was cleared and
  // is not just the refusal for a missing course.
  ClearCourseSectionFields(kTable);
  EXPECT_EQ(T()->course, 2) << "the clear keeps the course";
  EXPECT_EQ(T()->block, kBlock);
  EXPECT_EQ(HasCourseFlagC(kTable, 0), 0);
}

TEST_F(VoiceSystemTest, TheCourseIsChosenByTheRaceCourseNameAndItsSettingsCopied) {
  rex::WriteGuestString(kCourseName, "cr_city");
  // The course record begins with a pointer to the name, not the name itself. That is why the test
  // can later rewrite the text at kCourseName and select again with the same record.
  rex::Store<uint32_t>(kCourseRecord, kCourseName);
  rex::Store<int32_t>(kCourseRecord + 460, 7);
  rex::Store<int32_t>(kCourseRecord + 464, 9);
  // The two flag bytes are read back by index: +469 as flag A number 1 and +479 as flag D number
  // 1. Flag A number 0 is checked as well, to catch a copy that is off by one.
  rex::Store<uint8_t>(kCourseRecord + 469, 1);
  rex::Store<uint8_t>(kCourseRecord + 479, 1);
  rex::Store<int32_t>(kCourseRecord + 524, 44);
  SelectSectionCourse(kTable, kCourseRecord);
  EXPECT_EQ(T()->course, 2);
  EXPECT_EQ(GetCourseSectionSettingA(kTable), 7);
  EXPECT_EQ(GetCourseSectionSettingB(kTable), 9);
  EXPECT_EQ(HasCourseFlagA(kTable, 1), 1);
  EXPECT_EQ(HasCourseFlagA(kTable, 0), 0);
  EXPECT_EQ(HasCourseFlagD(kTable, 1), 1);
  EXPECT_EQ(T()->words84[3], 44);
  // An unknown name must undo the earlier choice. Setting A then reads -1 and not the 7 copied for
  // the previous course.
  rex::WriteGuestString(kCourseName, "cr_none");
  SelectSectionCourse(kTable, kCourseRecord);
  EXPECT_EQ(T()->course, -1);
  EXPECT_EQ(GetCourseSectionSettingA(kTable), -1);
}

// The race start takes the course from the race state (its name pointer at
// +64, its copied words from +524), sets the race kind byte from the kind
// word (+60), restores the seed from the game object's frame number and
// clears the event and hold bytes. Course 5's name fills its 16 bytes.
TEST_F(VoiceSystemTest, TheRaceStartSelectsTheRaceStatesCourseAndRestoresTheSeed) {
  constexpr uint32_t kState = 0x40104000;
  constexpr uint32_t kGame = 0x40105000;
  Claim(kState, sizeof(RaceState));
  Claim(RaceStatePointer(), 4);
  Claim(kGameObjectPointer, 4);
  Claim(kGame, 4);
  Claim(kGameRandomSeed, 4);
  // The fixture's 16 bytes are too few here: the longest name below has 17 characters and needs a
  // terminator after them.
  Claim(kCourseName, 32);
  // memcpy writes exactly 16 bytes and no terminator. The next byte in the entry already belongs
  // to the record offset, so the name comparison has to stop at 16 by itself.
  std::memcpy(rex::GuestToHost(kBlock + 16 + 5 * 32), "abcdefghijklmnop", 16);
  // Course 5 borrows the first of course 2's records with a count of 1, so the section count tells
  // the two courses apart.
  rex::Store<uint32_t>(kBlock + 16 + 5 * 32 + 16, kVoiceSystemRecords);
  rex::Store<uint16_t>(kBlock + 16 + 5 * 32 + 20, 1);
  auto s = rex::GuestRef<VoiceSystem>(kSystem);
  s->sections = kTable;
  rex::Store<uint32_t>(kGameObjectPointer, kGame);
  rex::Store<uint32_t>(kState + 64, kCourseName);
  // The race state's offsets agree with a course record placed at +64: the name pointer is that
  // record's +0, and setting A at record offset 460 becomes 64 + 460 = 524. The 61 stored here is
  // thus what setting A returns for a known course.
  rex::Store<int32_t>(kState + 524, 61);

  struct Race {
    const char* name;
    int32_t kind;
    int32_t course, sections, kindFlag;
  };
  const Race races[] = {
      {"cr_city", 2, 2, 3, 1},
      {"cr_cit", 2, -1, 0, 1},             // a prefix of course 2's name
      {"cr_cityx", 3, -1, 0, 0},           // course 2's name is a prefix of it
      {"abcdefghijklmnop", 3, 5, 1, 0},    // all 16 bytes, no terminator in the entry
      {"abcdefghijklmnopq", 2, -1, 0, 1},  // longer than the entry's 16
      {"cr_city", 3, 2, 3, 0},
      {"cr_none", 2, -1, 0, 1},            // after a known course: none, not the previous one
  };
  uint32_t frame = 700;
  for (const Race& r : races) {
    // The names are copied without a terminator, so the buffer is cleared first. Otherwise
    // "cr_city" after "abcdefghijklmnopq" would read as "cr_cityhijklmnopq" and match no course.
    std::memset(rex::GuestToHost(kCourseName), 0, 32);
    std::memcpy(rex::GuestToHost(kCourseName), r.name, std::strlen(r.name));
    rex::Store<int32_t>(kState + 60, r.kind);
    rex::Store<uint32_t>(RaceStatePointer(), kState);
    // The frame number changes with each race and differs from the seed of 5 stored next, so a
    // seed equal to the frame can only have been written by the race start.
    rex::Store<uint32_t>(kGame, ++frame);
    rex::Store<uint32_t>(kGameRandomSeed, 5);
    s->announcementRequested = 1;
    s->hold = 1;
    StartRaceCommentary(kSystem);
    EXPECT_EQ(T()->course, r.course) << r.name;
    EXPECT_EQ(GetCourseSectionCount(kTable), r.sections) << r.name;
    EXPECT_EQ(GetCourseSectionSettingA(kTable), r.course >= 0 ? 61 : -1) << r.name;
    EXPECT_EQ(s->raceKindFlag, r.kindFlag) << r.name << " kind " << r.kind;
    EXPECT_EQ(rex::Load<uint32_t>(kGameRandomSeed), frame) << "the seed is the game's frame number";
    EXPECT_EQ(s->announcementRequested, 0);
    EXPECT_EQ(s->hold, 0);
  }
  // Without a race state: no course, the race kind byte as it was.
  rex::Store<uint32_t>(RaceStatePointer(), 0);
  // The name is a known one here, so the missing course can only come from the null race state.
  // The race kind byte keeps the 1 that the loop's last race, of kind 2, left in it.
  rex::WriteGuestString(kCourseName, "cr_city");
  StartRaceCommentary(kSystem);
  EXPECT_EQ(T()->course, -1);
  EXPECT_EQ(s->raceKindFlag, 1);
  EXPECT_EQ(LoadRaceCourseInfo(kTable), -1);
  rex::Store<uint32_t>(RaceStatePointer(), kState);
  EXPECT_EQ(LoadRaceCourseInfo(kTable), 0);
  EXPECT_EQ(T()->course, 2);
  // Without a block: no course.
  T()->block = 0;
  // The call before this one chose course 2, so the -1 that follows shows that a failed load also
  // clears the old choice.
  EXPECT_EQ(LoadRaceCourseInfo(kTable), -1);
  EXPECT_EQ(T()->course, -1);
}

TEST_F(VoiceSystemTest, TheBlockCheckRefusesEntriesAndRecordsOutsideTheBlock) {
  EXPECT_TRUE(CheckSectionData(kBlock, kBlockSize));
  EXPECT_FALSE(CheckSectionData(kBlock, kBlockSize - 1)) << "the last record cut short";
  EXPECT_FALSE(CheckSectionData(kBlock, kSectionBlockMinimum - 1)) << "the course entries cut short";
  EXPECT_FALSE(CheckSectionData(0, kBlockSize));
  // Added in 32 bits, this offset and the three records' length come to 3 * kSectionRecordSize -
  // 16, which lies below the block size. The check must therefore not rely on a wrapped sum.
  rex::Store<uint32_t>(kBlock + 16 + 2 * 32 + 16, 0xFFFFFFF0u);
  EXPECT_FALSE(CheckSectionData(kBlock, kBlockSize)) << "an offset that wraps in 32 bits";
}

TEST_F(VoiceSystemTest, TheHoldSwallowsOneLowEventAndAnnouncementsAreMarked) {
  auto s = rex::GuestRef<VoiceSystem>(kSystem);
  EXPECT_EQ(IsAnnouncementDone(kSystem), 0) << "nothing requested";
  HoldVoice(kSystem);
  EXPECT_EQ(s->hold, 1);
  // Both posts return -1 because there is no director to find a phrase, so the hold byte is the
  // one sign of whether an event was swallowed or passed the hold by.
  EXPECT_EQ(PostVoiceEvent(kSystem, 25), -1);
  EXPECT_EQ(s->hold, 1) << "20 and above pass the hold by";
  EXPECT_EQ(PostVoiceEvent(kSystem, 5), -1);
  EXPECT_EQ(s->hold, 0) << "the first event below 20 clears it";
  for (int32_t event : {114, 133, 141}) PostVoiceEvent(kSystem, event);
  EXPECT_EQ(s->announcementRequested, 0);
  PostVoiceEvent(kSystem, 120);
  EXPECT_EQ(s->announcementRequested, 1) << "even with no phrase for it";
  // The result is 0 both before a request and after a reset. A caller cannot read 0 as "still
  // speaking" without knowing that an announcement was requested.
  EXPECT_EQ(IsAnnouncementDone(kSystem), 1) << "no director: nothing is speaking";
  ResetVoiceSystem(kSystem);
  EXPECT_EQ(s->announcementRequested, 0);
  EXPECT_EQ(IsAnnouncementDone(kSystem), 0);
}

}  // namespace

namespace {

using namespace game;

constexpr uint32_t kVoiceSystemData = 0x40200000;
constexpr uint32_t kPhrases = 0x40210000;
constexpr uint32_t kOut = 0x40211000;
constexpr uint32_t kDirector = 0x40212000;

// Phrase data: voice sets 7 and 2 (in that directory order), set 2 with
// three records of keys 10, 20, 30 (phrase ids 0..2), a matrix row of 3.
class PhraseTableTest : public vk8test::GuestMemoryTest {
 protected:
  // A 32-byte header, two 8-byte directory entries and a matrix of two rows by three 16-bit
  // columns give 32 + 16 + 12 = 60. This member hides the constant of the same name used by the
  // section tests.
  static constexpr uint32_t kVoiceSystemRecords = 32 + 2 * 8 + 2 * 3 * 2;
  static constexpr uint32_t kSize = kVoiceSystemRecords + 3 * kPhraseRecordSize;
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kVoiceSystemData, kSize);
    Claim(kPhrases, sizeof(PhraseTable));
    Claim(kOut, 8);
    Claim(kDirector, sizeof(VoiceDirector));
    rex::Store<uint16_t>(kVoiceSystemData + 4, 2);
    rex::Store<uint16_t>(kVoiceSystemData + 6, 3);
    rex::Store<uint16_t>(kVoiceSystemData + 22, 3);
    // This is the history capacity that the data asks for. It lies above the limit of 100 on
    // purpose, for the director test below.
    rex::Store<uint16_t>(kVoiceSystemData + 24, 150);
    rex::Store<uint16_t>(kVoiceSystemData + 32, 7);
    rex::Store<uint16_t>(kVoiceSystemData + 40, 2);
    rex::Store<uint16_t>(kVoiceSystemData + 42, 3);
    rex::Store<uint32_t>(kVoiceSystemData + 44, kVoiceSystemRecords);
    // Matrix cells hold 100 plus their running index. Voice set 2 is the second directory entry
    // and so uses row 1, whatever its number: column 1 is 100 + 1 * 3 + 1 = 104.
    for (uint16_t i = 0; i < 6; ++i) rex::Store<uint16_t>(kVoiceSystemData + 48 + 2 * i, uint16_t(100 + i));
    for (uint16_t r = 0; r < 3; ++r) {
      auto p = rex::GuestRef<PhraseRecord>(Record(r));
      p->key = uint16_t(10 * (r + 1));
      p->phraseId = r;
      p->clipCount = 2;
      p->clips[0] = uint16_t(500 + r);
      p->clips[1] = 600;
      // A filter of -1 accepts any posted value, so the records match everything until a test sets
      // a filter.
      for (auto& f : p->filter) f = -1;
    }
    ConstructPhraseTable(kPhrases);
    AttachPhraseData(kPhrases, kVoiceSystemData);
  }
  // The resolver hangs off the phrase table, which lives in guest memory, so it is released before
  // the base class takes that memory down.
  void TearDown() override {
    ReleasePhraseResolver(kPhrases);
    GuestMemoryTest::TearDown();
  }
  static uint32_t Record(uint32_t r) { return kVoiceSystemData + kVoiceSystemRecords + r * kPhraseRecordSize; }
  static rex::GuestRef<PhraseTable> T() { return rex::GuestRef<PhraseTable>(kPhrases); }
};

TEST_F(PhraseTableTest, LookupsFindVoiceSetsRecordsKeysAndMatrixRows) {
  ASSERT_TRUE(CheckPhraseData(kVoiceSystemData, kSize));
  EXPECT_EQ(GetPhraseCount(kPhrases, 2), 3);
  // A voice set that is in the directory without phrases gives 0, while one that has no entry
  // gives -1. Callers can tell the two apart.
  EXPECT_EQ(GetPhraseCount(kPhrases, 7), 0);
  EXPECT_EQ(GetPhraseCount(kPhrases, 4), -1) << "no entry";
  EXPECT_EQ(GetPhraseRecord(kPhrases, 2, 2), Record(2)) << "the last record";
  EXPECT_EQ(GetPhraseRecord(kPhrases, 2, 3), 0u) << "index equal to the count";
  EXPECT_EQ(GetPhraseRecord(kPhrases, 2, -1), 0u);
  EXPECT_EQ(FindPhraseByKey(kPhrases, 2, 30), Record(2));
  EXPECT_EQ(FindPhraseByKey(kPhrases, 2, 10), Record(0));
  EXPECT_EQ(FindPhraseByKey(kPhrases, 2, 25), 0u);
  EXPECT_EQ(GetPhraseEventRow(kPhrases, 2, 1), 104) << "row 1 (the second entry), column 1";
  EXPECT_EQ(GetPhraseEventRow(kPhrases, 2, 3), -1);
  EXPECT_EQ(ResolveFollowUpEvent(T()->resolver, 158), 158);
  EXPECT_EQ(ResolveFollowUpEvent(T()->resolver, 159), -1);
  auto p = rex::GuestRef<PhraseRecord>(Record(0));
  // Clip numbers from 30000 up come out as 0xFFFF here, and 29999 still passes unchanged. All four
  // slots are converted in place order, although the record's clipCount is 2.
  const uint16_t clips[4] = {12, 30000, 29999, 30005};
  for (int c = 0; c < 4; ++c) p->clips[c] = clips[c];
  ResolvePhraseClips(kPhrases, Record(0), kOut);
  const uint16_t expected[4] = {12, 0xFFFF, 29999, 0xFFFF};
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(rex::Load<uint16_t>(kOut + 2 * c), expected[c]) << c;
  EXPECT_EQ(DetachPhraseData(kPhrases), 0);
  // The second detach finds no data and fails, and the calls that depend on the data must fail
  // with it.
  EXPECT_EQ(DetachPhraseData(kPhrases), -1);
  EXPECT_EQ(ResetPhraseHistory(kPhrases), -1);
  EXPECT_EQ(GetHistoryCapacityFromData(kPhrases), -1);
}

TEST_F(PhraseTableTest, TheHistoryRingRemembersFlaggedPhrasesUpToItsCapacity) {
  EXPECT_EQ(RememberPhrase(kPhrases, Record(0)), -1) << "no history flag";
  EXPECT_EQ(T()->historyCount, 0);
  for (uint32_t r = 0; r < 3; ++r) rex::GuestRef<PhraseRecord>(Record(r))->historyFlag = 1;
  SetHistoryCapacity(kPhrases, 2);
  SetHistoryCapacity(kPhrases, 101);
  EXPECT_EQ(T()->historyCapacity, 2) << "only 0..100 are kept";
  EXPECT_EQ(RememberPhrase(kPhrases, Record(0)), 0);
  RememberPhrase(kPhrases, Record(1));
  EXPECT_EQ(IsPhraseInHistory(kPhrases, Record(0)), 1);
  // With a capacity of 2 the ring holds records 0 and 1, so the third phrase takes the slot of
  // record 0.
  RememberPhrase(kPhrases, Record(2));
  EXPECT_EQ(IsPhraseInHistory(kPhrases, Record(0)), 0) << "the oldest is overwritten";
  EXPECT_EQ(IsPhraseInHistory(kPhrases, Record(2)), 1);
  // Same clips make the same phrase whatever the identifier.
  rex::GuestRef<PhraseRecord>(Record(0))->clips[0] = 502;
  EXPECT_EQ(IsSamePhrase(Record(0), Record(2)), 1);
  rex::GuestRef<PhraseRecord>(Record(0))->clipCount = 0;
  EXPECT_EQ(IsSamePhrase(Record(0), Record(2)), 0);
  EXPECT_EQ(ResetPhraseHistory(kPhrases), 0);
  EXPECT_EQ(IsPhraseInHistory(kPhrases, Record(2)), 0);
}

TEST_F(PhraseTableTest, ParametersMatchWhereBothAreGiven) {
  const int8_t posted[6] = {3, -1, 5, 0, -1, 9};
  for (uint32_t i = 0; i < 6; ++i) rex::Store<uint8_t>(kOut + i, uint8_t(posted[i]));
  auto p = rex::GuestRef<PhraseRecord>(Record(0));
  EXPECT_EQ(MatchPhraseParameters(Record(0), kOut), 1) << "no filter";
  p->filter[1] = 4;
  p->filter[2] = 5;
  // Position 1 asks for 4 but was posted as -1, which matches any filter, and position 2 is 5 on
  // both sides. Position 5 then fails below, since 8 and 9 are both given and differ.
  EXPECT_EQ(MatchPhraseParameters(Record(0), kOut), 1) << "position 1 posted as any";
  p->filter[5] = 8;
  EXPECT_EQ(MatchPhraseParameters(Record(0), kOut), 0);
}

TEST_F(PhraseTableTest, TheDataCheckRefusesDirectoryMatrixAndRecordsOutsideTheBlock) {
  EXPECT_FALSE(CheckPhraseData(kVoiceSystemData, kSize - 1));
  EXPECT_FALSE(CheckPhraseData(kVoiceSystemData, kVoiceSystemRecords - 1)) << "the matrix cut short";
  EXPECT_FALSE(CheckPhraseData(kVoiceSystemData, 31));
  rex::Store<uint32_t>(kVoiceSystemData + 44, 0xFFFFFFF0u);
  EXPECT_FALSE(CheckPhraseData(kVoiceSystemData, kSize)) << "an offset that wraps in 32 bits";
}

TEST_F(PhraseTableTest, TheDirectorKeepsTheCapacitySetAtAttachWhenTheDataAsksForMore) {
  ConstructVoiceDirector(kDirector);
  auto d = rex::GuestRef<VoiceDirector>(kDirector);
  ASSERT_NE(d->phrases, 0u);
  EXPECT_EQ(InitVoiceDirector(kDirector, kVoiceSystemData), 0);
  EXPECT_EQ(rex::GuestRef<PhraseTable>(d->phrases)->historyCapacity, 100) << "150 is refused";
  EXPECT_NE(d->playCounts, 0u);
  EXPECT_EQ(d->phraseId, -1);
  DestroyVoiceDirector(kDirector);
  EXPECT_EQ(d->phrases, 0u);
  EXPECT_EQ(d->playCounts, 0u);
  ConstructVoiceDirector(kDirector);
  EXPECT_EQ(InitVoiceDirector(kDirector, 0), -1) << "no phrase data";
  // The constructor already makes the phrase table, so the destroy belongs to the construct and is
  // called even though the init failed.
  DestroyVoiceDirector(kDirector);
}

}  // namespace

namespace {

using namespace game;

constexpr uint32_t kQueue = 0x40300000;
constexpr uint32_t kVoiceSystemRows = 0x40310000;     // event row r at kRows + 16r: priority, flags
constexpr uint32_t kRecordsAt = 0x40311000;  // phrase record r at + 48r
constexpr uint32_t kChain = 0x40312000;    // record pointers, then clips at + 64

// A lower priority number is more important throughout these tests. Row and record numbers are
// usually the same r, so a record found in the queue tells which chain it came from.
class VoiceQueueTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kQueue, sizeof(VoiceQueue));
    Claim(kVoiceSystemRows, 0x100);
    Claim(kRecordsAt, 16 * kPhraseRecordSize);
    Claim(kChain, 0x100);
    Claim(kGameRandomSeed, 4);
    ConstructVoiceQueue(kQueue);
  }
  static uint32_t Row(int32_t r, int8_t priority, uint8_t flags = 0) {
    rex::Store<uint8_t>(kVoiceSystemRows + 16 * uint32_t(r), uint8_t(priority));
    rex::Store<uint8_t>(kVoiceSystemRows + 16 * uint32_t(r) + 1, flags);
    return kVoiceSystemRows + 16 * uint32_t(r);
  }
  static uint32_t Rec(int32_t r) { return kRecordsAt + uint32_t(r) * kPhraseRecordSize; }
  // Stages the one-phrase chain of record r with the event row.
  static int32_t Stage(int32_t r, uint32_t row) {
    rex::Store<uint32_t>(kChain, Rec(r));
    rex::Store<uint16_t>(kChain + 64, uint16_t(100 + r));
    return StageVoicePhrases(kQueue, kChain, kChain + 64, 1, row, r);
  }
  static rex::GuestRef<VoiceQueue> Q() { return rex::GuestRef<VoiceQueue>(kQueue); }
  // Commits one chain of priority p (record r) into the list.
  static void Queue(int32_t r, int8_t p) {
    ASSERT_EQ(Stage(r, Row(r, p)), 0);
    CommitStagedPhrases(kQueue);
  }
};

TEST_F(VoiceQueueTest, TheMoreImportantChainIsStagedWhateverTheOrder) {
  for (bool important_first : {false, true}) {
    ConstructVoiceQueue(kQueue);
    const uint32_t three = Row(1, 3), one = Row(2, 1);
    if (important_first) {
      EXPECT_EQ(Stage(2, one), 0);
      EXPECT_EQ(Stage(1, three), -1);
    } else {
      EXPECT_EQ(Stage(1, three), 0);
      EXPECT_EQ(Stage(2, one), 0);
    }
    EXPECT_EQ(Q()->staging.entries[0].record, Rec(2)) << important_first;
    EXPECT_EQ(Q()->staging.entries[0].clips[0], 102);
  }
  // Equal priority: the second replaces the first on an even draw only.
  for (uint32_t seed : {0u, 1u, 2u, 3u}) {
    ConstructVoiceQueue(kQueue);
    rex::Store<uint32_t>(kGameRandomSeed, seed);
    // This repeats one step of the game's random generator. Seeds 0 and 3 give an odd draw and
    // keep the first chain, seeds 1 and 2 an even one and replace it, so both outcomes are
    // covered. The first Stage must not draw, or the prediction would be one step behind.
    const uint32_t draw = (seed * 1664525u + 1013904223u) >> 1;
    Stage(1, Row(1, 4));
    EXPECT_EQ(Stage(2, Row(2, 4)), (draw & 1) != 0 ? -1 : 0) << seed;
    EXPECT_EQ(Q()->staging.entries[0].record, (draw & 1) != 0 ? Rec(1) : Rec(2)) << seed;
  }
  // Priority 0 would beat the staged priority 4, so the refusal comes from the chain's length of
  // 0.
  EXPECT_EQ(StageVoicePhrases(kQueue, kChain, kChain + 64, 0, Row(3, 0), 0), -1) << "an empty chain";
}

TEST_F(VoiceQueueTest, AChainWithTheDropFlagUnlinksTheQueuedItemsAsOrLessImportant) {
  Queue(1, 2);
  Queue(2, 5);
  Queue(3, 7);
  Queue(4, 1);
  EXPECT_EQ(Q()->linked, 4);
  // The unlinking happens while staging, before any commit. Of the queued priorities 2, 5, 7 and
  // 1, the new chain's 2 removes the first three, its equal included.
  ASSERT_EQ(Stage(5, Row(5, 2, kVoiceEventDropsLessImportant)), 0);
  EXPECT_EQ(Q()->linked, 1);
  EXPECT_EQ(GetItemRecord(kQueue, 0, 0), Rec(4)) << "priority 1 stays";
  // Sorting puts the more important first; equal ones by their order.
  CommitStagedPhrases(kQueue);
  Queue(6, 0);
  SortVoiceQueue(kQueue);
  EXPECT_EQ(GetItemRecord(kQueue, 0, 0), Rec(6));
  EXPECT_EQ(GetItemRecord(kQueue, 1, 0), Rec(4));
  EXPECT_EQ(GetItemRecord(kQueue, 2, 0), Rec(5));
  EXPECT_EQ(GetItemEntryCount(kQueue, 2), 1);
  EXPECT_EQ(GetItemEntryCount(kQueue, 32), -1);
}

TEST_F(VoiceQueueTest, UnlinkingAndCapacity) {
  EXPECT_EQ(DropQueuedPhrases(kQueue, 0), -1) << "no item";
  Queue(1, 3);
  const uint32_t only = Q()->head;
  EXPECT_EQ(UnlinkVoiceQueueItem(kQueue, only), 0);
  EXPECT_EQ(Q()->head, 0u);
  EXPECT_EQ(Q()->linked, 0);
  EXPECT_EQ(UnlinkVoiceQueueItem(kQueue, only), -1) << "not linked";
  EXPECT_EQ(UnlinkVoiceQueueItem(kQueue, 0), -1);
  EXPECT_EQ(SetVoiceQueueCapacity(kQueue, 33), -1);
  EXPECT_EQ(Q()->capacity, 32);
  EXPECT_EQ(SetVoiceQueueCapacity(kQueue, 2), 0);
  // With every item in use linked, the least important gives way.
  Queue(1, 3);
  Queue(2, 6);
  // Capacity is 2 and both places are taken, so priority 4 pushes out the 6. A chain less
  // important than all those queued would be the one to lose.
  Queue(3, 4);
  EXPECT_EQ(Q()->linked, 2);
  EXPECT_EQ(GetItemRecord(kQueue, 0, 0), Rec(1));
  EXPECT_EQ(GetItemRecord(kQueue, 1, 0), Rec(3));
}

// A full queue of rank-2 chains drops a rank-2 (or rank-3) chain and lets a
// rank-1 chain overwrite the first rank-2 item in pool order in place;
// nothing stays staged either way.
TEST_F(VoiceQueueTest, AFullQueueDropsAnEqualChainAndAMoreImportantOneOverwritesInPlace) {
  for (int32_t r = 0; r < kVoiceQueueItems; ++r) Queue(r % 8, 2);
  ASSERT_EQ(Q()->linked, kVoiceQueueItems);
  const uint32_t first = Q()->items[0].next, last = Q()->items[0].previous;
  struct Case {
    int8_t rank;
    bool overwrites;
  };
  // Rows start at 10 to leave alone rows 0 to 7, which the queued chains were staged with.
  int32_t row = 10;
  for (const Case& c : {Case{2, false}, Case{3, false}, Case{1, true}}) {
    rex::Store<uint32_t>(kChain, Rec(9));  // the staged chain is record 9's
    ASSERT_EQ(StageVoicePhrases(kQueue, kChain, kChain + 64, 1, Row(row++, c.rank), 9), 0);
    CommitStagedPhrases(kQueue);
    EXPECT_EQ(HasStagedPhrases(kQueue), 0) << int(c.rank);
    EXPECT_EQ(Q()->linked, kVoiceQueueItems) << int(c.rank);
    EXPECT_EQ(Q()->items[0].entries[0].record, c.overwrites ? Rec(9) : Rec(0)) << int(c.rank);
    // A dropped chain uses up no sequence number, while an overwrite takes the next one.
    EXPECT_EQ(Q()->sequence, c.overwrites ? kVoiceQueueItems + 1 : kVoiceQueueItems) << int(c.rank);
    for (int32_t i = 1; i < kVoiceQueueItems; ++i) {
      ASSERT_EQ(Q()->items[i].entries[0].record, Rec(i % 8)) << int(c.rank) << " item " << i;
    }
  }
  EXPECT_EQ(Q()->items[0].next, first) << "the overwritten item keeps its links";
  EXPECT_EQ(Q()->items[0].previous, last);
  EXPECT_EQ(Q()->items[0].sequence, kVoiceQueueItems + 1);
  SortVoiceQueue(kQueue);
  EXPECT_EQ(GetItemRecord(kQueue, 0, 0), Rec(9)) << "the rank-1 chain first";

  // Capacity 0: a staged chain is dropped by the step, leaving nothing staged.
  ConstructVoiceQueue(kQueue);
  ASSERT_EQ(SetVoiceQueueCapacity(kQueue, 0), 0);
  ASSERT_EQ(Stage(1, Row(1, 2)), 0);
  StepVoiceQueue(kQueue, 0);
  EXPECT_EQ(HasStagedPhrases(kQueue), 0);
  EXPECT_EQ(Q()->linked, 0);
}

// Lifetime 48 ms drops an item on the third step, lifetime 0 never; the
// timers drop by 16 only while positive; a paused step ages nothing. The
// reset clears links, timers and the sequence.
TEST_F(VoiceQueueTest, LifetimesAndDelaysRunDownWhilePositive) {
  // The timers are set in the records before queueing, because the items start from these values
  // and then count down on their own copies.
  rex::GuestRef<PhraseRecord>(Rec(1))->lifetimeMs = 48;
  rex::GuestRef<PhraseRecord>(Rec(1))->delayMs = 1000;
  rex::GuestRef<PhraseRecord>(Rec(2))->delayMs = 40;
  Queue(1, 2);
  Queue(2, 3);
  struct Step {
    int32_t paused;
    int32_t linked;
    int32_t lifetime1, delay2;
  };
  // Delay 2 goes 40, 24, 8, -8 and then stays: 16 is taken off whenever the value is above zero,
  // without clamping the result at 0. The paused second step repeats the first one's values. A
  // lifetime of -1 marks steps where the item is already unlinked and its timer is not compared.
  const Step steps[] = {{0, 2, 32, 24}, {1, 2, 32, 24}, {0, 2, 16, 8}, {0, 1, -1, -8}, {0, 1, -1, -8}};
  for (std::size_t k = 0; k < std::size(steps); ++k) {
    StepVoiceQueue(kQueue, steps[k].paused);
    EXPECT_EQ(Q()->linked, steps[k].linked) << "step " << k;
    if (steps[k].lifetime1 >= 0) {
      EXPECT_EQ(Q()->items[0].lifetimeMs, steps[k].lifetime1) << "step " << k;
    }
    EXPECT_EQ(Q()->items[1].delayMs, steps[k].delay2) << "step " << k;
  }
  EXPECT_EQ(GetCurrentItemRecord(kQueue, 0), Rec(2)) << "its delay ran out";
  EXPECT_EQ(Q()->items[1].lifetimeMs, 0) << "lifetime 0 never drops";
  for (int32_t k = 0; k < 100; ++k) StepVoiceQueue(kQueue, 0);
  EXPECT_EQ(Q()->linked, 1) << "lifetime 0 never expires";
  EXPECT_EQ(Q()->items[1].delayMs, -8);

  ClearVoiceQueue(kQueue);
  EXPECT_EQ(Q()->sequence, 0);
  EXPECT_EQ(Q()->items[1].delayMs, 0);
  EXPECT_EQ(Q()->items[1].previous, 0u);
  EXPECT_EQ(Q()->head, 0u);
  Queue(3, 2);
  // The counter is raised before it is handed out, so the first item after a clear gets 1 and not
  // 0.
  EXPECT_EQ(Q()->items[0].sequence, 1) << "numbered afresh";
}

TEST_F(VoiceQueueTest, TheStepAgesTheItemsAndOffersTheFirstWhoseDelayHasRunOut) {
  auto late = rex::GuestRef<PhraseRecord>(Rec(1));
  late->delayMs = 40;
  auto brief = rex::GuestRef<PhraseRecord>(Rec(2));
  brief->lifetimeMs = 32;
  Queue(1, 0);
  Queue(2, 5);
  // After this step record 1's delay is 24 and record 2's lifetime 16. Record 1 is more important
  // but not ready, so the less important item behind it is offered.
  StepVoiceQueue(kQueue, 0);
  EXPECT_EQ(GetCurrentItemRecord(kQueue, 0), Rec(2)) << "the first item still waits for its delay";
  StepVoiceQueue(kQueue, 0);
  EXPECT_EQ(Q()->linked, 1) << "the second item's lifetime ran out";
  // The lifetime of 32 is used up by the second step. The current item must go with it, or it
  // would still point at an unlinked item while record 1 has 8 ms to wait.
  EXPECT_EQ(GetCurrentVoiceItem(kQueue), 0u);
  StepVoiceQueue(kQueue, 1);
  EXPECT_EQ(GetCurrentVoiceItem(kQueue), 0u) << "paused: no ageing";
  StepVoiceQueue(kQueue, 0);
  EXPECT_EQ(GetCurrentItemRecord(kQueue, 0), Rec(1));
  EXPECT_EQ(GetCurrentItemEntryCount(kQueue), 1);
  // Releasing also unlinks the item, so a spoken chain is not offered again by a later step.
  ReleaseCurrentVoiceItem(kQueue);
  EXPECT_EQ(Q()->linked, 0);
  EXPECT_EQ(GetCurrentItemEntryCount(kQueue), -1);
}

}  // namespace
