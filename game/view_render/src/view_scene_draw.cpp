/*
 * Walks lists of scene nodes held in guest memory and issues their model, sprite, projector and
 * light draws. The active list gives slot addresses, a slot gives its node, and the node's read
 * half supplies the per-frame values and the byte that suppresses drawing. The node's style record
 * supplies texture and projector parameters for the sprites and meshes. The scene passes share one
 * frame: an empty list returns at once, otherwise DrawSceneMeshesSimple opens the batch and
 * BeginSceneModelPass closes it after the last node.
 */
#include "game/view_render/view_scene_draw.h"

#include "game/graphics_device/scene_background.h"
#include "game/graphics_device/scene_sprites.h"
#include "game/math/math_data.h"
#include "game/particle_effects/view_effect_entries.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/projectors.h"
#include "game/render_handlers/render_forwarders.h"
#include "game/render_handlers/resource_map.h"
#include "game/render_handlers/scene_lights.h"
#include "game/render_queue/model_instances.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_nodes.h"

namespace game {

namespace {

auto DrawList(uint32_t array) { return GuestRef<NodeArray>(array); }
// Slots are 48 bytes apart; these routines read the node address at +4 and a 16-bit state at +8.
uint32_t SlotNode(uint32_t slot) { return Load<uint32_t>(slot + 4); }
uint32_t ListEntry(uint32_t array, int32_t i) { return Load<uint32_t>(DrawList(array)->activeList + 4 * uint32_t(i)); }
// A nonzero byte suppresses the node, so the test reads as "may be drawn".
bool HalfDrawn(uint32_t half) { return Load<uint8_t>(half + 3977) == 0; }
uint32_t ElementRecordOf(uint32_t node) { return Load<uint32_t>(node + 7988); }
// The byte is sign-extended before it becomes unsigned: 0xFF yields 0xFFFFFFFF, not 255.
uint32_t ElementIndexOf(uint32_t node) { return uint32_t(int32_t(Load<int8_t>(node + 8272))); }

// The node definition's style record (+12), 0 when the definition has none.
uint32_t StyleOf(uint32_t node) {
  const uint32_t record = ElementRecordOf(node);
  const uint32_t definition = record != 0 ? Load<uint32_t>(record) : 0;
  return definition != 0 ? Load<uint32_t>(definition + 12) : 0;
}

// Runs a guest virtual routine, so callers fetch the address once and read all matrix elements
// through it.
uint32_t DrawMatrixOf(uint32_t node) {
  return CallGuest<uint32_t>(VirtualRoutine(node, kNodeDrawMatrixSlot), node);
}

}  // namespace

// Draws first groups from the last list entry to the first, the reverse of DrawViewSceneB.
void DrawViewScene(uint32_t array, uint32_t shade) {
  auto a = DrawList(array);
  const int32_t n = a->activeCount;
  if (n == 0) return;
  const uint32_t context = a->drawContext;
  DrawSceneMeshesSimple();
  for (int32_t i = n - 1; i >= 0; --i) {
    const uint32_t slot = ListEntry(array, i);
    const uint32_t node = SlotNode(slot);
    if (shade != 0) AnimatePrimaryLight(shade, Load<float>(node + 8200));
    // The prepare routine runs for every entry, including those in state 2 and those whose half
    // suppresses drawing, so it has to stay ahead of both tests.
    CallGuest(VirtualRoutine(node, kNodePrepareSlot), node, context, 0u);
    // State 2 entries get no first group; DrawViewSceneB draws them whole through
    // DrawNodeElementTree.
    if (Load<uint16_t>(slot + 8) == 2) continue;
    const uint32_t half = NodeReadHalf(node);
    // The element's first group (DrawElementNode).
    if (HalfDrawn(half)) DrawModelSlotFirstGroup(ElementRecordOf(node), ElementIndexOf(node), half, context);
  }
  BeginSceneModelPass();  // DrawSceneMeshes: the batch closed
}

void DrawViewSceneB(uint32_t array, uint32_t shade) {
  auto a = DrawList(array);
  const int32_t n = a->activeCount;
  if (n == 0) return;
  const uint8_t flags = a->drawFlags;
  const uint32_t context = a->drawContext;
  // Effects are stepped only when both 0x10 and 0x20 are clear: flags 0x02 gives 1, flags 0x12
  // gives 0.
  const uint32_t second = (flags & 0x30) == 0 ? 1 : 0;
  DrawSceneMeshesSimple();
  const float k = Load<float>(kImageOneHalf);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t slot = ListEntry(array, i);
    const uint32_t node = SlotNode(slot);
    if (shade != 0) AnimatePrimaryLight(shade, Load<float>(node + 8200));
    if (Load<uint16_t>(slot + 8) == 2) {
      DrawNodeElementTree(node, context, k);
      continue;
    }
    // The conditional covers the whole conjunction: the focused slot gets 0 when bit 2 is set, and
    // all other cases take the value worked out above the loop.
    const uint32_t flag = slot == a->focusSlot && (flags & 2) != 0 ? 0 : second;
    DrawNodeElement(node, context, flag, a->pass);
  }
  BeginSceneModelPass();
}

