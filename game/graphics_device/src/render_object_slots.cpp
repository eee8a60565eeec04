/*
 * Keeps a fixed table of reference-counted render objects in guest memory and draws them by slot
 * number. InitRenderObjectSlots must run first, because a slot counts as free only when its key is
 * 0. The create commands fill a free slot or add a reference to an occupied one, the release
 * command drops a reference and frees the object with the last, and the sprite list commands draw
 * what the slot holds. The kind stored in a slot decides which create, draw and release routines
 * apply to its holder.
 */
#include "game/graphics_device/render_object_slots.h"

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/common/common.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_handlers/render_objects.h"
#include "game/support/log.h"

namespace game {

namespace {

// Turns a slot number into a reference into the table. An out-of-range number is logged under the
// packet's name and yields an empty reference, which callers must test before touching any field.
rex::GuestRef<RenderObjectSlot> SlotOf(uint32_t table, uint32_t slot, const char* packet) {
  if (slot < kRenderObjectSlotCount) return GuestRef<RenderObjectSlot>(table + uint32_t(sizeof(RenderObjectSlot)) * slot);
  if (auto* log = CoreLogger()) log->error("{}: render-object slot {} is out of range; refused", packet, slot);
  return {};
}

// Builds the object only when the slot is free; for an occupied slot of the same kind, source goes
// unread and just the count rises. Two creates therefore need two releases.
void CreateSlotObject(uint32_t table, uint32_t source, uint32_t slot, uint32_t kind, const char* packet) {
  const auto s = SlotOf(table, slot, packet);
  if (!s) return;
  // A mismatch must stop here, since overwriting kind would later send the holder to the wrong
  // release routine.
  if (s->key != 0 && s->kind != kind) {
    if (auto* log = CoreLogger()) {
      log->error("{}: render-object slot {} holds an object of the other kind; refused", packet, slot);
    }
    return;
  }
  if (s->key == 0) {
    s->key = source;
    const uint32_t holder = console::malloc(4);
    if (holder != 0) {
      // The holder is a guest word that receives the object, so it is cleared before the create
      // routine sees it.
      Store<uint32_t>(holder, 0);
      if (kind == kSlotKindDrawObject) {
        CreateDrawObject(holder, source, 0);
      } else {
        CreateModelNode(holder, source);
      }
    }
    // A failed allocation stores 0 here. The slot still counts its references, while drawing skips
    // it and the final release has nothing to free.
    s->holder = holder;
  }
  s->kind = kind;
  s->referenceCount += 1;
}

// Draws one list of a draw object, or one group of a model node in both
// passes (the pass picks the node's second set).
void DrawSlotList(const RenderObjectSlot& s, uint32_t list) {
  if (s.kind == kSlotKindDrawObject) {
    DrawObjectPartAt(s.holder, list);
  } else if (s.kind == kSlotKindModelNode) {
    DrawModelNodeGroupAt(s.holder, list, 0, 0, 0.0f);
    DrawModelNodeGroupAt(s.holder, list, 0, 1, 0.0f);
  }
}

}  // namespace

// Overwrites each slot without releasing what it held, then publishes the table through the
// graphics globals.
uint32_t InitRenderObjectSlots(uint32_t table) {
  for (uint32_t n = 0; n < kRenderObjectSlotCount; ++n) {
    auto s = GuestRef<RenderObjectSlot>(table + uint32_t(sizeof(RenderObjectSlot)) * n);
    s->kind = kSlotKindFree;
    s->referenceCount = 0;
    s->key = 0;
    s->holder = 0;
  }
  GraphicsGlobals()->RenderObjectSlots = table;
  return table;
}

void ReleaseAllRenderObjectSlots(uint32_t table) {
  for (uint32_t n = 0; n < kRenderObjectSlotCount; ++n) {
    if (GuestRef<RenderObjectSlot>(table + uint32_t(sizeof(RenderObjectSlot)) * n)->key != 0) {
      ExecReleaseSceneNodeCommand(table, n);
    }
  }
}

void ExecCreateDrawObjectCommand(uint32_t table, uint32_t source, uint32_t slot) {
  CreateSlotObject(table, source, slot, kSlotKindDrawObject, "ExecCreateDrawObjectCommand");
}

void ExecCreateSceneNodeCommand(uint32_t table, uint32_t source, uint32_t slot) {
  CreateSlotObject(table, source, slot, kSlotKindModelNode, "ExecCreateSceneNodeCommand");
}

void ExecReleaseSceneNodeCommand(uint32_t table, uint32_t slot) {
  const auto s = SlotOf(table, slot, "ExecReleaseSceneNodeCommand");
  if (!s) return;
  const int32_t count = s->referenceCount;
  if (count <= 0) {
    // A release without a create: the count would go negative and the next
    // create-release pair would no longer free its object.
    if (auto* log = CoreLogger()) {
      log->error("ExecReleaseSceneNodeCommand: render-object slot {} has no reference to drop; refused", slot);
    }
    return;
  }
  s->referenceCount = count - 1;
  // Only the step from 1 to 0 goes on to free the object: a count of 2 becomes 1 and the slot
  // stays as it is.
  if (count != 1) return;
  s->key = 0;
  if (const uint32_t holder = s->holder; holder != 0) {
    // The kind is still needed to pick the release routine, so it is reset only after this. The
    // object goes before the holder word through which it is reached.
    if (s->kind == kSlotKindDrawObject) {
      ReleaseDrawObject(holder);
      console::free(holder);
    } else if (s->kind == kSlotKindModelNode) {
      ReleaseModelNode(holder);
      console::free(holder);
    }
  }
  s->holder = 0;
  s->kind = kSlotKindFree;
}

void ExecSpriteListCommand32(uint32_t table, uint32_t slot) {
  const auto s = SlotOf(table, slot, "ExecSpriteListCommand32");
  if (!s || s->holder == 0) return;
  // The count stays 0 for a kind that is neither of the two, so nothing is drawn.
  uint32_t count = 0;
  if (s->kind == kSlotKindDrawObject) {
    count = LoadIndirectWord(s->holder);
  } else if (s->kind == kSlotKindModelNode) {
    count = GetModelNodeGroupCount(s->holder);
  }
  for (uint32_t i = 0; i < count; ++i) DrawSlotList(*s, i);
}

void ExecSpriteListCommand70(uint32_t table, uint32_t slot, uint32_t list) {
  const auto s = SlotOf(table, slot, "ExecSpriteListCommand70");
  if (!s || s->holder == 0) return;
  DrawSlotList(*s, list);
}

void ForwardSpriteOpA(uint32_t a, uint32_t b) { BeginModelDrawing(a, b); }

void ForwardSpriteOpB(uint32_t a, uint32_t b) { EndModelDrawing(a, b); }

void ForwardSpriteOpC(uint32_t, uint32_t holder, uint32_t list, uint32_t unused, uint8_t pass, float lod) {
  DrawModelNodeGroupAt(holder, list, unused, pass, lod);
}

void SpriteOpStub(uint32_t) { NoOp(); }

uint32_t SpriteOpZero(uint32_t) { return 0; }

}  // namespace game
