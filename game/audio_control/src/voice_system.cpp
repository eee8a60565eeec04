/*
 * Runs the race voice, from a posted event to a phrase chain on a stream channel. An event goes to
 * the director, which picks a matching phrase by weighted draw, follows its follow-up phrases into
 * a chain and stages that in the voice queue. Each update steps the queue, hands the current chain
 * to the one voice channel and notes when a phrase stopped. A separate table finds the race's
 * course in the section data and answers queries about its sections. The system owns both director
 * and table, and its entry points cope with either being 0.
 */
#include "game/audio_control/voice_system.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/phrase_table.h"
#include "game/audio_control/voice_channel.h"
#include "game/audio_control/voice_queue.h"
#include "game/audio_control/voice_lines.h"
#include "game/audio_control/sound_facade.h"
#include "game/race_modes/race_state.h"
#include "game/support/stack_frame.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

#include <spdlog/logger.h>

namespace game {

namespace {

GuestRef<CourseSectionTable> Table(uint32_t table) { return GuestRef<CourseSectionTable>(table); }
GuestRef<VoiceSystem> System(uint32_t system) { return GuestRef<VoiceSystem>(system); }

// Course entry words: the first section record's offset and the count.
constexpr uint32_t kEntryRecordOffset = 16;
// The count is read as 16 bits, the offset before it as 32 bits.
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
// The race kind that sets the system's race kind byte.
constexpr int32_t kRaceKindFlagKind = 2;

uint32_t CourseEntry(uint32_t block, int32_t course) {
  return block + kSectionCourseEntries + uint32_t(course) * kSectionCourseEntrySize;
}

// The race's course name against an entry's name, terminators included; an
// entry name that fills its 16 bytes ends there.
bool SameCourseName(uint32_t name, uint32_t entry) {
  // The end of both names is found when equal bytes are 0. If 16 bytes match without a terminator,
  // the race's name must end at byte 16, otherwise a longer name would match on its first 16
  // characters.
  for (uint32_t i = 0; i < kEntryNameBytes; ++i) {
    const uint8_t a = Load<uint8_t>(name + i);
    if (a != Load<uint8_t>(entry + i)) return false;
    if (a == 0) return true;
  }
  return Load<uint8_t>(name + kEntryNameBytes) == 0;
}

// One unsigned comparison covers both ends: the value -1 for no course becomes 0xFFFFFFFF and
// fails.
bool CurrentCourse(uint32_t table) { return uint32_t(int32_t(Table(table)->course)) < uint32_t(kSectionCourses); }

// Level 3, for example, lies 48 bytes into the record, with value A at 48 and value B at 52.
// Address 0 stands for a bad level, course or section, and the getters turn it into -1.
uint32_t LevelGroup(uint32_t table, int32_t course, int32_t section, int32_t level) {
  if (level < kFirstLevel || level > kLastLevel) return 0;
  const uint32_t record = GetCourseSectionRecord(table, course, section);
  return record != 0 ? record + uint32_t(level) * kLevelGroupSize : 0;
}

// Gives 0 or 1 whatever non-zero value is stored. Without a selected course, or with an index out
// of range, the answer is 0.
int32_t FlagOf(uint32_t table, const be<int32_t>* flags, int32_t count, int32_t i) {
  if (!CurrentCourse(table) || i < 0 || i >= count) return 0;
  return flags[i] != 0 ? 1 : 0;
}

}  // namespace

// Later lookups add record offsets to the block address without comparing them with its size, so
// the block has to pass this check before it is attached.
bool CheckSectionData(uint32_t block, uint32_t size) {
  if (block == 0 || size < kSectionBlockMinimum) return false;
  for (int32_t c = 0; c < kSectionCourses; ++c) {
    const uint32_t entry = CourseEntry(block, c);
    const uint64_t first = Load<uint32_t>(entry + kEntryRecordOffset);
    const uint64_t count = Load<uint16_t>(entry + kEntryRecordCount);
    // The sum is formed in 64 bits because an offset near the 32-bit limit plus the records' size
    // would wrap to a small number and pass. A course without records passes whatever its offset
    // says.
    if (count != 0 && first + count * kSectionRecordSize > size) return false;
  }
  return true;
}

void AttachSectionData(uint32_t table, uint32_t block) {
  Table(table)->block = block;
  ResetCourseSections(table);
}

// Clears from the settings to the end of the structure. The block address has to be declared
// before the settings, because SelectSectionCourse reads it after this reset.
void ClearCourseSectionFields(uint32_t table) {
  std::memset(GuestToHost(table + uint32_t(offsetof(CourseSectionTable, settings))), 0,
              sizeof(CourseSectionTable) - offsetof(CourseSectionTable, settings));
}

void ResetCourseSections(uint32_t table) {
  Table(table)->course = -1;
  ClearCourseSectionFields(table);
}

// The reset comes first, so a course that is not found leaves no values of an earlier one: the
// course stays -1 and the getters give their defaults. The first matching entry wins. The first
// word of the course record is the address of the name.
int32_t SelectSectionCourse(uint32_t table, uint32_t course_record) {
  ResetCourseSections(table);
  const uint32_t block = Table(table)->block;
  const uint32_t name = Load<uint32_t>(course_record);
  if (block == 0 || name == 0) return -1;
  for (int32_t c = 0; c < kSectionCourses; ++c) {
    if (!SameCourseName(name, CourseEntry(block, c))) continue;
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
    return 0;
  }
  return -1;
}

int32_t LoadRaceCourseInfo(uint32_t table) {
  const uint32_t state = CurrentRaceState();
  if (Table(table)->block == 0 || state == 0) {
    ResetCourseSections(table);
    return -1;
  }
  // The settings inside the race state serve as the course record, so the name and the copied
  // fields are read from there.
  return SelectSectionCourse(table, state + uint32_t(offsetof(RaceState, settings)));
}

// The stored offset counts from the start of the block, not from the entry. Section numbers run
// from 0 to the course's count minus 1; anything else gives 0.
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

// The first two words of a section record are its start and end; -1 means that there is no such
// section.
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

int32_t GetCourseSectionValueBOfCourse(uint32_t table, int32_t course, int32_t section, int32_t level) {
  const uint32_t group = LevelGroup(table, course, section, level);
  return group != 0 ? Load<int32_t>(group + 4) : -1;
}

int32_t GetCourseSectionValueB(uint32_t table, int32_t section, int32_t level) {
  return GetCourseSectionValueBOfCourse(table, Table(table)->course, section, level);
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
  s.raceKindFlag = 0;
  s.framesSinceClip = 0;
  auto* log = rex::GetLogger("core");
  if (!CheckPhraseData(phrase_data, phrase_size)) {
    if (log) log->warn("[voice] the phrase data ({} bytes) was refused: the race voice is silent", phrase_size);
    // Refused data is replaced by 0 and the start goes on: the director then exists without
    // phrases, and choosing a phrase finds none.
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
  // Attaching also sets the course to -1 and clears the fields, which fresh heap memory needs
  // before the first query.
  if (sections != 0) AttachSectionData(sections, section_data);
  int32_t courses = 0;
  for (int32_t c = 0; section_data != 0 && c < kSectionCourses; ++c) {
    // An entry counts as a course when its name is not empty. The total is used for the log alone.
    if (Load<uint8_t>(section_data + kSectionCourseEntries + uint32_t(c) * kSectionCourseEntrySize) != 0) ++courses;
  }
  if (log) log->info("[voice] {} phrases, {} courses", phrase_data != 0 ? CountPhraseRecords(phrase_data) : 0, courses);
}

void StopVoiceSystem(uint32_t system) {
  VoiceSystem& s = *System(system);
  if (s.director != 0) {
    // The director releases its parts first, then its own memory is freed. For the sections just
    // the table is freed, not the data block it refers to.
    DestroyVoiceDirector(s.director);
    console::OperatorDelete(s.director);
  }
  if (s.sections != 0) console::OperatorDelete(s.sections);
  s.director = 0;
  s.sections = 0;
  s.announcementRequested = 0;
  s.hold = 0;
  s.raceKindFlag = 0;
}

// Returns 0 when a phrase was chosen and -1 otherwise. The chosen phrase may still fail to reach
// the queue, since PostVoicePhrase reports the choice and not the queueing.
int32_t PostVoiceEvent(uint32_t system, int32_t event) {
  VoiceSystem& s = *System(system);
  const int32_t setting = GetVoiceSetSetting(SoundFacade(), 0);
  // Settings other than 1 and 2 fall back to voice set 0.
  const int32_t voice_set = setting == 1 || setting == 2 ? setting : 0;
  const int32_t e = int16_t(event);
  // The two events exclude each other by voice set: 55 is dropped for set 2, 56 for sets 0 and 1.
  if (e == kEventFirstSet && voice_set == 2) return -1;
  if (e == kEventOtherSets && voice_set != 2) return -1;
  // A hold swallows one event from 0 to 19 and is then over. Higher events pass and leave the hold
  // in place; a negative event becomes large when unsigned and passes too.
  if (uint32_t(e) < kHeldEventsBelow && s.hold == 1) {
    s.hold = 0;
    return -1;
  }
  // Set before the phrase is chosen, so IsAnnouncementDone can report completion even if no phrase
  // was found for the announcement.
  if ((e >= 115 && e <= 132) || e == 142) s.announcementRequested = 1;
  if (s.director == 0) return -1;
  return PostVoicePhrase(s.director, voice_set, e, 0, -1) < 0 ? -1 : 0;
}

void UpdateVoiceSystem(uint32_t system) {
  if (const uint32_t director = System(system)->director; director != 0) UpdateVoiceDirector(director);
}

// The race kind flag is kept here; StartRaceCommentary sets it anew when a race state exists.
void ResetVoiceSystem(uint32_t system) {
  VoiceSystem& s = *System(system);
  if (s.director != 0) ResetVoiceDirector(s.director);
  if (s.sections != 0) ResetCourseSections(s.sections);
  s.announcementRequested = 0;
  s.hold = 0;
}

void StartRaceCommentary(uint32_t system) {
  VoiceSystem& s = *System(system);
  if (s.director != 0) ResetVoiceDirector(s.director);
  const uint32_t state = CurrentRaceState();
  if (s.sections != 0) {
    // The course must be loaded before the log line below, which reads the section count of the
    // selected course.
    LoadRaceCourseInfo(s.sections);
    const uint32_t name = state != 0 ? Load<uint32_t>(state + uint32_t(offsetof(RaceState, settings))) : 0u;
    if (auto* log = rex::GetLogger("core"); log != nullptr && state != 0) {
      log->info("[voice] course {}: {} sections", name != 0 ? rex::ReadGuestString(name, kEntryNameBytes) : "",
                GetCourseSectionCount(s.sections));
    }
  }
  RestoreRandomSeed();
  s.announcementRequested = 0;
  s.hold = 0;
  if (state != 0) s.raceKindFlag = RaceStateAt(state).header.raceKind == kRaceKindFlagKind ? 1 : 0;
}

void StopRaceVoice(uint32_t system) {
  if (const uint32_t director = System(system)->director; director != 0) StopDirectorChannel(director);
}

// Silences what is playing and empties the queue, staged chain included, so nothing waiting starts
// afterwards. The hold itself then affects the next low-numbered event in PostVoiceEvent.
void HoldVoice(uint32_t system) {
  System(system)->hold = 1;
  StopRaceVoice(system);
  const uint32_t director = System(system)->director;
  if (director != 0 && GuestRef<VoiceDirector>(director)->queue != 0) {
    ClearVoiceQueue(GuestRef<VoiceDirector>(director)->queue);
  }
}

// Gives 0 as long as no announcement was requested, so 0 means either none or not finished. The
// request stays set after completion; the resets and StopVoiceSystem clear it. Without a director
// a requested announcement counts as done.
int32_t IsAnnouncementDone(uint32_t system) {
  const VoiceSystem& s = *System(system);
  if (s.announcementRequested == 0) return 0;
  return s.director != 0 ? IsVoiceDirectorIdle(s.director) : 1;
}

// ---- Director --------------------------------------------------------------------

namespace {

// The director's stream channel by director index (read-only data): the
// voice's stream file 1 plays on channel 1.
constexpr int32_t kVoiceDirectorChannels[] = {1};
// An index outside the list, negative ones included, gives -1.
int32_t DirectorChannel(int32_t index) {
  return uint32_t(index) < std::size(kVoiceDirectorChannels) ? kVoiceDirectorChannels[index] : -1;
}

// The choice's refusals: no phrase qualifies; the draw chose none.
constexpr int32_t kNoPhraseQualifies = int32_t(0x80000002u);
// Both refusals are negative, so callers need just a sign test to tell them from a phrase index.
constexpr int32_t kNoPhraseDrawn = int32_t(0x80000003u);
constexpr int32_t kMostCandidates = 256;
// The choice draws against weights in percent.
constexpr uint32_t kWeightScale = 100;
// One director step is 16 ms; the minimum interval counts 100 ms units.
constexpr uint32_t kStepMs = 16;
constexpr uint32_t kIntervalUnitMs = 100;
constexpr uint8_t kVoiceEventInterrupts = 1;

GuestRef<VoiceDirector> Director(uint32_t director) { return GuestRef<VoiceDirector>(director); }

// The per-phrase word of an identifier, or 0 for an identifier past the
// data's count (the records come from the game files).
uint32_t PhraseWord(const VoiceDirector& d, uint32_t array, int32_t id) {
  if (array == 0 || d.phrases == 0 || id < 0 || id >= GetPhraseIdCount(d.phrases)) return 0;
  return array + 4 * uint32_t(id);
}

void ClearPhraseArrays(const VoiceDirector& d) {
  // The arrays were sized by this same count when the director was initialised, so the phrase data
  // must not be exchanged without new arrays.
  const int32_t ids = d.phrases != 0 ? GetPhraseIdCount(d.phrases) : 0;
  for (uint32_t array : {uint32_t(d.lastSpoken), uint32_t(d.playCounts)}) {
    if (array != 0 && ids > 0) std::memset(GuestToHost(array), 0, 4 * uint32_t(ids));
  }
}

void LogChain(uint32_t item, int32_t count) {
  const uint32_t first = GuestRef<VoiceQueueItem>(item)->entries[0].record;
  if (auto* log = rex::GetLogger("core"); log != nullptr && first != 0) {
    log->info("[voice] speaking event {} (chain length {})", int32_t(GuestRef<PhraseRecord>(first)->event), count);
  }
}

// Hands the queue's current chain to the channel when it is free for the
// chain's stream channel; a chain that interrupts takes an interruptible
// channel on that stream channel and asks a chain that will use it to stop.
void TakeCurrentChain(uint32_t director) {
  VoiceDirector& d = *Director(director);
  const uint32_t item = GetCurrentVoiceItem(d.queue);
  if (item == 0 || d.channel == 0) return;
  const VoiceQueueEntry& first = GuestRef<VoiceQueueItem>(item)->entries[0];
  const int32_t bank = first.record != 0 ? int32_t(GuestRef<PhraseRecord>(first.record)->bank) : -1;
  const int32_t ch = GetStreamFileChannel(d.index, bank);
  // A stream channel below the director's own cannot be served, so the chain is discarded. Leaving
  // it linked would let it be selected again in later steps.
  if (ch < DirectorChannel(d.index)) {
    ReleaseCurrentVoiceItem(d.queue);
    return;
  }
  // The director has one channel, so the target is 0 when it can be used and -1 when not.
  int32_t target = FindFreeVoiceChannel(director, ch);
  const uint8_t flags = first.eventRow != 0 ? Load<uint8_t>(first.eventRow + 1) : uint8_t(0);
  if ((flags & kVoiceEventInterrupts) != 0) {
    const VoiceChannel& c = *GuestRef<VoiceChannel>(d.channel);
    // Stopping an interruptible channel frees it at once for the new chain, hence target 0 without
    // a second search.
    if (c.channelInUse == ch && IsInterruptible(d.channel) == 1) {
      StopVoiceChannel(d.channel);
      target = 0;
    }
    // Here the channel is merely asked to stop and the target does not change.
    if (FindChannelUsing(director, ch) >= 0) RequestVoiceChannelStop(d.channel);
  }
  // The chain stays linked in the queue and can be selected again in a later step, until its
  // lifetime runs out.
  if (target < 0) return;
  const int32_t count = GetCurrentItemEntryCount(d.queue);
  LoadVoiceChannel(d.channel, item, count, ch);
  LogChain(item, count);
  // Plays are counted and phrases remembered for the whole chain at the moment of handover, not
  // when each phrase is heard.
  for (int32_t j = 0; j < count && j < kVoiceChainEntries; ++j) {
    const uint32_t record = GuestRef<VoiceQueueItem>(item)->entries[j].record;
    if (record == 0) continue;
    if (const uint32_t plays = PhraseWord(d, d.playCounts, GuestRef<PhraseRecord>(record)->phraseId); plays != 0) {
      Store<int32_t>(plays, Load<int32_t>(plays) + 1);
    }
    RememberPhrase(d.phrases, record);
  }
  // Released last, because the loop above still reads the item's entries and a free item may be
  // overwritten by the next commit.
  ReleaseCurrentVoiceItem(d.queue);
}

}  // namespace

// Zeroing comes first so that the index passed to the channel is 0. Each part may end up 0 when
// its allocation fails, which is why the other director routines test the parts before use. The
// phrase identifier -1 means that nothing is being spoken.
uint32_t ConstructVoiceDirector(uint32_t director) {
  std::memset(GuestToHost(director), 0, sizeof(VoiceDirector));
  VoiceDirector& d = *Director(director);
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
  const uint32_t channel = console::OperatorNew(sizeof(VoiceChannel));
  if (channel != 0) ConstructVoiceChannel(channel, d.index);
  d.channel = channel;
  return director;
}

// The phrase data has to be attached before anything else, because the array sizes and both
// capacities are read from it. Without data it returns -1 and leaves the arrays at 0, which
// PhraseWord treats as no word. A negative capacity in the data keeps the one already set.
int32_t InitVoiceDirector(uint32_t director, uint32_t phrase_data) {
  VoiceDirector& d = *Director(director);
  if (d.phrases == 0) return -1;
  AttachPhraseData(d.phrases, phrase_data);
  if (phrase_data == 0) return -1;
  // One word per phrase identifier: the step it was last spoken at and its
  // plays in this race.
  const uint32_t ids = uint32_t(GetPhraseIdCount(d.phrases));
  for (be<uint32_t>* array : {&d.lastSpoken, &d.playCounts}) {
    const uint32_t words = ids != 0 ? console::OperatorNew(4 * ids) : 0;
    // Zero means not spoken yet and no plays, the state a race starts from.
    if (words != 0) std::memset(GuestToHost(words), 0, 4 * ids);
    *array = words;
  }
  if (d.channel != 0) InitVoiceChannel(d.channel, DirectorChannel(d.index), -1);
  const int16_t capacity = int16_t(GetHistoryCapacityFromData(d.phrases));
  if (capacity >= 0) SetHistoryCapacity(d.phrases, capacity);
  const int16_t queue_capacity = int16_t(GetQueueCapacityFromData(d.phrases));
  if (queue_capacity >= 0 && d.queue != 0) SetVoiceQueueCapacity(d.queue, queue_capacity);
  ResetVoiceDirector(director);
  return 0;
}

// Frees what the director owns but not the director itself, which its caller deletes. The phrase
// table and the channel give up their own resources before their memory goes, and each address is
// set to 0 afterwards.
void DestroyVoiceDirector(uint32_t director) {
  VoiceDirector& d = *Director(director);
  for (be<uint32_t>* array : {&d.lastSpoken, &d.playCounts}) {
    if (*array != 0) console::OperatorDelete(*array);
    *array = 0;
  }
  if (d.phrases != 0) {
    ReleasePhraseResolver(d.phrases);
    console::OperatorDelete(d.phrases);
  }
  d.phrases = 0;
  if (d.channel != 0) {
    ReleaseVoiceChannelSlots(d.channel);
    console::OperatorDelete(d.channel);
  }
  d.channel = 0;
  if (d.queue != 0) console::OperatorDelete(d.queue);
  d.queue = 0;
}

void ResetVoiceDirector(uint32_t director) {
  VoiceDirector& d = *Director(director);
  d.paused = 0;
  if (d.phrases == 0) return;
  ResetPhraseHistory(d.phrases);
  // Without phrase data the reset ends here, before the counter, the queue and the channel are
  // touched.
  if (GuestRef<PhraseTable>(d.phrases)->data == 0) return;
  // The counter and the spoken steps have to restart together. If an old step of 5000 stayed while
  // the counter began at 0, that phrase would be refused until the counter passed 5000.
  d.stepCounter = 0;
  d.phraseId = -1;
  // Plays and intervals are counted per race.
  ClearPhraseArrays(d);
  if (d.queue != 0) ClearVoiceQueue(d.queue);
  if (d.channel != 0) StopVoiceChannel(d.channel);
}

// The queue step comes first because it selects the chain that the channel takes in the same
// update. During a pause the queue still commits and sorts, but nothing is handed over, the
// channel is not updated and the step counter stands still, so the minimum intervals do not run
// either.
int32_t UpdateVoiceDirector(uint32_t director) {
  VoiceDirector& d = *Director(director);
  if (d.queue != 0) StepVoiceQueue(d.queue, d.paused);
  if (d.paused != 0) return -1;
  if (d.queue != 0) TakeCurrentChain(director);
  if (d.channel != 0) {
    UpdateVoiceChannel(d.channel);
    // The step at which a phrase stopped being the one spoken.
    const int32_t id = GetVoicePhraseId(d.channel);
    if (id != d.phraseId) {
      // The step is stored for the phrase that ended, not for the one that begins, so its interval
      // counts from the end of speech. With -1 as the old identifier there is no word and nothing
      // is stored.
      if (const uint32_t last = PhraseWord(d, d.lastSpoken, d.phraseId); last != 0) Store<int32_t>(last, d.stepCounter);
      d.phraseId = id;
    }
  }
  d.stepCounter = d.stepCounter + 1;
  return 0;
}

// Works on its own copy of the six parameter bytes, filled with 0xFF when the caller gives none.
// The same copy is used for the first choice and for follow-up events. The result is the chosen
// index or a refusal, even when the chain could not be queued.
int32_t PostVoicePhrase(uint32_t director, int32_t voice_set, int32_t event, uint32_t parameters, int32_t extra) {
  GuestStackFrame frame;
  const uint32_t posted = frame.Allocate(8);
  for (uint32_t i = 0; i < 6; ++i) {
    Store<uint8_t>(posted + i, parameters != 0 ? Load<uint8_t>(parameters + i) : uint8_t(0xFF));
  }
  const int32_t index = ChooseVoicePhrase(director, voice_set, event, posted);
  if (index >= 0) QueueVoiceChain(director, voice_set, index, posted, extra);
  return index;
}

// Collects the phrases of the event that pass the interval, play limit, parameter and history
// tests, then draws one by weight. The result is an index within the voice set or one of the two
// negative refusals.
int32_t ChooseVoicePhrase(uint32_t director, int32_t voice_set, int32_t event, uint32_t parameters) {
  const VoiceDirector& d = *Director(director);
  if (d.phrases == 0) return kNoPhraseQualifies;
  const int32_t n = GetPhraseCount(d.phrases, voice_set);
  if (n <= 0) return kNoPhraseQualifies;
  struct Candidate {
    int32_t index;
    int32_t weight;
  };
  std::vector<Candidate> candidates;
  // Qualifying phrases beyond the 256th are not considered.
  for (int32_t k = 0; k < n && int32_t(candidates.size()) < kMostCandidates; ++k) {
    const uint32_t record = GetPhraseRecord(d.phrases, voice_set, k);
    const PhraseRecord& r = *GuestRef<PhraseRecord>(record);
    if (r.event != int16_t(event)) continue;
    if (IsPhraseIntervalOver(director, r.phraseId, r.minInterval) != 1) continue;
    if (r.maxPlays != 0) {
      const uint32_t plays = PhraseWord(d, d.playCounts, r.phraseId);
      // A phrase with a play limit but no counter word is left out, since its plays could not be
      // counted. A limit of 0 means no limit.
      if (plays == 0 || Load<int32_t>(plays) >= int32_t(r.maxPlays)) continue;
    }
    if (MatchPhraseParameters(record, parameters) != 1) continue;
    // Phrases without this flag may repeat even while an equal one is still waiting in the queue.
    if (r.historyFlag != 0 &&
        (IsPhraseInHistory(d.phrases, record) != 0 || IsPhraseQueued(director, record) != 0)) {
      continue;
    }
    candidates.push_back({k, int32_t(r.weight)});
  }
  if (candidates.empty()) return kNoPhraseQualifies;
  int32_t sum = 0;
  for (const Candidate& c : candidates) sum += c.weight;
  if (sum == 0) return kNoPhraseDrawn;
  if (sum < 0) {
    // Negative weights: every candidate alike.
    return candidates[uint32_t(GetRandom()) % uint32_t(candidates.size())].index;
  }
  // The draw runs from 0 to 99 whatever the weights add up to, so a sum below 100 leaves a chance
  // of silence. With weights 30 and 50, draws 0 to 29 give the first phrase, 30 to 79 the second
  // and 80 to 99 none. Above a sum of 100, later candidates lose their share: of 80 and 40, the
  // second is left with 20.
  const int32_t draw = int32_t(uint32_t(GetRandom()) % kWeightScale);
  int32_t running = 0;
  for (const Candidate& c : candidates) {
    if (c.weight <= 0) continue;
    running += c.weight;
    if (running > draw) return c.index;
  }
  return kNoPhraseDrawn;
}

int32_t QueueVoiceChain(uint32_t director, int32_t voice_set, int32_t index, uint32_t parameters, int32_t extra) {
  const VoiceDirector& d = *Director(director);
  if (d.phrases == 0 || d.queue == 0) return -1;
  // A channel that does not accept new phrases refuses the chain before anything is staged.
  if (d.channel != 0 && AcceptsNewPhrases(d.channel) != 1) return -1;
  uint32_t record = GetPhraseRecord(d.phrases, voice_set, index);
  if (record == 0) return -1;
  // The event row of the first phrase is stored with every entry, so the priority and flags of
  // that event hold for the whole chain.
  const uint32_t row = GetPhraseEventRowAddress(d.phrases, voice_set, GuestRef<PhraseRecord>(record)->event);
  if (row == 0) return -1;
  GuestStackFrame frame;
  const uint32_t records = frame.Allocate(4 * kVoiceChainEntries);
  const uint32_t clips = frame.Allocate(8 * kVoiceChainEntries);
  int32_t count = 0;
  // The entry limit also ends chains whose follow-up keys lead back to an earlier phrase.
  while (record != 0 && count < kVoiceChainEntries) {
    Store<uint32_t>(records + 4 * uint32_t(count), record);
    // Each phrase takes 8 bytes of clip numbers, the spacing StageVoicePhrases reads them with.
    ResolvePhraseClips(d.phrases, record, clips + 8 * uint32_t(count));
    ++count;
    const PhraseRecord& r = *GuestRef<PhraseRecord>(record);
    // A follow-up key names an exact phrase and goes before a follow-up event, which makes a new
    // draw among that event's phrases.
    if (r.followKey >= 0) {
      // The key is looked up in the record's own line set (its first word).
      record = FindPhraseByKey(d.phrases, uint16_t(r.playMarker), r.followKey);
      continue;
    }
    const int32_t follow = ResolveFollowUpEvent(GuestRef<PhraseTable>(d.phrases)->resolver, r.followEvent);
    if (follow < 0) break;
    const int32_t next = ChooseVoicePhrase(director, voice_set, follow, parameters);
    // When the draw refuses, the record becomes 0 and the chain ends with the phrases found so
    // far.
    record = next >= 0 ? GetPhraseRecord(d.phrases, voice_set, next) : 0;
  }
  // The two lists lie in this call's stack frame; staging copies their contents into the queue.
  return StageVoicePhrases(d.queue, records, clips, count, row, extra) < 0 ? -1 : 0;
}

// The interval is in units of 100 ms and a step is 16 ms. An interval of 5 is 500 ms: after 31
// steps (496 ms) it is not over, after 32 (512 ms) it is.
int32_t IsPhraseIntervalOver(uint32_t director, int32_t phrase_id, int32_t interval) {
  const VoiceDirector& d = *Director(director);
  const uint32_t word = PhraseWord(d, d.lastSpoken, phrase_id);
  const int32_t last = word != 0 ? Load<int32_t>(word) : 0;
  // Zero stands for a phrase not spoken yet, and also for one that has no word, so neither is held
  // back.
  if (last == 0) return 1;
  if (d.stepCounter <= last) return 0;
  return uint32_t(d.stepCounter - last) * kStepMs > uint32_t(interval) * kIntervalUnitMs ? 1 : 0;
}

// A chain can be in three places: on the channel, linked in the queue, or staged and not yet
// committed. All three must be empty, otherwise an event posted since the last update would be
// overlooked.
int32_t IsVoiceDirectorIdle(uint32_t director) {
  const VoiceDirector& d = *Director(director);
  if (d.channel != 0 && IsVoiceChannelIdle(d.channel) == 0) return 0;
  if (d.queue == 0) return 1;
  return GuestRef<VoiceQueue>(d.queue)->linked == 0 && HasStagedPhrases(d.queue) == 0 ? 1 : 0;
}

// Returns 0 for the director's one channel or -1. The channel must be inactive and must not be
// tied to the wanted stream channel, either as the one in use or by a chain that will use it.
int32_t FindFreeVoiceChannel(uint32_t director, int32_t stream_channel) {
  const uint32_t channel = Director(director)->channel;
  if (channel == 0) return -1;
  const VoiceChannel& c = *GuestRef<VoiceChannel>(channel);
  if ((c.channelInUse >= 0 && c.channelInUse == stream_channel) || UsesStreamChannel(channel, stream_channel) == 1) {
    return -1;
  }
  return IsVoiceChannelInactive(channel) == 1 ? 0 : -1;
}

int32_t FindChannelUsing(uint32_t director, int32_t stream_channel) {
  const uint32_t channel = Director(director)->channel;
  return channel != 0 && UsesStreamChannel(channel, stream_channel) == 1 ? 0 : -1;
}

// Looks at the linked items and all their phrases, not just the first of each chain. A chain that
// is still staged is not seen.
int32_t IsPhraseQueued(uint32_t director, uint32_t record) {
  const uint32_t queue = Director(director)->queue;
  if (record == 0 || queue == 0) return 0;
  const VoiceQueue& q = *GuestRef<VoiceQueue>(queue);
  uint32_t at = q.head;
  for (int32_t n = 0; n < q.linked && at != 0; ++n) {
    const VoiceQueueItem& item = *GuestRef<VoiceQueueItem>(at);
    for (int32_t j = 0; j < int32_t(item.count) && j < kVoiceChainEntries; ++j) {
      if (IsSamePhrase(item.entries[j].record, record) != 0) return 1;
    }
    at = item.next;
  }
  return 0;
}

void StopDirectorChannel(uint32_t director) {
  if (const uint32_t channel = Director(director)->channel; channel != 0) StopVoiceChannel(channel);
}

// Makes PostVoiceEvent callable from guest code at its fixed address; the adapter converts the
// arguments and the result.
void RegisterVoiceSystemRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kPostVoiceEventAddress, &rex::GuestAdapter<&PostVoiceEvent>);
}

}  // namespace game
