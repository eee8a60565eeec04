// The view record of the 3D views as the scene code reads it, and the sphere
// test against its planes.
//
// This build has only the plane test: the view set-up that fills the record
// comes with the cameras.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct FrustumPlane {
  be<float> x, y, z, distance;
};

struct ViewFrustum {
  FrustumPlane planes[6];
  be<int32_t> cycle;  // the cycle number of the scene clock (SceneClock)
  be<int32_t> coursePosition;
  be<uint32_t> words104[2];
  be<float> x;
  be<uint32_t> word116;
  be<float> z;
  be<uint32_t> word124;
  be<float> position[4];
  be<uint32_t> viewMatrix;
};
static_assert(offsetof(ViewFrustum, cycle) == 96);
static_assert(offsetof(ViewFrustum, coursePosition) == 100);
static_assert(offsetof(ViewFrustum, x) == 112);
static_assert(offsetof(ViewFrustum, z) == 120);
static_assert(offsetof(ViewFrustum, position) == 128);
static_assert(offsetof(ViewFrustum, viewMatrix) == 144);

// The centre (x, y, z, 1) times the view matrix, divided by w, against each
// plane: 0 at the first plane whose distance (normal . point + distance)
// exceeds the radius, else 1. `unused` is not read.
uint32_t TestSphereInFrustum(uint32_t centre, uint32_t unused, uint32_t frustum, uint32_t matrix, float radius);

}  // namespace game
