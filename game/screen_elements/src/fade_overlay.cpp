/*
 * Runs a timed fade by changing the alpha of one rectangle, and queues flat or textured rectangles
 * for drawing. InitElementColourState leaves the overlay idle, a start routine sets its length,
 * rate and base colour, StepFadeOverlay advances it one step per call, and DrawElementIfVisible
 * draws it in the sum of its base and ramp colours. The overlay record in guest memory carries the
 * state between these calls: its duration decides whether a step does anything, its visible word
 * whether it is drawn.
 */
#include "game/screen_elements/fade_overlay.h"

#include "game/draw2d/layer_2d.h"
#include "game/draw2d/sprite_draw.h"
#include "game/render_handlers/texture_queries.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/primitive_writers.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

GuestRef<FadeOverlay> FadeAt(uint32_t overlay) { return GuestRef<FadeOverlay>(overlay); }

// The stores both starts share, after their own.
void StartFade(uint32_t overlay, int32_t n, uint32_t rate_factor) {
  // The length is a divisor below, so both callers turn away an n of 0 or less first.
  auto o = FadeAt(overlay);
  o->rampColour = 0;
  const float length = float(n);
  o->duration = length;
  o->rate = Load<float>(rate_factor) * (Load<float>(kElementHighConstant) / length);
}

}  // namespace

void DrawElementRect(uint32_t colour, uint32_t texture, float left, float top, float right, float bottom) {
  const uint32_t renderer = Renderer2d();
  GuestStackFrame frame;
  const uint32_t identity = frame.Allocate(64);
  // Entries 0, 5, 10 and 15 form the diagonal of the 4 by 4 matrix.
  for (uint32_t i = 0; i < 16; ++i) Store<float>(identity + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  QueueDrawVerticesRecord(renderer, identity, k2dQueueLayerCode);
  const uint32_t vertices = frame.Allocate(4 * sizeof(Vertex2d));
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (uint32_t k = 0; k < 4; ++k) {
    auto v = GuestRef<Vertex2d>(vertices + uint32_t(sizeof(Vertex2d)) * k);
    v->x = corners[k][0];
    v->y = corners[k][1];
  }
  // A zero texture has to leave here, because the code below loads the resource through that
  // address.
  if (texture == 0) {
    QueueQuadList(renderer, vertices, colour);
    return;
  }
  const uint32_t resource = Load<uint32_t>(texture);
  const uint16_t h = uint16_t(GetTextureHeight(resource, 0)), w = uint16_t(GetTextureWidth(resource, 0));
  const uint32_t texels = frame.Allocate(4 * sizeof(TexelPair));
  // The texel corners run in the same order as the vertex corners, so the whole texture spans the
  // rectangle.
  const uint16_t pairs[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (uint32_t k = 0; k < 4; ++k) {
    auto t = GuestRef<TexelPair>(texels + uint32_t(sizeof(TexelPair)) * k);
    t->u = pairs[k][0];
    t->v = pairs[k][1];
  }
  QueueQuadsForward(renderer, vertices, texels, colour, texture);
}

void InitElementColourState(uint32_t overlay) {
  auto o = FadeAt(overlay);
  const float low = Load<float>(kElementLowConstant);
  o->visible = 0;
  o->hold = 0;
  o->baseColour = 0xFF000000u;
  o->rampColour = 0xFF000000u;
  // With the duration at the low constant, StepFadeOverlay returns at once until a start sets a
  // longer one.
  o->duration = low;
  o->rate = low;
  o->elapsed = low;
}

void DrawElementIfVisible(uint32_t overlay) {
  auto o = FadeAt(overlay);
  if (o->visible == 0) return;
  const float low = Load<float>(kElementLowConstant);
  DrawElementRect(o->baseColour + o->rampColour, 0, low, low, Load<float>(kOverlayRight), Load<float>(kOverlayBottom));
}

void SpriteGroupDrawStub(uint32_t element) { CallGuest(kDrawHudSpriteGroupsAddress, element); }

void EmptyElementRoutineA() {}
void EmptyElementRoutineB() {}
void EmptyElementRoutineC() {}

void StartFadeOverlay(uint32_t overlay, int32_t n) {
  // A length of 0 or less would make the rate infinite or undefined.
  if (n <= 0) return;
  auto o = FadeAt(overlay);
  o->elapsed = Load<float>(kElementLowConstant);
  o->baseColour = 0xFF000000u;
  o->visible = 1;
  o->hold = 0;
  StartFade(overlay, n, kFadeStartRate);
}

void StartHeldFadeOverlay(uint32_t overlay, int32_t n) {
  if (n <= 0) return;
  auto o = FadeAt(overlay);
  o->elapsed = Load<float>(kElementLowConstant);
  // Hold makes the final step leave the colours and the visible word alone, so the overlay stays
  // on screen once the ramp is done.
  o->hold = 1;
  o->visible = 1;
  o->baseColour = 0;
  StartFade(overlay, n, kFadeHeldRate);
}

int32_t StepFadeOverlay(uint32_t overlay) {
  auto o = FadeAt(overlay);
  const float low = Load<float>(kElementLowConstant);
  const float duration = o->duration;
  if (!(duration > low)) return 1;
  const float elapsed = o->elapsed;
  if (elapsed < duration) {
    const float now = Load<float>(kFadeStepConstant) + elapsed;
    o->elapsed = now;
    int32_t level = TruncateToWord(now * float(o->rate));
    if (level > 255) level = 255;
    // Only the low byte of the level becomes alpha. A level of -64 gives 0xC0, and adding that to
    // a base alpha of 0xFF wraps to 0xBF, which is 255 - 64; a positive level on a base of 0 is
    // the alpha itself.
    o->rampColour = (uint32_t(level) & 0xFF) << 24;
    return 1;
  }
  // Reached on the call after elapsed has caught up with the duration, so the last ramp level can
  // still be drawn. Resetting the duration stops later calls at the first test.
  o->duration = low;
  if (o->hold == 0) {
    o->visible = 0;
    o->baseColour = 0xFF000000u;
    o->rampColour = 0;
  }
  return 1;
}

}  // namespace game
