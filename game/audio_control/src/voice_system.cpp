#include "game/audio_control/voice_system.h"

#include <cstring>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/voice_queue.h"
#include "game/audio_control/voice_lines.h"
#include "game/support/stand_in.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

#include <spdlog/logger.h>

namespace game {

namespace {

StandInOnce g_phrase_note;

GuestRef<CourseSectionTable> Table(uint32_t table) { return GuestRef<CourseSectionTable>(table); }
GuestRef<VoiceSystem> System(uint32_t system) { return GuestRef<VoiceSystem>(system); }

// Course entry words: the first section record's offset and the count.
constexpr uint32_t kEntryRecordOffset = 16;
constexpr uint32_t kEntryRecordCount = 20;
constexpr uint32_t kEntryNameBytes = 16;
// Level k's group lies at 16k of a record: A at +0, B at +4.
constexpr int32_t kFirstLevel = 1;
constexpr int32_t kLastLevel = 5;
constexpr uint32_t kLevelGroupSize = 16;

// Course record (the race set-up record) fields copied by SelectSectionCourse.
constexpr uint32_t kCourseSettingA = 460;
constexpr uint32_t kCourseSettingB = 464;
constexpr uint32_t kCourseFlagBytesA = 468;
constexpr uint32_t kCourseFlagBytesB = 472;
constexpr uint32_t kCourseFlagBytesC = 476;
constexpr uint32_t kCourseFlagBytesD = 478;
constexpr uint32_t kCourseSetting64 = 492;
constexpr uint32_t kCourseWords68 = 496;
constexpr uint32_t kCourseWords84 = 512;

// Events the voice set decides about, and the hold's range.
constexpr int32_t kEventFirstSet = 55;
constexpr int32_t kEventOtherSets = 56;
constexpr uint32_t kHeldEventsBelow = 20;

uint32_t CourseEntry(uint32_t block, int32_t course) {
  return block + kSectionCourseEntries + uint32_t(course) * kSectionCourseEntrySize;
}

bool CurrentCourse(uint32_t table) { return uint32_t(int32_t(Table(table)->course)) < uint32_t(kSectionCourses); }

uint32_t LevelGroup(uint32_t table, int32_t course, int32_t section, int32_t level) {
  if (level < kFirstLevel || level > kLastLevel) return 0;
  const uint32_t record = GetCourseSectionRecord(table, course, section);
  return record != 0 ? record + uint32_t(level) * kLevelGroupSize : 0;
}

int32_t FlagOf(uint32_t table, const be<int32_t>* flags, int32_t count, int32_t i) {
  if (!CurrentCourse(table) || i < 0 || i >= count) return 0;
  return flags[i] != 0 ? 1 : 0;
}

}  // namespace

bool CheckSectionData(uint32_t block, uint32_t size) {
  if (block == 0 || size < kSectionBlockMinimum) return false;
  for (int32_t c = 0; c < kSectionCourses; ++c) {
    const uint32_t entry = CourseEntry(block, c);
    const uint64_t first = Load<uint32_t>(entry + kEntryRecordOffset);
    const uint64_t count = Load<uint16_t>(entry + kEntryRecordCount);
    if (count != 0 && first + count * kSectionRecordSize > size) return false;
  }
  return true;
}

void AttachSectionData(uint32_t table, uint32_t block) {
  Table(table)->block = block;
  ResetCourseSections(table);
}

void ClearCourseSectionFields(uint32_t table) {
  std::memset(GuestToHost(table + uint32_t(offsetof(CourseSectionTable, settings))), 0,
              sizeof(CourseSectionTable) - offsetof(CourseSectionTable, settings));
}

void ResetCourseSections(uint32_t table) {
  Table(table)->course = -1;
  ClearCourseSectionFields(table);
}

void SelectSectionCourse(uint32_t table, uint32_t course_record) {
  ResetCourseSections(table);
  const uint32_t block = Table(table)->block;
  const uint32_t name = Load<uint32_t>(course_record);
  if (block == 0 || name == 0) return;
  const std::string course = rex::ReadGuestString(name, kEntryNameBytes);
  for (int32_t c = 0; c < kSectionCourses; ++c) {
    if (rex::ReadGuestString(CourseEntry(block, c), kEntryNameBytes) != course) continue;
    CourseSectionTable& t = *Table(table);
    t.course = c;
    t.settings[0] = Load<int32_t>(course_record + kCourseSettingA);
    t.settings[1] = Load<int32_t>(course_record + kCourseSettingB);
    for (uint32_t i = 0; i < 4; ++i) {
      t.flagsA[i] = Load<uint8_t>(course_record + kCourseFlagBytesA + i);
      t.flagsB[i] = Load<uint8_t>(course_record + kCourseFlagBytesB + i);
      t.words68[i] = Load<int32_t>(course_record + kCourseWords68 + 4 * i);
      t.words84[i] = Load<int32_t>(course_record + kCourseWords84 + 4 * i);
    }
    for (uint32_t i = 0; i < 2; ++i) {
      t.flagsC[i] = Load<uint8_t>(course_record + kCourseFlagBytesC + i);
      t.flagsD[i] = Load<uint8_t>(course_record + kCourseFlagBytesD + i);
    }
    t.setting64 = Load<int32_t>(course_record + kCourseSetting64);
    return;
  }
}

uint32_t GetCourseSectionRecord(uint32_t table, int32_t course, int32_t section) {
  const uint32_t block = Table(table)->block;
  if (block == 0 || uint32_t(course) >= uint32_t(kSectionCourses) || section < 0) return 0;
  const uint32_t entry = CourseEntry(block, course);
  if (section >= int32_t(Load<uint16_t>(entry + kEntryRecordCount))) return 0;
  return block + Load<uint32_t>(entry + kEntryRecordOffset) + uint32_t(section) * kSectionRecordSize;
}

int32_t GetCourseSectionCount(uint32_t table) {
  const uint32_t block = Table(table)->block;
  const int32_t course = Table(table)->course;
  if (block == 0 || uint32_t(course) >= uint32_t(kSectionCourses)) return 0;
  return Load<uint16_t>(CourseEntry(block, course) + kEntryRecordCount);
}

int32_t GetCourseSectionStart(uint32_t table, int32_t section) {
  const uint32_t record = GetCourseSectionRecord(table, Table(table)->course, section);
  return record != 0 ? Load<int32_t>(record) : -1;
}

int32_t GetCourseSectionEnd(uint32_t table, int32_t section) {
  const uint32_t record = GetCourseSectionRecord(table, Table(table)->course, section);
  return record != 0 ? Load<int32_t>(record + 4) : -1;
}

int32_t GetCourseSectionValueA(uint32_t table, int32_t course, int32_t section, int32_t level) {
  const uint32_t group = LevelGroup(table, course, section, level);
  return group != 0 ? Load<int32_t>(group) : -1;
}

int32_t GetCourseSectionValueAOfCurrent(uint32_t table, int32_t section, int32_t level) {
  return GetCourseSectionValueA(table, Table(table)->course, section, level);
}

int32_t GetCourseSectionValueB(uint32_t table, int32_t section, int32_t level) {
  const uint32_t group = LevelGroup(table, Table(table)->course, section, level);
  return group != 0 ? Load<int32_t>(group + 4) : -1;
}

int32_t GetCourseSectionSettingA(uint32_t table) { return CurrentCourse(table) ? int32_t(Table(table)->settings[0]) : -1; }
int32_t GetCourseSectionSettingB(uint32_t table) { return CurrentCourse(table) ? int32_t(Table(table)->settings[1]) : -1; }
int32_t HasCourseFlagA(uint32_t table, int32_t i) { return FlagOf(table, Table(table)->flagsA, 4, i); }
int32_t HasCourseFlagB(uint32_t table, int32_t i) { return FlagOf(table, Table(table)->flagsB, 4, i); }
int32_t HasCourseFlagC(uint32_t table, int32_t i) { return FlagOf(table, Table(table)->flagsC, 2, i); }
int32_t HasCourseFlagD(uint32_t table, int32_t i) { return FlagOf(table, Table(table)->flagsD, 2, i); }

// ---- Voice system ----------------------------------------------------------------

void StartVoiceSystem(uint32_t system, uint32_t phrase_data, uint32_t phrase_size, uint32_t section_data,
                      uint32_t section_size) {
  VoiceSystem& s = *System(system);
  s.announcementRequested = 0;
  s.hold = 0;
  s.cleared2 = 0;
  s.framesSinceClip = 0;
  auto* log = rex::GetLogger("core");
  if (!CheckPhraseData(phrase_data, phrase_size)) {
    if (log) log->warn("[voice] the phrase data ({} bytes) was refused: the race voice is silent", phrase_size);
    phrase_data = 0;
  }
  if (!CheckSectionData(section_data, section_size)) {
    if (log) log->warn("[voice] the course section data ({} bytes) was refused: no pace comments", section_size);
    section_data = 0;
  }
  const uint32_t director = console::OperatorNew(sizeof(VoiceDirector));
  s.director = director != 0 ? ConstructVoiceDirector(director) : 0;
  if (s.director != 0) InitVoiceDirector(s.director, phrase_data);
  const uint32_t sections = console::OperatorNew(sizeof(CourseSectionTable));
  s.sections = sections;
  if (sections != 0) AttachSectionData(sections, section_data);
  int32_t courses = 0;
  for (int32_t c = 0; section_data != 0 && c < kSectionCourses; ++c) {
    if (Load<uint8_t>(section_data + kSectionCourseEntries + uint32_t(c) * kSectionCourseEntrySize) != 0) ++courses;
  }
  if (log) log->info("[voice] {} phrases, {} courses", phrase_data != 0 ? CountPhraseRecords(phrase_data) : 0, courses);
}

void StopVoiceSystem(uint32_t system) {
  VoiceSystem& s = *System(system);
  if (s.director != 0) {
    DestroyVoiceDirector(s.director);
    console::OperatorDelete(s.director);
  }
  if (s.sections != 0) console::OperatorDelete(s.sections);
  s.director = 0;
  s.sections = 0;
  s.announcementRequested = 0;
  s.hold = 0;
  s.cleared2 = 0;
}

int32_t PostVoiceEvent(uint32_t system, int32_t event) {
  VoiceSystem& s = *System(system);
  const int32_t setting = GetVoiceSetSetting(SoundFacade(), 0);
  const int32_t voice_set = setting == 1 || setting == 2 ? setting : 0;
  const int32_t e = int16_t(event);
  if (e == kEventFirstSet && voice_set == 2) return -1;
  if (e == kEventOtherSets && voice_set != 2) return -1;
  if (uint32_t(e) < kHeldEventsBelow && s.hold == 1) {
    s.hold = 0;
    return -1;
  }
  if ((e >= 115 && e <= 132) || e == 142) s.announcementRequested = 1;
  if (s.director == 0) return -1;
  return PostVoicePhrase(s.director, voice_set, e, 0, -1) < 0 ? -1 : 0;
}

void UpdateVoiceSystem(uint32_t system) {
  if (const uint32_t director = System(system)->director; director != 0) UpdateVoiceDirector(director);
}

void ResetVoiceSystem(uint32_t system) {
  VoiceSystem& s = *System(system);
  if (s.director != 0) ResetVoiceDirector(s.director);
  if (s.sections != 0) ResetCourseSections(s.sections);
  s.announcementRequested = 0;
  s.hold = 0;
}

void StopRaceVoice(uint32_t system) {
  if (const uint32_t director = System(system)->director; director != 0) StopDirectorChannel(director);
}

void HoldVoice(uint32_t system) {
  System(system)->hold = 1;
  StopRaceVoice(system);
  const uint32_t director = System(system)->director;
  if (director != 0 && GuestRef<VoiceDirector>(director)->queue != 0) {
    ClearVoiceQueue(GuestRef<VoiceDirector>(director)->queue);
  }
}

int32_t IsAnnouncementDone(uint32_t system) {
  const VoiceSystem& s = *System(system);
  if (s.announcementRequested == 0) return 0;
  return s.director != 0 ? IsVoiceDirectorIdle(s.director) : 1;
}

// ---- Director --------------------------------------------------------------------

uint32_t ConstructVoiceDirector(uint32_t director) {
  std::memset(GuestToHost(director), 0, sizeof(VoiceDirector));
  VoiceDirector& d = *GuestRef<VoiceDirector>(director);
  d.phraseId = -1;
  const uint32_t table = console::OperatorNew(sizeof(PhraseTable));
  if (table != 0) {
    std::memset(GuestToHost(table), 0, sizeof(PhraseTable));
    ConstructPhraseTable(table);
  }
  d.phrases = table;
  const uint32_t queue = console::OperatorNew(sizeof(VoiceQueue));
  if (queue != 0) ConstructVoiceQueue(queue);
  d.queue = queue;
  return director;
}

int32_t InitVoiceDirector(uint32_t director, uint32_t phrase_data) {
  VoiceDirector& d = *GuestRef<VoiceDirector>(director);
  if (d.phrases == 0) return -1;
  AttachPhraseData(d.phrases, phrase_data);
  if (phrase_data == 0) return -1;
  // One word per phrase identifier: the step it was last spoken at and its
  // plays in this race.
  const uint32_t ids = uint32_t(GetPhraseIdCount(d.phrases));
  for (be<uint32_t>* array : {&d.lastSpoken, &d.playCounts}) {
    const uint32_t words = ids != 0 ? console::OperatorNew(4 * ids) : 0;
    if (words != 0) std::memset(GuestToHost(words), 0, 4 * ids);
    *array = words;
  }
  const int16_t capacity = int16_t(GetHistoryCapacityFromData(d.phrases));
  if (capacity >= 0) SetHistoryCapacity(d.phrases, capacity);
  const int16_t queue_capacity = int16_t(GetQueueCapacityFromData(d.phrases));
  if (queue_capacity >= 0 && d.queue != 0) SetVoiceQueueCapacity(d.queue, queue_capacity);
  ResetVoiceDirector(director);
  return 0;
}

void DestroyVoiceDirector(uint32_t director) {
  VoiceDirector& d = *GuestRef<VoiceDirector>(director);
  for (be<uint32_t>* array : {&d.lastSpoken, &d.playCounts}) {
    if (*array != 0) console::OperatorDelete(*array);
    *array = 0;
  }
  if (d.phrases != 0) {
    ReleasePhraseResolver(d.phrases);
    console::OperatorDelete(d.phrases);
  }
  d.phrases = 0;
  if (d.queue != 0) console::OperatorDelete(d.queue);
  d.queue = 0;
}

void ResetVoiceDirector(uint32_t director) {
  VoiceDirector& d = *GuestRef<VoiceDirector>(director);
  d.paused = 0;
  d.stepCounter = 0;
  d.phraseId = -1;
  if (d.phrases != 0) ResetPhraseHistory(d.phrases);
  if (d.queue != 0) ClearVoiceQueue(d.queue);
  // Plays are counted per race.
  const int32_t ids = d.phrases != 0 ? GetPhraseIdCount(d.phrases) : 0;
  for (uint32_t array : {uint32_t(d.lastSpoken), uint32_t(d.playCounts)}) {
    if (array != 0 && ids > 0) std::memset(GuestToHost(array), 0, 4 * uint32_t(ids));
  }
}

void UpdateVoiceDirector(uint32_t director) {
  VoiceDirector& d = *GuestRef<VoiceDirector>(director);
  if (d.queue != 0) StepVoiceQueue(d.queue, d.paused);
  if (d.paused != 0) return;
  // No channel speaks the chain yet: the current item is released unspoken.
  if (d.queue != 0 && GetCurrentVoiceItem(d.queue) != 0) ReleaseCurrentVoiceItem(d.queue);
  d.stepCounter = d.stepCounter + 1;
}

int32_t PostVoicePhrase(uint32_t director, int32_t voice_set, int32_t event, uint32_t parameters, int32_t extra) {
  (void)director;
  (void)parameters;
  (void)extra;
  g_phrase_note.Log("Race voice", "event {} (voice set {}): the director's choice is not built: nothing is spoken",
                    event, voice_set);
  return -1;
}

int32_t IsVoiceDirectorIdle(uint32_t director) {
  // The channel (not built) is always idle.
  const uint32_t queue = GuestRef<VoiceDirector>(director)->queue;
  if (queue == 0) return 1;
  return GuestRef<VoiceQueue>(queue)->linked == 0 && HasStagedPhrases(queue) == 0 ? 1 : 0;
}

void StopDirectorChannel(uint32_t director) { (void)director; }

void RegisterVoiceSystemRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kPostVoiceEventAddress, &rex::GuestAdapter<&PostVoiceEvent>);
}

}  // namespace game
