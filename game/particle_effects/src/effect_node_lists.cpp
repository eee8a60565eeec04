/*
 * Keeps the light trails: a table of node groups, each a ring of nodes, and of point slots that
 * describe the emitters. An emitter gets a slot from FindUnusedEffectSlot and then calls
 * UpdateEffectFade, which starts a group for its cell or adds a node to the one it has.
 * UpdateEffectNodeList fades and retires the nodes and returns empty groups to use. Cell and group
 * refer to each other, and a cell whose group has gone to another trail finds out by comparing the
 * two.
 */
#include "game/particle_effects/effect_node_lists.h"

#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/math/math.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_system.h"
#include "game/render_handlers/draw_state.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

float C0() { return Load<float>(kEffectC0); }
float C1() { return Load<float>(kEffectC1); }

// One shared word, allocated on first use. InitEffectNodeFadeStep has to write it before the lists
// are updated.
uint32_t FadeStepAddress() {
  static const uint32_t word = rex::memory::AllocateGuestData(4);
  return word;
}

rex::GuestRef<EffectNodeGroup> Group(uint32_t group) { return GuestRef<EffectNodeGroup>(group); }
uint32_t GroupAt(uint32_t table, uint32_t i) {
  return GuestRef<EffectNodeTable>(table)->groups + uint32_t(sizeof(EffectNodeGroup)) * i;
}
uint32_t SlotAt(uint32_t table, uint32_t i) {
  return GuestRef<EffectNodeTable>(table)->slots + uint32_t(sizeof(EffectPointSlot)) * i;
}
// Takes a position in the ring's memory; callers wrap it at kEffectNodesPerGroup themselves.
uint32_t NodeAt(uint32_t group, uint32_t i) { return Group(group)->nodes + uint32_t(sizeof(EffectNode)) * i; }

// Released: no nodes, no owner, no cell; the next list update frees it.
void ReleaseGroup(uint32_t group) {
  // The ring's memory is kept for the next trail, and the slot reference stays until
  // StartEffectNodeGroup overwrites it. Cells that still name this group are not touched; they
  // notice the cleared cell field on their next extension.
  auto g = Group(group);
  g->state = kNodeGroupReleased;
  g->start = 0;
  g->count = 0;
  g->owner = -1;
  g->cell = 0;
}

float Element(uint32_t matrix, uint32_t row, uint32_t column) { return Load<float>(matrix + 16 * row + 4 * column); }

// The view matrix of the current draw context; 0 without one.
uint32_t CurrentViewMatrix() {
  const uint32_t context = Load<uint32_t>(kCurrentDrawContext);
  if (context == 0) return 0;
  const uint32_t state = GuestRef<DrawContext>(context)->drawState;
  return state != 0 ? state + uint32_t(offsetof(DrawState, view)) : 0;
}

// MV = attachment x view into `mv`, then the facing and depth tests on it:
// the facing value the new node's alpha is made of, or false when the
// emitter faces the wrong way or is too near behind the view.
bool TrailFacing(uint32_t mv, uint32_t matrix, uint32_t kind, float& facing) {
  const uint32_t view = CurrentViewMatrix();
  if (view == 0) return false;
  MultiplyMatrix4x4(mv, matrix, view);
  const float c0 = C0();
  // The z part of the emitter's own z axis in view space: its sign tells which way the emitter
  // faces, its size how directly.
  float f = Element(mv, 2, 2);
  if (kind != kEffectBackFacingKindA && kind != kEffectBackFacingKindB) {
    if (!(f > c0)) return false;
  } else {
    // The two back-facing kinds pass on the opposite sign, and the value is negated so that the
    // alpha never comes out negative. A value equal to c0 passes here but not for the other kinds.
    if (!(f <= c0)) return false;
    f = -f;
  }
  // The view depth of the emitter's origin, negative in front of the view. Down to -20 the facing
  // value stays whole; at -60 and beyond the emitter is refused.
  const float d = Element(mv, 3, 2);
  if (d > c0 || d > Load<float>(kTrailFadeStartDepth)) {
  } else if (d > Load<float>(kTrailCutOffDepth)) {
    // At a depth of -40 the ramp gives 0.025 x -40 + 1.5 = 0.5, half the alpha.
    f *= std::fmaf(d, Load<float>(kTrailRampSlope), Load<float>(kTrailRampOffset));
  } else {
    return false;
  }
  facing = f;
  return true;
}

