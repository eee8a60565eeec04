/*
 * Holds the race audio record that the other sound code shares, and sets it up and stops it for a
 * race. StartRaceAudio stores the listener views, binds a sound source to each car it finds, and
 * takes the rev profiles and the course's zone layers from their packages. It reads sourceCount,
 * which has to be set before the call. Missing package data is logged and leaves zero addresses
 * behind, so the race goes on without those sounds.
 */
#include "game/audio_control/race_audio.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <cstddef>

#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_voices.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_sets.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_objects.h"
#include "game/sound/cue_3d.h"
#include "game/sound/sound_system.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

// The record is allocated on the first call and keeps its address from then on, so addresses into
// it may be stored.
uint32_t RaceAudio() {
  static const uint32_t object = rex::memory::AllocateGuestData(sizeof(RaceAudioRecord));
  return object;
}

uint32_t CourseAmbience() { return RaceAudio() + uint32_t(offsetof(RaceAudioRecord, ambience)); }

uint32_t RaceAudioDisabled() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

}  // namespace game

namespace game {

namespace {

constexpr uint32_t kRaceAudioTextRoom = 32;
constexpr int32_t kZoneLayerCount = kSectionTables;
// FollowRevProfile reads a profile as 160 pairs of signed bytes, the rev value first and the load
// second.
constexpr uint32_t kRevProfileBytes = 320;
constexpr int32_t kAmbienceChannel = 3;
constexpr int32_t kAmbienceStreamFile = 3;

OnceFlag g_source_limit_note;
OnceFlag g_car_table_note;

// The texts the race start looks its package members up by: the rev-profile
// member of the race audio package and the zone member.
uint32_t RaceAudioTexts() {
  // Both names are written once, into two fields of 32 bytes. The first has to fit its field with
  // its terminator, or it runs into the second.
  static const uint32_t block = [] {
    const uint32_t at = rex::memory::AllocateGuestData(2 * kRaceAudioTextRoom);
    rex::WriteGuestString(at, kRevProfileMemberText);
    rex::WriteGuestString(at + kRaceAudioTextRoom, kCourseZoneMemberText);
    return at;
  }();
  return block;
}

void Warn(const std::string& what) {
  if (auto* log = CoreLogger()) log->warn("[sound] {}", what);
}

// The six rev profiles: consecutive 320-byte records of the race audio
// package's member; none (0) when the member is missing or short.
void TakeRevProfiles(GuestRef<RaceAudioRecord>& ra) {
  const uint32_t package = kRaceAudioPackageObject;
  const uint32_t name = RevProfileMemberName();
  // A negative slot skips the lookup, and the member is then reported as not loaded.
  const uint32_t member = GuestRef<PackageObject>(package)->slot >= 0 ? GetPackageMember(package, name) : 0;
  const uint64_t size = member != 0 ? GetPackageMemberSize(package, name) : 0;
  // It is all or nothing: with less than 6 * 320 = 1920 bytes each profile address becomes 0,
  // which FollowRevProfile takes as no script.
  const bool whole = member != 0 && size >= uint64_t(kRevProfiles) * kRevProfileBytes;
  if (!whole) Warn(fmt::format("the rev profiles ({}) are {}; the computer cars' engines are not scripted before the start",
                               kRevProfileMemberText, member == 0 ? "not loaded" : "too short"));
  for (int32_t p = 0; p < kRevProfiles; ++p) ra->revProfiles[p] = whole ? member + kRevProfileBytes * uint32_t(p) : 0;
}

// The course's zone layers: 16 layers of `length` bytes in the zone member
// of the course's sound package; none when the member does not hold them.
void TakeZoneLayers(GuestRef<RaceAudioRecord>& ra, int32_t length) {
  const uint32_t name = CourseSoundPackageName();
  const std::string package_name = rex::ReadGuestString(name, 64);
  const uint32_t package = FindLoadedPackage(kGameStateObjectAddress, name);
  const uint32_t member = package != 0 ? GetPackageMember(package, CourseZoneMemberName()) : 0;
  const uint64_t size = member != 0 ? GetPackageMemberSize(package, CourseZoneMemberName()) : 0;
  // With a length of 512 the 16 layers need 8192 bytes, and layer 2 starts at byte 1024. A member
  // that is too small clears all the layers rather than some.
  const bool whole = member != 0 && size >= uint64_t(kZoneLayerCount) * uint64_t(length);
  if (!whole) {
    Warn(fmt::format("the course zones of {} are {}; the course voices and the ambience are silent", package_name,
                     package == 0 ? "not loaded" : member == 0 ? "missing" : "too short"));
  }
  for (int32_t k = 0; k < kZoneLayerCount; ++k) ra->sectionTables[k] = whole ? member + uint32_t(k * length) : 0;
}

}  // namespace

uint32_t RevProfileMemberName() { return RaceAudioTexts(); }
uint32_t CourseZoneMemberName() { return RaceAudioTexts() + kRaceAudioTextRoom; }

void StartRaceAudio(uint32_t audio, uint32_t setup, uint32_t cars, uint32_t listener0, uint32_t listener1, uint32_t last_word) {
  GuestRef<RaceAudioRecord> ra(audio);
  ra->raceObject = setup;
  // A zero listener0 keeps the view set earlier. The second listener falls back on the first, so
  // this line has to come before the next.
  if (listener0 != 0) ra->listenerObject = listener0;
  ra->listenerObject2 = listener1 != 0 ? listener1 : uint32_t(ra->listenerObject);
  ra->startWord = int32_t(last_word);
  ra->gain = kAudioHigh;
  ra->frameCounter = 0;

  // Only the local count is limited. sourceCount keeps the number of cars, which is why the stop
  // functions apply the limit again.
  int32_t count = ra->sourceCount;
  if (count > kCarSoundSources) {
    if (g_source_limit_note.First()) {
      Warn(fmt::format("{} cars but {} sound sources: the cars past them get no sound", count, kCarSoundSources));
    }
    count = kCarSoundSources;
  }
  if (count > 0 && cars == 0) {
    if (g_car_table_note.First()) Warn("the race gives no car table: no sound source is bound");
    count = 0;
  }
  int32_t active = 0;
  int32_t bound = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t car = Load<uint32_t>(cars + 4 * uint32_t(i));
    if (car == 0) continue;  // no car in this start position
    const uint32_t source = CarSoundSourceAddress(i);
    // Rows are handed out to active cars alone, without gaps: active, inactive, active gives rows
    // 0 and 1 to the first and third, and the second keeps the row it had.
    if (int32_t(CarAt(car).active) != 0) GuestRef<CarSoundSource>(source)->tableRow = active++;
    BindCarSoundSource(source, car);
    ++bound;
  }
  ra->muted = int16_t(GamePausedByEitherByte() ? 1 : 0);
  TakeRevProfiles(ra);
  for (auto& w : ra->frameWords) w = 0;
  const int32_t loop = CourseLine->loopCount;
  // One zone covers two loop units, and the length is rounded up to a multiple of 16: a loop of
  // 1000 gives 500 zones and a length of 512.
  const int32_t length = ((loop / 2 + 15) / 16) * 16;
  ra->sectionSize = length;
  TakeZoneLayers(ra, length);
  SetStreamSlotName(audio + uint32_t(offsetof(RaceAudioRecord, ambienceSlot)), kAmbienceChannel, kAmbienceStreamFile);
  const float level = RaceStateWord(kRaceStateStartLevelWord) == 0 ? kAudioLow : kRaceStartGroupLevel;
  for (int32_t group : {59, 58, 61, 59}) SndSetGroupLevelA(group, level);
  SndSetGroupLevelB(0, kRaceStartLevelB);
  if (auto* log = CoreLogger()) log->info("[sound] race audio: {} sources bound", bound);
}

void StopRaceCarSounds(uint32_t audio) {
  GuestRef<RaceAudioRecord> ra(audio);
  const int32_t count = ra->sourceCount < kCarSoundSources ? int32_t(ra->sourceCount) : kCarSoundSources;
  for (int32_t i = 0; i < count; ++i) StopSourceVoices(CarSoundSourceAddress(i));
  StopRaceCueList(audio + uint32_t(offsetof(RaceAudioRecord, effects)));
}

// Differs from StopRaceCarSounds in handing each source to StopCarSoundSource instead of
// StopSourceVoices; the cue list is stopped in both.
void StopAllCarSounds(uint32_t audio) {
  GuestRef<RaceAudioRecord> ra(audio);
  const int32_t count = ra->sourceCount < kCarSoundSources ? int32_t(ra->sourceCount) : kCarSoundSources;
  for (int32_t i = 0; i < count; ++i) StopCarSoundSource(CarSoundSourceAddress(i));
  StopRaceCueList(audio + uint32_t(offsetof(RaceAudioRecord, effects)));
}

}  // namespace game
