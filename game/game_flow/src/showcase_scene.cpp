/*
 * Runs a showcase: a timed scene with a camera track, an animated car, a movie screen and streamed
 * audio, all held in one ShowcaseScene record in guest memory. StartShowcaseScene builds the scene
 * and then its screen, UpdateShowcaseScene advances it by one clock unit per call until it returns
 * 1, and EndShowcaseScene takes everything down. The constants and class tables they use live in
 * guest memory too, so WriteShowcaseImageData, WriteShowcaseClassTables and
 * RegisterShowcaseRoutines have to run before a scene starts. The camera and the screen are guest
 * objects, closed and deleted through their class tables rather than by direct calls.
 */
#include "game/game_flow/showcase_scene.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/audio_control/free_listener.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/language_bank.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/stream_manager.h"
#include "game/cameras/player_view.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/particle_effects/effect_assets.h"
#include "game/particle_effects/effect_system.h"
#include "game/race/race_frames.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_thread.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/view_render/view_draw.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

auto Scene(uint32_t scene) { return GuestRef<ShowcaseScene>(scene); }
// Reads the value from guest memory at every use, so it is only meaningful once
// WriteShowcaseImageData has stored it.
float ShowcaseConstant(uint32_t constant) { return Load<float>(constant); }

// The render system of the game object (word +24).
uint32_t ShowcaseRenderer() {
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  // Gives 0 while there is no game object; EffectWorkerObject passes that 0 on, and the wait loop
  // in EndShowcaseScene tests for it.
  return game_object != 0 ? uint32_t(GuestRef<GameObject>(game_object)->renderer) : 0;
}
uint32_t EffectWorkerObject(uint32_t renderer) {
  return renderer != 0 ? Load<uint32_t>(renderer + kRendererEffectWorkerOffset) : 0;
}

uint32_t ShowcaseScreenSlot(uint32_t screen, uint32_t slot) { return VirtualRoutine(screen, slot); }

// The start and the end reach the effect system, the render system, the
// texture registry, the audio and the scene flag through the function table,
// where each routine is registered (RegisterShowcaseRoutines).
template <auto Fn, typename... A> auto Outside(A... args) {
  using Result = decltype(Fn(args...));
  // The result type is deduced from the routine itself, so a call site names only the routine and
  // its arguments.
  return CallGuest<Result>(rex::HostRoutineAddress<Fn>(), args...);
}
// Each routine called through Outside in this code is listed here, and RegisterShowcaseRoutines
// registers the whole list. A new Outside call needs its routine added as well.
constexpr ClassSlot kOutsideSlots[] = {
    MakeClassSlot<&BindEffectAssets>(),   MakeClassSlot<&UnbindEffectAssets>(),
    MakeClassSlot<&ResumeEffectWorker>(), MakeClassSlot<&SuspendEffectWorker>(),
    MakeClassSlot<&SetSceneFlagByte>(),   MakeClassSlot<&ViewSetupPair>(),
    MakeClassSlot<&ViewCallJ>(),          MakeClassSlot<&ViewCallI>(),
    MakeClassSlot<&ViewCallSetState2>(),  MakeClassSlot<&ViewCallE>(),
    MakeClassSlot<&ViewCallF>(),          MakeClassSlot<&ViewCallD>(),
    MakeClassSlot<&SubmitRenderFrame>(),  MakeClassSlot<&AcquireNamedTextureEx>(),
    MakeClassSlot<&UnloadTextureGroup>(), MakeClassSlot<&DestroyResourceContext>(),
    MakeClassSlot<&InitRaceAudio>(),      MakeClassSlot<&StartRaceStream>(),
    MakeClassSlot<&StopAllCarSounds>(),
};

constexpr ClassSlot kCameraSlots[] = {MakeClassSlot<&DestroyShowcaseCamera>()};
constexpr ClassSlot kInterfaceSlots[] = {MakeClassSlot<&GetShowcaseScreenWord>()};
// Declared ahead of its body because kDeleteSlot below takes its address.
uint32_t DeleteShowcaseScreen(uint32_t screen, uint32_t flags);
constexpr ClassSlot kDeleteSlot = MakeClassSlot<&DeleteShowcaseScreen>();
constexpr ClassSlot kFinishSlot = MakeClassSlot<&RequestScreenFinish>();
constexpr ClassSlot kWordSlot = MakeClassSlot<&GetShowcaseScreenWord>();

