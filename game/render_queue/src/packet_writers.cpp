/*
 * Turns calls on a renderer into command packets for the render queue, or forwards them straight
 * to the renderer's main view. A packet writer finds the slot of layer 0 or layer 1 that the
 * view's current index selects, reserves room, fills the payload and closes the packet. A missing
 * renderer or view becomes address 0 and the call then does nothing, so callers need no tests of
 * their own. Some writers also refuse arguments out of range, with a log warning and no packet.
 */
#include "game/render_queue/packet_writers.h"

#include <bit>
#include <cstring>
#include <iterator>

#include <spdlog/spdlog.h>

#include "game/common/common.h"
#include "game/particle_effects/effect_system.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/interpreter.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/render_thread.h"
#include "game/support/log.h"
#include "game/view_render/view_calls.h"
#include "game/view_render/view_render.h"
#include "writer_support.h"
#include "queue_internal.h"

namespace game {

namespace writers {

uint32_t MainView(uint32_t renderer) { return renderer != 0 ? uint32_t(GuestRef<Renderer>(renderer)->mainView) : 0; }

uint32_t LayerSlot(uint32_t renderer, Layer layer) {
  const uint32_t view = MainView(renderer);
  if (view == 0) return 0;
  auto v = GuestRef<RenderView>(view);
  // The low bit of the view's index picks one of two slots per layer: index 6 uses slot 0 and
  // index 7 uses slot 1. An address fetched here therefore suits just the current index.
  const uint32_t half = v->index & 1;
  return layer == Layer::kLayer0 ? uint32_t(v->layer0[half]) : uint32_t(v->layer1[half]);
}

// Lays out the leading words first and the copied bytes directly after them, and returns the
// payload's address. It returns 0 when there is no slot or the packet does not fit, and in both
// cases nothing is written.
uint32_t WriteCopy(uint32_t slot, uint32_t type, std::initializer_list<uint32_t> words, uint32_t source,
                   uint32_t bytes) {
  if (slot == 0) return 0;
  const uint32_t leading = uint32_t(4 * words.size());
  // The size is added in 64 bits so that a large byte count cannot wrap to one that seems to fit.
  const uint32_t payload = BeginPacketIfFits(slot, type, uint64_t(leading) + bytes);
  if (payload == 0) return 0;
  uint32_t at = payload;
  for (uint32_t word : words) {
    Store<uint32_t>(at, word);
    at += 4;
  }
  // WriteWords passes source 0 with no bytes, and this test keeps that address from being
  // translated and copied from.
  if (bytes != 0) std::memmove(GuestToHost(at), GuestToHost(source), bytes);
  // Takes the address just past the payload, which closes the packet begun above.
  EndCommandPacket(slot, at + bytes);
  return payload;
}

uint32_t WriteWords(uint32_t slot, uint32_t type, std::initializer_list<uint32_t> words) {
  return WriteCopy(slot, type, words, 0, 0);
}

uint32_t HolderWord(uint32_t holder) { return holder != 0 ? Load<uint32_t>(holder) : 0; }

}  // namespace writers

namespace {

using writers::Layer;
using writers::LayerSlot;
using writers::WriteCopy;
using writers::WriteWords;

constexpr uint32_t kViewRecordBytes = 48;
constexpr uint32_t kLightingRecordBytes = 36;
constexpr uint32_t kDefaultViewportWidth = 1280;
constexpr uint32_t kDefaultViewportHeight = 720;
// Render modes of the game modes 0 to 5 (packet 24).
constexpr uint32_t kRenderModes[] = {4, 0, 1, 2, 3, 2};

void Layer1Packet(uint32_t renderer, uint32_t type, std::initializer_list<uint32_t> words) {
  WriteWords(LayerSlot(renderer, Layer::kLayer1), type, words);
}

// Returns nothing, which lets the void writers refuse and leave in one return statement. Without a
// logger the refusal still holds, just silently.
void RefuseArguments(const char* writer, uint32_t a, uint32_t b = 0) {
  if (auto* log = CoreLogger()) log->warn("{}: arguments {}, {} out of range; no packet written", writer, a, b);
}

using queue_internal::View;

}  // namespace

void QueueSetQueueParam24(uint32_t renderer, uint32_t mode) {
  // The table has six entries, so modes 0 to 5 pass. Modes 3 and 5 both send render mode 2.
  if (mode >= std::size(kRenderModes)) return RefuseArguments("QueueSetQueueParam24", mode);
  Layer1Packet(renderer, 24, {kRenderModes[mode]});
}

void QueueSetQueueParam25(uint32_t renderer, uint32_t value) {
  // Accepts 0, 1 and 2; being unsigned, a negative number passed in arrives as a huge value and is
  // refused.
  if (value > 2) return RefuseArguments("QueueSetQueueParam25", value);
  Layer1Packet(renderer, 25, {value});
}

void QueueSetQueueParam26(uint32_t renderer, uint32_t a, uint32_t b) {
  // Both words are on or off values, and one bad word drops the whole packet.
  if (a > 1 || b > 1) return RefuseArguments("QueueSetQueueParam26", a, b);
  Layer1Packet(renderer, 26, {a, b});
}

void QueueSetQueueParam27(uint32_t renderer, uint32_t a) {
  if (a > 1) return RefuseArguments("QueueSetQueueParam27", a);
  Layer1Packet(renderer, 27, {a});
}

void QueueRenderState28(uint32_t renderer) { Layer1Packet(renderer, 28, {}); }
void QueueRenderState29(uint32_t renderer) { Layer1Packet(renderer, 29, {}); }
void QueueRenderState30(uint32_t renderer) { Layer1Packet(renderer, 30, {}); }
void QueueRenderState31(uint32_t renderer) { Layer1Packet(renderer, 31, {}); }

void QueueClearTargets(uint32_t renderer, uint32_t colour, double depth) {
  // The depth is narrowed to float and its bits are sent as a word, so 1.0 travels as 0x3F800000.
  // A plain integer conversion would lose the fraction.
  Layer1Packet(renderer, 62, {colour, std::bit_cast<uint32_t>(float(depth))});
}

void QueueClearTarget(uint32_t renderer) { Layer1Packet(renderer, 61, {}); }
void QueueResolveFrameTarget(uint32_t renderer) { Layer1Packet(renderer, 63, {}); }
void QueueFullscreenQuad(uint32_t renderer) { Layer1Packet(renderer, 64, {}); }
void QueueBindRenderTarget(uint32_t renderer, uint32_t word) { Layer1Packet(renderer, 60, {word}); }

// The order is x, width, y, height, not the more usual x, y, width, height, and the packet keeps
// it. The default viewport is thus passed as 0, 1280, 0, 720.
void QueueSetViewport(uint32_t renderer, uint32_t x, uint32_t width, uint32_t y, uint32_t height) {
  Layer1Packet(renderer, 57, {x, width, y, height});
}

void QueueViewportDefault(uint32_t renderer) {
  QueueSetViewport(renderer, 0, kDefaultViewportWidth, 0, kDefaultViewportHeight);
}

void QueueSpriteListCommand(uint32_t renderer, uint32_t word) { Layer1Packet(renderer, 33, {word}); }

// Fetches the slot once, so that the node update and packet 34 use the same one. The nodes and the
// effect group are dealt with before the packet that draws the view is queued.
void QueueDrawView(uint32_t renderer, uint32_t value) {
  const uint32_t slot = LayerSlot(renderer, Layer::kLayer1);
  if (slot == 0) return;
  UpdateViewNodesAt(slot, value);
  // The renderer cannot be 0 here, since LayerSlot would have returned 0 for it.
  const uint32_t effects = GuestRef<Renderer>(renderer)->effects;
  // The renderer's effects word is the address of a holder, so it is followed once more, with 0
  // standing for no effects.
  PrepareEffectGroupA(effects != 0 ? Load<uint32_t>(effects) : 0);
  WriteWords(slot, 34, {});
}

// The third argument is ignored. The layer code is tested before the view, so a bad code is logged
// even when there is no view.
void QueueViewCommand38(uint32_t renderer, uint32_t holder, uint32_t, uint32_t layer_code) {
  if (layer_code != kViewLayerFrame && layer_code != kViewLayerScreen) {
    return RefuseArguments("QueueViewCommand38", holder, layer_code);
  }
  const uint32_t view = writers::MainView(renderer);
  if (view == 0) return;
  // The holder is read now and its word goes into the packet, so later changes to the holder do
  // not reach it.
  WriteWords(ViewLayerSlot(view, layer_code), 38, {writers::HolderWord(holder)});
}

void QueueViewCommand40(uint32_t renderer, uint32_t record) {
  // Copies 48 bytes into the packet at once, so the caller may reuse its record as soon as this
  // returns.
  WriteCopy(LayerSlot(renderer, Layer::kLayer1), 40, {}, record, kViewRecordBytes);
}

void QueueLightingCommand(uint32_t renderer, uint32_t record) {
  // Copied like packet 40, but from a record of 36 bytes.
  WriteCopy(LayerSlot(renderer, Layer::kLayer1), 41, {}, record, kLightingRecordBytes);
}

void QueueViewCommand52(uint32_t renderer, uint32_t key, uint32_t record) {
  const uint32_t layer1 = LayerSlot(renderer, Layer::kLayer1);
  // The packet goes to layer 0 yet carries the address of the layer 1 slot as its second word. The
  // key is at +0, the slot at +4 and the node record from +8; a record of 0 selects the default
  // one.
  WriteCopy(LayerSlot(renderer, Layer::kLayer0), 52, {key, layer1}, record != 0 ? record : kDefaultViewNodeRecord,
            kViewNodeRecordBytes);
}

void QueueViewCommand53(uint32_t renderer) {
  const uint32_t slot = LayerSlot(renderer, Layer::kLayer0);
  if (slot == 0) return;
  const uint32_t payload = BeginPacketIfFits(slot, 53, 4);
  if (payload == 0) return;
  Store<uint32_t>(payload, LayerSlot(renderer, Layer::kLayer1));
  // Runs only once room for the packet is certain, so a full queue leaves the nodes' active state
  // alone. That is why this writer does not use WriteWords.
  ClearViewNodesActive();
  EndCommandPacket(slot, payload + 4);
}

void ViewCallC(uint32_t renderer, uint32_t a, uint32_t configuration) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) UpdateViewFrame(view, a, configuration);
}

