/*
 * Keeps a fixed list of trails, each a strip of points that grows through a handle slot owned by
 * the caller. Starting a trail takes an unused one or, when none is left, takes over one whose
 * near flag is clear; adding points then extends it until it is full. PrepareModule2Set recomputes
 * the near flags from up to two reference values, so its last run decides which trails may be
 * taken over. Trails are not retired by age: one stays in use until it is taken over or the set is
 * reset or released.
 */
#include "game/particle_effects/module2_trails.h"

#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/effect_modules/effect_constants.h"
#include "game/particle_effects/effect_random.h"

namespace game {

namespace {

uint32_t TrailAt(uint32_t trails, int32_t i) { return trails + uint32_t(i) * uint32_t(sizeof(Module2Trail)); }
uint32_t PointAt(uint32_t points, int32_t i) { return points + uint32_t(i) * uint32_t(sizeof(Module2TrailPoint)); }

// A point's fill values: vectors (c0, c0, c0, c1), word c0.
void ClearPoint(uint32_t point) {
  const float c0 = Load<float>(kEffectC0), c1 = Load<float>(kEffectC1);
  auto p = GuestRef<Module2TrailPoint>(point);
  for (auto* v : {&p->centre, &p->second, &p->side}) {
    for (int i = 0; i < 4; ++i) (*v)[i] = i < 3 ? c0 : c1;
  }
  // Zero means that no handle slot claims the point's trail. Only point 0 is ever given an owner.
  p->owner = 0;
  std::memset(p->unused, 0, sizeof(p->unused));
  p->pointWord = c0;
}

// Callers must make sure that the trail has points and that the index is in range, as nothing is
// checked here. The owner field is left as it was.
void WritePoint(uint32_t trail, int32_t index, uint32_t centre, uint32_t second, uint32_t side, float word) {
  auto p = GuestRef<Module2TrailPoint>(PointAt(GuestRef<Module2Trail>(trail)->points, index));
  for (uint32_t i = 0; i < 4; ++i) {
    p->centre[i] = Load<float>(centre + 4 * i);
    p->second[i] = Load<float>(second + 4 * i);
    p->side[i] = Load<float>(side + 4 * i);
  }
  p->pointWord = word;
}

void ResetReferences(uint32_t set) {
  auto s = GuestRef<Module2TrailSet>(set);
  s->reference[0] = kModule2ResetReference;
  s->reference[1] = kModule2ResetReference;
}

// Gives 0 both when the set has no list and when the list has no trails, so callers need a single
// test.
uint32_t Trails(uint32_t set) {
  const uint32_t list = GuestRef<Module2TrailSet>(set)->list;
  return list != 0 ? uint32_t(GuestRef<Module2TrailList>(list)->trails) : 0;
}

}  // namespace

void ConstructModule2Trail(uint32_t trail) {
  auto t = GuestRef<Module2Trail>(trail);
  t->points = 0;
  const uint32_t points = console::OperatorNewArray(kModule2PointCount * sizeof(Module2TrailPoint));
  if (points != 0) {
    for (int32_t i = 0; i < kModule2PointCount; ++i) ClearPoint(PointAt(points, i));
  }
  // The address must be stored before the reset below, which reaches the points through the trail.
  t->points = points;
  ResetModule2Trail(trail);
}

// Empties the trail but keeps its point allocation for reuse. This also wipes the owner in point
// 0, so anything that needs the old owner must read it first.
void ResetModule2Trail(uint32_t trail) {
  auto t = GuestRef<Module2Trail>(trail);
  t->inUse = 0;
  t->pointCount = 0;
  t->width = Load<float>(kEffectC1);
  t->referencePosition = Load<float>(kEffectC0);
  t->nearFlag = 0;
  if (const uint32_t points = t->points; points != 0) {
    for (int32_t i = 0; i < kModule2PointCount; ++i) ClearPoint(PointAt(points, i));
  }
}

void ConstructModule2TrailList(uint32_t list) {
  auto l = GuestRef<Module2TrailList>(list);
  l->trails = 0;
  const uint32_t trails = console::OperatorNewArray(kModule2TrailCount * sizeof(Module2Trail));
  if (trails != 0) {
    // Each trail allocates its own points, so some trails can end up without any; the code that
    // writes points checks for that.
    for (int32_t i = 0; i < kModule2TrailCount; ++i) ConstructModule2Trail(TrailAt(trails, i));
  }
  l->trails = trails;
  l->cursor = 0;
}

void ResetModule2TrailList(uint32_t list) {
  auto l = GuestRef<Module2TrailList>(list);
  l->cursor = 0;
  if (const uint32_t trails = l->trails; trails != 0) {
    for (int32_t i = 0; i < kModule2TrailCount; ++i) ResetModule2Trail(TrailAt(trails, i));
  }
}

// The release comes first, so the set's list field must already be 0 or a valid list. If the list
// cannot be allocated, 0 is stored and starting a trail yields a zero handle.
void InitModule2Set(uint32_t set, uint32_t) {
  ReleaseModule2Set(set);
  uint32_t list = console::OperatorNew(sizeof(Module2TrailList));
  if (list != 0) ConstructModule2TrailList(list);
  GuestRef<Module2TrailSet>(set)->list = list;
  if (list != 0) ResetModule2TrailList(list);
  ResetReferences(set);
}

void ResetModule2Set(uint32_t set) {
  if (const uint32_t list = GuestRef<Module2TrailSet>(set)->list; list != 0) ResetModule2TrailList(list);
  ResetReferences(set);
}

void ReleaseModule2Set(uint32_t set) {
  auto s = GuestRef<Module2TrailSet>(set);
  const uint32_t list = s->list;
  if (list == 0) return;
  // Frees from the inside out: the point addresses live in the trails and the trails address lives
  // in the list, so each must be read before its holder is freed.
  if (const uint32_t trails = GuestRef<Module2TrailList>(list)->trails; trails != 0) {
    for (int32_t i = 0; i < kModule2TrailCount; ++i) {
      if (const uint32_t points = GuestRef<Module2Trail>(TrailAt(trails, i))->points; points != 0) {
        console::OperatorDeleteArray(points);
      }
    }
    console::OperatorDeleteArray(trails);
  }
  console::OperatorDelete(list);
  s->list = 0;
}

void SetModule2Reference(uint32_t set, int32_t index, float value) {
  // Any other index is ignored, which protects the memory around the two-element array.
  if (index == 0 || index == 1) GuestRef<Module2TrailSet>(set)->reference[index] = value;
}

uint32_t FindFreeModule2Trail(uint32_t list) {
  auto l = GuestRef<Module2TrailList>(list);
  const uint32_t trails = l->trails;
  if (trails == 0) return 0;
  // The double modulo brings any cursor into range, even a negative one: -1 becomes the last
  // trail.
  const int32_t start = ((int32_t(l->cursor) % kModule2TrailCount) + kModule2TrailCount) % kModule2TrailCount;
  for (int32_t k = 0; k < kModule2TrailCount; ++k) {
    const int32_t i = (start + k) % kModule2TrailCount;
    const uint32_t trail = TrailAt(trails, i);
    if (GuestRef<Module2Trail>(trail)->inUse == 0) {
      // The next search starts after the trail just handed out, so use rotates through the list. A
      // failed search leaves the cursor alone.
      l->cursor = (i + 1) % kModule2TrailCount;
      return trail;
    }
  }
  return 0;
}

void StartModule2Trail(uint32_t set, uint32_t handle_slot, float width, float reference_position, float point_word,
                       uint32_t centre, uint32_t second, uint32_t side) {
  const uint32_t list = GuestRef<Module2TrailSet>(set)->list;
  uint32_t trail = list != 0 ? FindFreeModule2Trail(list) : 0;
  // Stored at once, so the slot never keeps an old address if no trail can be had.
  Store<uint32_t>(handle_slot, trail);
  if (trail == 0) {
    // Every trail taken: the first one that is not near is taken over.
    if (const uint32_t trails = Trails(set); trails != 0) {
      for (int32_t i = 0; i < kModule2TrailCount && trail == 0; ++i) {
        // The scan starts at trail 0 each time and ignores the cursor, so low-numbered trails are
        // taken over first.
        if (GuestRef<Module2Trail>(TrailAt(trails, i))->nearFlag == 0) trail = TrailAt(trails, i);
      }
    }
    Store<uint32_t>(handle_slot, trail);
    if (trail == 0) return;
  }
  auto t = GuestRef<Module2Trail>(trail);
  // A trail taken over may still be extended through the slot that started
  // it (another wheel's, maybe another car's): that slot gives it up, else
  // both wheels' points would alternate in one strip.
  if (const uint32_t points = t->points; points != 0) {
    const uint32_t owner = GuestRef<Module2TrailPoint>(points)->owner;
    // The old slot is cleared only if it still names this trail; one that has moved on to another
    // keeps its handle. The caller's own slot is spared because it was just given this address.
    if (owner != 0 && owner != handle_slot && Load<uint32_t>(owner) == trail) Store<uint32_t>(owner, 0);
  }
  ResetModule2Trail(trail);
  t->width = width;
  t->referencePosition = reference_position;
  t->inUse = 1;
  // Shields the new trail from takeover until the next PrepareModule2Set judges it by distance.
  t->nearFlag = 1;
  // A trail whose points could not be allocated holds no point.
  if (t->points == 0) return;
  WritePoint(trail, 0, centre, second, side, point_word);
  // Records the slot so that a later takeover can find it and clear it; this has to follow the
  // reset, which zeroes the field.
  GuestRef<Module2TrailPoint>(t->points)->owner = handle_slot;
  t->pointCount = 1;
}

void AddModule2TrailPoint(uint32_t, uint32_t handle_slot, uint32_t centre, uint32_t second, uint32_t side,
                          float point_word) {
  const uint32_t trail = Load<uint32_t>(handle_slot);
  if (trail == 0) return;
  auto t = GuestRef<Module2Trail>(trail);
  const int32_t count = t->pointCount;
  // A full trail silently drops further points and keeps the ones it has. The handle stays valid,
  // so the caller gets no sign of it.
  if (t->points == 0 || count < 0 || count >= kModule2PointCount) return;
  WritePoint(trail, count, centre, second, side, point_word);
  t->pointCount = count + 1;
}

void PrepareModule2Set(uint32_t set) {
  const uint32_t trails = Trails(set);
  if (trails == 0) return;
  auto s = GuestRef<Module2TrailSet>(set);
  const float c0 = Load<float>(kEffectC0);
  const float near = Load<float>(kModule2NearDistance), far = Load<float>(kModule2FarDistance);
  for (int32_t i = 0; i < kModule2TrailCount; ++i) {
    auto t = GuestRef<Module2Trail>(TrailAt(trails, i));
    t->nearFlag = 0;
    for (int r = 0; r < 2; ++r) {
      const float reference = s->reference[r];
      // A reference below c0 counts as unset. If both are unset, every flag stays 0 and any trail
      // may be taken over.
      if (reference < c0) continue;
      const float d = std::fabs(float(t->referencePosition) - reference);
      // The flag is set at both extremes, not only for near trails. If near were 10 and far 200,
      // distances of 5 and 250 would set it and 30 would not. One matching reference is enough.
      if (d < near || d > far) {
        t->nearFlag = 1;
        break;
      }
    }
  }
}

}  // namespace game
