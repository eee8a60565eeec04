// The race voice: the one VoiceSystem record through which the race's
// commentary posts its numbered events, the VoiceDirector that turns them
// into phrases, and the CourseSectionTable of the pace comments.
//
// The director chooses a phrase for an event in the player's voice set,
// queues it with its follow-ups, and hands the most important waiting chain
// to its one VoiceChannel, which plays the clips from stream file 1.
// Main thread only.
//
// Other names (the race commentary's): CommentarySystem = VoiceSystem (its
// eventFlag = announcementRequested, skipNextEvent = hold, engine =
// director, courseInfo = sections); CommentaryEngine = VoiceDirector (mode =
// index, frame = stepCounter, lastGroup = phraseId, groupLastFrame =
// lastSpoken, groupPlayCount = playCounts, playback = channel, script =
// phrases); RaceCourseInfo = CourseSectionTable (wordA/wordB = settings,
// wordC = setting64, valuesA = words68, valuesB = words84) over the
// CourseInfoBlock (the section data). Routines: StartCommentarySystem =
// StartVoiceSystem, ShutdownCommentarySystem = StopVoiceSystem (its
// ShutdownCommentaryEngine and DestroyCommentaryEngine = DestroyVoiceDirector,
// DetachCourseInfo = the section table's release), TriggerCommentaryEvent =
// PostVoiceEvent, UpdateCommentary = UpdateVoiceSystem, FlushCommentary =
// HoldVoice, StopCommentaryPlayback = StopRaceVoice, ResetRaceCommentary =
// ResetVoiceSystem, IsCommentaryFinished = IsAnnouncementDone,
// ConstructCommentaryEngine = ConstructVoiceDirector, LoadCommentaryScript =
// InitVoiceDirector, ResetCommentaryEngine = ResetVoiceDirector,
// UpdateCommentaryEngine = UpdateVoiceDirector, QueueEventWithConditions =
// PostVoicePhrase, ChooseEventLine = ChooseVoicePhrase, QueueEventLine =
// QueueVoiceChain, CanPlayLineGroup = IsPhraseIntervalOver, IsEngineIdle =
// IsVoiceDirectorIdle, FindPlaybackForChannel = FindFreeVoiceChannel,
// FindPlaybackUsingChannel = FindChannelUsing, IsLineQueued =
// IsPhraseQueued; AttachCourseBlock = AttachSectionData, ResetCourseInfo =
// ResetCourseSections, InitCourseInfoFields = ClearCourseSectionFields,
// GetCourseWordA = GetCourseSectionSettingA, GetCourseWordB =
// GetCourseSectionSettingB, GetCourseFlagA = HasCourseFlagA, GetCourseFlagB
// = HasCourseFlagB, GetCourseFlagC = HasCourseFlagC, GetCourseFlagD =
// HasCourseFlagD, GetCourseZoneCount = GetCourseSectionCount, GetZoneRecord
// = GetCourseSectionRecord, GetZoneStart = GetCourseSectionStart,
// GetZoneEnd = GetCourseSectionEnd, GetZoneValueA = GetCourseSectionValueA,
// GetCurrentZoneValueA = GetCourseSectionValueAOfCurrent, GetZoneValueB =
// GetCourseSectionValueBOfCourse, GetCurrentZoneValueB =
// GetCourseSectionValueB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The system record, at its given address (the stream tables object other
// code names; its word +8 is the course section table).
struct VoiceSystem {
  uint8_t announcementRequested;  // events 115..132 and 142; cleared by the race reset
  uint8_t hold;                   // the next event below 20 is swallowed and clears it
  uint8_t raceKindFlag;           // 1 when the race's kind word is 2 (set at the race start)
  uint8_t pad3;
  be<uint32_t> director;          // VoiceDirector
  be<uint32_t> sections;          // CourseSectionTable
  be<int32_t> framesSinceClip;   // the start wait's shared counter
};
static_assert(offsetof(VoiceSystem, director) == 4);
static_assert(offsetof(VoiceSystem, sections) == 8);
static_assert(sizeof(VoiceSystem) == 16);
inline constexpr uint32_t kVoiceSystemAddress = 0x8239CC48;

struct VoiceDirector {
  be<int32_t> index;       // 0: selects its stream channel
  uint8_t paused;
  uint8_t pad5[3];
  be<int32_t> stepCounter;
  be<int32_t> phraseId;    // being spoken; -1 none
  be<uint32_t> lastSpoken; // s32 per phrase identifier
  be<uint32_t> playCounts; // s32 per phrase identifier
  be<uint32_t> queue;      // VoiceQueue
  be<uint32_t> channel;    // VoiceChannel
  be<uint32_t> phrases;    // PhraseTable
};
static_assert(offsetof(VoiceDirector, paused) == 4);
static_assert(offsetof(VoiceDirector, phraseId) == 12);
static_assert(offsetof(VoiceDirector, queue) == 24);
static_assert(offsetof(VoiceDirector, phrases) == 32);
static_assert(sizeof(VoiceDirector) == 36);

