#include "game/race/race_frames.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_manager.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/controllers/controller_record.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/car_dynamics/race_car.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/render_thread.h"
#include "game/screen_elements/fade_overlay.h"
#include "race_test.h"

namespace {

using namespace game;

constexpr uint32_t kUntouched = 0xAAAAAAAAu;

// A controller in the middle of a race: two views and two camera sets, a race
// mode whose early, race and late steps are recorded (the race step reports
// `report_`), a race manager without cars whose step shows in its duration
// word, and the game object with its pause bytes.
class RaceFrames : public racetest::RaceTest {
 protected:
  static constexpr uint32_t kController = kWork;
  static constexpr uint32_t kViews = kWork + 0x1000;
  static constexpr uint32_t kManager = kWork + 0x2000;
  static constexpr uint32_t kMode = kWork + 0x3000;
  static constexpr uint32_t kModeTable = kWork + 0x3800;
  static constexpr uint32_t kGame = kWork + 0x3900;
  static constexpr uint32_t kHudState = kWork + 0x4000;
  static constexpr uint32_t kSets = kWork + 0x10000;

  void SetUp() override {
    RaceTest::SetUp();
    Area(0, sizeof(RaceController));
    Area(0x1000, 4 * kRaceViewSize);
    Area(0x2000, sizeof(RaceManager));
    Area(0x3000, 0x1000);
    Area(0x4000, 0x1000);
    Area(0x10000, 2 * kCameraSetSize);
    Claim(kGameObjectPointer, 4);
    Claim(kGameStateOnlineManagerAddress, 4);
    Claim(RaceStatePointer(), 4);
    Claim(RaceStateHudPointer(), 4);
    Claim(SelectedMainView(), 4);
    Claim(RaceOptions(), 16);
    Claim(kControllerRecords, 4 * kControllerRecordSize);
    WriteBE<uint32_t>(kGameObjectPointer, kGame);
    Claim(kGame, sizeof(GameObject));

    RaceController& c = C();
    c.event.raceKind = 0;
    c.views = kViews;
    c.cameraSets = kSets;
    c.manager = kManager;
    c.raceMode = kMode;
    c.streamToggle = 1;
    c.phase = 2;
    ManagerAt(kManager).raceFlags = 1;
    ManagerAt(kManager).stepDuration = kUntouched;
    Store<uint32_t>(kMode, kModeTable);
    const std::pair<uint32_t, std::string> slots[] = {
        {kRaceModeEarlyStepSlot, "early"}, {kRaceModeStepSlot, "step"}, {kRaceModeLateStepSlot, "late"}};
    for (const auto& entry : slots) {
      const uint32_t slot = entry.first;
      const std::string name = entry.second;
      WriteBE<uint32_t>(kModeTable + 4 * slot, fakes_.AddAnywhere([this, slot, name](rex::PPCContext& ctx, uint8_t*) {
        calls_.push_back(name);
        if (slot == kRaceModeEarlyStepSlot && on_early_) on_early_();
        ctx.r3.u64 = slot == kRaceModeStepSlot ? uint32_t(report_) : 0u;
      }));
    }
    for (uint32_t v = 0; v < 2; ++v) {
      Store<int32_t>(View(v) + kRaceViewUpdateFlagA, 1);
      Store<int32_t>(View(v) + kRaceViewUpdateFlagB, 1);
    }
    Block().toggleLock = 0xAA;
  }

  static RaceController& C() { return ControllerAt(kController); }
  static RaceMode& M() { return *GuestRef<RaceMode>(kMode); }
  static ViewBlock& Block() { return GuestRef<CameraSet>(kSets)->block; }
  static GameObject& G() { return *GuestRef<GameObject>(kGame); }
  static uint32_t View(uint32_t v) { return kViews + v * kRaceViewSize; }
  bool CarStepRan() const { return ReadBE<uint32_t>(kManager + offsetof(RaceManager, stepDuration)) != kUntouched; }
  void Pause(bool a, bool b) {
    G().pauseFlagA = a ? 1 : 0;
    G().pauseFlagB = b ? 1 : 0;
  }

