// The race controller's class set-ups (slot 1 of classes A to D): the common
// set-up, the start phase and views, the car entries, the course line, the
// cars, the race mode and its description, the views and camera sets, race
// audio and streams, the race scene and the overlay element.

#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "console/random.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/voice_system.h"
#include "game/audio_control/race_audio.h"
#include "game/cameras/race_cameras.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/controllers/controller_record.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/scripted_driver.h"
#include "game/hud/input_recorder.h"
#include "game/race/entry_record.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race/race_start.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_state.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "game/car_dynamics/race_car.h"

namespace game {

namespace {

// The four classes.
enum class RaceClass { A, B, C, D };

struct ClassValues {
  uint32_t modeSize;
  uint32_t (*construct)(uint32_t);
  void (*setUp)(uint32_t, uint32_t);
};
ClassValues ValuesOf(RaceClass k) {
  switch (k) {
    case RaceClass::A: return {kRaceModeSizeA, &ConstructRaceModeA, &SetUpRaceModeA};
    case RaceClass::B: return {kRaceModeSizeB, &ConstructRaceModeB, &SetUpRaceModeB};
    case RaceClass::C: return {kRaceModeSizeC, &ConstructRaceModeC, &SetUpRaceModeCEntry};
    case RaceClass::D: break;
  }
  return {kRaceModeSizeD, &ConstructRaceModeD, &SetUpRaceModeD};
}

// RaceSetup words the set-ups only pass on.
constexpr uint32_t kCourseWord16 = 16;
// The entries the set-ups clear.
constexpr int32_t kLastClearableOpponent = 14;
// The overlay element's slot and word.
constexpr uint32_t kOverlayStartSlot = 2;
constexpr uint32_t kOverlayMenuWord = 364;
// Option words: class A picks from its table, the others draw 0..9.
constexpr int32_t kDrawOption = -1;
constexpr uint32_t kRaceOptionsOptionWord = 16;

RaceSetup& ClassSetupAt(uint32_t setup) { return *GuestRef<RaceSetup>(setup); }
uint32_t PlayerEntry(uint32_t setup, int32_t k) { return setup + offsetof(RaceSetup, players) + uint32_t(k) * 140; }
uint32_t OpponentEntry(uint32_t setup, int32_t i) { return setup + offsetof(RaceSetup, opponents) + uint32_t(i) * 140; }

uint32_t ClassView(const RaceController& c, int32_t v) { return c.views == 0 ? 0 : c.views + uint32_t(v) * kRaceViewSize; }
uint32_t ClassCameraSet(const RaceController& c, int32_t i) {
  return c.cameraSets == 0 ? 0 : c.cameraSets + uint32_t(i) * kCameraSetSize;
}

// Step 2: start phase, views and the two-view fields.
void SetStartPhase(RaceController& c, const RaceSetup& s, RaceClass k) {
  const bool special = c.presentation != 0;
  c.viewCount = 1;
  switch (k) {
    case RaceClass::A:
      if (!special) {
        c.phase = 1;
        c.viewCount = s.viewCount;
        c.controllingSlot = -1;
      } else {
        c.phase = s.controllingSlot < 0 ? 0 : 3;
        c.controllingSlot = s.controllingSlot;
        c.mainView = s.controllingSlot;
      }
      break;
    case RaceClass::C: c.phase = 2; break;
    case RaceClass::B:
    case RaceClass::D: c.phase = special ? 2 : 1; break;
  }
}

// Step 3: the entries of the class.
void PrepareEntries(uint32_t setup, RaceClass k) {
  RaceSetup& s = ClassSetupAt(setup);
  switch (k) {
    case RaceClass::A:
      ClearEntryRecord(PlayerEntry(setup, 2));
      ClearEntryRecord(OpponentEntry(setup, 0));
      break;
    case RaceClass::B: {
      ClearEntryRecord(PlayerEntry(setup, 1));
      const int32_t n = s.event.gridSelector;
      if (n >= 0 && n <= kLastClearableOpponent) ClearEntryRecord(OpponentEntry(setup, n));
      break;
    }
    case RaceClass::C: ClearEntryRecord(PlayerEntry(setup, 1)); break;
    case RaceClass::D:
      // One player: the second player's values are the first player's.
      if (s.players[1].words[0] == 0) {
        s.playerValues[1] = uint32_t(s.playerValues[0]);
        std::memcpy(s.playerStyles[1], s.playerStyles[0], kStyleBlockSize);
        s.carSpecs[1] = uint32_t(s.carSpecs[0]);
        s.carCourses[1] = uint32_t(s.carCourses[0]);
        s.playerModelSlots[1].modelData = uint32_t(s.playerModelSlots[0].modelData);
        std::memcpy(s.playerModelSlots[1].text, s.playerModelSlots[0].text, sizeof(s.playerModelSlots[0].text));
      }
      break;
  }
}

// Steps 4 and 5: the course line (unless the course description's line is
// set up already) and the description's two words from the course record.
void PrepareCourse(const RaceController& c, uint32_t course) {
  if (course == 0) {
    if (auto* log = CoreLogger()) log->warn("[race] the race has no course description; the course line is not set up");
    return;
  }
  CourseDescription& d = *GuestRef<CourseDescription>(course);
  if (d.renderReady == 0) {
    SetUpCourseLine(kCourseLineAddress, d.linePoints, d.pointBytes, d.lineProfileTable, d.lineSpans, d.spanBytes,
                    d.lineGridA, d.lineGridB);
  }
  d.lineFlags = c.course.word2C;
  d.modeFlags = c.course.parameters[0];
}

// Step 14: the description's words by class.
void FillDescription(RaceDescription& r, const RaceController& c, uint32_t setup, RaceClass k) {
  const RaceSetup& s = ClassSetupAt(setup);
  r.laps = s.laps;
  r.presentation = c.presentation;
  r.presetLength = s.presetLength;
  if (k == RaceClass::A) r.controllingSlot = c.controllingSlot;
  r.manager = c.manager;
  r.hudSlots[0] = s.slotStoreBlocks[0];
  if (k == RaceClass::A) {
    for (uint32_t i = 1; i < 4; ++i) r.hudSlots[i] = s.slotStoreBlocks[i];
  }
  if (k != RaceClass::C) r.hudSlots[4] = s.slotStoreBlocks[4];
  if (k == RaceClass::D) r.opponentTime = s.resultWords[1];
  r.word800 = s.word1620;
  r.bestTimeA = uint32_t(s.bestTimeA);
  r.bestTimeB = uint32_t(s.bestTimeB);
  static_assert(sizeof(r.targetTimes) == sizeof(s.targetTimes));
  std::memcpy(r.targetTimes, s.targetTimes, sizeof(r.targetTimes));
  r.viewConfiguration = s.viewConfiguration;
  if (k == RaceClass::B) r.startFlagExtra = uint32_t(s.startFlagExtra);
  if (k == RaceClass::B || k == RaceClass::D) {
    for (int32_t p = 0; p < kRaceSetupPlayers; ++p) r.startStyles[p] = s.playerStartStyles[p] == 2 ? 1 : 0;
  }
  r.musicTrack = int32_t(s.musicTrack);
  if (k != RaceClass::C) r.menuSwitch = s.menuSwitch;
  r.regionFlag = s.regionFlag;
  r.courseWord = s.course.head[kCourseWord16 / 4];
}

// One camera set: the two views' role, primary flag and kind, then the set.
struct CameraSetUp {
  int32_t set, main_view, second_view;
  int32_t main_role, main_primary, main_kind, second_role, second_kind;
  int32_t player;
  uint32_t argument10, argument14;
};

void SetUpViewPair(const RaceController& c, uint32_t setup, const CameraSetUp& k) {
  const uint32_t main = ClassView(c, k.main_view), second = ClassView(c, k.second_view);
  const uint32_t set = ClassCameraSet(c, k.set);
  if (main == 0 || set == 0) return;
  Store<int32_t>(main + kRaceViewRoleOffset, k.main_role);
  Store<int32_t>(main + kRaceViewPrimaryOffset, k.main_primary);
  Store<int32_t>(main + kRaceViewLayerOffset, k.main_kind);
  Store<int32_t>(second + kRaceViewRoleOffset, k.second_role);
  Store<int32_t>(second + kRaceViewPrimaryOffset, 0);
  Store<int32_t>(second + kRaceViewLayerOffset, k.second_kind);
  const RaceManager* m = c.manager != 0 ? &ManagerAt(c.manager) : nullptr;
  SetupCameraSet(set, main, second, m != nullptr ? GetPlayerCar(c.manager, k.player) : 0,
                 m != nullptr ? uint32_t(m->startOrderTable) : 0, m != nullptr ? m->playerCount + m->opponentCount : 0,
                 c.presentation != 0 ? 1 : 0, uint32_t(ClassSetupAt(setup).cameraView), 0, k.argument10, 0, 0,
                 uint32_t(ClassSetupAt(setup).menuSwitch), k.argument14);
}

// Step 18: the views and camera sets of the class.
void SetUpViews(const RaceController& c, uint32_t setup, RaceClass k) {
  if (k != RaceClass::A) {
    SetUpViewPair(c, setup, {0, 0, 1, 0, 1, 1, 3, 1, 0, 0, 0});
  } else if (c.presentation == 0) {
    SetUpViewPair(c, setup, {0, 0, 2, 1, 1, 1, 3, 1, 0, 0, 0});
    SetUpViewPair(c, setup, {1, 1, 3, 2, 1, 2, 3, 2, 1, 1, 1});
  } else {
    const uint32_t slot = uint32_t(int32_t(c.controllingSlot));
    SetUpViewPair(c, setup, {0, 0, 2, 0, 1, 1, 3, 1, 0, slot, 0});
    SetUpViewPair(c, setup, {1, 1, 3, 0, 1, 2, 3, 2, 1, slot, 1});
  }
}

// Who drives the player cars. In scripted play nobody does ([stand-in]):
// the demo's driver presses the pads of the cars that read one, and the
// input of the others is locked, so that the automatic driver drives them.
// Otherwise each car takes its controls from its input recorder: the
// pad of the player slot the recorder is bound to, or the recorded input it
// plays back (the automatic driver when the capture holds none); said for
// each car of each race.
StandInOnce g_auto_drive_note;
StandInOnce g_locked_car_note;
StandInOnce g_empty_capture_note;
void NoteWhoDrivesThePlayerCars(uint32_t manager) {
  if (manager == 0) return;
  if (ScriptedPlay()) {
    g_auto_drive_note.Log("Race set-up", "nobody plays: the automatic driver drives the player cars through their pads");
    LetGoScriptedDriverPads();
    for (int32_t i = 0; i < int32_t(ManagerAt(manager).playerCount); ++i) {
      const uint32_t car = GetPlayerCar(manager, i);
      if (car == 0 || TakeScriptedDriverCar(car)) continue;
      CarAt(car).autoDrive = 1;
      g_locked_car_note.Log("Race set-up", "player car {} races on no pad of its own: the automatic driver drives it through its input lock", i);
    }
    return;
  }
  auto* log = CoreLogger();
  if (log == nullptr) return;
  for (int32_t i = 0; i < int32_t(ManagerAt(manager).playerCount); ++i) {
    const uint32_t car = GetPlayerCar(manager, i);
    const uint32_t recorder = car != 0 ? uint32_t(CarAt(car).classWord) : 0;
    if (recorder == 0) {
      log->info("[race] player car {} has no controls bound", i);
      continue;
    }
    const InputRecorder& r = *GuestRef<InputRecorder>(recorder);
    if (r.mode == kRecorderPlaying) {
      const CodedStream& first = *GuestRef<CodedStream>(StreamRecord(RecorderStore(recorder), 0));
      if (first.byteCount == 0) {
        // [stand-in] A capture without the player's recording (the
        // generated folder's) would leave the car standing.
        g_empty_capture_note.Log("Race set-up", "the capture holds no recorded input: the automatic driver drives its player cars");
        CarAt(car).autoDrive = 1;
        continue;
      }
      log->info("[race] player car {} plays back its recorded input", i);
      continue;
    }
    const uint32_t record = r.controller;
    const uint32_t slot = record >= ControllerRecordAddress(0) ? (record - ControllerRecordAddress(0)) / kControllerRecordSize : 4;
    if (slot >= 4) {
      log->info("[race] player car {} has no player's pad", i);
      continue;
    }
    const int32_t pad = PadClaimEntry(int(slot));
    if (pad < 0) {
      log->info("[race] player car {} belongs to player {}, who has no pad", i, slot + 1);
    } else {
      log->info("[race] player car {} is driven by player {}'s pad {}", i, slot + 1, pad);
    }
  }
}

void SetupRaceClass(uint32_t controller, uint32_t setup, RaceClass k) {
  SetupRaceControllerCommon(controller, setup);
  RaceController& c = ControllerAt(controller);
  RaceSetup& s = ClassSetupAt(setup);
  SetStartPhase(c, s, k);
  PrepareEntries(setup, k);
  PrepareCourse(c, s.courseData);
  std::memcpy(s.carModels, s.playerModelSlots, sizeof(s.playerModelSlots));
  std::memcpy(s.carModels + kPlayerModelSlots, s.opponentModelSlots, sizeof(s.opponentModelSlots));
  if (k == RaceClass::A) s.catchUpLevel = s.classACatchUpLevel;
  std::memcpy(GuestToHost(kCurrentCourseRecord), &c.course, sizeof(CourseRecord));
  if (k == RaceClass::A) {
    for (int32_t i = 0; i < kRaceSetupOpponents; ++i) ClearEntryRecord(OpponentEntry(setup, i));
  }
  c.seed = int32_t(NextRaceRandom(uint32_t(int32_t(c.seed))));
  if (c.manager != 0) {
    SetupRaceCars(c.manager, controller + offsetof(RaceController, event), controller + offsetof(RaceController, course),
                  uint32_t(int32_t(c.seed)), setup + offsetof(RaceSetup, players));
  }

  const ClassValues values = ValuesOf(k);
  // A block that may be refused (0): the race then ends at its first update.
  const uint32_t memory = console::malloc(values.modeSize);
  const uint32_t mode = memory != 0 ? values.construct(memory) : 0;
  RaceDescription& r = *GuestRef<RaceDescription>(kRaceDescriptionAddress);
  std::memset(&r, 0, sizeof(r));
  r.event = s.event;
  r.course = s.course;
  c.seed = int32_t(NextRaceRandom(uint32_t(int32_t(c.seed))));
  r.seed = c.seed;
  FillDescription(r, c, setup, k);
  r.leadInFrames = c.cameraSets != 0 ? int32_t(BindCameraData(c.cameraSets)) : 0;
  if (mode != 0) {
    values.setUp(mode, kRaceDescriptionAddress);
    c.raceMode = mode;
  } else {
    // Without its race mode the race cannot run: the first update ends it.
    if (auto* log = CoreLogger()) log->error("[race] the race mode could not be allocated; the race ends");
    c.phase = 0;
  }

  if (k == RaceClass::C || !(c.presentation != 0 && s.menuSwitch == 0)) {
    if (k == RaceClass::A) {
      const int32_t pick = int32_t(uint32_t(console::rand()) % kRaceOptionTableEntries);
      PickRaceOption(RaceOptions(), Load<int32_t>(kRaceOptionTable + 4 * uint32_t(pick)));
    } else {
      PickRaceOption(RaceOptions(), kDrawOption);
    }
  }
  Store<uint32_t>(RaceOptions() + 4, 0);
  Store<uint32_t>(RaceOptions() + 0, 0);

  SetUpViews(c, setup, k);
  if (k == RaceClass::A && c.presentation != 0 && c.views != 0) {
    if (c.controllingSlot == 0 || c.controllingSlot == 1) {
      const int32_t main = c.controllingSlot;
      SetMainRaceView(ClassView(c, 0), main == 0 ? 1 : 0);
      SetMainRaceView(ClassView(c, 1), main == 1 ? 1 : 0);
      Store<int32_t>(RaceOptions() + kRaceOptionsMainViewOffset, main);
    }
  }
  if (Load<int32_t>(RaceAudioDisabled()) == 0) {
    const uint32_t start_order = c.manager != 0 ? uint32_t(ManagerAt(c.manager).startOrderTable) : 0;
    StartRaceAudio(RaceAudio(), controller + offsetof(RaceController, event), start_order, ClassView(c, 0),
                   ClassView(c, k == RaceClass::A ? 1 : 0), 0);
  }
  StartRaceCommentary(StreamTables());  // the start command on the stream tables
  if (c.scene != 0 && c.manager != 0) {
    SetupRaceScene(c.scene, c.manager, s.viewConfiguration, int32_t(s.event.raceKind), s.courseData,
                   s.resourceContext, setup + offsetof(RaceSetup, playerModelSlots),
                   setup + offsetof(RaceSetup, opponentModelSlots), setup + offsetof(RaceSetup, players),
                   k == RaceClass::A ? int32_t(c.viewCount) : 1);
  }
  c.overlay = s.overlay;
  if (c.overlay != 0) {
    CallGuest(VirtualRoutine(c.overlay, kOverlayStartSlot), uint32_t(c.overlay));
    if (k != RaceClass::C) Store<uint32_t>(c.overlay + kOverlayMenuWord, c.menu);
  }
  NoteWhoDrivesThePlayerCars(c.manager);
}

}  // namespace

void SetupRaceControllerA(uint32_t controller, uint32_t setup) { SetupRaceClass(controller, setup, RaceClass::A); }
void SetupRaceControllerB(uint32_t controller, uint32_t setup) { SetupRaceClass(controller, setup, RaceClass::B); }
void SetupRaceControllerC(uint32_t controller, uint32_t setup) { SetupRaceClass(controller, setup, RaceClass::C); }
void SetupRaceControllerD(uint32_t controller, uint32_t setup) { SetupRaceClass(controller, setup, RaceClass::D); }

void PickRaceOption(uint32_t options, int32_t value) {
  Store<int32_t>(options + kRaceOptionsOptionWord, value == kDrawOption ? console::rand() % 10 : value);
}

}  // namespace game