// The course section table (100 bytes): the section data block, the
// current course entry and a copy of the course's voice settings.
struct CourseSectionTable {
  be<uint32_t> block;
  be<int32_t> course;         // 0..29, -1 none
  be<int32_t> settings[2];    // course record words 460, 464
  be<int32_t> flagsA[4];      // bytes 468..471
  be<int32_t> flagsB[4];      // bytes 472..475
  be<int32_t> flagsC[2];      // bytes 476, 477
  be<int32_t> flagsD[2];      // bytes 478, 479
  be<int32_t> setting64;      // word 492
  be<int32_t> words68[4];     // words 496..508
  be<int32_t> words84[4];     // words 512..524
};
static_assert(offsetof(CourseSectionTable, settings) == 8);
static_assert(offsetof(CourseSectionTable, flagsA) == 16);
static_assert(offsetof(CourseSectionTable, flagsB) == 32);
static_assert(offsetof(CourseSectionTable, flagsC) == 48);
static_assert(offsetof(CourseSectionTable, flagsD) == 56);
static_assert(offsetof(CourseSectionTable, setting64) == 64);
static_assert(offsetof(CourseSectionTable, words68) == 68);
static_assert(offsetof(CourseSectionTable, words84) == 84);
static_assert(sizeof(CourseSectionTable) == 100);

// The section data block: course entry c (32 bytes) at 16 + 32c; a section
// record is 96 bytes, level k's group at 16k.
inline constexpr int32_t kSectionCourses = 30;
inline constexpr uint32_t kSectionCourseEntries = 16;
inline constexpr uint32_t kSectionCourseEntrySize = 32;
inline constexpr uint32_t kSectionRecordSize = 96;
inline constexpr uint32_t kSectionBlockMinimum = kSectionCourseEntries + kSectionCourses * kSectionCourseEntrySize;

// ---- Course section table --------------------------------------------------------
// Whether a section data block of `size` bytes holds its 30 course entries
// and every section record they name (the block comes from the game files).
bool CheckSectionData(uint32_t block, uint32_t size);
// The block (0 for none), course -1, the fields cleared.
void AttachSectionData(uint32_t table, uint32_t block);
void ClearCourseSectionFields(uint32_t table);
void ResetCourseSections(uint32_t table);
// Selects the course entry whose name is the race's course name (the text
// the course record's first word points to, compared with its terminator;
// an entry name of all 16 bytes ends there) and copies the course record's
// voice settings; 0. No entry of that name leaves the course at -1 (not the
// previous race's) and gives -1.
int32_t SelectSectionCourse(uint32_t table, uint32_t course_record);
// The race start's selection: SelectSectionCourse on the race state's course
// record (the race state's +64); without a block or a race state the course
// is -1 and the result -1.
int32_t LoadRaceCourseInfo(uint32_t table);
// The record address, or 0.
uint32_t GetCourseSectionRecord(uint32_t table, int32_t course, int32_t section);
int32_t GetCourseSectionCount(uint32_t table);
int32_t GetCourseSectionStart(uint32_t table, int32_t section);
int32_t GetCourseSectionEnd(uint32_t table, int32_t section);
int32_t GetCourseSectionValueA(uint32_t table, int32_t course, int32_t section, int32_t level);
int32_t GetCourseSectionValueAOfCurrent(uint32_t table, int32_t section, int32_t level);
int32_t GetCourseSectionValueB(uint32_t table, int32_t section, int32_t level);
int32_t GetCourseSectionValueBOfCourse(uint32_t table, int32_t course, int32_t section, int32_t level);
// The settings at 8 and 12; -1 without a course.
int32_t GetCourseSectionSettingA(uint32_t table);
int32_t GetCourseSectionSettingB(uint32_t table);
// The flags of the groups at 16 (0..3), 32 (0..3), 48 (0..1) and 56 (0..1);
// 0 outside those or without a course.
int32_t HasCourseFlagA(uint32_t table, int32_t i);
int32_t HasCourseFlagB(uint32_t table, int32_t i);
int32_t HasCourseFlagC(uint32_t table, int32_t i);
int32_t HasCourseFlagD(uint32_t table, int32_t i);

// ---- Voice system ----------------------------------------------------------------
// Start-up: the system's bytes cleared, the director built on the phrase
// data and the section table attached to the section data (other code
// names this StartConfiguration, on the stream tables object, and the race
// commentary's side StartCommentarySystem). Data that
// CheckPhraseData or CheckSectionData refuses is logged and not attached.
// Logs "[voice] N phrases, M courses".
void StartVoiceSystem(uint32_t system, uint32_t phrase_data, uint32_t phrase_size, uint32_t section_data,
                      uint32_t section_size);
