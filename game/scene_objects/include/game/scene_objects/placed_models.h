// Placed scene models: the world matrix of a placed record
// (ModelPlacementMatrix) and the record types that draw one model of the
// scene's model list at it. Type 0 draws at the record's placement, type 2
// turns about the vertical axis to face the viewer, types 5 and 34 step
// through a flipbook of consecutive model numbers (5 endlessly, 34 on a
// trigger time in the record's window).
//
// Flipbook instances are updated on the game thread and read by the
// definitions' draws on the render thread: the current frame goes into the
// back one of two frame words, and the published index naming it is stored
// last (release) and read first (acquire). Type 34's state is raised from
// waiting to started by the definition (render thread) and moved on by the
// instance, both by compare-and-swap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene_objects/scene_definitions.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The scale and translation helpers under the names the scene types use.
void ScaleMatrixXYZ(uint32_t out, uint32_t in, float sx, float sy, float sz);
void TranslateMatrixXYZ(uint32_t out, uint32_t in, float x, float y, float z);

// out = scale (field bit 1) x rotation (field bit 0) x translation to the
// record's position. out lies at a 16-byte boundary.
void ModelPlacementMatrix(uint32_t out, uint32_t record);

// The model draw through the function table: (model number, world matrix,
// draw value, resource context, tint) -> draw value.
uint32_t DrawSceneModel(uint32_t model, uint32_t matrix, uint32_t draw_value, uint32_t context, uint32_t tint);

// --- Types 0 and 2 ------------------------------------------------------------------

// The four words of a definition, no more.
struct StaticModelDefinition {
  SceneDefinition base;
};
struct YawFacingModelDefinition {
  SceneDefinition base;
};
static_assert(sizeof(StaticModelDefinition) == 16);
static_assert(sizeof(YawFacingModelDefinition) == 16);

uint32_t ConstructStaticModelDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t ConstructYawFacingModelDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t DrawStaticModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);
uint32_t DrawYawFacingModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

// --- Types 5 and 34 -----------------------------------------------------------------

inline constexpr uint32_t kFrameCountField = 0x40000;
inline constexpr uint32_t kParameterField = 0x3800;
inline constexpr uint32_t kKeyTimeField = 0x700;

struct FlipbookModelInstance {
  SceneInstance base;
  be<float> frameTime;        // phase units per frame
  be<int32_t> frameCount;     // n
  be<float> phase;            // [0, cycle) after an update
  be<float> cycle;            // n as a float
  be<int32_t> publishedIndex; // -1 nothing yet, else the frame word holding the frame
  be<int32_t> frames[2];
};
static_assert(offsetof(FlipbookModelInstance, frameTime) == 12);
static_assert(offsetof(FlipbookModelInstance, publishedIndex) == 28);
static_assert(sizeof(FlipbookModelInstance) == 40);

enum TriggeredFlipbookState : int32_t {
  kFlipbookWaiting = 0,
  kFlipbookStartRequested = 1,
  kFlipbookRunning = 2,
  kFlipbookFinished = 4,
};

struct TriggeredFlipbookInstance {
  SceneInstance base;
  be<float> rate;
  be<int32_t> frameCount;     // n
  be<float> phase;
  be<int32_t> state;          // TriggeredFlipbookState
  be<float> period;           // the phase at which one run ends
  uint8_t loop;               // 1 loop, 0 stop at the end
  uint8_t pad0[3];
  be<float> hold;             // phase units on the last frame
  be<int32_t> publishedIndex;
  be<int32_t> frames[2];
};
static_assert(offsetof(TriggeredFlipbookInstance, state) == 24);
static_assert(offsetof(TriggeredFlipbookInstance, loop) == 32);
static_assert(offsetof(TriggeredFlipbookInstance, publishedIndex) == 40);
static_assert(sizeof(TriggeredFlipbookInstance) == 52);

struct FlipbookModelDefinition {
  SceneDefinition base;
};
struct TriggeredFlipbookDefinition {
  SceneDefinition base;
};

uint32_t ConstructFlipbookModelInstance(uint32_t instance);
void DestroyFlipbookModelInstance(uint32_t instance);
void InitFlipbookModelInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetFlipbookModelInstance(uint32_t instance, uint32_t environment);
void UpdateFlipbookModelInstance(uint32_t instance, uint32_t environment, float time_step);

uint32_t ConstructTriggeredFlipbookInstance(uint32_t instance);
void DestroyTriggeredFlipbookInstance(uint32_t instance);
void InitTriggeredFlipbookInstance(uint32_t instance, uint32_t record, uint32_t environment);
void ResetTriggeredFlipbookInstance(uint32_t instance, uint32_t environment);
void UpdateTriggeredFlipbookInstance(uint32_t instance, uint32_t environment, float time_step);

uint32_t ConstructFlipbookModelDefinition(uint32_t definition, uint32_t record, uint32_t link);
uint32_t ConstructTriggeredFlipbookDefinition(uint32_t definition, uint32_t record, uint32_t link);
void UpdateTriggeredFlipbookDefinition(uint32_t definition, uint32_t view, int32_t cycle_length, uint32_t id_table);
uint32_t DrawFlipbookModel(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);
uint32_t DrawTriggeredFlipbook(uint32_t definition, uint32_t draw_value, uint32_t context, uint32_t view);

// Image constants (f32), our values by role: the type-5 phase per time step
// P, the default type-5 frame time D, the type-34 rate per parameter unit R,
// hold per parameter unit and rate H, and the back-and-forth period factor K.
inline constexpr uint32_t kFlipbookPhaseStep = kStampedImageDataEnd;
inline constexpr uint32_t kFlipbookDefaultFrameTime = kFlipbookPhaseStep + 4;
inline constexpr uint32_t kFlipbookRateUnit = kFlipbookPhaseStep + 8;
inline constexpr uint32_t kFlipbookHoldUnit = kFlipbookPhaseStep + 12;
inline constexpr uint32_t kFlipbookPeriodFactor = kFlipbookPhaseStep + 16;
inline constexpr uint32_t kFlipbookImageDataEnd = kFlipbookPhaseStep + 20;
void WriteFlipbookImageData();

uint32_t StaticModelDefinitionClassTable();
uint32_t YawFacingModelDefinitionClassTable();
uint32_t FlipbookModelDefinitionClassTable();
uint32_t TriggeredFlipbookDefinitionClassTable();
uint32_t FlipbookModelInstanceClassTable();
uint32_t TriggeredFlipbookInstanceClassTable();

void WritePlacedModelClassTables();
void RegisterPlacedModelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
