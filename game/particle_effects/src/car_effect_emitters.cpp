/*
 * Turns each car's display pose into requests to the effect system, one update per car and frame.
 * An emitter set owns an array with one emitter per car, which must be created and then
 * initialised before updates can post anything. UpdateCarEffects notes how far along the course
 * the viewed cars are, then RunCarEffectEmitter works out a temporary EmitterFrame from the pose,
 * and the posting steps read that frame for trails, particles, swirls, puffs and bursts. What has
 * to last between frames (trail lengths, timers, the random state, last wheel points) stays in the
 * emitter. Tuning values are read from guest memory, where the two image-data writers store them.
 */
#include "game/particle_effects/car_effect_emitters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "console/heap.h"
#include "game/cameras/rotations.h"
#include "game/car_dynamics/derived_state.h"
#include "game/course/course_data.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

using namespace car_effects;
using Vec4 = std::array<float, 4>;

// Loaded afresh at each use, so the tables must be in place before an emitter is constructed,
// seeded or run. A changed threshold acts from the next update, but widths and lifts already
// copied into an emitter keep their old values.
float Constant(uint32_t address) { return Load<float>(address); }
float EmitterC0() { return Load<float>(kEffectC0); }
float EmitterC1() { return Load<float>(kEffectC1); }

rex::GuestRef<CarEffectEmitter> Emitter(uint32_t emitter) { return GuestRef<CarEffectEmitter>(emitter); }
rex::GuestRef<CarEffectEmitterSet> EmitterSet(uint32_t set) { return GuestRef<CarEffectEmitterSet>(set); }
rex::GuestRef<CarDisplayRecord> Pose(uint32_t pose) { return GuestRef<CarDisplayRecord>(pose); }

// Returns 0 for an empty set and for an index outside 0 to count - 1, so callers must test the
// result before using it as an address.
uint32_t EmitterAt(uint32_t set, uint32_t index) {
  auto s = EmitterSet(set);
  if (s->emitters == 0 || int32_t(index) < 0 || int32_t(index) >= int32_t(s->count)) return 0;
  return s->emitters + index * uint32_t(sizeof(CarEffectEmitter));
}

uint32_t RequestBuffer() { return EffectWorker()->requestBufferA; }

