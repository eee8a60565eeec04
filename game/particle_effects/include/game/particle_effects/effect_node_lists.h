// Module 9's game side: the effect node lists. Point slots hold the emission
// points of the view nodes' trail emitters (copied once from node
// description data); node groups are the trails, each a ring of up to 16
// snapshots of the emitter's model-view matrix whose alpha fades each list
// update and which retire from the ring's old end after 14 updates. Module
// 9's render-side update turns the groups into strips. Render thread, no
// lock (the race release's group reset is the one game-thread caller).
//
// Other code names the records by their older names: EffectNodeList (the
// table), EffectNodeShape (the slot), EffectNodeFrame (the 96-byte node),
// and "EffectNode" for the 28-byte group.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/particle_effects/effect_constants_trails.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kEffectNodeGroupCount = 40;
inline constexpr uint32_t kEffectNodesPerGroup = 16;
inline constexpr uint32_t kEffectPointSlotCount = 500;
// A node retires at the list update that finds it this old.
inline constexpr int32_t kEffectNodeRetireAge = 14;
// Points per slot: the most that keeps 40 full trails of 16 nodes inside
// module 9's 25,600 vertices; a description asking for more (or a negative
// count) gets no slot.
inline constexpr int32_t kEffectSlotMaxPoints = 40;
// Shape kinds whose trails feed while the emitter faces away.
inline constexpr uint32_t kEffectBackFacingKindA = 4, kEffectBackFacingKindB = 5;

struct EffectNodeTable {
  be<uint32_t> groups;  // 40 EffectNodeGroup
  be<uint32_t> cursor;  // index of the group handed out last
  be<uint32_t> slots;   // 500 EffectPointSlot
};
static_assert(sizeof(EffectNodeTable) == 12);
using EffectNodeList = EffectNodeTable;

// Group states.
inline constexpr uint32_t kNodeGroupFree = 0, kNodeGroupOneNode = 1, kNodeGroupSeveral = 2, kNodeGroupReleased = 3;

struct EffectNodeGroup {
  be<uint32_t> nodes;  // ring of 16 EffectNode
  be<uint32_t> state;
  be<uint32_t> start;  // index of the oldest node
  be<uint32_t> count;  // live nodes
  be<uint32_t> slot;   // EffectPointSlot whose points the trail carries
  be<int32_t> owner;   // owner key (the view's camera index), -1 none
  be<uint32_t> cell;   // address of the owning cell's group word, 0 none
};
static_assert(sizeof(EffectNodeGroup) == 28);
static_assert(offsetof(EffectNodeGroup, owner) == 20);

struct EffectNode {
  be<float> matrix[16];  // the emitter's model-view matrix when pushed
  be<float> colour[4];   // alpha (+76) is the node's fade value
  be<int32_t> age;       // list updates since the push
  uint8_t unused84[12];
};
static_assert(sizeof(EffectNode) == 96);
static_assert(offsetof(EffectNode, colour) == 64);
static_assert(offsetof(EffectNode, age) == 80);
using EffectNodeFrame = EffectNode;

struct EffectPointSlot {
  be<uint32_t> points;  // count EffectPoint, owned; 0 = free slot
  be<int32_t> count;
  be<uint32_t> kind;    // shape kind of the view node's descriptor
};
static_assert(sizeof(EffectPointSlot) == 12);
using EffectNodeShape = EffectPointSlot;

struct EffectPoint {
  be<float> position[4];   // s0, s1, s2, c1
  be<float> direction[4];  // (s3, s4, s5, c1) / |(s3, s4, s5)|, or 0
  be<float> colour[4];     // s6 .. s9
};
static_assert(sizeof(EffectPoint) == 48);
inline constexpr uint32_t kEffectPointSourceBytes = 40;

// One per emitter of a view node, owned by the caller.
struct EffectNodeCell {
  be<uint32_t> slot;   // EffectPointSlot
  be<uint32_t> group;  // EffectNodeGroup fed by this cell, 0 none
};
static_assert(sizeof(EffectNodeCell) == 8);

struct EffectSlotRequest {
  be<uint32_t> destination;  // receives the slot's address (0 none)
  be<uint32_t> kind;
  be<int32_t> count;
  be<uint32_t> source;  // first of count 40-byte source records
};
static_assert(sizeof(EffectSlotRequest) == 16);

struct EffectNodeRequest {
  be<uint32_t> cell;    // EffectNodeCell
  be<uint32_t> matrix;  // the emitter's attachment matrix
  be<float> intensity;
  be<int32_t> key;      // owner key
};
static_assert(sizeof(EffectNodeRequest) == 16);

// The table behind the effect system's module-9 pair (0 when there is
// none): the pair's first word is the holder.
uint32_t CurrentEffectNodeTable();

// Lifetime: the holder's word designates the table (0 when none).
void CreateEffectNodeTable(uint32_t holder);
void DestroyEffectNodeTable(uint32_t holder);
// Every group released (state 3, emptied, no owner, no cell), the cursor 0.
void ResetEffectNodeGroups(uint32_t table);

// View-node entries. Without a table each does nothing (a slot request
// gets 0), but ClearEffectListCount, which only clears the cell's group word.
void FindUnusedEffectSlot(uint32_t request);
void UpdateEffectFade(uint32_t request);
void ClearEffectListCount(uint32_t request);
void ReleaseEffectGroupObject(int32_t key);
void ReleaseEffectNodes();
// The per-frame update of the holder's table: nodes fade and age, the old
// ones retire, released groups become free.
void UpdateEffectNodeList(uint32_t holder);

// The steps, for the tests and the routines above.
uint32_t ConstructEffectNodeGroup(uint32_t group);
void ResetEffectNode(uint32_t node);
void ClearEffectPointSlot(uint32_t slot);
// False when the count is refused (negative or above kEffectSlotMaxPoints)
// or the points cannot be allocated: the slot is then left clear.
bool FillEffectPointSlot(uint32_t slot, int32_t count, uint32_t source, uint32_t kind);
uint32_t FindFreeEffectNodeGroup(uint32_t table);
uint32_t PushEffectNode(uint32_t group);
void StartEffectNodeGroup(uint32_t table, uint32_t cell, uint32_t matrix, float intensity, int32_t key);
void ExtendEffectNodeGroup(uint32_t cell, uint32_t matrix, float intensity);

// The node fade step (the trail tuning value times its factor, rounded to
// single precision), a global float fixed before main by its initialiser.
float EffectNodeFadeStep();
uint32_t InitEffectNodeFadeStep();  // returns 0
inline constexpr int kEffectNodeFadeStepPosition = 124;

}  // namespace game
