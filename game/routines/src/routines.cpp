/*
 * Gathers the guest-callable routines of the console libraries and the game's subsystems into one
 * function table. RegisterGameRoutines hands the same builder to one registrar after another, and
 * GameFunctionTable runs that sequence on a builder of its own and keeps the built result for the
 * life of the program. The order of the calls carries meaning, since a later entry can take the
 * place of an earlier one. Nothing is looked up or run through the table here; callers just get a
 * read-only reference to it.
 */
#include "game/routines/routines.h"

#include "console/audio.h"
#include "console/content.h"
#include "console/d3d.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/online_screens/online_lobby.h"
#include "game/audio_control/sound_facade.h"
#include "game/cameras/camera_data.h"
#include "game/cameras/camera_globals.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_data.h"
#include "game/controllers/controllers.h"
#include "game/course/course_data.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/font_system.h"
#include "game/file_io/file_io.h"
#include "game/math/math.h"
#include "game/media_platform/media_globals.h"
#include "game/movie/movie_player.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/stream_layer.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/movie_stream/video_decoder.h"
#include "game/packages/package_loader.h"
#include "game/effect_modules/billboard_render.h"
#include "game/particle_effects/effect_groups.h"
#include "game/race/race_data.h"
#include "game/race_modes/race_modes_data.h"
#include "game/system_services/system_services.h"
#include "game/common/common.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/game_flow/game_flow.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online/online_routines.h"
#include "game/session_transport/session_transport.h"
#include "game/graphics_device/graphics_manager.h"
#include "game/main_loop/game_run.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_queue/render_thread.h"
#include "game/save_data/save_data.h"
#include "game/scene/texture_registry.h"
#include "game/scene_objects/billboards.h"
#include "game/scene_objects/crossfade_models.h"
#include "game/scene_objects/effect_emitters.h"
#include "game/scene_objects/flash_fields.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_layer.h"
#include "game/scene_objects/scene_movie.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/scene_type_constants.h"
#include "game/scene_objects/spinning_props.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/triggered_emitters.h"
#include "game/scene_objects/keyframe_models.h"
#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/rotor_models.h"
#include "game/scene_objects/part_groups.h"
#include "game/hud/coded_streams.h"
#include "game/hud/layout_tables.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/sound/stream_engine.h"
#include "game/audio_control/stream_manager.h"
#include "game/audio_control/race_music.h"
#include "game/audio_control/voice_lines.h"
#include "game/audio_control/voice_system.h"
#include "game/audio_control/cue_slots.h"
#include "game/threads/thread_object.h"
#include "game/ui_runtime/ui_runtime.h"
#include "game/ui_script/script_value.h"
#include "game/ui_script/ui_script.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_render.h"