  std::vector<std::string> calls_;
  int32_t report_ = 0;
  std::function<void()> on_early_;  // run inside the race mode's early step
};

TEST_F(RaceFrames, TheIntroFrameStepsTheCameraUnlessTheFirstPauseByteIsSet) {
  struct Case {
    bool a, b;
    int32_t phase;
  } const cases[] = {{false, false, 3}, {true, false, 2}, {true, true, 2}, {false, true, 2}};
  for (const Case& k : cases) {
    C().phase = 2;
    C().soundState = 0;
    Pause(k.a, k.b);
    EXPECT_EQ(RunRaceFrameNoStep(kController), 0);
    // The camera step reports the end of the intro (the set's empty camera
    // data has an intro of length 0): the next phase, unless the first pause
    // byte kept the camera from stepping or the second paused the intro.
    EXPECT_EQ(C().phase, k.phase) << k.a << k.b;
    EXPECT_TRUE(calls_.empty()) << "the intro runs no race-mode step";
    EXPECT_FALSE(CarStepRan());
    EXPECT_EQ(ReadBE<int32_t>(View(0) + kRaceViewUpdateFlagA), 0);
    EXPECT_EQ(ReadBE<int32_t>(View(1) + kRaceViewUpdateFlagB), 0);
    EXPECT_EQ(uint32_t(C().soundState), kSoundAmbienceStarted) << "the ambience starts in an ordinary race";
  }
}

TEST_F(RaceFrames, RacingFramesStepWhatThePauseBytesAndTheHoldWordAllow) {
  struct Case {
    bool a, b;
    int32_t hold;
    std::vector<std::string> calls;
    bool cars, camera;
  } const cases[] = {
      {false, false, 0, {"early", "step", "late"}, true, true},
      {false, false, 1, {"step", "late"}, false, true},
      {false, false, 2, {"step", "late"}, false, true},
      {false, true, 0, {}, false, true},  // the second byte alone: the camera still steps
      {true, false, 0, {}, false, false},
      {true, true, 0, {}, false, false},
  };
  for (int32_t (*frame)(uint32_t) : {&RunRaceFrameOneView, &RunRaceFrameSplitViews, &RunRaceFrameTwoViews}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "pause " << k.a << k.b << ", hold " << k.hold);
      calls_.clear();
      ManagerAt(kManager).stepDuration = kUntouched;
      M().stepState = k.hold;
      Block().toggleLock = 0xAA;
      C().cameraFlag = 1;
      for (uint32_t v = 0; v < 2; ++v) {
        Store<int32_t>(View(v) + kRaceViewUpdateFlagA, 1);
        Store<int32_t>(View(v) + kRaceViewUpdateFlagB, 1);
      }
      Pause(k.a, k.b);
      EXPECT_EQ(frame(kController), 0);
      EXPECT_EQ(calls_, k.calls);
      EXPECT_EQ(CarStepRan(), k.cars);
      EXPECT_EQ(C().phase, 2);
      for (uint32_t v = 0; v < 2; ++v) {
        EXPECT_EQ(ReadBE<int32_t>(View(v) + kRaceViewUpdateFlagA), 0) << "every frame clears view " << v << "'s flags";
        EXPECT_EQ(ReadBE<int32_t>(View(v) + kRaceViewUpdateFlagB), 0) << v;
      }
      if (frame == &RunRaceFrameOneView) {
        EXPECT_EQ(Block().toggleLock, k.camera ? 1 : 0xAA);
      } else {
        EXPECT_EQ(Block().toggleLock, 0xAA) << "only the one-view frame sets it";
      }
    }
  }
}

