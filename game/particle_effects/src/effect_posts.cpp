/*
 * Turns three kinds of triggered blocks in guest memory into effect requests of kinds 5, 13 and 15
 * on the worker's request buffer A. The first two share one path: the block's angles turn a fixed
 * axis, the speed scales it into a velocity, and the parameters are converted to request units.
 * The third keeps a seed and a countdown between calls and posts once the countdown has run out.
 * Factors are loaded from guest memory at each post, so WriteEffectPostImageData and
 * WriteEffectHelperImageData must have run first. While effects are paused, the posts return at
 * once and change nothing.
 */
#include "game/particle_effects/effect_posts.h"

#include <array>
#include <cmath>
#include <utility>

#include "game/cameras/rotations.h"
#include "game/cameras/view_frustum.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

using Vec4 = std::array<float, 4>;

float PostConstant(uint32_t address) { return Load<float>(address); }
// The worker is dereferenced untested, so it must exist before a post gets this far.
uint32_t PostRequestBuffer() { return EffectWorker()->requestBufferA; }

// The emission axis: the local point (c0, k, c0) turned by the block's
// three angles.
Vec4 PostEmissionAxis(const rex::GuestRef<TriggeredEffectBlock>& b) {
  GuestStackFrame frame;
  const uint32_t rotation = frame.Allocate(64), point = frame.Allocate(16);
  // The rotation routine takes its angles about the first, third and second
  // axes in that order.
  BuildRotationFromAngles(rotation, b->angles[0], b->angles[2], b->angles[1]);
  // With the constants as written, the point is (0, 1, 0, 1); it is then transformed in place.
  const float c0 = Load<float>(kEffectC0);
  Store<float>(point, c0);
  Store<float>(point + 4, PostConstant(effect_posts::AxisValue));
  Store<float>(point + 8, c0);
  Store<float>(point + 12, Load<float>(kEffectC1));
  TransformPointPerspective(point, point, rotation);
  return {Load<float>(point), Load<float>(point + 4), Load<float>(point + 8), Load<float>(point + 12)};
}

// Post B's generator: one step, stored back.
uint32_t PostStepSeed(rex::GuestRef<ObjectBEmitterState>& s) {
  // Relies on unsigned wrap modulo 2^32. The step is the same as the shared generator's, but on a
  // separate seed, so draws here leave the shared sequence alone.
  const uint32_t seed = uint32_t(s->seed) * 1'664'525u + 1'013'904'223u;
  s->seed = seed;
  return seed;
}

}  // namespace

uint32_t ObjectBEmitterStateAddress() {
  static const uint32_t state = rex::memory::AllocateGuestData(sizeof(ObjectBEmitterState));
  return state;
}

// FlipbookSize cancels the 1.5 inside OffsetScale, so the two must change together: a size of 3
// with the old scale would stretch two offset lanes from -1..1 to -1..3.
void WriteEffectPostImageData() {
  // Speeds are course data in hundredths of a metre a frame; parameters in
  // hundredths too, the life in 1/17 frames. Post B's flipbooks: 1.5 m
  // across, within a metre and a half of the object.
  const std::pair<uint32_t, float> values[] = {
      {effect_posts::AxisValue, 1.0f},      {effect_posts::SpeedFactor, 0.01f},  {effect_posts::SecondSpeedFactor, 0.01f}, {effect_posts::ParameterFactor, 0.01f},
      {effect_posts::ThirdFactor, 0.01f},   {effect_posts::OffsetFactor, 2.0f / 16'777'216.0f}, {effect_posts::OffsetScale, (2.0f / 1.5f) / 16'777'216.0f},
      {effect_posts::FlipbookSize, 1.5f},   {effect_posts::OffsetReach, 1.0f},
  };
  for (const auto& [address, value] : values) Store<float>(address, value);
  // The ground plane y = 0.
  const float normal[3] = {0.0f, 1.0f, 0.0f}, point[3] = {0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(effect_posts::PlaneNormal + 4 * i, normal[i]);
    Store<float>(effect_posts::PlanePoint + 4 * i, point[i]);
  }
}