// The showcase's three class tables in one room: the camera's (one slot),
// the screen's and the screen's embedded interface's.
uint32_t ShowcaseClassTableRoom() {
  // Allocated on the first call and kept for the run, so the three table addresses never change.
  // Word 0 is the camera's slot, the next kShowcaseScreenSlotCount words are the screen's, and the
  // last word is the interface's.
  static const uint32_t room = rex::memory::AllocateGuestData(4 * (1 + kShowcaseScreenSlotCount + 1));
  return room;
}

// The screen's own destructor: back to the screen base, freed on bit 0.
uint32_t DeleteShowcaseScreen(uint32_t screen, uint32_t flags) {
  // The base is restored while the memory is still owned; only then may bit 0 free it. The
  // returned address is just a value once the block has been freed.
  RestoreScreenObjectBase(screen);
  if (flags & 1) console::OperatorDelete(screen);
  return screen;
}

}  // namespace

uint32_t ShowcaseCameraClassTable() { return ShowcaseClassTableRoom(); }
uint32_t ShowcaseScreenClassTable() { return ShowcaseClassTableRoom() + 4; }
uint32_t ShowcaseScreenInterfaceTable() { return ShowcaseClassTableRoom() + 4 * (1 + kShowcaseScreenSlotCount); }

// Stores the numbers that ShowcaseConstant reads back. Times are in clock units, and the clock
// grows by ShowcaseUnit per update, so 60 units are 60 updates.
void WriteShowcaseImageData() {
  // Our values by role: the clock counts frames; the tracks start after a
  // second, the player may skip after two; half a second is held after the
  // camera track's end, and its last five frames are trimmed; one frame's
  // clock step of the render system is 1/60 s. Wheels under 1 cm do not
  // spin; the A side and the rear axle lie at -0.5 of track and wheelbase,
  // the B side and the front axle at +0.5; a 16-bit angle unit is 1/65,536
  // of a turn.
  Store<float>(ShowcaseZero, 0.0f);
  Store<float>(ShowcaseUnit, 1.0f);
  Store<float>(ShowcaseLeadIn, 60.0f);
  Store<float>(ShowcaseSkipTime, 120.0f);
  Store<float>(ShowcaseEndHold, 30.0f);
  Store<float>(ShowcaseEndTrim, 5.0f);
  Store<float>(ShowcaseClockScale, 1.0f / 60.0f);
  Store<float>(WheelMinRadius, 0.01f);
  Store<float>(WheelSideFactorA, -0.5f);
  Store<float>(WheelSideFactorB, 0.5f);
  Store<float>(BinaryAngleScale, 1.0f / 65536.0f);
}

// Clears the cursor before binding, so a block of 0 leaves it all zero and returns 0. Returns 1
// only when PrepareAnimClip accepts the block.
uint32_t BindTrackCursor(uint32_t cursor, uint32_t block) {
  std::memset(GuestToHost(cursor), 0, sizeof(TrackCursor));
  const uint64_t extent = block != 0 ? console::HeapBytesFrom(block) : 0;
  // The byte count is 64 bits wide but the size passed on has 32. It is capped because a plain
  // cast would turn 0x100000000 into 0.
  const uint32_t size = extent > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(extent);
  return block != 0 && PrepareAnimClip(cursor, block, size) ? 1 : 0;
}

// An unbound cursor has header 0 and counts as 0 frames, so callers need no check of their own.
uint32_t TrackCursorFrames(uint32_t cursor) {
  const uint32_t block = GuestRef<TrackCursor>(cursor)->header;
  return block != 0 ? Load<uint16_t>(block + offsetof(AnimClipHeader, frame_count)) : 0;
}

// Effects are bound and their worker resumed before the scene is set up, and the screen comes
// last. EndShowcaseScene undoes the effect binding, the worker and the flag at its very end.
void StartShowcaseScene(uint32_t scene) {
  Outside<&BindEffectAssets>();
  Outside<&ResumeEffectWorker>(EffectWorkerObject(ShowcaseRenderer()));
  Outside<&SetSceneFlagByte>(1u);
  SetUpShowcaseScene(scene);
  CreateShowcaseScreen(scene);
}