// A missing view gives 0, the same answer as a view whose scene is present.
uint32_t ViewCallD(uint32_t renderer) {
  const uint32_t view = writers::MainView(renderer);
  return view != 0 ? IsViewSceneMissing(view) : 0;
}

void ViewCallE(uint32_t renderer, uint32_t a, uint32_t b) {
  const uint32_t view = writers::MainView(renderer);
  if (view == 0) return;
  ViewVirtualA(view, a, b);
  // Sends packet 38 to the screen layer with the word 0, since holder 0 reads as 0. It goes
  // through the renderer again because that writer looks up the view itself.
  QueueViewCommand38(renderer, 0, 0, kViewLayerScreen);
}

void ViewCallF(uint32_t renderer) {
  const uint32_t view = writers::MainView(renderer);
  if (view == 0) return;
  View(view)->pendingKind = 0;
  ReleaseViewPathFollowers(view);
}

void ViewCallG(uint32_t renderer, uint32_t a) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) SubmitViewFrame(view, a);
}

void ViewCallH(uint32_t renderer, uint32_t a, uint32_t b) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) UpdateViewFrameB(view, a, b);
}

void ViewCallI(uint32_t renderer, uint32_t id, uint32_t record) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) PlaceViewNode(view, id, record);
}

void ViewCallJ(uint32_t renderer, uint32_t configuration) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) SetViewScene(view, configuration);
}

