// The sound sets' curves: the control-point spline (sampled eight times
// per control point, clamped at both ends), the curve search over it, the
// set tables' 128-point curves built from a definition list and freed
// again, the course bank's fixed cues; the mute setter and the race cue
// arrays' clearing.
#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/car_dynamics/race_car.h"
#include "game/main_loop/main_loop_data.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kSoundSetCurvesList = 0x40000000;
constexpr uint32_t kSoundSetCurvesTable = 0x40010000;
constexpr uint32_t kSoundSetCurvesOut = 0x40011000;
constexpr uint32_t kPoints = 0x40012000;
constexpr uint32_t kSoundSetCurvesBlock = 0x40013000;

class SoundSetCurves : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kSoundSetCurvesList, 0x10000);
    Claim(kSoundSetCurvesTable, sizeof(game::SoundSetTable));
    Claim(kSoundSetCurvesOut, 0x100);
    Claim(kPoints, 0x100);
    Claim(kSoundSetCurvesBlock, 0x1000);
    Claim(game::kControlPointScratch, 80);
    std::memset(rex::GuestToHost(kSoundSetCurvesList), 0, 0x10000);
    std::memset(rex::GuestToHost(kSoundSetCurvesTable), 0, sizeof(game::SoundSetTable));
  }
  static void Scratch(const std::vector<float>& xs, const std::vector<float>& ys) {
    for (uint32_t k = 0; k < 10; ++k) {
      rex::Store<float>(game::kControlPointScratch + 4 * k, xs[k]);
      rex::Store<float>(game::kControlPointScratch + 40 + 4 * k, ys[k]);
    }
  }
  static void Points(uint32_t at, const std::vector<int32_t>& values) {
    for (uint32_t k = 0; k < values.size(); ++k) rex::Store<int32_t>(at + 4 * k, values[k]);
  }
  static rex::GuestRef<game::SoundDef> Def(int32_t k) { return rex::GuestRef<game::SoundDef>(game::SoundDefAddress(kSoundSetCurvesList, k)); }
  // Definition k: volume points x 0..900 with the given outputs, pitch
  // points the same inputs with outputs 2x + 10.
  static void SetDef(int32_t k, const std::vector<int32_t>& volume) {
    auto d = Def(k);
    for (int32_t p = 0; p < 10; ++p) {
      d->volumePointsIn[p] = 100 * p;
      d->volumePointsOut[p] = volume[std::size_t(p)];
      d->pitchPointsIn[p] = 100 * p;
      d->pitchPointsOut[p] = 200 * p + 10;
    }
    d->soundId = 700 + k;
    d->cueIndex = 50 + k;
  }
  static float CurvePoint(uint32_t curve, int32_t j) { return rex::Load<float>(curve + 4 * uint32_t(j)); }
};

