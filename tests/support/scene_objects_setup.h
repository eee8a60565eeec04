// What the scene object code needs before it runs: the image's constants
// and field descriptors (with the start-up steps that fill the table and
// find its end), the types' image constants, and the class tables with
// their routines installed.
#pragma once

#include "game/math/math_data.h"
#include "game/scene_objects/billboards.h"
#include "game/scene_objects/crossfade_models.h"
#include "game/scene_objects/effect_emitters.h"
#include "game/scene_objects/flash_fields.h"
#include "game/scene_objects/path_models.h"
#include "game/scene_objects/placed_models.h"
#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/scene_layer.h"
#include "game/scene_objects/scene_movie.h"
#include "game/scene_objects/scene_animation.h"
#include "game/scene_objects/scene_records.h"
#include "game/scene_objects/scene_type_constants.h"
#include "game/scene_objects/spinning_props.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/scene_objects/triggered_emitters.h"
#include "game/scene_objects/keyframe_models.h"
#include "game/scene_objects/cabin_wheel.h"
#include "game/scene_objects/rotor_models.h"
#include "game/scene_objects/part_groups.h"
#include "guest_test.h"

namespace vk8test {

// Writes everything the scene object types read as data, then makes their routines callable. The
// work falls into three runs: image constants and field descriptors, then one class table call for
// each type family, then one registration for each of the same families, in the same order. A
// family therefore appears twice, and a new one needs a line in both runs. The function takes no
// arguments, returns nothing and reports no failure. It makes no claim of guest memory itself.
inline void PrepareSceneObjects() {
  game::WriteMathImageData();
  // These three calls belong together and in this order: the descriptor image data goes in first,
  // the table is filled next, and its end is recorded last, once there are entries to find the end
  // of.
  game::WriteFieldDescriptorImageData();
  game::InitFieldDescriptorTable();
  game::RecordFieldTableEnd();
  game::WriteSceneObjectConstants();
  game::WriteStampedPositionImageData();
  game::WriteFlipbookImageData();
  game::WriteSceneTypeImageData();
  game::WriteAnimatedTypeImageData();
  game::WriteSceneDefinitionClassTables();
  game::WriteSceneLayerClassTables();
  game::WriteStampedPositionClassTables();
  game::WritePlacedModelClassTables();
  game::WritePathModelClassTables();
  game::WriteBillboardClassTables();
  game::WriteSpinningPropClassTables();
  game::WriteFlashFieldClassTables();
  game::WriteEffectEmitterClassTables();
  game::WriteTriggeredEmitterClassTables();
  game::WriteKeyframeModelClassTables();
  game::WriteCabinWheelClassTables();
  game::WriteRotorModelClassTables();
  game::WritePartGroupClassTables();
  game::WriteCrossfadeModelClassTables();
  game::WriteSceneMovieClassTables();
  // Each registration function is passed by address, so InstallRoutines decides when to run it.
  // The tables written above hold data only; without the matching line here a family would have
  // its class table but not its routines installed.
  InstallRoutines(&game::RegisterSceneDefinitionRoutines);
  InstallRoutines(&game::RegisterSceneLayerRoutines);
  InstallRoutines(&game::RegisterStampedPositionRoutines);
  InstallRoutines(&game::RegisterPlacedModelRoutines);
  InstallRoutines(&game::RegisterPathModelRoutines);
  InstallRoutines(&game::RegisterBillboardRoutines);
  InstallRoutines(&game::RegisterSpinningPropRoutines);
  InstallRoutines(&game::RegisterFlashFieldRoutines);
  InstallRoutines(&game::RegisterEffectEmitterRoutines);
  InstallRoutines(&game::RegisterTriggeredEmitterRoutines);
  InstallRoutines(&game::RegisterKeyframeModelRoutines);
  InstallRoutines(&game::RegisterCabinWheelRoutines);
  InstallRoutines(&game::RegisterRotorModelRoutines);
  InstallRoutines(&game::RegisterPartGroupRoutines);
  InstallRoutines(&game::RegisterCrossfadeModelRoutines);
  InstallRoutines(&game::RegisterSceneMovieRoutines);
}

}  // namespace vk8test