void ViewCallK(uint32_t renderer, uint32_t value) {
  const uint32_t view = writers::MainView(renderer);
  if (view == 0) return;
  // value is a guest address: its first byte is tested here, and the address itself goes on to
  // SetViewSceneOption.
  if (Load<uint8_t>(value) == 0) NoOp();  // handed the path-follower set; does nothing
  SetViewSceneOption(view, value);
}

void ViewCallSetState2(uint32_t renderer) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) ClearViewScene(view);
}

void ViewSetupPair(uint32_t renderer, uint32_t configuration) {
  const uint32_t view = writers::MainView(renderer);
  // Goes on only while the view's scene is missing. Just the low byte of the answer counts, so
  // 0x100 would be taken as 0.
  if (view == 0 || (IsViewSceneMissing(view) & 0xFF) == 0) return;
  SetupViewPathFollowers(view, configuration);
  // Keeps the second word of the configuration, which must therefore be readable for at least 8
  // bytes.
  GuestRef<Renderer>(renderer)->reserved = Load<uint32_t>(configuration + 4);
}

void SetViewCameraA(uint32_t renderer, uint32_t layer, float field_of_view, float near, float far) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) {
    SetViewProjection(view, layer, field_of_view, near, far);
  }
}

void SetViewCameraB(uint32_t renderer, uint32_t layer, uint32_t matrix) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) SetViewCameraState(view, layer, matrix);
}

void SetViewCameraC(uint32_t renderer, uint32_t layer, uint32_t matrix) {
  if (const uint32_t view = writers::MainView(renderer); view != 0) SetViewCameraVirtual(view, layer, matrix);
}

void QueueDrawVerticesRecord(uint32_t renderer, uint32_t source, uint32_t layer_code) {
  // The view call takes the layer code before the source, the reverse of this function's own
  // order.
  if (const uint32_t view = writers::MainView(renderer); view != 0) WriteVerticesCommand(view, layer_code, source);
}

// Returns 0 both for a missing view and for a view without a scene context, so 0 does not tell a
// caller which of them was absent.
uint32_t GetViewTypeWord(uint32_t renderer) {
  const uint32_t view = writers::MainView(renderer);
  if (view == 0) return 0;
  const uint32_t scene = View(view)->sceneContext;
  if (scene == 0) return 0;
  return IsViewDrawReady(scene);
}

}  // namespace game
