/*
 * Samples a showcase scene's animation tracks at one time into a car display record and hands that
 * to the renderer. The scene carries state from call to call, the car's last position and the
 * running wheel angles, so the calls must follow the order in which the car moves. How far the
 * wheels turn comes from the distance between two positions, with the drive track giving only its
 * sign. InitWheelLayout gives the layout its starting values, which LoadWheelLayout replaces when
 * the car data is long enough.
 */
#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/car_dynamics/derived_state.h"
#include "game/game_flow/showcase_scene.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/render_queue/packet_writers.h"
#include "game/support/stack_frame.h"
#include "game/view_render/node_parts.h"

namespace game {

namespace {

float PoseConstant(uint32_t constant) { return Load<float>(constant); }
auto WheelsAt(uint32_t layout) { return GuestRef<WheelLayout>(layout); }

// The car data's wheel dimensions, and the bytes a block must hold for them.
constexpr uint32_t kCarWheelbase = 48, kCarFrontTrack = 52, kCarRearTrack = 56, kCarFrontRadius = 60,
                   kCarRearRadius = 68;
// The last float read starts at 68, so the block must reach 68 + 4 = 72 bytes.
constexpr uint32_t kCarDataWheelBytes = 72;

void PutTriple(uint32_t out, float x, float y, float z) {
  Store<float>(out, x);
  Store<float>(out + 4, y);
  Store<float>(out + 8, z);
}

void SpinWheels(uint32_t angle_address, float radius, float distance, uint32_t angle_out, uint32_t spin_out) {
  // A radius below the minimum is not divided by and gives ShowcaseZero as the step. Otherwise the
  // step is the distance over the radius, in radians and negated: distance 0.6 on radius 0.3 gives
  // -2.
  const float spin = PoseConstant(WheelMinRadius) > radius ? PoseConstant(ShowcaseZero) : -(distance / radius);
  Store<float>(spin_out, spin);
  Store<float>(angle_address, Load<float>(angle_address) + spin);
  // The running angle is wrapped in place so that it does not grow without end, while spin_out
  // keeps the unwrapped step.
  WrapAngleToHalfTurn(angle_address);
  Store<float>(angle_out, Load<float>(angle_address));
}

// Sets the cursor's time to τ, held at the block's last frame.
void AimCursor(uint32_t cursor, float track_time) {
  // A track of 10 frames ends at 9, so time 12 is held at 9. The signed cast makes an empty track
  // give -1, not a huge number.
  const float last = float(int32_t(TrackCursorFrames(cursor)) - 1);
  GuestRef<TrackCursor>(cursor)->time = last < track_time ? last : track_time;
}

}  // namespace

void InitWheelLayout(uint32_t layout) {
  auto l = WheelsAt(layout);
  const float zero = PoseConstant(ShowcaseZero), unit = PoseConstant(ShowcaseUnit);
  l->wheelbase = zero;
  l->frontTrack = zero;
  l->rearTrack = zero;
  l->frontRadius = unit;
  l->rearRadius = unit;
  l->frontAngle = zero;
  l->rearAngle = zero;
}

void LoadWheelLayout(uint32_t layout, uint32_t car_data) {
  // Car data that cannot hold the dimensions keeps the layout as it is.
  if (car_data == 0 || console::HeapBytesFrom(car_data) < kCarDataWheelBytes) return;
  auto l = WheelsAt(layout);
  l->wheelbase = Load<float>(car_data + kCarWheelbase);
  l->frontTrack = Load<float>(car_data + kCarFrontTrack);
  l->rearTrack = Load<float>(car_data + kCarRearTrack);
  l->frontRadius = Load<float>(car_data + kCarFrontRadius);
  l->rearRadius = Load<float>(car_data + kCarRearRadius);
  l->frontAngle = PoseConstant(ShowcaseZero);
  l->rearAngle = PoseConstant(ShowcaseZero);
}

// The radius serves as y. The A or B in the name picks the factor for x; along the wheelbase both
// front wheels take factor B and both rear ones factor A.
void GetWheelOffsetFrontA(uint32_t layout, uint32_t out) {
  auto l = WheelsAt(layout);
  PutTriple(out, l->frontTrack * PoseConstant(WheelSideFactorA), l->frontRadius, l->wheelbase * PoseConstant(WheelSideFactorB));
}
void GetWheelOffsetFrontB(uint32_t layout, uint32_t out) {
  auto l = WheelsAt(layout);
  PutTriple(out, l->frontTrack * PoseConstant(WheelSideFactorB), l->frontRadius, l->wheelbase * PoseConstant(WheelSideFactorB));
}
void GetWheelOffsetRearA(uint32_t layout, uint32_t out) {
  auto l = WheelsAt(layout);
  PutTriple(out, l->rearTrack * PoseConstant(WheelSideFactorA), l->rearRadius, l->wheelbase * PoseConstant(WheelSideFactorA));
}
void GetWheelOffsetRearB(uint32_t layout, uint32_t out) {
  auto l = WheelsAt(layout);
  PutTriple(out, l->rearTrack * PoseConstant(WheelSideFactorB), l->rearRadius, l->wheelbase * PoseConstant(WheelSideFactorA));
}

void SpinFrontWheels(uint32_t layout, float distance, uint32_t angle_out, uint32_t spin_out) {
  SpinWheels(layout + offsetof(WheelLayout, frontAngle), WheelsAt(layout)->frontRadius, distance, angle_out, spin_out);
}
void SpinRearWheels(uint32_t layout, float distance, uint32_t angle_out, uint32_t spin_out) {
  SpinWheels(layout + offsetof(WheelLayout, rearAngle), WheelsAt(layout)->rearRadius, distance, angle_out, spin_out);
}

void BuildCarPoseRecord(uint32_t scene, float track_time, uint32_t record) {
  auto s = GuestRef<ShowcaseScene>(scene);
  auto r = GuestRef<CarDisplayRecord>(record);
  const float zero = PoseConstant(ShowcaseZero), unit = PoseConstant(ShowcaseUnit);
  if (zero > track_time) track_time = zero;

  std::memset(GuestToHost(record), 0, kShowcaseCarPoseSize);
  r->flag = 1;
  r->pulseRequest = 0;
  for (uint32_t i = 0; i < 6; ++i) Store<float>(record + 16 + 4 * i, zero);
  Store<float>(record + 100, zero);
  for (uint32_t i = 0; i < 13; ++i) Store<float>(record + 104 + 4 * i, zero);

  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(AnimKey));
  const uint32_t angles = frame.Allocate(sizeof(AnimKey));
  auto sample = [&](uint32_t cursor, uint32_t out, uint32_t channel) {
    AimCursor(cursor, track_time);
    SampleAnimTrack(out, cursor, channel);
  };

