#include "console/heap.h"
#include "game/cameras/player_view.h"
#include "game/cameras/rotations.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_queue/packet_writers.h"

namespace game {

namespace {

constexpr uint32_t kMatrixOffset = offsetof(PlayerView, viewMatrix);
constexpr uint32_t kGameObjectRendererOffset = 24;

uint32_t Renderer() {
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  return game_object == 0 ? 0 : Load<uint32_t>(game_object + kGameObjectRendererOffset);
}

// Layers 1 to 4: the lower bound signed, the upper unsigned.
bool IsSplitLayer(int32_t layer) {
  return layer >= kViewLayerFirstSplit && uint32_t(layer) <= kViewLayerLastSplit;
}

}  // namespace

void ApplyCameraToView(uint32_t target) {
  const uint32_t renderer = Renderer();
  auto t = GuestRef<PlayerView>(target);
  const int32_t layer = t->layer;
  SetViewCameraA(renderer, uint32_t(layer), t->fieldOfView, t->nearDistance, t->farDistance);
  SetViewCameraB(renderer, uint32_t(layer), target + kMatrixOffset);
  if (IsSplitLayer(layer)) SetViewCameraC(renderer, uint32_t(layer), target + kMatrixOffset);
}

void SetViewMatrixAndApply(uint32_t target, uint32_t matrix) {
  for (uint32_t i = 0; i < 64; i += 4) Store<uint32_t>(target + kMatrixOffset + i, Load<uint32_t>(matrix + i));
  ApplyCameraToView(target);
}

void RefreshViewTarget(uint32_t target, float a, float b, float c) {
  BuildViewFromAngles(target + kMatrixOffset, target + offsetof(PlayerView, eye), a, b, c);
  ApplyCameraToView(target);
}

void RefreshSplitViewMatrix(uint32_t target, float a, float b, float c) {
  BuildViewFromAngles(target + kMatrixOffset, target + offsetof(PlayerView, eye), a, b, c);
  const int32_t layer = GuestRef<PlayerView>(target)->layer;
  // The second view of a player shares the layer of the first: it takes the
  // layer's first matrix, the one the render view turns round for the
  // layer's inset target, and leaves the layer's own view (the second
  // matrix, which the first view has just sent) to the first view.
  if (IsSplitLayer(layer)) SetViewCameraB(Renderer(), uint32_t(layer), target + kMatrixOffset);
}

void SetViewAngles(uint32_t target, float a, float b, float c, int32_t order) {
  const float wc = WrapAngleValue(c);
  const float wb = WrapAngleValue(b);
  const float wa = WrapAngleValue(a);
  auto t = GuestRef<PlayerView>(target);
  t->startAngles.angle[0] = wa;
  t->startAngles.angle[1] = wb;
  t->startAngles.angle[2] = wc;
  t->startAngles.order = order;
}

uint32_t DeleteViewTarget(uint32_t target, uint32_t flags) {
  Store<uint32_t>(target, kViewTargetClassTable);
  if ((flags & 1) != 0) console::OperatorDelete(target);
  return target;
}

}  // namespace game
