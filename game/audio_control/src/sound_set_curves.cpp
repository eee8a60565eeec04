/*
 * Turns integer control points into smooth float lookup curves for the sound definitions of a
 * bank. EvaluateEngineCurve copies the points to a fixed scratch area and SplineSample reads only
 * that area, so each evaluation replaces the points of the one before. BuildSoundBankEntry samples
 * the pitch and volume curves into heap blocks held by the table, and FreeSoundSetCurves finds
 * them again through the list address stored there.
 */
#include "game/audio_control/sound_set_curves.h"

#include <cmath>

#include "console/heap.h"

namespace game {

namespace {

// The interpolation kernel: 31 taps, w[30 - j] = w[j], eight per control
// point step, the centre tap w[15]. Our taps are the cubic B-spline at
// (j - 15) / 8: each phase's taps sum to 1, so a run of equal points reads
// back unchanged and the first and last points are reached exactly.
constexpr float CubicBSpline(double t) {
  const double a = t < 0 ? -t : t;
  if (a < 1.0) return float((4.0 - 6.0 * a * a + 3.0 * a * a * a) / 6.0);
  if (a < 2.0) return float((2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0);
  return 0.0f;
}
constexpr float KernelTap(int32_t j) { return CubicBSpline(double(j - 15) / 8.0); }

constexpr int32_t kSplineFirst = -8;  // the first control point
constexpr int32_t kSplineLast = 80;   // the last control point
constexpr int32_t kSplineLastSlot = 72;

// The scratch area holds all x values first, then all y values.
float ScratchX(int32_t i) { return Load<float>(kControlPointScratch + 4 * uint32_t(i)); }
float ScratchY(int32_t i) { return Load<float>(kControlPointScratch + 4 * uint32_t(kControlPoints + i)); }

struct SplinePoint {
  float x, y;
};
SplinePoint SplineSample(int32_t position) {
  float a = 0.0f, b = 0.0f;
  // Position 12 gives q = 1 and j = 27, so points 0 to 3 get taps 27, 19, 11 and 3, about 0.021,
  // 0.479, 0.479 and 0.021. At position -8 the indices -2, -1 and 0 all clamp to point 0, which
  // yields that point itself.
  const int32_t q = position / 8;
  int32_t j = position - 8 * (q - 1) + 15;
  int32_t i = q - 1;
  for (; j >= 0; j -= 8, ++i) {
    const int32_t t = i < 0 ? 0 : i > kControlPoints - 1 ? kControlPoints - 1 : i;
    // The fused form rounds once; a separate multiply and add could change the last bit of the
    // curve.
    a = std::fma(KernelTap(j), ScratchX(t), a);
    b = std::fma(KernelTap(j), ScratchY(t), b);
  }
  return {a, b};
}

// The sample of slot i of the search: parameter i, the first and last
// slots the end points.
SplinePoint SearchSlot(int32_t i) { return SplineSample(i == 0 ? kSplineFirst : i == kSplineLastSlot ? kSplineLast : i); }

int32_t SoundSetCount(uint32_t list) {
  if (list == 0) return 0;
  const int32_t count = Load<int32_t>(list);
  return count < 0 ? 0 : count > kSoundSetDefinitions ? kSoundSetDefinitions : count;
}

}  // namespace

void InterpolateControlPoints(int32_t position, uint32_t out_a, uint32_t out_b) {
  const SplinePoint s = SplineSample(position);
  Store<float>(out_a, s.x);
  Store<float>(out_b, s.y);
}

float EvaluateEngineCurve(uint32_t, int32_t x, uint32_t xs, uint32_t ys) {
  for (int32_t k = 0; k < kControlPoints; ++k) {
    Store<float>(kControlPointScratch + 4 * uint32_t(k), float(Load<int32_t>(xs + 4 * uint32_t(k))));
    Store<float>(kControlPointScratch + 4 * uint32_t(kControlPoints + k), float(Load<int32_t>(ys + 4 * uint32_t(k))));
  }
  const float fx = float(x);
  // Slot 0 samples position -8, because position 0 would already mix in a sixth of the second
  // point.
  const SplinePoint first = SearchSlot(0);
  if (first.x >= fx) return first.y;
  const SplinePoint last = SearchSlot(kSplineLastSlot);
  if (last.x <= fx) return last.y;
  // The probes keep a slot below fx on the left and one not below it on the right. With fx between
  // slots 42 and 43, probes 32, 48 and 40 give e = 5, then 44, 42 and 43 give index = 3, so a =
  // 42.
  const auto below = [&](int32_t i) { return SearchSlot(i).x < fx; };
  int32_t e;
  if (below(32)) {
    if (below(48)) {
      e = below(56) ? (below(64) ? 8 : 7) : 6;
    } else {
      e = below(40) ? 5 : 4;
    }
  } else if (below(16)) {
    e = below(24) ? 3 : 2;
  } else {
    e = below(8) ? 1 : 0;
  }
  const int32_t f = 8 * e;
  int32_t index;
  if (below(f + 4)) {
    index = below(f + 6) ? (below(f + 7) ? 8 : 7) : (below(f + 5) ? 6 : 5);
  } else {
    index = below(f + 2) ? (below(f + 3) ? 4 : 3) : (below(f + 1) ? 2 : 1);
  }
  const int32_t a = f + index - 1;
  const SplinePoint sa = SearchSlot(a);
  const SplinePoint sb = SearchSlot(a + 1);
  // Here sa.x < fx <= sb.x, even for unsorted points, so the divisor is above zero.
  return sa.y + (fx - sa.x) * (sb.y - sa.y) / (sb.x - sa.x);
}

void BuildSoundBankEntry(uint32_t table, int32_t is_course, uint32_t list) {
  GuestRef<SoundSetTable> t(table);
  t->list = list;
  const int32_t count = SoundSetCount(list);
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t def = SoundDefAddress(list, k);
    // A failed allocation skips the sampling of that curve and leaves 0 in the entry.
    const uint32_t pitch = console::OperatorNewForInput(4 * kSoundCurvePoints);
    const uint32_t volume = console::OperatorNewForInput(4 * kSoundCurvePoints);
    for (int32_t j = 0; j < kSoundCurvePoints; ++j) {
      const int32_t x = 10 * j;
      if (volume != 0) {
        const float v = EvaluateEngineCurve(0, x, def + uint32_t(offsetof(SoundDef, volumePointsIn)),
                                            def + uint32_t(offsetof(SoundDef, volumePointsOut)));
        Store<float>(volume + 4 * uint32_t(j), v * kVolumeCurveScale);
      }
      if (pitch != 0) {
        const float p = EvaluateEngineCurve(0, x, def + uint32_t(offsetof(SoundDef, pitchPointsIn)),
                                            def + uint32_t(offsetof(SoundDef, pitchPointsOut)));
        Store<float>(pitch + 4 * uint32_t(j), p + kPitchCurveOffset);
      }
    }
    t->entries[k].pitchCurve = pitch;
    t->entries[k].volumeCurve = volume;
    // This default has to precede the forced cues below, which it would otherwise erase.
    GuestRef<SoundDef>(def)->cueIndex = 0;
  }
  if (is_course == 0) return;
  // The course bank's first records play fixed cues of the race bank.
  for (int32_t k = 0; k < kCourseBankForced && k < count; ++k) {
    GuestRef<SoundDef> def(SoundDefAddress(list, k));
    def->soundId = kCourseBankSound;
    def->cueIndex = kCourseBankCues[k];
  }
}

// The count is read from the list again, so the list must still be in memory with its count
// unchanged. Zeroing the addresses makes a second call free nothing.
void FreeSoundSetCurves(uint32_t table) {
  GuestRef<SoundSetTable> t(table);
  const int32_t count = SoundSetCount(t->list);
  for (int32_t k = 0; k < count; ++k) {
    if (t->entries[k].pitchCurve != 0) console::OperatorDelete(t->entries[k].pitchCurve);
    if (t->entries[k].volumeCurve != 0) console::OperatorDelete(t->entries[k].volumeCurve);
    t->entries[k].pitchCurve = 0;
    t->entries[k].volumeCurve = 0;
  }
}

int32_t SetSourceMute(uint32_t source, int32_t muted) {
  GuestRef<CarSoundSource> s(source);
  // Unmuting from state 1 passes through 2: the calls 1, 0, 0 leave 1, 2, 0.
  const int32_t value = muted == 0 && s->muteState == 1 ? 2 : muted;
  s->muteState = value;
  return value;
}

void ClearRaceCueArrays(uint32_t base) {
  // Three arrays of 75 four-byte words lie 300 bytes apart, with one more word at 900.
  for (uint32_t i = 0; i < 75; ++i) {
    Store<int32_t>(base + 4 * i, 0);
    Store<int32_t>(base + 300 + 4 * i, 0);
    Store<float>(base + 600 + 4 * i, 0.0f);
  }
  Store<int32_t>(base + 900, 0);
}

}  // namespace game
