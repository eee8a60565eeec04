/*
 * Creates, animates and frees the drawable nodes held in a slot array, and fills the class tables
 * through which their methods are called. CreateViewNode finds or loads a shared model record,
 * constructs a node of the definition's kind and starts it through its class table. Each node has
 * two model halves: the read half is used while the other is being written, and
 * SwapViewNodeBuffers exchanges them. Teardown runs the other way, nodes before the records they
 * point to, and records before the tables. Constants and class tables sit in guest memory, so the
 * writing and registering functions at the end must run before any node is made.
 */
#include "game/view_render/view_nodes.h"

#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_queue/model_files.h"
#include "game/render_queue/model_instances.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/node_state.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_transforms.h"

namespace game {

namespace {

// Reads guest memory on each call, so the result depends on the constant having been written
// already.
float NodeConstant(uint32_t address) { return Load<float>(address); }
auto Node(uint32_t node) { return GuestRef<ViewNode>(node); }
auto Array(uint32_t array) { return GuestRef<NodeArray>(array); }

// Only the log line is limited to once per flag; callers build the text on every call.
void WarnNodeOnce(OnceFlag& once, const std::string& text) {
  if (!once.First()) return;
  if (auto* log = CoreLogger()) log->warn("[view] {}", text);
}

void SetVector(uint32_t at, float x, float y, float z, float w) {
  Store<float>(at, x);
  Store<float>(at + 4, y);
  Store<float>(at + 8, z);
  Store<float>(at + 12, w);
}

void Copy16(uint32_t to, uint32_t from) { std::memmove(GuestToHost(to), GuestToHost(from), 16); }

// The first word of a model record is the guest address of its definition.
uint32_t Definition(uint32_t record) { return Load<uint32_t>(record); }

// Slots are 48 bytes, so index 2 lies 96 bytes in. There is no range check here; callers compare
// the index with the capacity.
uint32_t SlotAddress(uint32_t array, uint32_t index) { return Array(array)->slots + 48 * index; }

void CallNodeAnimator(uint32_t animator, uint32_t slot) {
  if (animator != 0) CallGuest(VirtualRoutine(animator, slot), animator);
}

// The node classes' slots: 0 and 7 empty, 1 the draw matrix, 2 delete, 3
// initialise, 4 the read half, 5 the node event, 6 prepare, 8 the release of
// ViewNodeA and its derived classes.
template <auto Delete, auto Init, auto Prepare, auto Slot8>
constexpr std::array<ClassSlot, kNodeClassSlotCount> NodeSlots() {
  // The position in this list is the slot number used by virtual calls, so entries must not be
  // reordered.
  return {MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&GetNodeDrawMatrix>(), MakeClassSlot<Delete>(),
          MakeClassSlot<Init>(),              MakeClassSlot<&GetNodeReadHalf>(),   MakeClassSlot<&AnimateReadHalf>(),
          MakeClassSlot<Prepare>(),           MakeClassSlot<&EmptyNodeMethodB>(),  MakeClassSlot<Slot8>()};
}
// Slots 3 and 6 are empty: a node that still has the base class can be neither initialised nor
// prepared, and a derived constructor must replace its class word first.
constexpr std::array<ClassSlot, kNodeClassSlotCount> kBaseNodeSlots = {
    MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&GetNodeDrawMatrix>(), MakeClassSlot<&DeleteViewNode>(),
    ClassSlot{},                        MakeClassSlot<&GetNodeReadHalf>(),   MakeClassSlot<&AnimateReadHalf>(),
    ClassSlot{},                        MakeClassSlot<&EmptyNodeMethodB>(),  MakeClassSlot<&EmptyNodeMethodB>()};
constexpr auto kNodeASlots = NodeSlots<&DeleteNodeA, &InitNodeA, &PrepareNodeAHalf, &ReleaseNodeAResources>();
constexpr auto kNodeBSlots = NodeSlots<&DeleteNodeB, &InitNodeB, &PrepareNodeBHalf, &ReleaseNodeAResources>();
// This class is built directly on the base and not on ViewNodeA, and its slot 8 does nothing.
constexpr auto kNodeCSlots = NodeSlots<&DeleteNodeC, &InitNodeC, &PrepareNodeCHalf, &EmptyNodeMethodB>();
constexpr auto kNodeDSlots = NodeSlots<&DeleteNodeD, &InitNodeD, &PrepareNodeDHalf, &ReleaseNodeAResources>();

// The node animators: 0 delete, 1 and 2 the two steps, 4 the frame step, 5
// the application to a half.
constexpr ClassSlot kAnimatorBaseSlots[kNodeAnimatorSlotCount] = {
    MakeClassSlot<&DeleteNodeAnimator>(), MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&EmptyNodeMethodA>(),
    {},                                   MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&EmptyNodeMethodB>()};
// Animator 1: the direction flag sets the value to one or to the rest value.
constexpr ClassSlot kAnimator1Slots[kNodeAnimatorSlotCount] = {
    MakeClassSlot<&DeleteNodeAnimator>(), MakeClassSlot<&ResetAnimatorValue>(), MakeClassSlot<&ClearAnimatorValue>(),
    {},                                   MakeClassSlot<&EmptyNodeMethodA>(),   MakeClassSlot<&EmptyNodeMethodB>()};
// Animator 2, the float channel: both steps fade it by the channel index.
constexpr ClassSlot kAnimator2Slots[kNodeAnimatorSlotCount] = {
    MakeClassSlot<&DeleteNodeAnimator>(), MakeClassSlot<&StepViewFade>(),     MakeClassSlot<&StepViewFade>(),
    {},                                   MakeClassSlot<&EmptyNodeMethodA>(), MakeClassSlot<&EmptyNodeMethodB>()};
// The default owned animator: its pair rises while the direction flag is
// set, and decays while it is clear.
constexpr ClassSlot kDefaultOwnedSlots[kNodeAnimatorSlotCount] = {
    MakeClassSlot<&DeleteOwnedAnimator>(), MakeClassSlot<&RaiseOwnedAnimator>(), MakeClassSlot<&StepOwnedAnimator>(),
    {},                                    MakeClassSlot<&EmptyNodeMethodA>(),  MakeClassSlot<&EmptyNodeMethodB>()};
// The hinge animators: their pair the same way, the countdown after it.
constexpr ClassSlot kHingeSlots[kNodeAnimatorSlotCount] = {
    MakeClassSlot<&DeleteOwnedAnimator>(), MakeClassSlot<&RaiseHingeAnimator>(), MakeClassSlot<&StepHingeAnimator>(),
    {},                                    MakeClassSlot<&EmptyNodeMethodA>(),  MakeClassSlot<&ApplyHingeAnimator>()};

// A class word followed by the pair of floats at +4 and +8.
constexpr uint32_t kOwnedAnimatorBytes = 12;
constexpr uint32_t kHingeAnimatorBytes = 80;
// The bytes of an animator record the hinge animator reads.
constexpr uint32_t kAnimatorRecordBytes = 36;

struct NodeKind {
  uint32_t bytes;
  uint32_t (*construct)(uint32_t);
  // The guest address of the radius, not the radius itself; CreateNodeForSlot loads it when a node
  // is made.
  uint32_t radius;
};
// Indexed by the kind in the node definition. Kinds 2 and 3 share a class and differ only in
// radius, as do kinds 0, 5 and 6 with class A.
constexpr NodeKind kNodeKinds[kLastNodeKind + 1] = {
    {sizeof(ViewNodeA), &ConstructNodeA, kNodeRadiusKind0}, {sizeof(ViewNodeB), &ConstructNodeB, kNodeRadiusKind1},
    {sizeof(ViewNodeC), &ConstructNodeC, kNodeRadiusSmall}, {sizeof(ViewNodeC), &ConstructNodeC, kNodeRadiusKind3},
    {sizeof(ViewNodeD), &ConstructNodeD, kNodeRadiusSmall}, {sizeof(ViewNodeA), &ConstructNodeA, kNodeRadiusSmall},
    {sizeof(ViewNodeA), &ConstructNodeA, kNodeRadiusSmall}};

// Zeroing the word after the free lets a teardown run twice without freeing the block again.
void FreeArrayWord(uint32_t word) {
  if (const uint32_t block = Load<uint32_t>(word); block != 0) console::OperatorDelete(block);
  Store<uint32_t>(word, 0);
}

}  // namespace

// The halves start at +16 and +4000. Selector 0 gives the one at +4000, selector 1 the one at +16.
uint32_t NodeReadHalf(uint32_t node) {
  return node + 4000 - kViewNodeHalfBytes * Load<uint8_t>(node + kViewNodeHalfSelector);
}

// Builds the part shared by all node classes in memory the caller supplies. Every owned pointer
// and count starts at 0, so a node can be cleared even if its initialisation never ran. The
// derived constructor replaces the class word afterwards.
uint32_t ConstructViewNode(uint32_t node) {
  auto n = Node(node);
  const float k0 = NodeConstant(kImageZero), k1 = NodeConstant(kImageOne);
  n->classTable = kViewNodeClass;
  // The halves' constructor (ComputeElementLayout elsewhere).
  InitModelInstance(node + 16);
  InitModelInstance(node + 4000);
  n->halfParamsE[0] = k0;
  n->halfParamsE[1] = k0;
  n->textObject = 0;
  n->elementRecord = 0;
  n->halfSelector = 0;
  // The three numbered animators are embedded in the node, so they need a class word and a value
  // but no allocation. Only ownedAnimator points to separate memory.
  n->animator1.classTable = kNodeAnimator1Class;
  n->animator1.value = k0;
  n->ownedAnimator = 0;
  n->animator2.classTable = kNodeAnimator2Class;
  n->animator2.value = k0;
  n->animator3.classTable = kNodeAnimator3Class;
  n->animator3.value = k0;
  // The seed is the guest address of the embedded animator, so nodes at different addresses start
  // with different seeds.
  n->flickerSeed = node + uint32_t(offsetof(ViewNode, animator3));
  n->flickerEnvelope = k0;
  n->partListCount = 0;
  n->partListArray = 0;
  n->effectGroups.count = 0;
  n->effectGroups.records = 0;
  n->lightCount = 0;
  n->lights = 0;
  n->emitters.counter = 0;
  std::memset(n->effectGroups.states, 0, sizeof(n->effectGroups.states));
  n->emitters.mode = 0;
  n->emitters.count = 0;
  n->emitters.emitters = 0;
  for (auto& c : n->colour) c = k1;
  return node;
}

// Puts positions, colours, parameters and state words back to their start values. It leaves owned
// objects and the half selector alone, which is why both constructors and init routines can call
// it.
void ResetNodeState(uint32_t node) {
  auto n = Node(node);
  const float k0 = NodeConstant(kImageZero), k1 = NodeConstant(kImageOne);
  SetVector(node + 8000, k0, k0, k0, k1);
  SetVector(node + 8016, k0, k0, k0, k1);
  // Two sets of four vectors, 64 bytes each: for k = 3 they lie at 8096 and 8160. InitNodeCorners
  // later fills the first set.
  for (uint32_t k = 0; k < 4; ++k) {
    SetVector(node + 8048 + 16 * k, k0, k0, k0, k1);
    SetVector(node + 8112 + 16 * k, k0, k0, k0, k1);
  }
  n->colourValues[0] = k0;
  n->colourValues[1] = k0;
  for (auto& v : n->halfParams) v = k0;
  n->shadingValue = k0;
  for (auto& v : n->partParams) v = k0;
  n->halfParamsE[0] = k0;
  n->mode = 0;
  n->direction = 0;
  n->state = 0;
  n->flag = 0;
  n->counterEnable = 0;
  n->frameCounter = 0;
  n->elementIndex = 0;
  SetVector(node + 8240, k0, k0, k0, k1);
}

uint32_t ConstructNodeA(uint32_t node) {
  ConstructViewNode(node);
  Store<uint32_t>(node, kViewNodeAClass);
  ResetNodeState(node);
  return node;
}

// ConstructNodeA has already reset the state; repeating it only writes the same values again.
uint32_t ConstructNodeB(uint32_t node) {
  ConstructNodeA(node);
  Store<uint32_t>(node, kViewNodeBClass);
  ResetNodeState(node);
  return node;
}

uint32_t ConstructNodeC(uint32_t node) {
  ConstructViewNode(node);
  Store<uint32_t>(node, kViewNodeCClass);
  ResetNodeState(node);
  return node;
}

// Relies on the reset inside ConstructNodeA and adds only the emission delays and their counter.
uint32_t ConstructNodeD(uint32_t node) {
  ConstructNodeA(node);
  Store<uint32_t>(node, kViewNodeDClass);
  auto d = GuestRef<ViewNodeD>(node);
  d->emissionDelays[2] = 0;
  d->emissionDelays[1] = 0;
  d->emissionDelays[0] = 0;
  d->delayCounter = 0;
  return node;
}

// Ends the base part only: the emitters and the class words of the embedded animators. Parts,
// lights, text and the owned animator are not released here, so the derived paths call
// ClearViewNode first.
void DestructViewNode(uint32_t node) {
  auto n = Node(node);
  n->classTable = kViewNodeClass;
  DestroyNodeEmitterSet(node + 8344);
  n->animator3.classTable = kNodeAnimatorBaseClass;
  n->animator2.classTable = kNodeAnimatorBaseClass;
  n->animator1.classTable = kNodeAnimatorBaseClass;
}

// Bit 0 of the flags frees the node's memory; the returned address is then no longer readable.
uint32_t DeleteViewNode(uint32_t node, uint32_t flags) {
  DestructViewNode(node);
  if ((flags & 1) != 0) console::OperatorDelete(node);
  return node;
}

uint32_t DeleteNodeA(uint32_t node, uint32_t flags) {
  Store<uint32_t>(node, kViewNodeAClass);
  ClearViewNode(node);
  return DeleteViewNode(node, flags);
}

// Walks the classes as a C++ destructor chain would, from B to A to the base, with the class word
// set for each stage. The second ClearViewNode meets pointers the first one has already zeroed.
void DestructNodeB(uint32_t node) {
  Store<uint32_t>(node, kViewNodeBClass);
  ClearViewNode(node);
  Store<uint32_t>(node, kViewNodeAClass);
  ClearViewNode(node);
  DestructViewNode(node);
}

uint32_t DeleteNodeB(uint32_t node, uint32_t flags) {
  DestructNodeB(node);
  if ((flags & 1) != 0) console::OperatorDelete(node);
  return node;
}

uint32_t DeleteNodeC(uint32_t node, uint32_t flags) {
  Store<uint32_t>(node, kViewNodeCClass);
  ClearViewNode(node);
  return DeleteViewNode(node, flags);
}

// The same chain as DestructNodeB, starting from class D.
void DestructNodeD(uint32_t node) {
  Store<uint32_t>(node, kViewNodeDClass);
  ClearViewNode(node);
  Store<uint32_t>(node, kViewNodeAClass);
  ClearViewNode(node);
  DestructViewNode(node);
}

uint32_t DeleteNodeD(uint32_t node, uint32_t flags) {
  DestructNodeD(node);
  if ((flags & 1) != 0) console::OperatorDelete(node);
  return node;
}

// Gives up what the node owns but leaves the node itself allocated.
void ReleaseNodeAResources(uint32_t node) { ClearViewNode(node); }

// The address lies inside the current read half, so a caller must fetch it again after
// SwapViewNodeBuffers.
uint32_t GetNodeDrawMatrix(uint32_t node) { return NodeReadHalf(node) + 128; }
uint32_t GetNodeReadHalf(uint32_t node) { return NodeReadHalf(node); }

// The element animation step of the read half (UpdateElementAnimation =
// UpdatePartFacingMask): its facing mask from the DrawState-shaped record
// handed on. The list's event hands on its flag (0 or 1) there, which names
// no record: no guest record lies in the first 64 KB, so such a value keeps
// the mask as it is (said once) instead of reading a view matrix from there.
void AnimateReadHalf(uint32_t node, uint32_t record, uint32_t) {
  if (record < kLowestNodeRecord) {
    static OnceFlag said;
    WarnNodeOnce(said, fmt::format("the node event hands on {} where a draw state belongs: the facing mask is kept",
                                   record));
    return;
  }
  UpdatePartFacingMask(NodeReadHalf(node), record);
}

void EmptyNodeMethodA() {}
void EmptyNodeMethodB() {}

// Derives four corners from the definition's depth, two widths and two heights. Corners 0 and 1
// share the first width and height at one end of the depth, corners 2 and 3 the second width and
// height at the other. It starts with a full state reset, so it has to come first in an init
// routine.
void InitNodeCorners(uint32_t node, uint32_t record) {
  ResetNodeState(node);
  const uint32_t d = Definition(record);
  const float ka = NodeConstant(kCornerConstantA), kb = NodeConstant(kCornerConstantB);
  const float depth = Load<float>(d + 48), w1 = Load<float>(d + 52), w2 = Load<float>(d + 56);
  const float y1 = Load<float>(d + 60), y2 = Load<float>(d + 68);
  const float corners[4][3] = {{kb * w1, y1, ka * depth},
                               {ka * w1, y1, ka * depth},
                               {kb * w2, y2, kb * depth},
                               {ka * w2, y2, kb * depth}};
  for (uint32_t k = 0; k < 4; ++k) {
    // Only x, y and z are written; w keeps the one that ResetNodeState stored.
    for (uint32_t i = 0; i < 3; ++i) Store<float>(node + 8048 + 16 * k + 4 * i, corners[k][i]);
  }
  // Keeps an untouched copy of all four corners, w included. InitNodeB takes its pivots from this
  // copy.
  std::memmove(GuestToHost(node + 8368), GuestToHost(node + 8048), 64);
}

// The part of initialisation that all kinds share. The node keeps the address of the record but
// does not own it: the array's record table does, and other nodes may use the same one.
void InitViewNodeCommon(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index) {
  Node(node)->elementRecord = record;
  CreateNodeText(node, record, parameters);
  CreateOwnedAnimator(node, record);
  const uint32_t d = Definition(record);
  CreateNodeParts(node + 8312, Load<uint32_t>(d + 92), d);
  // A non-zero switch byte leaves the effect groups out; the node then keeps the empty set from
  // its constructor.
  if (Load<uint8_t>(kEffectGroupSwitch) == 0) InitNodeEffectGroups(node + 8320, record);
  InitNodeLights(node + 8336, record);
  InitNodeEmitters(node + 8344, record, index);
}

void InitNodeA(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index) {
  InitNodeCorners(node, record);
  InitViewNodeCommon(node, record, parameters, index);
}

void InitNodeB(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index) {
  InitNodeCorners(node, record);
  InitViewNodeCommon(node, record, parameters, index);
  auto b = GuestRef<ViewNodeB>(node);
  // The two pivots begin as rest corners 0 and 1, swapped in memory order, and then have x
  // replaced by plus and minus the definition's offset. Height, depth and w stay those of the
  // corners.
  Copy16(node + 8448, node + 8368);
  Copy16(node + 8432, node + 8384);
  const uint32_t d = Definition(record);
  const float offset = Load<float>(d + 76);
  b->pivot1[0] = offset;
  b->pivot0[0] = -offset;
  // The distance along x from the offset pivot to corner 0, computed with one rounding. Its
  // reciprocal is the shear scale: a corner at 0.9 and an offset of 0.4 give 0.5 and a scale of 2.
  // The offset must therefore differ from the corner's x.
  const float q = std::fmaf(NodeConstant(kCornerConstantB), Load<float>(d + 52), -offset);
  b->shearScale = NodeConstant(kImageOne) / q;
}

// This class has no corners, so it calls the state reset itself.
void InitNodeC(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index) {
  ResetNodeState(node);
  InitViewNodeCommon(node, record, parameters, index);
}

void InitNodeD(uint32_t node, uint32_t record, uint32_t parameters, uint32_t index) {
  InitNodeCorners(node, record);
  InitViewNodeCommon(node, record, parameters, index);
  // Reads the node's parts, so it must follow InitViewNodeCommon, which creates them.
  CollectChannelLengths(node + 8312, node + 8432);
}

// Writes the node's root matrix into the given half: rotation, then the optional scale, then the
// position as the fourth row. The position comes last so that the scale cannot touch it.
void BuildNodeRootMatrix(uint32_t node, uint32_t half, uint32_t flag) {
  auto n = Node(node);
  Store<uint8_t>(half + 3978, uint8_t(flag));
  BuildNodeRotation(half, n->angles[0], n->angles[1], n->angles[2]);
  // Only the low byte counts, matching the byte stored above: 0x100 is treated as clear.
  if ((flag & 0xFF) != 0) {
    // The scaled root: diag(t, s, s, 1) x the rotation.
    GuestStackFrame frame;
    const uint32_t scale = frame.Allocate(64);
    const float k0 = NodeConstant(kImageZero), k1 = NodeConstant(kImageOne);
    for (uint32_t i = 0; i < 16; ++i) Store<float>(scale + 4 * i, k0);
    Store<float>(scale, kNodeRootScaleT);
    Store<float>(scale + 20, kNodeRootScaleS);
    Store<float>(scale + 40, kNodeRootScaleS);
    Store<float>(scale + 60, k1);
    // The half is both an input and the destination of this product.
    MultiplyMatrix4x4(half, scale, half);
  }
  std::memmove(GuestToHost(half + 48), GuestToHost(node + 8000), 16);
  // This is the node's own flag, not the scale flag passed in, which went to +3978.
  Store<uint8_t>(half + 3976, n->flag);
}

// Packs the values the parts need into a small guest record: two floats, then mode and part count
// as half words. The result goes into the write half, so what is being drawn does not change. The
// draw context is only reduced to present or absent.
void UpdateNodePartsFromParams(uint32_t node, uint32_t draw_context, uint32_t) {
  auto n = Node(node);
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(16);
  Store<float>(record, n->partParams[0]);
  Store<float>(record + 4, n->partParams[2]);
  Store<uint16_t>(record + 8, n->mode);
  Store<uint16_t>(record + 10, n->partCount);
  UpdateNodeParts(node + 8312, record, NodeWriteHalf(node), draw_context != 0 ? 1 : 0);
}

// The four prepare routines share PrepareNodeHalf and differ only in the steps they switch on. A
// new step belongs there, with a switch set in each of these.
void PrepareNodeAHalf(uint32_t node, uint32_t draw_context, uint32_t second) {
  PrepareNodeHalf(node, draw_context, second, {.colours = true, .corners = true, .shear = false, .owned = true, .delayedEmitters = false});
}

void PrepareNodeBHalf(uint32_t node, uint32_t draw_context, uint32_t second) {
  PrepareNodeHalf(node, draw_context, second, {.colours = true, .corners = true, .shear = true, .owned = false, .delayedEmitters = false});
}

void PrepareNodeCHalf(uint32_t node, uint32_t draw_context, uint32_t second) {
  PrepareNodeHalf(node, draw_context, second, {.colours = false, .corners = false, .shear = false, .owned = true, .delayedEmitters = false});
}

void PrepareNodeDHalf(uint32_t node, uint32_t draw_context, uint32_t second) {
  PrepareNodeHalf(node, draw_context, second, {.colours = true, .corners = true, .shear = false, .owned = true, .delayedEmitters = true});
}

// Sets the value to one, despite the name. Animator 1 uses it as the step for a set direction
// flag, with ClearAnimatorValue as the opposite.
void ResetAnimatorValue(uint32_t animator) { Store<float>(animator + 4, NodeConstant(kImageOne)); }

// Only the low byte of the flag is tested. An object of 0 is skipped by CallNodeAnimator.
void StepAnimatorByFlag(uint32_t object, uint32_t flag) {
  CallNodeAnimator(object, (flag & 0xFF) != 0 ? kNodeAnimatorStepASlot : kNodeAnimatorStepBSlot);
}

// The class word falls back to the base before the memory is freed, which happens only with bit 0
// of the flags set.
uint32_t DeleteNodeAnimator(uint32_t animator, uint32_t flags) {
  Store<uint32_t>(animator, kNodeAnimatorBaseClass);
  if ((flags & 1) != 0) console::OperatorDelete(animator);
  return animator;
}

uint32_t DeleteOwnedAnimator(uint32_t animator, uint32_t flags) { return DeleteNodeAnimator(animator, flags); }

void ResetNodeDriverA(uint32_t object) {
  const float k0 = NodeConstant(kImageZero);
  Store<float>(object + 4, k0);
  Store<float>(object + 8, k0);
}

void ResetNodeDriverB(uint32_t object) {
  ResetNodeDriverA(object);
  Store<float>(object + 16, NodeConstant(kImageZero));
}

// Here +8 is not a float but the object's own address. That is the layout ConstructViewNode gives
// animator 3: value, seed, envelope.
void ResetNodeDriverC(uint32_t object) {
  const float k0 = NodeConstant(kImageZero);
  Store<uint32_t>(object + 8, object);
  Store<float>(object + 4, k0);
  Store<float>(object + 12, k0);
}

// Raises both floats of the pair by one step and stops at the ceiling. With a step of 0.25 a pair
// starting at 0 takes the values 0.25, 0.5, 0.75 and then 1; a value of 0.9 ends at the ceiling
// and not at 1.15.
void RaiseOwnedAnimator(uint32_t animator) {
  const float ceiling = NodeConstant(kAnimatorPairCeiling), step = NodeConstant(kOwnedPairRiseStep);
  for (const uint32_t value : {animator + 4, animator + 8}) {
    const float raised = Load<float>(value) + step;
    Store<float>(value, raised >= ceiling ? ceiling : raised);
  }
}

void StepOwnedAnimator(uint32_t animator) { DecayAnimatorPair(animator); }
void StepHingeAnimator(uint32_t animator) { StepCountdownAnimator(animator); }

// The pair is raised before the countdown step runs.
void RaiseHingeAnimator(uint32_t animator) {
  RaiseOwnedAnimator(animator);
  StepAnimatorCountdown(animator);
}

void ApplyHingeAnimator(uint32_t animator, uint32_t half) { BuildHingeMatrices(animator, half); }

// Chooses the node's owned animator: a hinge animator when the definition carries a usable
// animator record at +80, otherwise the default one. Bad records fall back to the default and do
// not fail the node. The field is overwritten without releasing an earlier animator, so it must be
// empty on entry.
void CreateOwnedAnimator(uint32_t node, uint32_t record) {
  static OnceFlag refused_record, refused_index;
  const uint32_t d = Definition(record);
  const float k0 = NodeConstant(kImageZero);
  uint32_t a = d != 0 ? Load<uint32_t>(d + 80) : 0;
  if (a != 0) {
    console::HeapExtent extent;
    // The whole record must lie between the definition's start and the end of its heap block. The
    // sum is done in 64 bits because it could wrap in 32: 0xFFFFFFF0 + 36 would become 0x14 and
    // pass.
    const bool inside = console::FindHeapExtent(d, extent) && a >= d &&
                        uint64_t(a) + kAnimatorRecordBytes <= uint64_t(extent.start) + extent.size;
    if (!inside) {
      WarnNodeOnce(refused_record, fmt::format("node definition {:08X}: its animator record lies outside the "
                                           "definition; the node takes the default animator",
                                           d));
      a = 0;
    } else if (Load<uint16_t>(a + 4) >= kNodeMatrixCount) {
      WarnNodeOnce(refused_index, fmt::format("node definition {:08X}: its animator names matrix {} (at most {}); "
                                          "the node takes the default animator",
                                          d, Load<uint16_t>(a + 4), kNodeMatrixCount - 1));
      a = 0;
    }
  }
  // A failed allocation (logged by the allocator) leaves the node without
  // an owned animator; its steps skip an empty word.
  uint32_t owned = 0;
  if (a == 0) {
    owned = console::OperatorNewForInput(kOwnedAnimatorBytes);
    if (owned == 0) {
      Node(node)->ownedAnimator = 0;
      return;
    }
    Store<uint32_t>(owned, kDefaultOwnedAnimatorClass);
    Store<float>(owned + 4, k0);
    Store<float>(owned + 8, k0);
  } else {
    owned = console::OperatorNewForInput(kHingeAnimatorBytes);
    if (owned == 0) {
      Node(node)->ownedAnimator = 0;
      return;
    }
    std::memset(GuestToHost(owned), 0, kHingeAnimatorBytes);
    // Byte +7 selects between two class words, but both tables hold the same routines, so only the
    // class word differs.
    Store<uint32_t>(owned, Load<uint8_t>(a + 7) == 1 ? kHingeAnimatorClassB : kHingeAnimatorClass);
    for (uint32_t i = 1; i <= 4; ++i) Store<float>(owned + 4 * i, k0);
    // Must follow the loop, whose third round clears this same float at +12.
    Store<float>(owned + 12, Load<float>(a + 32));
    SetDriverValues(owned, Load<float>(a + 8), Load<float>(a + 12), Load<float>(a + 16));
    for (uint32_t i = 0; i < 3; ++i) Store<float>(owned + 20 + 4 * i, Load<float>(a + 20 + 4 * i));
    // The matrix index was checked against kNodeMatrixCount above; it is widened here from 16 to
    // 32 bits.
    Store<int32_t>(owned + 64, Load<uint16_t>(a + 4));
  }
  Node(node)->ownedAnimator = owned;
}

void SetDriverValues(uint32_t driver, float a, float b, float c) { SetMirroredPointRows(driver, a, b, c); }

// Moves the node's animators according to its direction flag. Animator 1 and the owned animator
// take step A when it is set and step B when it is clear; the flicker and float channels are
// driven by the part parameters and mode instead.
void StepNodeAnimatorsByFlag(uint32_t node) {
  auto n = Node(node);
  const uint32_t slot = n->direction != 0 ? kNodeAnimatorStepASlot : kNodeAnimatorStepBSlot;
  CallNodeAnimator(node + 8276, slot);
  CallNodeAnimator(n->ownedAnimator, slot);
  StepFlickerAnimator(node + 8296, n->partParams[2]);
  const uint32_t animator2 = node + 8288;
  // The low byte of the mode is read as signed. Mode 1 with part count 5 gives 5; mode 0, or a low
  // byte of 0x80 (-128), gives -1, meaning no channel.
  const int32_t input = int8_t(n->mode) > 0 ? int32_t(uint16_t(n->partCount)) : -1;
  // Both steps of animator 2 are the same routine, so the direction does not matter here. It needs
  // the channel index as a second argument, which CallNodeAnimator does not pass.
  CallGuest(VirtualRoutine(animator2, kNodeAnimatorStepASlot), animator2, uint32_t(input));
}

// The frame step, called once per used slot by UpdateViewNodeB. In the animator tables above, that
// slot holds an empty method for each class, so the refresh of the parts is what has an effect.
void StepNodeAnimators(uint32_t node) {
  CallNodeAnimator(Node(node)->ownedAnimator, kNodeAnimatorFrameSlot);
  CallNodeAnimator(node + 8276, kNodeAnimatorFrameSlot);
  CallNodeAnimator(node + 8288, kNodeAnimatorFrameSlot);
  CallNodeAnimator(node + 8296, kNodeAnimatorFrameSlot);
  RefreshNodeParts(node + 8312);
}

// Releases everything the node owns and leaves it hidden but still constructed. The releases zero
// their words, so the delete paths can call it again. The element record is only forgotten,
// because other nodes may share it.
void ClearViewNode(uint32_t node) {
  DestroyNodeEmitterSet(node + 8344);
  FreeNodeLightArray(node + 8336);
  ReleaseLightSet(node + 8320);
  ReleaseNodeParts(node + 8312);
  ReleaseOwnedObjectA(node + 8284);
  HideViewNode(node);
  Node(node)->elementRecord = 0;
}

void HideViewNode(uint32_t node) {
  Node(node)->state = 0;
  // The bit is set in both halves, so the node stays hidden whichever half is read next.
  Store<uint8_t>(node + 16 + 3977, Load<uint8_t>(node + 16 + 3977) | 1);
  Store<uint8_t>(node + 4000 + 3977, Load<uint8_t>(node + 4000 + 3977) | 1);
  ReleaseNodeText(node + 7984);
  // These two are the word at +3972 of each half: 16 + 3972 and 4000 + 3972. They are cleared in
  // both halves once the text object is gone.
  Store<uint32_t>(node + 3988, 0);
  Store<uint32_t>(node + 7972, 0);
}

void ReleaseNodeText(uint32_t text_word) {
  if (const uint32_t text = Load<uint32_t>(text_word); text != 0) {
    // The text's contents go before the memory that holds them.
    ReleaseImageSlotSet(text);  // ReleaseTextObject
    console::OperatorDelete(text);
  }
  Store<uint32_t>(text_word, 0);
}

// Pointer and count are zeroed after the release. DestructViewNode relies on this, as it often
// runs after ClearViewNode has emptied the same set.
void DestroyNodeEmitterSet(uint32_t set) {
  if (const uint32_t emitters = Load<uint32_t>(set + 8); emitters != 0) DeleteNodeEmitters(emitters, 3);
  Store<uint32_t>(set + 8, 0);
  Store<uint16_t>(set + 6, 0);
}

// Despite its name this empties the effect group set at +8320; the lights go through
// FreeNodeLightArray.
void ReleaseLightSet(uint32_t set) {
  if (const uint32_t records = Load<uint32_t>(set + 8); records != 0) DeleteEffectGroupRecords(records, 3);
  Store<uint32_t>(set + 8, 0);
  Store<uint32_t>(set + 4, 0);
  Store<uint32_t>(set, 0);
}

// Marks raw memory as an empty array. It frees nothing, so an array in use must go through
// DestroyNodeList instead. CreateNodeArray needs the capacity of 0 set here.
uint32_t InitNodeArray(uint32_t array) {
  auto a = Array(array);
  a->capacity = 0;
  a->slots = 0;
  a->activeList = 0;
  a->records = 0;
  a->recordWord = 0;
  for (int k = 3; k >= 0; --k) {
    a->listCounts[k] = 0;
    a->lists[k] = 0;
  }
  a->tableMode = 0;
  a->focusDetail = 0;
  a->tableByte = 0;
  a->fadeStart = NodeConstant(kNodeFadeStart);
  a->fadeScale = NodeConstant(kImageOne);
  return array;
}

// Allocates the slots, the pass lists and the record table for an empty array. An array that
// already has a capacity is left alone and 0 is returned.
uint8_t CreateNodeArray(uint32_t array, uint32_t capacity, uint32_t lists) {
  static OnceFlag clamped;
  auto a = Array(array);
  if (a->capacity > 0) return 0;
  // Only the low 16 bits count: 0x10020 gives 32. The capacity is stored as a signed 16-bit
  // number, so values above 32767 do not fit.
  const uint64_t n = capacity & 0xFFFF;
  if (lists > kNodePassListCount) {
    WarnNodeOnce(clamped, fmt::format("a node array takes at most {} pass lists, not {}", kNodePassListCount, lists));
    lists = kNodePassListCount;
  }
  // Sound form: when any table cannot be had the array stays empty (no
  // capacity, no tables), so no caller walks or appends to a missing table.
  const uint32_t slots = console::OperatorNewForInput(uint32_t(48 * n));
  uint32_t pass_lists[kNodePassListCount] = {};
  bool made = slots != 0;
  // Stops at the first failed list; the entries after it keep their 0 for the cleanup below.
  for (uint32_t k = 0; made && k < lists; ++k) {
    pass_lists[k] = console::OperatorNewForInput(uint32_t(4 * n));
    made = pass_lists[k] != 0;
  }
  const uint32_t records = made ? console::OperatorNewForInput(uint32_t(8 * n)) : 0;
  if (!made || records == 0) {
    for (uint32_t table : pass_lists) console::OperatorDelete(table);
    console::OperatorDelete(slots);
    a->capacity = 0;
    a->slots = 0;
    return 0;
  }
  a->capacity = int16_t(n);
  const float k0 = NodeConstant(kImageZero);
  for (uint32_t i = 0; i < n; ++i) {
    auto s = GuestRef<NodeSlot>(slots + 48 * i);
    s->sortKey = k0;
    s->node = 0;
    // Kind -1 marks an unused slot; the event and frame loops skip it.
    s->kind = -1;
    s->labelFlag = 0;
    s->heightOffset = k0;
  }
  a->slots = slots;
  for (uint32_t k = 0; k < lists; ++k) {
    a->lists[k] = pass_lists[k];
    a->listCounts[k] = 0;
  }
  a->activeList = a->lists[0];
  a->activeCount = 0;
  // A zero word marks the end of the used records, so both the search and the release of records
  // depend on this clearing.
  std::memset(GuestToHost(records), 0, 8 * n);
  a->records = records;
  a->recordWord = 0;
  a->focusSlot = 0;
  return 1;
}

// Allocates and constructs a node of the definition's kind and stores it in the slot. Any failure
// leaves the slot's node word at 0. A node already in the slot is not released here;
// CreateViewNode does that first.
uint32_t CreateNodeForSlot(uint32_t, uint32_t record, uint32_t slot) {
  const uint32_t kind = Load<uint16_t>(Definition(record) + 8);
  auto s = GuestRef<NodeSlot>(slot);
  // The kind comes from model data, so it is checked before it indexes the table.
  if (kind > kLastNodeKind) {
    s->node = 0;
    return 0;
  }
  const NodeKind& k = kNodeKinds[kind];
  const uint32_t memory = console::OperatorNewForInput(k.bytes);
  if (memory == 0) {
    s->node = 0;
    return 0;
  }
  const uint32_t node = k.construct(memory);
  s->radius = NodeConstant(k.radius);
  s->node = node;
  return 1;
}

// Puts a new node into a slot and returns 1, or 0 on failure. The value becomes the slot's kind,
// and value 2 also asks for a record with the draw flag set.
uint32_t CreateViewNode(uint32_t array, uint32_t index, uint32_t source, uint32_t value, uint32_t parameters) {
  auto a = Array(array);
  if (int32_t(index) < 0 || int32_t(index) >= a->capacity || source == 0 || a->slots == 0) return 0;
  // The record is obtained before the old node is touched, so a bad source leaves the slot as it
  // was. A failure after the release below leaves the slot empty.
  const uint32_t record = AcquireElementRecord(array, source, value == 2 ? 1 : 0);
  if (record == 0) return 0;
  const uint32_t slot = SlotAddress(array, index);
  // A slot that still holds a node gives it up first, so no node is lost.
  if (Load<uint32_t>(slot + 4) != 0) ReleaseViewNode(array, index);
  if (CreateNodeForSlot(0, record, slot) == 0) return 0;
  const uint32_t node = Load<uint32_t>(slot + 4);
  // Called through the class table because the init routine depends on the class just constructed.
  CallGuest(VirtualRoutine(node, kNodeInitSlot), node, record, parameters, index);
  // The kind is written last; until then the slot still reads -1 and the loops pass over it.
  Store<int16_t>(slot + 8, int16_t(value));
  return 1;
}

// Finds the record for a source and flag, or makes one in the first free entry. The same source
// with another flag gets a record of its own. Entries fill from the front without gaps, so a zero
// entry ends the search. Records outlive their nodes, and a full table with no match returns 0.
uint32_t AcquireElementRecord(uint32_t array, uint32_t source, uint8_t flag) {
  auto a = Array(array);
  const uint32_t table = a->records;
  if (table == 0) return 0;
  for (int32_t i = 0; i < a->capacity; ++i) {
    const uint32_t entry = table + 8 * uint32_t(i);
    const uint32_t record = Load<uint32_t>(entry);
    if (record == 0) {
      const uint32_t made = console::OperatorNewForInput(sizeof(ModelRecord));
      if (made == 0) return 0;  // the entry stays free
      ClearModelRecord(made);
      // A definition the model reader refuses (logged there) makes no record.
      if (AttachModelFile(made, source, flag) == 0) {
        console::OperatorDelete(made);
        // The entry was never written, so a later call can try the same place again.
        return 0;
      }
      Store<uint32_t>(entry, made);
      Store<uint32_t>(entry + 4, 0);
      return made;
    }
    auto r = GuestRef<ModelRecord>(record);
    if (r->file == source && r->drawFlag == flag) return record;
  }
  return 0;
}

void ReleaseElementEntry(uint32_t entry) {
  if (const uint32_t record = Load<uint32_t>(entry); record != 0) {
    // The record's contents are released before its memory.
    ReleaseModelRecord(record);
    console::OperatorDelete(record);
  }
  Store<uint32_t>(entry, 0);
  Store<uint32_t>(entry + 4, 0);
}

// Frees every record of the array. Nodes hold plain addresses of these records, so they must be
// released first, as DestroyNodeList does.
void ReleaseNodeArrayRecords(uint32_t array) {
  auto a = Array(array);
  const uint32_t table = a->records;
  if (table == 0) return;
  for (int32_t i = 0; i < a->capacity; ++i) {
    const uint32_t entry = table + 8 * uint32_t(i);
    // Safe as a stop because AcquireElementRecord leaves no gaps.
    if (Load<uint32_t>(entry) == 0) break;
    ReleaseElementEntry(entry);
  }
}

// Empties one slot; an index out of range is ignored. The kind goes to -1 before the node is
// deleted, so the slot already counts as unused. The model record stays in the table for reuse.
void ReleaseViewNode(uint32_t array, uint32_t index) {
  auto a = Array(array);
  if (int32_t(index) < 0 || int32_t(index) >= a->capacity || a->slots == 0) return;
  const uint32_t slot = SlotAddress(array, index);
  Store<int16_t>(slot + 8, -1);
  ReleaseOwnedObjectB(slot + 4);
  // Labels are kept by slot index, so one that belongs to this slot has to be cleared with the
  // node.
  if (Load<uint8_t>(slot + 10) != 0) ClearNodeLabel(index);
}

// Exchanges the read and write halves of every node: selector 0 becomes 1 and 1 becomes 0. A
// second call without new writes in between would bring the older half back.
void SwapViewNodeBuffers(uint32_t array) {
  auto a = Array(array);
  if (a->slots == 0) return;
  for (int32_t i = 0; i < a->capacity; ++i) {
    if (const uint32_t node = Load<uint32_t>(SlotAddress(array, uint32_t(i)) + 4); node != 0) {
      Store<uint8_t>(node + kViewNodeHalfSelector, uint8_t(1 - Load<uint8_t>(node + kViewNodeHalfSelector)));
    }
  }
}

void SetNodeListMode(uint32_t array, uint32_t mode, uint32_t byte) {
  auto a = Array(array);
  a->tableByte = uint8_t(byte);
  // The byte above is stored for any mode, but a mode outside 1 to 4 leaves the rest unchanged.
  if (mode < 1 || mode > 4) return;
  // Modes 1 and 2 are stored as given without focus detail; modes 3 and 4 are both stored as 3
  // with it.
  a->tableMode = uint8_t(mode < 3 ? mode : 3);
  a->focusDetail = mode >= 3 ? 1 : 0;
  // View-space depths, negative in front of the camera, with the nearer threshold first: -60, then
  // -150.
  a->detailThresholds[0] = NodeConstant(kNodeDetailThresholdA);
  a->detailThresholds[1] = NodeConstant(kNodeFadeStart);
}

void ClearNodeListMode(uint32_t array) {
  auto a = Array(array);
  a->tableMode = 0;
  a->focusDetail = 0;
  a->tableByte = 0;
}

// Sends the node event to every used slot with the flag turned round: a non-zero flag reaches the
// nodes as 0 and a zero flag as 1. AnimateReadHalf sees that number in place of a draw state and
// keeps its mask.
void DispatchNodeEvent(uint32_t array, uint32_t flag) {
  auto a = Array(array);
  if (a->slots == 0) return;
  const uint32_t inverted = flag == 0 ? 1 : 0;
  for (int32_t i = 0; i < a->capacity; ++i) {
    const uint32_t slot = SlotAddress(array, uint32_t(i));
    const uint32_t node = Load<uint32_t>(slot + 4);
    if (Load<int16_t>(slot + 8) == -1 || node == 0) continue;
    CallGuest(VirtualRoutine(node, kNodeEventSlot), node, inverted, uint32_t(a->tableByte));
  }
}

// Empties the array in dependency order: nodes, then the records they use, then the tables. The
// capacity is zeroed only after the loops that need it, and its 0 lets CreateNodeArray be called
// again. The array object itself is not freed.
void DestroyNodeList(uint32_t array) {
  auto a = Array(array);
  if (a->slots != 0) {
    for (int32_t i = 0; i < a->capacity; ++i) {
      // Tests the node word and not the kind, so a node whose slot still reads -1 is released as
      // well.
      if (Load<uint32_t>(SlotAddress(array, uint32_t(i)) + 4) != 0) ReleaseViewNode(array, uint32_t(i));
    }
  }
  ReleaseNodeArrayRecords(array);
  FreeArrayWord(array + offsetof(NodeArray, slots));
  for (uint32_t k = 0; k < kNodePassListCount; ++k) {
    FreeArrayWord(array + offsetof(NodeArray, lists) + 4 * k);
    a->listCounts[k] = 0;
  }
  FreeArrayWord(array + offsetof(NodeArray, records));
  // Only cleared, not freed: CreateNodeArray points it at lists[0], which the loop above has
  // already freed.
  a->activeList = 0;
  a->activeCount = 0;
  a->capacity = 0;
  a->recordWord = 0;
  ReleaseEffectNodes();
}

void DestroyNodeListB(uint32_t array) { DestroyNodeList(array); }

// Sets the text lines of the node in a slot; returns 1 when a node was there to take them.
uint32_t ExecViewCommand40(uint32_t array, uint32_t index, uint32_t payload) {
  auto a = Array(array);
  // Sound form: negative indices and empty slots are refused too.
  if (int32_t(index) < 0 || int32_t(index) >= a->capacity || a->slots == 0) return 0;
  const uint32_t node = Load<uint32_t>(SlotAddress(array, index) + 4);
  if (node == 0) return 0;
  SetNodeTextLines(node, payload);
  return 1;
}

// Steps each slot that has both a kind and a node; a slot missing either is skipped.
void UpdateViewNodeB(uint32_t array) {
  auto a = Array(array);
  if (a->capacity <= 0 || a->slots == 0) return;
  for (int32_t i = 0; i < a->capacity; ++i) {
    const uint32_t slot = SlotAddress(array, uint32_t(i));
    const uint32_t node = Load<uint32_t>(slot + 4);
    if (Load<int16_t>(slot + 8) != -1 && node != 0) StepNodeAnimators(node);
  }
}

// Quicksort of the slot addresses in the active list, ascending by sort key, with both bounds
// included. Depths in front of the camera are negative, so the farthest slot comes first: -50,
// -10, -90 becomes -90, -50, -10. Slots themselves do not move, and equal keys may change order.
void SortNodeListByKey(uint32_t array, int32_t lo, int32_t hi) {
  const uint32_t list = Array(array)->activeList;
  const auto at = [list](int32_t i) { return list + 4 * uint32_t(i); };
  // The sort key is the first float of a slot.
  const auto key = [](uint32_t slot) { return Load<float>(slot); };
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    const uint32_t pivot = Load<uint32_t>(at(mid));
    // The first entry moves into the pivot's place, which frees position lo. The partition then
    // works from lo + 1, and lo is filled again below.
    Store<uint32_t>(at(mid), Load<uint32_t>(at(lo)));
    int32_t last = lo;
    for (int32_t j = lo + 1; j <= hi; ++j) {
      if (key(Load<uint32_t>(at(j))) < key(pivot)) {
        ++last;
        const uint32_t t = Load<uint32_t>(at(last));
        Store<uint32_t>(at(last), Load<uint32_t>(at(j)));
        Store<uint32_t>(at(j), t);
      }
    }
    Store<uint32_t>(at(lo), Load<uint32_t>(at(last)));
    Store<uint32_t>(at(last), pivot);
    // Recurses into the left part and lets the loop handle the right. An empty or single-entry
    // range ends at once.
    SortNodeListByKey(array, lo, last - 1);
    lo = last + 1;
  }
}