Vec4 GetVec(const be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
void PutVec(be<float> (&v)[4], const Vec4& value) {
  for (int i = 0; i < 4; ++i) v[i] = value[i];
}
uint32_t AddressOf(const be<float> (&v)[4]) { return rex::HostToGuest(&v[0]); }

// Scaled to unit length over x, y, z (all four components scaled); zero
// stays zero.
Vec4 Normalised(const Vec4& v) {
  const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // A zero vector has to leave here, before the division by its length. PrepareFrame meets this
  // case when the car stands still and its cross product is zero.
  if (s == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  const float y0 = 1.0f / std::sqrt(s);
  // One Newton step sharpens the reciprocal square root. For s = 4, y0 is 0.5 and the correction
  // (0.25 x 2 - 0.5) x 0.5 is 0, so an exact estimate stays as it is.
  const float y1 = y0 - (y0 * y0 * (s * 0.5f) - 0.5f) * y0;
  return {v[0] * y1, v[1] * y1, v[2] * y1, v[3] * y1};
}

// The pose's wheel point k with the emitter's lift.
Vec4 WheelPoint(uint32_t emitter, uint32_t pose, int k) {
  auto p = Pose(pose);
  return {p->wheelCoursePoints[k][0], p->wheelCoursePoints[k][1] + Emitter(emitter)->wheelLifts[k],
          p->wheelCoursePoints[k][2], EmitterC1()};
}

void RememberWheelPoints(uint32_t emitter, const Vec4 (&points)[4]) {
  auto e = Emitter(emitter);
  for (int k = 0; k < 4; ++k) PutVec(e->previousWheelPoints[k], points[k]);
}

// Fills every vector the posting steps read, so it must run before them. The frame is plain stack
// memory and holds nothing usable until then.
void PrepareFrame(uint32_t emitter, uint32_t pose, uint32_t frame) {
  auto p = Pose(pose);
  auto f = GuestRef<EmitterFrame>(frame);
  const float c0 = EmitterC0(), c1 = EmitterC1();
  PutVec(f->position, {p->position[0], p->position[1], p->position[2], c1});
  for (int k = 0; k < 4; ++k) PutVec(f->wheelPoints[k], WheelPoint(emitter, pose, k));
  // The pose holds the angles about x, y and z; the rotation takes them as
  // (x, z, y).
  const uint32_t rotation = rex::HostToGuest(&f->rotation[0]);
  BuildRotationFromAngles(rotation, p->angles[0], p->angles[2], p->angles[1]);
  const float axis_length = Constant(AxisLength);
  Vec4 axis;
  for (int i = 0; i < 4; ++i) {
    // With c0 at 0 only the third group of the rotation survives, so the axis is the car's turned
    // z direction, AxisLength (2) long. Offsets along it therefore count in units of 2.
    axis[i] = c0 * f->rotation[i] + c0 * f->rotation[4 + i] + axis_length * f->rotation[8 + i];
  }
  PutVec(f->axis, axis);
  const float motion_scale = Constant(MotionScale);
  const Vec4 motion{p->velocity[0] * motion_scale, p->velocity[1] * motion_scale, p->velocity[2] * motion_scale,
                    c1 * motion_scale};
  // Velocity times 1/60 is the distance covered in one frame: 30 m/s becomes 0.5 m.
  PutVec(f->motion, motion);
  const Vec4 normal = Normalised({p->courseNormal[0], p->courseNormal[1], p->courseNormal[2], c1});
  PutVec(f->normal, normal);
  const Vec4 cross{motion[1] * normal[2] - motion[2] * normal[1], motion[2] * normal[0] - motion[0] * normal[2],
                   motion[0] * normal[1] - motion[1] * normal[0], 0.0f};
  // The side vector lies across the direction of travel and in the road's plane. It is zero when
  // the car does not move or moves straight along the normal.
  PutVec(f->side, Normalised(cross));
  const float d = normal[0] * p->coursePoint[0] + normal[1] * p->coursePoint[1] + normal[2] * p->coursePoint[2];
  // Plane form: the normal dotted with a point, plus the last value, gives the height above the
  // road. Normal (0, 1, 0) through a point at y = 5 stores -5, so a point at y = 7 gives 2.
  PutVec(f->plane, {normal[0], normal[1], normal[2], -d});
}

// True when the car is close along the course to one of the viewed cars recorded so far. A gap
// larger than WrapDistance also counts as near, since course positions jump where the lap closes.
// An emitter without an owner is never near.
bool Near(uint32_t emitter, uint32_t pose) {
  const uint32_t set = Emitter(emitter)->owner;
  if (set == 0) return false;
  auto s = EmitterSet(set);
  const float distance = Pose(pose)->coursePosition;
  const float near = Constant(NearDistance), wrap = Constant(WrapDistance);
  // viewedDistances is read for two entries at most, whatever the count says.
  const int32_t viewed = std::min<int32_t>(s->viewedCount, 2);
  for (int32_t j = 0; j < viewed; ++j) {
    const float d = std::fabs(distance - float(s->viewedDistances[j]));
    if (d < near || d > wrap) return true;
  }
  return false;
}

uint32_t SurfaceCode(uint32_t pose, int k) { return Pose(pose)->wheelWords[k]; }

// trailLengths counts the points laid in a wheel's current trail, and 0 means the next skidding
// frame starts a new one. Both ways of breaking off, a surface without trails and too little skid,
// therefore only have to reset the count.
void LayWheelTrails(uint32_t emitter, uint32_t pose, uint32_t frame) {
  auto e = Emitter(emitter);
  auto p = Pose(pose);
  auto f = GuestRef<EmitterFrame>(frame);
  const uint32_t buffer = RequestBuffer();
  for (int k = 0; k < 4; ++k) {
    const uint32_t code = SurfaceCode(pose, k);
    if (code != 0 && code != 1 && code != 2 && code != 7) {
      e->trailLengths[k] = 0;
      continue;
    }
    const float skid = p->wheelDisplay[k];
    // Written as a negated comparison so that a skid value that is not a number also ends the
    // trail.
    if (!(skid > Constant(EmitThreshold))) {
      e->trailLengths[k] = 0;
      continue;
    }
    const float word = skid * Constant(TrailPointScale);
    const uint32_t handle = rex::HostToGuest(&e->trailHandles[k]);
    auto start = [&] {
      DirectModule2EntryA(buffer, handle, e->trailWidths[k], p->coursePosition, word, AddressOf(f->wheelPoints[k]),
                          AddressOf(f->normal), AddressOf(f->side));
    };
    // A wheel whose trail was taken over (its handle emptied) or never got
    // one starts afresh rather than appending to nothing.
    if (e->trailLengths[k] == 0 || e->trailHandles[k] == 0) {
      start();
    } else {
      DirectModule2EntryB(buffer, handle, AddressOf(f->wheelPoints[k]), AddressOf(f->normal), AddressOf(f->side),
                          word);
    }
    e->trailLengths[k] = e->trailLengths[k] + 1;
    // Caps a trail at 128 points. The new one opens at this same wheel point, so the mark on the
    // road has no gap.
    if (e->trailLengths[k] >= 128) {
      start();
      e->trailLengths[k] = 0;
    }
  }
}

// g below 0 becomes the low level, above c1 the high one.
float Gain(float g) {
  // With the stored levels this clamps to 0 to 1: -0.2 becomes 0, 1.3 becomes 1 and 0.4 passes
  // unchanged. PostSwirl and RearNoiseLevel share it, so changing a level affects both.
  if (g < 0.0f) g = Constant(NoiseLevelLow);
  if (EmitterC1() - g < 0.0f) g = Constant(NoiseLevelHigh);
  return g;
}

void PostSwirl(uint32_t emitter, uint32_t pose, uint32_t frame) {
  auto e = Emitter(emitter);
  bool swirl_surface = false;
  for (int k = 0; k < 4 && !swirl_surface; ++k) swirl_surface = SurfaceCode(pose, k) == 9;
  // One wheel on surface 9 is enough, and a swirl is posted on every fourth counted frame only.
  if (!swirl_surface || int32_t(e->frameCount) % 4 != 0) return;
  // Engine speed / 8000 - 0.5, clamped: 6000 gives 0.25, hence a radius of 0.75 and a strength of
  // 0.125 either way. At 4000 and below the gain is 0, yet the request is still posted.
  const float g = Gain(std::fma(float(Pose(pose)->engineSpeed), Constant(SwirlGainScale), -Constant(MidFactor)));
  auto f = GuestRef<EmitterFrame>(frame);
  GuestStackFrame stack;
  const uint32_t centre = stack.Allocate(16), velocity = stack.Allocate(16);
  const float c1 = EmitterC1();
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(centre + 4 * i, f->position[i] + (i == 1 ? c1 : 0.0f));
    Store<float>(velocity + 4 * i, f->motion[i] * c1);
  }
  const float radius = Constant(SwirlRadius);
  const float sign = e->swirlSign;
  PostEffectKind6(RequestBuffer(), centre, velocity, radius, Constant(MidFactor) * (sign * g), radius * g);
  // Flipping the stored sign makes successive swirls alternate in direction.
  e->swirlSign = -sign;
}

// The opacity of a tinted puff: (drive - threshold) x slope, kept within the
// levels.
float TintedOpacity(float drive, float threshold, float slope) {
  // With the stored values, a drive of 6000 over a threshold of 5000 gives 1000 / 5000 = 0.2,
  // while 7000 would give 0.4 and is held at 0.3. The ceiling is tested against EmitThreshold but
  // replaced by PuffOpacityHigh, so the two should be changed together.
  float o = (drive - threshold) * slope;
  if (o < 0.0f) o = Constant(NoiseLevelLow);
  if (Constant(EmitThreshold) - o < 0.0f) o = Constant(PuffOpacityHigh);
  return o;
}

Vec4 Tint(uint32_t code) {
  const float c1 = EmitterC1();
  if (code == 10) return {Constant(PuffTintA1), Constant(PuffTintA2), Constant(PuffTintA3), c1};
  if (code == 11) return {Constant(PuffTintB1), Constant(PuffTintB2), Constant(PuffTintB3), c1};
  // Other surfaces get a neutral tint that leaves the light colour as it is.
  return {c1, c1, c1, c1};
}

void PostPuff(uint32_t pose, uint32_t frame, int wheel, float opacity, float size) {
  auto p = Pose(pose);
  auto f = GuestRef<EmitterFrame>(frame);
  GuestStackFrame stack;
  const uint32_t light = stack.Allocate(16), colour = stack.Allocate(16);
  const float c0 = EmitterC0(), c1 = EmitterC1();
  for (uint32_t i = 0; i < 3; ++i) Store<float>(light + 4 * i, p->lightColour[i]);
  Store<float>(light + 12, c1);
  ClampVector4(colour, light, c0, c1);
  const Vec4 tint = Tint(SurfaceCode(pose, wheel));
  // The tint is applied after the clamp, so a very bright light cannot wash it out: a red of 1.4
  // limited to 1 still ends at 0.8 on surface 10.
  for (uint32_t i = 0; i < 4; ++i) Store<float>(colour + 4 * i, Load<float>(colour + 4 * i) * tint[i]);
  PostEffectKind7(RequestBuffer(), AddressOf(f->wheelPoints[wheel]), AddressOf(f->motion), colour, c0, opacity, size);
}

void PostWheelPuffs(uint32_t emitter, uint32_t pose, uint32_t frame) {
  auto e = Emitter(emitter);
  auto p = Pose(pose);
  const int32_t count = e->frameCount;
  const int32_t parity = count - 2 * (count / 2);
  // One front and one rear wheel are looked at per frame: wheels 1 and 2 on even counts, 0 and 3
  // on odd ones. Each wheel thus gets its turn every second frame.
  const int front_wheel = 1 - parity, rear_wheel = 2 + parity;
  const float drive = p->engineSpeed;
  bool front = false, rear = false;
  float front_opacity = 0.0f, rear_opacity = 0.0f;
  const uint32_t front_code = SurfaceCode(pose, front_wheel);
  if ((front_code == 10 || front_code == 11) && drive > Constant(FrontPuffThreshold)) {
    front = true;
    front_opacity = TintedOpacity(drive, Constant(FrontPuffThreshold), Constant(FrontPuffSlope));
  }
  switch (const uint32_t code = SurfaceCode(pose, rear_wheel)) {
    case 10:
    case 11:
      if (drive > Constant(RearPuffThreshold)) {
        rear = true;
        rear_opacity = TintedOpacity(drive, Constant(RearPuffThreshold), Constant(RearPuffSlope));
      }
      break;
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
      // On these surfaces skid, not engine speed, raises the puff, at a fixed opacity. Surface 3
      // puffs here although LayWheelTrails leaves no trail on it.
      rear = float(p->wheelDisplay[rear_wheel]) > Constant(EmitThreshold);
      rear_opacity = Constant(BaseSpread);
      (void)code;
      break;
    default: break;
  }
  // Entries 0 and 2 can stand for the whole axle because seeding gives both wheels of an axle the
  // same width.
  if (float(e->trailWidths[0]) < Constant(PuffMinWidth)) front = false;
  if (float(e->trailWidths[2]) < Constant(PuffMinWidth)) rear = false;
  if (front) PostPuff(pose, frame, front_wheel, front_opacity, Constant(MidFactor));
  if (rear) PostPuff(pose, frame, rear_wheel, rear_opacity, EmitterC1());
}

// weight 2 / (weight 2 + weight 3); a sum of 0 gives the middle.
float RearRatio(uint32_t pose) {
  auto p = Pose(pose);
  const float w2 = p->springFractions[2], w3 = p->springFractions[3];
  const float sum = w2 + w3;
  // The test for 0 avoids dividing 0 by 0 when neither rear spring carries a value.
  return sum == 0.0f ? 0.5f : w2 / sum;
}

// ((c1 - ratio) W2 + ratio W3) + M + offset x A.
void PointBehind(uint32_t out, uint32_t frame, float ratio, float offset) {
  auto f = GuestRef<EmitterFrame>(frame);
  const float c1 = EmitterC1();
  for (int i = 0; i < 4; ++i) {
    // Fractions of 0.3 and 0.1 give a ratio of 0.75, so the point is a quarter of wheel 2 plus
    // three quarters of wheel 3. Adding the motion carries it one frame ahead, and a negative
    // offset moves it backwards along the axis.
    const float v = ((c1 - ratio) * f->wheelPoints[2][i] + ratio * f->wheelPoints[3][i]) + f->motion[i] +
                    offset * f->axis[i];
    Store<float>(out + 4 * uint32_t(i), v);
  }
}

// burstCount numbers the bursts of one run and goes back to 0 only when rearCount drops to the
// threshold or below. The other early returns keep it, so a run goes on where it stopped once
// surface, load and engine speed allow.
void PostRearBurst(uint32_t emitter, uint32_t pose, uint32_t frame) {
  auto e = Emitter(emitter);
  auto p = Pose(pose);
  if (!(float(p->rearCount) > Constant(EmitThreshold))) {
    e->burstCount = 0;
    return;
  }
  for (int k = 0; k < 4; ++k) {
    const uint32_t code = SurfaceCode(pose, k);
    if (code == 6 || code == 9 || code == 10 || code == 11) return;
  }
  if (float(p->springFractions[2]) + float(p->springFractions[3]) < Constant(BurstWeightMin)) return;
  if (float(p->engineSpeed) < Constant(RearDriveThreshold)) return;
  const float ratio = RearRatio(pose);
  auto f = GuestRef<EmitterFrame>(frame);
  GuestStackFrame stack;
  const uint32_t direction = stack.Allocate(16), position = stack.Allocate(16);
  const float scale = Constant(BurstAndWidthScale), mid = Constant(MidFactor), axis = Constant(AxisLength);
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(direction + 4 * i, scale * (mid * f->normal[i] + axis * f->axis[i]));
  }
  PointBehind(position, frame, ratio, Constant(BurstOffset));
  if (e->burstCountdown > 0) return;
  // Only counts 0 to 4 post, so a run shows at most five bursts. Counting and drawing continue
  // afterwards, which keeps the run closed until burstCount is reset.
  if (e->burstCount <= 4) {
    PostEffectKind3(RequestBuffer(), e->anchorSlot, position, direction, Constant(BaseSpread),
                    Constant(BurstSpeedSpread), Constant(BurstRate), AddressOf(f->plane));
  }
  if (int32_t(e->burstCount) % 2 == 0) {
    // MoveAnchorAndClose takes 1 off at the end of this same frame, so a value of 3 lets the next
    // burst through three frames later.
    e->burstCountdown = 3;
  } else {
    // After an odd count the wait is random: the draw maps to 1 to 21 frames and is then limited
    // to 3 to 20. Each limit is a pair, one constant tested and one assigned, and the two need
    // equal values.
    float t = std::fma(CarEmitterDraw(emitter), Constant(BurstIntervalScale), EmitterC1());
    if (t - Constant(BurstIntervalMin) < 0.0f) t = Constant(BurstIntervalLow);
    if (Constant(BurstIntervalMax) - t < 0.0f) t = Constant(BurstIntervalHigh);
    e->burstCountdown = TruncateToWord(t);
  }
  e->burstCount = e->burstCount + 1;
}

