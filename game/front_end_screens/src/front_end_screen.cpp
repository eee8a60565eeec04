/*
 * Runs the front-end screen's per-frame step and holds the table of outside routines that the
 * front end's code calls. RunFrontEndScreen carries out a pending movie restart first, then the
 * cues and text steps, the map menu when it may run, and after it the lobby, leaderboard, sign-in,
 * save dialog and arcade steps. These share the one screen object: a step reads the flags and
 * values that an earlier step of the same frame left there. PostTransitionMovieInput handles the
 * transition movie separately, under the menu action flag. The remaining functions are small
 * accessors and the registration of the front end's routines.
 */
#include "game/front_end_screens/front_end_screen.h"

#include <array>
#include "game/arcade_machine/arcade_machine.h"

#include "game/audio_control/cue_slots.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_manager.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/front_end_screens/model_preview.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/main_loop/game_run.h"
#include "game/online_screens/screen_records.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_thread.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_handles.h"
#include "outside_calls.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The arcade corner draws on this table as well: its calls that close the sound stream, release
// the machine, play a cue or load textures are listed here, while the machine's start and update
// are in the corner's own table.
constexpr ClassSlot kOutsideSlots[] = {
    MakeClassSlot<&AcquireNamedTexture>(),        MakeClassSlot<&AcquireNamedTextureEx>(),
    MakeClassSlot<&UnloadTextureGroup>(),         MakeClassSlot<&QueueViewCommand53>(),
    MakeClassSlot<&SubmitRenderFrame>(),          MakeClassSlot<&QueueCommand49>(),
    MakeClassSlot<&QueueCreateSceneNode>(),       MakeClassSlot<&Apply2dDrawModeFromGlobal>(),
    MakeClassSlot<&Apply2dDrawModeBFromGlobal>(), MakeClassSlot<&ReleaseMovieLayer>(),
    MakeClassSlot<&StopMovieLayer>(),             MakeClassSlot<&UpdateGameCues>(),
    MakeClassSlot<&PlayGameCueFromRecord>(),      MakeClassSlot<&QueryCueRecord>(),
    MakeClassSlot<&StopManagedStream>(),          MakeClassSlot<&ApplyOptionSettings>(),
    MakeClassSlot<&ResetGameSettings>(),          MakeClassSlot<&PlayMenuCue>(),
    MakeClassSlot<&GetPlayerSigninState>(),       MakeClassSlot<&ResetProfileSettingsRequest>(),
    MakeClassSlot<&ReadActiveUserProfileSettings>(), MakeClassSlot<&ReadProfileSettingsForUser>(),
    MakeClassSlot<&EnumerateAchievements>(),      MakeClassSlot<&SndApplyVolumeSetting>(),
    MakeClassSlot<&SetVoiceSetSetting>(),         MakeClassSlot<&SndSetOutputConfigChecked>(),
    MakeClassSlot<&SetVibrationLevelTimed>(),     MakeClassSlot<&InstantiateMovie>(),
    MakeClassSlot<&SetMovieSoundCallbacks>(),     MakeClassSlot<&ReleaseUiMovieHandle>(),
    MakeClassSlot<&RestartMovie>(),               MakeClassSlot<&AdvanceMovie>(),
    MakeClassSlot<&PostGamepadToMovie>(),         MakeClassSlot<&DrawUiMovie>(),
    MakeClassSlot<&GotoNamedObjectLabel>(),       MakeClassSlot<&PlayNamedObject>(),
    MakeClassSlot<&StopNamedObject>(),            MakeClassSlot<&OpenSigninUi>(),
    MakeClassSlot<&PollProfileSettingsRequest>(), MakeClassSlot<&ReleaseProfileSettings>(),
    MakeClassSlot<&EvaluateUnlocks>(),            MakeClassSlot<&OpenMovieLayer>(),
    MakeClassSlot<&PlayMovieLayer>(),             MakeClassSlot<&SetMovieLayerLoop>(),
    MakeClassSlot<&StopGameCues>(),               MakeClassSlot<&PlayGameCue>(),
    MakeClassSlot<&Set2dDrawMode>(),              MakeClassSlot<&Set2dDrawModeB>(),
    MakeClassSlot<&Begin2dBatch>(),               MakeClassSlot<&End2dBatch>(),
    MakeClassSlot<&DrawTexturedQuad>(),           MakeClassSlot<&CloseArcadeSoundStream>(),
    MakeClassSlot<&ReleaseArcadeMachine>(),
};

}  // namespace

