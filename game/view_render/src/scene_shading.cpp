#include "game/view_render/scene_shading.h"

#include <cstring>
#include <mutex>
#include <numbers>

#include "console/crt.h"
#include "game/common/common.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/render_handlers/scattering.h"
#include "game/scene/scene_nodes.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_render.h"

namespace game {

namespace {

// The scratch record is shared by every scene and filled by both threads:
// one rebuild and its use run under this lock. It is a host lock because it
// must work before, and independently of, any guest set-up.
std::mutex& ScratchLock() {
  static std::mutex lock;
  return lock;
}

rex::GuestRef<ViewDrawState> ShadingState(uint32_t state) { return GuestRef<ViewDrawState>(state); }
rex::GuestRef<SceneShadingRecord> Shading(uint32_t record) { return GuestRef<SceneShadingRecord>(record); }

float ColourScale() { return Load<float>(kShadingColourScale); }

struct Triple {
  float x, y, z;
};

// Colour(h, s, v): the HSV colour's red, green and blue bytes, each times K.
Triple ShadeColour(int32_t hue, int32_t saturation, int32_t value) {
  GuestStackFrame frame;
  const uint32_t word = frame.Allocate(4);
  HsvToColour(word, hue, saturation, value, 0);
  const float k = ColourScale();
  return {float(Load<uint8_t>(word + 1)) * k, float(Load<uint8_t>(word + 2)) * k, float(Load<uint8_t>(word + 3)) * k};
}
Triple ShadeColour(const ShadingColour& c) { return ShadeColour(c.hue, c.saturation, c.value); }

// Direction(yaw, pitch): (sin b cos a, sin a, cos b cos a) with a the pitch
// and b the yaw in radians, every step rounded to f32.
Triple ShadeDirection(int32_t yaw, int32_t pitch) {
  const float scale = Load<float>(kShadingAngleScale);
  const float a = float(pitch) * scale, b = float(yaw) * scale;
  const float cos_a = console::cosf(a);
  const float x = console::sinf(b) * cos_a;
  const float z = console::cosf(b) * cos_a;
  return {x, console::sinf(a), z};
}
Triple ShadeDirection(const ShadingAngles& d) { return ShadeDirection(d.yaw, d.pitch); }

// The scene node's environment object (its key track set), 0 without one.
uint32_t NodeEnvironment(uint32_t node) { return node != 0 ? Load<uint32_t>(node + kSceneNodeEnvironment) : 0; }
// The environment object's settings record, 0 without one.
uint32_t EnvironmentSettings(uint32_t environment) {
  return environment != 0 ? Load<uint32_t>(environment + offsetof(KeyTrackSet, header)) : 0;
}

constexpr uint32_t kSettingsNodeParameter = 24;
constexpr uint32_t kSettingsFloatSet = 120;
constexpr uint32_t kEnvironmentFloatSet = 36;
// The animated primary light in the evaluated key (from the key track set).
constexpr uint32_t kLightBase = offsetof(KeyTrackSet, current);
constexpr uint32_t kLightSecondHue = 114;
constexpr uint32_t kLightYaw = 118;
constexpr uint32_t kLightPitch = 120;
constexpr uint32_t kLightPrimaryHue = 122;

void ApplyPrimaryLight(uint32_t shade, uint32_t light) {
  const Triple colour = ShadeColour(Load<int16_t>(light + kLightPrimaryHue), Load<uint8_t>(light + kLightPrimaryHue + 2),
                                    Load<uint8_t>(light + kLightPrimaryHue + 3));
  SetShadeSlotA(shade, 0, colour.x, colour.y, colour.z);
  const Triple second = ShadeColour(Load<int16_t>(light + kLightSecondHue), Load<uint8_t>(light + kLightSecondHue + 2),
                                    Load<uint8_t>(light + kLightSecondHue + 3));
  SetShadeVectorC(shade, second.x, second.y, second.z);
  const Triple direction = ShadeDirection(Load<int16_t>(light + kLightYaw), Load<int16_t>(light + kLightPitch));
  SetShadeSlotB(shade, 0, direction.x, direction.y, direction.z);
}

}  // namespace

void ApplySceneShading(uint32_t state, uint32_t record) {
  auto s = ShadingState(state);
  const uint32_t shade = s->shadingRecord;
  const uint32_t node = s->scene;
  auto r0 = Shading(record);
  std::lock_guard<std::mutex> hold(ScratchLock());
  uint32_t source = kSceneShadingScratch;
  uint8_t supplied = 0;
  if (r0->primaryLightFlag == 0) {
    // The node's description at time 0 through the scratch record; light
    // slot 0 and the second colour are left to the node's animation.
    if (node != 0) BuildSceneLightingRecord(kSceneShadingScratch, node, 0);
  } else {
    source = record;
    const Triple colour = ShadeColour(r0->primaryColour);
    SetShadeSlotA(shade, 0, colour.x, colour.y, colour.z);
    const Triple second = ShadeColour(r0->primarySecondColour);
    SetShadeVectorC(shade, second.x, second.y, second.z);
    const Triple direction = ShadeDirection(r0->primaryDirection);
    SetShadeSlotB(shade, 0, direction.x, direction.y, direction.z);
    supplied = 1;
  }
  s->primaryLightSupplied[1] = supplied;
  s->primaryLightSupplied[0] = supplied;

  auto x = Shading(source);
  const Triple colour2 = ShadeColour(x->colour2);
  SetShadeParamC(shade, colour2.x, colour2.y, colour2.z);
  const Triple colour1 = ShadeColour(x->colour1);
  SetShadeParamB(shade, colour1.x, colour1.y, colour1.z);
  const Triple direction1 = ShadeDirection(x->direction1);
  SetShadeParamF(shade, direction1.x, direction1.y, direction1.z);
  const float zero = Load<float>(kImageZero);
  SetShadeParamG(shade, zero, zero, zero);

  const uint8_t* bg = x->background;
  s->backgroundColour = uint32_t(bg[3]) << 24 | uint32_t(bg[0]) << 16 | uint32_t(bg[1]) << 8 | bg[2];
  const Triple scene_colour = ShadeColour(x->sceneColour);
  s->viewPosition[0] = scene_colour.x;
  s->viewPosition[1] = scene_colour.y;
  s->viewPosition[2] = scene_colour.z;
  s->word608 = std::bit_cast<uint32_t>(float(int32_t(x->sceneColourFourth)) * ColourScale());

  const Triple direction2 = ShadeDirection(x->direction2);
  SetShadeParamE(shade, direction2.x, direction2.y, direction2.z);
  const Triple colour3 = ShadeColour(x->colour3);
  SetShadeParamA(shade, colour3.x, colour3.y, colour3.z, float(int32_t(x->colour3Fourth)) * ColourScale());
  SetShadeParamD(shade, x->value1, x->value2);

  if (r0->nodeParameterFlag != 0) {
    s->blendFactor = float(x->nodeParameter);
  } else if (const uint32_t settings = EnvironmentSettings(NodeEnvironment(node)); settings != 0) {
    s->blendFactor = Load<float>(settings + kSettingsNodeParameter);
  }
  s->valueA = float(x->fadeStart);
  s->unitValue = float(x->fadeScale);
  s->word580 = std::bit_cast<uint32_t>(float(x->sceneValueA));
  s->textScaleOverride = float(x->sceneValueB);
  s->valueB = float(x->sceneValue);

  s->floatSetOverride[0] = x->floatSetOverride0;
  std::memmove(s->floatSets[0], x->floatSet0, sizeof(s->floatSets[0]));
  s->floatSetOverride[1] = x->floatSetOverride1;
  std::memmove(s->floatSets[1], x->floatSet1, sizeof(s->floatSets[1]));
}

void AnimatePrimaryLight(uint32_t state, float t) {
  auto s = ShadingState(state);
  const uint32_t node = s->scene;
  if (node == 0 || s->primaryLightSupplied[0] != 0) return;
  const uint32_t environment = NodeEnvironment(node);
  if (environment == 0) return;
  EvaluateNodeAngles(environment, t, float(Load<int32_t>(node + kSceneNodeTimeWord)));
  ApplyPrimaryLight(s->shadingRecord, environment + kLightBase);
}

void ApplySceneFloatSet(uint32_t state, uint32_t k) {
  auto s = ShadingState(state);
  const uint32_t set = k == 0 ? 0 : 1;
  if (s->floatSetOverride[set] != 0) {
    ApplyScatteringTable(state + uint32_t(offsetof(ViewDrawState, floatSets)) + 24 * set);
    return;
  }
  // Without an override the node supplies the set; a scene without a node
  // (or a node without an environment object) has none to hand on.
  const uint32_t environment = NodeEnvironment(s->scene);
  if (environment == 0) return;
  uint32_t from = environment + kEnvironmentFloatSet;
  if (set != 0) {
    const uint32_t settings = EnvironmentSettings(environment);
    if (settings == 0) return;
    from = settings + kSettingsFloatSet;
  }
  GuestStackFrame frame;
  const uint32_t block = frame.Allocate(24);
  std::memmove(GuestToHost(block), GuestToHost(from), 24);
  ApplyScatteringTable(block);
}

float GetSceneFloatA(uint32_t state) { return ShadingState(state)->blendFactor; }
float GetSceneFloatB(uint32_t state) { return ShadingState(state)->valueA; }
float GetSceneFloatC(uint32_t state) { return ShadingState(state)->unitValue; }
float GetSceneFloatD(uint32_t state) { return ShadingState(state)->valueB; }

void BuildSceneLightingRecord(uint32_t record, uint32_t scene_node, int32_t time) {
  const uint32_t e = NodeEnvironment(scene_node);
  if (e == 0) return;
  EvaluateNodeTransform(e, float(time), float(Load<int32_t>(scene_node + kSceneNodeTimeWord)));
  const uint32_t st = EnvironmentSettings(e);
  if (st == 0) return;
  const float k = ColourScale();
  const auto word = [record](uint32_t n, int32_t value) { Store<int32_t>(record + 4 * n, value); };
  const auto half = [](uint32_t at) { return int32_t(Load<int16_t>(at)); };
  const auto byte = [](uint32_t at) { return int32_t(Load<uint8_t>(at)); };
  const auto real = [record](uint32_t n, float value) { Store<float>(record + 4 * n, value); };
  // Colour 1, the primary second colour, colour 2, the primary colour.
  word(2, half(st + 0)), word(3, byte(st + 2)), word(4, byte(st + 3));
  word(5, half(e + 142)), word(6, byte(e + 144)), word(7, byte(e + 145));
  word(8, half(st + 8)), word(9, byte(st + 10)), word(10, byte(st + 11));
  word(11, half(e + 150)), word(12, byte(e + 152)), word(13, byte(e + 153));
  // Direction 1, the primary direction, direction 2, colour 3 and its fourth value.
  word(20, half(st + 16)), word(21, half(st + 18));
  word(22, half(e + 146)), word(23, half(e + 148));
  word(24, half(st + 98)), word(25, half(st + 100)), word(26, half(st + 92));
  word(27, byte(st + 94)), word(28, byte(st + 95)), word(29, byte(st + 96));
  // Values 1 and 2, the node parameter, the fade start and scale, the scene value.
  real(30, float(Load<int32_t>(st + 104))), real(31, float(Load<int32_t>(st + 108)));
  real(32, Load<float>(st + 24)), real(33, Load<float>(st + 80));
  real(34, float(byte(st + 51)) * k);
  real(35, Load<float>(st + 76));
  std::memmove(GuestToHost(record + 144), GuestToHost(st + 28), 4);
  // The scene colour with its fourth value, the scene values +580 and +584.
  word(37, half(st + 56)), word(38, byte(st + 58)), word(39, byte(st + 59)), word(40, byte(st + 60));
  real(41, float(byte(st + 61)) * k);
  real(42, float(byte(e + 140)) * k);
  Store<uint8_t>(record + 172, 0);
  Store<uint8_t>(record + 200, 0);
}

void WriteSceneShadingImageData() {
  Store<float>(kShadingColourScale, 1.0f / 255.0f);
  Store<float>(kShadingAngleScale, float(2.0 * std::numbers::pi / 65536.0));
}

}  // namespace game
