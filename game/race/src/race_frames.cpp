// The race frame handlers: the intro frame and the three racing frames, the
// race sound steps around the intro, the two-view race's main view and the
// views' reset at the end of a race.

#include <spdlog/spdlog.h>

#include "game/audio_control/race_audio.h"
#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/controllers/controller_record.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/scripted_driver.h"
#include "game/hud/race_commentary.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/particle_effects/effect_system.h"
#include "game/race/race_car_step.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_menu.h"
#include "game/race/race_scene.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_thread.h"
#include "game/screen_elements/fade_overlay.h"
#include "game/support/log.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The overlay's FadeOverlay.
constexpr uint32_t kOverlayFadeOffset = 56;
constexpr uint32_t kOverlayStepSlot = 3;
constexpr uint32_t kOverlayDrawSlot = 4;
// Frames ResetRaceViews hands to the render thread at most.
constexpr int kResetViewFrames = 16;
constexpr uint32_t kViewResetColour = 0xFF000000;

// The game object, or null before it exists.
const GameObject* Game() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  return game == 0 ? nullptr : &*GuestRef<GameObject>(game);
}
bool Paused() {
  const GameObject* g = Game();
  return g != nullptr && (g->pauseFlagA != 0 || g->pauseFlagB != 0);
}
bool FirstPauseByte() {
  const GameObject* g = Game();
  return g != nullptr && g->pauseFlagA != 0;
}
uint32_t RenderSystem() {
  const GameObject* g = Game();
  return g == nullptr ? 0 : uint32_t(g->renderer);
}

void SignalEffects() {
  const uint32_t renderer = RenderSystem();
  if (renderer != 0) SignalEffectWorker(Load<uint32_t>(renderer + kRendererEffectWorkerOffset));
}

uint32_t View(const RaceController& c, int32_t index) {
  return c.views == 0 ? 0 : uint32_t(c.views) + uint32_t(index) * kRaceViewSize;
}
uint32_t ControllerCameraSet(const RaceController& c, int32_t index) {
  return c.cameraSets == 0 ? 0 : uint32_t(c.cameraSets) + uint32_t(index) * kCameraSetSize;
}

// Views 0 and 1 start every frame without their update flags.
void ClearViewFlags(const RaceController& c) {
  for (int32_t v = 0; v < 2; ++v) {
    const uint32_t view = View(c, v);
    if (view == 0) continue;
    Store<int32_t>(view + kRaceViewUpdateFlagA, 0);
    Store<int32_t>(view + kRaceViewUpdateFlagB, 0);
  }
}

RaceMode& Mode(const RaceController& c) { return *GuestRef<RaceMode>(c.raceMode); }
// The race mode's step state: non-zero holds the early and car steps, above
// 1 the player views too.
int32_t ModeStepState(const RaceController& c) { return c.raceMode == 0 ? 0 : int32_t(Mode(c).stepState); }
int32_t CallMode(const RaceController& c, uint32_t slot) {
  if (c.raceMode == 0) return 0;
  return CallGuest<int32_t>(VirtualRoutine(c.raceMode, slot), uint32_t(c.raceMode));
}

bool SimulationHeld(const RaceController& c) { return Paused() || ModeStepState(c) != 0; }

// Race-mode slot 4 and the car step, unless paused or held. The one-view and
// split frames test the pause bytes and the hold word again before the car
// step (`test_each`), as the early step may have set them; the two-view
// frame tests once for both steps.
void EarlyAndCarStep(const RaceController& c, bool test_each) {
  if (SimulationHeld(c)) return;
  CallMode(c, kRaceModeEarlyStepSlot);
  if (test_each && SimulationHeld(c)) return;
  if (c.manager != 0) StepRaceCars(c.manager);
  // [stand-in] The demo's driver presses the next step's controls.
  if (ScriptedPlay()) PressScriptedDriverControls();
}

void StepPlayerView(const RaceController& c, int32_t set) {
  const uint32_t address = ControllerCameraSet(c, set);
  if (address != 0) UpdatePlayerView(address);
}

// The end of a racing frame's simulation half: the late step and the report.
void FinishRacingStep(RaceController& c, int32_t report) {
  if (!Paused()) CallMode(c, kRaceModeLateStepSlot);
  if (report != 0) {
    c.phase = 0;
    c.raceReport = report;
  }
}

void StepMenu(const RaceController& c) {
  if (c.menuSwitch != 0 && c.presentation != 0 && c.menu != 0) UpdateRaceMenu(c.menu);
}

// The overlay element: a pending request starts a held fade on its
// FadeOverlay; then its step and its drawing.
void StepOverlay(const RaceController& c) {
  const uint32_t element = c.overlay;
  if (element == 0) return;
  if (c.raceMode != 0) {
    const int32_t request = Mode(c).overlayRequest;
    Mode(c).overlayRequest = 0;
    if (request != 0) StartHeldFadeOverlay(element + kOverlayFadeOffset, kHudFadeLength);
  }
  CallGuest(VirtualRoutine(element, kOverlayStepSlot), element);
  CallGuest(VirtualRoutine(element, kOverlayDrawSlot), element);
}

