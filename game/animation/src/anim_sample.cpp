// Track sampling: clip time to two key indices and a fraction, then a linear
// blend of the two decoded keys (angles along the nearer equivalent triple).
// Every step rounds to single precision as the game does.
#include <cmath>
#include <cstdint>
#include <limits>

#include "anim_internal.h"
#include "game/animation/anim_clip.h"

namespace game {

using namespace anim_detail;

namespace {

// Float to integer, truncating, as the console converts: NaN and values below
// the range give INT32_MIN, values above it INT32_MAX.
int32_t Trunc(float x) {
  // The negated test also catches NaN, which compares false with everything. INT32_MAX has no
  // exact float, so the upper test uses 2^31; the largest float below it, 2147483520, still
  // converts.
  if (!(x > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return int32_t(x);
}
// 32-bit wrapping arithmetic of key indices and frames.
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

struct KeyChoice {
  int32_t a;
  int32_t b;
  float fraction;
};

// Finds the keys around the view's time in a clip cut into segments by the key-time table. Returns
// false with `out` unset when there is no clip, no table or fewer than two entries; Sample then
// falls back to evenly spaced keys. The last entry is not read as a boundary.
bool LocateKeys(const AnimClipView& view, KeyChoice& out) {
  if (view.block_size == 0) return false;
  const uint32_t offset = ClipSections(view).key_time_table_offset;
  if (offset == 0) return false;
  const KeyTimeTable& table = *GuestRef<KeyTimeTable>(view.header + offset);
  const int32_t entries = table.entry_count;  // at most 33, checked when prepared
  if (entries < 2) return false;

  const float t = view.time;
  const int32_t ti = Trunc(t);
  // The frame just before a boundary is not blended across it.
  bool before_boundary = false;
  for (int32_t i = 0; i < entries - 1; ++i) {
    const int32_t boundary = table.boundary_frames[i];
    // With a boundary at 10, frame 9 sets the flag and the next line ends the loop. The search
    // relies on ascending boundaries.
    if (ti == boundary - 1) before_boundary = true;
    if (ti < boundary) break;
  }

  const int32_t spacing = int32_t(KeySpacing(ClipHeader(view)));
  if (spacing < 2) {
    out = before_boundary ? KeyChoice{ti, ti, AnimBaseValue} : KeyChoice{ti, WrapAdd(ti, 1), t - float(ti)};
    return true;
  }

  // Keys of the segments before the one holding t.
  int32_t keys = 0;
  int32_t segment_start = 0;
  // With spacing 4, a first boundary of 10 and extra_keys[0] = 2, t = 12 passes the boundary: keys
  // becomes 2 + 10 / 4 = 4 and segment_start 10, so local is 0.5 and the pair is keys 4 and 5.
  for (int32_t j = 0; j < entries - 1 && ti >= table.boundary_frames[j]; ++j) {
    const int32_t boundary = table.boundary_frames[j];
    keys += table.extra_keys[j] + (boundary - segment_start) / spacing;
    segment_start = boundary;
  }
  const float local = (t - float(segment_start)) / float(spacing);
  const float global = float(keys) + local;
  int32_t a = Trunc(global);
  if (before_boundary) {
    // A last frame off the grid has its own key after the grid keys: frame 9 of a segment starting
    // at 0 with spacing 4 gives 2.25, so a moves from 2 to 3.
    if (WrapSub(ti, segment_start) % spacing != 0) a = WrapAdd(a, 1);
    out = {a, a, AnimBaseValue};
  } else {
    out = {a, WrapAdd(a, 1), local - float(Trunc(local))};
  }
  return true;
}

void DecodeAt(AnimKey& out, AnimClipView& view, int32_t key_index, uint32_t track) {
  // DecodeKey takes the index from the view, so sampling changes key_index; after a blend it holds
  // the second key.
  view.key_index = uint32_t(key_index);
  DecodeKey(out, view, track);
}

void ChooseNearest(AnglePairRecord& pair) {
  // Half a turn is 0x8000, and (x + half, half - y, z + half) is the same rotation as (x, y, z).
  // For a = (0, 0, 0) and b = (0x8000, 0x8000, 0x8000) the alternative is (0, 0, 0), and its
  // distance of 0 wins. A tie also goes to the alternative.
  const uint16_t alternative[3] = {uint16_t(pair.b[0] + 0x8000), uint16_t(0x8000 - pair.b[1]),
                                   uint16_t(pair.b[2] + 0x8000)};
  int16_t direct_delta[3];
  int16_t alternative_delta[3];
  for (int i = 0; i < 3; ++i) {
    // The 16-bit wrap gives the short way round: from 0xFFF0 to 0x0010 is +32.
    direct_delta[i] = int16_t(uint16_t(pair.b[i] - pair.a[i]));
    alternative_delta[i] = int16_t(uint16_t(alternative[i] - pair.a[i]));
  }
  auto squared_length = [](const int16_t d[3]) {
    float length = float(d[0]) * float(d[0]);
    length = std::fmaf(float(d[1]), float(d[1]), length);
    return std::fmaf(float(d[2]), float(d[2]), length);
  };
  const float direct = squared_length(direct_delta);
  const float other = squared_length(alternative_delta);
  const bool take_alternative = other <= direct;
  for (int i = 0; i < 3; ++i) {
    if (take_alternative) pair.b[i] = alternative[i];
    pair.delta[i] = take_alternative ? alternative_delta[i] : direct_delta[i];
  }
  pair.distance = take_alternative ? other : direct;
}

// `out` may be the same record as `a`, as Sample passes it: each float is read before it is
// overwritten, and the angles are copied to `pair` before one is written.
void BlendKeys(AnimKey& out, const AnimKey& a, const AnimKey& b, float f) {
  auto lerp = [f](float from, float to) { return std::fmaf(to - from, f, from); };
  for (int i = 0; i < 3; ++i) {
    out.translation[i] = lerp(a.translation[i], b.translation[i]);
    out.scale[i] = lerp(a.scale[i], b.scale[i]);
  }
  AnglePairRecord pair;
  for (int i = 0; i < 3; ++i) {
    pair.a[i] = a.angle[i];
    pair.b[i] = b.angle[i];
  }
  ChooseNearest(pair);
  for (int i = 0; i < 3; ++i) {
    // The cast wraps past a full turn: 65520 + 32 x 0.75 = 65544 becomes 8.
    out.angle[i] = uint16_t(Trunc(std::fmaf(float(pair.delta[i]), f, float(pair.a[i]))));
  }
}

void Sample(AnimKey& out, AnimClipView& view, uint32_t track) {
  AnimKey working;
  KeyChoice keys;
  if (LocateKeys(view, keys)) {
    DecodeAt(out, view, keys.a, track);
    DecodeAt(working, view, keys.b, track);
    BlendKeys(out, out, working, keys.fraction);
    return;
  }
  if (view.block_size == 0) return DecodeKey(out, view, track);  // no clip: the defaults

  const AnimClipHeader& header = ClipHeader(view);
  const float t = view.time;
  const int32_t spacing = int32_t(KeySpacing(header));
  if (spacing < 2) {
    // One key per frame.
    keys.a = Trunc(t);
    keys.b = WrapAdd(keys.a, 1);
    keys.fraction = t - float(keys.a);
  } else {
    // A key every `spacing` frames, and one more for a last frame off the grid.
    const int32_t frames = header.frame_count;
    const int32_t last = frames - 1;
    const float p = t / float(spacing);
    keys.a = Trunc(p);
    keys.b = WrapAdd(keys.a, 1);
    // With 10 frames and spacing 4 the keys stand at frames 0, 4, 8 and 9. For t = 9, p is 2.25
    // and b is 3, and that key is used unblended.
    if (t == float(last) && last % spacing != 0) return DecodeAt(out, view, keys.b, track);
    if (keys.b > frames / spacing) {
      keys.fraction = float(Trunc(t) % spacing) / float(frames % spacing);
    } else {
      keys.fraction = p - float(keys.a);
    }
  }

  // A fraction at either end needs one key only, so a time on the clip's last key does not depend
  // on a successor.
  if (keys.fraction == AnimBaseValue) return DecodeAt(out, view, keys.a, track);
  if (keys.fraction == AnimUnitValue) return DecodeAt(out, view, keys.b, track);
  DecodeAt(out, view, keys.a, track);
  DecodeAt(working, view, keys.b, track);
  BlendKeys(out, out, working, keys.fraction);
}

}  // namespace

void SampleAnimTrack(uint32_t out, uint32_t view, uint32_t track) {
  Sample(*GuestRef<AnimKey>(out), *GuestRef<AnimClipView>(view), track);
}

uint32_t LocateKeysInTimeTable(uint32_t view, uint32_t key_a, uint32_t key_b, uint32_t fraction) {
  KeyChoice keys;
  // On failure the three outputs keep their old contents, so the caller has to test the result
  // first.
  if (!LocateKeys(*GuestRef<AnimClipView>(view), keys)) return 0;
  Store<int32_t>(key_a, keys.a);
  Store<int32_t>(key_b, keys.b);
  Store<float>(fraction, keys.fraction);
  return 1;
}

void BlendAnimKeys(uint32_t out, uint32_t key_a, uint32_t key_b, float fraction) {
  BlendKeys(*GuestRef<AnimKey>(out), *GuestRef<AnimKey>(key_a), *GuestRef<AnimKey>(key_b), fraction);
}

void ChooseNearestAngleTriple(uint32_t pair) { ChooseNearest(*GuestRef<AnglePairRecord>(pair)); }

}  // namespace game
