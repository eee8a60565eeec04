/*
 * Runs a long list of writer functions that fill guest memory before the game starts. Two constant
 * tables drive it: one of writers that run on each call, and one that pairs a writer with the
 * address stretch that decides whether it runs. The single public function first sets up guest
 * memory, then goes through the first table, then through the second, asking of each stretch
 * whether the loaded image overlaps it. The same stretches are also compared with one another
 * while the program is compiled, so a clash inside the program's own data area stops the build
 * instead of corrupting data at run time.
 */
#include "game/image_data/image_data.h"

#include <array>
#include <iterator>

#include "game/arcade_machine/arcade_machine.h"
#include "game/cameras/camera_data.h"
#include "game/cameras/camera_globals.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/chase_cameras.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/player_view.h"
#include "game/car_classes/car_collisions.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_data.h"
#include "game/car_dynamics/car_data.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controllers.h"
#include "game/course/course_data.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/file_io/file_io.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/status_screen.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/screen_text.h"
#include "game/front_end_screens/movie_menu_screen.h"
#include "game/image_data/map_menu_data.h"
#include "game/game_flow/flow_screens.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/race_scene.h"
#include "game/game_flow/race_binding.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/target_records.h"
#include "game/main_loop/main_loop_data.h"
#include "game/main_loop/startup_data.h"
#include "game/main_loop/static_initialisers.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_globals.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/race/race_data.h"
#include "game/race_modes/race_modes_data.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/model_nodes.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/screen_primitives.h"
#include "game/render_handlers/sky_data.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/screen_pass_data.h"
#include "game/render_queue/text_labels.h"
#include "game/save_data/save_data.h"
#include "game/save_data/save_data_area.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/game_flow/showcase_scene.h"
#include "game/online/online_data.h"
#include "game/online_screens/online_result_screen.h"
#include "game/online_screens/result_panel.h"
#include "game/online_manager/online_manager_object.h"
#include "game/session_transport/session_transport.h"
#include "game/movie/movie_player.h"
#include "game/movie/movie_stages.h"
#include "game/movie/video_skip_defaults.h"
#include "game/movie_sound/adpcm_decoding.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/track_container.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/stream_clock.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/movie_stream/video_decoder.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/movie_text_layers.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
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
#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_type_constants.h"
#include "game/scene_objects/spinning_props.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/triggered_emitters.h"
#include "game/scene_objects/keyframe_models.h"
#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/rotor_models.h"
#include "game/scene_objects/part_groups.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/hud/lap_panel.h"
#include "game/hud/layout_tables.h"
#include "game/hud/race_hud_base.h"
#include "game/hud/two_player_race_hud.h"
#include "game/hud/online_race_hud.h"
#include "game/hud/race_pause_menu.h"
#include "game/hud/race_commentary.h"
#include "game/sound/sound_data.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/stream_slots.h"
#include "game/hud/coded_streams.h"
#include "game/system_services/system_services.h"
#include "game/threads/thread_object.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/script_value.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/ui_script.h"
#include "game/ui_script/display_class.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/sound_class.h"
#include "game/ui_script/math_object.h"
#include "game/ui_script/native_functions.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/value_text.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/camera_passes.h"
#include "game/view_render/inset_view.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/scene_shading.h"
#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/particle_effects/effect_resources.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module3_particles.h"
#include "game/particle_effects/module4_flipbook.h"
#include "game/particle_effects/effect_posts.h"
#include "game/effect_modules/module3_4_render.h"
#include "game/effect_modules/module1_render.h"
#include "game/effect_modules/module2_render.h"
#include "game/effect_modules/module8_render.h"
#include "game/effect_modules/billboard_render.h"
#include "game/effect_modules/module11_prisms.h"
#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/module8_streams.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/particle_effects/effect_random.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_render.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_runtime/display_object_table.h"
#include "rex/memory.h"