// Expects the scene's input words (scene data, car data, tracks, stream key) to be filled in
// already; it only reads those. The parameter records for the render system are built on this
// routine's guest stack frame.
void SetUpShowcaseScene(uint32_t scene) {
  auto s = Scene(scene);
  const uint32_t renderer = ShowcaseRenderer();
  GuestStackFrame frame;

  const uint32_t memory = console::OperatorNew(kShowcaseResourceContextSize);
  // A failed allocation leaves context 0, which still goes into the load record; EndShowcaseScene
  // then has nothing to destroy.
  const uint32_t context = memory != 0 ? CreateResourceContext(memory, 0) : 0;
  s->resourceContext = context;
  const uint32_t load = frame.Allocate(kShowcaseSceneLoadRecordSize);
  Store<uint32_t>(load + 0, context);
  Store<uint32_t>(load + 4, 0);
  // Words 0 to 6 land at offsets 8 to 32. Word 7 does not follow them directly: offset 36 holds 0
  // and word 7 goes to offset 40.
  for (uint32_t i = 0; i < 7; ++i) Store<uint32_t>(load + 8 + 4 * i, s->sceneData[i]);
  Store<uint32_t>(load + 36, 0);
  Store<uint32_t>(load + 40, s->sceneData[7]);
  Outside<&ViewSetupPair>(renderer, load);

  const uint32_t activation = frame.Allocate(kShowcaseActivationRecordSize);
  const uint32_t words[5] = {0, 1, 0, 0, 1};
  for (uint32_t i = 0; i < 5; ++i) Store<uint32_t>(activation + 4 * i, words[i]);
  Outside<&ViewCallJ>(renderer, activation);

  Store<uint8_t>(ShowcaseRenderFlag(), 1);
  if (s->carTextureList != 0) Outside<&AcquireNamedTextureEx>(uint32_t(s->carTextureList), 1u);

  const uint32_t car = frame.Allocate(kShowcaseCarDescriptionSize);
  // Only offsets 0 and 32 are filled below, so the clear makes every other field 0.
  std::memset(GuestToHost(car), 0, kShowcaseCarDescriptionSize);
  Store<uint32_t>(car + 0, s->carData);
  Store<float>(car + 32, ShowcaseConstant(ShowcaseEndTrim));
  Outside<&ViewCallI>(renderer, 0u, car);

  const float zero = ShowcaseConstant(ShowcaseZero), unit = ShowcaseConstant(ShowcaseUnit);
  s->clock = zero;
  s->previousClock = zero;
  s->frontWheelAngle = zero;
  s->rearWheelAngle = zero;
  s->endHold = ShowcaseConstant(ShowcaseEndHold);
  // Both positions become the point (0, 0, 0, 1). The audio update reads carPosition from the
  // first update on, long before BuildCarPose first runs at clock 60.
  for (auto* position : {s->carPosition, s->previousCarPosition}) {
    position[0] = zero;
    position[1] = zero;
    position[2] = zero;
    position[3] = unit;
  }

  const uint32_t camera = console::OperatorNew(kShowcaseCameraSize);
  if (camera != 0) {
    InitViewTarget(camera, 1);
    Store<uint32_t>(camera + kShowcaseCameraTrack, 0);
    // The class table is what lets EndShowcaseScene reach DestroyShowcaseCamera through slot 0.
    Store<uint32_t>(camera, ShowcaseCameraClassTable());
  }
  s->camera = camera;
  // A camera track that is missing or refused is not bound: the camera
  // stays where it is and the end time is ShowcaseZero.
  s->endTime = zero;
  if (camera != 0) {
    Store<uint32_t>(camera + kShowcaseCameraTrack, s->cameraTrack);
    if (BindTrackCursor(camera + kShowcaseCameraCursor, s->cameraTrack) != 0) {
      // The count is made signed before 1 is taken off, so 0 frames gives -1 instead of wrapping.
      // A track of 300 frames ends at 300 - 1 - 5 = 294.
      s->endTime = float(int32_t(TrackCursorFrames(camera + kShowcaseCameraCursor)) - 1) - ShowcaseConstant(ShowcaseEndTrim);
    } else {
      Store<uint32_t>(camera + kShowcaseCameraTrack, 0);
    }
  }

  // The audio is handed the camera, so this has to follow the camera's creation.
  Outside<&InitRaceAudio>(RaceAudio(), camera);
  Outside<&StartRaceStream>(StreamManager(), int32_t(uint32_t(s->streamKey)));

  const struct {
    uint32_t cursor, track;
  } cursors[] = {{scene + uint32_t(offsetof(ShowcaseScene, bodyCursor)), s->bodyTrack},
                 {scene + uint32_t(offsetof(ShowcaseScene, firstSwitchCursor)), s->firstSwitchTrack},
                 {scene + uint32_t(offsetof(ShowcaseScene, secondSwitchCursor)), s->secondSwitchTrack},
                 {scene + uint32_t(offsetof(ShowcaseScene, driveCursor)), s->driveTrack}};
  for (const auto& c : cursors) {
    // The result is not used: a track that is absent or refused does not stop the set-up.
    if (c.track != 0) BindTrackCursor(c.cursor, c.track);
  }
  LoadWheelLayout(scene + offsetof(ShowcaseScene, wheels), s->carData);
}

