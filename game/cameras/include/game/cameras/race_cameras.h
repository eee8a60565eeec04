// The race's camera sets at work: the set-up from the course's camera data,
// the intro step, the spectator selection, the pad input, the per-frame
// player-view update and the small steps they share. All on the game's main
// thread, inside the race's set-up and frames; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <string>

namespace game {

// ---- Set-up ----------------------------------------------------------------------

// Binds the course's camera data (+20536, checked as the set-up checks it)
// and its shot table (+20540) by their names, each only while unbound.
// Returns the race's lead-in before the countdown, in frames (always
// kCameraLeadInFrames).
uint32_t BindCameraData(uint32_t set);
inline constexpr uint32_t kCameraLeadInFrames = 204;
// Sets the camera set up for one race (set, primary view, secondary view or
// 0, player car, car table, car count, view mode 0 or 1, after-intro camera,
// callback column, controller index, camera data or 0, shot table or 0,
// input lock, player slot). A camera data block that does not hold
// together, or none, is replaced by the empty block of the image (logged
// once); over 16 cars the per-car cameras serve the first 16 (logged).
void SetupCameraSet(uint32_t set, uint32_t primary_view, uint32_t secondary_view, uint32_t car, uint32_t cars,
                    int32_t car_count, int32_t view_mode, uint32_t after_intro, uint32_t callback_column,
                    uint32_t controller, uint32_t data, uint32_t second_data, uint32_t input_lock, uint32_t player_slot);
// Why the camera data block cannot be used (its header, a script or zone
// list running past its allocation, a zone outside it), or empty. The
// image's empty block passes.
std::string CheckCameraDataBlock(uint32_t block);
// The block when it passes the check, else the empty block (logged once).
uint32_t UsableCameraData(uint32_t block);
// Fills the unset course positions of the zones of a zone list.
void ResolveZoneCoursePositions(uint32_t set, uint32_t list);
// Fills the unset course positions of the trackside and spot records that a
// script's camera-2 and camera-5 entries name (PrepareCameraScript); an
// entry whose record leaves the camera data is skipped (logged once).
void PlaceCameraRecordsOnCourse(uint32_t set, uint32_t list, uint32_t trackside, uint32_t spots);
// A spectator program index as the camera globals announce it: 0 for a
// negative one, 6 from 10 on.
int32_t AnnouncedCameraIndex(int32_t index);

// Stores 1000 into CameraTimer1000 (camera_set.h).
void ResetCameraGlobalTo1000();

// ---- The set step ------------------------------------------------------------------

// One intro step: 0 while the intro runs (or the game is paused), 1 when it
// ran to its length, 2 when a button skipped it.
int32_t StepCameraSetB(uint32_t set);
// The views' eye scaled, their reference point on the grid, their angles
// negated: the form the render view and the game read (FinishPlayerViewStep).
void AdjustPlayerViews(uint32_t set);
// The spectator mode's frame: program, watched car, choice, the cameras
// (StepDirectorCameraModeOnline).
void SelectSpectatorCamera(uint32_t set);
void StepSpectatorCameras(uint32_t set);
// Camera 2 requested with an unchanged parameter but out of range: camera 4
// instead, for as long as the script keeps asking (HandOverCameraTwo).
void CheckCamera2Fallback(uint32_t set);
// The spectator's progress: best lap and position of the set's car, the
// behind and caught-up flags, the program index (LapTrackSpectator).
void TrackDirectorProgressOnline(uint32_t set);
// Camera 6 fed with the script's shot, then its motion (StepCamera6Program).
void FeedShotCamera(uint32_t set);
// The spot camera's initialise and start (slots 1 and 3 of CameraKind5;
// the start is SetPoseCameraParameter).
void InitSpotCamera(uint32_t camera, uint32_t block);
void StartSpotCamera(uint32_t camera, uint32_t parameter);
// The set's shake per frame: the noise, then the two spring steps
// (StepViewMotion).
void UpdateCameraShake(uint32_t shake);
void UpdateShakeNoise(uint32_t shake);
// The per-frame update of a set's player views (unless paused): the shake,
// the mode's camera step, the adjustment, the hand-over to the render view.
void UpdatePlayerView(uint32_t set);

// The two view-mode routines of the callback table (RunViewModeRoutine0 and
// RunViewModeRoutine1).
void StepPlayerCameraMode(uint32_t set);
void StepDirectorCameraMode(uint32_t set);

// ---- Input -------------------------------------------------------------------------

// The watched car stepped with the pad, skipping invalid cars.
void SelectWatchedCar(uint32_t set);
// The camera choice cycled with the pad: in the spectator mode, and in
// view mode 1 (StepDirectorInput).
void CycleSpectatorCamera(uint32_t set);
void CycleViewModeCamera(uint32_t set);
// The pad's step of the two cycle routines, -2 to 2.
int32_t ReadPadStepAxis(uint32_t record);
// View mode 0's opening: the shot camera for 1,500 clock units, then once
// the after-intro camera, then camera 1's motion (StepPlayerCameraIntro).
void StepOpeningCameras(uint32_t set);
// The step of two button pairs of the controller record's pressed word
// (+20): +1 for 0x10, else -1 for 0x40; plus +1 for 0x40000, else -1 for
// 0x80000. From -2 to 2.
int32_t ReadHeldButtonAxis(uint32_t record);

// ---- Camera behaviours the set step calls ----------------------------------------

// The director's progress and its camera step (view mode 1).
void TrackDirectorProgress(uint32_t set);
void StepDirectedCameras(uint32_t set);
// Advances the first count (at most 16) oscillators of a list by dt and
// writes the two sums of their turned amplitudes (AdvanceAngleKeyTable).
void StepOscillatorList(uint32_t list, float dt);
// The opening shot by race clock (SelectCamera6SpecialRecord): 0 while a
// program runs; shot 11 from the late threshold, 10 from the early one,
// else the camera's variant. A shot past the table gives 0 (logged once).
uint32_t ChooseOpeningShot(uint32_t camera);
// Shot `index` of a shot table, or 0 when it lies past the table's
// allocation (logged once).
uint32_t ShotRecord(uint32_t table, int32_t index);
// Starts a shot on camera 6 (RestartRecordCamera): the cut flags, the
// clock, the eye offsets that keep the eye path off the car, the start eye,
// angles and field of view.
void StartCameraShot(uint32_t camera, uint32_t shot);
// The shake block's spring steps (ShakeStepB and ShakeStepC): a trigger of
// the car starts a damped oscillation of the spring's offset.
void StepMotionSpringB(uint32_t shake);
void StepMotionSpringA(uint32_t shake);
// 1 when camera 2's own car is within CameraAnchorRange of the camera's
// anchor record (Camera2OutOfRange), else 0.
uint32_t TestCarNearAnchor(uint32_t camera);

// The camera classes' shared operations: initialisations that take over
// the view block (with the shake block's address; with the trackside
// table; the base fields only), the activations of camera 0 and of the chase
// cameras on the player's views, and the stop that resets the first view's
// parameters (+416 = 0, +420..+444 = -2).
void InitCameraWithMotion(uint32_t camera, uint32_t block);
void InitCameraWithData(uint32_t camera, uint32_t block);
void InitCameraBase(uint32_t camera, uint32_t block);
void ActivateSetCamera(uint32_t camera, uint32_t parameter);
void ActivateTrackingCamera(uint32_t camera, uint32_t parameter);
void ResetViewParameters(uint32_t camera);
// The shot camera's initialise (on the set's shot table, starting shot 0)
// and activation; the start of a shot with its start pose.
void InitShotCamera(uint32_t camera, uint32_t block);
void ActivateShotCamera(uint32_t camera, uint32_t parameter);
// One frame of the shot camera (its TrackCamera slot): the shot's pivot,
// eye and target paths with their rotation, in the car's frame or about its
// position, the eye kept off the course's walls (which turns the camera to
// follow mode: fixed offsets from the car), the view and sway angles and
// the field of view.
void StepShotCamera(uint32_t camera);
// The shot camera's view output (its UpdateActiveCamera slot): the eye, the
// field of view, the two angle records and the shot's fixed turn, the
// reference point, the course positions and the shot's display words.
void UpdateCameraKind6(uint32_t camera);
// The view angles (heading, pitch, 0; order code 4) of a direction
// (DirectionToViewAngles). Returns out.
uint32_t DirectionToEulerRecord(uint32_t out, float x, float y, float z);

// Stands in for the step constants and the empty camera data.
void WriteCameraMotionImageData();
void WriteCameraDataImageData();

}  // namespace game