// A node pushed onto the group's ring (none when it is full): the model-view
// matrix and the colour (c1, c1, c1, T x F x intensity), age 0.
void PushTrailNode(uint32_t group, uint32_t mv, float facing, float intensity) {
  const uint32_t node = PushEffectNode(group);
  if (node == 0) return;
  auto n = GuestRef<EffectNode>(node);
  // The matrix fills the first 64 bytes of the node. It is the model-view of this moment, so the
  // node keeps the view it was made with.
  std::memmove(GuestToHost(node), GuestToHost(mv), 64);
  const float c1 = C1();
  n->colour[0] = c1;
  n->colour[1] = c1;
  n->colour[2] = c1;
  // With a tuning of 1, a facing value of 0.8 and an intensity of 0.5 give an alpha of 0.4.
  n->colour[3] = Load<float>(kTrailTuning) * facing * intensity;
  n->age = 0;
}

uint32_t SlotKind(uint32_t slot) { return GuestRef<EffectPointSlot>(slot)->kind; }

void DetachCell(uint32_t group, uint32_t cell) {
  // Only the links go. Nodes already in the ring stay, and go on fading in UpdateEffectNodeList.
  Group(group)->cell = 0;
  GuestRef<EffectNodeCell>(cell)->group = 0;
}

// The facing and depth tests and, when they pass, the node pushed: a start
// (with the owner key) claims the group for the cell (state 1), an
// extension marks it grown (state 2). Failed: the cell lets the trail go.
void FeedTrail(uint32_t group, uint32_t cell, uint32_t slot, uint32_t matrix, float intensity, const int32_t* key) {
  GuestStackFrame frame;
  const uint32_t mv = frame.Allocate(64);
  float facing = 0.0f;
  // Tested before anything is claimed: a start that fails leaves the group in its free state, with
  // nothing to undo but the links.
  if (!TrailFacing(mv, matrix, SlotKind(slot), facing)) {
    DetachCell(group, cell);
    return;
  }
  auto g = Group(group);
  if (key != nullptr) {
    g->owner = *key;
    // The back reference is the address of the cell's group field, not of the cell;
    // ExtendEffectNodeGroup compares against the same address.
    g->cell = cell + uint32_t(offsetof(EffectNodeCell, group));
    g->state = kNodeGroupOneNode;
  } else {
    // Set even if the ring is full and no node gets in; the next list update works the state out
    // again from the count.
    g->state = kNodeGroupSeveral;
  }
  PushTrailNode(group, mv, facing, intensity);
}

}  // namespace

float EffectNodeFadeStep() { return Load<float>(FadeStepAddress()); }

uint32_t InitEffectNodeFadeStep() {
  // Reads constants that WriteTrailGlowImageData stores, so it has to run after that. With a
  // tuning of 1 the step is 1/14, about 0.071.
  Store<float>(FadeStepAddress(), Load<float>(kTrailTuning) * Load<float>(kTrailFadeStepFactor));
  return 0;
}

// Follows the worker to group C, the holder and the table, and gives 0 if one of the last three is
// absent; callers take that as no trails.
uint32_t CurrentEffectNodeTable() {
  const uint32_t pair = EffectWorker()->groupC;
  if (pair == 0) return 0;
  const uint32_t holder = GuestRef<EffectGroupC>(pair)->nodeTableHolder;
  return holder != 0 ? Load<uint32_t>(holder) : 0;
}

void ResetEffectNode(uint32_t node) {
  auto n = GuestRef<EffectNode>(node);
  for (uint32_t i = 0; i < 16; ++i) n->matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  const float c0 = C0(), c1 = C1();
  n->colour[0] = c1;
  n->colour[1] = c0;
  n->colour[2] = c0;
  n->colour[3] = c1;
  n->age = 0;
}

