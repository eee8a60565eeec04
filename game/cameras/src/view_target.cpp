// The view target's construction and destruction and its small setters.

#include "camera_internal.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/math/math_data.h"
#include "game/view_render/view_projection.h"
#include "game/animation/anim_clip.h"
#include "game/support/stack_frame.h"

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


void UpdateCameraFromTrack(uint32_t camera, float time) {
  constexpr uint32_t kTrackCursor = 276;
  auto cursor = GuestRef<AnimClipView>(camera + kTrackCursor);
  if (cursor->header == 0) return;
  cursor->time = time;
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(AnimKey));
  auto k = GuestRef<AnimKey>(key);
  auto t = GuestRef<PlayerView>(camera);
  SampleAnimTrack(key, camera + kTrackCursor, 0);
  for (uint32_t i = 0; i < 3; ++i) t->eye[i] = float(k->translation[i]);
  SampleAnimTrack(key, camera + kTrackCursor, 1);
  const float unit = Load<float>(kAnglePeriod) * (1.0f / 65536.0f);
  for (uint32_t i = 0; i < 3; ++i) t->angles[i] = float(int16_t(uint16_t(k->angle[i]))) * unit;
}

}  // namespace game