// Positions in eighths of a control point: -8 (and whole steps below) read the first
// point, 80 and above the last; in between a straight run reads back
// straight, and position 0 leans a sixth towards point 1.
TEST_F(SoundSetCurves, TheSplineReachesItsEndPointsAndFollowsAStraightRun) {
  Scratch({0, 100, 200, 300, 400, 500, 600, 700, 800, 900}, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  struct Case {
    int32_t position;
    float x;
  };
  const Case cases[] = {{-8, 0.0f},   {-96, 0.0f},  {80, 900.0f}, {200, 900.0f},
                        {12, 150.0f}, {40, 500.0f}, {63, 787.5f}, {0, 100.0f / 6.0f}};
  for (const Case& k : cases) {
    game::InterpolateControlPoints(k.position, kSoundSetCurvesOut, kSoundSetCurvesOut + 4);
    EXPECT_NEAR(rex::Load<float>(kSoundSetCurvesOut), k.x, 1e-3f) << k.position;
    EXPECT_NEAR(rex::Load<float>(kSoundSetCurvesOut + 4), 9.0f, 1e-5f) << k.position << ": equal points read back";
  }
}

// The curve at x: the first y at or before the first sample (equality
// included), the last y at or after the last, a straight curve in between.
TEST_F(SoundSetCurves, TheCurveSearchInterpolatesTheSamples) {
  Points(kPoints, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000});
  Points(kPoints + 40, {5, 25, 45, 65, 85, 105, 125, 145, 165, 185});
  struct Case {
    int32_t x;
    float y;
  };
  const Case cases[] = {{100, 5.0f},   {-50, 5.0f},  {1000, 185.0f}, {1270, 185.0f},
                        {450, 75.0f},  {777, 140.4f}, {230, 31.0f},  {901, 165.2f}};
  for (const Case& k : cases) {
    EXPECT_NEAR(game::EvaluateEngineCurve(0, k.x, kPoints, kPoints + 40), k.y, 0.05f) << k.x;
  }
  // A constant curve gives its value everywhere.
  Points(kPoints + 40, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
  for (int32_t x : {-10, 0, 150, 999, 1270}) EXPECT_FLOAT_EQ(game::EvaluateEngineCurve(0, x, kPoints, kPoints + 40), 7.0f);
}

// Each definition's curves: the volume curve in percent times 0.01, the
// pitch curve as given, point j at input 10 j; the cue index cleared; the
// list's first 32 only; freed again to the heap.
TEST_F(SoundSetCurves, TheTableHoldsEachDefinitionsCurvesUntilFreed) {
  rex::Store<int32_t>(kSoundSetCurvesList, 40);
  for (int32_t k = 0; k < 40; ++k) SetDef(k, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50});
  game::BuildSoundBankEntry(kSoundSetCurvesTable, 0, kSoundSetCurvesList);
  rex::GuestRef<game::SoundSetTable> t(kSoundSetCurvesTable);
  EXPECT_EQ(t->list, kSoundSetCurvesList);
  std::vector<uint32_t> curves;
  for (int32_t k = 0; k < 32; ++k) {
    const uint32_t volume = t->entries[k].volumeCurve, pitch = t->entries[k].pitchCurve;
    ASSERT_NE(volume, 0u);
    ASSERT_NE(pitch, 0u);
    for (int32_t j : {0, 45, 90, 127}) {
      EXPECT_NEAR(CurvePoint(volume, j), 0.5f, 1e-6f) << k << " " << j;
      EXPECT_NEAR(CurvePoint(pitch, j), std::min(20.0f * float(j) + 10.0f, 1810.0f), 0.05f) << k << " " << j;
    }
    EXPECT_EQ(Def(k)->cueIndex, 0);
    EXPECT_EQ(Def(k)->soundId, 700 + k);
    curves.push_back(volume);
    curves.push_back(pitch);
  }
  EXPECT_EQ(Def(32)->cueIndex, 82) << "past the first 32 nothing is touched";
  game::FreeSoundSetCurves(kSoundSetCurvesTable);
  for (uint32_t c : curves) EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(c), 0u);
  EXPECT_EQ(t->entries[0].volumeCurve, 0u);
  EXPECT_EQ(t->entries[31].pitchCurve, 0u);
}

