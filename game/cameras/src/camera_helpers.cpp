/*
 * Gives the camera classes their shared operations on guest memory: applying presets and
 * parameters to a view, building and inverting matrices, and evaluating easing and movement
 * curves. Common constants such as one and a half are loaded from guest memory on each use, so the
 * image data has to be in place before these routines run. Matrix work goes through temporary
 * guest stack blocks, and results are copied out at the end.
 */
#include "game/cameras/camera_helpers.h"

#include <cmath>

#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/rotations.h"
#include "game/cameras/tangent.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

float One() { return Load<float>(kImageOne); }
float Half() { return Load<float>(kImageOneHalf); }

// Copies whole words as raw bits, so integers and floats both pass unchanged. The byte count
// should be a multiple of four, since a remainder would still copy a full word.
void CopyWords(uint32_t out, uint32_t source, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; i += 4) Store<uint32_t>(out + i, Load<uint32_t>(source + i));
}

}  // namespace

void ApplyCameraPreset(int32_t index, uint32_t view) {
  const uint32_t preset = kCameraPresets + kCameraPresetSize * uint32_t(index);
  auto v = GuestRef<PlayerView>(view);
  v->presetCleared = 0;
  const float fov = Load<float>(preset);
  v->fieldOfView = fov;
  // A field of view of 60 degrees gives 1 / tan(30 degrees), about 1.732. InitCameraPresetTable
  // must have run by now, because the image data leaves the angle at 0 and the division would have
  // a zero tangent.
  v->perspectiveScale = One() / ComputeTangent(fov * Half());
  Store<uint32_t>(view + offsetof(PlayerView, presetWord4), Load<uint32_t>(preset + 4));
  Store<uint32_t>(view + offsetof(PlayerView, displayWords) + 32, Load<uint32_t>(preset + 36));
  Store<uint32_t>(view + offsetof(PlayerView, displayWords) + 20, Load<uint32_t>(preset + 16));
  Store<uint32_t>(view + offsetof(PlayerView, cameraMode), Load<uint32_t>(preset + 24));
  Store<uint32_t>(view + offsetof(PlayerView, presetWord32), Load<uint32_t>(preset + 32));
}

void CopyViewParameters(uint32_t view, const std::array<int32_t, 8>& words) {
  // The first two words land in swapped order, and +440 is skipped, so that word of the view keeps
  // its value.
  constexpr uint32_t kTo[8] = {420, 416, 424, 428, 432, 436, 444, 448};
  for (uint32_t i = 0; i < 7; ++i) Store<int32_t>(view + kTo[i], words[i]);
  // A zero last word is stored as -2, the value the presets also put in this field.
  Store<int32_t>(view + kTo[7], words[7] == 0 ? -2 : words[7]);
}

void RotationOfWrappedAngles(uint32_t out, float a, float b, float c) {
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(16), m = frame.Allocate(64);
  Store<float>(record, WrapAngleValue(a));
  Store<float>(record + 4, WrapAngleValue(b));
  Store<float>(record + 8, WrapAngleValue(c));
  Store<int32_t>(record + 12, 4);
  BuildRotationFromEulerOrder(m, record);
  // Only the first three rows are copied, so the caller needs 48 bytes and anything after them is
  // untouched.
  CopyWords(out, m, 48);
}

// Clamps x - 0.5 to half a unit either way, then maps it onto a rising half sine. With the image's
// constants, x = 0.25 gives about 0.146, x = 0.5 gives 0.5, and x = 2 gives 1.
float EaseSineStep(float x) {
  const float h = Half();
  float u = x - h;
  if (u > h) u = h;
  const float low = Load<float>(kEaseLowerClamp);
  if (u < low) u = low;
  return h * (One() + SinWrapped(u * Load<float>(kEaseSineScale)));
}