// Has to be the last step of a frame: it overwrites the previous wheel points that
// RearWheelParticles still needs, and it counts down the timer PostRearBurst has just tested or
// set.
void MoveAnchorAndClose(uint32_t emitter, uint32_t pose, uint32_t frame) {
  auto e = Emitter(emitter);
  e->burstCountdown = e->burstCountdown - 1;
  GuestStackFrame stack;
  const uint32_t anchor = stack.Allocate(16);
  PointBehind(anchor, frame, RearRatio(pose), Constant(AnchorOffset));
  // Sent whether or not a burst was posted this frame, so the anchor keeps following the car. The
  // bursts name the same slot.
  PostEffectKind4(RequestBuffer(), e->anchorSlot, anchor);
  auto f = GuestRef<EmitterFrame>(frame);
  for (int k = 0; k < 4; ++k) PutVec(e->previousWheelPoints[k], GetVec(f->wheelPoints[k]));
}

}  // namespace

// Several constants serve more than one effect. EmitThreshold gates skid, rearCount and the tinted
// opacity; MidFactor enters swirls, front puff size, burst direction and noise; BaseSpread is a
// puff opacity, a burst argument and the particle jitter; BurstAndWidthScale also scales the trail
// widths. Check each use before tuning one.
void WriteCarEffectImageData() {
  // Frames are 1/60 s, lengths metres; a draw d runs from 0 to 2^24.
  constexpr float kDraw = 1.0f / 16777216.0f;
  constexpr float kPi = 3.14159265f;
  const std::pair<uint32_t, float> values[] = {
      // The trails' half widths from the car's wheel mounts, which the
      // scene record holds in grid units: 0.4 of a mount in world units
      // (the folder's car: 10 cm at the front wheels, 15 at the rear).
      {TrailWidthFactorA, 1.6f * kStandInGridStep}, {BurstAndWidthScale, 0.25f},
      // Trails float 2 to 3 cm above the road.
      {LiftScale, 0.01f * kDraw}, {LiftBase, 0.02f}, {PhaseScale, 2.0f * kPi * kDraw},
      {TimerScale, 30.0f * kDraw}, {TimerBase, 10.0f}, {FloorScale, 0.5f * kDraw}, {FloorBase, 1.0f},
      {EmitterWidthDefault, 0.2f},
      // Near: within 200 m of a viewed car along the course.
      {NearDistance, 200.0f}, {WrapDistance, 100000.0f}, {EmitThreshold, 0.3f}, {TrailPointScale, 1.0f},
      {MotionScale, 1.0f / 60.0f}, {AxisLength, 2.0f},
      // The drive value is the engine speed (about 1,200 idling to 7,600 at
      // full revs on the folder's car).
      {SwirlGainScale, 1.0f / 8000.0f}, {MidFactor, 0.5f}, {NoiseLevelLow, 0.0f}, {NoiseLevelHigh, 1.0f},
      {SwirlRadius, 3.0f},
      {FrontPuffThreshold, 5000.0f}, {FrontPuffSlope, 1.0f / 5000.0f}, {RearPuffThreshold, 5000.0f},
      {RearPuffSlope, 1.0f / 5000.0f},
      {PuffOpacityHigh, 0.3f}, {BaseSpread, 0.25f}, {PuffMinWidth, 0.05f},
      // Dust (surface 10) and snow (surface 11).
      {PuffTintA1, 0.8f}, {PuffTintA2, 0.7f}, {PuffTintA3, 0.5f}, {PuffTintB1, 0.9f}, {PuffTintB2, 0.9f},
      {PuffTintB3, 0.95f},
      {BurstWeightMin, 0.2f}, {RearDriveThreshold, 4000.0f}, {BurstOffset, -1.0f}, {AnchorOffset, -1.0f},
      {BurstSpeedSpread, 0.5f}, {BurstRate, 1.0f}, {BurstIntervalScale, 20.0f * kDraw}, {BurstIntervalMin, 3.0f},
      {BurstIntervalMax, 20.0f}, {BurstIntervalLow, 3.0f}, {BurstIntervalHigh, 20.0f},
  };
  for (const auto& [address, value] : values) Store<float>(address, value);
}