uint32_t ConstructEffectNodeGroup(uint32_t group) {
  const uint32_t ring = console::OperatorNew(kEffectNodesPerGroup * uint32_t(sizeof(EffectNode)));
  Group(group)->nodes = ring;
  for (uint32_t i = 0; i < kEffectNodesPerGroup; ++i) ResetEffectNode(NodeAt(group, i));
  // A new group starts as released, not free. Until UpdateEffectNodeList has run once, a new table
  // therefore has no group to give out.
  ReleaseGroup(group);
  return group;
}

// Frees whatever the points field names, so the slot must have been zeroed or filled before. A
// points field of 0 is the mark of a free slot.
void ClearEffectPointSlot(uint32_t slot) {
  auto s = GuestRef<EffectPointSlot>(slot);
  if (const uint32_t points = s->points; points != 0) console::OperatorDelete(points);
  s->points = 0;
  s->count = 0;
  s->kind = 0;
}

bool FillEffectPointSlot(uint32_t slot, int32_t count, uint32_t source, uint32_t kind) {
  // Cleared before the checks, so a refused count or a failed allocation leaves the slot free.
  ClearEffectPointSlot(slot);
  if (count < 0 || count > kEffectSlotMaxPoints) {
    static OnceFlag once;
    if (once.First()) {
      CoreLogger()->warn("[effects] a trail emitter asks for {} points (0 to {}); it gets no point slot", count,
                         kEffectSlotMaxPoints);
    }
    return false;
  }
  // One point of room at least, so that a filled slot is never mistaken for
  // a free one.
  const uint32_t n = uint32_t(count);
  const uint32_t points = console::OperatorNewForInput(uint32_t(sizeof(EffectPoint)) * (n > 0 ? n : 1));
  if (points == 0) return false;
  auto s = GuestRef<EffectPointSlot>(slot);
  s->count = count;
  s->points = points;
  s->kind = kind;
  const float c1 = C1();
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t from = source + kEffectPointSourceBytes * i;
    // A source point is ten floats: position, direction, then a colour of four.
    float v[10];
    for (uint32_t k = 0; k < 10; ++k) v[k] = Load<float>(from + 4 * k);
    auto p = GuestRef<EffectPoint>(points + uint32_t(sizeof(EffectPoint)) * i);
    p->position[0] = v[0];
    p->position[1] = v[1];
    p->position[2] = v[2];
    p->position[3] = c1;
    // A zero direction has no length to divide by and is stored as four zeroes.
    if (v[3] == 0.0f && v[4] == 0.0f && v[5] == 0.0f) {
      for (auto& d : p->direction) d = 0.0f;
    } else {
      // A direction of (0, 3, 4) has length 5, so r = 0.2 and (0, 0.6, 0.8) is stored. The fourth
      // component is scaled too and becomes c1 x 0.2.
      const float r = 1.0f / std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]);
      p->direction[0] = v[3] * r;
      p->direction[1] = v[4] * r;
      p->direction[2] = v[5] * r;
      p->direction[3] = c1 * r;
    }
    for (uint32_t k = 0; k < 4; ++k) p->colour[k] = v[6 + k];
  }
  return true;
}

void ResetEffectNodeGroups(uint32_t table) {
  if (table == 0) return;
  // The groups become free only at the next list update. Point slots are left alone.
  for (uint32_t i = 0; i < kEffectNodeGroupCount; ++i) ReleaseGroup(GroupAt(table, i));
  GuestRef<EffectNodeTable>(table)->cursor = 0;
}

void DestroyEffectNodeTable(uint32_t holder) {
  if (holder == 0) return;
  const uint32_t table = Load<uint32_t>(holder);
  if (table == 0) return;
  auto t = GuestRef<EffectNodeTable>(table);
  if (t->groups != 0) {
    // The ring addresses are stored in the groups, so the rings have to be freed before the group
    // array; the same holds for the points and the slot array.
    for (uint32_t i = 0; i < kEffectNodeGroupCount; ++i) {
      if (const uint32_t ring = Group(GroupAt(table, i))->nodes; ring != 0) console::OperatorDelete(ring);
    }
    console::OperatorDelete(t->groups);
  }
  if (t->slots != 0) {
    for (uint32_t i = 0; i < kEffectPointSlotCount; ++i) ClearEffectPointSlot(SlotAt(table, i));
    console::OperatorDelete(t->slots);
  }
  console::OperatorDelete(table);
  Store<uint32_t>(holder, 0);
}

