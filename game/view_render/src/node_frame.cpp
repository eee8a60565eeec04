/*
 * Carries a view node from its update record to a sorted draw list. An update copies the record
 * into the node, and PrepareNodeHalf then turns node state into the write half: flags, parameters,
 * matrices and emitter steps. Drawing works from the read half: DrawViewStep sets the fade values
 * and the pass's list, BuildVisibleNodeList culls the nodes and fills that list, and a sort by
 * depth key finishes it. The byte at +3977 links the two sides, since its low two bits decide
 * whether a node is drawn.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "game/cameras/tangent.h"
#include "game/math/math_data.h"
#include "game/render_queue/model_files.h"
#include "game/render_queue/text_labels.h"
#include "game/scene_objects/scalar_cosine.h"
#include "game/scene_objects/vector_transform.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/node_matrices.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/node_state.h"
#include "game/view_render/view_nodes.h"

namespace game {

namespace {

float FrameConstant(uint32_t address) { return Load<float>(address); }
auto FrameNode(uint32_t node) { return GuestRef<ViewNode>(node); }
auto NodeList(uint32_t array) { return GuestRef<NodeArray>(array); }

// Moves the three components as raw words, so their bits arrive unchanged, and completes the
// 16-byte vector with one as its fourth component.
void CopyTriple(uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 3; ++i) Store<uint32_t>(to + 4 * i, Load<uint32_t>(from + 4 * i));
  Store<float>(to + 12, FrameConstant(kImageOne));
}

}  // namespace

// The record packs its vectors every 12 bytes while the node keeps them every 16, hence the
// differing strides. Flags tested against zero are reduced to 0 or 1, so later code can rely on
// those two values.
void ApplyNodeUpdateRecord(uint32_t node, uint32_t record) {
  auto n = FrameNode(node);
  auto r = GuestRef<NodeUpdateRecord>(record);
  n->state = r->state;
  n->mode = r->mode;
  n->direction = r->direction != 0 ? 1 : 0;
  n->flag = r->flag != 0 ? 1 : 0;
  n->emitterTrigger = r->emitterTrigger != 0 ? 1 : 0;
  n->counterEnable = r->counterEnable;
  CopyTriple(node + 8000, record + 16);
  CopyTriple(node + 8016, record + 28);
  CopyTriple(node + 8032, record + 40);
  for (uint32_t k = 0; k < 4; ++k) {
    CopyTriple(node + 8048 + 16 * k, record + 52 + 12 * k);
    CopyTriple(node + 8112 + 16 * k, record + 100 + 12 * k);
  }
  n->colourValues[0] = r->colourValues[0];
  n->colourValues[1] = r->colourValues[1];
  for (uint32_t i = 0; i < 4; ++i) n->halfParams[i] = r->halfParams[i];
  for (uint32_t i = 0; i < 3; ++i) n->partParams[i] = r->partParams[i];
  // Only the low 16 bits of the part count are kept, and the emitter step reads it back as
  // unsigned.
  n->partCount = uint16_t(uint32_t(r->partCount));
  n->halfParamsE[0] = r->halfParamsE[0];
  n->halfParamsE[1] = r->halfParamsE[1];
  CopyTriple(node + 8240, record + 244);
  n->shadingValue = r->shadingValue;
  CopyTriple(node + 8256, record + 332);
}

void CopyNodeParamsToHalf(uint32_t node, uint32_t half, uint32_t flag) {
  auto n = FrameNode(node);
  // The animators are stepped before their values are read below, so the half receives this step's
  // values. A zero low byte copies the current values without advancing them.
  if ((flag & 0xFF) != 0) StepNodeAnimatorsByFlag(node);
  const float ks = FrameConstant(kNodeParamScale), k0 = FrameConstant(kImageZero);
  const float v2 = n->animator2.value;
  const uint32_t owned = n->ownedAnimator;
  Store<float>(half + 3904, ks * float(n->animator1.value));
  Store<float>(half + 3908, n->direction != 0 ? ks : k0);
  Store<float>(half + 3912, owned != 0 ? Load<float>(owned + 4) : k0);
  Store<float>(half + 3916, owned != 0 ? Load<float>(owned + 8) : k0);
  Store<float>(half + 3896, n->halfParams[2] * ks);
  Store<float>(half + 3900, n->halfParams[3] * ks);
  Store<float>(half + 3888, n->halfParams[0]);
  Store<float>(half + 3892, n->halfParams[1]);
  Store<float>(half + 3920, n->animator3.value);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(half + 3840 + 4 * i, n->colour[i]);
  // Each row says which of five channels receive the second animator's value in that mode; the
  // rest get zero. Mode 2 feeds channels 0, 2 and 4, which are offsets 3924, 3932 and 3940. A mode
  // outside 0 to 3 leaves the channels as they were.
  static constexpr bool kPattern[4][5] = {
      {false, false, false, false, false},
      {true, true, false, false, false},
      {true, false, true, false, true},
      {true, false, false, true, true},
  };
  const int8_t mode = int8_t(n->mode);
  if (mode < 0 || mode > 3) return;
  for (uint32_t i = 0; i < 5; ++i) Store<float>(half + 3924 + 4 * i, kPattern[mode][i] ? v2 : k0);
}

// Advances an emitter set by one step. Restart and stop are worked out against the stored mode, so
// both must be computed before it is overwritten. A restart needs a change to a new non-zero mode;
// a stop needs an old non-zero mode and either mode 0 or no count.
void StepNodeEmitters(uint32_t set, uint32_t half, uint32_t trigger, int32_t mode, int32_t count) {
  auto s = GuestRef<NodeEmitterSet>(set);
  const int32_t old_mode = int8_t(s->mode);
  const bool restart = mode != 0 && mode != old_mode;
  const bool stop = old_mode != 0 && (count <= 0 || mode == 0);
  s->mode = uint8_t(mode);
  bool wrap = false;
  if ((trigger & 0xFF) != 0) {
    s->counter = 1;
  } else if (s->counter > 0) {
    s->counter = s->counter + 1;
    // A trigger sets the counter to 1 and each step without one adds 1, so the sixteenth such step
    // reaches 17, resets it and stops the triggered effects. A fresh trigger begins the count
    // again.
    if (s->counter > 16) {
      s->counter = 0;
      wrap = true;
    }
  }
  const bool triggered = (trigger & 0xFF) != 0;
  for (uint32_t e = 0; e < s->count && s->emitters != 0; ++e) {
    const uint32_t emitter = s->emitters + sizeof(NodeEmitter) * e;
    if (stop) StopEmitterRandomEffect(emitter);
    if (wrap) StopEmitterEffectA(emitter);
    // An emitter that has just started skips the emit call for this step. The random effect is
    // tried first, and once it runs StartEmitterEffectD refuses the emitter.
    if (restart && StartEmitterRandomEffect(emitter, half, mode, count, s->slot) == 1) continue;
    if (triggered && StartEmitterEffectD(emitter, half, s->slot) == 1) continue;
    EmitEmitterEffectBC(emitter, half, mode, count, s->slot);
  }
}

void StopNodeEmitters(uint32_t set) {
  auto s = GuestRef<NodeEmitterSet>(set);
  // Both values are saved before being cleared because they tell which kinds of effect may still
  // be running.
  const int32_t counter = s->counter;
  const uint8_t mode = s->mode;
  s->counter = 0;
  s->mode = 0;
  for (uint32_t e = 0; e < s->count && s->emitters != 0; ++e) {
    const uint32_t emitter = s->emitters + sizeof(NodeEmitter) * e;
    if (counter > 0) StopEmitterEffectA(emitter);
    if (int8_t(mode) > 0) StopEmitterRandomEffect(emitter);
  }
}

// Fills the write half for one frame. The low byte of draw_context also decides whether
// CopyNodeParamsToHalf steps the animators.
void PrepareNodeHalf(uint32_t node, uint32_t draw_context, uint32_t second, NodeHalfSteps steps) {
  auto n = FrameNode(node);
  const uint32_t half = NodeWriteHalf(node);
  const int8_t s = n->state;
  // A negative state gives 1, zero gives 2 and a positive state gives 0. Bit 1 also drops the
  // node's label in BuildVisibleNodeList, whereas bit 2 hides the node but keeps its label
  // following it.
  Store<uint8_t>(half + 3977, s < 0 ? 1 : s == 0 ? 2 : 0);
  if (s < 0) {
    StopNodeEmitters(node + 8344);
    return;
  }
  CopyNodeParamsToHalf(node, half, draw_context);
  Store<float>(half + 3948, n->halfParamsE[0]);
  Store<float>(half + 3952, n->halfParamsE[1]);
  for (uint32_t i = 0; i < 3; ++i) Store<float>(half + 3956 + 4 * i, n->vectorE[i]);
  if (steps.colours) SetHalfColours(node, half);
  BuildNodeRootMatrix(node, half, second);
  if (steps.corners) UpdateNodeJoints(node, half);
  if (steps.shear) BuildNodeBMatrices(node, half);
  if (steps.owned) {
    if (const uint32_t owned = n->ownedAnimator; owned != 0) {
      CallGuest(VirtualRoutine(owned, kNodeAnimatorApplySlot), owned, half);
    }
  }
  UpdateNodePartsFromParams(node, draw_context, second);
  // Emitters are stepped after the matrices are built, because their effect records are
  // transformed by matrices in this same half.
  if (steps.delayedEmitters) {
    StepNodeDEmitters(node, half);
  } else {
    StepNodeEmitters(node + 8344, half, n->emitterTrigger, int8_t(n->mode), uint16_t(n->partCount));
  }
  if (n->counterEnable >= 1) {
    const uint16_t c = n->frameCounter;
    n->frameCounter = uint16_t(c + 1);
    // Blinks the node: counts 0 and 1 out of every eight set the hidden bit, and counts 2 to 7
    // leave it as it was.
    if ((c & 6) == 0) Store<uint8_t>(half + 3977, Load<uint8_t>(half + 3977) | 2);
  }
}

void UpdateViewObject(uint32_t array, uint32_t index, uint32_t record) {
  auto a = NodeList(array);
  if (index >= uint32_t(int32_t(a->capacity)) || a->slots == 0) return;
  const uint32_t slot = a->slots + 48 * index;
  const uint32_t node = Load<uint32_t>(slot + 4);
  // A kind of -1 marks an unused slot, so an update for it is dropped.
  if (Load<int16_t>(slot + 8) == -1 || node == 0) return;
  if (a->tableMode != 0) {
    UpdateViewNodeFull(node, record);
    return;
  }
  SetViewNodeState(node, record);
  WriteNodeUpdateHalf(node);
}

// Keys in front of the view are negative and rise towards zero as a node comes nearer. With a
// start of -100 and an end of -60, a key of -80 gives -20 / -40 = 0.5, then multiplied by the
// scale. The middle branch needs start below end, so the divisor cannot be zero.
float ComputeFadeFactor(uint32_t array, float x) {
  auto a = NodeList(array);
  const float end = FrameConstant(kNodeFadeEnd), start = a->fadeStart;
  float u;
  if (x > end) {
    u = FrameConstant(kImageOne);
  } else if (x > start) {
    u = float(start - x) / float(start - end);
  } else {
    u = FrameConstant(kImageZero);
  }
  return float(a->fadeScale * u);
}

void BuildVisibleNodeList(uint32_t array, uint32_t projection, uint32_t focus, uint32_t flags, uint32_t pass) {
  auto a = NodeList(array);
  const uint8_t g = uint8_t(flags);
  const float one = FrameConstant(kImageOne);
  const float fov = FrameConstant(kCornerConstantB) * Load<float>(projection + 712);
  const float q = one / SinCosScalar(WrappedToHalfTurn(fov));
  const float w = Load<float>(projection + 716) * ComputeTangent(fov);
  // This is the length of the side plane's normal, which lets a bounding sphere be tested against
  // the plane without normalising it.
  const float r = std::sqrt(w * w + one);
  GuestStackFrame frame;
  const uint32_t v = frame.Allocate(16);
  int32_t count = 0;
  for (int32_t i = 0; i < a->capacity; ++i) {
    const uint32_t slot = a->slots + 48 * uint32_t(i);
    // Recorded before the unused test, so the focus slot is set even when that slot holds no node.
    if (uint32_t(i) == focus) a->focusSlot = slot;
    if (Load<int16_t>(slot + 8) == -1) continue;
    const uint32_t node = Load<uint32_t>(slot + 4);
    const uint32_t half = NodeReadHalf(node);
    const uint8_t f = Load<uint8_t>(half + 3977);
    const int16_t kind = Load<int16_t>(slot + 8);
    bool hidden = false;
    int klass = 1;
    if ((f & 1) != 0) {
      if (Load<uint8_t>(slot + 10) != 0) {
        Store<uint8_t>(slot + 10, 0);
        ClearNodeLabel(uint32_t(i));
      }
      hidden = true;
    } else {
      if (Load<uint8_t>(slot + 10) != 0) {
        // The label anchor follows the node's position, with the slot's height offset added to its
        // second component.
        std::memmove(GuestToHost(slot + 32), GuestToHost(half + 48), 16);
        Store<float>(slot + 36, Load<float>(slot + 36) + Load<float>(slot + 16));
      }
      if ((f & 2) != 0) hidden = true;
    }
    if (!hidden) {
      // Kind 2 is tested first, so such a node is not treated as the focus even when its index
      // matches. Flag bit 1 hides the focus node only.
      if (kind == 2) {
        klass = 2;
      } else if (uint32_t(i) == focus) {
        klass = 0;
        if ((g & 1) != 0) hidden = true;
      }
    }
    float key = 0.0f;
    if (!hidden) {
      TransformVector4(v, half + 48, projection + 256);
      const float vx = Load<float>(v), vy = Load<float>(v + 4), vz = Load<float>(v + 8);
      key = vz * w;
      const float limit = klass == 2 && (g & 4) != 0 ? FrameConstant(kKind2BehindLimit) : FrameConstant(kImageZero);
      if (vz > limit) hidden = true;
      // A non-zero byte at 3976 exempts the node from the side tests, but not from the depth test
      // above.
      if (!hidden && Load<uint8_t>(half + 3976) == 0) {
        const float radius = Load<float>(slot + 12);
        // With w = 1, vz = -10 and radius 2, the key is -10 and the side limit about 2.83 + 10 =
        // 12.83, so a vx of 12 stays and 13 is dropped.
        if (std::fabs(vx) > radius * r - key || std::fabs(vy) > radius * q - key) hidden = true;
      }
    }
    if (hidden) {
      // A node that is not drawn gives up its lights for this pass, except when either of the flag
      // bits 0x30 is set.
      if ((g & 0x30) == 0) UpdateEffectGroupRecords(node + 8320, pass);
      continue;
    }
    Store<float>(slot, key);
    uint8_t d;
    if ((g & 0x30) != 0) {
      d = key > a->detailThresholds[1] ? 2 : 3;
    } else if (klass == 0) {
      d = a->focusDetail;
    } else {
      // Larger keys are nearer and get lower numbers. With thresholds of -20 and -60, a key of -35
      // gives 2. The 0x30 passes skip level 1, and the focus node has a level of its own.
      d = key > a->detailThresholds[0] ? 1 : key > a->detailThresholds[1] ? 2 : 3;
    }
    FrameNode(node)->elementIndex = d;
    Store<float>(half + 3944, ComputeFadeFactor(array, key));
    Store<uint32_t>(a->activeList + 4 * uint32_t(count), slot);
    ++count;
  }
  a->activeCount = int16_t(count);
}

void DrawViewStep(uint32_t array, uint32_t projection, uint32_t focus, uint32_t flags, uint32_t, uint32_t,
                  uint32_t pass, float distance, float scale) {
  auto a = NodeList(array);
  a->fadeScale = scale;
  // The fade start and scale must be set before the list is built, because ComputeFadeFactor reads
  // them for every node that is kept.
  a->fadeStart = FrameConstant(kNodeFadeDistanceScale) * std::fabs(distance);
  // Sound form: a pass past the four lists, or a list that was never made,
  // draws nothing.
  const bool listed = pass < kNodePassListCount && a->lists[pass] != 0;
  if (a->capacity == 0 || a->slots == 0 || !listed) {
    a->activeCount = 0;
    if (pass < kNodePassListCount) a->listCounts[pass] = 0;
    return;
  }
  a->pass = uint8_t(pass);
  PrepareElementDrawObjects(array);
  a->activeList = a->lists[pass];
  BuildVisibleNodeList(array, projection, focus, flags, pass);
  a->drawContext = projection;
  a->drawFlags = uint8_t(flags);
  a->listCounts[pass] = a->activeCount;
  if (a->activeCount > 0) SortNodeListByKey(array, 0, a->activeCount - 1);
}

void PrepareElementDrawObjects(uint32_t array) {
  auto a = NodeList(array);
  const uint32_t records = a->records;
  if (records == 0) return;
  for (int32_t i = 0; i < a->capacity; ++i) {
    auto entry = GuestRef<ElementRecordEntry>(records + uint32_t(sizeof(ElementRecordEntry)) * uint32_t(i));
    // The first entry without a record ends the scan, so records have to be packed at the front of
    // the table.
    if (entry->record == 0) break;
    if (entry->state == 0) {
      CreateModelDrawObjects(entry->record);
      entry->state = 1;
    }
  }
}

void ClearNodeLabel(uint32_t index) { HideTextLabel(index); }

// Returns 1 for an index in range even when the text is null or empty, which just turns the label
// flag off. The anchor address is handed over here, and BuildVisibleNodeList refreshes its
// contents while the flag is set.
uint32_t SetViewNodeLabel(uint32_t array, uint32_t index, uint32_t text, float value) {
  auto a = GuestRef<NodeArray>(array);
  if (int32_t(index) < 0 || int32_t(index) >= a->capacity || a->slots == 0) return 0;
  const uint32_t slot = a->slots + uint32_t(sizeof(NodeSlot)) * index;
  auto s = GuestRef<NodeSlot>(slot);
  s->heightOffset = value;
  if (text != 0 && Load<uint8_t>(text) != 0) {
    s->labelFlag = 1;
    LayoutNodeLabel(index, text, slot + uint32_t(offsetof(NodeSlot, anchor)));
  } else {
    s->labelFlag = 0;
  }
  return 1;
}


}  // namespace game