namespace game {

// Entries pile up in the caller's builder and nothing is built here, so a caller with its own
// builder can still add more before building. A new subsystem needs both its include above and a
// call below: without the call the code still compiles, and the routines it would have added are
// missing from the table with no message from here.
void RegisterGameRoutines(rex::FunctionTableBuilder& builder) {
  // The console libraries' routines first, so that host replacements added
  // after them take their place. Then each subsystem, in subsystem order.
  console::RegisterDirect3DRoutines(builder);
  // For example, an address added by this call and again by RegisterFileIoRoutines ends up with
  // the file layer's function. Moving this call below the subsystems would reverse that and bring
  // the library's routine back.
  console::RegisterContentRoutines(builder);
  console::RegisterAudioLibraryRoutines(builder);
  RegisterControllerRoutines(builder);
  RegisterMathRoutines(builder);
  RegisterCourseRoutines(builder);
  RegisterCarDynamicsRoutines(builder);
  RegisterCarClassesRoutines(builder);
  RegisterRaceRoutines(builder);
  RegisterRaceModesRoutines(builder);
  RegisterCameraRoutines(builder);
  RegisterCameraGlobalRoutines(builder);
  RegisterSystemServicesRoutines(builder);
  RegisterCommonRoutines(builder);
  RegisterThreadRoutines(builder);
  RegisterDataTableRoutines(builder);
  // Registration goes by part, not by directory: audio control has several calls in a row, so a
  // new part of it needs its own call or has to be added inside one of these.
  RegisterAudioControlRoutines(builder);
  RegisterVoiceLineRoutines(builder);
  RegisterVoiceSystemRoutines(builder);
  RegisterRaceMusicRoutines(builder);
  RegisterCueSlotRoutines(builder);
  RegisterStreamManagerRoutines(builder);
  RegisterStreamEngineRoutines(builder);
  RegisterMediaPlatformRoutines(builder);
  RegisterMovieRoutines(builder);
  RegisterMovieStreamRoutines(builder);
  RegisterDecoderGlueRoutines(builder);
  RegisterMovieSoundRoutines(builder);
  RegisterPackageLoaderRoutines(builder);
  RegisterFileIoRoutines(builder);
  RegisterSaveDataRoutines(builder);
  RegisterRenderQueueRoutines(builder);
  RegisterRenderHandlerRoutines(builder);
  RegisterGraphicsDeviceRoutines(builder);
  RegisterSceneRoutines(builder);
  // From here to RegisterSceneMovieRoutines the scene objects register kind by kind, with no loop
  // or list behind them.
  RegisterSceneRecordRoutines(builder);
  RegisterSceneDefinitionRoutines(builder);
  RegisterSceneLayerRoutines(builder);
  RegisterStampedPositionRoutines(builder);
  RegisterPlacedModelRoutines(builder);
  RegisterPathModelRoutines(builder);
  RegisterBillboardRoutines(builder);
  RegisterSpinningPropRoutines(builder);
  RegisterFlashFieldRoutines(builder);
  RegisterEffectEmitterRoutines(builder);
  RegisterTriggeredEmitterRoutines(builder);
  RegisterKeyframeModelRoutines(builder);
  RegisterCabinWheelRoutines(builder);
  RegisterRotorModelRoutines(builder);
  RegisterPartGroupRoutines(builder);
  RegisterCrossfadeModelRoutines(builder);
  RegisterSceneMovieRoutines(builder);
  RegisterMpegVideoRoutines(builder);
  RegisterVideoDecoderRoutines(builder);
  RegisterDraw2dRoutines(builder);
  RegisterScreenElementRoutines(builder);
  RegisterHudRoutines(builder);
  RegisterStreamCoderRoutines(builder);
  RegisterViewRenderRoutines(builder);
  RegisterPartAnimatorRoutines(builder);
  RegisterScreenObjectRoutines(builder);
  RegisterFrontEndScreenRoutines(builder);
  RegisterOnlineScreensRoutines(builder);
  RegisterArcadeMachineRoutines(builder);
  RegisterParticleEffectRoutines(builder);
  RegisterEffectModuleRoutines(builder);
  RegisterUiRuntimeRoutines(builder);
  RegisterScriptValueRoutines(builder);
  RegisterUiScriptRoutines(builder);
  RegisterMoviePlayerRoutines(builder);
  RegisterGameFlowRoutines(builder);
  RegisterOnlineManagerRoutines(builder);
  RegisterOnlineServicesRoutines(builder);
  RegisterSessionTransportRoutines(builder);
  // Being last, this call wins over the ones before it where an address is added twice.
  RegisterMainLoopRoutines(builder);
}

const std::vector<rex::PPCFuncMapping>& GameFunctionTable() {
  // The lambda runs on the first call; C++ makes other threads that arrive meanwhile wait for it
  // to finish. A registrar must not call GameFunctionTable itself, because re-entering the
  // initialisation of a local static is undefined.
  static const std::vector<rex::PPCFuncMapping> table = [] {
    // This builder lives just for the lambda, so entries put into some other builder do not show
    // up in this table.
    rex::FunctionTableBuilder builder;
    RegisterGameRoutines(builder);
    // Sorting makes the table's order independent of the registration order. The closing zero
    // entry counts in size(): three distinct addresses give four elements.
    return builder.Build();
  }();
  // The vector is const and never rebuilt, so its element addresses stay put and can be handed on
  // as a plain pointer.
  return table;
}

}  // namespace game