namespace game {
namespace {

using SectionWriter = void (*)();

// Tables of our routine addresses, and the file layer's globals (which lie
// in our own data area): written always.
constexpr SectionWriter kRoutineTables[] = {
    &WriteControllerClassTable, &WriteThreadObjectClassTable, &WriteDataTableClassTables,
    &WriteFileIoData,           &WriteScreenObjectClassTables, &WriteGameFlowData,           &WriteObjectInitialiserTable,
    &WriteTargetClassTables,    &WriteMpegVideoRoutineTables, &WriteVideoDecoderRoutineTables,
    &WriteCourseClassTables,    &WriteRenderQueueClassTables, &WriteViewRenderClassTables,
    &WriteCarDynamicsClassTables, &WriteCarClassesClassTables, &WriteRaceClassTables, &WriteRaceGlobals, &WriteCameraClassTables,
    &WriteRaceModesClassTables, &WriteRaceModesGlobals, &WriteSaveDataTables,
    &WriteResourceMapClassTable, &WriteTextureRegistryClassTable, &WriteMovieLayerClassTable,
    &WriteKeyTrackSetClassTable,
    &WriteMovieTextLayerClassTables, &WriteOnlineManagerClassTable, &WriteSessionTransportClassTables, &WriteDraw2dPointers,
    &WriteSceneDefinitionClassTables, &WriteSceneLayerClassTables, &WriteStampedPositionClassTables,
    &WritePlacedModelClassTables, &WritePathModelClassTables, &WriteBillboardClassTables, &WriteSpinningPropClassTables,
    &WriteFlashFieldClassTables, &WriteEffectEmitterClassTables, &WriteTriggeredEmitterClassTables, &WriteKeyframeModelClassTables, &WriteCabinWheelClassTables, &WriteRotorModelClassTables, &WritePartGroupClassTables, &WriteCrossfadeModelClassTables, &WriteSceneMovieClassTables, &WritePartAnimatorClassTables,
    &WriteStreamCoderClassTable, &WriteStreamFileTables,
    &WriteRaceHudClassTables, &WriteRacePauseMenuClass,
    &WriteEffectRequestHandlers, &WriteMediaPlatformData, &WriteMovieStreamData, &WriteStreamClockTables, &WriteMovieSoundData,
    &WriteScriptValueClassTables, &WriteUiScriptClassTables,
    &WriteMovieHostClassTables, &WriteMovieStageTables, &WriteDisplayObjectTableClassTable, &WriteUiMoviePlayerTables,
    &ConstructMovieMenuScreen, &WritePresetNameTexts, &WriteDisplayPropertyTexts,
    &WriteArcadeMachineTables, &WriteArcadeBlockTable,
};

// Stand-ins for the image's own data, each with the stretch of the image
// that holds it.
struct StandIn {
  // Takes no arguments and returns nothing. The writer therefore finds its target addresses
  // through its own module's constants, not through the two fields below, and cannot report a
  // failure to the loop that calls it. When a writer's data moves or grows, the stretch listed
  // beside it has to follow, because nothing here derives one from the other.
  SectionWriter write;
  // Address of the stretch's first byte in the guest's 32-bit address space. It serves twice: as
  // the start of the range that is compared with the loaded image, and as the one value that
  // decides whether the compile-time check counts the entry as part of the program's own data
  // area.
  uint32_t first;
  // Address just past the last byte, so the length is end minus first. An entry for one 4-byte
  // value ends at its address + 4, and the one-byte entry of kNoNameText ends at + 1. Two sections
  // may touch: one that ends at 0x104 and one that begins at 0x104 share no byte. The map menu's
  // entry is a long example: its tables, counts and float constants take 40,320 bytes (14,208 +
  // 21,312 + 4,480 + 32 + 32 + 192 + 64), and 24 bytes for each name follow before its end.
  uint32_t end;
};
// The stretch decides for the whole call: where a writer also fills places outside it, as the
// notes on the pause menu and the lap panel say, those places are written or left together with
// the listed stretch. Values that lie apart have entries of their own, such as the two countdown
// thresholds at 4 bytes each. One entry drawn across the gap between them would let an image that
// touches just the gap hold back both. The addresses must be compile-time constants, since the
// table is constexpr and the check below reads it while compiling.
constexpr StandIn kStandIns[] = {
    {&WriteSaveDataImageData, kNameTextTable, kSaveTextsEnd},
    {&WriteFrontEndServicesImageData, kFrontEndServicesImageData, kFrontEndServicesImageDataEnd},
    {&WriteSaveDialogImageData, kSaveDialogImageData, kSaveDialogImageDataEnd},
    {&WriteStatusScreenImageData, kStatusPanelNames, kStatusPanelNamesEnd},
    {&WriteMathImageData, kMathImageDataFirst, kMathImageDataEnd},
    {&WriteCourseConstants, kCourseImageData, kCourseImageDataEnd},
    {&WriteCarDynamicsConstants, kCarDynamicsImageData, kCarDynamicsImageDataEnd},
    {&WriteCarClassesConstants, kCarClassesImageData, kCarClassesImageDataEnd},
    {&WriteOpponentConstants, kOpponentConstantsAddress, kOpponentConstantsEnd},
    {&WriteDriverNamePatterns, kDriverNamePatterns, kDriverNamePatternsEnd},
    {&WriteNetCarConstants, kNetCarConstantsAddress, kNetCarConstantsEnd},
    {&WriteRemoteCarConstants, kRemoteCarConstantsAddress, kRemoteCarConstantsEnd},
    {&WriteCarCollisionConstants, kCarCollisionConstantsAddress, kCarCollisionConstantsEnd},
    {&WriteControllerTables, kControllerImageData, kControllerImageDataEnd},
    {&WriteSystemServicesData, kProfileSettingIds, kSystemServicesImageDataEnd},
    {&WriteLanguageData, kLanguagePathFormat, kDataTablesImageDataEnd},
    {&WritePackageDirectoryData, kPackageDirectoryImageAddress, kPackageImageDataEnd},
    {&WriteStartupNames, kStartupNames, kMainLoopImageDataEnd},
    {&WriteGraphicsImageData, kGraphicsImageDataFirst, kGraphicsImageDataEnd},
    {&WriteRenderQueueImageData, kRenderQueueImageData, kRenderQueueImageDataEnd},
    {&WriteScreenPassImageData, kScreenPassConstants, kScreenPassImageDataEnd},
    {&WriteTextLabelImageData, kLabelNearDistance, kTextLabelImageDataEnd},
    {&WriteScreenPrimitiveImageData, kCornerMeanFactor, kScreenPrimitiveImageDataEnd},
    {&WriteGraphicsViewImageData, kGraphicsViewImageData, kGraphicsViewImageDataEnd},
    {&WriteDrawParamConstants, kDrawParamConstants, kDrawParamConstantsEnd},
    {&WriteMeshTintImageData, kMeshTintColour, kMeshTintColourEnd},
    {&WriteModelNodeConstants, kModelNodeConstants, kModelNodeConstantsEnd},
    {&WriteDrawSlotData, kDrawSlotImageData, kDrawSlotImageDataEnd},
    {&WriteMeshImageData, kMeshImageData, kMeshImageDataEnd},
    {&WriteSkyImageData, kSkyImageData, kSkyImageDataEnd},
    {&WriteRaceImageData, kRaceConstants, kRaceImageDataEnd},
    {&WriteRaceModesImageData, kRaceModesConstants, kRaceModesConstantsEnd},
    {&WriteCameraImageData, kCameraImageData, kCameraImageDataEnd},
    {&WriteChaseCameraImageData, kChaseCameraConstants, kChaseCameraConstantsEnd},
    {&WriteChaseCameraSettings, kChaseSecondPitch, kChaseSecondPitch + 4},
    {&WriteMountedCameraImageData, kMountedCameraConstants, kMountedCameraConstantsEnd},
    {&WriteMountCameraImageData, kMountSubjectSettings, kMountSubjectSettingsEnd},
    {&WriteMountedCameraSettings, kMountedSecondFieldOfView, kMountedSecondPitch + 4},
    {&WriteTracksideCameraSettings, kTracksideInnerWeight, kTracksideSettingsEnd},
    {&WriteMountCameraSettings, kCameraKeyTimeStep, kCameraKind3TableEnd},
    {&WriteCameraFactorImageData, kCameraFactorA, kCameraFactorsEnd},
    {&WriteCourseCameraImageData, kCourseCameraConstants, kCourseCameraConstantsEnd},
    {&WriteFreeCameraImageData, kFreeCameraConstants, kFreeCameraConstantsEnd},
    {&WriteCoursePathTargets, CoursePathTargetA, CoursePathTargetB + sizeof(CameraZone)},
    {&WriteCameraSpanScale, CameraSpanScale, CameraSpanScale + 4},
    {&WriteCoursePointScale, kCoursePointScale, kCoursePointScale + 4},
    {&WriteCourseCameraScaleDivisor, CourseCameraScaleDivisor, CourseCameraScaleDivisor + 4},
    {&WriteDefaultCameraZone, kDefaultCameraZone, kDefaultCameraZone + sizeof(CameraZone)},
    {&WriteDirectorCameraSettings, kAimHeightOffset, kFieldOfViewTableEnd},
    {&WriteDirectorCameraConstants, kShakeAngleUnit, kReferenceDistanceFactor + 4},
    {&WriteCameraMoveSettings, kCameraAngleHalfPeriod, kCameraClockScale + 4},
    {&WriteSpotCameraSettings, kSpotShakeAtRest, kSpotShakeAtRest + 4},
    {&WriteCameraScaleGlobal, kCameraScaleGlobal, kCameraScaleGlobal + 4},
    {&WriteSpotCameraConstants, kSpotShakeAngleScale, kSpotShakeAngleScale + 4},
    {&WriteViewTargetImageData, kViewTargetFieldOfView, kViewTargetFieldOfView + 4},
    {&WriteViewAnimationImageData, kViewAnimationAspect, kViewAnimationAngleUnit + 4},
    {&WriteCameraPresetImageData, kCameraPresets, kCameraPresets + kCameraPresetCount * kCameraPresetSize},
    {&WriteEaseImageData, kEaseSineScale, kEaseLowerClamp + 4},
    {&WriteMovieLayerImageData, kMovieOne, kMovieLayerImageDataEnd},
    {&WriteMovieTextLayerImageData, kMovieTextZero, kMovieTextImageDataEnd},
    {&WriteMovieImageData, kMovieImageData, kMovieImageDataEnd},
    {&WriteVideoSkipDefaults, kVideoSkipDefaults, kVideoSkipDefaultsEnd},
    {&WriteStreamLayerImageData, kStreamImageData, kStreamImageDataEnd},
    {&WriteDecoderGlueImageData, kDecoderGlueImageData, kDecoderGlueImageDataEnd},
    {&WriteStreamClockImageData, kStreamClockImageData, kStreamClockImageDataEnd},
    {&WriteMpegVideoImageData, kMpegVideoImageData, kMpegVideoImageDataEnd},
    {&WriteVideoDecoderImageData, kVideoDecoderImageData, kVideoDecoderImageDataEnd},
    {&WriteSceneNodeImageData, kSceneNodeImageData, kSceneNodeImageDataEnd},
    {&WritePathFollowerImageData, kPathFollowerImageData, kPathFollowerImageDataEnd},
    {&WriteSoundImageData, kSoundImageData, kSoundImageDataEnd},
    {&WriteAudioControlImageData, kAudioControlImageData, kAudioControlImageDataEnd},
    {&WriteFontImageData, kLowConstant, kDraw2dImageDataEnd},
    {&WriteScreenElementImageData, kScreenElementsImageData, kScreenElementsImageDataEnd},
    {&WriteFadeStepConstant, kFadeStepConstant, kFadeStepConstant + 4},
    {&WriteHudWidgetTables, kWidgetTablesFirst, kWidgetTablesEnd},
    {&WriteRowHeight, kRowHeight, kRowHeight + 4},
    {&WriteRaceHudNames, kRaceHudNamesFirst, kRaceHudNamesEnd},
    {&WritePlayerItemNames, kPlayerItemNamesFirst, kPlayerItemNamesEnd},
    {&WriteLeaderBoardImageData, kLeaderImageDataFirst, kLeaderImageDataEnd},
    {&WriteMessageX, kMessageX, kMessageX + 4},
    {&WriteOnlineHudTexts, kOnlineTextsFirst, kOnlineTextsEnd},
    {&WriteResultScreenSize, kResultScreenWidth, kResultScreenHeight + 4},
    {&WriteLeaderBoardLabels, kLeaderBoardLabels, kLeaderBoardLabels + 12},
    // The pause menu's texture ids, phase steps and limits are written with its texts' rows.
    {&WriteRacePauseMenuImageData, kPauseMenuTextsFirst, kPauseMenuTextsEnd},
    {&WriteHudClockConstants, kHudClockConstantsFirst, kHudClockConstantsEnd},
    {&WriteHudTextureIdTables, kHudTextureIdsFirst, kHudTextureIdsEnd},
    {&WriteCountdownConstants, kCountdownConstantsFirst, kCountdownConstantsEnd},
    {&WriteSpeedFactor, kSpeedFactor, kSpeedFactor + 4},
    {&WriteLapPanelTexts, kLapPanelTextsFirst, kLapPanelTextsEnd},
    // The lap panel's scattered constants are written with the first.
    {&WriteLapPanelImageData, kLapSplitFadeStep, kLapSplitFadeStep + 4},
    {&WriteLapPanelRowConstants, kLapRowConstantsFirst, kLapRowConstantsEnd},
    {&WriteLapPanelTextPlaces, kLapTextPlacesFirst, kLapTextPlacesEnd},
    {&WriteLapPanelFrameTables, kLapFrameTablesFirst, kLapFrameTablesEnd},
    {&WriteLapPanelCounters, kLapSlideDuration, kLapSlideDuration + 4},
    {&WriteSpeedFactorAlternative, kSpeedFactorAlternative, kSpeedFactorAlternative + 4},
    {&WriteRaceInfoImageData, kRaceInfoImageDataFirst, kRaceInfoImageDataEnd},
    {&WriteRaceInfoPanelFadeStep, kRaceInfoPanelFadeStep, kRaceInfoPanelFadeStep + 4},
    {&WriteCourseMapTextImageData, kMapTextImageDataFirst, kMapTextImageDataEnd},
    {&WriteCourseMapTextRowB, kMapTextRowB, kMapTextRowB + 4},
    {&WriteCountdownLeaveThreshold, kCountdownThresholds[0], kCountdownThresholds[0] + 4},
    {&WriteCountdownHideThreshold, kCountdownThresholds[1], kCountdownThresholds[1] + 4},
    {&WriteFlowScriptImageData, kGameFlowImageData, kGameFlowImageDataEnd},
    {&WriteRaceFlowImageData, kRaceFlowImageData, kRaceFlowImageData + kRaceFlowImageDataSize},
    {&WriteFrontEndImageData, kFrontEndImageData, kFrontEndImageDataEnd},
    {&WriteFlowNames, kFlowNames, kFlowNamesEnd},
    {&WriteMenuTextNames, kMenuTextNames, kMenuTextNamesEnd},
    {&WriteLoadNames, kLoadNames, kLoadNamesEnd},
    {&WriteRaceSceneImageData, kRecordMemberNames, kRaceSceneImageDataEnd},
    {&WriteRaceBindingImageData, kRaceRecordMemberNames, kRaceBindingImageDataEnd},
    {&WriteViewImageData, kViewImageDataFirst, kViewImageDataEnd},
    {&WriteSceneShadingImageData, kSceneShadingImageDataFirst, kSceneShadingImageDataEnd},
    {&WriteCameraPassImageData, kCameraPassImageDataFirst, kCameraPassImageDataEnd},
    {&WriteGradeConstants, kGradeConstantsFirst, kGradeConstantsEnd},
    {&WritePassPresets, kPassPresetsFirst, kPassPresetsEnd},
    {&WriteInsetImageData, kInsetImageDataFirst, kInsetImageDataEnd},
    {&WriteInsetConstants, kInsetConstantsFirst, kInsetConstantsEnd},
    {&WriteFieldDescriptorImageData, FlagFieldDescriptorTable, kFieldDescriptorImageDataEnd},
    {&WriteSceneObjectConstants, kSceneObjectConstants, kSceneObjectConstantsEnd},
    {&WriteStampedPositionImageData, ReporterEntryMap, kStampedImageDataEnd},
    {&WriteFlipbookImageData, kFlipbookPhaseStep, kFlipbookImageDataEnd},
    {&WriteSceneTypeImageData, kPropDurationUnit, kSceneTypeImageDataEnd},
    {&WriteAnimatedTypeImageData, kAnimatedTypeImageData, kAnimatedTypeImageDataEnd},
    {&WritePartAnimatorImageData, kPartAnimatorImageDataFirst, kPartAnimatorImageDataEnd},
    {&WriteStreamCodeImageData, kStreamCodeTable, kStreamCodeTablesEnd},
    {&WriteViewNodeImageData, kViewNodeImageDataFirst, kViewNodeImageDataEnd},
    {&WriteOwnedAnimatorImageData, kViewNodeOwnImageData, kViewNodeOwnImageDataEnd},
    {&WriteNodeFadeStart, kNodeFadeStart, kNodeFadeStart + 4},
    {&WriteNodeKind3Radius, kNodeRadiusKind3, kNodeRadiusKind3 + 4},
    {&WriteNodeParamScale, kNodeParamScale, kNodeParamScale + 4},
    {&WriteTextLineOffsets, kTextLineOffsets, kTextLineOffsets + 12},
    {&WriteColourRampImageData, kColourRampImageDataFirst, kColourRampImageDataEnd},
    {&WriteColourSlopes, kColourSlopesFirst, kColourSlopesEnd},
    {&WriteEffectModuleImageData, kEffectImageData, kEffectImageData + 0x1A0},
    {&WriteEffectHelperImageData, kEffectC0, kEffectCurveFactor + 4},
    {&WriteEffectConstantsImageData, kEffectConstants, kEffectConstantsEnd},
    {&WriteTrailGlowImageData, kTrailGlowConstants, kTrailGlowConstantsEnd},
    {&WriteEffectDrawImageData, kEffectDrawMemberNames, kEffectDrawMemberNamesEnd},
    {&WriteCarEffectImageData, car_effects::kBase, car_effects::kEnd},
    {&WriteModule10ImageData, module10::kBase, module10::kEnd},
    {&WriteModule11ImageData, module11::kBase, module11::kEnd},
    {&WriteModule12ImageData, module12::kBase, module12::kEnd},
    {&WriteModule3ImageData, module3::kBase, module3::kEnd},
    {&WriteModule4ImageData, module4::kBase, module4::kEnd},
    {&WriteEffectPostImageData, effect_posts::kBase, effect_posts::kEnd},
    {&WriteRearWheelImageData, car_effects::kRearBase, car_effects::kRearEnd},
    {&WriteModule3QuadImageData, module3_quad::CornerXLow, module3_quad::kEnd},
    {&WriteModule1ImageData, module1::kBase, module1::kEnd},
    {&WriteModule8ImageData, module8::kBase, module8::kEnd},
    {&WriteNodeEmitterImageData, node_emitters::kBase, node_emitters::kEnd},
    {&WriteModule1QuadImageData, module1_quad::NegativeExtent, module1_quad::kEnd},
    {&WriteModule8QuadImageData, module8_quad::CornerLow, module8_quad::kEnd},
    {&WriteBillboardQuadImageData, billboard_quad::kBase, billboard_quad::kEnd},
    {&WriteModule11PrismImageData, prism::kBase, prism::kEnd},
    {&WriteModule2StripImageData, module2_strip::AcrossFar, module2_strip::kEnd},
    {&WriteShowcaseImageData, kShowcaseImageData, kShowcaseImageDataEnd},
    {&WriteCommentaryImageData, kCommentaryImageDataFirst, kCommentaryImageDataEnd},
    {&WriteUiRuntimeErrorTexts, kMapEraseEndText, kLogicErrorTextsEnd},
    {&WriteUiRuntimeImageData, kUiRuntimeImageData, kUiRuntimeImageDataEnd},
    {&WriteUiMoviePlayerImageData, kUiMovieImageData, kUiMovieImageDataEnd},
    {&WriteMovieInputImageData, kMovieInputImageData, kMovieInputImageDataEnd},
    {&WriteIdentityRecords, kIdentityMatrix, kIdentityRecordsEnd},
    {&WriteMovieSignatureText, kMovieSignatureText, kMovieSignatureTextEnd},
    {&WriteContainerSignature, kContainerSignatureAddress, kContainerSignatureAddress + kContainerSignatureLength},
    {&WriteSoundDecoderImageData, kSoundDecoderImageDataFirst, kSoundDecoderImageDataEnd},
    {&WriteNoNameText, kNoNameText, kNoNameText + 1},
    {&WriteOnlineImageData, kOnlineImageData, kOnlineImageDataEnd},
    {&WriteOnlineResultImageData, kOnlineResultImageData, kOnlineResultImageDataEnd},
    {&WriteResultPanelImageData, kSharedResultVariableNames, kResultPanelImageDataEnd},
    {&WriteDivideByZeroQuotient, kDivideByZeroQuotient, kDivideByZeroQuotient + 4},
    {&WriteScriptValueTypeNames, kScriptValueTypeNamesFirst, kScriptValueTypeNamesEnd},
    {&WriteValueTexts, kFalseText, kValueTextsEnd},
    {&WriteStrictEqualityTable, kStrictEqualityTable, kStrictEqualityTableEnd},
    {&WriteScriptObjectTypeNames, kScriptObjectTypeNamesFirst, kScriptObjectTypeNamesEnd},
    {&WriteDisplayPropertyNames, kDisplayPropertyNames, kDisplayPropertyNamesEnd},
    {&WriteBuiltinTypeName, kBuiltinObjectTypeName, kBuiltinTypeNameEnd},
    {&WritePresetNames, kPresetNameTable, kPresetNameTableEnd},
    {&WriteGlobalObjectNames, kKeyObjectName, kGlobalNamesEnd},
    {&WritePathTexts, kPathSeparatorText, kPathSeparatorText + 2},
    {&WriteMathMemberNames, kMathNamesFirst, kMathConstantsEnd},
    {&WriteMathSharedConstants, kMathSharedConstantsFirst, kMathSharedConstantsEnd},
    {&WriteMathRandomScale, kMathRandomScale, kMathRandomScale + 4},
    {&WriteKeyMemberNames, kKeyNamesFirst, kKeyNamesEnd},
    {&WriteKeyHandlerNames, kKeyUpHandlerName, kKeyHandlerNamesEnd},
    {&WriteNativeFunctionTexts, kNativeTextsFirst, kNativeTextsEnd},
    {&WriteFloatResultSignature, kFloatResultSignature, kFloatResultSignature + 2},
    {&WriteDisplayMemberNames, kDisplayNamesLowFirst, kDisplayNamesHighEnd},
    {&WriteSoundMemberNames, kSoundNamesFirst, kSoundNamesEnd},
    {&WriteColourWriteScale, kColourWriteScale, kColourWriteScale + 4},
    {&WriteUnnamedInstanceFormat, kUnnamedInstanceFormat, kUnnamedInstanceFormatEnd},
    {&WriteMapMenuImageData, kMapMenuImageData, kMapMenuImageDataEnd},
};

// Our own image data area: no two of its stand-ins, the shader microcode
// (which the graphics writer puts in a block of its own) and the tables only
// an image carries share a byte; one would overwrite the other.
struct Span {
  uint32_t first, end;
};
constexpr bool OwnImageDataApart() {
  std::array<Span, std::size(kStandIns) + 2> spans{};
  // Number of places filled so far, and the index of the next free one. The comparison loops stop
  // at it rather than at the array's size, so the unused places, which stay at 0 to 0, take no
  // part.
  std::size_t count = 0;
  for (const StandIn& section : kStandIns) {
    // The first address alone decides, with the base included and the limit excluded. A stretch
    // that begins exactly at kImageDataAreaLimit is therefore left out, while one that begins a
    // byte below it is taken.
    if (section.first >= kImageDataAreaBase && section.first < kImageDataAreaLimit) {
      // The stretch goes in at its full length, not cut off at the area's limit. One that begins
      // low in the area and runs too far up is thus still seen to run into the reserved tables at
      // the top.
      spans[count++] = {section.first, section.end};
    }
  }
  // The microcode has no entry in kStandIns, so its span is added by hand. It is one block of
  // equal rooms, kShaderMicrocodeBytes for each of kShaderProgramCount programs. Raising either
  // constant makes the block longer, and the check then shows whether it has grown into a
  // neighbour.
  spans[count++] = {kShaderMicrocode, kShaderMicrocode + kShaderMicrocodeBytes * kShaderProgramCount};
  spans[count++] = {kImageTableArea, kImageDataAreaLimit};
  // The list is in table order, not sorted by address, so comparing neighbours in the list would
  // not be enough and each span has to meet each other one.
  for (std::size_t i = 0; i < count; ++i) {
    // Starting at i + 1 tests a pair once and keeps a span from meeting itself, which would count
    // as an overlap for any span that is not empty. Four spans give 6 comparisons and 200 give
    // 19,900, all of them done by the compiler, so a much longer table can reach its limit on
    // constant evaluation.
    for (std::size_t j = i + 1; j < count; ++j) {
      // Two half-open spans share a byte exactly when each begins before the other ends. With
      // 0x100 to 0x110 and 0x10C to 0x120, 0x100 < 0x120 and 0x10C < 0x110 both hold, so they
      // clash. With 0x100 to 0x110 and 0x110 to 0x120 the second test, 0x110 < 0x110, fails and
      // they are apart. The same stretch listed twice clashes with itself, so a doubled entry in
      // the own area is caught too. Both comparisons are strict; with <= in their place, sections
      // packed end to end would be refused.
      if (spans[i].first < spans[j].end && spans[j].first < spans[i].end) return false;
    }
  }
  return true;
}
// A failure here stops the build but does not say which two sections clash. The likely places are
// an entry just added, or a section whose end constant has moved because its data grew. The
// addresses have to be set apart again in the headers that define them; changing the order of the
// table has no effect on the result.
static_assert(OwnImageDataApart(), "two image data sections of our own area overlap");

}  // namespace

void WriteImageData(rex::GuestRange loaded_image) {
  // Must come before both loops, since the writers they call store into guest memory.
  rex::InitializeGuestMemory();
  for (SectionWriter write : kRoutineTables) write();
  // Goes through the table in its listed order, and each entry is decided by itself. A loaded
  // image can thus provide some sections while the writers fill in the others, for instance those
  // in the program's own data area, where an image does not reach.
  for (const StandIn& section : kStandIns) {
    if (!loaded_image.Overlaps(section.first, section.end)) section.write();
  }
}

}  // namespace game
