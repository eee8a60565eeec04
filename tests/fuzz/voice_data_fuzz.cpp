// The race voice's readers of its two data blocks, checked and attached
// when the check accepts them. Course section data: its course chosen by
// name, and every accessor read for every course, section and level.
// Phrase data: every voice set's records, keys and matrix rows read, the
// records remembered and compared, their clips resolved; then a director
// on the data is posted every event of every voice set and stepped.
// Input: a byte (bit 0: phrase data), a course name of 15 bytes, then the
// block.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/voice_channel.h"
#include "game/audio_control/voice_queue.h"
#include "game/audio_control/voice_system.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kTable = 0x41000000;
constexpr uint32_t kCourseRecord = 0x41001000;
constexpr uint32_t kCourseName = 0x41002000;
constexpr uint32_t kPhrases = 0x41003000;
constexpr uint32_t kClips = 0x41004000;
constexpr uint32_t kDirector = 0x41005000;
constexpr uint32_t kParameters = 0x41005100;
constexpr uint32_t kQueue = 0x41006000;
constexpr uint32_t kChannel = 0x41008000;
constexpr uint32_t kLastSpoken = 0x41100000;  // room for 65535 words each
constexpr uint32_t kPlayCounts = 0x41200000;

// A director over the attached table with a channel that has no stream
// slots (a chain it takes ends at its first channel step): every event
// 0..158 of every voice set (and -1, 159) is posted and the director
// stepped, so the choice, the chains, the queue, the hand-over and the
// channel's reads all run over the fuzzed records.
void ChooseAndQueue(const vk8fuzz::GuardedRange& block) {
  using namespace game;
  vk8fuzz::ZeroGuest(kDirector, sizeof(VoiceDirector));
  vk8fuzz::ZeroGuest(kChannel, sizeof(VoiceChannel));
  ConstructVoiceQueue(kQueue);
  const uint32_t ids = uint32_t(GetPhraseIdCount(kPhrases));
  vk8fuzz::ZeroGuest(kLastSpoken, 4 * ids);
  vk8fuzz::ZeroGuest(kPlayCounts, 4 * ids);
  auto c = GuestRef<VoiceChannel>(kChannel);
  c->firstChannel = 1;
  c->secondChannel = -1;
  c->channelInUse = -1;
  auto d = GuestRef<VoiceDirector>(kDirector);
  d->phraseId = -1;
  d->phrases = kPhrases;
  d->queue = kQueue;
  d->channel = kChannel;
  d->lastSpoken = kLastSpoken;
  d->playCounts = kPlayCounts;
  d->stepCounter = 1;
  if (const int16_t capacity = int16_t(GetQueueCapacityFromData(kPhrases)); capacity >= 0) {
    SetVoiceQueueCapacity(kQueue, capacity);
  }
  for (uint32_t i = 0; i < 6; ++i) rex::Store<uint8_t>(kParameters + i, 0xFF);
  const auto inside = [&](uint32_t record) {
    return record >= block.address() && record + kPhraseRecordSize <= block.end();
  };
  for (int32_t set = 0; set < 3; ++set) {
    const int32_t count = GetPhraseCount(kPhrases, set);
    for (int32_t event = -1; event <= 159; ++event) {
      const int32_t index = PostVoicePhrase(kDirector, set, event, kParameters, -1);
      VK8_FUZZ_CHECK(index < count);
      const VoiceQueueItem& staged = GuestRef<VoiceQueue>(kQueue)->staging;
      VK8_FUZZ_CHECK(staged.count <= kVoiceChainEntries);
      for (int32_t j = 0; j < int32_t(staged.count); ++j) VK8_FUZZ_CHECK(inside(staged.entries[j].record));
      d->paused = event == 100 ? 1 : 0;
      for (int32_t step = 0; step < 2; ++step) {
        VK8_FUZZ_CHECK(UpdateVoiceDirector(kDirector) == (d->paused != 0 ? -1 : 0));
        const VoiceQueue& q = *GuestRef<VoiceQueue>(kQueue);
        VK8_FUZZ_CHECK(q.linked >= 0 && q.linked <= kVoiceQueueItems);
        for (int32_t j = 0; j < int32_t(c->count) && j < kVoiceChainEntries; ++j) {
          VK8_FUZZ_CHECK(c->entries[j].record == 0 || inside(c->entries[j].record));
        }
        for (int32_t i = 0; i < q.linked; ++i) {
          for (int32_t j = 0; j < GetItemEntryCount(kQueue, i); ++j) VK8_FUZZ_CHECK(inside(GetItemRecord(kQueue, i, j)));
        }
      }
      (void)IsVoiceDirectorIdle(kDirector);
    }
  }
}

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
  ResetPhraseHistory(kPhrases);
  ChooseAndQueue(block);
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