void UpdateAudio() {
  if (Load<int32_t>(RaceAudioDisabled()) == 0) UpdateRaceAudio(RaceAudio(), Paused() ? 1 : 0);
}

// A racing frame of one view or of split views.
int32_t RunRacingFrame(uint32_t controller, bool split) {
  RaceController& c = ControllerAt(controller);
  if (!Paused()) SignalEffects();
  if (!split) {
    if (c.presentation != 2) StopAmbienceForRace(controller);
    if (c.raceMode != 0) Mode(c).startMark = 0;
  }
  ClearViewFlags(c);
  EarlyAndCarStep(c, true);
  const int32_t report = Paused() ? 0 : CallMode(c, kRaceModeStepSlot);
  if (!FirstPauseByte()) {
    ResetCameraGlobalTo1000();
    const uint32_t set0 = ControllerCameraSet(c, 0);
    // The controller's camera flag suspends the view-option toggle, per frame.
    if (!split && set0 != 0) GuestRef<CameraSet>(set0)->block.toggleLock = c.cameraFlag != 0 ? 1 : 0;
    const int32_t hold = ModeStepState(c);
    if (hold <= 1) {
      StepPlayerView(c, 0);
      if (split) {
        StepPlayerView(c, 1);
        if (c.viewCount >= 3) StepPlayerView(c, 2);
        if (c.viewCount >= 4) StepPlayerView(c, 3);
      }
    }
  }
  if (Paused()) {
    if (c.streamToggle != 0) {
      StopRaceVoice(StreamTables());  // the stream-table forwarder
      c.streamToggle = 0;
    }
  } else {
    UpdateVoiceSystem(StreamTables());
    c.streamToggle = 1;
  }
  UpdateRaceCommentary(c.commentary, 1);
  UpdateAudio();
  if (c.raceMode != 0) {
    if (Paused()) {
      PauseRaceMusic(c.raceMode);
    } else {
      ResumeRaceMusic(c.raceMode);
    }
  }
  FinishRacingStep(c, report);
  int32_t cameraArgument = 0;
  if (const uint32_t set0 = ControllerCameraSet(c, 0); set0 != 0) {
    // In the director's row the script decides, in the player's the opening.
    const ViewBlock& b = GuestRef<CameraSet>(set0)->block;
    cameraArgument = (b.modeRow != 0 ? b.scriptIndex : b.openingDone) == 0 ? 2 : 0;
  }
  SubmitRaceScene(c.scene, 0, c.manager, View(c, 0), c.presentation, split ? int32_t(c.viewCount) : 1,
                  cameraArgument);
  if (!split) StepMenu(c);
  StepOverlay(c);
  return 0;
}

// The two-view race's main-view switch from the controlling player's
// buttons: left moves to the next view, right to the one before, 2 views.
void SwitchMainView(RaceController& c) {
  const uint32_t hudState = Load<uint32_t>(RaceStateHudPointer());
  // The race state's view lock.
  if (hudState != 0 && RaceStateAt(hudState).hudSetupWords[6] != 0) return;
  // A controlling slot outside the controller records reads no buttons.
  if (c.controllingSlot < 0 || c.controllingSlot >= kControllerRecordCount) return;
  const uint32_t record = ControllerRecordAddress(c.controllingSlot);
  const PadChannel& pad = GuestRef<ControllerRecord>(record)->channel;
  const uint32_t pressed = pad.pressed;
  int32_t d = 0;
  if (pressed & kViewSwitchLeft) d = -1;
  if (pressed & kViewSwitchRight) d = 1;
  if (d == 0 && (pad.held & (kViewSwitchLeft | kViewSwitchRight)) == 0) {
    d = ReadHeldButtonAxis(record);
  }
  const int32_t before = c.mainView;
  if (d == -1) {
    c.mainView = c.mainView + 1;
    if (c.mainView == 2) c.mainView = 0;
  } else if (d == 1) {
    c.mainView = c.mainView - 1;
    if (c.mainView < 0) c.mainView = 1;
  }
  Store<int32_t>(SelectedMainView(), c.mainView);
  if (c.mainView == before) return;
  const int32_t main = c.mainView;
  if (main != 0 && main != 1) return;
  SetMainRaceView(View(c, 0), main == 0 ? 1 : 0);
  SetMainRaceView(View(c, 1), main == 1 ? 1 : 0);
  Store<int32_t>(RaceOptions() + kRaceOptionsMainViewOffset, main);
}

}  // namespace

uint32_t SelectedMainView() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

uint32_t RaceOptions() { return kRaceOptionsAddress; }
static_assert(kRaceMenuClassTable - kRaceOptionsAddress == kRaceOptionsSize);

