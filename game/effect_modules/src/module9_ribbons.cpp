// Module 9's update: the ribbons of the effect node list for one view. Each
// drawn group's point shape is swept through every pair of consecutive
// nodes of its ring, a closed band per pair, all bands of a group one run
// of strip vertices; colour from the shape's points, alpha from the nodes.
// Render thread only, no lock.
#include <cstring>

#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module8_render.h"
#include "game/particle_effects/effect_node_lists.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

#include <spdlog/spdlog.h>

namespace game {

namespace {

constexpr uint32_t kRibbonCapacity = kModule9VertexBytes / sizeof(RibbonVertex);  // 25,600
constexpr int32_t kDrawnGroupState = 2;

// Point (x, y, z) through the node's matrix, rows of four, then divided by w.
void WriteRibbonVertex(uint32_t at, const EffectNodeFrame& node, const EffectPoint& point, float scale) {
  const float x = point.position[0], y = point.position[1], z = point.position[2];
  float q[4];
  for (int k = 0; k < 4; ++k) {
    q[k] = x * float(node.matrix[k]) + y * float(node.matrix[4 + k]) + z * float(node.matrix[8 + k]) +
           float(node.matrix[12 + k]);
  }
  auto v = GuestRef<RibbonVertex>(at);
  for (int k = 0; k < 3; ++k) v->position[k] = q[k] / q[3];
  v->colour = PackEffectQuadColour(point.colour[0], point.colour[1], point.colour[2], node.colour[3], scale);
}

}  // namespace

void FxModule9Update(uint32_t, uint32_t node_list, uint32_t view) {
  const auto& s = EffectModules()->module9;
  const uint32_t vertices = s.buffer, counts = s.block;
  // Made with effect group A; without its arrays there is nothing to fill.
  if (vertices == 0 || counts == 0) return;
  const uint32_t table = node_list != 0 ? Load<uint32_t>(node_list) : 0;
  const uint32_t groups = table != 0 ? Load<uint32_t>(table) : 0;
  const float scale = Load<float>(module8_quad::ColourScale);
  uint32_t v = 0;
  bool full = false;
  for (uint32_t e = 0; e < kEffectNodeGroupCount; ++e) {
    Store<int32_t>(counts + 4 * e, 0);
    if (groups == 0 || full) continue;
    const auto g = GuestRef<EffectNodeGroup>(groups + uint32_t(sizeof(EffectNodeGroup)) * e);
    if (g->owner != int32_t(view) || int32_t(g->state) != kDrawnGroupState) continue;
    const int32_t frames = int32_t(g->count);
    if (frames - 1 <= 0 || g->nodes == 0 || g->slot == 0) continue;
    // A ring holds 16 nodes: more in use than that would draw some twice.
    const uint32_t segments = uint32_t(frames > int32_t(kEffectNodesPerGroup) ? kEffectNodesPerGroup : frames) - 1;
    uint32_t a = uint32_t(g->start) % kEffectNodesPerGroup;
    int32_t count = 0;
    for (uint32_t k = 0; k < segments && !full; ++k) {
      const uint32_t b = (a + 1) % kEffectNodesPerGroup;
      const auto A = GuestRef<EffectNodeFrame>(g->nodes + uint32_t(sizeof(EffectNodeFrame)) * a);
      const auto B = GuestRef<EffectNodeFrame>(g->nodes + uint32_t(sizeof(EffectNodeFrame)) * b);
      const auto shape = GuestRef<EffectNodeShape>(g->slot);
      const int32_t n = shape->count;
      const uint32_t points = shape->points;
      // A shape without points has no point 0 to close the band with.
      if (n <= 0 || points == 0) break;
      if (uint64_t(v) + 2 * (uint64_t(n) + 1) > kRibbonCapacity) {
        static OnceFlag logged;
        if (logged.First()) {
          CoreLogger()->warn("[effects] module 9: the ribbons of a view reach {} vertices; the rest are left out",
                             kRibbonCapacity);
        }
        full = true;
        break;
      }
      for (int32_t j = 0; j <= n; ++j) {
        const auto p = GuestRef<EffectPoint>(points + uint32_t(sizeof(EffectPoint)) * uint32_t(j < n ? j : 0));
        WriteRibbonVertex(vertices + uint32_t(sizeof(RibbonVertex)) * v, *A, *p, scale);
        WriteRibbonVertex(vertices + uint32_t(sizeof(RibbonVertex)) * (v + 1), *B, *p, scale);
        v += 2;
        count += 2;
      }
      a = b;
    }
    Store<int32_t>(counts + 4 * e, count);
  }
}

}  // namespace game