// The span stays valid for the whole run, since it views a constant array with static storage.
std::span<const ClassSlot> FrontEndOutsideSlots() { return kOutsideSlots; }

uint32_t ReadMovieVariable(uint32_t slot, uint32_t name, uint32_t result) {
  return CallGuest<uint32_t>(kMovieGetIntVariableAddress, slot, name, result);
}
void WriteMovieVariable(uint32_t slot, uint32_t name, int32_t value) {
  CallGuest(kMovieSetIntVariableAddress, slot, name, value);
}

// Answers 0 while there is no game object, so a caller has to be ready for 0.
uint32_t FrontEndRenderer() {
  const GameObject* game = CurrentGameObject();
  return game == nullptr ? 0 : uint32_t(game->renderer);
}

// The map menu is held back while either input hold is set, even though its run flag stays on; it
// goes on once both are 0.
bool DispatcherRunsMovieMenu(uint32_t screen) {
  const FrontEndScreen& s = FrontEndAt(screen);
  return s.movieMenuRuns != 0 && s.base.inputHeldA == 0 && s.base.inputHeldB == 0;
}

void ApplyPadTextSteps() {
  auto font = GuestRef<FontSystem>(GetFontSystem());
  const auto& pad = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
  // Each call begins again from the usual step, so letting go of the pad restores it without any
  // kept state. The two tests are not exclusive: with both values held the second one wins.
  TextStepPair step = kTextStepUsual;
  if (uint16_t(pad.analog[8]) >= kPadValueHeld) step = kTextStepFirstHeld;
  if (uint16_t(pad.analog[9]) >= kPadValueHeld) step = kTextStepSecondHeld;
  font->horizontalStep = step.horizontal;
  font->verticalStep = step.vertical;
}

// The steps run in this order on each call, and the result is always 0. The pending restart comes
// first, so that a movie which asked to restart itself does so outside its own running block.
uint32_t RunFrontEndScreen(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  RunPendingMovieRestart();
  Outside<&UpdateGameCues>(MenuCueObject());
  ApplyPadTextSteps();
  if (DispatcherRunsMovieMenu(screen)) {
    const uint32_t menu = MovieMenuScreenObject();
    RunMovieMenuScreen(menu);
    const MovieMenuScreen& m = *GuestRef<MovieMenuScreen>(menu);
    // Copied after the menu's step, so it shows whether a video plays as of this frame. When the
    // menu does not run, the screen keeps the last value.
    s.base.suspended = m.videoPlaying;
    // A detail record of -1 means none, and spinItem then keeps the item it had.
    if (const int32_t d = m.detailRecordA; d != -1) s.spinItem = FindStageOfEvent(screen + kFrontEndRecordTables, d);
  }
  RunOnlineLobbyScreen(screen);
  UpdateLeaderboardScreen(screen);
  RunSigninProfileStep(screen);
  // The dialog gets the addresses of three screen fields, exchangeB before exchangeA, so swapping
  // them would still compile. The last one, menuActionFlag, is the flag that
  // PostTransitionMovieInput tests.
  RunSaveDataDialog(screen + kFrontEndMenuRecord, s.exchangeValue, s.exchangeIdle,
                    screen + offsetof(FrontEndScreen, exchangeB), screen + offsetof(FrontEndScreen, exchangeA),
                    screen + offsetof(FrontEndScreen, menuActionFlag));
  RunArcadeCorner(screen);
  // Comes after the lobby's step, so it works with the online record as this frame's steps left
  // it.
  AssignOnlinePlayerList(SharedOnlineScreenRecord(), screen + kFrontEndOnlineRecord);
  return 0;
}

void PostTransitionMovieInput(uint32_t screen) {
  // With the flag at 0 the transition movie is neither advanced, given input nor drawn here.
  if (FrontEndAt(screen).menuActionFlag == 0) return;
  const uint32_t slot = screen + kFrontEndTransitionSlot;
  // The movie is advanced before it is drawn, so the picture shows the frame just reached.
  Outside<&AdvanceMovie>(slot);
  Outside<&PostGamepadToMovie>(slot);
  Outside<&DrawUiMovie>(slot);
}

void RegisterFrontEndScreenRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kOutsideSlots);
  RegisterScreenCommandRoutines(builder);
  RegisterFrontEndBuildRoutines(builder);
  RegisterScreenHandlerRoutines(builder);
  RegisterArcadeCornerRoutines(builder);
  RegisterModelPreviewRoutines(builder);
  RegisterPreviewElementRoutines(builder);
}

}  // namespace game
