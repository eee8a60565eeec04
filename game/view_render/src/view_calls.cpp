#include "game/view_render/view_calls.h"

#include <cstring>

#include <spdlog/spdlog.h>

#include "game/render_queue/command_queue.h"
#include "game/render_queue/queue_sets.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "game/view_render/view_render.h"

namespace game {

namespace {

constexpr const char* kCallsService = "view render";
constexpr uint32_t kVerticesPacket = 55;
constexpr uint32_t kVerticesBytes = 64;

rex::GuestRef<RenderView> ViewOf(uint32_t view) { return GuestRef<RenderView>(view); }

}  // namespace

uint32_t ViewLayerSlot(uint32_t view, uint32_t layer_code) {
  auto v = ViewOf(view);
  const uint32_t half = v->index & 1;
  switch (layer_code) {
    case kLayerCodeSetQueue: return CallQueueSet<uint32_t>(v->sets[half], kQueueSetQueueSlot);
    case kLayerCodeLayer2: return v->layer2[half];
    case kLayerCodeLayer1: return v->layer1[half];
    default: return 0;
  }
}

uint32_t GetViewField552(uint32_t view) {
  const uint32_t scene = ViewOf(view)->sceneContext;
  return scene != 0 ? uint32_t(GuestRef<ViewSceneContext>(scene)->flagsA) : 0;
}

void ViewReadA(uint32_t view, uint32_t index) { ReleaseKeyRef(ViewOf(view)->keyRefTable, index); }

uint32_t ViewReadB(uint32_t view, uint32_t key, uint32_t out_index) {
  return AcquireKeyRef(ViewOf(view)->keyRefTable, key, out_index);
}

void WriteVerticesCommand(uint32_t view, uint32_t layer_code, uint32_t source) {
  const uint32_t slot = ViewLayerSlot(view, layer_code);
  if (slot == 0) {
    if (auto* log = CoreLogger()) log->warn("WriteVerticesCommand: no queue for layer code {}; no packet", layer_code);
    return;
  }
  const uint32_t payload = BeginPacketIfFits(slot, kVerticesPacket, kVerticesBytes);
  if (payload == 0) return;
  std::memmove(GuestToHost(payload), GuestToHost(source), kVerticesBytes);
  EndCommandPacket(slot, payload + kVerticesBytes);
}

void ViewVirtualA(uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kCallsService, "ViewVirtualA: the view's nodes are not released");
}

void ViewVirtualB(uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kCallsService, "ViewVirtualB: no view nodes initialised");
}

void ViewVirtual56(uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kCallsService, "ViewVirtual56: nothing done");
}

void SetViewProjection(uint32_t, uint32_t, float, float, float) {
  static StandInOnce once;
  once.Log(kCallsService, "SetViewProjection: projection not kept");
}

void SetViewCameraState(uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kCallsService, "SetViewCameraState: camera matrix not kept");
}

void SetViewCameraVirtual(uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kCallsService, "SetViewCameraVirtual: camera matrix not kept");
}

}  // namespace game