// The race mode's early step may pause the game or hold the race: the
// one-view and split frames test again before their car step and skip it;
// the two-view frame tests once for both steps and still steps the cars.
TEST_F(RaceFrames, WhatTheEarlyStepPausesOrHoldsTheOneViewAndSplitFramesDoNotStep) {
  struct Case {
    const char* name;
    std::function<void()> early;
  } const cases[] = {
      {"first pause byte", [] { G().pauseFlagA = 1; }},
      {"second pause byte", [] { G().pauseFlagB = 1; }},
      {"hold word", [] { M().stepState = 1; }},
  };
  struct Frame {
    int32_t (*run)(uint32_t);
    bool cars;
  } const frames[] = {{&RunRaceFrameOneView, false}, {&RunRaceFrameSplitViews, false}, {&RunRaceFrameTwoViews, true}};
  for (const Frame& f : frames) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      Pause(false, false);
      M().stepState = 0;
      ManagerAt(kManager).stepDuration = kUntouched;
      calls_.clear();
      on_early_ = k.early;
      EXPECT_EQ(f.run(kController), 0);
      EXPECT_EQ(calls_.front(), "early");
      EXPECT_EQ(CarStepRan(), f.cars);
    }
  }
  on_early_ = nullptr;
  Pause(false, false);
}

// The racing frames hand the scene a display argument from camera set 0's
// mode word (+20608 when +20556 is set, else +20648): 2 while it is 0, which
// keeps a player who looks back in the forward view; 0 otherwise. Player car
// 0 (inactive, so only its view is submitted) looks back here.
TEST_F(RaceFrames, TheCameraModeWordDecidesWhetherTheSceneShowsALookBack) {
  constexpr uint32_t kCar = kWork + 0x20000, kCarTable = kWork + 0x22000;
  Area(0x20000, kRaceCarSize);
  Area(0x22000, 4 * kCarClassSlots);
  for (uint32_t slot = 0; slot < kCarClassSlots; ++slot) {
    WriteBE<uint32_t>(kCarTable + 4 * slot, fakes_.AddAnywhere([slot](rex::PPCContext& ctx, uint8_t*) {
      ctx.r3.u64 = slot == 18 ? 1u : 0u;  // slot 18: the driver looks back
    }));
  }
  CarAt(kCar).classTable = kCarTable;
  RaceManager& m = ManagerAt(kManager);
  m.playerCount = 1;
  m.playerCars = kCar;
  M().stepState = 1;  // no car step: the car is a bare record
  struct Case {
    int32_t modeSwitch, wordA, wordB;
    bool lookBack;
  } const cases[] = {{0, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, true}, {1, 0, 1, false}, {1, 1, 0, true}};
  for (int32_t (*frame)(uint32_t) : {&RunRaceFrameOneView, &RunRaceFrameSplitViews}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.modeSwitch << k.wordA << k.wordB);
      Block().modeRow = k.modeSwitch;
      Block().scriptIndex = k.wordA;
      Block().openingDone = k.wordB;
      WriteBE<uint32_t>(kRaceViewDescription, kUntouched);
      C().viewCount = 1;
      EXPECT_EQ(frame(kController), 0);
      // Pass modes: 2 the car's forward view, 3 the look back.
      EXPECT_EQ(ReadBE<uint32_t>(kRaceViewDescription), k.lookBack ? 3u : 2u);
    }
  }
}

TEST_F(RaceFrames, AReportEndsTheRaceInTheSameFrame) {
  for (int32_t (*frame)(uint32_t) : {&RunRaceFrameOneView, &RunRaceFrameSplitViews, &RunRaceFrameTwoViews}) {
    C().phase = 2;
    C().raceReport = 0;
    report_ = 7;
    EXPECT_EQ(frame(kController), 0);
    EXPECT_EQ(C().phase, 0);
    EXPECT_EQ(C().raceReport, 7);
    // A paused frame takes no report.
    C().phase = 2;
    C().raceReport = 0;
    Pause(false, true);
    EXPECT_EQ(frame(kController), 0);
    EXPECT_EQ(C().phase, 2);
    EXPECT_EQ(C().raceReport, 0);
    Pause(false, false);
  }
}