// For animators, whose delete routine is in slot 0; the flag 1 also frees the memory. It takes the
// address of the owning word so that it can zero it.
void ReleaseOwnedObjectA(uint32_t field) {
  if (const uint32_t object = Load<uint32_t>(field); object != 0) {
    CallGuest(VirtualRoutine(object, 0), object, 1u);
  }
  Store<uint32_t>(field, 0);
}

// For nodes, whose delete routine has its own slot. Slot 0 of a node is an empty method, so
// ReleaseOwnedObjectA would drop the node without freeing it.
void ReleaseOwnedObjectB(uint32_t field) {
  if (const uint32_t object = Load<uint32_t>(field); object != 0) {
    CallGuest(VirtualRoutine(object, kNodeDeleteSlot), object, 1u);
  }
  Store<uint32_t>(field, 0);
}

void WriteViewNodeImageData() {
  // Values by role. Sort keys are view-space depths, negative in front of
  // the camera: detail level 1 nearer than 60, fading from 100 to the
  // pass's distance; kind-2 nodes may stand up to 5 behind the viewer in
  // the passes that ask for it. Radii of a car-sized and a larger node.
  Store<float>(kNodeDetailThresholdA, -60.0f);
  Store<float>(kNodeRadiusKind0, 3.0f);
  Store<float>(kNodeRadiusKind1, 4.0f);
  Store<float>(kNodeFadeEnd, -100.0f);
  Store<float>(kKind2BehindLimit, 5.0f);
}

