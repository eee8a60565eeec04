// The colour of the course ground under a plane point, from the colour patches
// of a scene's wide area tree: the patch that holds the point (or lies nearest
// within the tolerances) blends its three corner colours, and its alpha pulls
// the result from the unit colour towards them.
#include <algorithm>
#include <cmath>

#include "game/course/area_map.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"

namespace game {

namespace {

constexpr uint32_t kMapTree = offsetof(SceneTreePair, trees[1]);

void StoreColour(uint32_t result, float r, float g, float b, float a) {
  Store<float>(result, r);
  Store<float>(result + 4, g);
  Store<float>(result + 8, b);
  Store<float>(result + 12, a);
}

// A listed patch lies in the tree's record area (from the end of its node
// array) and whole inside the guest space; scene data that lists anything
// else names no patch.
bool PatchReadable(uint32_t patch, uint32_t records) {
  return patch >= records && rex::ContiguousGuestBytes(patch) >= sizeof(ColourPatch);
}

}  // namespace

void SampleSurfaceColour(uint32_t result, uint32_t map, uint32_t selector, uint32_t position) {
  const float c0 = Load<float>(kFollowerClear), c1 = Load<float>(kFollowerUnit);
  const auto& pair = *GuestRef<SceneTreePair>(map);
  if (pair.boundB == 0) {
    StoreColour(result, c1, c1, c1, c1);
    return;
  }
  const float x = Load<float>(position), z = Load<float>(position + 8);
  GuestStackFrame frame;
  const uint32_t list = frame.Allocate(4 * kColourPatchCandidates);
  const int32_t count = QueryAreaTreeWide(map + kMapTree, list, x, z, int32_t(selector), kColourPatchCandidates);
  if (count <= 0) {
    StoreColour(result, c1, c1, c1, c1);
    return;
  }
  // The query counts the patches it had no room for: only the stored are walked.
  const uint32_t stored = std::min(uint32_t(count), kColourPatchCandidates);
  const uint32_t records = GuestRef<AreaTreeHeader>(map + kMapTree)->elements;
  const float lower = Load<float>(kColourPatchLowerBound), sum_bound = Load<float>(kColourPatchSumBound);
  float best = Load<float>(kColourPatchFarDistance);
  const ColourPatch* chosen = nullptr;
  float w0 = 0, wu = 0, wv = 0;
  for (uint32_t i = 0; i < stored; ++i) {
    const uint32_t at = Load<uint32_t>(list + 4 * i);
    if (!PatchReadable(at, records)) continue;
    const ColourPatch& p = *GuestRef<ColourPatch>(at);
    const float dx = x - p.originX, dz = z - p.originZ;
    const float e1x = p.edge1X, e1z = p.edge1Z, e2x = p.edge2X, e2z = p.edge2Z;
    const float det = std::fmaf(e2z, e1x, -(e2x * e1z));
    if (det == c0) {  // a degenerate patch ends the search
      StoreColour(result, c1, c1, c1, c1);
      return;
    }
    const float r = c1 / det;
    const float u = std::fmaf(e2z, dx, -(e2x * dz)) * r;
    const float v = std::fmaf(e1x, dz, -(e1z * dx)) * r;
    if (u < lower || v < lower) continue;
    const float uv = u + v;
    const bool parallelogram_inside = (p.flags & 1) != 0 && u <= c1 && v <= c1;
    if (!parallelogram_inside && !(uv <= sum_bound)) continue;
    float d = c0;
    if (u < c0) d = -u;
    if (v < c0 && -v >= d) d = -v;
    if (uv > c1 && uv - c1 >= d) d = uv - c1;
    if (!(d < best)) continue;  // the earlier patch wins a tie
    best = d;
    chosen = &p;
    wu = std::clamp(u, c0, c1);
    wv = std::clamp(v, c0, c1);
    if (const float w = wu + wv; w > c1) {
      const float k = c1 / w;
      wu = wu * k;
      wv = wv * k;
    }
    w0 = std::max(c1 - wu - wv, c0);
  }
  if (chosen == nullptr) {
    StoreColour(result, c1, c1, c1, c1);
    return;
  }
  const float q = Load<float>(kColourPatchByteScale);
  float c[4];
  for (int k = 0; k < 4; ++k) {
    const float sum = std::fmaf(wv, float(chosen->colours[2][k]),
                                std::fmaf(wu, float(chosen->colours[1][k]), w0 * float(chosen->colours[0][k])));
    c[k] = sum * q;
  }
  const float a = c[3], rest = c1 - a;
  StoreColour(result, rest + a * c[0], rest + a * c[1], rest + a * c[2], c1);
}

}  // namespace game
