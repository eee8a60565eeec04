// The animators of view node parts: a small object per part that turns
// per-frame inputs into the value at its +4, with which the part fades,
// spins or moves. Type 0 is a plain value (PartAnimatorA), type 1 a fade
// after a delay driven by channel inputs (PartAnimatorB), types 2 and 3 a
// fade with hysteresis driven by a float input (PartAnimatorC). Also the
// routines that give the animators of one node common lengths, and four
// small steps of node animator records (flicker, pair decay, countdown,
// value reset). Render thread; objects in guest memory, big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

struct PartAnimatorA {
  be<uint32_t> classTable;
  be<float> value;         // V
  be<float> step;          // S: added or taken per fading step
  be<uint16_t> delay;      // A
  be<uint16_t> length;     // B: fade length in steps
  be<uint16_t> cap;        // Q: the counter's ceiling
  uint8_t on;              // 0 off, 1 on
  uint8_t type;            // the definition's animator type
  be<int32_t> counter;     // N
};
static_assert(offsetof(PartAnimatorA, delay) == 12);
static_assert(offsetof(PartAnimatorA, on) == 18);
static_assert(sizeof(PartAnimatorA) == 24);

// Other code names the part animators track controllers.
using TrackController = PartAnimatorA;

struct PartAnimatorB {
  PartAnimatorA base;
  be<uint16_t> channels;   // channel flags 0x02, 0x04, 0x08 (the channel mask)
  be<int16_t> state;       // the active state minus 1, or 0
};
static_assert(sizeof(PartAnimatorB) == 28);

struct PartAnimatorC {
  PartAnimatorA base;
  be<float> onThreshold;     // T0 (over the channel flags the initialisation wrote)
  be<float> stayOnThreshold; // T1
};
static_assert(sizeof(PartAnimatorC) == 32);

// Fields of a part (NodePart) and its definition that the animators use.
inline constexpr uint32_t kPartAnimatorOffset = 80;
inline constexpr uint32_t kPartTriggerOffset = 88;
inline constexpr uint32_t kPartDefinitionFlags = 4;     // u8: bits 0-1 type, bits 3-5 channels
inline constexpr uint32_t kPartDefinitionOnFactor = 6;  // u8
inline constexpr uint32_t kPartDefinitionStayFactor = 7;
inline constexpr uint32_t kPartDefinitionLength = 60;   // u16
inline constexpr uint32_t kPartDefinitionDelay = 62;    // u16

// Class table slots of the part animators.
inline constexpr uint32_t kPartAnimatorDeleteSlot = 0;
inline constexpr uint32_t kPartAnimatorStepSlot = 1;
inline constexpr uint32_t kPartAnimatorInitSlot = 3;
inline constexpr uint32_t kPartAnimatorChannelsSlot = 4;
inline constexpr uint32_t kPartAnimatorResetSlot = 5;
inline constexpr uint32_t kPartAnimatorSlotCount = 6;

void CreatePartAnimator(uint32_t part, uint32_t definition);
// Other code names it InitController. The channel flags are written for
// the classes that hold them (B, and C before its thresholds), never past
// a plain animator.
void InitPartAnimator(uint32_t animator, uint32_t definition);
void StepPartAnimatorC(uint32_t animator, uint32_t inputs);
void StepHysteresisFade(uint32_t animator, float x);
void StepPartAnimatorB(uint32_t animator, uint32_t record);
// The type 1 step (other code names it StepController) with the frame
// state record's group value as the state s and its limit as v: while bit s
// of the channel flags is clear (states 32 to 63 included), the counter
// returns to 0, the value falls by the step (to the lower clamp below 0)
// and the state is 0; while it is set, the counter counts up and the value
// rises by the step (to the upper clamp once it reaches the unit) when v is
// not below the end (+16: delay plus length, or the linked group's longest)
// and the counter is past the delay, else it falls; the state is s - 1.
// The on byte is left alone. StepHysteresisFade, the float-driven step of
// types 2 and 3, is SetControllerValue.
void StepDelayedFade(uint32_t animator, uint32_t first, uint32_t second);
uint32_t DeletePartAnimatorA(uint32_t animator, uint32_t flags);
// Slot 4: the channel flags (B), 0 for the other classes. Other code names
// it GetControllerMask.
uint32_t PartAnimatorChannels(uint32_t animator);
// Slot 2: the state (B), 0 for the other classes.
int32_t GetControllerState(uint32_t animator);
// Slot 5: back to the rest value, off, counter 0. Other code names it
// ResetController.
void ResetPartAnimatorState(uint32_t animator);
// The same, and a B animator's state 0.
void ResetControllerState(uint32_t animator);
void StepPlainPartAnimator(uint32_t animator, uint32_t input);

