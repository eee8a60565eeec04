/*
 * Turns requests about textures, scene nodes, render targets and effects into typed packets of
 * 32-bit words on one layer of the renderer's queue. Everything goes through Layer0Packet, so the
 * type number and the word order are the contract with the reader of the queue. Scene node calls
 * also take or drop a reference in the main view, and the index that the create returns is what
 * the release takes.
 */
#include "game/render_queue/packet_writers.h"

#include "game/render_queue/command_queue.h"
#include "game/scene/texture_registry.h"
#include "game/support/stack_frame.h"
#include "game/view_render/view_calls.h"
#include "game/view_render/view_render.h"
#include "writer_support.h"

namespace game {

namespace {

using writers::Layer;

void Layer0Packet(uint32_t renderer, uint32_t type, std::initializer_list<uint32_t> words) {
  writers::WriteWords(writers::LayerSlot(renderer, Layer::kLayer0), type, words);
}

constexpr uint32_t kNoKeyRef = uint32_t(-1);

// A scene packet with the index, then the index's reference dropped.
void ReleaseSceneIndex(uint32_t renderer, uint32_t type, uint32_t index) {
  const uint32_t view = writers::MainView(renderer);
  // With no main view nothing is queued and no reference is dropped, so the packets and the view's
  // counts stay in step.
  if (view == 0) return;
  Layer0Packet(renderer, type, {index});
  ViewDropNodeRef(view, index);
}

}  // namespace

void QueueLoadTexture(uint32_t renderer, uint32_t entry, uint32_t file, uint32_t key) {
  Layer0Packet(renderer, 42, {entry, file, key});
}

void QueueRegisterTexture(uint32_t renderer, uint32_t entry, uint32_t key) { Layer0Packet(renderer, 43, {entry, key}); }

void QueueCreateTexture(uint32_t renderer, uint32_t entry, uint32_t key, uint32_t width, uint32_t height,
                        uint32_t format) {
  Layer0Packet(renderer, 44, {entry, key, width, height, format});
}

// The sizes lead here and the entry comes third, unlike the load, register and create packets,
// which start with the entry. Only the source word is passed on.
void QueueUpdateTexture(uint32_t renderer, uint32_t row_bytes, uint32_t rows, uint32_t entry, uint32_t source) {
  Layer0Packet(renderer, 45, {row_bytes, rows, entry, source});
}

void QueueRemoveTexture(uint32_t renderer, uint32_t key) { Layer0Packet(renderer, 46, {key}); }

void QueueUnbindTextures(uint32_t renderer) { Layer0Packet(renderer, 47, {}); }

void QueueCommand49(uint32_t renderer, uint32_t index) { ReleaseSceneIndex(renderer, 49, index); }

uint32_t QueueCreateSceneNode(uint32_t renderer, uint32_t description) {
  const uint32_t view = writers::MainView(renderer);
  if (view == 0) return kNoKeyRef;
  GuestStackFrame frame;
  const uint32_t index = frame.Allocate(4);
  // Preset so that a cell ViewAddNodeRef leaves alone can be told from a real index. Nothing is
  // queued then, and the caller gets 0xFFFFFFFF, the same answer as for no main view.
  Store<uint32_t>(index, kNoKeyRef);
  // A held description only raises its count, and its index is returned.
  if (ViewAddNodeRef(view, description, index) == 0 && Load<uint32_t>(index) != kNoKeyRef) {
    Layer0Packet(renderer, 50, {description, Load<uint32_t>(index)});
  }
  return Load<uint32_t>(index);
}

void QueueReleaseSceneResource(uint32_t renderer, uint32_t index) { ReleaseSceneIndex(renderer, 51, index); }

// HolderWord runs at queueing time, so the packet carries its three results and not the holder
// arguments.
void QueueFontParams(uint32_t renderer, uint32_t holder_a, uint32_t holder_b, uint32_t holder_c) {
  Layer0Packet(renderer, 54,
               {writers::HolderWord(holder_a), writers::HolderWord(holder_b), writers::HolderWord(holder_c)});
}

void QueueMovieTextures(uint32_t renderer, uint32_t texture0, uint32_t texture1, uint32_t texture2) {
  Layer0Packet(renderer, 54,
               {writers::HolderWord(texture0), writers::HolderWord(texture1), writers::HolderWord(texture2)});
}

void QueueCreateRenderTarget(uint32_t renderer, uint32_t size_a, uint32_t size_b, uint32_t key) {
  // Registering comes first because the packet's last word is read through the slot it returns. A
  // slot of 0 gives an entry of 0, and the packet still goes out.
  const uint32_t slot = RegisterTextureByKey(kRenderTargetTextureGroup, key);
  const uint32_t entry = slot != 0 ? Load<uint32_t>(slot) : 0;  // no slot when the key was registered before
  Layer0Packet(renderer, 58, {size_a, size_b, key, entry});
}

void QueueReleaseRenderTarget(uint32_t renderer, uint32_t word) { Layer0Packet(renderer, 59, {word}); }
void QueueEffect6Update(uint32_t renderer) { Layer0Packet(renderer, 66, {}); }
void QueueEffect6Release(uint32_t renderer) { Layer0Packet(renderer, 67, {}); }

void QueueCreateEffectDrawObjects(uint32_t renderer, uint32_t a, uint32_t b) { Layer0Packet(renderer, 68, {a, b}); }

void QueueReleaseEffectDrawObjects(uint32_t renderer) { Layer0Packet(renderer, 69, {}); }

}  // namespace game