void CreateEffectNodeTable(uint32_t holder) {
  if (holder == 0) return;
  // The holder is read here, so its word must be 0 or a live table.
  DestroyEffectNodeTable(holder);
  const uint32_t table = console::OperatorNew(sizeof(EffectNodeTable));
  auto t = GuestRef<EffectNodeTable>(table);
  t->groups = console::OperatorNew(kEffectNodeGroupCount * uint32_t(sizeof(EffectNodeGroup)));
  t->cursor = 0;
  for (uint32_t i = 0; i < kEffectNodeGroupCount; ++i) ConstructEffectNodeGroup(GroupAt(table, i));
  t->slots = console::OperatorNew(kEffectPointSlotCount * uint32_t(sizeof(EffectPointSlot)));
  // Without the zeroes, the first clear of a slot would free a random address, and the search for
  // free slots would pass over unused ones.
  std::memset(GuestToHost(t->slots), 0, kEffectPointSlotCount * sizeof(EffectPointSlot));
  // Stored last: code that goes through the holder finds either no table or a complete one.
  Store<uint32_t>(holder, table);
}

// The search begins behind the last group given out and tries that one last: from cursor 5 it goes
// 6, 7 and on, wraps to 0 and ends at 5. The group is not claimed here; its state stays free until
// FeedTrail accepts the emitter.
uint32_t FindFreeEffectNodeGroup(uint32_t table) {
  auto t = GuestRef<EffectNodeTable>(table);
  const uint32_t cursor = uint32_t(t->cursor) % kEffectNodeGroupCount;
  for (uint32_t k = 1; k <= kEffectNodeGroupCount; ++k) {
    const uint32_t i = (cursor + k) % kEffectNodeGroupCount;
    const uint32_t group = GroupAt(table, i);
    if (Group(group)->state == kNodeGroupFree) {
      t->cursor = i;
      return group;
    }
  }
  return 0;
}

uint32_t PushEffectNode(uint32_t group) {
  auto g = Group(group);
  const uint32_t count = g->count;
  if (count >= kEffectNodesPerGroup) return 0;
  // The new node goes behind the newest, wrapping at the end: with start at the last position and
  // two nodes held, it lands at position 1. Its old contents are left for the caller to overwrite.
  const uint32_t node = NodeAt(group, (uint32_t(g->start) + count) % kEffectNodesPerGroup);
  g->count = count + 1;
  return node;
}

void StartEffectNodeGroup(uint32_t table, uint32_t cell, uint32_t matrix, float intensity, int32_t key) {
  auto c = GuestRef<EffectNodeCell>(cell);
  const uint32_t group = FindFreeEffectNodeGroup(table);
  // Written even when no group was found; the 0 makes the next UpdateEffectFade try a start again.
  c->group = group;
  if (group == 0) return;
  const uint32_t slot = c->slot;
  Group(group)->slot = slot;
  if (slot == 0) return;
  FeedTrail(group, cell, slot, matrix, intensity, &key);
}

void ExtendEffectNodeGroup(uint32_t cell, uint32_t matrix, float intensity) {
  auto c = GuestRef<EffectNodeCell>(cell);
  const uint32_t group = c->group;
  // A faded-out group is freed with its cell field intact, so its old cell can go on using it. If
  // the group was released or claimed by another cell, the addresses differ; this cell then drops
  // it, adds no node now and starts anew on its next call.
  if (Group(group)->cell != cell + uint32_t(offsetof(EffectNodeCell, group))) {
    c->group = 0;
    return;
  }
  const uint32_t slot = Group(group)->slot;
  if (slot == 0) return;
  FeedTrail(group, cell, slot, matrix, intensity, nullptr);
}