void DrawNodeElement(uint32_t node, uint32_t context, uint32_t flag, uint32_t pass) {
  const uint32_t half = NodeReadHalf(node);
  if (!HalfDrawn(half)) return;
  // The element's second group (DrawScreenElement).
  DrawModelSlotSecondGroup(ElementRecordOf(node), ElementIndexOf(node), half, context);
  // Only the low byte of the flag counts, so 0x100 acts as zero. A suppressed half has already
  // returned, which means its effects do not advance either.
  if ((flag & 0xFF) != 0) StepEffectGroupSlot(node + 8320, half, pass);
}

void DrawViewNode(uint32_t array, int32_t position) {
  auto a = DrawList(array);
  // The position counts along the active list, not along the slot array, and is checked before the
  // list is dereferenced.
  if (position < 0 || position >= a->activeCount || a->activeList == 0) return;
  const uint32_t node = SlotNode(ListEntry(array, position));
  if (node == 0) return;
  const uint32_t half = GetNodeReadHalf(node);
  DrawSceneMeshesSimple();
  if (HalfDrawn(half)) DrawModelSlotSecondGroup(ElementRecordOf(node), kNodeScreenElementSlot, half, a->drawContext);
  BeginSceneModelPass();  // DrawSceneMeshes
}

void DrawViewBackground(uint32_t array, int32_t skip_index, uint32_t argument, float value) {
  auto a = DrawList(array);
  const uint32_t context = a->drawContext;
  const int32_t n = a->activeCount;
  // Unlike DrawViewNode, this index addresses the slot array: 3 becomes slots + 144. A negative
  // index gives address 0, meaning that no slot is singled out.
  const uint32_t skip = skip_index < 0 ? 0 : a->slots + 48 * uint32_t(skip_index);
  // There is no early return for an empty list; the background is drawn and the closing render
  // state is set even with no nodes.
  DrawSceneBackground(argument, value);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t slot = ListEntry(array, i);
    if (slot != skip) DrawNodeSprites(SlotNode(slot), context);
  }
  SetSceneRenderStateA();
}

// A bad index, a null node, a suppressed half or bit 1 of the draw flags ends in the default
// projector state instead of a draw.
void DrawSlotMeshSetA(uint32_t array, int32_t index, uint32_t argument) {
  auto a = DrawList(array);
  const uint32_t node = index >= 0 && index < a->capacity ? SlotNode(a->slots + 48 * uint32_t(index)) : 0;
  if (node != 0 && HalfDrawn(NodeReadHalf(node)) && (a->drawFlags & 1) == 0) {
    DrawNodeMeshA(node, argument);
    return;
  }
  SetDefaultProjectorState();  // DrawMeshSetA: projector A off
}

// Takes a slot index as DrawSlotMeshSetA does, but tests neither the suppress byte nor the draw
// flags.
void DrawSlotMeshSetB(uint32_t array, int32_t index, uint32_t argument, float scale) {
  auto a = DrawList(array);
  const uint32_t node = index >= 0 && index < a->capacity ? SlotNode(a->slots + 48 * uint32_t(index)) : 0;
  if (node != 0) {
    DrawNodeMeshB(node, argument, scale);
    return;
  }
  ResetMeshDrawParams();  // DrawMeshSetB: projector B off
}

