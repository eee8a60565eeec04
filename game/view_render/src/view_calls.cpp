/*
 * Routes a view's camera, projection, vertex and node requests to the queues of the current frame.
 * The low bit of the view's index picks one of two queue sets, and the same bit picks the matching
 * overlay and screen queues. Frame and camera layers go through the queue set's own routines,
 * while overlay and screen layers are written straight into their queue. SetViewCameraState also
 * remembers its layer, which WriteVerticesCommand uses when asked for the current one.
 */
#include "game/view_render/view_calls.h"

#include <cstring>

#include "game/render_queue/command_queue.h"
#include "game/render_queue/queue_sets.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_render.h"

namespace game {

namespace {

constexpr uint32_t kVerticesPacket = 55;
constexpr uint32_t kCameraMatrixPacket = 56;
constexpr uint32_t kPacketWords = 16;

rex::GuestRef<RenderView> ViewOf(uint32_t view) { return GuestRef<RenderView>(view); }

uint32_t GameFrame(uint32_t view) { return ViewOf(view)->sets[ViewOf(view)->index & 1]; }

// The subtraction is unsigned: a layer below the first camera wraps to a huge number and fails, so
// one comparison covers both ends.
bool IsCameraLayer(uint32_t layer) { return layer - kViewLayerFirstCamera < kViewLayerLastCamera; }

// Packet `type` with the 16 words at `source`, unchanged, into the queue.
void WriteWordsPacket(uint32_t slot, uint32_t type, uint32_t source) {
  const uint32_t payload = BeginPacketIfFits(slot, type, 4 * kPacketWords);
  // No room in the queue: the packet is dropped and the caller isn't told.
  if (payload == 0) return;
  std::memmove(GuestToHost(payload), GuestToHost(source), 4 * kPacketWords);
  // The end address is the payload plus 64 bytes and must agree with the size given when the
  // packet was begun.
  EndCommandPacket(slot, payload + 4 * kPacketWords);
}

}  // namespace

// Returns 0 for camera layers and unknown ones, and callers take 0 as nothing to write to.
uint32_t ViewLayerSlot(uint32_t view, uint32_t layer) {
  auto v = ViewOf(view);
  const uint32_t index = v->index & 1;
  switch (layer) {
    case kViewLayerFrame: return CallQueueSet<uint32_t>(v->sets[index], kQueueSetQueueSlot);
    case kViewLayerOverlay: return v->layer2[index];
    case kViewLayerScreen: return v->layer1[index];
    default: return 0;
  }
}

// A context alone isn't enough; its attached bit must be set as well.
uint32_t IsViewSceneMissing(uint32_t view) {
  const uint32_t state = ViewOf(view)->sceneContext;
  if (state == 0) return 1;
  return (GuestRef<ViewDrawState>(state)->flagWord & kSceneAttachedBit) == 0 ? 1 : 0;
}

void ViewDropNodeRef(uint32_t view, uint32_t index) { ReleaseKeyRef(ViewOf(view)->keyRefTable, index); }

uint32_t ViewAddNodeRef(uint32_t view, uint32_t key, uint32_t out_index) {
  return AcquireKeyRef(ViewOf(view)->keyRefTable, key, out_index);
}

void WriteVerticesCommand(uint32_t view, uint32_t layer, uint32_t source) {
  // The remembered layer may be a camera layer, which has no slot here, and then nothing is
  // written.
  if (layer == kViewLayerCurrent) layer = ViewOf(view)->frameWord;
  const uint32_t slot = ViewLayerSlot(view, layer);
  if (slot != 0) WriteWordsPacket(slot, kVerticesPacket, source);
}

void SetViewCameraState(uint32_t view, uint32_t layer, uint32_t matrix) {
  // Stored before the layer is examined, so it changes even when no branch below applies.
  ViewOf(view)->frameWord = layer;
  if (layer == kViewLayerFrame) {
    CallQueueSet(GameFrame(view), kQueueSetMatrixSlot, matrix);
  } else if (layer == kViewLayerScreen || layer == kViewLayerOverlay) {
    if (const uint32_t slot = ViewLayerSlot(view, layer); slot != 0) WriteWordsPacket(slot, kCameraMatrixPacket, matrix);
  } else if (IsCameraLayer(layer)) {
    CallQueueSet(GameFrame(view), kQueueSetCameraMatrixSlot, layer, matrix);
  }
}

void SetViewCameraVirtual(uint32_t view, uint32_t layer, uint32_t matrix) {
  if (IsCameraLayer(layer)) CallQueueSet(GameFrame(view), kQueueSetCameraMatrixBSlot, layer, matrix);
}

void SetViewProjection(uint32_t view, uint32_t layer, float field_of_view, float near, float far) {
  if (layer == kViewLayerFrame) {
    CallQueueSet(GameFrame(view), kQueueSetProjectionSlot, field_of_view, near, far);
  } else if (layer == kViewLayerScreen || layer == kViewLayerOverlay) {
    if (const uint32_t slot = ViewLayerSlot(view, layer); slot != 0) {
      SetQueueProjection(slot, field_of_view, near, far);
    }
  } else if (IsCameraLayer(layer)) {
    CallQueueSet(GameFrame(view), kQueueSetCameraProjectionSlot, layer, field_of_view, near, far);
  }
}

void SubmitViewFrame(uint32_t view, uint32_t record) {
  CallQueueSet(GameFrame(view), kQueueSetShadingSlot, record);
}

// Clears both places that PlaceViewNode fills besides the node tree: the follower records and the
// queue set's nodes.
void ViewVirtualA(uint32_t view, uint32_t, uint32_t) {
  ResetFollowerNodeRecords(ViewOf(view)->pathFollowers);
  CallQueueSet(GameFrame(view), kQueueSetReleaseNodesSlot);
}

// The queue set hears of the node first, whether or not the view has a node tree. Label and
// follower record are added only when CreateViewNode returns 1, so a refused node leaves neither
// behind.
void PlaceViewNode(uint32_t view, uint32_t index, uint32_t record) {
  CallQueueSet(GameFrame(view), kQueueSetSceneIdSlot, index, record);
  const uint32_t nodes = ViewOf(view)->nodeRoot;
  if (nodes == 0) return;
  if (CreateViewNode(nodes, index, Load<uint32_t>(record), Load<uint32_t>(record + 8), record + 56) != 1) return;
  const float value = Load<float>(record + 32);
  SetViewNodeLabel(nodes, index, record + 12, value);
  AddFollowerNodeRecord(ViewOf(view)->pathFollowers, index, Load<uint32_t>(record + 4), Load<int32_t>(record + 8), value);
}

}  // namespace game
