// Scene shading: a SceneShadingRecord (colours as hue, saturation and value,
// light directions as integer angle pairs, the background colour, node list
// distances and two six-float sets) applied to a draw state's ShadeRecord and
// scene values; the scene node's animated primary light; the float sets
// handed to the scattering table; and the lighting record built from a scene
// node. ApplySceneShading runs on the game thread and the render thread, the
// rest on the render thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// A colour triple: hue in degrees (any integer), saturation and value 0-255.
struct ShadingColour {
  be<int32_t> hue;
  be<int32_t> saturation;
  be<int32_t> value;
};
// A light direction: yaw, then pitch, in integer angle units.
struct ShadingAngles {
  be<int32_t> yaw;
  be<int32_t> pitch;
};

struct SceneShadingRecord {
  uint8_t pad0[4];
  uint8_t primaryLightFlag;      // not 0: the record supplies light slot 0 and the second colour
  uint8_t nodeParameterFlag;     // not 0: nodeParameter gives the scene's node parameter
  uint8_t pad1[2];
  ShadingColour colour1;
  ShadingColour primarySecondColour;
  ShadingColour colour2;
  ShadingColour primaryColour;
  uint8_t pad2[24];
  ShadingAngles direction1;
  ShadingAngles primaryDirection;
  ShadingAngles direction2;
  ShadingColour colour3;
  be<int32_t> colour3Fourth;     // scaled like a colour byte
  be<float> value1;
  be<float> value2;
  be<float> nodeParameter;
  be<float> fadeStart;           // node list fade start
  be<float> fadeScale;           // node list fade scale
  be<float> sceneValue;          // the scene's value +576
  uint8_t background[4];         // red, green, blue, alpha
  ShadingColour sceneColour;
  be<int32_t> sceneColourFourth;  // scaled like a colour byte
  be<float> sceneValueA;         // the scene's value +580
  be<float> sceneValueB;         // the scene's value +584
  uint8_t floatSetOverride0;
  uint8_t pad3[3];
  be<float> floatSet0[6];
  uint8_t floatSetOverride1;
  uint8_t pad4[3];
  be<float> floatSet1[6];
};
static_assert(offsetof(SceneShadingRecord, primaryLightFlag) == 4);
static_assert(offsetof(SceneShadingRecord, colour1) == 8);
static_assert(offsetof(SceneShadingRecord, primarySecondColour) == 20);
static_assert(offsetof(SceneShadingRecord, colour2) == 32);
static_assert(offsetof(SceneShadingRecord, primaryColour) == 44);
static_assert(offsetof(SceneShadingRecord, direction1) == 80);
static_assert(offsetof(SceneShadingRecord, primaryDirection) == 88);
static_assert(offsetof(SceneShadingRecord, direction2) == 96);
static_assert(offsetof(SceneShadingRecord, colour3) == 104);
static_assert(offsetof(SceneShadingRecord, colour3Fourth) == 116);
static_assert(offsetof(SceneShadingRecord, value1) == 120);
static_assert(offsetof(SceneShadingRecord, nodeParameter) == 128);
static_assert(offsetof(SceneShadingRecord, sceneValue) == 140);
static_assert(offsetof(SceneShadingRecord, background) == 144);
static_assert(offsetof(SceneShadingRecord, sceneColour) == 148);
static_assert(offsetof(SceneShadingRecord, sceneColourFourth) == 160);
static_assert(offsetof(SceneShadingRecord, sceneValueA) == 164);
static_assert(offsetof(SceneShadingRecord, floatSetOverride0) == 172);
static_assert(offsetof(SceneShadingRecord, floatSet0) == 176);
static_assert(offsetof(SceneShadingRecord, floatSetOverride1) == 200);
static_assert(offsetof(SceneShadingRecord, floatSet1) == 204);
static_assert(sizeof(SceneShadingRecord) == 228);

// The one scratch record rebuilt from the scene node for records that leave
// the description to the node.
inline constexpr uint32_t kSceneShadingScratch = 0x824D5080;
// Image constants (f32): the scale of a colour byte (K) and of an integer
// angle unit (Ca).
inline constexpr uint32_t kShadingColourScale = 0x82001A5C;
inline constexpr uint32_t kShadingAngleScale = 0x82002E58;

// Where a scene node keeps its animated description: the key track set of
// its environment object, and the second input of its evaluation (s32).
inline constexpr uint32_t kSceneNodeEnvironment = 0xA026C;
inline constexpr uint32_t kSceneNodeTimeWord = 0xA02C0;

// Applies a 228-byte shading record to the draw state's ShadeRecord and
// scene values (see the steps in the source).
void ApplySceneShading(uint32_t state, uint32_t record);
inline void ApplyShadingBlock(uint32_t state, uint32_t block) { ApplySceneShading(state, block); }
// Re-evaluates the scene node's primary light at time t and sets light slot
// 0 and the second colour from it, unless the applied record supplied them.
void AnimatePrimaryLight(uint32_t state, float t);
// Hands float set k (0 or 1) to the scattering table: the record's override
// when its flag is set, else the scene node's set.
void ApplySceneFloatSet(uint32_t state, uint32_t k);
float GetSceneFloatA(uint32_t state);  // node parameter (+564)
float GetSceneFloatB(uint32_t state);  // node list fade start (+568)
float GetSceneFloatC(uint32_t state);  // node list fade scale (+572)
float GetSceneFloatD(uint32_t state);  // scene value (+576)
// Fills the record's fields +8..+52 and +80..+168 from the scene node's
// environment object evaluated at `time`; the override flags +172 and +200
// become 0; +4 and +5 are not written.
void BuildSceneLightingRecord(uint32_t record, uint32_t scene_node, int32_t time);
inline void BuildAnimatedShadingRecord(uint32_t record, uint32_t scene_node, int32_t time) {
  BuildSceneLightingRecord(record, scene_node, time);
}
// The stand-in values of the image constants above.
void WriteSceneShadingImageData();
inline constexpr uint32_t kSceneShadingImageDataFirst = kShadingColourScale;
inline constexpr uint32_t kSceneShadingImageDataEnd = kShadingAngleScale + 4;

}  // namespace game
