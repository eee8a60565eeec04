// The race voice's system record and course section table: the section
// accessors' refusals and level groups, the course chosen by name, the
// block check, and the event filters that the voice applies before its
// director (the hold, the announcement).
#include <cstring>

#include "game/audio_control/sound_facade.h"
#include "game/audio_control/voice_system.h"
#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kTable = 0x40100000;
constexpr uint32_t kCourseRecord = 0x40101000;
constexpr uint32_t kCourseName = 0x40102000;
constexpr uint32_t kSystem = 0x40103000;
constexpr uint32_t kRecords = kSectionBlockMinimum;
constexpr uint32_t kBlockSize = kRecords + 3 * kSectionRecordSize;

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
    rex::Store<uint32_t>(kBlock + 16 + 2 * 32 + 16, kRecords);
    rex::Store<uint16_t>(kBlock + 16 + 2 * 32 + 20, 3);
    for (uint32_t s = 0; s < 3; ++s) {
      const uint32_t r = kBlock + kRecords + s * kSectionRecordSize;
      rex::Store<int32_t>(r, int32_t(10 * s));
      rex::Store<int32_t>(r + 4, int32_t(10 * s + 5));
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
  for (int32_t level : {0, 6}) {
    EXPECT_EQ(GetCourseSectionValueAOfCurrent(kTable, 1, level), -1) << level;
    EXPECT_EQ(GetCourseSectionValueB(kTable, 1, level), -1) << level;
  }
  EXPECT_EQ(HasCourseFlagC(kTable, 0), 1);
  EXPECT_EQ(HasCourseFlagC(kTable, 2), 0) << "only 0 and 1";
  T()->course = 30;
  EXPECT_EQ(GetCourseSectionCount(kTable), 0);

  T()->course = 2;
  ClearCourseSectionFields(kTable);
  EXPECT_EQ(T()->course, 2) << "the clear keeps the course";
  EXPECT_EQ(T()->block, kBlock);
  EXPECT_EQ(HasCourseFlagC(kTable, 0), 0);
}

TEST_F(VoiceSystemTest, TheCourseIsChosenByTheRaceCourseNameAndItsSettingsCopied) {
  rex::WriteGuestString(kCourseName, "cr_city");
  rex::Store<uint32_t>(kCourseRecord, kCourseName);
  rex::Store<int32_t>(kCourseRecord + 460, 7);
  rex::Store<int32_t>(kCourseRecord + 464, 9);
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
  rex::WriteGuestString(kCourseName, "cr_none");
  SelectSectionCourse(kTable, kCourseRecord);
  EXPECT_EQ(T()->course, -1);
  EXPECT_EQ(GetCourseSectionSettingA(kTable), -1);
}

TEST_F(VoiceSystemTest, TheBlockCheckRefusesEntriesAndRecordsOutsideTheBlock) {
  EXPECT_TRUE(CheckSectionData(kBlock, kBlockSize));
  EXPECT_FALSE(CheckSectionData(kBlock, kBlockSize - 1)) << "the last record cut short";
  EXPECT_FALSE(CheckSectionData(kBlock, kSectionBlockMinimum - 1)) << "the course entries cut short";
  EXPECT_FALSE(CheckSectionData(0, kBlockSize));
  rex::Store<uint32_t>(kBlock + 16 + 2 * 32 + 16, 0xFFFFFFF0u);
  EXPECT_FALSE(CheckSectionData(kBlock, kBlockSize)) << "an offset that wraps in 32 bits";
}

TEST_F(VoiceSystemTest, TheHoldSwallowsOneLowEventAndAnnouncementsAreMarked) {
  auto s = rex::GuestRef<VoiceSystem>(kSystem);
  EXPECT_EQ(IsAnnouncementDone(kSystem), 0) << "nothing requested";
  HoldVoice(kSystem);
  EXPECT_EQ(s->hold, 1);
  EXPECT_EQ(PostVoiceEvent(kSystem, 25), -1);
  EXPECT_EQ(s->hold, 1) << "20 and above pass the hold by";
  EXPECT_EQ(PostVoiceEvent(kSystem, 5), -1);
  EXPECT_EQ(s->hold, 0) << "the first event below 20 clears it";
  for (int32_t event : {114, 133, 141}) PostVoiceEvent(kSystem, event);
  EXPECT_EQ(s->announcementRequested, 0);
  PostVoiceEvent(kSystem, 120);
  EXPECT_EQ(s->announcementRequested, 1) << "even with no phrase for it";
  EXPECT_EQ(IsAnnouncementDone(kSystem), 1) << "no director: nothing is speaking";
  ResetVoiceSystem(kSystem);
  EXPECT_EQ(s->announcementRequested, 0);
  EXPECT_EQ(IsAnnouncementDone(kSystem), 0);
}

}  // namespace
