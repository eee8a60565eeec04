/*
 * Small operations on records in guest memory: a matrix copy that keeps just the rotation, a
 * priority from the distance to the view position, and plain word and byte stores.
 */
#include "game/scene_objects/scene_helpers.h"

#include <cmath>

#include "game/cameras/view_frustum.h"
#include "game/math/math_data.h"
#include "game/scene/scene_nodes.h"
#include "game/scene_objects/matrix_from_floats.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

void BuildRotationOnlyMatrix(uint32_t out, uint32_t m) {
  // Only rows and columns 0 to 2 are read; z and o fill the fourth row and column, so whatever m
  // holds there is dropped.
  const auto e = [&](uint32_t row, uint32_t column) { return Load<float>(m + 16 * row + 4 * column); };
  const float z = Load<float>(kImageZero), o = Load<float>(kImageOne);
  BuildMatrixFromFloats(out, e(0, 0), e(1, 0), e(2, 0), z, e(0, 1), e(1, 1), e(2, 1), z, e(0, 2), e(1, 2), e(2, 2), z,
                        z, z, z, o);
}

float ModelDistancePriority(uint32_t entry, uint32_t point, uint32_t clock) {
  auto model = GuestRef<SceneNodeRecord>(entry);
  auto view = GuestRef<ViewFrustum>(clock);
  const float dx = Load<float>(point) - view->position[0];
  const float dy = Load<float>(point + 4) - view->position[1];
  const float dz = Load<float>(point + 8) - view->position[2];
  const float d2 = (dx * dx + dy * dy) + dz * dz;
  const float radius = model->radius;
  // Both sides are squared, which spares the root; a point exactly at the radius still gets the
  // weighted value.
  if (d2 > radius * radius) return Load<float>(kSceneFarValue);
  const float base = float(model->orderKey) + Load<float>(kScenePriorityOffset);
  return std::fmaf(-d2, Load<float>(kSceneDistanceWeight), base);
}

void StoreWordAt(uint32_t address, uint32_t word) { Store<uint32_t>(address, word); }
void ClearFirstWord(uint32_t record) { Store<uint32_t>(record, 0); }

uint32_t SceneFlagByte() {
  static const uint32_t flag = rex::memory::AllocateGuestData(4);
  return flag;
}

uint32_t SetSceneFlagByte(uint32_t value) {
  // Only the low byte is kept while the full word is returned: 256 stores 0 and returns 256.
  Store<uint8_t>(SceneFlagByte(), uint8_t(value));
  return value;
}

}  // namespace game
