/*
 * Fills two sky textures on the CPU, one texel at a time. FillImageSlotTextures packs three guest
 * addresses into a SkyFillData record on the guest stack and passes it to the console's fill
 * helper with the host address of a texel routine. Each routine maps its coordinate onto a disc,
 * evaluates five sub-samples from the same parameter record and stores three weighted channels
 * plus a constant fourth. RegisterSkyTextureRoutines enters both routines in the function table
 * under the very addresses the fill passes.
 */
#include "game/render_handlers/sky_textures.h"

#include <cmath>

#include "console/crt.h"
#include "console/d3d_extension.h"
#include "game/math/math_data.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr uint32_t kSubSamples = 5;

// What every sub-sample of a texel shares: the constants, the texel's
// place on the disc and the records of the fill data.
struct Texel {
  float zero, one, two, half;
  float x, y;          // the texel's centre on the disc, y upward
  uint32_t record;     // E: the parameter record
  uint32_t block;      // W: the second block
  uint32_t floats;     // V: the light record's four floats

  Texel(uint32_t coordinate, uint32_t data)
      : zero(Load<float>(ZeroConstant)), one(Load<float>(UnitConstant)), two(2.0f), half(Load<float>(kImageOneHalf)) {
    const float u = Load<float>(coordinate), v = Load<float>(coordinate + 4);
    // With a unit of 1 this maps 0..1 to -1..1 and flips v: u = 0.25, v = 0.25 gives x = -0.5, y =
    // 0.5.
    x = std::fmaf(u, two, -one);
    y = std::fmaf(-v, two, one);
    auto d = GuestRef<SkyFillData>(data);
    block = d->block;
    floats = d->floats;
    record = d->record;
  }
  float E(uint32_t offset) const { return Load<float>(record + offset); }
  // a x (1 - t) + b x t
  float Lerp(float a, float b, float t) const { return std::fmaf(b, t, a * (one - t)); }
  // Channel c of the band whose colour at height 0 starts at `base` and at
  // full height at `top` (its height factor three floats on).
  float Band(uint32_t base, uint32_t top, uint32_t c, float z) const {
    // The height factor scales z before the blend and the product is not clamped. Base 0.2, top
    // 0.6, factor 0.5 and z = 1 give t = 0.5 and a result of 0.4.
    return Lerp(E(base + 4 * c), E(top + 4 * c), E(top + 12) * z);
  }
};

// The power is taken in double precision and rounded to float once, at the end.
float Pow(float base, double exponent) { return float(console::pow(double(base), exponent)); }

void Finish(uint32_t out, const float sum[3], const Texel& t) {
  const float weight = Sky()->subSampleWeight;
  for (uint32_t c = 0; c < 3; ++c) Store<float>(out + 4 * c, sum[c] * weight);
  Store<float>(out + 12, t.one);
}

}  // namespace

void FillImageSlotTextures(uint32_t texture_a, uint32_t texture_b, uint32_t floats, uint32_t record,
                           uint32_t block) {
  const float one = Load<float>(UnitConstant);
  // These floats are the per-channel divisors FillSkyTexelB reads, so they must be set before the
  // second texture is filled.
  for (uint32_t k = 0; k < 4; ++k) Store<float>(floats + 4 * k, one);
  // The record lives in this frame and the texel routines read it by address, so the frame has to
  // outlast both fills.
  GuestStackFrame frame;
  const uint32_t data = frame.Allocate(sizeof(SkyFillData));
  auto d = GuestRef<SkyFillData>(data);
  d->block = block;
  d->floats = floats;
  d->record = record;
  // A zero texture address skips that texture; the other one is still filled.
  if (texture_a != 0) console::FillTextureTexels(texture_a, rex::HostRoutineAddress<&FillSkyTexelA>(), data);
  if (texture_b != 0) console::FillTextureTexels(texture_b, rex::HostRoutineAddress<&FillSkyTexelB>(), data);
}

