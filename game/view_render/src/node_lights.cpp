/*
 * Builds an array of NodeLight items from a node's definitions and, on each step, draws as effect
 * sprites those whose channel value is low enough. A list is two words, the count and then the
 * array's address: InitNodeLights fills it and FreeNodeLightArray gives the array back.
 * StepNodeLights reads such a pair inside the node and takes matrices and channel values from one
 * half of the node, so that half has to be filled before the step.
 */
#include <cstring>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/render_queue/model_files.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/view_nodes.h"

namespace game {

void InitNodeLights(uint32_t list, uint32_t record) {
  Store<int32_t>(list, 0);
  Store<uint32_t>(list + 4, 0);
  const uint32_t n = CountNodeTable1Slots(record);
  if (n == 0) return;
  // The table was checked against the definition's block by the model
  // reader: n is bounded by the file's size.
  const uint32_t array = console::OperatorNewForInput(uint32_t(uint64_t(sizeof(NodeLight)) * n));
  if (array == 0) return;
  Store<int32_t>(list, int32_t(n));
  Store<uint32_t>(list + 4, array);
  uint32_t j = 0;
  const uint32_t definitions = GetNodeTable1Count(record);
  for (uint32_t k = 0; k < definitions && j < n; ++k) {
    const uint32_t definition = GetNodeTable1Record(record, k);
    InitNodeLight(array + sizeof(NodeLight) * j++, definition, 0);
    // A non-zero byte at +2 gives the definition a second item mirrored in x, so definitions and
    // slots run on separate counters: a plain definition followed by a mirrored one fills slots 0,
    // 1 and 2. The test on j keeps the second item inside the array.
    if (Load<uint8_t>(definition + 2) != 0 && j < n) InitNodeLight(array + sizeof(NodeLight) * j++, definition, 1);
  }
}

void InitNodeLight(uint32_t item, uint32_t definition, uint32_t mirror) {
  auto l = GuestRef<NodeLight>(item);
  const float x = Load<float>(definition + 4);
  l->position[0] = (mirror & 0xFF) != 0 ? -x : x;
  l->position[1] = Load<float>(definition + 8);
  l->position[2] = Load<float>(definition + 12);
  l->position[3] = Load<float>(kImageOne);
  l->shape[0] = Load<float>(definition + 20);
  l->shape[1] = Load<float>(definition + 24);
  l->shape[2] = Load<float>(definition + 24);
  l->shape[3] = Load<float>(kImageZero);
  l->value = Load<float>(definition + 16);
  l->identifier = Load<uint16_t>(definition);
  const uint8_t flags = Load<uint8_t>(definition + 3);
  // One byte packs two fields: 0x81 gives klass 2 from its top two bits and kind 16 from bit 0,
  // while 0x80 gives klass 2 and kind 15.
  l->klass = uint8_t(flags >> 6);
  l->kind = (flags & 1) != 0 ? 16 : 15;
}

void StepNodeLights(uint32_t node) {
  const int32_t n = Load<int32_t>(node + 8336);
  const uint32_t array = Load<uint32_t>(node + 8340);
  if (array == 0) return;
  const uint32_t half = NodeReadHalf(node);
  for (int32_t i = 0; i < n; ++i) StepNodeLight(array + sizeof(NodeLight) * uint32_t(i), half);
}

bool PrepareNodeSprite(uint32_t item, uint32_t half, uint32_t request) {
  auto l = GuestRef<NodeLight>(item);
  const uint32_t matrix = l->identifier, channel = l->kind;
  // Set-up writes channels 15 and 16; a matrix past the table draws nothing.
  if (matrix >= kNodeMatrixCount || channel >= kHalfChannelCount) return false;
  const float value = Load<float>(half + kHalfChannels + 4 * channel);
  // The negated comparison refuses a NaN channel value as well. Both refusals come before the
  // first store, so the request is untouched when false is returned.
  if (!(value <= kNodeSpriteThreshold)) return false;
  // The node's placement, its position, its colour with the channel's value
  // as the fade, its size and its class as the second-model flag.
  auto r = GuestRef<EffectSpriteRequest>(request);
  std::memmove(GuestToHost(request), GuestToHost(half + 64 * matrix), 64);
  for (uint32_t i = 0; i < 4; ++i) r->position[i] = l->position[i];
  for (uint32_t i = 0; i < 3; ++i) r->colour[i] = l->shape[i];
  r->colour[3] = value;
  r->size = l->value;
  r->flag = l->klass;
  std::memset(r->pad101, 0, sizeof(r->pad101));
  return true;
}

void StepNodeLight(uint32_t item, uint32_t half) {
  GuestStackFrame frame;
  const uint32_t request = frame.Allocate(kNodeSpriteRequestBytes);
  if (PrepareNodeSprite(item, half, request)) DrawEffectSprites(request);
}

void FreeNodeLightArray(uint32_t list) {
  if (const uint32_t lights = Load<uint32_t>(list + 4); lights != 0) console::OperatorDelete(lights);
  // StepNodeLights tests this word before it uses the count, so a step after the release does
  // nothing, and a second call here has nothing to delete.
  Store<uint32_t>(list + 4, 0);
}

}  // namespace game