// Draws with the current clock, then advances it, then tests for the end. Returns 1 when the
// showcase is over, by a skip or by running out, and 0 while it goes on.
uint32_t UpdateShowcaseScene(uint32_t scene) {
  auto s = Scene(scene);
  const uint32_t renderer = ShowcaseRenderer();
  const float t = s->clock;
  const float zero = ShowcaseConstant(ShowcaseZero), unit = ShowcaseConstant(ShowcaseUnit);
  if (!(t - ShowcaseConstant(ShowcaseLeadIn) < zero)) {
    // At clock 60 this is -1, at clock 61 it is 0. The camera gets the value clamped to 0, so both
    // updates show its first frame, while BuildCarPose receives the unclamped value.
    const float track_time = (t - ShowcaseConstant(ShowcaseLeadIn)) - unit;
    if (s->cameraTrack != 0 && s->camera != 0) ApplyViewAnimation(s->camera, track_time < zero ? zero : track_time);
    // Comes after the camera animation because it copies the camera's position into the view
    // record.
    SubmitShowcaseView(scene);
    BuildCarPose(scene, track_time);
    PollShowcaseScreen(scene);
  }
  // Both clocks are kept so that the step below is their difference: one unit times 1/60, or 1/60
  // s per update.
  s->previousClock = float(s->clock);
  s->clock = float(s->clock) + unit;

  GuestStackFrame frame;
  const uint32_t step = frame.Allocate(kShowcaseClockStepRecordSize);
  Store<uint8_t>(step, 0);
  Store<float>(step + 4, ShowcaseConstant(ShowcaseClockScale) * (float(s->clock) - float(s->previousClock)));
  ViewCallK(renderer, step);

  // Tests the advanced clock, so the 121st update is the first that can skip. Before that the
  // button is not even read.
  if (float(s->clock) > ShowcaseConstant(ShowcaseSkipTime) && IsConfirmPressed(ControllerRecordAddress(0)) != 0) {
    StopManagedStream(StreamManager());
    // This slot holds RequestScreenFinish, which only marks the screen's result as ready; closing
    // and deleting it is left to ReleaseShowcaseScreen.
    if (s->screen != 0) CallGuest<uint32_t>(ShowcaseScreenSlot(s->screen, kShowcaseScreenSkipSlot), uint32_t(s->screen));
    return 1;
  }
  // With an end time of 294 the hold begins at clock 295 and falls from 30 to -1 over 31 updates;
  // the next one, at clock 326, returns 1. With an end time of 0 the hold starts on the first
  // update.
  if (float(s->endTime) < float(s->clock)) {
    if (float(s->endHold) < zero) return 1;
    s->endHold = float(s->endHold) - unit;
  }
  UpdateFreeListenerAudio(RaceAudio(), s->carPosition[0], s->carPosition[1], s->carPosition[2]);
  return 0;
}