void FillSkyTexelA(uint32_t out, uint32_t coordinate, uint32_t, uint32_t data) {
  const Texel t(coordinate, data);
  auto sky = Sky();
  const double edge_exponent = sky->edgeExponent;
  const float limit = sky->discRadiusSquared, outside = sky->outsideHeight;
  float sum[3] = {t.zero, t.zero, t.zero};
  for (uint32_t i = 0; i < kSubSamples; ++i) {
    const float px = t.x + float(sky->subSampleOffsets[i][0]);
    const float py = t.y + float(sky->subSampleOffsets[i][1]);
    const float d2 = std::fmaf(py, py, px * px);
    // Height on a unit hemisphere: px = 0.6, py = 0 gives d2 = 0.36 and z = 0.8. Beyond the limit
    // a fixed height replaces the root, whose argument turns negative once d2 passes 1.
    const float z = d2 > limit ? outside : std::sqrt(t.one - d2);
    const float e = Pow(t.one - z, edge_exponent);
    const float e2 = Pow(std::fmaf(-t.half, z, t.one), edge_exponent);
    const float q = e / Pow(z, double(t.E(4)));
    for (uint32_t c = 0; c < 3; ++c) {
      const float s = std::sqrt(std::fmaf(-t.E(144 + 4 * c), e, t.one));
      float a = t.Band(32, 176, c, z);
      const float b = t.Band(48, 192, c, z);
      const float cc = t.Band(64, 208, c, z);
      const float d = t.Band(80, 224, c, z);
      const float lift = Load<float>(t.block + 4 * c);
      // A positive lift moves the colour towards 1, any other scales it down: a = 0.4 becomes 0.7
      // for lift 0.5 and 0.2 for lift -0.5. At lift 0 it is unchanged.
      a = lift > t.zero ? std::fmaf(t.one - lift, a, lift) : a * (lift + t.one);
      // The two weights cc and d share one unit, and what they leave over scales this term. Their
      // sum must not exceed 1, or the root has no real value.
      const float m = std::fmaf(t.one - e2, std::sqrt(b), std::sqrt(a)) * std::sqrt(t.one - cc - d);
      const float g0 = t.E(128 + 4 * c);
      // Blends from g0 to 1 as q goes from 0 to 1.
      const float g = std::fmaf(t.one - g0, q, g0);
      sum[c] = std::fmaf(s, std::fmaf(t.two * g, cc, m), sum[c]);
    }
  }
  Finish(out, sum, t);
}

void FillSkyTexelB(uint32_t out, uint32_t coordinate, uint32_t, uint32_t data) {
  const Texel t(coordinate, data);
  auto sky = Sky();
  const float limit = sky->discRadiusSquared, outside = sky->outsideHeight;
  // The two factors of each pair multiply to 1, so a lobe stretched along one axis shrinks along
  // the other. They do not depend on the sub-sample and are computed once per texel.
  const float a = float(console::exp(t.E(8))), a_inverse = float(console::exp(-t.E(8)));
  const float b = float(console::exp(t.E(12))), b_inverse = float(console::exp(-t.E(12)));
  float sum[3] = {t.zero, t.zero, t.zero};
  for (uint32_t i = 0; i < kSubSamples; ++i) {
    const float px = t.x + float(sky->subSampleOffsets[i][0]);
    const float py = t.y + float(sky->subSampleOffsets[i][1]);
    float x2 = px * px, y2 = py * py;
    const float d2 = x2 + y2;
    float z;
    if (d2 > limit) {
      z = outside;
      // Scaling both squares by 1 / d2 projects the point onto the rim and keeps its direction: x2
      // = y2 = 0.9 becomes 0.5 and 0.5.
      const float inverse = t.one / d2;
      x2 *= inverse;
      y2 *= inverse;
    } else {
      z = std::sqrt(t.one - d2);
    }
    // Inside the disc this equals x2 + y2, so lobe / spread depends on direction and not on
    // distance. With E(8) = 0 both factors are 1 and that quotient is 1.
    const float spread = std::fmaf(-z, z, t.one);
    const float lobe_a = std::fmaf(a, x2, a_inverse * y2);
    const float lobe_b = std::fmaf(b, x2, b_inverse * y2);
    // The remainder comes from channel 0's two weights and is shared by all three channels.
    const float plain = t.one - t.Band(64, 208, 0, z) - t.Band(80, 224, 0, z);
    for (uint32_t c = 0; c < 3; ++c) {
      const float s = t.Band(16, 160, c, z);
      const float tc = t.Band(64, 208, c, z);
      const float w = t.Band(80, 224, c, z);
      const float h = Pow(z, double(t.Band(96, 240, c, z) * lobe_a / spread));
      const float k = Pow(z, double(t.Band(112, 256, c, z) * lobe_b / spread));
      const float v = Load<float>(t.floats + 4 * c);
      sum[c] = std::fmaf(s, std::fmaf(w, k, std::fmaf(tc, h, plain)) / v, sum[c]);
    }
  }
  Finish(out, sum, t);
}

void RegisterSkyTextureRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&FillSkyTexelA>(), &rex::GuestAdapter<&FillSkyTexelA>);
  builder.Add(rex::HostRoutineAddress<&FillSkyTexelB>(), &rex::GuestAdapter<&FillSkyTexelB>);
}

}  // namespace game
