// The cars' effect emitters: one CarEffectEmitter per car of a race, in the
// race scene's CarEffectEmitterSet. Seeded at the scene set-up from the
// car's scene record, run every frame from the car's display pose: a car
// near a viewed car (along the course) lays wheel trails (module 2), posts
// swirls (kind 6), wheel puffs (kind 7), rear bursts (kind 3) and moves its
// module-11 anchor (kind 4). Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effect_modules/effect_constants.h"
#include "game/support/guest.h"

namespace game {

struct CarEffectEmitterSet {
  be<uint32_t> emitters;          // CarEffectEmitter array, owned; 0 when none
  be<int32_t> count;
  be<float> viewedDistances[2];   // course distances of the viewed cars this frame
  be<int32_t> viewedCount;
};
static_assert(sizeof(CarEffectEmitterSet) == 20);

struct CarEffectEmitter {
  be<uint32_t> owner;             // the CarEffectEmitterSet
  be<int32_t> role;               // 0 viewed car, 1 other car, 2 never emits
  be<int32_t> enabled;            // 0: the step only counts frames
  be<float> trailWidths[4];
  be<float> wheelLifts[4];        // added to the wheel points' height
  be<int32_t> anchorSlot;         // 2 x the car's index: its module-11 anchor
  be<int32_t> frameCount;
  be<uint32_t> trailHandles[4];   // module 2's handle slots, one per wheel
  be<int32_t> trailLengths[4];    // points laid since the wheel's trail started
  be<float> swirlSign;
  be<float> noisePhases[4];
  be<float> pickTimers[4];
  be<float> pickFloors[4];
  uint8_t pad0[8];
  be<float> previousWheelPoints[4][4];
  be<int32_t> burstCountdown;
  be<int32_t> burstCount;
  be<uint32_t> randomState;
  uint8_t pad1[4];
};
static_assert(offsetof(CarEffectEmitter, trailHandles) == 52);
static_assert(offsetof(CarEffectEmitter, previousWheelPoints) == 144);
static_assert(sizeof(CarEffectEmitter) == 224);

// The values of one emitting step that every emission shares (16-byte
// vectors: the module entries copy them whole).
struct EmitterFrame {
  be<float> position[4];       // P
  be<float> wheelPoints[4][4]; // W0 to W3
  be<float> rotation[16];
  be<float> axis[4];           // A
  be<float> motion[4];         // M
  be<float> normal[4];         // N
  be<float> side[4];           // S
  be<float> plane[4];          // L
};
static_assert(sizeof(EmitterFrame) == 224);

// The scene record fields the seeding reads (the car's set-up,
// `CarEffectSetup`, is the race scene's CarSceneRecord) and the pose fields
// the step reads (the display pose, `CarDisplayPose`, is the car's
// CarDisplayRecord).
inline constexpr uint32_t kSetupRoleOffset = 8;
inline constexpr uint32_t kSetupEnabledOffset = 36;
inline constexpr uint32_t kSetupFirstDimensionOffset = 48;
inline constexpr uint32_t kSetupSecondDimensionOffset = 52;
inline constexpr uint32_t kSceneCarCountOffset = 16;  // of the scene's view configuration

// The emitters' image constants, by role.
namespace car_effects {
inline constexpr uint32_t kBase = kEffectConstants + 0x80;
inline constexpr uint32_t TrailWidthFactorA = kBase + 0x00;
inline constexpr uint32_t BurstAndWidthScale = kBase + 0x04;
inline constexpr uint32_t LiftScale = kBase + 0x08;
inline constexpr uint32_t LiftBase = kBase + 0x0C;
inline constexpr uint32_t PhaseScale = kBase + 0x10;
inline constexpr uint32_t TimerScale = kBase + 0x14;
inline constexpr uint32_t TimerBase = kBase + 0x18;
inline constexpr uint32_t FloorScale = kBase + 0x1C;
inline constexpr uint32_t FloorBase = kBase + 0x20;
inline constexpr uint32_t EmitterWidthDefault = kBase + 0x24;
inline constexpr uint32_t NearDistance = kBase + 0x28;
inline constexpr uint32_t WrapDistance = kBase + 0x2C;
inline constexpr uint32_t EmitThreshold = kBase + 0x30;
inline constexpr uint32_t TrailPointScale = kBase + 0x34;
inline constexpr uint32_t MotionScale = kBase + 0x38;
inline constexpr uint32_t AxisLength = kBase + 0x3C;
inline constexpr uint32_t SwirlGainScale = kBase + 0x40;
inline constexpr uint32_t MidFactor = kBase + 0x44;
inline constexpr uint32_t NoiseLevelLow = kBase + 0x48;
inline constexpr uint32_t NoiseLevelHigh = kBase + 0x4C;
inline constexpr uint32_t SwirlRadius = kBase + 0x50;
inline constexpr uint32_t FrontPuffThreshold = kBase + 0x54;
inline constexpr uint32_t FrontPuffSlope = kBase + 0x58;
inline constexpr uint32_t RearPuffThreshold = kBase + 0x5C;
inline constexpr uint32_t RearPuffSlope = kBase + 0x60;
inline constexpr uint32_t PuffOpacityHigh = kBase + 0x64;
inline constexpr uint32_t BaseSpread = kBase + 0x68;
inline constexpr uint32_t PuffMinWidth = kBase + 0x6C;
inline constexpr uint32_t PuffTintA1 = kBase + 0x70;
inline constexpr uint32_t PuffTintA2 = kBase + 0x74;
inline constexpr uint32_t PuffTintA3 = kBase + 0x78;
inline constexpr uint32_t PuffTintB1 = kBase + 0x7C;
inline constexpr uint32_t PuffTintB2 = kBase + 0x80;
inline constexpr uint32_t PuffTintB3 = kBase + 0x84;
inline constexpr uint32_t BurstWeightMin = kBase + 0x88;
inline constexpr uint32_t RearDriveThreshold = kBase + 0x8C;
inline constexpr uint32_t BurstOffset = kBase + 0x90;
inline constexpr uint32_t AnchorOffset = kBase + 0x94;
inline constexpr uint32_t BurstSpeedSpread = kBase + 0x98;
inline constexpr uint32_t BurstRate = kBase + 0x9C;
inline constexpr uint32_t BurstIntervalScale = kBase + 0xA0;
inline constexpr uint32_t BurstIntervalMin = kBase + 0xA4;
inline constexpr uint32_t BurstIntervalMax = kBase + 0xA8;
inline constexpr uint32_t BurstIntervalLow = kBase + 0xAC;
inline constexpr uint32_t BurstIntervalHigh = kBase + 0xB0;
inline constexpr uint32_t kEnd = kBase + 0xB4;
static_assert(kEnd <= ImageDataBlock(18));
// The rear-wheel particles' (pose mode 3): the skid value from which a
// sub-step emits (also the factor of the stretch's random part), the
// alpha's slope and scale, the particles' size, the drop below the wheel
// point, the factor that maps a draw to a random number, the sub-steps'
// interpolation span and scale, the noise phase's step, and the timers'
// re-randomising factors.
inline constexpr uint32_t kRearBase = kEffectConstants + 0x340;
inline constexpr uint32_t RearSkidThreshold = kRearBase + 0x00;
inline constexpr uint32_t RearAlphaSlope = kRearBase + 0x04;
inline constexpr uint32_t RearAlphaScale = kRearBase + 0x08;
inline constexpr uint32_t RearParticleSize = kRearBase + 0x0C;
inline constexpr uint32_t RearDrop = kRearBase + 0x10;
inline constexpr uint32_t RandomScale = kRearBase + 0x14;
inline constexpr uint32_t SubStepSpan = kRearBase + 0x18;
inline constexpr uint32_t SubStepScale = kRearBase + 0x1C;
inline constexpr uint32_t PhaseStep = kRearBase + 0x20;
inline constexpr uint32_t PickTimerScale = kRearBase + 0x24;
inline constexpr uint32_t PickTimerBase = kRearBase + 0x28;
inline constexpr uint32_t PickFloorBase = kRearBase + 0x2C;
inline constexpr uint32_t kRearEnd = kRearBase + 0x30;
static_assert(kRearEnd <= ImageDataBlock(18));
}  // namespace car_effects
void WriteCarEffectImageData();
void WriteRearWheelImageData();

// The set's words: array 0, count 0, viewed count 0 (nothing freed).
void ResetEffectEmitterCounts(uint32_t set);
// Frees the array; count 0.
void ReleaseEffectEmitters(uint32_t set);
// A new array of one constructed emitter per car of the scene's view
// configuration (a failed allocation leaves the count 0).
void CreateCarEffectEmitters(uint32_t set, uint32_t configuration);
void ConstructCarEffectEmitter(uint32_t emitter);
// Car i's emitter: random state i, seeded from the car's scene record, owned
// by the set. Indices outside the count are ignored.
void InitCarEffectEmitter(uint32_t set, uint32_t index, uint32_t setup);
void SeedCarEffectEmitter(uint32_t emitter, uint32_t index, uint32_t setup);
// Per car and frame, with consecutive indices from 0: records a viewed
// car's course distance (the first two of a frame), then runs its emitter.
// Nothing while the game is paused; indices outside the count are ignored.
void UpdateCarEffects(uint32_t set, uint32_t index, uint32_t pose);
// One emitter's step from the car's display pose.
void RunCarEffectEmitter(uint32_t emitter, uint32_t pose);
// The emitter's own generator: one step, the state shifted right by 8.
float CarEmitterDraw(uint32_t emitter);
// The noise level of a rear wheel's phase: (c1 + the wave table at the
// phase) x the middle factor, kept within the two levels.
float RearNoiseLevel(float phase);
// Pose mode 3: each qualifying rear wheel releases module-3 particles in
// eight sub-steps along its way since the last processed frame.
void RearWheelParticles(uint32_t emitter, uint32_t pose, uint32_t frame);

}  // namespace game