  if (s->firstSwitchTrack != 0) {
    sample(scene + offsetof(ShowcaseScene, firstSwitchCursor), key, 0);
    r->zoneSwitch = Load<float>(key) >= unit ? 1 : 0;
  }
  if (s->secondSwitchTrack != 0) {
    sample(scene + offsetof(ShowcaseScene, secondSwitchCursor), key, 0);
    r->brakeDisplay[1] = Load<float>(key) >= unit ? 1.0f : 0.0f;
  }
  const uint32_t layout = scene + offsetof(ShowcaseScene, wheels);
  if (s->bodyTrack != 0) {
    const uint32_t cursor = scene + offsetof(ShowcaseScene, bodyCursor);
    sample(cursor, key, 0);
    SampleAnimTrack(angles, cursor, 1);
    for (uint32_t i = 0; i < 3; ++i) {
      const float v = Load<float>(key + 4 * i);
      // The position is kept in the scene too, because the drive step below measures the travel
      // from it; the body must therefore come before the drive.
      s->carPosition[i] = v;
      r->position[i] = v;
      // Reading the halfword as signed turns 0xC000 into -16384, so the angle runs to either side
      // of zero.
      const int16_t h = int16_t(Load<uint16_t>(angles + offsetof(AnimKey, angle) + 2 * i));
      r->angles[i] = PoseConstant(BinaryAngleScale) * (PoseConstant(FullTurn) * float(h));
    }
    GetWheelOffsetFrontA(layout, record + 52);
    GetWheelOffsetFrontB(layout, record + 64);
    GetWheelOffsetRearA(layout, record + 76);
    GetWheelOffsetRearB(layout, record + 88);
    for (uint32_t i = 0; i < 3; ++i) Store<float>(record + 220 + 4 * i, zero);
    Store<uint32_t>(record + 232, 0);
  }
  if (s->driveTrack != 0) {
    sample(scene + offsetof(ShowcaseScene, driveCursor), key, 0);
    const float v = Load<float>(key);
    const uint32_t front = scene + offsetof(ShowcaseScene, frontWheelAngle);
    const uint32_t rear = scene + offsetof(ShowcaseScene, rearWheelAngle);
    if (v == zero) {
      Store<float>(record + 148, zero);
      Store<float>(record + 152, zero);
      Store<float>(record + 100, s->frontWheelAngle);
      Store<float>(record + 112, s->frontWheelAngle);
      Store<float>(record + 124, s->rearWheelAngle);
      Store<float>(record + 136, s->rearWheelAngle);
    } else if (v > zero || v < zero) {
      // A NaN drive value takes neither branch and keeps the zeros written above.
      const float dx = s->carPosition[0] - s->previousCarPosition[0];
      const float dy = s->carPosition[1] - s->previousCarPosition[1];
      const float dz = s->carPosition[2] - s->previousCarPosition[2];
      const float sq = dx * dx + dy * dy + dz * dz;
      float d = 0.0f;
      if (sq != 0.0f) {
        // One Newton step refines the inverse root, and sq times it is the distance. For sq = 25,
        // y0 is 0.2, y1 is 0.2 * (1.5 - 12.5 * 0.04) = 0.2 and d is 5.
        const float y0 = 1.0f / std::sqrt(sq);
        const float y1 = y0 * (1.5f - (0.5f * sq) * (y0 * y0));
        d = sq * y1;
      }
      if (v < zero) d = -d;
      // The variable front is the address of frontWheelAngle, so the two stores below must come
      // after the call to see the new angle.
      SpinFrontWheels(layout, d, front, record + 148);
      Store<float>(record + 100, s->frontWheelAngle);
      Store<float>(record + 112, s->frontWheelAngle);
      SpinRearWheels(layout, d, rear, record + 152);
      Store<float>(record + 124, s->rearWheelAngle);
      Store<float>(record + 136, s->rearWheelAngle);
    }
  }
  Store<float>(record + 12, zero);
  for (uint32_t i = 0; i < 5; ++i) Store<float>(record + 236 + 4 * i, zero);
  // Done last, with or without a drive track, so that the next call measures from this position.
  // Before the drive step it would make the distance zero.
  std::memcpy(GuestToHost(scene + offsetof(ShowcaseScene, previousCarPosition)),
              GuestToHost(scene + offsetof(ShowcaseScene, carPosition)), 16);
}

void BuildCarPose(uint32_t scene, float track_time) {
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(kShowcaseCarPoseSize);
  BuildCarPoseRecord(scene, track_time, record);
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  const uint32_t renderer = game_object != 0 ? uint32_t(GuestRef<GameObject>(game_object)->renderer) : 0;
  // With no game object the renderer is passed as 0. The pose has been built by then, so the wheel
  // angles and last position have moved on either way.
  ViewCallC(renderer, 0, record);
}

}  // namespace game
