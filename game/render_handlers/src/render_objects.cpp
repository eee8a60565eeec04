#include "game/render_handlers/render_objects.h"

#include "game/render_handlers/draw_objects.h"

#include "console/heap.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kService = "render objects";

// A model node without groups.
struct EmptyModelNode {
  be<uint32_t> nodeData;
  be<uint32_t> groupCount;
};

}  // namespace

void InitShadingTables() { LogStandInCall(kService, "InitShadingTables: no light records or shading tables made"); }

void ShutdownShadingTables() { LogStandInCall(kService, "ShutdownShadingTables: nothing to release"); }

uint32_t LoadIndirectWord(uint32_t holder) {
  const uint32_t object = Load<uint32_t>(holder);
  const uint32_t table = object != 0 ? Load<uint32_t>(object + 4) : 0;
  return table != 0 ? Load<uint32_t>(table) : 0;
}

void DrawObjectPartAt(uint32_t holder, uint32_t part) {
  if (const uint32_t object = Load<uint32_t>(holder); object != 0) DrawObjectPart(object, part);
}

void CreateModelNode(uint32_t holder, uint32_t node_data) {
  const uint32_t node = console::OperatorNew(sizeof(EmptyModelNode));
  GuestRef<EmptyModelNode>(node)->nodeData = node_data;
  GuestRef<EmptyModelNode>(node)->groupCount = 0;
  Store<uint32_t>(holder, node);
  LogStandInCall(kService, "CreateModelNode: node data {:08X} gives a model node without groups", node_data);
}

void ReleaseModelNode(uint32_t holder) {
  if (const uint32_t node = Load<uint32_t>(holder); node != 0) console::OperatorDelete(node);
  Store<uint32_t>(holder, 0);
}

uint32_t GetModelNodeGroupCount(uint32_t holder) {
  return GuestRef<EmptyModelNode>(Load<uint32_t>(holder))->groupCount;
}

void DrawModelNodeGroupAt(uint32_t, uint32_t, uint32_t, uint8_t, float) {
  static StandInOnce once;
  once.Log(kService, "DrawModelNodeGroupAt: model nodes have no groups to draw");
}

void BeginModelDrawing(uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "BeginModelDrawing: no model shading constants set");
}

void EndModelDrawing(uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "EndModelDrawing: no model shading to end");
}

}  // namespace game