// RearWheelParticles also reads values from the other table, such as BaseSpread and
// RearDriveThreshold, so both writers are needed.
void WriteRearWheelImageData() {
  // Skid values are 0 in the races we build: the threshold below them lets
  // every sub-step emit, with alpha about half the noise level and a
  // stretch of 0.5 to 1.5. Sparks of 5 cm dropped 2 cm below the wheel
  // point; the timers re-pick a short lifetime every few frames.
  constexpr float kDraw = 1.0f / 16777216.0f;
  // SubStepSpan and SubStepScale must stay reciprocal and agree with the fixed loop of 8
  // sub-steps, or the particles no longer spread evenly between two frames' wheel points.
  const std::pair<uint32_t, float> values[] = {
      {RearSkidThreshold, -0.5f}, {RearAlphaSlope, 0.5f}, {RearAlphaScale, 1.0f}, {RearParticleSize, 0.05f},
      {RearDrop, 0.02f}, {RandomScale, 2.0f * kDraw}, {SubStepSpan, 8.0f}, {SubStepScale, 0.125f},
      {PhaseStep, 0.05f}, {PickTimerScale, 40.0f * kDraw}, {PickTimerBase, 20.0f}, {PickFloorBase, -2.0f},
  };
  for (const auto& [address, value] : values) Store<float>(address, value);
}

