// The screen movies' preview element: an image a movie marks as the live
// item preview reaches the screens' host class's preview slot, which gives
// the preview the 2D targets it draws its view through (made when the set
// has none, as after the front end's textures were unloaded) and a fresh
// target cycle (the preview's view takes the set's first target), then calls
// the preview at its routine address with the host as its context.
#include <cstdint>

#include "game/draw2d/layer_2d.h"
#include "game/front_end_screens/model_preview.h"
#include "game/scene/texture_registry.h"
#include "game/support/class_table.h"

namespace game {

void DrawPreviewElement(uint32_t host, uint32_t, uint32_t, uint32_t, uint32_t, float x, float y, float w, float h,
                        int32_t kind) {
  const auto& targets = *GuestRef<TargetSet2d>(Get2dTargetSet());
  const uint32_t record = targets.records[0];
  if (record == 0 || CallThroughTable<&FindTextureInMap>(kFirst2dTargetKey) != record) {
    CallThroughTable<&Create2dTargets>();
  }
  Reset2dTargetIndex();
  CallGuest(DrawModelPreviewAddress(), host, 0u, 0u, 0u, 0u, x, y, w, h, kind);
}

uint32_t DrawPreviewElementAddress() { return rex::HostRoutineAddress<&DrawPreviewElement>(); }

void RegisterPreviewElementRoutines(rex::FunctionTableBuilder& builder) {
  constexpr ClassSlot kSlots[] = {MakeClassSlot<&DrawPreviewElement>(), MakeClassSlot<&FindTextureInMap>(),
                                  MakeClassSlot<&Create2dTargets>()};
  RegisterClassTable(builder, kSlots);
}

}  // namespace game
