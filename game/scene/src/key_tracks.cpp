// Scene key tracks: building them from the key tables, and evaluating them
// at the view's course position every view pass.
#include <cmath>
#include <cstring>
#include <limits>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/audio_control/record_chain.h"
#include "game/cameras/view_frustum.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_matrices.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "scene_internal.h"

namespace game {

using namespace scene_detail;

namespace {

float Constant(uint32_t address) { return Load<float>(address); }

auto Set(uint32_t set) { return GuestRef<KeyTrackSet>(set); }

// A record-table reader on the caller's frame, bound to the table.
uint32_t OpenReader(GuestStackFrame& frame, uint32_t table) {
  const uint32_t reader = frame.Allocate(sizeof(RecordBlock));
  Store<uint32_t>(reader, kRecordBlockClassTable);
  ResetRecordBlock(reader);
  AttachRecordBlock(reader, table);
  return reader;
}

// The reader's records and those of the blocks chained after it.
int32_t RecordCount(uint32_t reader) {
  auto r = GuestRef<RecordBlock>(reader);
  return int32_t(r->recordCount + (r->next != 0 ? CountChainRecords(r->next) : 0));
}

float RecordPosition(uint32_t reader, int32_t i) { return Load<float>(GetRecordInChain(reader, i) + 4); }

// Bytes of `count` elements of `size`, or a size the allocator refuses.
uint32_t ArrayBytes(int32_t count, uint32_t size) {
  const uint64_t bytes = uint64_t(uint32_t(count)) * size;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

// Turns a position into the one measured from the other end of the loop. With a loop of 1000 and a
// unit of 1, position 100 becomes 899 and 0 becomes 999, so whole positions 0 to 999 map onto the
// same range.
float Mirror(float position, int32_t loopLength) {
  const float mirrored = float(loopLength) - position;
  return mirrored - Constant(kSceneUnit);
}

}  // namespace

void ConstructKeyTrackSet(uint32_t set) {
  auto s = Set(set);
  s->classTable = kKeyTrackSetClassTable;
  s->header = 0;
  s->keys = 0;
  s->events = 0;
}

// Frees only the two arrays, which the set allocated itself; the header address is just forgotten.
// Clearing the pointers makes a second call free nothing.
void ReleaseKeyTrackArrays(uint32_t set) {
  auto s = Set(set);
  s->header = 0;
  if (s->keys != 0) console::OperatorDelete(s->keys);
  if (s->events != 0) console::OperatorDelete(s->events);
  s->keys = 0;
  s->events = 0;
}

uint32_t DeleteKeyTrackSet(uint32_t set, uint32_t flags) {
  Set(set)->classTable = kKeyTrackSetClassTable;
  ReleaseKeyTrackArrays(set);
  if (flags & 1) console::OperatorDelete(set);
  return set;
}

// Reads one key table as two runs split by a separator record, that is, one whose position is
// below the threshold: keys first, then events up to the next separator or the end of the table.
// Both runs are counted first so that each array is allocated once at its exact size. The array
// pointers are overwritten here without being freed, so a set that already holds arrays must go
// through ReleaseKeyTrackArrays first.
void BuildKeyTracks(uint32_t set, uint32_t keyHeaderTable, uint32_t keyTable, int32_t reverseKeys, int32_t loopLength) {
  GuestStackFrame frame;
  const uint32_t h = OpenReader(frame, keyHeaderTable);
  const uint32_t k = OpenReader(frame, keyTable);
  auto s = Set(set);
  s->header = GetRecordInChain(h, 0);
  s->keyCount = 0;
  s->eventCount = 0;
  // The copy below takes kSceneKeyBytes from each key record, so shorter records would be read
  // past their end. Both counts are already 0 here, which makes UpdateResourceNode skip the
  // evaluation.
  if (GuestRef<RecordBlock>(k)->recordStride < kSceneKeyBytes) {
    if (auto* log = CoreLogger()) {
      log->error("[scene] key table {:08X}: records of {} bytes hold no keys; no key tracks built", keyTable,
                 uint32_t(GuestRef<RecordBlock>(k)->recordStride));
    }
    return;
  }
  const float threshold = Constant(kKeyPositionThreshold);
  int32_t i = 0;
  for (; i < RecordCount(k) && !(RecordPosition(k, i) < threshold); ++i) s->keyCount = s->keyCount + 1;
  // The extra ++i steps over the separator. With keys in records 0 to 2 and the separator in
  // record 3, the events start at record 4.
  for (++i; i < RecordCount(k) && !(RecordPosition(k, i) < threshold); ++i) s->eventCount = s->eventCount + 1;

  const int32_t keys = s->keyCount, events = s->eventCount;
  s->keys = keys > 0 ? console::OperatorNew(ArrayBytes(keys, kSceneKeyBytes)) : 0;
  s->events = events > 0 ? console::OperatorNew(ArrayBytes(events, sizeof(KeyEvent))) : 0;
  for (int32_t n = 0; n < keys; ++n) {
    const uint32_t record = GetRecordInChain(k, n);
    // Mirroring reverses the order of the positions, so the array is filled from its end to keep
    // them ascending: of three keys, record 0 goes to index 2. FindBracket relies on that order.
    const uint32_t key = s->keys + kSceneKeyBytes * uint32_t(reverseKeys != 0 ? keys - 1 - n : n);
    std::memmove(GuestToHost(key), GuestToHost(record), kSceneKeyBytes);
    if (reverseKeys != 0) GuestRef<SceneKey>(key)->position = Mirror(Load<float>(record + 4), loopLength);
  }
  for (int32_t j = 0; j < events; ++j) {
    // Event j lies behind all the keys and the one separator, hence keys + 1 + j.
    const uint32_t record = GetRecordInChain(k, keys + 1 + j);
    auto event = GuestRef<KeyEvent>(s->events + 8 * uint32_t(reverseKeys != 0 ? events - 1 - j : j));
    const float p = Load<float>(record + 4);
    event->position = reverseKeys != 0 ? Mirror(p, loopLength) : p;
    event->word = Load<uint32_t>(record + 8);
  }
}

// --- Evaluation ---------------------------------------------------------------

namespace {

// The two keys around a position and the fraction u of the way from cur to next.
struct Bracket {
  uint32_t cur;
  uint32_t next;
  float u;
};

float KeyPosition(uint32_t key) { return GuestRef<SceneKey>(key)->position; }

// Finds the neighbouring keys of t on a closed loop. The set must hold at least one key, because
// the fallback indexes the last one. A key exactly at t becomes cur with u = 0, and two keys at
// the same position never match as a pair, so a matched pair has a span above 0.
Bracket FindBracket(uint32_t set, float t, float loopLength) {
  auto s = Set(set);
  const int32_t count = s->keyCount;
  const auto key = [&](int32_t i) { return s->keys + kSceneKeyBytes * uint32_t(i); };
  // Last key to first key is the answer when no pair matches, which is the case for t before the
  // first key or at or after the last one.
  Bracket b{key(count - 1), key(0), 0.0f};
  for (int32_t i = 1; i <= count; ++i) {
    const uint32_t cur = key(i - 1), next = key(i % count);
    if (double(KeyPosition(cur)) <= double(t) && double(KeyPosition(next)) > double(t)) {
      b.cur = cur;
      b.next = next;
      break;
    }
  }
  const float cur = KeyPosition(b.cur), next = KeyPosition(b.next);
  float span, elapsed;
  // The bracket crosses the start of the loop, so loopLength is added to whatever lies past it.
  // With a loop of 1000, cur at 900 and next at 100, the span is 200; t = 950 gives 50 / 200 =
  // 0.25, and t = 50 gives 150 / 200 = 0.75.
  if (cur > next) {
    span = (next + loopLength) - cur;
    elapsed = cur > t ? (t + loopLength) - cur : t - cur;
  } else {
    span = next - cur;
    elapsed = t - cur;
  }
  b.u = elapsed / span;
  return b;
}

// Converts toward zero. The range tests come first because converting a NaN or an out-of-range
// float to an integer is undefined in C++.
template <typename Int> Int Truncate(float v) {
  if (std::isnan(v)) return std::numeric_limits<Int>::min();
  if (v >= float(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (v <= float(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return Int(v);
}

void LerpFloat(uint32_t out, uint32_t a, uint32_t b, uint32_t offset, float u) {
  const float x = Load<float>(a + offset), y = Load<float>(b + offset);
  Store<float>(out + offset, std::fmaf(y - x, u, x));
}
// Blends as signed values and drops the fraction toward zero: 10 to 20 at u = 0.25 gives 12, and
// -10 to -15 gives -11.
void LerpInt16(uint32_t out, uint32_t a, uint32_t b, uint32_t offset, float u) {
  const int32_t x = Load<int16_t>(a + offset), y = Load<int16_t>(b + offset);
  Store<uint16_t>(out + offset, uint16_t(Truncate<int32_t>(std::fmaf(float(y - x), u, float(x)))));
}
void LerpByte(uint32_t out, uint32_t a, uint32_t b, uint32_t offset, float u) {
  const int32_t x = Load<uint8_t>(a + offset), y = Load<uint8_t>(b + offset);
  Store<uint8_t>(out + offset, uint8_t(Truncate<int64_t>(std::fmaf(float(y - x), u, float(x)))));
}

enum FieldKind : uint8_t { kFloat, kInt16, kByte };
struct Field {
  uint8_t offset;
  FieldKind kind;
};
// Byte offsets inside a key. Offsets 4 and 32 are absent because EvaluateNodeTransform sets them
// itself, and 118 and 120 because they are angles that EvaluateNodeAngles blends as a direction.
constexpr Field kFirstPassFields[] = {
    {8, kFloat},  {12, kFloat}, {16, kFloat}, {20, kFloat}, {24, kFloat},  {28, kFloat},  {34, kInt16},
    {36, kByte},  {37, kByte},  {38, kInt16}, {40, kByte},  {41, kByte},   {44, kFloat},  {48, kInt16},
    {50, kByte},  {51, kByte},  {52, kFloat}, {56, kFloat}, {60, kFloat},  {64, kFloat},  {68, kFloat},
    {72, kFloat}, {76, kFloat}, {80, kFloat}, {84, kFloat}, {88, kFloat},  {92, kFloat},  {96, kFloat},
    {100, kFloat}, {104, kFloat}, {108, kFloat}, {112, kByte},
};
constexpr Field kSecondPassFields[] = {
    {114, kInt16}, {116, kByte}, {117, kByte}, {122, kInt16}, {124, kByte}, {125, kByte},
};

void Interpolate(uint32_t out, const Bracket& b, const Field& f) {
  switch (f.kind) {
    case kFloat: LerpFloat(out, b.cur, b.next, f.offset, b.u); break;
    case kInt16: LerpInt16(out, b.cur, b.next, f.offset, b.u); break;
    case kByte: LerpByte(out, b.cur, b.next, f.offset, b.u); break;
  }
}

// The blended key is embedded in the set, so evaluation never changes the key array.
uint32_t CurrentKey(uint32_t set) { return set + uint32_t(offsetof(KeyTrackSet, current)); }

// The sine of any angle: wrapped into one turn, then the sine series.
float Sine(float a) {
  const float pi = float(M_PI);
  // Adding half a turn with the sign of a before truncating rounds to the nearest whole turn,
  // which leaves an angle between -pi and pi for the series. For a = 5, q is 1 and about -1.283
  // remains; for -5, q is -1 and 1.283 remains.
  const float q = std::trunc((a + std::copysign(pi, a)) * Constant(kSceneInverseTwoPi));
  return SinSeries(a - Constant(kSceneTwoPi) * q);
}

}  // namespace

// Writes the blended key for t into the set's current key, then leaves the second group of fields
// to EvaluateNodeAngles. Needs at least one key.
void EvaluateNodeTransform(uint32_t set, float t, float loopLength) {
  Set(set)->evaluationPoint = t;
  const Bracket b = FindBracket(set, t, loopLength);
  const uint32_t out = CurrentKey(set);
  GuestRef<SceneKey>(out)->position = t;
  // Taken whole from the key behind t, so this byte changes in steps at the keys instead of
  // blending.
  Store<uint8_t>(out + 32, Load<uint8_t>(b.cur + 32));
  for (const Field& f : kFirstPassFields) Interpolate(out, b, f);
  // With a single key both ends are the same, the span is 0 and u is no usable fraction, so the
  // key itself replaces the first-pass results.
  if (b.cur == b.next) std::memmove(GuestToHost(out), GuestToHost(b.cur), kSceneKeyBytes);
  EvaluateNodeAngles(set, t, loopLength);
}

// Searches the bracket again instead of receiving it, so it depends only on the set, t and
// loopLength.
void EvaluateNodeAngles(uint32_t set, float t, float loopLength) {
  const Bracket b = FindBracket(set, t, loopLength);
  const uint32_t out = CurrentKey(set);
  for (const Field& f : kSecondPassFields) Interpolate(out, b, f);
  InterpolateAnglePair(out + 118, out + 120, Load<uint16_t>(b.cur + 118), Load<uint16_t>(b.cur + 120),
                       Load<uint16_t>(b.next + 118), Load<uint16_t>(b.next + 120), b.u);
}

// Blends two heading and pitch pairs along the arc between the directions they describe, not by
// the numeric distance between the angle words.
void InterpolateAnglePair(uint32_t heading_out, uint32_t pitch_out, uint16_t heading_a, uint16_t pitch_a,
                          uint16_t heading_b, uint16_t pitch_b, float u) {
  GuestStackFrame frame;
  const uint32_t p = frame.Allocate(16), q = frame.Allocate(16);
  const float to_radians = Constant(kAngleToRadians);
  // Heading 0 and pitch 0 point along +z, and pitch raises y. The arcsine of y and the arctangent
  // of x over z below undo exactly this layout.
  const auto direction = [&](uint32_t out, uint16_t heading, uint16_t pitch) {
    const float h = float(heading) * to_radians, e = float(pitch) * to_radians;
    Store<float>(out, std::sin(h) * std::cos(e));
    Store<float>(out + 4, std::sin(e));
    Store<float>(out + 8, std::cos(h) * std::cos(e));
    Store<float>(out + 12, 0.0f);
  };
  direction(p, heading_a, pitch_a);
  direction(q, heading_b, pitch_b);
  SlerpUnitVectors(p, p, q, u);
  float y = Load<float>(p + 4);
  // Rounding in the blend can push y slightly outside the arcsine's domain, so it is pulled back
  // first.
  if (y < Constant(kArcSineLowerBound)) y = Constant(kArcSineLowerClamp);
  if (y > Constant(kSceneUnit)) y = Constant(kArcSineUpperClamp);
  const float to_angle = Constant(kRadiansToAngle);
  const float pitch = ArcSin(y) * to_angle;
  const float heading = ArcTan2(Load<float>(p), Load<float>(p + 8)) * to_angle;
  // Going through a signed integer lets a negative angle wrap into the 16-bit range: -16384 is
  // stored as 49152.
  Store<uint16_t>(pitch_out, uint16_t(Truncate<int32_t>(pitch)));
  Store<uint16_t>(heading_out, uint16_t(Truncate<int32_t>(heading)));
}

// Spherical blend weighted by sin((1 - u) * theta) / sin(theta) and sin(u * theta) / sin(theta).
// For perpendicular vectors at u = 0.5 both weights are about 0.7071, which keeps the result at
// unit length.
uint32_t SlerpUnitVectors(uint32_t out, uint32_t p, uint32_t q, float u) {
  // Both inputs are read completely before anything is stored, because InterpolateAnglePair passes
  // p as the output too.
  float a[4], b[4];
  for (uint32_t i = 0; i < 4; ++i) {
    a[i] = Load<float>(p + 4 * i);
    b[i] = Load<float>(q + 4 * i);
  }
  const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const float theta = InverseTrigApprox(d);
  const float s = Sine(theta);
  const float unit = Constant(kSceneUnit);
  // When theta's sine is close to 0 the division below would blow up, so the first vector is
  // returned whatever u is.
  if (Constant(kSineBandLow) < s && s < Constant(kSineBandHigh)) {
    for (uint32_t i = 0; i < 3; ++i) Store<float>(out + 4 * i, a[i]);
    Store<float>(out + 12, unit);
    return out;
  }
  const float scale = unit / s;
  const float wp = Sine((unit - u) * theta) * scale;
  const float wq = Sine(u * theta) * scale;
  for (uint32_t i = 0; i < 4; ++i) Store<float>(out + 4 * i, wp * a[i] + wq * b[i]);
  return out;
}

// Evaluates the key tracks at the view's course position, restarts the object layers of the pair
// and then builds the pair's draw lists.
void UpdateResourceNode(uint32_t context, uint32_t pair, uint32_t request, uint32_t view, uint32_t,
                        uint32_t use_alternate, uint32_t flags, float distance_limit) {
  // The pair selects one of the context's LayerPairState records, so a larger number would address
  // memory behind them.
  if (pair >= 4) return;
  auto c = Context(context);
  const float t = float(int32_t(GuestRef<ViewFrustum>(view)->coursePosition));
  const float loopLength = float(int32_t(c->loopLength));
  // Without keys the current key stays as it is.
  if (const uint32_t set = c->keyTracks; set != 0 && Set(set)->keyCount > 0) EvaluateNodeTransform(set, t, loopLength);

  uint32_t mode;
  const uint32_t objects = c->objects;
  // Requests 4 and 5 restart the layers with 1 and use modes 2 and 3. Any other request restarts
  // them with 0 and takes its mode from the low byte of flags alone: 0x100 gives mode 0, 0x101
  // gives mode 1.
  if (request == 4 || request == 5) {
    if (objects != 0) RestartSceneLayerPair(objects, pair, view, 1);
    mode = request == 4 ? 2 : 3;
  } else {
    if (objects != 0) RestartSceneLayerPair(objects, pair, view, 0);
    mode = (flags & 0xFF) != 0 ? 1 : 0;
  }
  const uint32_t state = context + uint32_t(offsetof(ResourceContext, pairs)) + uint32_t(sizeof(LayerPairState)) * pair;
  if ((use_alternate & 0xFF) != 0) {
    BuildMaskedPassList(state, view, mode);
  } else {
    BuildNodeCommandLists(state, view, mode, distance_limit);
  }
}

}  // namespace game
