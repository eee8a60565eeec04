#include "game/game_flow/race_binding.h"

#include <cstddef>

#include "game/game_flow/game_state.h"
#include "game/packages/package_objects.h"
#include "game/support/stand_in.h"
#include "rex/memory.h"

namespace game {

namespace {

uint32_t RecordMemberNameAt(uint32_t index) { return kRaceRecordMemberNames + kRecordMemberNameRoom * index; }
uint32_t CarMemberName(CarMember member) { return kCarMemberNames + kRecordMemberNameRoom * member; }

// The race record's member words, in the order of the name table.
constexpr uint32_t kRecordMemberWords[kRaceRecordMemberCount] = {20, 24, 28, 32, 36, 48, 56, 60, 64, 68, 72};
constexpr uint32_t kFirstSecondLineMember = 6;
constexpr uint32_t kRecordPointBytes = 84;
constexpr uint32_t kRecordSpanBytes = 88;
// The course record's word that selects the second course line.
constexpr uint32_t kCourseSecondLineWord = offsetof(CourseRecord, word2C);

StandInOnce g_opponents_note;

// The loaded package of that name; 0 for no name.
uint32_t NamedPackage(uint32_t object, uint32_t name) { return name != 0 ? FindLoadedPackage(object, name) : 0; }

}  // namespace

void WriteRaceBindingImageData() {
  for (uint32_t n = 0; n < kRaceRecordMemberCount; ++n) rex::WriteGuestString(RecordMemberNameAt(n), kRaceRecordMemberTexts[n]);
  for (uint32_t n = 0; n < kCarMemberCount; ++n) rex::WriteGuestString(CarMemberName(CarMember(n)), kCarMemberTexts[n]);
}

void FillRaceSceneRecord(uint32_t object) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  const uint32_t record = s.raceSetup.courseData;
  if (record == 0) return;
  const uint32_t package = NamedPackage(object, s.raceSetup.event.courseName);
  auto member = [package](uint32_t n) { return GetPackageMember(package, RecordMemberNameAt(n)); };
  for (uint32_t word : {0u, 4u, 8u, 12u, 16u}) Store<uint32_t>(record + word, 0);
  for (uint32_t n = 0; n < kFirstSecondLineMember; ++n) {
    if (n == kFirstSecondLineMember - 1) {
      Store<uint32_t>(record + 40, 0);
      Store<uint32_t>(record + 44, 0);
    }
    Store<uint32_t>(record + kRecordMemberWords[n], member(n));
  }
  const int32_t second_line = Load<int32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, course) + kCourseSecondLineWord);
  for (uint32_t n = kFirstSecondLineMember; n < kRaceRecordMemberCount; ++n) {
    if (second_line == 1) Store<uint32_t>(record + kRecordMemberWords[n], member(n));
    if (second_line == 0 || second_line == 2) Store<uint32_t>(record + kRecordMemberWords[n], 0);
  }
  Store<uint32_t>(record + 76, 0);
  for (uint32_t word : {92u, 96u, 100u}) Store<uint32_t>(record + word, 0);
  Store<uint32_t>(record + kRecordPointBytes, GetPackageMemberSize(package, RecordMemberNameAt(0)));
  Store<uint32_t>(record + kRecordSpanBytes, GetPackageMemberSize(package, RecordMemberNameAt(1)));
}

void ResolveRaceCars(uint32_t object) {
  GameStateObject& s = *GuestRef<GameStateObject>(object);
  RaceSetup& setup = s.raceSetup;
  const uint32_t kind = setup.event.raceKind;
  const int32_t players = kind == 3 || (kind == 2 && s.twoPlayer != 0) ? 2 : 1;
  for (int32_t i = 0; i < players; ++i) {
    const CarEntryRecord& entry = setup.players[i];
    const uint32_t car = NamedPackage(object, entry.words[kEntryPackageName / 4]);
    setup.playerModelSlots[i].modelData = GetPackageMember(car, CarMemberName(kCarModelMember));
    Store<uint32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, playerModelSlots) + 24 * uint32_t(i) + 4, 0);
    const uint32_t parts = NamedPackage(object, entry.words[kEntrySecondPackageName / 4]);
    setup.carSpecs[i] = GetPackageMember(parts, CarMemberName(kCarSpecMember));
    setup.carCourses[i] = GetPackageMember(parts, CarMemberName(kCarShapeMember));
  }
  g_opponents_note.Log("Race binding", "the opponents' cars and the online names are not resolved");
}

}  // namespace game