TEST_F(RaceFrames, ARaceModeOnTheBaseClassIsDrivenInTheFrameOrderAndTheReportIsStoredAfterItsLateStep) {
  // A class built on the base: the base constructor and set-up step, then
  // the class's own table (the recording one), as a class constructor does.
  const uint32_t setup = Area(0x5000, 1024);
  WriteBE<uint32_t>(setup + kSetupRecordCarManager, kManager);
  ConstructRaceMode(kMode);
  EXPECT_EQ(ReadBE<uint32_t>(kMode), kRaceModeClassTable);
  InitRaceModeCommon(kMode, setup);
  EXPECT_EQ(RaceModeAt(kMode).carManager, kManager);
  Store<uint32_t>(kMode, kModeTable);
  int32_t report_seen_by_late = -1;
  WriteBE<uint32_t>(kModeTable + 4 * kRaceModeLateStepSlot, fakes_.AddAnywhere([this, &report_seen_by_late](
                                                                                   rex::PPCContext&, uint8_t*) {
    calls_.push_back("late");
    report_seen_by_late = C().raceReport;
  }));
  for (int32_t (*frame)(uint32_t) : {&RunRaceFrameOneView, &RunRaceFrameSplitViews, &RunRaceFrameTwoViews}) {
    calls_.clear();
    C().phase = 2;
    C().raceReport = 0;
    RaceModeAt(kMode).stepState = 0;
    report_ = 5;
    EXPECT_EQ(frame(kController), 0);
    EXPECT_EQ(calls_, (std::vector<std::string>{"early", "step", "late"}));
    EXPECT_EQ(report_seen_by_late, 0) << "the report is stored after the late step";
    EXPECT_EQ(C().raceReport, 5);
    EXPECT_EQ(C().phase, 0);
  }
}

TEST_F(RaceFrames, TheOneViewFrameStopsTheAmbienceOfAnOrdinaryRaceOnce) {
  for (const auto& [presentation, stopped] : std::vector<std::pair<int32_t, bool>>{{0, true}, {1, false}, {2, false}}) {
    C().presentation = presentation;
    C().soundState = 0;
    M().startMark = 9;
    RunRaceFrameOneView(kController);
    EXPECT_EQ(uint32_t(C().soundState), stopped ? kSoundAmbienceStopped : 0u) << presentation;
    EXPECT_EQ(M().startMark, 0);
  }
  // The split frame neither stops it nor clears the race-mode word.
  C().presentation = 0;
  C().soundState = 0;
  M().startMark = 9;
  RunRaceFrameSplitViews(kController);
  EXPECT_EQ(uint32_t(C().soundState), 0u);
  EXPECT_EQ(M().startMark, 9);
}

TEST_F(RaceFrames, TheStreamToggleFollowsThePause) {
  struct Step {
    bool paused;
    int32_t toggle;
  } const steps[] = {{false, 1}, {true, 0}, {true, 0}, {false, 1}, {true, 0}};
  for (const Step& s : steps) {
    Pause(false, s.paused);
    RunRaceFrameOneView(kController);
    EXPECT_EQ(C().streamToggle, s.toggle);
  }
}

// A paused racing frame runs the music's pause step instead of the race
// mode's step (once for the pause: its word +844 holds it); the first frame
// after it resumes the music and steps the race again. The two-view frame
// runs neither music step.
TEST_F(RaceFrames, APausedFramePausesTheRaceMusicInsteadOfTheStep) {
  for (int32_t (*frame)(uint32_t) : {&RunRaceFrameOneView, &RunRaceFrameSplitViews, &RunRaceFrameTwoViews}) {
    const bool music = frame != &RunRaceFrameTwoViews;
    M().musicPaused = 0;
    GuestRef<StreamManagerRecord>(StreamManager())->paused = 0;
    for (int k = 0; k < 3; ++k) {
      calls_.clear();
      Pause(false, true);
      EXPECT_EQ(frame(kController), 0);
      EXPECT_EQ(calls_, std::vector<std::string>{});
      EXPECT_EQ(M().musicPaused, music ? 1 : 0);
      EXPECT_EQ(GuestRef<StreamManagerRecord>(StreamManager())->paused, music ? 1 : 0);
    }
    calls_.clear();
    Pause(false, false);
    EXPECT_EQ(frame(kController), 0);
    EXPECT_EQ(calls_, (std::vector<std::string>{"early", "step", "late"}));
    EXPECT_EQ(M().musicPaused, 0);
    EXPECT_EQ(GuestRef<StreamManagerRecord>(StreamManager())->paused, 0);
  }
}

