// The player car class: a RaceCar driven from a controller. Its class table
// is the RaceCar table with the player's own operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/hud/input_recorder.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kCarClassesDataBase = kCarClassesDataBlock;
inline constexpr uint32_t kPlayerCarClassTable = kCarClassesDataBase + 0x000;  // 64 slots
// +0x100: the opponents' racing-line table length (opponent_car.h); +0x200:
// the networked cars' globals (networked_car.h).
inline constexpr uint32_t kCarClassesDataEnd = kCarClassesDataBase + 0x240;

// The controls the race mode binds to a player car (car +0x1E30): an input
// recorder, whose current frame's values the car reads (s32 each: throttle
// 0 .. 100, brake 0 .. 100, steering -255 .. 255, shift -1, 0, +1, the two
// switches non-zero for on, the word copied to the car's +0x1E38).
using PlayerControlState = InputRecorder;
static_assert(offsetof(PlayerControlState, throttle) == 0xC24);
static_assert(offsetof(PlayerControlState, brake) == 0xC28);
static_assert(offsetof(PlayerControlState, steering) == 0xC2C);
static_assert(offsetof(PlayerControlState, shift) == 0xC30);
static_assert(offsetof(PlayerControlState, firstSwitch) == 0xC34);
static_assert(offsetof(PlayerControlState, secondSwitch) == 0xC38);
static_assert(offsetof(PlayerControlState, copiedWord) == 0xC3C);

// The two switch bits of the control word (14: first, 15: second), the
// boost request level that the boost reads.
inline constexpr int kControlSwitchShift = 14;
inline constexpr uint32_t kControlSwitchBits = 3u << kControlSwitchShift;

// The player car's words: +0x1E30 its PlayerControlState (RaceCar
// classWord), +0x1E34 its own input lock (autoDrive), +0x1E38 the copy of
// the control state's +0xC3C (classWordB).

// ConstructCarBase, the PlayerCar table, +0x1E30, +0x1E34 and +0x1E38 = 0.
// Returns the car.
uint32_t ConstructPlayerCar(uint32_t car);
// The PlayerCar table, then DestroyCarBase; frees nothing.
void DestroyPlayerCar(uint32_t car);

// The car's control word (+0xF18) from its control state: the steering byte
// (bits 24-31), throttle and brake levels (21-23, 18-20), shift requests
// (17: +1, 16: -1) and the switches (14, 15; 0 in simulation modes 1 and 2).
// With `lock` (the race manager's input lock) or the car's own lock set,
// and also while no control state is bound, these are cleared along with
// +0x1E38; bits 0-13 always keep their values.
void ReadPlayerCarControls(uint32_t car, uint32_t lock);
// An analog input clamped into deadZone..maximum by size and scaled to
// 0..127 with its sign (the car is not used; callers pass deadZone <
// maximum).
int32_t ScaleAnalogInput(uint32_t car, int32_t value, int32_t deadZone, int32_t maximum);
// The player's time scale (UpdatePlayerTimeScale; the opponents'
// UpdateOpponentTimeScale also has their own speed factor): UpdatePlayerBoost,
// then s = catch-up factor x drive factor (at most the upper scale limit)
// into +0x16A0 and +0x1060 and the derived steps +0x16A4..+0x16B0.
void ApplyPlayerCatchUpScale(uint32_t car);
// The player car's force and motion step (StepPlayerForces):
// DistributeWheelLoads on set A, ComputeSuspensionForces,
// ComputePlayerGripForce, ComputeCarForces and StepCarBodyMotion.
void StepPlayerCarPhysics(uint32_t car);

// The player car's step (slot +0x08): RunPlayerCarStep, then the car's
// slot +0x58.
void StepPlayerCar(uint32_t car);
// ResolveCarCourseContact, ApplyPlayerCatchUpScale, the car's slot +0x54,
// StepCarDrivetrain, StepPlayerCarPhysics and UpdatePlayerPose, in this
// order.
void RunPlayerCarStep(uint32_t car);
// The body's position (course scale, z negated) and wrapped heading to the
// course tracker's input, and the tracker's corner offsets from the corner
// rectangle (+0x1708..+0x1710) tilted by the orientation's pitch and roll,
// each held within the pose limits. The last operation of the player step
// (FinishPlayerStep).
void UpdatePlayerPose(uint32_t car);
// The pose update of both car classes with the heading given for the
// tracker (the player's wrapped, the opponent's as stored).
void StoreCarPose(uint32_t car, float heading);
// The class word +0x1E38.
int32_t GetCarClassWord(uint32_t car);
// The player's vibration request (slot +0x50) for motor 0 or 1: ignored
// while the input lock is set; a stronger request replaces the motor's
// strength and frames and reaches the controller, an equal one can only
// lengthen the frames, a weaker one changes nothing.
void RequestPlayerVibration(uint32_t car, int32_t motor, int32_t frames, float strength);
// The per-step vibration update (slot +0x54): each running motor counts
// down and stops (controller too) once its count has run out; an impact
// word requests motor 0; the surface under the first touching wheel
// rumbles above the rumble speed. A car with no player record bound drives
// no controller.
void UpdatePlayerVibration(uint32_t car);
// The drivetrain record's speed term, fall-off and drive force U (with its
// copies) from the speed and the blend value (body +0x370).
void UpdateDrivetrainRecord(uint32_t record, float speed, float value);
// The car base's drivetrain update (physics slot +0x18): UpdateDrivetrainRecord
// with the body's forward speed (+0x378) and +0x370.
void UpdateCarDrivetrain(uint32_t car);

// The drivetrain record of a car (car +0x108C, 60 bytes): the zero value in
// its eleven floats +0..+12 and +24..+48; words +16 and +20 stay.
void ResetDrivetrainRecord(uint32_t record);

// Image data: the PlayerCar and OpponentCar class tables (our routine
// addresses).
void WriteCarClassesClassTables();
// The routines reached through the function table.
void RegisterCarClassesRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