void SubmitShowcaseView(uint32_t scene) {
  auto s = Scene(scene);
  const uint32_t renderer = ShowcaseRenderer();
  GuestStackFrame frame;
  const uint32_t view = frame.Allocate(kShowcaseViewSetupRecordSize);
  // Fields not written below go to the render system as 0.
  std::memset(GuestToHost(view), 0, kShowcaseViewSetupRecordSize);
  Store<uint32_t>(view, 2);
  const uint32_t camera = s->camera;
  for (uint32_t at : {128u, 144u}) {
    for (uint32_t i = 0; i < 3; ++i) {
      // The three coordinates are copied as raw words, without conversion to float, to both
      // offsets; a missing camera gives the origin. The fourth component is set to 1 separately.
      Store<uint32_t>(view + at + 4 * i, camera != 0 ? Load<uint32_t>(camera + kShowcaseCameraPosition + 4 * i) : 0);
    }
    Store<float>(view + at + 12, ShowcaseConstant(ShowcaseUnit));
  }
  for (uint32_t at : {216u, 320u, 348u, 456u}) Store<int32_t>(view + at, -2);
  Store<uint32_t>(view + 484, 0x3FFFFFE);
  ViewCallH(renderer, 0, view);

  const uint32_t flags = frame.Allocate(kShowcaseViewFlagRecordSize);
  Store<uint32_t>(flags, 1);
  Store<uint8_t>(flags + 4, 0);
  Store<uint8_t>(flags + 5, 0);
  ViewCallG(renderer, flags);
}

// The order matters: sounds stop first, the views are shut down and waited for, and only then are
// textures, camera, resource context and screen released.
void EndShowcaseScene(uint32_t scene) {
  auto s = Scene(scene);
  const uint32_t renderer = ShowcaseRenderer();
  Outside<&StopAllCarSounds>(RaceAudio());
  Outside<&ViewCallSetState2>(renderer);
  Outside<&ViewCallE>(renderer, 0u, 0u);
  Store<uint8_t>(ShowcaseRenderFlag(), 0);
  Outside<&ViewCallF>(renderer);
  // The render side reads the showcase's objects until its views are done.
  for (int frame = 0; renderer != 0 && Outside<&ViewCallD>(renderer) == 0; ++frame) {
    // By now kShowcaseEndFrames frames have been submitted and the views are still busy. The wait
    // is bounded so that a stuck render side cannot hang the game; the teardown goes on after
    // logging.
    if (frame == kShowcaseEndFrames) {
      if (auto* log = CoreLogger()) {
        log->error("[showcase] the render views did not finish after {} frames; going on", kShowcaseEndFrames);
      }
      break;
    }
    // Submits another frame before the views are asked again.
    Outside<&SubmitRenderFrame>(renderer, 0u);
  }
  Outside<&UnloadTextureGroup>(3u);
  Outside<&UnloadTextureGroup>(2u);
  Outside<&UnloadTextureGroup>(1u);
  if (const uint32_t camera = s->camera; camera != 0) {
    // Flag 1 makes DestroyShowcaseCamera free the memory too, so the pointer is cleared right
    // after.
    CallGuest<uint32_t>(VirtualRoutine(camera, 0), camera, 1u);
    s->camera = 0;
  }
  if (const uint32_t context = s->resourceContext; context != 0) {
    Outside<&DestroyResourceContext>(context);
    // SetUpShowcaseScene took this memory with OperatorNew, so it is given back here once the
    // context is destroyed.
    console::OperatorDelete(context);
    s->resourceContext = 0;
  }
  ReleaseShowcaseScreen(scene);
  // The worker is suspended before the effect assets are unbound, the reverse of the start.
  Outside<&SuspendEffectWorker>(EffectWorkerObject(renderer));
  Outside<&UnbindEffectAssets>();
  Outside<&SetSceneFlagByte>(0u);
}

// Puts the showcase camera's own table back, drops the track and then destroys the view target
// underneath. The memory is freed only when bit 0 of flags is set, and the address is returned
// either way.
uint32_t DestroyShowcaseCamera(uint32_t camera, uint32_t flags) {
  Store<uint32_t>(camera, ShowcaseCameraClassTable());
  Store<uint32_t>(camera + kShowcaseCameraTrack, 0);
  DestroyViewTarget(camera);
  if (flags & 1) console::OperatorDelete(camera);
  return camera;
}

// --- The screen ------------------------------------------------------------------

