// The view nodes' emitter routines (render thread): mode 1 drives one
// module-1 emitter, mode 2 a pair of module-8 emitters, through the direct
// entries of group A (which hold each module's step lock).
#include <cmath>
#include <mutex>

#include "game/effect_modules/effect_module_state.h"
#include "game/particle_effects/effect_groups.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/particle_effects/module1_sprites.h"
#include "game/particle_effects/node_effect_entries.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

float NodeConstant(uint32_t address) { return Load<float>(address); }
uint32_t NodeBuffer() { return EffectWorker()->requestBufferA; }
auto NodeFrame(uint32_t frame) { return GuestRef<NodeEffectFrame>(frame); }

// The frame's direction times `factor`, all four lanes, into a stack vector.
uint32_t NodeScaledDirection(GuestStackFrame& stack, uint32_t frame, float factor) {
  const uint32_t out = stack.Allocate(16);
  auto f = NodeFrame(frame);
  for (uint32_t i = 0; i < 4; ++i) Store<float>(out + 4 * i, f->direction[i] * factor);
  return out;
}

// factor x the frame's direction normalised again over x, y, z (a zero
// vector stays zero).
uint32_t NodeStreamDirection(GuestStackFrame& stack, uint32_t frame) {
  const uint32_t out = stack.Allocate(16);
  auto f = NodeFrame(frame);
  const float k2 = NodeConstant(node_emitters::StreamDirectionFactor);
  const float x = f->direction[0], y = f->direction[1], z = f->direction[2];
  const float sum = x * x + y * y + z * z;
  const float scale = sum > 0.0f ? 1.0f / std::sqrt(sum) : 0.0f;
  for (uint32_t i = 0; i < 4; ++i) Store<float>(out + 4 * i, k2 * (f->direction[i] * scale));
  return out;
}

uint32_t NodeAddress(const be<float> (&v)[4]) { return rex::HostToGuest(&v[0]); }

// Whether the slot's emitter is running; read under module 1's step lock,
// since the game thread's step frees emitters.
bool NodeRunningModule1Emitter(uint32_t slot) {
  const uint32_t emitter = Load<uint32_t>(slot);
  if (emitter == 0) return false;
  std::lock_guard held(EffectStepLock(1));
  return GuestRef<Module1Emitter>(emitter)->state == kModule1EmitterRunning;
}

// The count base less the variant's frames, wrapping like the console's
// subtraction.
int32_t NodeLess(int32_t base, int32_t frames) { return int32_t(uint32_t(base) - uint32_t(frames)); }

}  // namespace

void WriteNodeEmitterImageData() {
  // Puffs drift 3 units a second along the emitter; streams move 6 a
  // second; the stream sizes grow with the emitter's size values, from 1 to
  // a cap of 3, and their opacity scale is 1 for size values of 1 or more.
  Store<float>(node_emitters::PuffVelocityFactor, 0.05f);
  Store<float>(node_emitters::PuffSize, 1.0f);
  Store<float>(node_emitters::StreamDirectionFactor, 0.1f);
  Store<float>(node_emitters::FirstSizeFactor, 0.5f);
  Store<float>(node_emitters::FirstSizeOffset, 1.0f);
  Store<float>(node_emitters::FirstSizeLimit, 3.0f);
  Store<float>(node_emitters::FirstSizeCap, 3.0f);
  Store<float>(node_emitters::SecondSizeFactor, 1.0f);
  Store<float>(node_emitters::SecondSizeLimit, 1.0f);
  Store<float>(node_emitters::SecondSizeCap, 1.0f);
  Store<float>(node_emitters::Variant2Spread, 0.3f);
  Store<float>(node_emitters::Variant3Spread, 0.2f);
}

void EmitEffectForNodeA(uint32_t slot) {
  if (EffectsPaused()) return;
  DirectModule1EntryC(NodeBuffer(), slot);
}

void EmitEffectForNodeD(uint32_t slot, uint32_t frame) {
  if (EffectsPaused()) return;
  if (NodeRunningModule1Emitter(slot)) EmitEffectForNodeA(slot);
  GuestStackFrame stack;
  const uint32_t velocity = NodeScaledDirection(stack, frame, NodeConstant(node_emitters::PuffVelocityFactor));
  auto f = NodeFrame(frame);
  DirectModule1EntryA(NodeBuffer(), slot, NodeAddress(f->position), velocity, 0, 5, NodeConstant(node_emitters::PuffSize),
                      Load<float>(kEffectC1), f->visibility, f->owner);
}

void EmitEffectForNodeC(uint32_t slot, uint32_t frame) {
  if (EffectsPaused()) return;
  GuestStackFrame stack;
  const uint32_t velocity = NodeScaledDirection(stack, frame, NodeConstant(node_emitters::PuffVelocityFactor));
  auto f = NodeFrame(frame);
  DirectModule1EntryB(NodeBuffer(), slot, NodeAddress(f->position), velocity, f->visibility);
}

void EmitEffectForNodeE(uint32_t slots) {
  if (EffectsPaused()) return;
  DirectModule8EntryC(NodeBuffer(), slots);
}

void EmitEffectForNodeB(uint32_t slots, uint32_t frame) {
  if (EffectsPaused()) return;
  GuestStackFrame stack;
  const uint32_t direction = NodeStreamDirection(stack, frame);
  auto f = NodeFrame(frame);
  DirectModule8EntryB(NodeBuffer(), slots, NodeAddress(f->position), NodeAddress(f->spare), direction, f->visibility);
}

void EmitRandomEffectForNode(uint32_t slots, uint32_t frame) {
  if (EffectsPaused()) return;
  auto f = NodeFrame(frame);
  const float c1 = Load<float>(kEffectC1);
  const float k2 = NodeConstant(node_emitters::StreamDirectionFactor);
  const float m1 = NodeConstant(node_emitters::FirstSizeFactor);
  const float s = std::sqrt(f->sizeA * f->sizeB);
  float first = std::fmaf(s, m1, NodeConstant(node_emitters::FirstSizeOffset));
  if (first < c1) first = k2;
  if (first > NodeConstant(node_emitters::FirstSizeLimit)) first = NodeConstant(node_emitters::FirstSizeCap);
  float second = s * NodeConstant(node_emitters::SecondSizeFactor);
  if (second < c1) second = k2;
  if (second > NodeConstant(node_emitters::SecondSizeLimit)) second = NodeConstant(node_emitters::SecondSizeCap);
  int32_t code = 0, count = 0;
  float spread = 0.0f;
  switch (int32_t(f->variant)) {
    case 1: code = 0, count = NodeLess(f->countBase, 7), spread = m1; break;
    case 2: code = 2, count = NodeLess(f->countBase, 10), spread = NodeConstant(node_emitters::Variant2Spread); break;
    case 3: code = 4, count = NodeLess(f->countBase, 14), spread = NodeConstant(node_emitters::Variant3Spread); break;
    default: return;
  }
  GuestStackFrame stack;
  const uint32_t direction = NodeStreamDirection(stack, frame);
  DirectModule8EntryA(NodeBuffer(), slots, NodeAddress(f->position), NodeAddress(f->spare), direction, code, first, spread,
                      second, count, f->visibility, f->owner);
}

}  // namespace game