float RearNoiseLevel(float phase) {
  // Moves a wave sample from around 0 to around one half: a sample of 0 gives 0.5, and -1 and 1
  // give the two ends.
  return Gain((EmitterC1() + SampleEffectWaveTable(phase)) * Constant(MidFactor));
}

// Scatters up to eight particles per rear wheel along the path from last frame's wheel point to
// the present one, so fast cars leave no gaps. Noise level, phase and timers belong to each wheel
// and move on with every sub-step, even one that emits nothing.
void RearWheelParticles(uint32_t emitter, uint32_t pose, uint32_t frame) {
  auto e = Emitter(emitter);
  auto p = Pose(pose);
  auto f = GuestRef<EmitterFrame>(frame);
  const float c0 = EmitterC0(), c1 = EmitterC1();
  // A draw d as a random number: d x scale - c1, one fused step.
  auto random = [&] {
    // With the stored scale of 2 / 2^24 the result lies between -1 and 1.
    return float(std::fma(double(CarEmitterDraw(emitter)), double(Constant(RandomScale)), -double(c1)));
  };
  // Lifetime used until a sub-step picks another. It is declared outside both loops, so a pick
  // made for wheel 2 carries over to wheel 3 within the same call.
  int32_t pick = 24;
  GuestStackFrame stack;
  const uint32_t velocity = stack.Allocate(16), origin = stack.Allocate(16), position = stack.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(velocity + 4 * i, f->motion[i] * c0);
    Store<float>(origin + 4 * i, i < 3 ? c0 : c1);
  }
  const float threshold = Constant(RearSkidThreshold), spread = Constant(BaseSpread);
  const float span = Constant(SubStepSpan), span_scale = Constant(SubStepScale);
  for (int k = 2; k <= 3; ++k) {
    const uint32_t code = SurfaceCode(pose, k);
    if (code != 0 && code != 1 && code != 2 && code != 7) continue;
    if (float(p->engineSpeed) < Constant(RearDriveThreshold)) continue;
    float j = c0;
    for (int step = 0; step < 8; ++step) {
      const float level = RearNoiseLevel(e->noisePhases[k]);
      // A low noise level drains the timer faster: level 0.25 takes off 0.75, level 1 takes off
      // nothing.
      e->pickTimers[k] = e->pickTimers[k] - (c1 - level);
      if (float(e->pickTimers[k]) < c0) {
        // Below zero but above its floor, the timer keeps falling and each sub-step picks a new
        // lifetime. Below the floor it restarts at 20 to 60 with a new floor between -2 and -4.
        if (float(e->pickTimers[k]) < float(e->pickFloors[k])) {
          const float d1 = CarEmitterDraw(emitter);
          e->pickTimers[k] = float(std::fma(double(d1), double(Constant(PickTimerScale)), double(Constant(PickTimerBase))));
          const float d2 = CarEmitterDraw(emitter);
          e->pickFloors[k] = float(std::fma(-double(d2), double(Constant(RandomScale)), double(Constant(PickFloorBase))));
        }
        CarEmitterDraw(emitter);
        // The draw's return value is dropped because the remainder needs the whole state it leaves
        // behind; the pick is 0 to 5.
        pick = int32_t(uint32_t(e->randomState) % 6u);
      }
      const float skid = p->wheelDisplay[k];
      if (!(skid < threshold)) {
        const float alpha =
            (std::fmaf(skid - threshold, Constant(RearAlphaSlope), spread) * level) * Constant(RearAlphaScale);
        float base[4];
        for (int i = 0; i < 4; ++i) {
          // j runs from 0 to 7, so sub-step 0 sits on the previous point and sub-step 4 halfway:
          // (4 x previous + 4 x current) x 0.125.
          base[i] = ((span - j) * e->previousWheelPoints[k][i] + j * f->wheelPoints[k][i]) * span_scale;
        }
        // Two separate statements in effect: r1 is drawn first and goes to z, r2 second and goes
        // to x. The stretch takes a third draw, and swapping any of them changes the pattern.
        const float r1 = random(), r2 = random();
        const float jitter[4] = {r2, c0, r1, c1};
        for (uint32_t i = 0; i < 4; ++i) Store<float>(position + 4 * i, base[i] + jitter[i] * spread);
        Store<float>(position + 4, Load<float>(position + 4) - Constant(RearDrop));
        // The skid threshold doubles as the stretch range: at -0.5, a random 1 gives 0.5 and -1
        // gives 1.5.
        const float stretch = std::fmaf(random(), threshold, c1);
        const int32_t lifetime = int32_t(uint32_t(pick) - uint32_t(TruncateToWord(level * c0)));
        DirectModule3Entry(RequestBuffer(), position, velocity, origin, 0, alpha, Constant(RearParticleSize), stretch,
                           lifetime);
      }
      j = j + c1;
      e->noisePhases[k] = e->noisePhases[k] + Constant(PhaseStep);
    }
  }
}