// The course bank's records 0 to 12 play the race bank's fixed cues after
// the build, whatever they held; a shorter list is not written past.
TEST_F(SoundSetCurves, TheCourseBanksFirstRecordsPlayFixedCues) {
  rex::Store<int32_t>(kSoundSetCurvesList, 14);
  for (int32_t k = 0; k < 15; ++k) SetDef(k, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
  game::BuildSoundBankEntry(kSoundSetCurvesTable, 1, kSoundSetCurvesList);
  for (int32_t k = 0; k < 13; ++k) {
    EXPECT_EQ(Def(k)->soundId, game::kCourseBankSound) << k;
    EXPECT_EQ(Def(k)->cueIndex, game::kCourseBankCues[k]) << k;
  }
  EXPECT_EQ(Def(13)->soundId, 713);
  EXPECT_EQ(Def(13)->cueIndex, 0);
  game::FreeSoundSetCurves(kSoundSetCurvesTable);
  rex::Store<int32_t>(kSoundSetCurvesList, 3);
  for (int32_t k = 0; k < 15; ++k) SetDef(k, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
  game::BuildSoundBankEntry(kSoundSetCurvesTable, 1, kSoundSetCurvesList);
  EXPECT_EQ(Def(2)->soundId, game::kCourseBankSound);
  EXPECT_EQ(Def(3)->soundId, 703) << "the list holds three records";
  EXPECT_EQ(Def(3)->cueIndex, 53);
  game::FreeSoundSetCurves(kSoundSetCurvesTable);
}

TEST_F(SoundSetCurves, MuteStatesAndTheRaceCueArrays) {
  rex::GuestRef<game::CarSoundSource> s(kSoundSetCurvesList);
  struct Case {
    int32_t before, muted, after;
  };
  for (const Case& k : {Case{0, 0, 0}, Case{1, 0, 2}, Case{2, 0, 0}, Case{0, 1, 1}, Case{2, 1, 1}, Case{1, 1, 1}}) {
    s->muteState = k.before;
    EXPECT_EQ(game::SetSourceMute(kSoundSetCurvesList, k.muted), k.after) << k.before << " " << k.muted;
    EXPECT_EQ(s->muteState, k.after);
  }
  // The arrays from byte 308 of the race audio to byte 1212: nothing else.
  std::memset(rex::GuestToHost(kSoundSetCurvesBlock), 0xAB, 0x1000);
  game::ClearRaceCueArrays(kSoundSetCurvesBlock + 308);
  for (uint32_t at = 0; at < 0x600; ++at) {
    const bool cleared = at >= 308 && at < 1212;
    ASSERT_EQ(rex::Load<uint8_t>(kSoundSetCurvesBlock + at), cleared ? 0 : 0xAB) << "byte " << at;
  }
}

}  // namespace

namespace {

// The showroom source's reset: its slots take the curves of its row and of
// the shared table (as far as each list reaches), every slot is freed,
// the control values are cleared and the fixed values set; what the reset
// does not own keeps its value.
TEST_F(SoundSetCurves, TheResetPreparesASourceWithoutACar) {
  const uint32_t source = game::CarSoundSourceAddress(0);
  Claim(game::CarSoundSourceTable(), sizeof(game::CarSoundSource) * game::kCarSoundSources);
  Claim(game::SoundSetTableArray(), sizeof(game::SoundSetTable) * game::kSoundSetTables);
  Claim(game::RaceAudio(), sizeof(game::RaceAudioRecord));
  std::memset(rex::GuestToHost(source), 0x11, sizeof(game::CarSoundSource));
  rex::GuestRef<game::CarSoundSource> s(source);
  s->tableRow = 2;
  s->position[0] = 3.0f;
  s->position[1] = 4.0f;
  s->position[2] = 5.0f;
  // Row 2 lists three definitions, the shared table two.
  rex::Store<int32_t>(kSoundSetCurvesList, 3);
  rex::Store<int32_t>(kSoundSetCurvesList + 0x1000, 2);
  rex::GuestRef<game::SoundSetTable> row(game::SoundSetTableAddress(2));
  rex::GuestRef<game::SoundSetTable> shared(game::SoundSetTableAddress(game::kSharedSoundSet));
  row->list = kSoundSetCurvesList;
  shared->list = kSoundSetCurvesList + 0x1000;
  for (int32_t k = 0; k < 4; ++k) {
    row->entries[k].pitchCurve = 0x100u + uint32_t(k);
    row->entries[k].volumeCurve = 0x200u + uint32_t(k);
    shared->entries[k].pitchCurve = 0x300u + uint32_t(k);
    shared->entries[k].volumeCurve = 0x400u + uint32_t(k);
  }
  for (int32_t sections : {40, 0}) {
    SCOPED_TRACE(sections);
    rex::GuestRef<game::RaceAudioRecord>(game::RaceAudio())->sectionSize = sections;
    game::ResetCarSoundSource(source);
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(s->voices[k].pitchCurve, 0x100u + uint32_t(k));
      EXPECT_EQ(s->voices[k].volumeCurve, 0x200u + uint32_t(k));
    }
    EXPECT_EQ(s->voices[3].pitchCurve, 0x11111111u) << "past the row's list";
    EXPECT_EQ(s->voices[32].pitchCurve, 0x300u);
    EXPECT_EQ(s->voices[33].volumeCurve, 0x401u);
    EXPECT_EQ(s->voices[34].volumeCurve, 0x11111111u) << "past the shared list";
    for (const game::VoiceSlot& v : s->voices) {
      EXPECT_EQ(v.state, game::kVoiceSlotFree);
      EXPECT_EQ(v.instance, 0u);
      EXPECT_EQ(v.freeMilliseconds, 0);
      EXPECT_EQ(float(v.position[1]), 0.0f);
    }
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(s->engineLayout, 20);
    EXPECT_EQ(s->previousViewCode, 1);
    EXPECT_EQ(float(s->revScale), game::kRevScaleNumerator);
    EXPECT_EQ(s->sectionIndex, sections > 0 ? 0 : -1);
    EXPECT_EQ(float(s->previousPosition[2]), 5.0f);
    EXPECT_EQ(float(s->position[0]), 3.0f);
    for (int32_t cleared : {int32_t(s->carKind), int32_t(s->load), int32_t(s->gear), int32_t(s->revSamples[3]),
                            int32_t(s->revInput), int32_t(s->wheelSurface[2]), int32_t(s->side),
                            int32_t(s->previousLoad), int32_t(s->scriptPick)}) {
      EXPECT_EQ(cleared, 0);
    }
    // Left as they were: the car, the load history, the surface cues, the
    // pause and mute states.
    EXPECT_EQ(s->car, 0x11111111u);
    EXPECT_EQ(s->loadSamples[7], 0x11111111);
    EXPECT_EQ(s->wheelCueB[0], 0x11111111);
    EXPECT_EQ(s->pauseState, 0x11111111);
    EXPECT_EQ(s->muteState, 0x11111111);
  }
}

}  // namespace