void ConstructShowcaseScreen(uint32_t screen) {
  InitScreenObject(screen);
  // Stored after InitScreenObject, so that virtual calls on the screen use the showcase's table.
  Store<uint32_t>(screen, ShowcaseScreenClassTable());
  InitUiMovieHandle(screen + kShowcaseScreenMovieHandle);
  Store<uint32_t>(screen + kShowcaseScreenInterface, ShowcaseScreenInterfaceTable());
}

// If the allocation fails the scene simply runs without a screen: the skip, PollShowcaseScreen and
// ReleaseShowcaseScreen all test for 0.
void CreateShowcaseScreen(uint32_t scene) {
  auto s = Scene(scene);
  const uint32_t screen = console::OperatorNew(kShowcaseScreenSize);
  if (screen != 0) ConstructShowcaseScreen(screen);
  s->screen = screen;
  if (screen != 0) {
    CallGuest<uint32_t>(ShowcaseScreenSlot(screen, kShowcaseScreenOpenSlot), screen, uint32_t(s->screenData[0]),
                        uint32_t(s->screenData[1]));
    // Written after the open call, so the open routine cannot rely on finding the key here.
    Store<uint32_t>(screen + kShowcaseScreenStreamKey, s->streamKey);
  }
  s->screenFinished = 0;
}

// Updates the movies until UpdateScreenMovies answers 1, then latches screenFinished so that later
// calls return at once. It is reached only after the lead-in.
void PollShowcaseScreen(uint32_t scene) {
  auto s = Scene(scene);
  if (s->screenFinished != 0 || s->screen == 0) return;
  if (UpdateScreenMovies(s->screen) == 1) s->screenFinished = 1;
}

void ReleaseShowcaseScreen(uint32_t scene) {
  const uint32_t screen = Scene(scene)->screen;
  if (screen == 0) return;
  // The close routine runs while the screen is still whole; the delete slot then reaches
  // DeleteShowcaseScreen, where flag 1 frees the memory.
  CallGuest<uint32_t>(ShowcaseScreenSlot(screen, kShowcaseScreenCloseSlot), screen);
  CallGuest<uint32_t>(ShowcaseScreenSlot(screen, kShowcaseScreenDeleteSlot), screen, 1u);
}

uint32_t RequestScreenFinish(uint32_t screen) {
  GuestRef<ScreenObject>(screen)->resultReady = 1;
  return screen;
}

uint32_t GetShowcaseScreenWord(uint32_t screen) { return Load<uint32_t>(screen + kShowcaseScreenLinkedWord); }

// Reads the screen base's table, so that table must be written before this runs.
void WriteShowcaseClassTables() {
  WriteClassTable(ShowcaseCameraClassTable(), kCameraSlots);
  // The screen's table: the screen base's routines (its slots past the
  // base's answer 0) but for its own destructor, the skip notice (the
  // finish request) and the word accessor.
  const uint32_t table = ShowcaseScreenClassTable();
  for (uint32_t slot = 0; slot < kShowcaseScreenSlotCount; ++slot) {
    // Slots below kScreenSlotCount copy the base slot of the same number; each slot from there on
    // copies the base's kScreenPageSlot.
    const uint32_t base = slot < kScreenSlotCount ? slot : uint32_t(kScreenPageSlot);
    Store<uint32_t>(table + 4 * slot, Load<uint32_t>(ScreenBaseClassTable() + 4 * base));
  }
  // The three replacements must follow the copy loop, which would otherwise overwrite them with
  // the base's routines.
  WriteClassTable(table + 4 * kShowcaseScreenDeleteSlot, {&kDeleteSlot, 1});
  WriteClassTable(table + 4 * kShowcaseScreenAccessorSlot, {&kWordSlot, 1});
  WriteClassTable(table + 4 * kShowcaseScreenSkipSlot, {&kFinishSlot, 1});
  WriteClassTable(ShowcaseScreenInterfaceTable(), kInterfaceSlots);
}

// Registers the routines behind the showcase's own slots and those called through Outside. The
// slots copied from the screen base are not registered here.
void RegisterShowcaseRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kCameraSlots);
  RegisterClassTable(builder, kInterfaceSlots);
  RegisterClassTable(builder, {&kDeleteSlot, 1});
  RegisterClassTable(builder, {&kFinishSlot, 1});
  RegisterClassTable(builder, {&kWordSlot, 1});
  RegisterClassTable(builder, kOutsideSlots);
}

}  // namespace game
