// Effect module 2's game side: 64 ribbon trails of up to 128 points that
// the car emitters start and extend (tyre marks), and the per-frame near
// test that marks the trails close to one of two course-distance
// references. Game thread (group A); module 2's prepare reads the records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kModule2TrailCount = 64;
inline constexpr int32_t kModule2PointCount = 128;
inline constexpr float kModule2ResetReference = -1.0f;

struct Module2TrailSet {
  be<uint32_t> list;         // Module2TrailList, owned; 0 when none
  be<float> reference[2];    // course distances; below c0: unused
};
static_assert(sizeof(Module2TrailSet) == 12);

struct Module2TrailList {
  be<uint32_t> trails;  // 64 Module2Trail
  be<int32_t> cursor;   // the next trail to try
};
static_assert(sizeof(Module2TrailList) == 8);

struct Module2Trail {
  be<uint32_t> points;           // 128 Module2TrailPoint; 0 when none
  be<int32_t> inUse;             // 0 free, 1 taken
  be<int32_t> pointCount;        // 0..128
  be<float> width;               // the edges lie at centre +- width x side
  be<float> referencePosition;   // course distance of the trail
  uint8_t nearFlag;              // 1: the render side may draw it this frame
  uint8_t reserved[3];
};
static_assert(sizeof(Module2Trail) == 24);
static_assert(offsetof(Module2Trail, nearFlag) == 20);

struct Module2TrailPoint {
  be<float> centre[4];
  be<float> second[4];  // x, y, z copied to both vertices of the point
  be<float> side[4];
  be<uint32_t> owner;   // the first point's: the handle slot that started the trail
  uint8_t unused[8];
  be<float> pointWord;  // copied to both vertices as it is
};
static_assert(sizeof(Module2TrailPoint) == 64);
static_assert(offsetof(Module2TrailPoint, side) == 32);
static_assert(offsetof(Module2TrailPoint, owner) == 48);
static_assert(offsetof(Module2TrailPoint, pointWord) == 60);

// The set: a new list of 64 cleared trails, both references -1. The render
// module state is not used.
void InitModule2Set(uint32_t set, uint32_t render_state);
void ConstructModule2TrailList(uint32_t list);
void ConstructModule2Trail(uint32_t trail);
void ResetModule2Set(uint32_t set);
void ResetModule2TrailList(uint32_t list);
void ResetModule2Trail(uint32_t trail);
void ReleaseModule2Set(uint32_t set);
// Reference 0 or 1; other indices are ignored.
void SetModule2Reference(uint32_t set, int32_t index, float value);
// Starts a trail with its first point and stores it (or 0) in the handle
// slot: a free trail, else the first one not near in the last test. A trail
// taken over is taken from its starter: the slot that started it, when it
// still names it, is emptied, so that its next points are not joined to the
// new starter's.
void StartModule2Trail(uint32_t set, uint32_t handle_slot, float width, float reference_position, float point_word,
                       uint32_t centre, uint32_t second, uint32_t side);
// The next point of the slot's trail; a full trail or an empty slot: none.
void AddModule2TrailPoint(uint32_t set, uint32_t handle_slot, uint32_t centre, uint32_t second, uint32_t side,
                          float point_word);
// The near test of every trail against both references.
void PrepareModule2Set(uint32_t set);
uint32_t FindFreeModule2Trail(uint32_t list);

}  // namespace game