void WriteOwnedAnimatorImageData() {
  // By role: a quarter of the ceiling a step, so that a lamp on the pair
  // lights within four frames (the decay takes it down over twenty).
  Store<float>(kOwnedPairRiseStep, 0.25f);
}

// SetNodeListMode also uses this as its second detail threshold, so changing it moves both.
void WriteNodeFadeStart() { Store<float>(kNodeFadeStart, -150.0f); }
void WriteNodeKind3Radius() { Store<float>(kNodeRadiusKind3, 2.0f); }
void WriteNodeParamScale() { Store<float>(kNodeParamScale, 1.0f); }

void WriteViewNodeClassTables() {
  WriteClassTable(kViewNodeClass, kBaseNodeSlots);
  WriteClassTable(kViewNodeAClass, kNodeASlots);
  WriteClassTable(kViewNodeBClass, kNodeBSlots);
  WriteClassTable(kViewNodeCClass, kNodeCSlots);
  WriteClassTable(kViewNodeDClass, kNodeDSlots);
  WriteClassTable(kNodeAnimatorBaseClass, kAnimatorBaseSlots);
  WriteClassTable(kNodeAnimator1Class, kAnimator1Slots);
  WriteClassTable(kNodeAnimator2Class, kAnimator2Slots);
  // Animator 3 has the empty base slots because its flicker is stepped by a direct call to
  // StepFlickerAnimator.
  WriteClassTable(kNodeAnimator3Class, kAnimatorBaseSlots);
  WriteClassTable(kDefaultOwnedAnimatorClass, kDefaultOwnedSlots);
  WriteClassTable(kHingeAnimatorClass, kHingeSlots);
  WriteClassTable(kHingeAnimatorClassB, kHingeSlots);
}

// Makes the routines behind the class tables callable from guest code. Each slot list written
// above must be registered here; the list for animator 3 and the one for the second hinge class
// are shared, so they appear once.
void RegisterViewNodeRoutines(rex::FunctionTableBuilder& builder) {
  RegisterNodeHelperRoutines(builder);
  RegisterClassTable(builder, kBaseNodeSlots);
  RegisterClassTable(builder, kNodeASlots);
  RegisterClassTable(builder, kNodeBSlots);
  RegisterClassTable(builder, kNodeCSlots);
  RegisterClassTable(builder, kNodeDSlots);
  RegisterClassTable(builder, kAnimatorBaseSlots);
  RegisterClassTable(builder, kAnimator1Slots);
  RegisterClassTable(builder, kAnimator2Slots);
  RegisterClassTable(builder, kDefaultOwnedSlots);
  RegisterClassTable(builder, kHingeSlots);
}

}  // namespace game