// Shut-down: director and section table released, the bytes cleared.
void StopVoiceSystem(uint32_t system);

// 0 when the director found a phrase for the event, -1 when refused or none.
// Registered at its given address, through which the race commentary calls it.
int32_t PostVoiceEvent(uint32_t system, int32_t event);
inline constexpr uint32_t kPostVoiceEventAddress = 0x820C31D8;
// The race controller's names for these steps on the stream tables:
// RunStreamCommandEntry (every unpaused race frame), RunStreamCommand (at the
// race start: StartRaceCommentary; the restart and the race flows reset with
// ResetVoiceSystem), StreamTableForwarder (the first paused frame), StreamCommandStep
// (the end of the race: StopRaceVoice, the voice stops with the race) and
// StreamIntroEndStep (when the intro ends).
void UpdateVoiceSystem(uint32_t system);
void ResetVoiceSystem(uint32_t system);
// The race start (the race set-ups' start command on the stream tables):
// the director reset, the course selected from the race state (logged
// "[voice] course <name>: N sections"), the game's random seed restored
// from the frame number, the event and hold bytes cleared, and the race
// kind byte set from the race state's kind word (kept without a race state).
void StartRaceCommentary(uint32_t system);
void StopRaceVoice(uint32_t system);
void HoldVoice(uint32_t system);
// 0 while no announcement was requested; else whether the director is idle.
int32_t IsAnnouncementDone(uint32_t system);
// The race modes' name for it: whether the stream tables are ready for the
// race to end.
inline int32_t StreamTablesReady(uint32_t system) { return IsAnnouncementDone(system); }

// ---- Director ---------------------------------------------------------------------
// Zeroed, no phrase spoken, its PhraseTable, VoiceQueue and VoiceChannel
// made (0 when none could be).
uint32_t ConstructVoiceDirector(uint32_t director);
// The phrase data attached, the per-phrase arrays made, the channel on the
// director's stream channel, the history and queue capacities taken from
// the data; 0, or -1 without data.
int32_t InitVoiceDirector(uint32_t director, uint32_t phrase_data);
// The phrase table, the channel's slots, the channel, the queue and the
// per-phrase arrays released.
void DestroyVoiceDirector(uint32_t director);
// Unpaused, the history emptied; with data also the step counter, the
// per-phrase arrays, the queue and the channel.
void ResetVoiceDirector(uint32_t director);
// The per-frame step: the queue stepped; unless paused, its current chain
// handed to the channel when that is free, the channel stepped, the step at
// which a phrase stopped being spoken recorded.
// -1 when paused, else 0.
int32_t UpdateVoiceDirector(uint32_t director);
// Chooses a phrase of the voice set for the event (six parameter bytes, or
// none: 0) and queues its chain; the record index, or a negative value.
int32_t PostVoicePhrase(uint32_t director, int32_t voice_set, int32_t event, uint32_t parameters, int32_t extra);
// Among the voice set's records of the event whose interval has passed,
// whose plays are below their limit, whose parameter filter matches and
// which (with the history flag) are neither remembered nor queued: with a
// positive weight sum a draw of GetRandom modulo 100 against the cumulative
// positive weights; a sum of 0 draws none; a negative sum picks any of them
// alike. The record index; 0x80000002 when none
// qualifies, 0x80000003 when the draw chose none.
int32_t ChooseVoicePhrase(uint32_t director, int32_t voice_set, int32_t event, uint32_t parameters);
// Stages the chain from the record (its follow-ups by key or by a chosen
// phrase of the follow-up event, up to eight); 0, or -1 when refused.
int32_t QueueVoiceChain(uint32_t director, int32_t voice_set, int32_t index, uint32_t parameters, int32_t extra);
// 1 when the phrase identifier was never spoken, or more than `interval`
// tenths of a second (16 ms a step) have passed since.
int32_t IsPhraseIntervalOver(uint32_t director, int32_t phrase_id, int32_t interval);
int32_t IsVoiceDirectorIdle(uint32_t director);
// 0 (the one channel) when it is inactive and will not use the stream
// channel later in its chain; else -1.
int32_t FindFreeVoiceChannel(uint32_t director, int32_t stream_channel);
// 0 when the channel will use the stream channel later in its chain; else -1.
int32_t FindChannelUsing(uint32_t director, int32_t stream_channel);
// 1 when a linked queue item holds the same phrase.
int32_t IsPhraseQueued(uint32_t director, uint32_t record);
void StopDirectorChannel(uint32_t director);

void RegisterVoiceSystemRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
