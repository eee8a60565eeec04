#include "game/effect_modules/effect_constants.h"

#include "game/support/guest.h"

namespace game {

void WriteEffectConstantsImageData() {
  constexpr float kPi = 3.14159265f;
  // Frames are 1/60 s, lengths metres: pieces of 10 cm thrown from a car
  // come down (gravity 9.8 m/s^2) and lie flat on the road; gusts of about
  // 1 m/s every one to two seconds.
  Store<float>(kModule7AngleRange, 2.0f * kPi);
  Store<float>(kModule7FirstSpinScale, 0.2f);
  Store<float>(kModule7SecondSpinScale, 0.15f);
  Store<float>(kModule7SwirlSpeedFactor, 1.0f);
  const float gust[4] = {0.02f, 0.01f, 0.02f, 0.0f};
  for (uint32_t i = 0; i < 4; ++i) Store<float>(kModule7GustVector + 4 * i, gust[i]);
  Store<float>(kModule7GroundFriction, 0.5f);
  Store<float>(kModule7RestingAngle, 0.5f * kPi);
  Store<float>(kModule7GravityStep, 9.8f / 3600.0f);
  Store<float>(kModule7FlutterBase, 0.95f);
  Store<float>(kModule7FlutterDepth, 0.05f);
  Store<float>(kModule7DragFactor, 0.98f);
  Store<float>(kModule7AnglePeriod, 2.0f * kPi);
  Store<float>(kModule7AnglePeriodReciprocal, 1.0f / (2.0f * kPi));
  Store<float>(kModule7SwirlPushFactor, 0.01f);
  Store<float>(kModule7SwirlDecay, 0.985f);
  Store<float>(kModule7QuadX0, -0.05f);
  Store<float>(kModule7QuadX1, 0.05f);
  Store<float>(kModule7QuadHeight, 0.1f);
  Store<float>(kModule7CellStepA, 0.25f);
  Store<float>(kModule7CellStepB, 0.25f);
  Store<float>(kEffectDrawZ, 0.0f);
  // Near: within 150 m of a viewed car along the course, or more than
  // 100 km away (never, on the courses we build).
  Store<float>(kModule2NearDistance, 150.0f);
  Store<float>(kModule2FarDistance, 100000.0f);
}

}  // namespace game