// Evaluates a move that speeds up, cruises and slows down, with speed as a fraction of its peak
// and position as the share of the distance covered. For phases of 10, 20 and 10 frames from 0,
// the total is 30: frame 5 gives speed 0.5 and position 0.042, frame 20 gives 1 and 0.5, and frame
// 35 gives 0.5 and 0.958.
void EvaluateMoveProfile(uint32_t, int32_t t, uint32_t position, uint32_t speed, int32_t start, int32_t accelerate,
                         int32_t cruise, int32_t decelerate) {
  const float h = Half(), one = One(), zero = Load<float>(kCameraZero);
  const float a = float(accelerate), m = float(cruise), d = float(decelerate);
  const float total = std::fmaf(h, float(accelerate + decelerate), m);
  // Phase limits in 64 bits: no sum of frame counts wraps.
  const int64_t end_a = int64_t(start) + accelerate, end_m = end_a + cruise, end_d = end_m + decelerate;
  // The limits are tested in order with t <= limit, so a phase of length zero is never entered and
  // its length never becomes a divisor.
  if (t <= start) {
    Store<float>(speed, zero);
    Store<float>(position, zero);
  } else if (t <= end_a) {
    const float s = float(int64_t(t) - start) / a;
    Store<float>(speed, s);
    Store<float>(position, h * (s * (s / total) * a));
  } else if (t <= end_m) {
    const float e = float(int64_t(t) - end_a);
    Store<float>(speed, one);
    Store<float>(position, ((e / m) * m + h * a) / total);
  } else if (t <= end_d) {
    const float e = float(int64_t(t) - end_m);
    const float s = one - e / d;
    Store<float>(speed, s);
    const float squared_less_one = std::fmaf(s, s, -one);
    // The distance covered while slowing is half of d * (1 - s * s), added to the cruise and half
    // the acceleration length.
    Store<float>(position, std::fmaf(h, std::fmaf(-squared_less_one, d, a), m) / total);
  } else {
    Store<float>(speed, zero);
    Store<float>(position, one);
  }
}

// The fourth column is written as 0, 0, 0, 1 whatever the source holds there, which makes the
// matrix affine for the inversion.
void CopyAffineColumns(uint32_t out, uint32_t source) {
  const float zero = Load<float>(kCameraZero);
  for (uint32_t r = 0; r < 4; ++r) {
    CopyWords(out + 16 * r, source + 16 * r, 12);
    Store<float>(out + 16 * r + 12, r == 3 ? One() : zero);
  }
}

// The inversion happens in a temporary copy, so out may be the same matrix as source.
void InvertMatrixCopy(uint32_t out, uint32_t source) {
  GuestStackFrame frame;
  const uint32_t temp = frame.Allocate(64);
  CopyWords(temp, source, 64);
  InvertMatrix4x4(temp);
  CopyWords(out, temp, 64);
}

void InvertAffineColumns(uint32_t out, uint32_t source) {
  GuestStackFrame frame;
  const uint32_t affine = frame.Allocate(64);
  const uint32_t inverse = frame.Allocate(64);
  CopyAffineColumns(affine, source);
  InvertMatrixCopy(inverse, affine);
  // The fourth word of each output row is left as it was, so callers may keep other data there.
  for (uint32_t r = 0; r < 4; ++r) CopyWords(out + 16 * r, inverse + 16 * r, 12);
}

// Clears three of the seven words that CopyCameraBaseFields fills from the view block; the other
// four stay.
void ClearCameraLinks(uint32_t camera) {
  Store<uint32_t>(camera + 4, 0);
  Store<uint32_t>(camera + 12, 0);
  Store<uint32_t>(camera + 24, 0);
}

void WriteCameraPresetImageData() {
  // Every camera: a view from 0.5 to 2,000, camera mode 1, no display
  // words. The field of view (+0) is derived before main
  // (InitCameraPresetTable).
  for (uint32_t i = 0; i < kCameraPresetCount; ++i) {
    const uint32_t preset = kCameraPresets + kCameraPresetSize * i;
    // This also clears the field of view, so running it after InitCameraPresetTable would wipe the
    // derived angles.
    for (uint32_t w = 0; w < kCameraPresetSize; w += 4) Store<uint32_t>(preset + w, 0);
    Store<float>(preset + 4, 0.5f);
    Store<int32_t>(preset + 16, 0);
    Store<int32_t>(preset + 24, 1);
    Store<float>(preset + 32, 2000.0f);
    Store<int32_t>(preset + 36, -2);
  }
}

void WriteEaseImageData() {
  // From 0 at x = 0 to 1 at x = 1, along half a sine period.
  Store<float>(kEaseLowerClamp, -0.5f);
  Store<float>(kEaseSineScale, 3.14159265f);
}

// Sets up the first eight entries of the list, all at the same starting phase, and leaves later
// entries alone. ActivateSetCamera calls it on each activation, so the sway restarts there.
void ResetAngleKeyTable(uint32_t table) {
  auto t = GuestRef<OscillatorList>(table);
  t->count = 8;
  const float angle = WrapAngleValue(Load<float>(kCameraZero));
  for (uint32_t k = 0; k < 8; ++k) {
    t->entries[k].phase = angle;
    t->entries[k].rate = Load<float>(kAngleKeyRates + 4 * k);
    t->entries[k].amplitude = Load<float>(kAngleKeyAmplitudes + 4 * k);
  }
}

}  // namespace game
