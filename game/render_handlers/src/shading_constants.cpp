/*
 * Works out the per-draw and per-view shader constants and sends them to the device. The setters
 * for light directions and projector B only store into guest memory; UploadViewConstants later
 * combines them with the current draw state's matrices. UploadEyeConstants supplies the eye
 * position, the shared block and, through UploadScatterConstants, the sky scattering, and has to
 * come first where a new view's eye is to reach the object-space vectors. The animation functions
 * turn MaterialClock, moved by StepAnimationClock, into phases, steps or pulses.
 */
#include "game/render_handlers/shading_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/d3d.h"
#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/math/math.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_handlers/target_clears.h"
#include "game/scene/matrix_transpose.h"
#include "game/scene_objects/vector_transform.h"
#include "game/support/stand_in.h"
#include "handler_internal.h"

namespace game {

namespace {

constexpr uint32_t kEyeRegister = 7;
constexpr uint32_t kObjectVectorRegister = 8;
constexpr uint32_t kSharedRegister = 12;
// The table is eight matrices of four registers, 42 to 73. Register 62 is entry 5 (42 + 4 * 5) and
// register 58 is entry 4, so the three numbers have to move together.
constexpr uint32_t kMatrixTableRegister = 42;
constexpr uint32_t kViewToWorldRegister = 62;
constexpr uint32_t kPixelModelRegister = 58;

auto Globals() { return GuestRef<ShadingGlobals>(kShadingGlobals); }
uint32_t GlobalsField(std::size_t offset) { return kShadingGlobals + uint32_t(offset); }
using handler_internal::Device;
using handler_internal::F;

uint32_t Matrix(uint32_t draw_state, std::size_t offset) { return draw_state + uint32_t(offset); }

// The low 32 bits of v truncated toward zero; NaN gives 0.
uint32_t LowBits(float v) {
  // The guards keep the int64_t conversion defined. Negative values wrap: -1.5 truncates to -1 and
  // gives 0xFFFFFFFF, while 4294967296 gives 0.
  if (std::isnan(v)) return 0;
  const double t = std::trunc(double(v));
  if (t >= 9.2e18 || t <= -9.2e18) return 0;
  return uint32_t(uint64_t(int64_t(t)));
}

bool InWindow(float period) { return F(kPeriodWindowLow) < period && period < F(kPeriodWindowHigh); }

uint32_t Clock() { return GuestRef<DrawParamBlock>(kDrawParamBlock)->MaterialClock; }

void SetPixelAndVertexConstant(uint32_t reg, uint32_t from) {
  const uint32_t device = Device();
  const float x = F(from), y = F(from + 4), z = F(from + 8), w = F(from + 12);
  SetVertexConstant(device, reg, x, y, z, w);
  SetPixelConstant(device, reg, x, y, z, w);
}

}  // namespace

uint32_t CurrentDrawState() {
  const uint32_t context = Load<uint32_t>(kCurrentDrawContext);
  return context != 0 ? uint32_t(GuestRef<DrawContext>(context)->drawState) : 0;
}

void UploadViewConstants() {
  const uint32_t s = CurrentDrawState();
  if (s == 0) return;
  auto state = GuestRef<DrawState>(s);
  if (state->matricesChanged == 0) return;
  // Clears the flag so that repeated calls with unchanged matrices return early; whoever changes a
  // matrix in the draw state has to set it again.
  state->matricesChanged = 0;
  const uint32_t m0 = Matrix(s, offsetof(DrawState, model));
  const uint32_t a = GlobalsField(offsetof(ShadingGlobals, work[0]));
  const uint32_t b = GlobalsField(offsetof(ShadingGlobals, work[1]));
  const uint32_t d = GlobalsField(offsetof(ShadingGlobals, work[2]));
  MultiplyMatrix4x4(a, m0, Matrix(s, offsetof(DrawState, viewProjection)));
  MultiplyMatrix4x4(b, m0, Matrix(s, offsetof(DrawState, view)));
  InvertRigidMatrix(d, m0);

  const uint32_t vectors = GlobalsField(offsetof(ShadingGlobals, objectVectors));
  for (uint32_t i = 0; i < 3; ++i) {
    // Light directions have w = 0, so the model's translation does not touch them; the eye has w =
    // 1 and is moved by it.
    TransformVector4(vectors + 16 * i, GlobalsField(offsetof(ShadingGlobals, lightDirections) + 16 * i), d);
  }
  TransformVector4(vectors + 48, GlobalsField(offsetof(ShadingGlobals, eyePosition)), d);
  const uint32_t device = Device();
  console::SetVertexShaderConstantF(device, kObjectVectorRegister, vectors, 4);
  console::SetPixelShaderConstantF(device, kObjectVectorRegister, vectors, 4);
  SetPixelConstant(device, kSharedRegister, F(kSharedConstantBlock), F(kSharedConstantBlock + 4),
                   F(kSharedConstantBlock + 8), F(kSharedConstantBlock + 12));

  auto entry = [&](uint32_t i) { return GlobalsField(offsetof(ShadingGlobals, matrixTable) + 64 * i); };
  const uint32_t work = entry(7);  // each product is built in the last entry before it is filled
  MultiplyMatrix4x4(work, m0, Matrix(s, offsetof(DrawState, previousViewProjection)));
  TransposeMatrix4x4(entry(0), work);
  TransposeMatrix4x4(entry(1), b);
  TransposeMatrix4x4(entry(2), a);
  // Copied without a transpose, unlike the other entries, so read in their layout it is the
  // inverse transpose of the model matrix.
  std::memmove(GuestToHost(entry(3)), GuestToHost(d), 64);
  TransposeMatrix4x4(entry(4), m0);
  TransposeMatrix4x4(entry(5), Matrix(s, offsetof(DrawState, inverseView)));
  // From here on a and b are reused as scratch, which works only because entries 1 and 2 were
  // already taken from them.
  MultiplyMatrix4x4(a, m0, kDrawParamBlock + uint32_t(offsetof(DrawParamBlock, matrix)));  // projector A
  TransposeMatrix4x4(entry(6), a);
  MultiplyMatrix4x4(b, m0, GlobalsField(offsetof(ShadingGlobals, projectorMatrixB)));
  TransposeMatrix4x4(entry(7), b);
  console::SetVertexShaderConstantF(device, kMatrixTableRegister, entry(0), 32);
  console::SetPixelShaderConstantF(device, kPixelModelRegister, entry(4), 4);
}

void UploadEyeConstants() {
  GuestRef<DrawParamBlock>(kDrawParamBlock)->SamplerCount = 0;
  Store<int32_t>(kCurrentShaderPair, -1);
  const uint32_t s = CurrentDrawState();
  if (s == 0) return;
  auto g = Globals();
  const float zero = ScreenZero(), one = ScreenUnit();
  const uint32_t eye = GlobalsField(offsetof(ShadingGlobals, eyePosition));
  // The view-space origin (0, 0, 0, 1) taken through the inverse view gives the eye in world
  // space; the transform works in place.
  g->eyePosition[0] = zero;
  g->eyePosition[1] = zero;
  g->eyePosition[2] = zero;
  g->eyePosition[3] = one;
  const uint32_t inverse_view = Matrix(s, offsetof(DrawState, inverseView));
  TransformVector4(eye, eye, inverse_view);
  SetPixelAndVertexConstant(kEyeRegister, eye);
  const uint32_t work = GlobalsField(offsetof(ShadingGlobals, work[0]));
  TransposeMatrix4x4(work, inverse_view);
  const uint32_t device = Device();
  console::SetVertexShaderConstantF(device, kViewToWorldRegister, work, 4);
  console::SetVertexShaderConstantF(device, kSharedRegister, kSharedConstantBlock, kSharedConstantRegisters);
  console::SetPixelShaderConstantF(device, kSharedRegister, kSharedConstantBlock, kSharedConstantRegisters);
  UploadScatterConstants();
}

void UploadScatterConstants() {
  const uint32_t params = GuestRef<DrawParamBlock>(kDrawParamBlock)->scatterParams;
  if (params == 0) {
    static StandInOnce once;
    once.Log("render handlers", "UploadScatterConstants: no scattering parameters; nothing uploaded");
    return;
  }
  const auto p = GuestRef<ScatteringParams>(params);
  const uint32_t light = p->sunColour;
  const uint32_t direction = GlobalsField(offsetof(ShadingGlobals, modelLightDirection));
  if (light != 0) SetSunDirection(light, F(direction), F(direction + 4), F(direction + 8));

  // The light's direction (w = 0) in view space.
  const uint32_t dv = kScatterScratch;
  for (uint32_t i = 0; i < 3; ++i) Store<float>(dv + 4 * i, light != 0 ? F(light + 20 + 4 * i) : 0.0f);
  Store<float>(dv + 12, 0.0f);
  if (const uint32_t s = CurrentDrawState(); s != 0) TransformVector4(dv, dv, Matrix(s, offsetof(DrawState, view)));

  const float one = F(UnitConstant), k = F(kScatterExtinctionScale);
  const float g = p->p[1], intensity = p->p[2];
  const float q = -std::fmaf(g, g, -one);
  float sum[3];
  for (uint32_t i = 0; i < 3; ++i) sum[i] = float(p->s1[i]) + float(p->s2[i]);
  // The y sum alone divides rows 21 and 22 in all three components, so only it is tested for zero;
  // those components then become 0 rather than infinite.
  const bool no_y = sum[1] == 0.0f;
  const float r = no_y ? 0.0f : one / sum[1];
  // Maps a register number and component to its place in the block. The w of rows 17 to 19 is not
  // written here and goes up as it stands.
  auto row = [](uint32_t reg, uint32_t c) { return kScatterConstantBlock + 16 * (reg - kScatterRegister) + 4 * c; };
  for (uint32_t i = 0; i < 3; ++i) {
    const float colour = light != 0 ? F(light + 8 + 4 * i) : 0.0f;
    Store<float>(row(17, i), -(k * sum[i]));
    Store<float>(row(18, i), colour * intensity);
    Store<float>(row(19, i), colour);
    Store<float>(row(20, i), F(dv + 4 * i));
    Store<float>(row(21, i), no_y ? 0.0f : float(p->s3[i]) * r);
    Store<float>(row(22, i), no_y ? 0.0f : float(p->s4[i]) * r * q);
  }
  Store<float>(row(20, 3), p->p[0]);
  Store<float>(row(21, 3), one + g);
  Store<float>(row(22, 3), F(TwoConstant) * g);
  const uint32_t device = Device();
  console::SetVertexShaderConstantF(device, kScatterRegister, kScatterConstantBlock, kScatterRegisters);
  console::SetPixelShaderConstantF(device, kScatterRegister, kScatterConstantBlock, kScatterRegisters);
}

void SetLightDirection(int32_t index, uint32_t v) {
  // Other indices are ignored. This only stores: the object-space copy follows at the next
  // UploadViewConstants that finds matricesChanged set.
  if (index < 0 || index > 2) return;
  auto g = Globals();
  for (uint32_t i = 0; i < 3; ++i) g->lightDirections[index][i] = F(v + 4 * i);
  g->lightDirections[index][3] = ScreenZero();
}

void SetModelLightDirection(uint32_t v) {
  auto g = Globals();
  for (uint32_t i = 0; i < 3; ++i) g->modelLightDirection[i] = F(v + 4 * i);
  g->modelLightDirection[3] = ScreenZero();
}

void SetGlobalColour(uint32_t c) {
  // The block has to keep the colour too, because both upload functions send this register again
  // from it and would otherwise restore the old one.
  std::memmove(GuestToHost(kSharedConstantBlock), GuestToHost(c), 16);
  SetPixelAndVertexConstant(kSharedRegister, kSharedConstantBlock);
}

void SetProjectorBRange(uint32_t v) {
  Store<float>(kSharedConstantBlock + 64, F(v));
  Store<float>(kSharedConstantBlock + 68, F(v + 4));
}

void SetProjectorBMatrix(uint32_t m) {
  std::memmove(GuestToHost(GlobalsField(offsetof(ShadingGlobals, projectorMatrixB))), GuestToHost(m), 64);
}

float LoopPhase(float period) {
  if (InWindow(period)) return F(kNeutralComponent);
  const float f = F(kTicksPerSecond) * period;
  // The remainder uses the truncated period in ticks, the division the full one. At 60 ticks per
  // second a period of 2 gives k = 120, and a clock of 150 gives 30 / 120 = 0.25. A k of 0 leaves
  // the clock unreduced.
  const uint32_t k = LowBits(f);
  const uint32_t clock = Clock();
  const uint32_t r = k != 0 ? clock % k : clock;
  return float(r) / f;
}

float GetSteppedCycleValue(float step, float period) {
  if (InWindow(period)) return F(kNeutralComponent);
  const uint32_t k = LowBits(F(kTicksPerSecond) * period);
  const uint32_t q = k != 0 ? Clock() / k : 0;
  const float x = float(q) * step;
  return float(std::fmod(double(x), Load<double>(kStepWrapLength)));
}

void StepAnimationClock(float t) {
  auto p = GuestRef<DrawParamBlock>(kDrawParamBlock);
  // Positive t runs the clock down, and unsigned arithmetic wraps it past 0. The fraction of each
  // step is dropped: 16.7 takes off 16.
  p->MaterialClock = uint32_t(p->MaterialClock) - LowBits(t * F(kClockStepRate));
}

uint32_t MaterialClockRemainder(float period) {
  const uint32_t k = LowBits(F(kTicksPerSecond) * period);
  return k != 0 ? Clock() % k : Clock();
}

void LoadCycleVertexConstants(uint32_t params, uint32_t reg) {
  const uint32_t scratch = GlobalsField(offsetof(ShadingGlobals, cycle));
  // Works on a copy, so params keeps its period at offset 12 while the shader gets the phase
  // there.
  std::memmove(GuestToHost(scratch), GuestToHost(params), 32);
  Store<float>(scratch + 12, LoopPhase(F(params + 12)));
  console::SetVertexShaderConstantF(Device(), reg, scratch, 2);
}

void SetPulseVertexConstant(uint32_t params, uint32_t reg) {
  if (reg >= console::kConstantRegisterCount) return;
  const float period = F(params), rise_end = F(params + 4), slope = F(params + 8), floor = F(params + 12);
  const float full = F(kFullComponent), neutral = F(kNeutralComponent);
  float value = full;
  if (!InWindow(period)) {
    const float f = F(kTicksPerSecond) * period;
    const uint32_t k = LowBits(f);
    const uint32_t r = k != 0 ? Clock() % k : Clock();
    const float phase = float(r) / f;
    float e;
    // The value climbs at slope up to full, then falls from rise_end at the same slope down to
    // neutral, starting from full even if the climb did not reach it. With full 1, neutral 0,
    // slope 4, rise_end 0.5 and floor 0.2, phase 0.6 gives e = 0.6 and a value of 0.68.
    if (phase < rise_end) {
      e = std::min(slope * phase, full);
    } else {
      e = std::max(std::fmaf(-slope, phase - rise_end, full), neutral);
    }
    value = std::fmaf(full - floor, e, floor);
  }
  SetVertexConstant(Device(), reg, value, 0.0f, 0.0f, 0.0f);
}

void UploadTextureAnimation(uint32_t record, uint32_t reg) {
  if (reg >= console::kConstantRegisterCount) return;
  float x, y;
  // Below the loop mode the two floats after the mode are looping periods; otherwise offsets 12
  // and 16 are steps and 20 and 24 their periods.
  if (F(record) < F(kAnimationLoopMode)) {
    x = LoopPhase(F(record + 4));
    y = LoopPhase(F(record + 8));
  } else {
    x = GetSteppedCycleValue(F(record + 12), F(record + 20));
    y = GetSteppedCycleValue(F(record + 16), F(record + 24));
  }
  SetVertexConstant(Device(), reg, x, y, 0.0f, 0.0f);
}

}  // namespace game
