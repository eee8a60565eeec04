#include "game/render_handlers/sky_data.h"

#include <cstring>
#include <numbers>

namespace game {

namespace {

void Put(be<float> (&out)[4], float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

}  // namespace

// A clear day: a bluish band overhead, a paler one at the horizon, a weak
// glow with a Schlick edge term (exponent 5 in the constants), and two
// lobes of texture B that spread wider across x than along y.
void WriteDefaultSkyRecord(DrawSlotParamRecord& r) {
  std::memset(&r, 0, sizeof(r));
  Put(r.head, 0.0f, 0.0f, 0.5f, -0.5f);
  // Bands at height 0 and at full height: S, A, B, C, D, U, K.
  const float bands[7][2][3] = {
      {{0.90f, 0.90f, 0.90f}, {1.00f, 1.00f, 1.00f}},  // S: texture B's scale
      {{0.30f, 0.35f, 0.45f}, {0.10f, 0.20f, 0.50f}},  // A: sky colour
      {{0.20f, 0.20f, 0.20f}, {0.05f, 0.05f, 0.10f}},  // B: horizon haze
      {{0.10f, 0.10f, 0.10f}, {0.05f, 0.05f, 0.05f}},  // C: glow
      {{0.10f, 0.10f, 0.10f}, {0.10f, 0.10f, 0.10f}},  // D: shade
      {{8.00f, 8.00f, 8.00f}, {16.0f, 16.0f, 16.0f}},  // U: first lobe's sharpness
      {{2.00f, 2.00f, 2.00f}, {4.00f, 4.00f, 4.00f}},  // K: second lobe's sharpness
  };
  for (uint32_t band = 0; band < 7; ++band) {
    const auto& b = bands[band];
    Put(r.base[band], b[0][0], b[0][1], b[0][2], 0.0f);
    Put(r.top[band], b[1][0], b[1][1], b[1][2], 1.0f);
  }
  Put(r.base[7], 0.04f, 0.04f, 0.04f, 0.0f);  // G: glow at normal incidence
  Put(r.base[8], 0.50f, 0.50f, 0.50f, 0.0f);  // s: edge absorption
  r.valueA = 0.5f;
  r.valueB = 0.5f;
}

void WriteSkyImageData() {
  auto sky = Sky();
  std::memset(GuestToHost(kSkyConstants), 0, sizeof(SkyConstants));
  // Wavelengths 650, 570 and 475 nm; Rayleigh and Mie coefficients of a
  // clear atmosphere per metre, the angular ones over 4 pi (Mie) and
  // 16 pi / 3 (Rayleigh).
  const float wavelengths[3] = {0.650f, 0.570f, 0.475f};
  const float mie[3] = {4.1e-6f, 4.0e-6f, 3.9e-6f};
  const float pi = std::numbers::pi_v<float>;
  for (uint32_t k = 0; k < 3; ++k) {
    sky->inverseWavelength[k] = 1.0f / wavelengths[k];
    sky->sunWavelength[k] = wavelengths[k];
    sky->mieTotal[k] = mie[k];
  }
  sky->rayleighTotal = 1.24e-6f;
  sky->rayleighAngular = 1.24e-6f * 3.0f / (16.0f * pi);
  sky->mieAngular = 4.0e-6f / (4.0f * pi);
  sky->defaultDensity = 1.0f;
  sky->defaultPhase = 0.76f;
  // A published analytic sun-colour model's constants: the air mass of a
  // zenith angle, Rayleigh extinction by wavelength power, aerosol
  // extinction scaled by turbidity.
  sky->turbiditySlope = 0.04608366f;
  sky->turbidityOffset = 0.04586026f;
  sky->degreesPerRadian = 180.0f / pi;
  sky->airMassLimit = 93.885f;
  sky->airMassScale = 0.15f;
  sky->airMassExponent = -1.253;
  sky->rayleighExtinction = -0.008735f;
  sky->rayleighExponent = -4.08;
  sky->aerosolExponent = -1.3;
  // The centre and four quarter-texel steps of a 32 x 32 texture over the
  // two-unit disc.
  const float q = 1.0f / 64.0f;
  const float offsets[5][2] = {{0.0f, 0.0f}, {-q, -q}, {q, -q}, {-q, q}, {q, q}};
  for (uint32_t i = 0; i < 5; ++i) {
    sky->subSampleOffsets[i][0] = offsets[i][0];
    sky->subSampleOffsets[i][1] = offsets[i][1];
  }
  sky->discRadiusSquared = 1.0f;
  sky->outsideHeight = 0.0f;
  sky->edgeExponent = 5.0;
  sky->subSampleWeight = 0.2f;
  sky->biasX = -0.5f;
  sky->drop = -1.0f;
  sky->byteScale = 1.0f / 255.0f;
  sky->nearB = 0.5f;
  sky->farB = 200.0f;
  Put(sky->lookOffsetB, 0.0f, 0.0f, 1.0f, 0.0f);
  Put(sky->upVectorB, 0.0f, 1.0f, 0.0f, 0.0f);
  Put(sky->defaultSceneColour, 1.0f, 1.0f, 1.0f, 1.0f);
  Put(sky->defaultProjectorColour, 1.0f, 1.0f, 1.0f, 0.0f);  // weight 0: no tint
  WriteDefaultSkyRecord(sky->defaultSkyRecord);
  Put(sky->defaultSkyBlock.lift, 0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace game
