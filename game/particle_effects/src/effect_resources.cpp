/*
 * Finds the effect texture and two glow models in a package by name, then keeps one draw object
 * per model for the effect drawing. Binding does not build the objects itself: it queues the two
 * model addresses, and CreateEffectDrawObjects turns them into objects afterwards. The results sit
 * in two guest words, each holding the address of a 4-byte cell, or 0 for no object. The release
 * goes through the queue in the same way.
 */
#include "game/particle_effects/effect_resources.h"

#include <cstddef>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/packages/package_objects.h"
#include "game/particle_effects/effect_constants_trails.h"
#include "game/render_handlers/draw_objects.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_queue/packet_writers.h"
#include "game/scene/texture_registry.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kNameBytes = 32;

// One 8-byte block, allocated on first use and kept: object A's cell address is at offset 0,
// object B's at offset 4.
uint32_t DrawObjectWords() {
  static const uint32_t words = rex::memory::AllocateGuestData(8);
  return words;
}

uint32_t GameRenderer() {
  const uint32_t game_object = Load<uint32_t>(kGameObjectPointer);
  return game_object != 0 ? uint32_t(GuestRef<GameObject>(game_object)->renderer) : 0;
}

// A cell with the model built into it; 0 without a model.
uint32_t BuildObject(uint32_t model) {
  if (model == 0) return 0;
  const uint32_t cell = console::OperatorNew(4);
  Store<uint32_t>(cell, 0);
  CreateDrawObject(cell, model, 0);
  return cell;
}

// Takes the address of the word, not of the cell, so it can zero the word after freeing; a second
// release then finds 0 and does nothing.
void ReleaseObject(uint32_t word) {
  const uint32_t cell = Load<uint32_t>(word);
  if (cell == 0) return;
  ReleaseDrawObject(cell);
  console::OperatorDelete(cell);
  Store<uint32_t>(word, 0);
}

}  // namespace

uint32_t EffectDrawMemberName(int member) { return kEffectDrawMemberNames + kNameBytes * uint32_t(member); }

void WriteEffectDrawImageData() {
  for (int m = 0; m < 3; ++m) {
    const std::string_view text = kEffectDrawMemberTexts[m];
    // Each name fills a 32-byte slot, so member 2 starts 64 bytes in. The zero padding ends the
    // string, which needs a text of at most 31 characters.
    for (uint32_t i = 0; i < kNameBytes; ++i) {
      Store<uint8_t>(EffectDrawMemberName(m) + i, i < text.size() ? uint8_t(text[i]) : 0);
    }
  }
}

uint32_t EffectDrawObjectAAddress() { return DrawObjectWords(); }
uint32_t EffectDrawObjectBAddress() { return DrawObjectWords() + 4; }
uint32_t EffectDrawObjectA() { return Load<uint32_t>(EffectDrawObjectAAddress()); }
uint32_t EffectDrawObjectB() { return Load<uint32_t>(EffectDrawObjectBAddress()); }

void BindEffectResources(uint32_t package) {
  uint32_t members[3];
  for (int m = 0; m < 3; ++m) {
    members[m] = GetPackageMember(package, EffectDrawMemberName(m));
    if (members[m] == 0) {
      CoreLogger()->warn("[effects] the effect package has no member \"{}\"; {}", kEffectDrawMemberTexts[m],
                         m == 0 ? "the glow models draw untextured" : "that glow model is not drawn");
    }
  }
  if (members[0] != 0) AcquireNamedTextureEx(members[0], kEffectDrawTextureGroup);
  // A missing model travels on as 0 and BuildObject turns it into an empty word, so one absent
  // member does not stop the other from being built.
  QueueCreateEffectDrawObjects(GameRenderer(), members[1], members[2]);
  CoreLogger()->info("[effects] effect resources bound: {} of 3 members, {} glow models queued",
                     int(members[0] != 0) + int(members[1] != 0) + int(members[2] != 0),
                     int(members[1] != 0) + int(members[2] != 0));
}

void ForwardGameViewHandle() { QueueReleaseEffectDrawObjects(GameRenderer()); }

void CreateEffectDrawObjects(uint32_t first_model, uint32_t second_model) {
  // A second packet 68 would otherwise lose the objects of the first.
  ReleaseEffectDrawObjects();
  Store<uint32_t>(EffectDrawObjectAAddress(), BuildObject(first_model));
  Store<uint32_t>(EffectDrawObjectBAddress(), BuildObject(second_model));
  CoreLogger()->info("[effects] glow models made: {} of 2 (flare {}, halo {})",
                     int(EffectDrawObjectA() != 0) + int(EffectDrawObjectB() != 0),
                     EffectDrawObjectA() != 0 ? "yes" : "no", EffectDrawObjectB() != 0 ? "yes" : "no");
}

void ReleaseEffectDrawObjects() {
  ReleaseObject(EffectDrawObjectAAddress());
  ReleaseObject(EffectDrawObjectBAddress());
}

void SetEffectViewTransform(uint32_t block) {
  // The second and third words point into the block itself, so they need it to stay in place for
  // as long as they are read.
  Store<uint32_t>(kEffectViewTransformBlock, block);
  Store<uint32_t>(kEffectViewMatrixPointer, block + uint32_t(offsetof(DrawState, view)));
  Store<uint32_t>(kEffectProjectionPointer, block + uint32_t(offsetof(DrawState, projection)));
}

}  // namespace game
