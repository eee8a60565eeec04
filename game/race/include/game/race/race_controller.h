// The race controller: the 856-byte object that runs one race. The game
// flow creates it by race kind (classes A to D on one base), sets it up
// once (slot 1), updates it once per frame (slot 2: the handler of its phase
// table that the phase word names) and deletes it (slot 0). It owns the
// race manager, the views, the camera sets, the race mode, the HUD object
// and the race scene.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/race_records.h"
#include "game/support/guest.h"

namespace game {

struct RaceController {
  be<uint32_t> classTable;
  uint8_t unused004[4];
  EventRecord event;          // +68 is the race kind
  CourseRecord course;
  be<int32_t> seed;
  be<int32_t> presentation;   // 0 the ordinary race
  be<int32_t> phaseReset;     // non-zero: the next update runs phase 0
  be<uint32_t> soundState;
  be<int32_t> streamToggle;
  be<int32_t> menuSwitch;
  be<int32_t> viewTypeFlag;
  be<uint32_t> manager;       // RaceManager
  be<uint32_t> views;         // view 0 of four RaceViews
  be<uint32_t> raceMode;
  be<uint32_t> overlay;
  be<uint32_t> commentary;    // RaceCommentary (2,004 bytes)
  be<uint32_t> cameraSets;    // set 0 of four CameraSet objects
  be<int32_t> phase;
  be<uint32_t> word32C;
  be<int32_t> modeResult;     // race mode +764, kept by ReleaseRaceParts
  be<int32_t> raceReport;     // what the race mode's step reported at the end
  be<int32_t> stateResultA;   // race state +812, kept by ReleaseRaceParts
  be<int32_t> stateResultB;   // race state +816
  be<int32_t> controllingSlot;  // class A
  be<int32_t> viewCount;
  be<int32_t> mainView;       // class A's special presentation
  be<int32_t> cameraFlag;
  be<uint32_t> scene;         // RaceScene (1,152 bytes)
  be<uint32_t> menu;          // the in-race menu
};
static_assert(offsetof(RaceController, event) == 8);
static_assert(offsetof(RaceController, event.raceKind) == 68);
static_assert(offsetof(RaceController, course) == 72);
static_assert(offsetof(RaceController, seed) == 756);
static_assert(offsetof(RaceController, presentation) == 760);
static_assert(offsetof(RaceController, phaseReset) == 764);
static_assert(offsetof(RaceController, soundState) == 768);
static_assert(offsetof(RaceController, streamToggle) == 772);
static_assert(offsetof(RaceController, menuSwitch) == 776);
static_assert(offsetof(RaceController, viewTypeFlag) == 780);
static_assert(offsetof(RaceController, manager) == 784);
static_assert(offsetof(RaceController, views) == 788);
static_assert(offsetof(RaceController, raceMode) == 792);
static_assert(offsetof(RaceController, overlay) == 796);
static_assert(offsetof(RaceController, commentary) == 800);
static_assert(offsetof(RaceController, cameraSets) == 804);
static_assert(offsetof(RaceController, phase) == 808);
static_assert(offsetof(RaceController, word32C) == 812);
static_assert(offsetof(RaceController, modeResult) == 816);
static_assert(offsetof(RaceController, raceReport) == 820);
static_assert(offsetof(RaceController, stateResultA) == 824);
static_assert(offsetof(RaceController, stateResultB) == 828);
static_assert(offsetof(RaceController, controllingSlot) == 832);
static_assert(offsetof(RaceController, viewCount) == 836);
static_assert(offsetof(RaceController, mainView) == 840);
static_assert(offsetof(RaceController, cameraFlag) == 844);
static_assert(offsetof(RaceController, scene) == 848);
static_assert(offsetof(RaceController, menu) == 852);
static_assert(sizeof(RaceController) == 856);

// The record a class set-up builds for its race mode's set-up (892 bytes).
struct RaceDescription {
  EventRecord event;
  CourseRecord course;
  be<int32_t> seed;
  be<int32_t> laps;                // race set-up +4: the number of laps
  be<int32_t> presentation;
  be<int32_t> presetLength;        // race set-up +20: the preset run's length in frames
  be<int32_t> controllingSlot;     // class A
  be<uint32_t> manager;
  be<uint32_t> hudSlots[5];        // race set-up +5592..+5608 (its slot-store blocks): the race modes' HUD slots
  uint8_t unused31C[4];
  be<int32_t> opponentTime;        // class D: race set-up +5576, the opponent's time
  be<uint32_t> word800;            // race set-up +5664
  be<uint32_t> bestTimeA;
  be<uint32_t> bestTimeB;
  be<int32_t> leadInFrames;        // BindCameraData on camera set 0: frames before the countdown
  be<int32_t> targetTimes[9];      // race set-up +5624..+5659: three rows of three splits
  be<uint32_t> viewConfiguration;  // race set-up +5660: the race modes' HUD slot value
  be<uint32_t> startFlagExtra;     // class B: race set-up +4816, the race modes' gate word
  be<int32_t> startStyles[4];      // classes B and D: 1 for a player of start style 2
  be<int32_t> musicTrack;          // race set-up +6176
  be<int32_t> menuSwitch;          // race set-up +6172 (not class C)
  be<uint32_t> regionFlag;         // race set-up +5620
  be<uint32_t> courseWord;         // course record +16
};
static_assert(offsetof(RaceDescription, seed) == 748);
static_assert(offsetof(RaceDescription, controllingSlot) == 764);
static_assert(offsetof(RaceDescription, manager) == 768);
static_assert(offsetof(RaceDescription, hudSlots) == 772);
static_assert(offsetof(RaceDescription, opponentTime) == 796);
static_assert(offsetof(RaceDescription, leadInFrames) == 812);
static_assert(offsetof(RaceDescription, targetTimes) == 816);
static_assert(offsetof(RaceDescription, viewConfiguration) == 852);
static_assert(offsetof(RaceDescription, startStyles) == 860);
static_assert(offsetof(RaceDescription, musicTrack) == 876);
static_assert(offsetof(RaceDescription, courseWord) == 888);
static_assert(sizeof(RaceDescription) == 892);
static_assert(offsetof(RaceDescription, laps) == 752);
// The race modes call the record by what it is to them.
using RaceModeSetupRecord = RaceDescription;

// Word +16 of the race options record: `value`, or with -1 rand() % 10.
void PickRaceOption(uint32_t options, int32_t value);

inline RaceController& ControllerAt(uint32_t controller) { return *GuestRef<RaceController>(controller); }

// Slots of the controller class tables.
enum RaceControllerSlot : uint32_t {
  kRaceControllerDeleteSlot = 0,  // (controller, flags): bit 1 frees
  kRaceControllerSetupSlot = 1,   // (controller, race set-up)
  kRaceControllerUpdateSlot = 2,  // (controller): status word, 0 = go on
};

// Sizes of the parts the controller owns.
inline constexpr uint32_t kRaceViewSize = 464;
inline constexpr uint32_t kRaceViewCount = 4;
inline constexpr uint32_t kRaceViewArrayHeader = 16;
inline constexpr uint32_t kCameraSetSize = 20784;
inline constexpr uint32_t kCameraSetCount = 4;
inline constexpr uint32_t kCameraSetArrayHeader = 4;
inline constexpr uint32_t kRaceSceneSize = 1152;

// A controller of the race kind's class (0, 1, 10: B; 2: D; 3: A; 4: C),
// or 0 for any other kind or when the allocation fails.
uint32_t CreateRaceController(uint32_t race_kind);

uint32_t ConstructRaceControllerBase(uint32_t controller);
uint32_t ConstructRaceControllerA(uint32_t controller);
uint32_t ConstructRaceControllerB(uint32_t controller);
uint32_t ConstructRaceControllerC(uint32_t controller);
uint32_t ConstructRaceControllerD(uint32_t controller);

// Frees what the controller still owns: camera sets, race mode, views,
// race manager and race scene (the HUD object goes with ReleaseRaceParts).
void DestructRaceController(uint32_t controller);
// Slot 0 of each class: its class word, DestructRaceController, and with
// flag bit 1 the object freed. Return the controller.
uint32_t DeleteRaceController(uint32_t controller, uint32_t flags);
uint32_t DeleteRaceControllerA(uint32_t controller, uint32_t flags);
uint32_t DeleteRaceControllerB(uint32_t controller, uint32_t flags);
uint32_t DeleteRaceControllerC(uint32_t controller, uint32_t flags);
uint32_t DeleteRaceControllerD(uint32_t controller, uint32_t flags);

// Slot 2: the phase reset, then the phase handler; C also keeps the online
// position record.
int32_t UpdateRaceControllerA(uint32_t controller);
int32_t UpdateRaceControllerB(uint32_t controller);
int32_t UpdateRaceControllerC(uint32_t controller);
int32_t UpdateRaceControllerD(uint32_t controller);

int32_t IsPhaseResetRequested(uint32_t controller);
// +820, or 1 when it is 0.
int32_t GetRaceOutcome(uint32_t controller);
// Keeps the race's result words and frees the HUD object, camera sets, race
// mode, views and race manager; the race scene stays for the destructor.
void ReleaseRaceParts(uint32_t controller);

// ---- Set-up, frames and parts ------------------------------------------------

// Slot 1 of each class: the common set-up, the start phase and views, the
// car entries, the course line, the cars, the race mode of the class with
// its RaceDescription, the views and camera sets, race audio and streams,
// the race scene and the overlay element.
void SetupRaceControllerA(uint32_t controller, uint32_t setup);
void SetupRaceControllerB(uint32_t controller, uint32_t setup);
void SetupRaceControllerC(uint32_t controller, uint32_t setup);
void SetupRaceControllerD(uint32_t controller, uint32_t setup);
// The first step of every class set-up: the race records copied, the race
// state prepared, the race-mode globals cleared (an ordinary or online
// race), then the race manager, views, camera sets, HUD object and race
// scene made; a part whose allocation fails stays 0.
void SetupRaceControllerCommon(uint32_t controller, uint32_t setup);
// The four views (+788) and the four camera sets (+804), 0 when the
// allocation fails. The camera code calls the sets' creation
// CreateCameraSets, the constructor of one set InitCameraSet and the
// sets' deleting destructor DeleteCameraSets.
void CreateRaceViews(uint32_t controller);
void CreateRaceCameraSets(uint32_t controller);
// A camera set made and its view-block words cleared. Returns the set.
uint32_t ConstructRaceCameraSet(uint32_t set);
// A camera set's cameras and members destroyed; frees nothing.
void DestructRaceCameraSet(uint32_t set);

// Phase handlers: the intro frame, the racing frames, the end of the race
// (the scene ended, the stream step, the car sounds and the race mode
// stopped, the camera sets shut down, the manager reset and the parts
// released; class A keeps the race mode's +768, class C clears the online
// position record's state). The end handlers return 1.
int32_t RunRaceFrameNoStep(uint32_t controller);
int32_t RunRaceFrameOneView(uint32_t controller);
int32_t RunRaceFrameSplitViews(uint32_t controller);
int32_t RunRaceFrameTwoViews(uint32_t controller);
int32_t FinishRaceA(uint32_t controller);
int32_t FinishRaceB(uint32_t controller);
int32_t FinishRaceC(uint32_t controller);

// The parts' deleting destructors: with flag bit 2 the array whose count
// lies in its header, from the last element to the first; with flag bit 1
// the memory freed.
uint32_t DeleteRaceViews(uint32_t views, uint32_t flags);
uint32_t DeleteRaceCameraSets(uint32_t sets, uint32_t flags);

}  // namespace game