void UpdateViewLighting(uint32_t array, uint32_t block, uint32_t pass) {
  auto a = DrawList(array);
  // The pass indexes both listCounts and lists, so it is bounded before either is read. These
  // lists are separate from the active list.
  if (pass >= kNodePassListCount) return;
  const int32_t n = a->listCounts[pass];
  if (n == 0) return;
  const uint32_t list = a->lists[pass];
  // The light data is set once before the nodes step their lights, and the effect is emitted once
  // after all of them.
  SetEffectLightData(block);
  for (int32_t i = 0; i < n; ++i) StepNodeLights(SlotNode(Load<uint32_t>(list + 4 * uint32_t(i))));
  EmitModule5Effect();
}

void DrawNodeElementTree(uint32_t node, uint32_t argument, float value) {
  const uint32_t half = NodeReadHalf(node);
  if (!HalfDrawn(half)) return;
  DrawModelSlotFaded(ElementRecordOf(node), ElementIndexOf(node), half, argument, value);
}

void DrawNodeSprites(uint32_t node, uint32_t) {
  const uint32_t half = NodeReadHalf(node);
  const uint32_t style = StyleOf(node);
  if (!HalfDrawn(half) || style == 0) return;
  const uint32_t m = DrawMatrixOf(node);
  GuestStackFrame frame;
  // The position goes into guest stack memory because the sprite routine receives it as a guest
  // address.
  const uint32_t v = frame.Allocate(16);
  Store<float>(v, Load<float>(m + 48));
  Store<float>(v + 4, Load<float>(half + 3948));
  Store<float>(v + 8, Load<float>(m + 56));
  // Height of the matrix origin above the half's base level, plus an offset: origin 5, base 2 and
  // offset 0.5 give 3.5. The position's middle component uses that base level, not the matrix
  // height.
  float s = float(Load<float>(m + 52) - Load<float>(half + 3948)) + Load<float>(half + 3952);
  const uint32_t entry = LookupTextureEntry(Load<uint32_t>(style + 116));
  if (entry == 0) s = Load<float>(kNodeMissingTextureValue);
  DrawSceneObjectSprites(entry, v, 0, half + 3956, style + 120, style + 128, s);
}

void DrawNodeMeshA(uint32_t node, uint32_t argument) {
  const uint32_t style = StyleOf(node);
  if (style == 0) return;
  const uint32_t m = DrawMatrixOf(node);
  GuestStackFrame frame;
  const uint32_t v = frame.Allocate(16);
  const uint32_t entry = LookupTextureEntry(Load<uint32_t>(style + 116));
  Store<float>(v, Load<float>(style + 128));
  // With no texture entry a fixed image value replaces the half's own, the same substitution
  // DrawNodeSprites makes.
  Store<float>(v + 4, entry != 0 ? Load<float>(NodeReadHalf(node) + 3952) : Load<float>(kNodeMissingTextureValue));
  Store<float>(v + 8, Load<float>(style + 132));
  SetOrthoProjector(m, style + 120, v, entry, argument);  // DrawMeshWithMatrices
}

// Parameters come from the caller's block, or from the style record when the block is 0. A
// caller's block therefore works for a node without a style.
void DrawNodeMeshB(uint32_t node, uint32_t block, float scale) {
  const uint32_t style = StyleOf(node);
  if (block == 0 && style == 0) return;
  const uint32_t m = DrawMatrixOf(node);
  const float s = Load<float>(NodeReadHalf(node) + 3912) * scale;
  // The fallback address is formed only after the guard has shown that a style exists. The block
  // starts with the texture key, followed by the projector's values.
  if (block == 0) block = style + 52;
  const uint32_t entry = LookupTextureEntry(Load<uint32_t>(block));
  // DrawMeshWithMatricesB.
  SetPerspectiveProjector(m, block + 4, block + 16, block + 28, 0, 0, block + 40, entry, s, Load<float>(block + 12));
}


}  // namespace game