void StartAmbienceDuringIntro(uint32_t controller) {
  RaceController& c = ControllerAt(controller);
  if (c.presentation != 0) return;
  if ((uint32_t(c.soundState) & kSoundAmbienceStarted) == 0) {
    StartCourseAmbience(CourseAmbience(), View(c, 0));
    c.soundState = uint32_t(c.soundState) | kSoundAmbienceStarted;
  } else if (c.viewTypeFlag != 0) {
    UpdateCourseAmbience(CourseAmbience());
  }
}

void StopAmbienceForRace(uint32_t controller) {
  RaceController& c = ControllerAt(controller);
  if (c.presentation != 0 || (uint32_t(c.soundState) & kSoundAmbienceStopped) != 0) return;
  StopCourseAmbience(CourseAmbience());
  c.soundState = uint32_t(c.soundState) | kSoundAmbienceStopped;
}

void SetMainRaceView(uint32_t view, int32_t main) {
  if (view == 0) return;
  if (main == 0) {
    Store<int32_t>(view + kRaceViewAmbienceWord, 0);
    for (int32_t w = 0; w < kRaceViewSecondaryWordCount; ++w) Store<int32_t>(view + kRaceViewSecondaryWords + 4 * uint32_t(w), -2);
  }
  Store<int32_t>(view + kRaceViewLayerOffset, main != 0 ? kRaceViewMain : kRaceViewSecondary);
  Store<int32_t>(view + kRaceViewUpdateFlagA, 1);
  Store<int32_t>(view + kRaceViewUpdateFlagB, 1);
  ApplyCameraToView(view);
}

void ResetRaceViews(uint32_t ignored) {
  (void)ignored;
  const uint32_t renderer = RenderSystem();
  if (renderer == 0) return;
  ViewCallSetState2(renderer);
  ViewCallE(renderer, 0, 0);
  ViewCallF(renderer);
  for (int frame = 0; ViewCallD(renderer) == 0; ++frame) {
    if (frame == kResetViewFrames) {
      if (auto* log = CoreLogger()) {
        log->error("[race] the render views were not reset after {} frames; going on", kResetViewFrames);
      }
      return;
    }
    QueueSetViewport(renderer, 0, 1280, 0, 720);
    QueueClearTargets(renderer, kViewResetColour, double(Load<float>(kRaceViewResetValue)));
    SubmitRenderFrame(renderer, 0);
  }
}

int32_t RunRaceFrameNoStep(uint32_t controller) {
  RaceController& c = ControllerAt(controller);
  if (!Paused()) SignalEffects();
  const uint32_t renderer = RenderSystem();
  if (renderer != 0 && GetViewTypeWord(renderer) != 0) c.viewTypeFlag = 1;
  StartAmbienceDuringIntro(controller);
  ClearViewFlags(c);
  const bool twoSets = c.event.raceKind == uint32_t(kRaceKindCatchUp) && c.presentation == 0;
  int32_t finished = 0;
  if (!FirstPauseByte()) {
    ResetCameraGlobalTo1000();
    // Without camera sets there is no intro camera: the intro is over at once.
    const uint32_t set0 = ControllerCameraSet(c, 0);
    finished = set0 != 0 ? StepCameraSetB(set0) : 1;
    if (twoSets) {
      if (const uint32_t set1 = ControllerCameraSet(c, 1); set1 != 0) StepCameraSetB(set1);
    }
  }
  if (!Paused()) UpdateVoiceSystem(StreamTables());
  UpdateRaceCommentary(c.commentary, 0);
  if (c.overlay != 0) {
    StepRaceHudLayer(c.overlay);
    DrawRaceHudLayer(c.overlay);
  }
  if (finished != 0) {
    c.phase = c.phase + 1;
    HoldVoice(StreamTables());  // the step at the intro end
  }
  SubmitRaceScene(c.scene, 0, c.manager, View(c, 0), c.presentation, twoSets ? 2 : 1, 1);
  return 0;
}

int32_t RunRaceFrameOneView(uint32_t controller) { return RunRacingFrame(controller, false); }
int32_t RunRaceFrameSplitViews(uint32_t controller) { return RunRacingFrame(controller, true); }

int32_t RunRaceFrameTwoViews(uint32_t controller) {
  RaceController& c = ControllerAt(controller);
  if (!Paused()) SignalEffects();
  ClearViewFlags(c);
  EarlyAndCarStep(c, false);
  const int32_t report = Paused() ? 0 : CallMode(c, kRaceModeStepSlot);
  if (!FirstPauseByte()) {
    ResetCameraGlobalTo1000();
    if (ModeStepState(c) <= 1) {
      StepPlayerView(c, 0);
      StepPlayerView(c, 1);
    }
    SwitchMainView(c);
  }
  FinishRacingStep(c, report);
  const int32_t main = c.mainView == 1 ? 1 : 0;
  SubmitRaceScene(c.scene, c.controllingSlot, c.manager, View(c, main), c.presentation, 1, 0);
  if (!Paused()) UpdateVoiceSystem(StreamTables());
  UpdateRaceCommentary(c.commentary, 1);
  UpdateAudio();
  StepMenu(c);
  StepOverlay(c);
  return 0;
}

}  // namespace game
