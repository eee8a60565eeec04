// The view target's construction and destruction, its small setters and
// the keyed view animation.

#include <cmath>

#include "camera_internal.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/view_render/view_projection.h"
#include "game/animation/anim_clip.h"
#include "game/support/stack_frame.h"
#include "game/view_render/node_parts.h"

namespace game {

void InitViewTarget(uint32_t target, int32_t layer) {
  auto t = GuestRef<PlayerView>(target);
  t->fieldOfView = Load<float>(kViewTargetFieldOfView);
  t->nearDistance = Load<float>(kViewNear);
  Store<uint32_t>(target + offsetof(PlayerView, farDistance), Load<uint32_t>(kViewFar));
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) t->viewMatrix.m[r][c] = r == c ? 1.0f : 0.0f;
  }
  t->classTable = kViewTargetClassTable;
  const float zero = Load<float>(kCameraZero);
  for (uint32_t i = 0; i < 3; ++i) {
    t->eye[i] = zero;
    t->angles[i] = zero;
    t->third[i] = zero;
  }
  t->fourth[0] = zero;
  t->fourth[2] = zero;
  t->layer = layer;
  Store<uint32_t>(target + offsetof(PlayerView, fourth) + 4, Load<uint32_t>(kImageOne));
}

void DestroyViewTarget(uint32_t target) { Store<uint32_t>(target, kViewTargetBaseClassTable); }

void SetViewParamB(uint32_t target, float value) { GuestRef<PlayerView>(target)->nearDistance = value; }

void PlayerNetStateSet28(uint32_t record, uint32_t value) { Store<uint32_t>(record + 28, value); }

void WriteViewTargetImageData() {
  // Sixty degrees.
  Store<float>(kViewTargetFieldOfView, 1.04719755f);
}


void ApplyViewAnimation(uint32_t view, float time) {
  auto v = GuestRef<PlayerView>(view);
  auto cursor = GuestRef<AnimClipView>(view + kViewAnimationCursor);
  // Attached, and on a bound clip (an unbound cursor has no block to read).
  if (Load<int32_t>(view + kViewAnimationAttached) == 0 || cursor->header == 0) return;
  // 2: the time, held at the last key.
  cursor->time = time;
  const int32_t last = int32_t(Load<uint16_t>(cursor->header + offsetof(AnimClipHeader, frame_count))) - 1;
  if (float(last) < time) cursor->time = float(last);
  // 3-6: the eye, the angles and the field of view from the three channels
  // (EvaluateKeyedChannel is SampleAnimTrack).
  GuestStackFrame frame;
  const uint32_t eye = frame.Allocate(sizeof(AnimKey)), turn = frame.Allocate(sizeof(AnimKey)),
                 lens = frame.Allocate(sizeof(AnimKey));
  SampleAnimTrack(eye, view + kViewAnimationCursor, 0);
  SampleAnimTrack(turn, view + kViewAnimationCursor, 1);
  SampleAnimTrack(lens, view + kViewAnimationCursor, 2);
  for (uint32_t i = 0; i < 3; ++i) v->eye[i] = float(GuestRef<AnimKey>(eye)->translation[i]);
  const float r1 = Load<float>(kAnglePeriod), r2 = Load<float>(kViewAnimationAngleUnit);
  for (uint32_t i = 0; i < 3; ++i) {
    v->angles[i] = (float(int16_t(uint16_t(GuestRef<AnimKey>(turn)->angle[i]))) * r1) * r2;
  }
  const float value = GuestRef<AnimKey>(lens)->scale[0];
  v->fieldOfView = Load<float>(kViewAnimationFieldOfViewFactor) *
                   std::atan(Load<float>(kViewAnimationAspect) * std::tan(Load<float>(kImageOneHalf) * value));
  // 7-10: the placement from the wrapped angles (x, y, z turns in order;
  // WrapAnglePrincipal is WrapAngleToHalfTurn) and the eye
  // (ComposeMatrixWithConstant is TranslateMatrix); the view matrix is its
  // inverse (InverseMatrix4x4 is MatrixInverse).
  const uint32_t m = frame.Allocate(64), r = frame.Allocate(64), angle = frame.Allocate(4);
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t col = 0; col < 4; ++col) Store<float>(m + 16 * row + 4 * col, row == col ? 1.0f : 0.0f);
  }
  using AxisRotation = uint32_t (*)(uint32_t, float);
  constexpr AxisRotation kAxes[3] = {&BuildRotationX, &BuildRotationY, &BuildRotationZ};
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(angle, v->angles[i]);
    WrapAngleToHalfTurn(angle);
    kAxes[i](r, Load<float>(angle));
    MultiplyMatrix4x4(m, m, r);
  }
  TranslateMatrix(m, m, v->eye[0], v->eye[1], v->eye[2]);
  MatrixInverse(m, m);
  SetViewMatrixAndApply(view, m);
}

void WriteViewAnimationImageData() {
  // Angles of the clip's 16-bit unit (a turn each 65,536) and its horizontal
  // field of view into the view's vertical one (9/16).
  Store<float>(kViewAnimationAngleUnit, 1.0f / 65536.0f);
  Store<float>(kViewAnimationAspect, 0.5625f);
}

}  // namespace game