// The animators that share a trigger descriptor take the longest end
// (delay + length) among them. Other code names it LinkTrackControllers.
void EqualiseAnimatorLengths(uint32_t list, int32_t count);
// The three channel lengths: entry k the longest end among the animators
// whose channel flags have bit k + 1. Other code names it
// ComputeChannelLengths.
void CollectChannelLengths(uint32_t list, uint32_t results);

// The index channel's step with the node's channel value. Other code names
// it StepIndexChannel.
void StepFlickerAnimator(uint32_t record, float x);

// Timed controllers: phase, level, period, time. They are not chosen by a
// node's records; the operations act on one directly.
struct TimedController {
  be<uint32_t> classTable;
  be<float> phase;
  be<float> level;
  be<float> period;
  be<float> time;
};
static_assert(sizeof(TimedController) == 20);
// Our values by role (the damping pair is node_state.h's): a frame of 1/30
// s, a level that climbs by a tenth and falls by a twentieth, a pulse bound
// of 0.95 and a decay level of 0.05.
inline constexpr float kControllerFrameTime = 1.0f / 30.0f;
inline constexpr float kPulseRiseStep = 0.1f;
inline constexpr float kPulseFallStep = -0.05f;
inline constexpr float kPulseUpperBound = 0.95f;
inline constexpr float kDecayLevel = 0.05f;
// phase = phase x damping + offset.
void DampController(uint32_t controller);
// phase = phase x damping.
void ScaleController(uint32_t controller);
// time += a frame; at the period it holds there and the controller pulses.
void TimerController(uint32_t controller);
// The damped phase, then the level: below the damping constant it climbs
// (to the damping constant once past the pulse bound), else it steps by the
// falling step (to the upper bound once it reaches one).
void PulseController(uint32_t controller);
// The timed controllers' shared step (the timer), then, while the phase is
// below the decay level, the time winds back by a frame (to the lower
// bound below 0).
void UpdateControllerBase(uint32_t controller);
void DecayController(uint32_t controller);
void DecayAnimatorPair(uint32_t record);
void StepCountdownAnimator(uint32_t record);
// The countdown's own step (the second of StepCountdownAnimator): +16 down
// while +8 is under the gate.
void StepAnimatorCountdown(uint32_t record);
void ClearAnimatorValue(uint32_t animator);

uint32_t PartAnimatorAClassTable();
uint32_t PartAnimatorBClassTable();
uint32_t PartAnimatorCClassTable();

// Image constants the animators read beside the unit (kImageOne) and the
// rest value (kImageZero); stand-in values by role where the image is not
// loaded.
inline constexpr uint32_t kAnimatorFloorA = 0x82000DD4;      // Ka
inline constexpr uint32_t kAnimatorDecay = 0x82001564;       // Kb
inline constexpr uint32_t kAnimatorRiseScale = 0x82001BFC;   // Kc
inline constexpr uint32_t kAnimatorFall = 0x8200160C;        // Kd
inline constexpr uint32_t kFlickerBase = 0x82010080;         // Ke
inline constexpr uint32_t kFlickerSpread = 0x82010084;       // Kf
inline constexpr uint32_t kAnimatorPairCeiling = 0x82000BEC; // Kg
inline constexpr uint32_t kAnimatorPairStep = 0x8200151C;    // Kh
inline constexpr uint32_t kCountdownGate = 0x82000C00;
inline constexpr uint32_t kCountdownStep = 0x82002E58;
inline constexpr uint32_t kType2ThresholdScale = 0x82000E00;
inline constexpr uint32_t kType3ThresholdScale = 0x82001A5C;
inline constexpr uint32_t kAnimatorLowerClamp = 0x8200ED58;  // f64
inline constexpr uint32_t kAnimatorUpperClamp = 0x8200ED98;  // f64
// Writes the stand-ins no other writer supplies (the ones above but the
// two threshold scales and the countdown step, which are shared).
void WritePartAnimatorImageData();
inline constexpr uint32_t kPartAnimatorImageDataFirst = kAnimatorPairCeiling;
inline constexpr uint32_t kPartAnimatorImageDataEnd = kFlickerSpread + 4;

void WritePartAnimatorClassTables();
void RegisterPartAnimatorRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