void PostEffectFromObjectA(uint32_t block) {
  if (EffectsPaused()) return;
  auto b = GuestRef<TriggeredEffectBlock>(block);
  const Vec4 axis = PostEmissionAxis(b);
  // Multiplied in double and narrowed once; a speed of 250 gives 2.5.
  const float speed = float(double(int32_t(b->speed)) * double(PostConstant(effect_posts::SpeedFactor)));
  GuestStackFrame frame;
  const uint32_t position = frame.Allocate(16), velocity = frame.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(position + 4 * i, b->position[i]);
    Store<float>(velocity + 4 * i, speed * axis[i]);
  }
  // The plane: the unit normal (zero stays zero) and minus its dot product
  // with the point.
  float n[3] = {PostConstant(effect_posts::PlaneNormal), PostConstant(effect_posts::PlaneNormal + 4), PostConstant(effect_posts::PlaneNormal + 8)};
  const float length_squared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  if (length_squared != 0.0f) {
    const float r = 1.0f / std::sqrt(length_squared);
    for (float& lane : n) lane = lane * r;
  }
  // Points p on the plane satisfy n.p + d = 0: with the normal along y and a plane point at y = 5,
  // d is -5.
  const float d = -(n[0] * PostConstant(effect_posts::PlanePoint) + n[1] * PostConstant(effect_posts::PlanePoint + 4) + n[2] * PostConstant(effect_posts::PlanePoint + 8));
  // The life division truncates: 100 gives 5 and 16 gives 0. The request copies both vectors, so
  // the stack frame may end with this call.
  PostEffectKind5(PostRequestBuffer(), position, velocity, b->params[0], n[0], n[1], n[2], d, b->params[1],
                  int32_t(b->params[2]) / 17);
}

void PostEffectFromObjectC(uint32_t block) {
  if (EffectsPaused()) return;
  auto b = GuestRef<EmitterBlock>(block);
  const Vec4 axis = PostEmissionAxis(b);
  // Here the speed becomes a float before the product, so the last bit can differ from the object
  // A path.
  const float speed = PostConstant(effect_posts::SpeedFactor) * float(int32_t(b->speed));
  GuestStackFrame frame;
  const uint32_t position = frame.Allocate(16), velocity = frame.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) {
    Store<float>(position + 4 * i, b->position[i]);
    Store<float>(velocity + 4 * i, speed * axis[i]);
  }
  auto p = [&](int i) { return float(int32_t(b->params[i])); };
  const float f = PostConstant(effect_posts::ParameterFactor), g = PostConstant(effect_posts::SecondSpeedFactor), h = PostConstant(effect_posts::ThirdFactor);
  // The block's order is not the request's: params[3] is the spread and params[0] the count rate.
  // A stored 50 becomes 0.5.
  PostEffectKind13(PostRequestBuffer(), position, velocity, p(3) * f, p(0) * f, p(1) * g, int32_t(b->params[2]) / 17,
                   p(4) * f, p(5) * h);
}

// Each unpaused call either uses up one count or posts once, so a countdown of 10 means ten quiet
// calls and a post on the eleventh.
void PostEffectFromObjectB(uint32_t block) {
  if (EffectsPaused()) return;
  auto s = GuestRef<ObjectBEmitterState>(ObjectBEmitterStateAddress());
  auto b = GuestRef<EffectEmitterBlock>(block);
  // Bit 0 records that the first countdown, 10 to 120, has been drawn. The same call then goes on
  // to count as the first quiet one.
  if ((uint32_t(s->flags) & 1u) == 0) {
    s->flags = uint32_t(s->flags) | 1u;
    s->countdown = int32_t(PostStepSeed(s) % 111u) + 10;
  }
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  if (s->countdown >= 1) {
    // A quiet call resets the last emission to (0, 0, 0, 1), so the previous position does not
    // linger in the block.
    b->emitted = 0;
    for (int i = 0; i < 4; ++i) b->lastEmission[i] = i < 3 ? c0 : c1;
    s->countdown = s->countdown - 1;
    return;
  }
  float r[3];
  // The top 24 bits of a draw fit a float exactly.
  for (float& value : r) value = float(PostStepSeed(s) >> 8);
  // These two bits, 0 to 3, were shifted out of r[2], so the scheme needs no further step.
  const int32_t scheme = int32_t(uint32_t(s->seed) & 3u);
  const float m = PostConstant(effect_posts::OffsetFactor), q = PostConstant(effect_posts::OffsetScale), e = PostConstant(effect_posts::FlipbookSize);
  // Maps each draw from 0..2^24 - 1 onto -1 to just under 1: 8,388,608 gives 1 - 1 = 0. The draws
  // are used in reverse order.
  const float offset[4] = {std::fma(r[2], m, -c1), std::fma(r[1] * q, e, -c1), std::fma(r[0] * q, e, -c1), c1};
  const float reach = PostConstant(effect_posts::OffsetReach);
  GuestStackFrame frame;
  const uint32_t position = frame.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) Store<float>(position + 4 * i, b->position[i] + reach * offset[i]);
  PostEffectKind15(PostRequestBuffer(), position, e, scheme);
  // The next quiet run lasts 9 to 129 calls.
  s->countdown = int32_t(PostStepSeed(s) % 121u) + 9;
  b->emitted = 1;
  for (uint32_t i = 0; i < 4; ++i) b->lastEmission[i] = Load<float>(position + 4 * i);
}

}  // namespace game