// Steps a 32-bit linear congruential generator, whose overflow wraps by design of unsigned
// arithmetic. The top 24 bits are returned because a float holds them exactly. From state 0 the
// new state is 1013904223 and the draw 3960563.
float CarEmitterDraw(uint32_t emitter) {
  auto e = Emitter(emitter);
  const uint32_t state = uint32_t(e->randomState) * 1'664'525u + 1'013'904'223u;
  e->randomState = state;
  return float(state >> 8);
}

// Forgets the array without freeing it, so it suits a set that owns none; ReleaseEffectEmitters is
// the one that frees.
void ResetEffectEmitterCounts(uint32_t set) {
  auto s = EmitterSet(set);
  s->emitters = 0;
  s->count = 0;
  s->viewedCount = 0;
}

void ReleaseEffectEmitters(uint32_t set) {
  auto s = EmitterSet(set);
  // Clearing the pointer afterwards makes a second release harmless.
  if (const uint32_t array = s->emitters; array != 0) console::OperatorDeleteArray(array);
  s->emitters = 0;
  s->count = 0;
}

void ConstructCarEffectEmitter(uint32_t emitter) {
  auto e = Emitter(emitter);
  // Without an owner the emitter posts nothing, since Near fails until InitCarEffectEmitter links
  // it to its set.
  e->owner = 0;
  e->role = 0;
  e->enabled = 1;
  e->randomState = 0;
  const float width = Constant(EmitterWidthDefault), c0 = EmitterC0();
  for (int k = 0; k < 4; ++k) {
    e->trailHandles[k] = 0;
    e->trailLengths[k] = 0;
    e->trailWidths[k] = width;
    e->wheelLifts[k] = c0;
  }
}

