// Our values for the scene nodes' read-only data, and the KeyTrackSet class.
#include <numbers>

#include "game/support/class_table.h"
#include "game/scene/scene_nodes.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

constexpr ClassSlot kKeyTrackSetSlots[] = {MakeClassSlot<&DeleteKeyTrackSet>()};

// Key positions lie on the loop from 0 on; separator records sit below -1.
constexpr float kKeyThresholdValue = -1.0f;
// Order keys and entry keys from this value on belong to the second part.
constexpr float kSplitValue = 0.5f;
// Angles: 65536 units to the turn.
constexpr float kTurnUnits = 65536.0f;
constexpr float kTwoPi = float(2.0 * std::numbers::pi);
// Below this sine the two directions count as one.
constexpr float kSineBand = 1.0e-4f;

// Pass lists 0 and 1 merge the first layer's entries, 2 and 3 the second's.
constexpr uint32_t kPassLayers[4] = {0, 0, 1, 1};

// Cell corrections of three scene kinds: (x, z) -> (new x, new z), each
// table ended by an entry whose first word is 0.
struct Remap {
  int32_t x, z, newX, newZ;
};
constexpr Remap kRemapTables[3][3] = {
    {{40, 12, 41, 12}, {41, 13, 41, 12}, {0, 0, 0, 0}},
    {{17, 30, 17, 31}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {{62, 8, 63, 8}, {63, 9, 63, 8}, {0, 0, 0, 0}},
};
constexpr uint32_t kRemapTableAddresses[3] = {kCellRemapTable1, kCellRemapTable2, kCellRemapTable3};

}  // namespace

void WriteSceneNodeImageData() {
  Store<float>(kKeyPositionThreshold, kKeyThresholdValue);
  Store<float>(kNodeSplitThreshold, kSplitValue);
  Store<float>(kSceneUnit, 1.0f);
  Store<float>(kAngleToRadians, kTwoPi / kTurnUnits);
  Store<float>(kRadiansToAngle, kTurnUnits / kTwoPi);
  Store<float>(kArcSineLowerBound, -1.0f);
  Store<float>(kArcSineLowerClamp, -1.0f);
  Store<float>(kArcSineUpperClamp, 1.0f);
  Store<float>(kSineBandLow, -kSineBand);
  Store<float>(kSineBandHigh, kSineBand);
  Store<float>(kSceneTwoPi, kTwoPi);
  Store<float>(kSceneInverseTwoPi, 1.0f / kTwoPi);
  for (uint32_t k = 0; k < 4; ++k) Store<uint32_t>(kPassLayerSlots + 4 * k, kPassLayers[k]);
  for (uint32_t t = 0; t < 3; ++t) {
    for (uint32_t e = 0; e < 3; ++e) {
      const Remap& entry = kRemapTables[t][e];
      const uint32_t at = kRemapTableAddresses[t] + uint32_t(sizeof(CellRemapEntry)) * e;
      Store<int32_t>(at, entry.x);
      Store<int32_t>(at + 4, entry.z);
      Store<int32_t>(at + 8, entry.newX);
      Store<int32_t>(at + 12, entry.newZ);
    }
  }
}

void WriteKeyTrackSetClassTable() { WriteClassTable(kKeyTrackSetClassTable, kKeyTrackSetSlots); }

void RegisterSceneNodeRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kKeyTrackSetSlots); }

}  // namespace game
