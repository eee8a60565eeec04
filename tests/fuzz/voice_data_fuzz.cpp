// The race voice's readers of its two data blocks, checked and attached
// when the check accepts them. Course section data: its course chosen by
// name, and every accessor read for every course, section and level.
// Phrase data: every voice set's records, keys and matrix rows read, the
// records remembered and compared, their clips resolved.
// Input: a byte (bit 0: phrase data), a course name of 15 bytes, then the
// block.
#include <cstring>

#include "fuzz_support.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/voice_system.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kTable = 0x41000000;
constexpr uint32_t kCourseRecord = 0x41001000;
constexpr uint32_t kCourseName = 0x41002000;
constexpr uint32_t kPhrases = 0x41003000;
constexpr uint32_t kClips = 0x41004000;

void ReadPhraseData(const vk8fuzz::GuardedRange& block) {
  using namespace game;
  vk8fuzz::ZeroGuest(kPhrases, sizeof(PhraseTable));
  vk8fuzz::ZeroGuest(kClips, 8);
  if (!CheckPhraseData(block.address(), block.size())) return;
  ConstructPhraseTable(kPhrases);
  AttachPhraseData(kPhrases, block.address());
  SetHistoryCapacity(kPhrases, GetHistoryCapacityFromData(kPhrases));
  for (int32_t set = 0; set < 4; ++set) {
    const int32_t count = GetPhraseCount(kPhrases, set);
    for (int32_t i = 0; i < count && i < 64; ++i) {
      const uint32_t record = GetPhraseRecord(kPhrases, set, i);
      VK8_FUZZ_CHECK(record >= block.address() && record + kPhraseRecordSize <= block.end());
      (void)FindPhraseByKey(kPhrases, set, GuestRef<PhraseRecord>(record)->key);
      (void)RememberPhrase(kPhrases, record);
      (void)IsPhraseInHistory(kPhrases, record);
      ResolvePhraseClips(kPhrases, record, kClips);
    }
    for (int32_t column = -1; column < 4; ++column) (void)GetPhraseEventRow(kPhrases, set, column);
  }
  ReleasePhraseResolver(kPhrases);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::InputReader in(data, size);
  const bool phrases = (in.U8() & 1) != 0;
  vk8fuzz::ZeroGuest(kTable, sizeof(CourseSectionTable));
  vk8fuzz::ZeroGuest(kCourseRecord, 0x300);
  vk8fuzz::ZeroGuest(kCourseName, 32);
  for (uint32_t i = 0; i < 15; ++i) rex::Store<uint8_t>(kCourseName + i, in.U8());
  rex::Store<uint32_t>(kCourseRecord, kCourseName);
  const std::string_view bytes = in.Rest();
  vk8fuzz::GuardedRange block(kBlock, bytes);
  if (phrases) {
    ReadPhraseData(block);
    return 0;
  }
  // A block the check refuses is never attached.
  const bool accepted = CheckSectionData(kBlock, block.size());
  AttachSectionData(kTable, accepted ? kBlock : 0);
  SelectSectionCourse(kTable, kCourseRecord);
  const int32_t selected = GuestRef<CourseSectionTable>(kTable)->course;
  VK8_FUZZ_CHECK(selected == -1 || (selected >= 0 && selected < kSectionCourses));
  for (int32_t course = -1; course <= kSectionCourses; ++course) {
    GuestRef<CourseSectionTable>(kTable)->course = course;
    const int32_t count = GetCourseSectionCount(kTable);
    VK8_FUZZ_CHECK(count >= 0 && (accepted || count == 0));
    for (int32_t s = -1; s <= count && s < 64; ++s) {
      const uint32_t record = GetCourseSectionRecord(kTable, course, s);
      VK8_FUZZ_CHECK(record == 0 || (record >= block.address() && record + kSectionRecordSize <= block.end()));
      (void)GetCourseSectionStart(kTable, s);
      (void)GetCourseSectionEnd(kTable, s);
      for (int32_t level = 0; level <= 6; ++level) {
        (void)GetCourseSectionValueAOfCurrent(kTable, s, level);
        (void)GetCourseSectionValueB(kTable, s, level);
      }
    }
    for (int32_t i = -1; i <= 4; ++i) {
      (void)HasCourseFlagA(kTable, i);
      (void)HasCourseFlagB(kTable, i);
      (void)HasCourseFlagC(kTable, i);
      (void)HasCourseFlagD(kTable, i);
    }
  }
  return 0;
}