void CreateCarEffectEmitters(uint32_t set, uint32_t configuration) {
  // Frees the former array first, so the set can be built again for another scene.
  ReleaseEffectEmitters(set);
  auto s = EmitterSet(set);
  const int32_t count = Load<int32_t>(configuration + kSceneCarCountOffset);
  const uint32_t array =
      count > 0 ? console::OperatorNewArray(uint32_t(count) * uint32_t(sizeof(CarEffectEmitter))) : 0;
  if (array != 0) {
    // Fields the constructor does not set, such as timers and previous points, start at zero.
    std::memset(GuestToHost(array), 0, std::size_t(count) * sizeof(CarEffectEmitter));
    for (int32_t i = 0; i < count; ++i) ConstructCarEffectEmitter(array + uint32_t(i) * sizeof(CarEffectEmitter));
  }
  s->emitters = array;
  // A failed array holds no emitter: the count says so.
  s->count = array != 0 ? count : 0;
  Store<uint32_t>(set + offsetof(CarEffectEmitterSet, viewedDistances), 0);
  Store<uint32_t>(set + offsetof(CarEffectEmitterSet, viewedDistances) + 4, 0);
}

// Needs randomState set beforehand, as it makes 17 draws: four per wheel and one for the burst
// countdown. Their order decides every starting value.
void SeedCarEffectEmitter(uint32_t emitter, uint32_t index, uint32_t setup) {
  auto e = Emitter(emitter);
  e->role = Load<int32_t>(setup + kSetupRoleOffset);
  e->enabled = Load<int32_t>(setup + kSetupEnabledOffset);
  const float factor = Constant(TrailWidthFactorA), scale = Constant(BurstAndWidthScale);
  const float first = (Load<float>(setup + kSetupFirstDimensionOffset) * factor) * scale;
  const float second = (Load<float>(setup + kSetupSecondDimensionOffset) * factor) * scale;
  e->trailWidths[0] = first;
  e->trailWidths[1] = first;
  e->trailWidths[2] = second;
  e->trailWidths[3] = second;
  auto fused = [](float d, uint32_t factor_address, float base) {
    return float(std::fma(double(d), double(Constant(factor_address)), double(base)));
  };
  for (int k = 0; k < 4; ++k) {
    e->wheelLifts[k] = fused(CarEmitterDraw(emitter), LiftScale, Constant(LiftBase));
    e->noisePhases[k] = CarEmitterDraw(emitter) * Constant(PhaseScale);
    e->pickTimers[k] = fused(CarEmitterDraw(emitter), TimerScale, Constant(TimerBase));
    // First floors lie between 0.5 and 1, above zero, so the first time a timer goes negative it
    // restarts at once.
    e->pickFloors[k] = float(std::fma(-double(CarEmitterDraw(emitter)), double(Constant(FloorScale)),
                                      double(Constant(FloorBase))));
  }
  e->frameCount = 0;
  e->burstCount = 0;
  for (int k = 0; k < 4; ++k) PutVec(e->previousWheelPoints[k], {EmitterC0(), EmitterC0(), EmitterC0(), EmitterC1()});
  // Anchor slots go up in twos, so car 3 uses slot 6.
  e->anchorSlot = int32_t(2 * index);
  CarEmitterDraw(emitter);
  // A first wait of 0 to 119 frames keeps the cars' bursts from falling in step.
  e->burstCountdown = int32_t(uint32_t(e->randomState) % 120u);
  e->swirlSign = EmitterC1();
}

