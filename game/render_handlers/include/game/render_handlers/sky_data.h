// Read-only data of the game image for the sky, the light records, the
// projectors and the scene lights, and the layout of the sky parameter
// record (DrawSlotParamRecord) that the light-record texture fills read.
// The values lie in our block of the image's data; without an image,
// WriteSkyImageData stands in for them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// A sky parameter record (352 bytes, big-endian). The texel fills read it
// by byte offset: `head` +4 the exponent of z in the glow term, +8 and +12
// the two spread exponents of texture B; `base` the colours at height 0 and
// `top` those at full height of the same bands (S, A, B, C, D, U, K at
// 16 to 112 and 160 to 256; w of a `top` entry is the band's height
// factor); G at 128 and the scatter weights s at 144 have no top entry.
struct DrawSlotParamRecord {
  be<float> head[4];
  be<float> base[9][4];
  be<float> top[7][4];
  be<float> valueA;  // the light record's first value
  be<float> valueB;  // the light record's second value
  uint8_t rest[72];
};
static_assert(offsetof(DrawSlotParamRecord, base) == 16);
static_assert(offsetof(DrawSlotParamRecord, top) == 160);
static_assert(offsetof(DrawSlotParamRecord, valueA) == 272);
static_assert(offsetof(DrawSlotParamRecord, valueB) == 276);
static_assert(sizeof(DrawSlotParamRecord) == 352);

// The second block that goes with a sky parameter record: the three
// per-channel lifts of texture A's band A (a lift k > 0 raises the band
// towards 1, k <= 0 scales it by k + 1).
struct SkyParameterBlock {
  be<float> lift[4];
};
static_assert(sizeof(SkyParameterBlock) == 16);

struct SkyConstants {
  // Scattering terms: T1 = rayleighTotal w^4, T3 = rayleighAngular w^4,
  // T2 = mieTotal[k] w^2, T4 = mieAngular w^2 with w the inverse wavelength
  // of each channel (1/micrometre).
  be<float> inverseWavelength[3];
  be<float> rayleighTotal;    // R1
  be<float> rayleighAngular;  // R2
  be<float> mieTotal[3];      // M1
  be<float> mieAngular;       // M2
  be<float> defaultDensity;   // p3 and p4 of a new record
  be<float> defaultPhase;     // p1 (g) of a new record
  // Sun colour: t = turbidity x turbiditySlope - turbidityOffset; air mass
  // 1 / (cos(angle) + airMassScale x pow(airMassLimit - angle x
  // degreesPerRadian, airMassExponent)); Rayleigh exp(rayleighExtinction x
  // pow(L, rayleighExponent) x m); aerosol exp(-(pow(L, aerosolExponent) x
  // m x t)) with L the channel's wavelength (micrometres).
  be<float> turbiditySlope;    // A_T
  be<float> turbidityOffset;   // B_T
  be<float> degreesPerRadian;  // DEG
  be<float> airMassLimit;      // E
  be<float> airMassScale;      // G
  be<double> airMassExponent;  // D
  be<float> rayleighExtinction;  // I
  uint8_t pad1[4];
  be<double> rayleighExponent;  // J
  be<double> aerosolExponent;   // H
  be<float> sunWavelength[3];   // L
  uint8_t pad2[4];
  // Texel fills: five sub-sample offsets (dx, dy) on the unit disc, the
  // squared radius of the lit disc, the height given to points outside
  // it, the exponent of the edge terms and the weight of one sub-sample.
  be<float> subSampleOffsets[5][2];
  be<float> discRadiusSquared;  // R2_LIMIT
  be<float> outsideHeight;      // OUTSIDE_Z
  be<double> edgeExponent;      // FRESNEL_EXP
  be<float> subSampleWeight;    // SAMPLE_WEIGHT
  uint8_t pad3[4];
  // Projectors: the first element of the texture-space bias (mirrors x:
  // the look-down view's x runs against the world's), projector A's
  // vertical look component, the colour byte scale of its tint, projector
  // B's depth range, look offset and up vector.
  be<float> biasX;          // BIAS_X
  be<float> drop;           // DROP
  be<float> byteScale;      // BYTE_SCALE
  be<float> nearB;          // NEAR_B
  be<float> farB;           // FAR_B
  uint8_t pad4[12];
  be<float> lookOffsetB[4];
  be<float> upVectorB[4];
  // Scene lights: the scene pass's global colour and projector A's default
  // colour (x, y, z, weight).
  be<float> defaultSceneColour[4];
  be<float> defaultProjectorColour[4];
  uint8_t pad5[16];
  // The defaults every light record is filled from at start-up.
  DrawSlotParamRecord defaultSkyRecord;
  SkyParameterBlock defaultSkyBlock;
};
static_assert(offsetof(SkyConstants, airMassExponent) == 0x40);
static_assert(offsetof(SkyConstants, rayleighExponent) == 0x50);
static_assert(offsetof(SkyConstants, sunWavelength) == 0x60);
static_assert(offsetof(SkyConstants, subSampleOffsets) == 0x70);
static_assert(offsetof(SkyConstants, edgeExponent) == 0xA0);
static_assert(offsetof(SkyConstants, biasX) == 0xB0);
static_assert(offsetof(SkyConstants, lookOffsetB) == 0xD0);
static_assert(offsetof(SkyConstants, defaultSceneColour) == 0xF0);
static_assert(offsetof(SkyConstants, defaultSkyRecord) == 0x120);
static_assert(sizeof(SkyConstants) == 0x290);

inline constexpr uint32_t kSkyConstants = kSkyImageData;
inline constexpr uint32_t kDefaultSkyRecord = kSkyConstants + offsetof(SkyConstants, defaultSkyRecord);
inline constexpr uint32_t kDefaultSkyBlock = kSkyConstants + offsetof(SkyConstants, defaultSkyBlock);
inline constexpr uint32_t kSkyImageDataEnd = kSkyConstants + sizeof(SkyConstants);

inline rex::GuestRef<SkyConstants> Sky() { return rex::GuestRef<SkyConstants>(kSkyConstants); }

// Stands in for the data above: writes it at its guest addresses.
void WriteSkyImageData();
// The default sky parameter record (a clear day), as the stand-in image data
// holds it; also the model of the game folder's draw-slot records.
void WriteDefaultSkyRecord(DrawSlotParamRecord& r);

}  // namespace game