void FindUnusedEffectSlot(uint32_t request) {
  auto r = GuestRef<EffectSlotRequest>(request);
  const uint32_t table = CurrentEffectNodeTable();
  uint32_t found = 0;
  if (table != 0) {
    // Takes the first slot without points, in table order.
    for (uint32_t i = 0; i < kEffectPointSlotCount && found == 0; ++i) {
      if (GuestRef<EffectPointSlot>(SlotAt(table, i))->points == 0) found = SlotAt(table, i);
    }
  }
  // A refused description leaves the slot free and the emitter without one.
  if (found != 0 && !FillEffectPointSlot(found, r->count, r->source, r->kind)) found = 0;
  // Always written, with 0 when there is no table, no free slot or a refused description.
  Store<uint32_t>(r->destination, found);
}

void UpdateEffectFade(uint32_t request) {
  const uint32_t table = CurrentEffectNodeTable();
  if (table == 0) return;
  auto r = GuestRef<EffectNodeRequest>(request);
  const uint32_t cell = r->cell;
  const float intensity = r->intensity;
  // Below the threshold the cell lets its trail go and the nodes left behind fade out. With 0.05,
  // an intensity of 0.04 stops the trail; a later rise starts a new group.
  if (intensity < Load<float>(kTrailThreshold)) {
    GuestRef<EffectNodeCell>(cell)->group = 0;
    return;
  }
  if (GuestRef<EffectNodeCell>(cell)->group == 0) {
    StartEffectNodeGroup(table, cell, r->matrix, intensity, r->key);
  } else {
    ExtendEffectNodeGroup(cell, r->matrix, intensity);
  }
}

// Only the caller's cell is touched: this one works without a table too.
void ClearEffectListCount(uint32_t request) {
  GuestRef<EffectNodeCell>(GuestRef<EffectNodeRequest>(request)->cell)->group = 0;
}

void ReleaseEffectGroupObject(int32_t key) {
  const uint32_t table = CurrentEffectNodeTable();
  if (table == 0) return;
  // An owner can have several groups, so the whole table is searched. The cells that fed them are
  // not changed here.
  for (uint32_t i = 0; i < kEffectNodeGroupCount; ++i) {
    const uint32_t group = GroupAt(table, i);
    if (Group(group)->owner == key) ReleaseGroup(group);
  }
}

void ReleaseEffectNodes() {
  const uint32_t table = CurrentEffectNodeTable();
  if (table == 0) return;
  for (uint32_t i = 0; i < kEffectPointSlotCount; ++i) ClearEffectPointSlot(SlotAt(table, i));
  ResetEffectNodeGroups(table);
}

void UpdateEffectNodeList(uint32_t holder) {
  if (holder == 0) return;
  const uint32_t table = Load<uint32_t>(holder);
  if (table == 0) return;
  const float step = EffectNodeFadeStep(), floor = Load<float>(kTrailFadeFloor);
  for (uint32_t i = 0; i < kEffectNodeGroupCount; ++i) {
    const uint32_t group = GroupAt(table, i);
    auto g = Group(group);
    const uint32_t state = g->state;
    if (state == kNodeGroupFree) continue;
    // A released group waits for this pass before it can be given out again.
    if (state == kNodeGroupReleased) {
      g->state = kNodeGroupFree;
      continue;
    }
    // The count is taken before the loop because retiring lowers it; the walk then still visits
    // each node held at the start exactly once.
    const uint32_t n = g->count;
    uint32_t at = g->start;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t node = NodeAt(group, at);
      auto d = GuestRef<EffectNode>(node);
      float fade = d->colour[3] - step;
      // Keeps the alpha from going negative: 0.05 less a step of 0.071 becomes the floor.
      if (fade < 0.0f) fade = floor;
      d->colour[3] = fade;
      if (d->age >= kEffectNodeRetireAge) {
        // Retiring drops the node at the start of the ring. That is this node, because nodes are
        // appended with age 0 and age together, so the oldest always stand first.
        g->start = (uint32_t(g->start) + 1) % kEffectNodesPerGroup;
        g->count = uint32_t(g->count) - 1;
        ResetEffectNode(node);
      } else {
        d->age = d->age + 1;
      }
      at = (at + 1) % kEffectNodesPerGroup;
    }
    const uint32_t left = g->count;
    // An emptied group becomes free at once, without the released state, and keeps its owner and
    // cell until it is claimed or released.
    g->state = left == 0 ? kNodeGroupFree : left == 1 ? kNodeGroupOneNode : kNodeGroupSeveral;
  }
}

}  // namespace game
