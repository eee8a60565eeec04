// The mesh material set-up: the head every material runs (its render
// states, the view constants), then the recipe of its kind: the shader pair,
// the constant registers loaded from its parameter floats, the extra
// textures and states. Render thread only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "console/d3d.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/materials.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/texture_queries.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_scene_texture.h"
#include "handler_internal.h"

namespace game {

namespace {

// What a kind does after the head. None stops there, Special goes to RunSpecial, which switches on
// the kind itself, and the rest are cases of RunShared. The digits count parameter floats: Pixel12
// loads three registers of four floats.
enum class Recipe : uint8_t {
  None,
  Plain,
  Pixel4,
  Pixel8,
  Pixel12,
  Vertex8,
  Both8State62,
  Pixel8State63,
  Pixel8Shared,
  WordsPixel8Shared,
  Scroll,
  Pulse,
  Cycle,
  CyclePixel12,
  Special,
};

// The prefixes in the table are samplers 1 to 3, so this value can't be mistaken for one.
constexpr uint32_t kNoPrefix = 0xFF;

struct KindEntry {
  Recipe recipe = Recipe::None;
  uint8_t pair = 0;
  uint8_t prefixSampler = kNoPrefix;  // BindDrawParamTextureB(s) before the recipe
};

// One row groups the kinds that share a recipe and a prefix; only the shader pair differs between
// them.
struct KindRow {
  Recipe recipe;
  uint8_t prefix;
  std::initializer_list<std::pair<uint8_t, uint8_t>> kinds;  // kind -> shader pair
};

// The kind table: each kind 0 to 180 with its recipe, its shader pair and
// its prefix; kinds not listed run the head only.
const std::array<KindEntry, kLastMaterialKind + 1>& KindTable() {
  // Built on the first call and then kept, with the rows spread into an array so that a lookup is
  // a plain index. Kind 75, for example, becomes Pixel12 with pair 59 and prefix sampler 2.
  static const auto table = [] {
    std::array<KindEntry, kLastMaterialKind + 1> t{};
    const KindRow rows[] = {
        {Recipe::Plain, kNoPrefix, {{0, 12}, {1, 15}, {13, 41}, {50, 43}, {51, 45}, {53, 54}, {54, 56}, {100, 74}, {101, 75}}},
        {Recipe::Plain, 1, {{20, 13}, {21, 16}, {70, 44}, {71, 46}, {73, 55}, {74, 57}}},
        {Recipe::Pixel4, kNoPrefix, {{2, 17}}},
        {Recipe::Pixel4, 1, {{22, 18}}},
        {Recipe::Pixel8, kNoPrefix, {{17, 21}, {18, 23}}},
        {Recipe::Pixel8, 3, {{37, 22}, {38, 24}}},
        {Recipe::Pixel12, kNoPrefix, {{3, 19}, {52, 47}, {55, 58}, {63, 49}, {64, 51}, {65, 60}, {66, 62}}},
        {Recipe::Pixel12, 2, {{23, 20}, {72, 48}, {75, 59}}},
        {Recipe::Pixel12, 3, {{83, 50}, {84, 52}, {85, 61}, {86, 63}}},
        {Recipe::Vertex8, kNoPrefix, {{56, 64}, {57, 65}}},
        {Recipe::Both8State62, kNoPrefix, {{8, 31}, {9, 33}}},
        {Recipe::Both8State62, 2, {{28, 32}, {29, 34}}},
        {Recipe::Pixel8State63, kNoPrefix, {{10, 35}}},
        {Recipe::Pixel8State63, 3, {{30, 36}}},
        {Recipe::Pixel8Shared, kNoPrefix, {{11, 37}, {12, 39}}},
        {Recipe::WordsPixel8Shared, kNoPrefix, {{31, 38}, {32, 40}}},
        {Recipe::Scroll, kNoPrefix, {{4, 27}, {5, 28}, {59, 53}}},
        {Recipe::Pulse, kNoPrefix, {{58, 66}, {156, 82}}},
        {Recipe::Cycle, kNoPrefix, {{60, 67}, {61, 69}}},
        {Recipe::Cycle, 1, {{80, 68}, {81, 70}}},
        {Recipe::CyclePixel12, kNoPrefix, {{62, 71}}},
        {Recipe::CyclePixel12, 2, {{82, 72}}},
        {Recipe::Special, kNoPrefix, {{6, 29}, {7, 30}, {16, 42}, {19, 25}, {49, 26}, {67, 7}, {150, 78}, {152, 80},
                                      {153, 81}, {155, 80}, {180, 84}}},
    };
    for (const KindRow& row : rows) {
      // The index is not checked, so a listed kind must not exceed kLastMaterialKind. For Special
      // rows the pair stored here is not passed on: RunSpecial names its own pairs, so a change of
      // pair has to be made there.
      for (auto [kind, pair] : row.kinds) t[kind] = {row.recipe, pair, row.prefix};
    }
    return t;
  }();
  return table;
}

// The first register of the material's own constants; a load of three registers fills 30 to 32.
constexpr uint32_t kMaterialRegister = 30;
constexpr uint32_t kRenderState62 = 62;
constexpr uint32_t kRenderState63 = 63;
constexpr uint32_t kTintRegister = 12;

using handler_internal::Device;
using handler_internal::DrawParams;
using handler_internal::Shading;
using handler_internal::F;

// Parameter float i of the material (the zero block when it has none).
struct MaterialFloats {
  uint32_t base;
  // The index counts floats, not bytes: p[8] reads byte 32. ApplyMeshMaterial puts the zero block
  // in place of a null pointer, so the recipes need no null test.
  float operator[](uint32_t i) const { return F(base + 4 * i); }
  uint32_t At(uint32_t i) const { return base + 4 * i; }
};

void PixelDirect(uint32_t reg, const std::array<float, 4>& v) { SetPixelConstant(Device(), reg, v[0], v[1], v[2], v[3]); }
void VertexDirect(uint32_t reg, const std::array<float, 4>& v) { SetVertexConstant(Device(), reg, v[0], v[1], v[2], v[3]); }
std::array<float, 4> Four(uint32_t address) { return {F(address), F(address + 4), F(address + 8), F(address + 12)}; }

// `count` is in registers of four floats, so 3 sends p[0] to p[11]. The guest address is handed
// over directly, without a scratch copy.
void PixelFromParams(const MaterialFloats& p, uint32_t count) {
  console::SetPixelShaderConstantF(Device(), kMaterialRegister, p.base, count);
}

// Guest scratch for constants handed to the upload calls.
void PixelUpload(uint32_t reg, const float* values, uint32_t count) {
  // The upload call takes a guest address, so the host floats are first stored in a guest stack
  // frame, which has to live until the call is done. Two registers take 32 bytes and 8 stores.
  GuestStackFrame frame;
  const uint32_t data = frame.Allocate(16 * count);
  for (uint32_t i = 0; i < 4 * count; ++i) Store<float>(data + 4 * i, values[i]);
  console::SetPixelShaderConstantF(Device(), reg, data, count);
}

// Only ever raises the count: with 5 already set, a request for 3 leaves 5, so samplers needed by
// an earlier step stay counted.
void RaiseSamplerCount(uint32_t k) {
  auto params = DrawParams();
  if (params->SamplerCount < k) params->SamplerCount = k;
}

void SetSamplerStates(uint32_t state, uint32_t value, std::initializer_list<uint32_t> samplers) {
  const uint32_t device = Device();
  for (uint32_t s : samplers) SetDeviceSamplerState(device, s, state, value);
}

// The textures and floats of draw slot `slot` (0 to 15) in DrawSlotTables.
uint32_t SlotTexture(uint32_t slot, uint32_t which) { return Load<uint32_t>(kDrawSlotTextures + 8 * slot + 4 * which); }
// Each slot has two floats, so `which` is 0 or 1; slot 3 with `which` 1 is at byte 28 of the
// table.
float SlotFloat(uint32_t slot, uint32_t which) { return F(kDrawSlotValues + 8 * slot + 4 * which); }
// The vectors lie back to back, so an upload of two registers from slot 0 also covers slot 1.
uint32_t SlotVector(uint32_t slot) { return kDrawSlotVectors + 16 * slot; }

void RunShared(Recipe recipe, uint32_t pair, uint32_t material, const MaterialFloats& p) {
  // This recipe loads the same constants as Pixel8Shared but binds its extra textures, samplers 4
  // and 3, before the shader pair is selected; Pixel8Shared binds only sampler 3, after the
  // material's samplers.
  if (recipe == Recipe::WordsPixel8Shared) {
    BindDrawParamTextureB(4);
    BindDrawParamTextureA(3);
  }
  SelectShaderPair(pair);
  const uint32_t device = Device();
  switch (recipe) {
    case Recipe::Plain:
      BindMaterialSamplers(material);
      break;
    case Recipe::Pixel4:
      PixelDirect(kMaterialRegister, Four(p.base));
      BindMaterialSamplers(material);
      break;
    case Recipe::Pixel8:
      PixelFromParams(p, 2);
      BindMaterialSamplers(material);
      break;
    case Recipe::Pixel12:
      PixelFromParams(p, 3);
      BindMaterialSamplers(material);
      break;
    case Recipe::Vertex8:
      console::SetVertexShaderConstantF(device, kMaterialRegister, p.base, 2);
      BindMaterialSamplers(material);
      break;
    case Recipe::Both8State62:
      // The same eight floats go to registers 30 and 31 of both shader stages.
      PixelFromParams(p, 2);
      console::SetVertexShaderConstantF(device, kMaterialRegister, p.base, 2);
      BindMaterialSamplers(material);
      SetDeviceRenderState(device, kRenderState62, 1);
      // The restore list takes four times the state number, 248 here, while SetDeviceRenderState
      // takes the number itself. The two calls belong together: a state changed for this material
      // also needs its restore entry.
      AppendRenderStateRestore(4 * kRenderState62);
      break;
    case Recipe::Pixel8State63:
      PixelFromParams(p, 2);
      BindMaterialSamplers(material);
      SetDeviceRenderState(device, kRenderState63, 1);
      AppendRenderStateRestore(4 * kRenderState63);
      break;
    case Recipe::Pixel8Shared:
      PixelFromParams(p, 2);
      // Register 32 is the first one free after the two registers loaded from the parameters.
      PixelDirect(32, Four(SharedMaterialVector));
      BindMaterialSamplers(material);
      BindDrawParamTextureA(3);
      break;
    case Recipe::WordsPixel8Shared:
      PixelFromParams(p, 2);
      PixelDirect(32, Four(SharedMaterialVector));
      BindMaterialSamplers(material);
      break;
    case Recipe::Scroll:
      BindMaterialSamplers(material);
      UploadTextureAnimation(p.base, kMaterialRegister);
      break;
    case Recipe::Pulse:
      BindMaterialSamplers(material);
      SetPulseVertexConstant(p.base, kMaterialRegister);
      break;
    case Recipe::Cycle:
      LoadCycleVertexConstants(p.base, kMaterialRegister);
      BindMaterialSamplers(material);
      break;
    case Recipe::CyclePixel12:
      // The cycle constants go to vertex register 33 here, not to 30 as in the plain Cycle recipe;
      // the twelve floats fill pixel registers 30 to 32.
      LoadCycleVertexConstants(p.base, 33);
      PixelFromParams(p, 3);
      BindMaterialSamplers(material);
      break;
    // Neither value arrives here: ApplyMeshMaterial returns on None and sends Special to
    // RunSpecial.
    case Recipe::None:
    case Recipe::Special:
      break;
  }
}

// Kind 7: a cross-fade between the current and the previous step of two
// stepped animations.
void CrossFadeKind(uint32_t material, const MaterialFloats& p) {
  SelectShaderPair(30);
  BindMaterialSamplers(material);
  const float neutral = F(kNeutralComponent), full = F(kFullComponent), min_fade = F(MinFadeTime);
  // Floats 0 and 2 drive the first animation, floats 1 and 3 the second.
  const float s0 = GetSteppedCycleValue(p[0], p[2]);
  const float s1 = GetSteppedCycleValue(p[1], p[3]);
  // The clock remainder for p[2] is in ticks; the factor turns it into seconds, the unit in which
  // p[4] and p[5] are compared with it.
  const float t = float(MaterialClockRemainder(p[2])) * F(SecondsPerTick);
  // A fade time below the minimum is not divided by; the fade then counts as complete. Taking full
  // as 1, t = 0.25 and p[4] = 0.5 give u = 0.5, and from t = 0.5 on u stays at 1.
  const float u = p[4] < min_fade ? full : std::min(t / p[4], full);
  const float s2 = GetSteppedCycleValue(p[0], p[2]);
  // The fallback differs from that of u: a too short p[5] gives neutral, so the last float
  // uploaded is full minus neutral.
  const float v = p[5] < min_fade ? neutral : std::min(t / p[5], full);
  // The first register holds the current step with weight u, the second the value one p[0] earlier
  // with weight full - v, so both weights follow the same t.
  const float data[8] = {s0, s1, neutral, u, s2 - p[0], s1, neutral, full - v};
  PixelUpload(kMaterialRegister, data, 2);
}

// Kind 67: the three packet-54 textures on samplers 0 to 2.
void PacketTexturesKind(const MaterialFloats&) {
  auto params = DrawParams();
  const float neutral = F(kNeutralComponent), full = F(kFullComponent);
  // The first word decides for all three: without it no texture is bound and pair 14 draws with a
  // fixed tint in register 12.
  if (params->materialWords[0] == 0) {
    SelectShaderPair(14);
    PixelDirect(kTintRegister, {neutral, neutral, neutral, full});
    return;
  }
  // This is the one kind with a recipe that never calls BindMaterialSamplers; its textures come
  // from the draw parameters instead.
  SelectShaderPair(7);
  RaiseSamplerCount(3);
  for (uint32_t s = 0; s < 3; ++s) {
    // A missing second or third texture unbinds its sampler, so a texture left by an earlier draw
    // can't show through.
    if (const uint32_t word = params->materialWords[s]; word != 0) {
      SetTextureForDraw(word, s);
    } else {
      console::SetTexture(Device(), s, 0);
    }
  }
  SetSamplerStates(kMinFilterState, 1, {0, 1, 2});
  SetSamplerStates(kMagFilterState, 1, {0, 1, 2});
  SetSamplerStates(kAddressUState, kAddressClamp, {0, 1, 2});
  SetSamplerStates(kAddressVState, kAddressClamp, {0, 1, 2});
}

// Kind 150: draw slots 0 and 1 with the view scene texture.
void TwoSlotKind(uint32_t material, const MaterialFloats& p, uint32_t scene_texture) {
  SelectShaderPair(78);
  PixelDirect(kMaterialRegister, Four(p.base));
  // Two registers from slot 0 put the vectors of slots 0 and 1 in 31 and 32, right after the
  // parameters in 30.
  console::SetPixelShaderConstantF(Device(), 31, SlotVector(0), 2);
  const auto m = Shading();
  const float s = m->scale;
  // Register 33 gets the four scaled slot floats, register 34 the scaled p[1] and p[2] and the two
  // products, which are taken as they are.
  float data[8] = {s * SlotFloat(0, 0), s * SlotFloat(0, 1), s * SlotFloat(1, 0), s * SlotFloat(1, 1),
                   s * p[1],            s * p[2],            m->product1,         m->product2};
  BindMaterialSamplers(material);
  // Samplers 3 to 7 are used below, hence a count of 8.
  RaiseSamplerCount(8);
  const uint32_t device = Device();
  if (scene_texture != 0) {
    console::SetTexture(device, 3, scene_texture);
  } else {
    // Without a scene texture, slot 0's first texture takes its place and all eight floats become
    // neutral. The upload has to wait for this choice.
    console::SetTexture(device, 3, SlotTexture(0, 0));
    std::fill(std::begin(data), std::end(data), F(kNeutralComponent));
  }
  PixelUpload(33, data, 2);
  console::SetTexture(device, 4, SlotTexture(0, 0));
  console::SetTexture(device, 5, SlotTexture(0, 1));
  console::SetTexture(device, 6, SlotTexture(1, 0));
  console::SetTexture(device, 7, SlotTexture(1, 1));
  SetSamplerStates(kMinFilterState, 1, {3, 4, 5, 6, 7});
  SetSamplerStates(kMagFilterState, 1, {3, 4, 5, 6});
  SetSamplerStates(kAddressUState, kAddressClamp, {3, 4, 5, 6});
  SetSamplerStates(kAddressVState, kAddressClamp, {3, 4, 5, 6});
}

// The draw slot a material of kind 152 or 155 selects: P[8] + MeshDepth
// truncated toward zero (saturating, NaN the lowest integer), kept within
// the 16 slots.
uint32_t SelectedSlot(float selector) {
  const float v = selector + F(MeshDepth);
  int32_t slot;
  // Converting a float outside the int32 range is undefined in C++, so NaN and both ends are
  // handled before the cast. The upper bound is written as 2147483648 because a float can't hold
  // the largest int32 exactly.
  if (std::isnan(v) || v <= float(std::numeric_limits<int32_t>::min())) {
    slot = std::numeric_limits<int32_t>::min();
  } else if (v >= 2147483648.0f) {
    slot = std::numeric_limits<int32_t>::max();
  } else {
    slot = int32_t(v);
  }
  // The clamp works on the truncated integer: with 16 slots, 2.9 gives slot 2, -3.7 gives 0 and
  // 20.2 gives 15.
  return uint32_t(std::clamp<int32_t>(slot, 0, int32_t(kDrawSlotCount) - 1));
}

// Kinds 152 and 155: one draw slot chosen by the material.
void OneSlotKind(uint32_t material, const MaterialFloats& p, uint32_t scene_texture) {
  const uint32_t slot = SelectedSlot(p[8]);
  SelectShaderPair(80);
  const float s = Shading()->scale, neutral = F(kNeutralComponent);
  // The material's offset is added to the slot float before scaling: scale 2, p[4] = 0.5 and a
  // slot float of 1 give 3.
  std::array<float, 4> c = {p[0], s * (p[4] + SlotFloat(slot, 0)), s * (p[5] + SlotFloat(slot, 1)), neutral};
  PixelDirect(31, Four(SlotVector(slot)));
  BindMaterialSamplers(material);
  RaiseSamplerCount(6);
  const uint32_t device = Device();
  console::SetTexture(device, 3, SlotTexture(slot, 0));
  console::SetTexture(device, 4, SlotTexture(slot, 1));
  if (scene_texture != 0) {
    console::SetTexture(device, 5, scene_texture);
  } else {
    console::SetTexture(device, 5, SlotTexture(slot, 0));
    // Only the two scaled components are neutralised when the scene texture is absent; p[0] is
    // kept. This is why register 30 is loaded after the branch.
    c[1] = c[2] = neutral;
  }
  PixelDirect(kMaterialRegister, c);
  SetSamplerStates(kMinFilterState, 1, {3, 4, 5});
  SetSamplerStates(kMagFilterState, 1, {3, 4, 5});
  SetSamplerStates(kAddressUState, kAddressClamp, {3, 4});
  SetSamplerStates(kAddressVState, kAddressClamp, {3, 4});
}

// Kind 153: the view scene texture on sampler 3.
void SceneTextureKind(uint32_t material, const MaterialFloats& p, uint32_t scene_texture) {
  SelectShaderPair(81);
  const auto m = Shading();
  // Only the middle two components are multiplied by the shading products; p[0] and p[3] pass
  // through unchanged.
  std::array<float, 4> c = {p[0], m->product1 * p[1], m->product2 * p[2], p[3]};
  PixelDirect(kMaterialRegister, c);
  BindMaterialSamplers(material);
  RaiseSamplerCount(4);
  if (scene_texture != 0) {
    console::SetTexture(Device(), 3, scene_texture);
  } else {
    // The material's first texture record; a material without one unbinds
    // the sampler.
    const uint32_t entries = GuestRef<MeshMaterial>(material)->textureEntries;
    // A null entry table and a zero first entry both end as 0 and take the same unbinding path.
    const uint32_t first = entries != 0 ? Load<uint32_t>(entries) : 0;
    if (first != 0) {
      SetTextureForDraw(first, 3);
    } else {
      console::SetTexture(Device(), 3, 0);
    }
    // The middle components lose their meaning without the scene texture, so they turn neutral and
    // the upload below replaces the constant set earlier.
    c[1] = c[2] = F(kNeutralComponent);
  }
  PixelDirect(kMaterialRegister, c);
  SetSamplerStates(kMinFilterState, 1, {3});
  SetSamplerStates(kMagFilterState, 1, {3});
}

// The special kinds select their shader pair themselves, since the one in the kind table isn't
// passed in. The scene texture matters only to kinds 150, 152, 153 and 155.
void RunSpecial(uint32_t kind, uint32_t material, const MaterialFloats& p, uint32_t scene_texture) {
  switch (kind) {
    case 6:
      SelectShaderPair(29);
      PixelFromParams(p, 3);
      BindMaterialSamplers(material);
      // The animation parameters start at float 9, byte 36, which also lies within the twelve
      // floats sent as pixel constants.
      UploadTextureAnimation(p.At(9), 33);
      break;
    case 7:
      CrossFadeKind(material, p);
      break;
    case 16:
      SelectShaderPair(42);
      PixelFromParams(p, 2);
      BindMaterialSamplers(material);
      // Floats 0 to 7 went to the pixel registers as they are; floats 8 to 11 each become a phase
      // of their own in one vertex register.
      VertexDirect(32, {LoopPhase(p[8]), LoopPhase(p[9]), LoopPhase(p[10]), LoopPhase(p[11])});
      break;
    case 19:
    case 49: {
      SelectShaderPair(kind == 19 ? 25 : 26);
      const float x = LoopPhase(p[0]);
      // Each phase is computed once and the same vector goes to both stages, so vertex and pixel
      // shader work with identical phases.
      const std::array<float, 4> w = {x, LoopPhase(p[1]), p[2], F(kNeutralComponent)};
      VertexDirect(kMaterialRegister, w);
      PixelDirect(kMaterialRegister, w);
      BindMaterialSamplers(material);
      break;
    }
    case 67:
      PacketTexturesKind(p);
      break;
    case 150:
      TwoSlotKind(material, p, scene_texture);
      break;
    case 152:
    case 155:
      OneSlotKind(material, p, scene_texture);
      break;
    case 153:
      SceneTextureKind(material, p, scene_texture);
      break;
    case 180: {
      SelectShaderPair(84);
      BindMaterialSamplers(material);
      // The two floats of the draw parameters; the other two components
      // carry no meaning and are 0.
      const auto params = DrawParams();
      PixelDirect(kMaterialRegister, {params->pair[0], params->pair[1], 0.0f, 0.0f});
      // The extra texture sits on sampler 1, so at least two samplers must be counted.
      RaiseSamplerCount(2);
      console::SetTexture(Device(), 1, params->textureWord);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// The entry point for one material. The head runs first and for every kind, even one beyond the
// table; the recipe then adds its own shaders, constants and textures on top.
void ApplyMeshMaterial(uint32_t material) {
  ApplyMaterialStates(material);
  UploadViewConstants();
  const uint32_t kind = GuestRef<MeshMaterial>(material)->MaterialKind;
  const uint32_t scene_texture = Load<uint32_t>(ViewSceneTexture);
  // Has to come before the lookup, because the table holds only kinds 0 to kLastMaterialKind and
  // its index is unchecked.
  if (kind > kLastMaterialKind) return;
  const KindEntry entry = KindTable()[kind];
  if (entry.recipe == Recipe::None) return;
  const uint32_t params = GuestRef<MeshMaterial>(material)->params;
  // A material without parameters reads from the zero block, so its recipe still runs and loads
  // zeros.
  const MaterialFloats p{params != 0 ? params : kNoMaterialParams};
  // The prefix texture is bound before the recipe: kind 75 binds sampler 2, then runs Pixel12 with
  // pair 59.
  if (entry.prefixSampler != kNoPrefix) BindDrawParamTextureB(entry.prefixSampler);
  if (entry.recipe == Recipe::Special) {
    RunSpecial(kind, material, p, scene_texture);
  } else {
    RunShared(entry.recipe, entry.pair, material, p);
  }
}

}  // namespace game
