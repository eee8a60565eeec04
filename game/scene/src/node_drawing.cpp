// Drawing a scene context: the draw modes of a layer pair, the node command
// list interpreter and single model instances.
#include <cmath>

#include "game/cameras/view_frustum.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/render_object_slots.h"
#include "game/math/math.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/draw_transforms.h"
#include "game/scene_objects/scene_object_set.h"
#include "game/support/stack_frame.h"
#include "scene_internal.h"

namespace game {

using namespace scene_detail;

namespace {

uint32_t SlotTable() { return Load<uint32_t>(kRenderObjectSlotsAddress); }

// The render-side node object of node n, or 0 when the node has none (out of
// range, or its handle is -1).
uint32_t NodeObject(uint32_t context, int32_t n) {
  // Node -1, the interpreter's starting value, fails here, so an element word met before a node
  // command finds no object.
  if (n < 0 || n >= GetSceneNodeCount(context)) return 0;
  const int32_t handle = GetSceneNodeHandle(context, n);
  if (handle < 0 || uint32_t(handle) >= kRenderObjectSlotCount) return 0;
  // The slot's holder is passed on as stored, so it can itself be 0; callers compare the result
  // with 0 before drawing.
  return GuestRef<RenderObjectSlot>(SlotTable() + sizeof(RenderObjectSlot) * uint32_t(handle))->holder;
}


// A 16-byte vector load: the low four address bits are ignored.
uint32_t Vector(uint32_t address) { return address & ~15u; }

// Names the four adjoining stretches of a pass buffer, cut at the offsets BuildPassNodeList stores
// while writing: fixed nodes, culled nodes, ordered nodes up to the split, and the part behind the
// split.
enum class Bounds { kFixed, kCulled, kOrdered, kSecond };

void DrawList(uint32_t state, uint32_t context, uint32_t k, uint32_t j, Bounds bounds, uint32_t pass) {
  const uint32_t buffer = PassBufferOf(state, k);
  auto b = GuestRef<PassBuffer>(buffer);
  const uint32_t layer = State(state)->layers[j & 1];
  uint32_t begin = 0, end = 0;
  switch (bounds) {
    case Bounds::kFixed: begin = b->start, end = b->fixedEnd; break;
    case Bounds::kCulled: begin = b->fixedEnd, end = b->culledEnd; break;
    case Bounds::kOrdered: begin = b->culledEnd, end = b->split; break;
    // No end is stored for the last stretch, so the buffer's full size is the bound and the list's
    // end word normally stops the walk earlier. In a list without a split word, split points at
    // the end word itself and this stretch draws nothing.
    case Bounds::kSecond: begin = b->split, end = buffer + 2 * kNodeListWords; break;
  }
  RunNodeCommandList(state, context, layer, begin, end, pass);
}

}  // namespace

// Walks the same words twice, so pass 0 of the whole stretch is drawn before pass 1 of its first
// element.
void DrawNodeListA(uint32_t state, uint32_t context, uint32_t k, uint32_t j) {
  DrawList(state, context, k, j, Bounds::kFixed, 0);
  DrawList(state, context, k, j, Bounds::kFixed, 1);
}
void DrawNodeListB(uint32_t state, uint32_t context, uint32_t k, uint32_t j) {
  DrawList(state, context, k, j, Bounds::kCulled, 0);
  DrawList(state, context, k, j, Bounds::kCulled, 1);
}
// The ordered stretch has its two passes in separate functions, which lets modes 1 and 2 draw them
// in separate calls.
void DrawNodeListC(uint32_t state, uint32_t context, uint32_t k, uint32_t j) {
  DrawList(state, context, k, j, Bounds::kOrdered, 0);
}
void DrawNodeListCPassOne(uint32_t state, uint32_t context, uint32_t k, uint32_t j) {
  DrawList(state, context, k, j, Bounds::kOrdered, 1);
}
void DrawNodeListD(uint32_t state, uint32_t context, uint32_t k, uint32_t j) {
  DrawList(state, context, k, j, Bounds::kSecond, 1);
}

// Draws part of one layer pair's lists, chosen by mode. Modes 0 to 3 take buffer 0 or 1, by pass,
// with layer 0; mode 4 takes all of buffer 3 with layer 1; modes 5 and 6 take the first half of
// buffer 2 and modes 7 and 8 the rest, also with layer 1. The sprite calls at both ends run even
// when pair or mode is out of range.
void DrawResourceNode(uint32_t context, uint32_t pair, uint32_t mode, uint32_t view, uint32_t draw_context,
                      uint32_t pass) {
  const uint32_t table = SlotTable();
  ForwardSpriteOpA(table, 0);
  if (pair < 4 && mode <= 8) {
    const uint32_t state =
        context + uint32_t(offsetof(ResourceContext, pairs)) + uint32_t(sizeof(LayerPairState)) * pair;
    const uint32_t base = context + uint32_t(offsetof(ResourceContext, baseMatrix));
    const uint32_t transforms = Load<uint32_t>(draw_context + 4);
    const uint32_t k = pass != 0 ? 1 : 0;
    GuestStackFrame frame;
    const uint32_t moved = frame.Allocate(64);
    // These are the modes that draw the fixed stretch, which uses a matrix made from the base
    // matrix and the view's position. In the others `moved` stays unwritten and must not be used.
    const bool uses_moved = mode == 0 || mode == 4 || mode == 5 || mode == 6;
    if (uses_moved) {
      const uint32_t position = Vector(view + uint32_t(offsetof(ViewFrustum, position)));
      TranslateMatrix(moved, base, Load<float>(position), Load<float>(position + 4), Load<float>(position + 8));
    }
    switch (mode) {
      case 0:
        SetDrawWorldMatrix(transforms, moved);
        DrawNodeListA(state, context, k, 0);
        // The culled stretch needs the base matrix back, or it would be drawn with the fixed
        // stretch's one.
        SetDrawWorldMatrix(transforms, base);
        DrawNodeListB(state, context, k, 0);
        break;
      case 1:
        SetDrawWorldMatrix(transforms, base);
        DrawNodeListC(state, context, k, 0);
        break;
      case 2:
        SetDrawWorldMatrix(transforms, base);
        DrawNodeListCPassOne(state, context, k, 0);
        break;
      case 3:
        SetDrawWorldMatrix(transforms, base);
        DrawNodeListD(state, context, k, 0);
        break;
      case 4:
        SetDrawWorldMatrix(transforms, moved);
        DrawNodeListA(state, context, 3, 1);
        SetDrawWorldMatrix(transforms, base);
        DrawNodeListB(state, context, 3, 1);
        DrawNodeListC(state, context, 3, 1);
        DrawNodeListCPassOne(state, context, 3, 1);
        DrawNodeListD(state, context, 3, 1);
        break;
      case 5:
      case 6:
        SetDrawWorldMatrix(transforms, moved);
        DrawNodeListA(state, context, 2, 1);
        SetDrawWorldMatrix(transforms, base);
        DrawNodeListB(state, context, 2, 1);
        break;
      default:  // 7, 8
        SetDrawWorldMatrix(transforms, base);
        DrawNodeListC(state, context, 2, 1);
        DrawNodeListCPassOne(state, context, 2, 1);
        DrawNodeListD(state, context, 2, 1);
        break;
    }
  }
  ForwardSpriteOpB(table, 0);
}

// Interprets 16-bit words: those below 0x8000 are indices to draw, the rest commands. Mode and
// node start afresh on each call, so a stretch can't rely on a node chosen in the one before it.
uint32_t RunNodeCommandList(uint32_t state, uint32_t context, uint32_t layer, uint32_t begin, uint32_t end,
                            uint32_t pass) {
  uint32_t mode = 0;
  int32_t node = -1;
  const float plane = Load<float>(kKeyPositionThreshold);  // the horizontal plane of the distances
  const uint32_t view = State(state)->view;
  const uint32_t header = GetNodeTableHeader(context);
  const uint32_t table = SlotTable();
  for (uint32_t cursor = begin; cursor < end;) {
    const uint16_t code = Load<uint16_t>(cursor);
    if (code < 0x8000) {
      cursor += 2;
      // In mode 1 the word is an entry number for the layer, and no node is needed.
      if (mode == 1) {
        CallSceneEntryMethod(layer, code, context, view, 0, pass);
        continue;
      }
      const uint32_t object = NodeObject(context, node);
      if (object == 0) continue;
      const uint32_t element = Vector(Node(GetSceneNodeRecord(header, uint32_t(node)))->elements + 16u * code);
      const uint32_t eye = Vector(view + uint32_t(offsetof(ViewFrustum, position)));
      const float dx = Load<float>(element) - Load<float>(eye);
      // Zero for a finite plane, so height plays no part in the distance.
      const float dy = plane - plane;
      const float dz = Load<float>(element + 8) - Load<float>(eye + 8);
      const float squared = dx * dx + dy * dy + dz * dz;
      // Multiplying by the reciprocal root gives the length: dx 3 and dz 4 make 25 * 0.2 = 5. The
      // test keeps a zero length from becoming 0 times infinity, a NaN.
      const float distance = squared > 0.0f ? squared * (1.0f / std::sqrt(squared)) : 0.0f;
      ForwardSpriteOpC(table, object, code, 0, uint8_t(pass), distance);
      continue;
    }
    if (code == kNodeListNode) {
      node = Load<uint16_t>(cursor + 2);
      cursor += 4;
    } else if (code == kNodeListMode) {
      // A mode change drops the node. The plain 0 word that BuildPassNodeList writes after its
      // entries therefore draws nothing.
      mode = Load<uint16_t>(cursor + 2);
      node = -1;
      cursor += 4;
    } else if (code == kNodeListEnd || code == kNodeListSplit) {
      // Stopping at the split word leaves what follows it to the stretch that starts just behind
      // it.
      break;
    } else {
      // Section marks carry no operand, so one word is skipped.
      cursor += 2;
    }
  }
  return 0;
}

// Draws element 0 of one node in both passes with its own matrix, and hands `result` back
// unchanged. A node number of 0x10000005 selects node 5.
uint32_t DrawModelInstance(int32_t node, uint32_t matrix, uint32_t result, uint32_t context, uint32_t tint) {
  const uint32_t draw_object = Load<uint32_t>(Load<uint32_t>(kCurrentDrawContext) + 4);
  SetModelDrawParamsA(draw_object);
  TransformModelMatrix(draw_object, matrix);
  // The model number's top four bits are not part of the node index.
  const uint32_t object = NodeObject(context, int32_t(uint32_t(node) & 0x0FFFFFFFu));
  if (object != 0) {
    const float plane = Load<float>(kKeyPositionThreshold);
    // All bits set means no tint. Any other tint is put back to that value after the draws, so it
    // doesn't carry over to later ones.
    if (tint != 0xFFFFFFFFu) SetTintColourWord(tint);
    ForwardSpriteOpC(SlotTable(), object, 0, 0, 0, plane);
    ForwardSpriteOpC(SlotTable(), object, 0, 0, 1, plane);
    if (tint != 0xFFFFFFFFu) SetTintColourWord(0xFFFFFFFFu);
  }
  SetModelDrawParamsB(draw_object);
  return result;
}

}  // namespace game