TEST_F(RaceFrames, TheTwoViewFrameSwitchesTheMainView) {
  struct Case {
    int32_t before;
    uint32_t pressed;
    int32_t after;
  } const cases[] = {
      {1, 0x40, 0}, {0, 0x40, 1}, {0, 0x10, 1}, {1, 0x10, 0}, {0, 0x50, 1}, {1, 0, 1}, {0, 0x20, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.before << " " << std::hex << k.pressed);
    C().mainView = k.before;
    C().controllingSlot = 0;
    GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed = k.pressed;
    for (uint32_t v = 0; v < 2; ++v) Store<int32_t>(View(v) + kRaceViewLayerOffset, 99);
    Store<int32_t>(RaceOptions() + kRaceOptionsMainViewOffset, 99);
    RunRaceFrameTwoViews(kController);
    EXPECT_EQ(C().mainView, k.after);
    EXPECT_EQ(ReadBE<int32_t>(SelectedMainView()), k.after);
    const bool changed = k.after != k.before;
    // The main view takes kind 1 (the drawn camera slot), the other kind 2.
    EXPECT_EQ(ReadBE<int32_t>(View(uint32_t(k.after)) + kRaceViewLayerOffset), changed ? 1 : 99);
    EXPECT_EQ(ReadBE<int32_t>(View(uint32_t(1 - k.after)) + kRaceViewLayerOffset), changed ? 2 : 99);
    EXPECT_EQ(ReadBE<int32_t>(RaceOptions() + kRaceOptionsMainViewOffset), changed ? k.after : 99);
  }
  // While the race state's lock word is set nothing switches.
  WriteBE<uint32_t>(RaceStateHudPointer(), kHudState);
  RaceStateAt(kHudState).hudSetupWords[6] = 1;  // the view lock
  WriteBE<int32_t>(SelectedMainView(), 5);
  C().mainView = 1;
  GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed = 0x40;
  RunRaceFrameTwoViews(kController);
  EXPECT_EQ(C().mainView, 1);
  EXPECT_EQ(ReadBE<int32_t>(SelectedMainView()), 5);
}

// The race mode's one-shot request (+796) starts the overlay element's held
// fade (its timer at +56) for 3000 in the racing frame that sees it, and
// clears the request; every racing frame then steps and draws the element
// (slots 3 and 4), after the race-mode steps.
TEST_F(RaceFrames, TheRaceModesRequestStartsTheOverlayTimerOnceAndTheElementStepsEveryFrame) {
  constexpr uint32_t kElement = kWork + 0x6000;
  constexpr uint32_t kElementTable = kWork + 0x6800;
  Area(0x6000, 0x1000);
  C().overlay = kElement;
  WriteBE<uint32_t>(kElement, kElementTable);
  for (const auto& [slot, name] : std::vector<std::pair<uint32_t, std::string>>{{3, "element step"}, {4, "element draw"}}) {
    WriteBE<uint32_t>(kElementTable + 4 * slot,
                      fakes_.AddAnywhere([this, label = name](rex::PPCContext&, uint8_t*) { calls_.push_back(label); }));
  }
  const uint32_t timer = kElement + 56;
  FadeOverlay& fade = *GuestRef<FadeOverlay>(timer);
  for (int32_t (*frame)(uint32_t) : {&RunRaceFrameOneView, &RunRaceFrameSplitViews, &RunRaceFrameTwoViews}) {
    struct Case {
      int32_t request;
      bool started;
    } const cases[] = {{0, false}, {1, true}, {-5, true}};
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "request " << k.request);
      calls_.clear();
      fade = FadeOverlay{};
      fade.baseColour = 0x12345678u;
      fade.duration = 7.0f;
      M().overlayRequest = k.request;
      EXPECT_EQ(frame(kController), 0);
      EXPECT_EQ(M().overlayRequest, 0) << "the request is taken";
      EXPECT_EQ(fade.visible, k.started ? 1 : 0);
      EXPECT_EQ(uint32_t(fade.hold), k.started ? 1u : 0u);
      EXPECT_EQ(uint32_t(fade.baseColour), k.started ? 0u : 0x12345678u);
      EXPECT_EQ(float(fade.duration), k.started ? float(kHudFadeLength) : 7.0f);
      EXPECT_EQ(calls_, (std::vector<std::string>{"early", "step", "late", "element step", "element draw"}));
    }
  }
}