namespace {

// Binding: an inactive car gives the source only its car reference; an
// active one its set curves, freed voices, flag word, view (a listened
// car's from listener 0, others 1), audio position, section, a rev profile
// from the race audio's own generator, rev scale and engine layout.
TEST_F(SoundSetCurves, BindingTakesTheCarsValues) {
  const uint32_t source = game::CarSoundSourceAddress(1);
  constexpr uint32_t kCar = 0x40014000, kListener = 0x40015000;
  Claim(game::CarSoundSourceTable(), sizeof(game::CarSoundSource) * game::kCarSoundSources);
  Claim(game::SoundSetTableArray(), sizeof(game::SoundSetTable) * game::kSoundSetTables);
  Claim(game::RaceAudio(), sizeof(game::RaceAudioRecord));
  Claim(game::kSourceBindSeed, 4);
  Claim(kCar, 0x100);
  Claim(kListener, 0x200);
  std::memset(rex::GuestToHost(source), 0x11, sizeof(game::CarSoundSource));
  std::memset(rex::GuestToHost(kCar), 0, 0x100);
  rex::GuestRef<game::CarSoundSource> s(source);
  s->tableRow = 1;
  const std::vector<uint8_t> before(rex::GuestToHost(source), rex::GuestToHost(source) + sizeof(game::CarSoundSource));
  game::BindCarSoundSource(source, kCar);
  EXPECT_EQ(s->car, kCar);
  s->car = 0x11111111u;
  EXPECT_TRUE(std::memcmp(before.data(), rex::GuestToHost(source), before.size()) == 0) << "an inactive car";

  rex::Store<int32_t>(kSoundSetCurvesList, 2);
  rex::GuestRef<game::SoundSetTable> row(game::SoundSetTableAddress(1));
  row->list = kSoundSetCurvesList;
  row->entries[1].volumeCurve = 0x777u;
  rex::GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(game::kSharedSoundSet))->list = 0;
  auto audio = rex::GuestRef<game::RaceAudioRecord>(game::RaceAudio());
  audio->sectionSize = 64;
  audio->listenerObject = kListener;
  rex::Store<uint32_t>(kListener + game::kListenerViewWord, 0x1203);
  rex::Store<uint32_t>(game::kSourceBindSeed, 5);
  game::CarAt(kCar).active = int32_t(1);
  game::CarAt(kCar).kind = 0x2001;
  rex::Store<int32_t>(kCar + offsetof(game::RaceCar, startRecord) + game::kEntryEngineLayout, 3);
  rex::Store<int32_t>(kCar + offsetof(game::RaceCar, startRecord) + game::kEntryRevLimit, 8000);
  for (uint32_t i = 0; i < 3; ++i) game::CarAt(kCar).position[i] = float(10.0f * float(i + 1));
  game::BindCarSoundSource(source, kCar);
  EXPECT_EQ(s->voices[1].volumeCurve, 0x777u);
  EXPECT_EQ(s->voices[2].volumeCurve, 0x11111111u) << "past the row's list";
  EXPECT_EQ(s->voices[40].state, game::kVoiceSlotFree);
  EXPECT_EQ(s->voices[40].pitchCurve, 0x11111111u) << "the shared table has no list";
  EXPECT_EQ(s->state, 1);
  EXPECT_EQ(s->carKind, 0x2001);
  EXPECT_EQ(s->viewCode, 3) << "the low byte of listener 0's view word";
  EXPECT_EQ(s->previousViewCode, 1);
  EXPECT_EQ(float(s->position[2]), 30.0f * game::kPositionScale);
  EXPECT_EQ(float(s->previousPosition[1]), 20.0f * game::kPositionScale);
  EXPECT_EQ(s->sectionIndex, 0);
  const uint32_t seed = 5u * 1664525u + 1013904223u;
  EXPECT_EQ(s->scriptPick, int16_t((seed >> 1) % 6));
  EXPECT_EQ(rex::Load<uint32_t>(game::kSourceBindSeed), seed);
  EXPECT_FLOAT_EQ(s->revScale, game::kRevScaleNumerator / 8000.0f);
  EXPECT_EQ(s->engineLayout, 3);
  EXPECT_EQ(s->shiftDip, 0);
  EXPECT_EQ(s->revSamples[2], 0);
  EXPECT_EQ(s->loadSamples[0], 0x11111111) << "the load history is not the binding's";
  // A car that is not listened to, no sections, no rev limit.
  audio->sectionSize = 0;
  game::CarAt(kCar).kind = uint32_t(0x2002);
  rex::Store<int32_t>(kCar + offsetof(game::RaceCar, startRecord) + game::kEntryRevLimit, 0);
  game::BindCarSoundSource(source, kCar);
  EXPECT_EQ(s->viewCode, 1);
  EXPECT_EQ(s->sectionIndex, -1);
  EXPECT_EQ(float(s->revScale), game::kRevScaleNumerator);
}

}  // namespace