void InitCarEffectEmitter(uint32_t set, uint32_t index, uint32_t setup) {
  const uint32_t emitter = EmitterAt(set, index);
  if (emitter == 0) return;
  // Seeding with the index gives each car its own sequence, the same on every run.
  Emitter(emitter)->randomState = index;
  SeedCarEffectEmitter(emitter, index, setup);
  Emitter(emitter)->owner = set;
}

void UpdateCarEffects(uint32_t set, uint32_t index, uint32_t pose) {
  if (EffectsPaused()) return;
  auto s = EmitterSet(set);
  // Car 0 opens the frame's list of viewed cars, so it must be updated first. A car is compared
  // only with viewed cars updated before it or with itself.
  if (index == 0) s->viewedCount = 0;
  const uint32_t emitter = EmitterAt(set, index);
  if (emitter == 0) return;
  if (Emitter(emitter)->role == 0) {
    // Two viewed distances: a third viewed car of the frame is not recorded.
    const int32_t slot = s->viewedCount;
    if (slot >= 0 && slot < 2) {
      const float distance = Pose(pose)->coursePosition;
      s->viewedDistances[slot] = distance;
      DirectModule2EntryC(RequestBuffer(), slot, distance);
      s->viewedCount = slot + 1;
    }
  }
  RunCarEffectEmitter(emitter, pose);
}

void RunCarEffectEmitter(uint32_t emitter, uint32_t pose) {
  auto e = Emitter(emitter);
  // Counted before the early returns, so the four-frame and two-frame rhythms keep running for
  // cars that emit nothing.
  e->frameCount = e->frameCount + 1;
  if (e->role == 2 || e->enabled == 0) return;
  if (!Near(emitter, pose) || Pose(pose)->airborne != 0) {
    Vec4 points[4];
    for (int k = 0; k < 4; ++k) points[k] = WheelPoint(emitter, pose, k);
    // Keeping the points current here means that the first frame back on the road or in range
    // spans one frame of travel, not the whole absence. Zeroed lengths make the trails start anew
    // instead of bridging the jump.
    RememberWheelPoints(emitter, points);
    for (int k = 0; k < 4; ++k) e->trailLengths[k] = 0;
    return;
  }
  GuestStackFrame stack;
  const uint32_t frame = stack.Allocate(sizeof(EmitterFrame));
  PrepareFrame(emitter, pose, frame);
  LayWheelTrails(emitter, pose, frame);
  // Must come before MoveAnchorAndClose, while the emitter still holds last frame's wheel points.
  if (Pose(pose)->pulseRequest == 3) RearWheelParticles(emitter, pose, frame);
  PostSwirl(emitter, pose, frame);
  PostWheelPuffs(emitter, pose, frame);
  PostRearBurst(emitter, pose, frame);
  MoveAnchorAndClose(emitter, pose, frame);
}

}  // namespace game
