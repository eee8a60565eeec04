/*
 * Computes atmospheric scattering terms and the sun's colour for the sky. A parameter record holds
 * the inputs, per-channel base terms and their scaled copies, and points to a separate sun record.
 * Base terms are computed once at creation; later changes rescale them and recompute the sun
 * colour. ApplyScatteringTable finds its record through the shared draw parameter block.
 */
#include "game/render_handlers/scattering.h"

#include <atomic>
#include <cmath>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

rex::GuestRef<ScatteringParams> Params(uint32_t record) { return GuestRef<ScatteringParams>(record); }
rex::GuestRef<SunColour> Sun(uint32_t sun) { return GuestRef<SunColour>(sun); }

}  // namespace

void CreateScatteringParams(uint32_t record) {
  const uint32_t sun = console::OperatorNew(sizeof(SunColour));
  if (sun != 0) {
    auto s = Sun(sun);
    for (auto& d : s->direction) d = 0.0f;
    s->angle = 0.0f;
    // Must be set before the colour is computed, because ComputeSunColour multiplies by it.
    s->intensity = 1.0f;
    ComputeSunColour(sun, 0.0f, kSunTurbidity);
  }
  auto p = Params(record);
  auto sky = Sky();
  p->p[0] = 0.0f;
  p->p[2] = 1.0f;
  p->p[3] = float(sky->defaultDensity);
  p->p[4] = float(sky->defaultDensity);
  p->p[1] = float(sky->defaultPhase);
  p->sunColour = sun;
  // Comes after the densities are stored, since it ends by scaling the base terms with p[3] and
  // p[4].
  ComputeScatteringTerms(record);
}

void ComputeScatteringTerms(uint32_t record) {
  auto p = Params(record);
  auto sky = Sky();
  for (uint32_t k = 0; k < 3; ++k) {
    const float w = sky->inverseWavelength[k];
    // Rayleigh terms use the fourth power of the inverse wavelength and Mie terms the square: an
    // inverse of 2 gives 16 and 4.
    const float s = w * w;
    const float q = s * s;
    p->t1[k] = float(sky->rayleighTotal) * q;
    p->t3[k] = float(sky->rayleighAngular) * q;
    p->t2[k] = float(sky->mieTotal[k]) * s;
    p->t4[k] = float(sky->mieAngular) * s;
  }
  UpdateScatteringTerms(record);
  UpdateScatteringTermsB(record);
}

void UpdateScatteringTerms(uint32_t record) {
  auto p = Params(record);
  const float p3 = p->p[3];
  for (uint32_t k = 0; k < 3; ++k) {
    // Scales from the untouched base term, so repeated updates do not build up.
    p->s1[k] = p3 * float(p->t1[k]);
    p->s3[k] = p3 * float(p->t3[k]);
  }
}

void UpdateScatteringTermsB(uint32_t record) {
  auto p = Params(record);
  const float p4 = p->p[4];
  for (uint32_t k = 0; k < 3; ++k) {
    p->s2[k] = p4 * float(p->t2[k]);
    p->s4[k] = p4 * float(p->t4[k]);
  }
}

// Dims each colour channel by Rayleigh and aerosol extinction along the air path, then scales by
// the stored intensity. The angle is in radians.
void ComputeSunColour(uint32_t sun, float angle, int32_t turbidity) {
  auto sky = Sky();
  auto s = Sun(sun);
  const float t = float(turbidity) * float(sky->turbiditySlope) - float(sky->turbidityOffset);
  const float zenith_term =
      float(console::pow(double(float(sky->airMassLimit) - angle * float(sky->degreesPerRadian)),
                         double(sky->airMassExponent)));
  const float air_mass = Load<float>(UnitConstant) / (console::cosf(angle) + float(sky->airMassScale) * zenith_term);
  const float intensity = s->intensity;
  for (uint32_t k = 0; k < 3; ++k) {
    const double wavelength = float(sky->sunWavelength[k]);
    const float rayleigh_power = float(console::pow(wavelength, double(sky->rayleighExponent)));
    const float rayleigh = float(console::exp(float(sky->rayleighExtinction) * rayleigh_power * air_mass));
    const float aerosol_power = float(console::pow(wavelength, double(sky->aerosolExponent)));
    // The minus sign is applied here for aerosol, while the Rayleigh line takes its sign from
    // rayleighExtinction.
    const float aerosol = float(console::exp(-(aerosol_power * air_mass * t)));
    s->colour[k] = intensity * (aerosol * rayleigh);
  }
}

void SetSunDirection(uint32_t sun, float x, float y, float z) {
  if (sun == 0) return;
  auto s = Sun(sun);
  // The stored vector is reversed, but the angle below uses the original components.
  s->direction[0] = -x;
  s->direction[1] = -y;
  s->direction[2] = -z;
  // Horizontal length: x 3 and z 4 give 5, so y 5 yields an angle of 45 degrees. A vertical
  // direction gives 0, which atan2f accepts.
  const float h = std::sqrt(std::fmaf(x, x, z * z));
  s->angle = console::atan2f(y, h);
  ComputeSunColour(sun, s->angle, kSunTurbidity);
}

// Reads six floats: p[0] to p[3], then p[4] at offset 16 and the sun's intensity at offset 20.
void ApplyScatteringTable(uint32_t table) {
  const uint32_t record = GuestRef<DrawParamBlock>(kDrawParamBlock)->scatterParams;
  if (record == 0) {
    static OnceFlag logged;
    if (logged.First() && CoreLogger() != nullptr) {
      CoreLogger()->warn("[render] no scattering parameters were made; scattering tables are ignored");
    }
    return;
  }
  auto p = Params(record);
  for (uint32_t k = 0; k < 4; ++k) p->p[k] = Load<float>(table + 4 * k);
  UpdateScatteringTerms(record);
  p->p[4] = Load<float>(table + 16);
  UpdateScatteringTermsB(record);
  const uint32_t sun = p->sunColour;
  if (sun == 0) return;
  Sun(sun)->intensity = Load<float>(table + 20);
  // The intensity is baked into the stored colour, so it is recomputed with the angle kept from
  // the last SetSunDirection.
  ComputeSunColour(sun, Sun(sun)->angle, kSunTurbidity);
}

}  // namespace game