namespace {

// Program start: the showroom source is reset on row 0, the gain is 1.0,
// the menu listener kept, the sound groups silenced. Then the hold steps
// 0 -> 1 while held, through 2 back to 0, and the first frame is held.
TEST_F(SoundSetCurves, TheRaceAudioStartAndItsHold) {
  Claim(game::CarSoundSourceTable(), sizeof(game::CarSoundSource) * game::kCarSoundSources);
  Claim(game::SoundSetTableArray(), sizeof(game::SoundSetTable) * game::kSoundSetTables);
  Claim(game::RaceAudio(), sizeof(game::RaceAudioRecord));
  constexpr uint32_t kGameObject = 0x40016000;
  Claim(kGameObject, 0x100);
  Claim(game::kGameObjectPointer, 4);
  std::memset(rex::GuestToHost(kGameObject), 0, 0x100);
  rex::Store<uint32_t>(game::kGameObjectPointer, kGameObject);
  auto ra = rex::GuestRef<game::RaceAudioRecord>(game::RaceAudio());
  rex::GuestRef<game::CarSoundSource> s0(game::CarSoundSourceAddress(0));
  s0->tableRow = 5;
  s0->state = 2;
  ra->frameCounter = 9;
  game::InitRaceAudio(game::RaceAudio(), 0x1234);
  EXPECT_FLOAT_EQ(ra->gain, 1.0f);
  EXPECT_EQ(ra->menuListenerObject, 0x1234u);
  EXPECT_EQ(ra->frameCounter, 0);
  EXPECT_EQ(s0->tableRow, 0);
  EXPECT_EQ(s0->state, 1);
  EXPECT_EQ(s0->engineLayout, 20);
  ra->muted = 0;
  game::StepRaceMute(game::RaceAudio(), 0);
  EXPECT_EQ(ra->muted, 1) << "the first frame is held";
  ra->frameCounter = 1;
  struct Step {
    int16_t hold;
    uint8_t pause;
    int16_t muted;
  };
  for (const Step& k : {Step{0, 0, 2}, Step{0, 0, 0}, Step{0, 0, 0}, Step{1, 0, 1}, Step{1, 0, 1}, Step{0, 1, 1},
                        Step{0, 0, 2}, Step{1, 0, 0}, Step{0, 0, 0}}) {
    rex::Store<uint8_t>(kGameObject + 16, k.pause);
    game::StepRaceMute(game::RaceAudio(), k.hold);
    EXPECT_EQ(ra->muted, k.muted) << k.hold << " " << int(k.pause);
  }
}

}  // namespace