TEST_F(RaceFrames, SetMainRaceViewMarksASecondaryView) {
  for (int32_t main : {1, 0}) {
    const uint32_t view = View(0);
    for (uint32_t at = kRaceViewAmbienceWord; at < 448; at += 4) Store<int32_t>(view + at, 33);
    Store<int32_t>(view + kRaceViewUpdateFlagA, 0);
    Store<int32_t>(view + kRaceViewUpdateFlagB, 0);
    SetMainRaceView(view, main);
    EXPECT_EQ(ReadBE<int32_t>(view + kRaceViewLayerOffset), main ? 1 : 2);
    EXPECT_EQ(ReadBE<int32_t>(view + kRaceViewUpdateFlagA), 1);
    EXPECT_EQ(ReadBE<int32_t>(view + kRaceViewUpdateFlagB), 1);
    EXPECT_EQ(ReadBE<int32_t>(view + kRaceViewAmbienceWord), main ? 33 : 0);
    for (uint32_t at = 420; at < 448; at += 4) EXPECT_EQ(ReadBE<int32_t>(view + at), main ? 33 : -2) << at;
  }
}

TEST_F(RaceFrames, TheIntroStartsTheAmbienceOnceAndOnlyInAnOrdinaryRace) {
  for (const auto& [presentation, bits] : std::vector<std::pair<int32_t, uint32_t>>{{0, 1}, {1, 0}}) {
    C().presentation = presentation;
    C().soundState = 0;
    StartAmbienceDuringIntro(kController);
    StartAmbienceDuringIntro(kController);
    EXPECT_EQ(uint32_t(C().soundState), bits) << presentation;
  }
}

// The view reset hands frames to the render thread until the main view's
// scene is detached, but 16 at most: a renderer without a main view never
// reports the detach, so the reset hands over exactly 16 frames and goes on.
TEST_F(RaceFrames, TheViewResetHandsOverSixteenFramesAtMost) {
  constexpr uint32_t kRenderer = kWork + 0x5000;
  Area(0x5000, sizeof(Renderer));
  Claim(kRendererPointer, 4);
  Claim(kHandOverWord, 4);
  G().renderer = kRenderer;
  WriteBE<uint32_t>(kRendererPointer, kRenderer);
  WriteBE<int32_t>(kHandOverWord, kHandOverReady);
  // The render thread's part: take each handed-over frame and wait for the
  // next one, until the reset has returned.
  std::atomic<int> taken = 0;
  std::atomic<bool> done = false;
  auto word = [this] { return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base() + kHandOverWord)); };
  const uint32_t given = __builtin_bswap32(uint32_t(kHandOverFrameGiven));
  std::thread render([&] {
    for (;;) {
      vk8test::AwaitTrue([&] { return done.load() || word().load() == given; });
      if (word().load() != given) return;
      ++taken;
      word().store(__builtin_bswap32(uint32_t(kHandOverReady)));
    }
  });
  ResetRaceViews(0);
  done = true;
  render.join();
  EXPECT_EQ(taken.load(), 16);
}

}  // namespace
