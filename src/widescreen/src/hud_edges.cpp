// The HUD edge layout and the 2D command statistics.
#include <array>
#include <atomic>
#include <cmath>

#include <spdlog/spdlog.h>

#include "game/draw2d/sprite_draw.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/primitive_writers.h"
#include "rex/byte_order.h"
#include "rex/clock.h"
#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/memory.h"
#include "vk8/widescreen/widescreen.h"
#include "widescreen_internal.h"

namespace vk8 {
namespace {

namespace wi = widescreen_internal;

// Read when a command is counted or the layout moves something, so with it off the counters stay
// still and no line is written.
rex::cvar::Flag<bool> g_hud_stats{false};
rex::cvar::FlagRegistrar g_hud_stats_flag = rex::RegisterHostFlag(g_hud_stats.Entry(
    "vk8_hud_stats", "VK8",
    "Diagnostic: every five seconds, log how many 2D commands were recorded and how many the edge layout moved."));

// Handed to AddOverride at registration; each override calls through its own one, so the game's
// routine still does the actual writing or drawing.
rex::WrappedRoutine g_begin_packet;
rex::WrappedRoutine g_quads;
rex::WrappedRoutine g_colour_quads;
rex::WrappedRoutine g_op11_quads;
rex::WrappedRoutine g_fans;
rex::WrappedRoutine g_hud_draw;

// Quad and fan payloads: the primitive count at 0, the vertices from 12,
// 8 bytes apart, x first.
constexpr uint32_t kPayloadVertices = 12;
constexpr uint32_t kVertexBytes = 8;
// Equals 1024 quads (4 vertices each) or a fan of 4094 primitives (count + 2).
constexpr uint64_t kMaxRecordedVertices = 4096;
// The HUD's screen: 1280 units, centre 640.
constexpr double kHudCentre = 640.0;
constexpr double kHudHalfWidth = 640.0;
// Wider than this, a group (or a record) does not move as one.
constexpr float kMaxGroupWidth = 768.0f;
// The centre's distance from the screen centre, in half-widths, below which
// nothing moves and from which an element takes the whole edge shift.
constexpr double kInnerDistance = 0.2;
constexpr double kOuterDistance = 0.45;
constexpr uint64_t kStatisticsIntervalMs = 5000;

// The values index the statistics arrays and match the kinds CountCommand takes; kKinds is the
// array size and must stay last.
enum Kind : uint32_t { kQuads = 0, kColourQuads = 1, kOp11 = 2, kFans = 3, kKinds = 4 };

// Totals since the last logged line, shared by all threads. inside and outside split the written
// commands by whether the writing thread was in the HUD's draw; the other counters come from
// LayOut.
struct Statistics {
  std::array<std::atomic<uint32_t>, kKinds> inside{};
  std::array<std::atomic<uint32_t>, kKinds> outside{};
  std::atomic<uint32_t> shifted{0};
  std::atomic<uint32_t> groups_whole{0};
  std::atomic<uint32_t> split{0};
  std::atomic<uint64_t> last_line_ms{0};
};
Statistics g_statistics;

// Reads and zeroes in one step, so a command counted at the same moment by another thread lands in
// this line or the next and is not lost.
uint32_t Take(std::atomic<uint32_t>& counter) { return counter.exchange(0, std::memory_order_relaxed); }

// How far a range [min, max] moves towards its edge.
float EdgeShift(float min_x, float max_x) {
  // The range's centre as a signed fraction of the half-width: -1 at the left edge, 0 in the
  // middle, 1 at the right edge.
  const double c = ((double(min_x) + double(max_x)) * 0.5 - kHudCentre) / kHudHalfWidth;
  const double distance = std::fabs(c);
  // The factor 4 is 1 / (0.45 - 0.2), which makes the ramp meet 1.0 at the outer distance; change
  // it together with the two limits. A range centred on 848 has c = 208 / 640 = 0.325 and so w =
  // 0.5.
  double w = distance <= kInnerDistance ? 0.0 : distance >= kOuterDistance ? 1.0 : (distance - kInnerDistance) * 4.0;
  if (c < 0) w = -w;
  const double setting = wi::AspectSetting();
  const double widening = wi::AspectInRange(setting) ? setting / kStandardAspect - 1.0 : 0.0;
  // At an aspect of 2.4 the widening is 0.35, so the full shift is 224 units and the centre at 848
  // moves by 112. The full shift takes the edge to 864 units from the centre, which the 1 / 1.35
  // squeeze brings back to 640.
  return float(w * widening * kHudHalfWidth);
}

// Edits the packet's vertices in place in guest memory; only x changes, and every vertex gets the
// same shift, so the shape is kept.
void Move(const HudCommandRecord& r, float shift) {
  for (uint32_t i = 0; i < r.count; ++i) {
    const uint32_t at = uint32_t(r.vertices + kVertexBytes * i);
    rex::Store<float>(at, rex::Load<float>(at) + shift);
  }
}

void CountLayout(std::atomic<uint32_t>& counter) {
  if (g_hud_stats.Get()) counter.fetch_add(1, std::memory_order_relaxed);
}

// Moves everything one HUD draw recorded. It needs at least one record, because it starts from
// front(). A narrow group shares one shift so that its parts, such as a frame and its contents,
// stay together.
void LayOut(const std::vector<HudCommandRecord>& records) {
  float min_x = records.front().min_x, max_x = records.front().max_x;
  for (const HudCommandRecord& r : records) {
    min_x = std::min(min_x, r.min_x);
    max_x = std::max(max_x, r.max_x);
  }
  if (max_x - min_x <= kMaxGroupWidth) {
    if (const float shift = EdgeShift(min_x, max_x); shift != 0.0f) {
      for (const HudCommandRecord& r : records) {
        Move(r, shift);
        CountLayout(g_statistics.shifted);
      }
    }
    // Counted even when the group was near the centre and its shift came out as zero.
    CountLayout(g_statistics.groups_whole);
    return;
  }
  // The group is too wide to move as one, so each record takes a shift from its own centre.
  // Records that are too wide themselves, such as a full-width bar, stay where they are.
  for (const HudCommandRecord& r : records) {
    if (r.max_x - r.min_x > kMaxGroupWidth) continue;
    const float shift = EdgeShift(r.min_x, r.max_x);
    if (shift == 0.0f) continue;
    Move(r, shift);
    CountLayout(g_statistics.shifted);
  }
  CountLayout(g_statistics.split);
}

// A quad or fan writer: the packet it opens is the one recorded.
void RecordingWriter(rex::PPCContext& ctx, uint8_t* base, const rex::WrappedRoutine& writer, Kind kind) {
  WidescreenThreadState& s = ThisThreadWidescreenState();
  // Cleared first, so a writer that opens no packet is not credited with the payload of an earlier
  // one.
  s.last_packet_payload = 0;
  writer(ctx, base);
  CountCommand(kind);
  const uint32_t payload = s.last_packet_payload;
  if (payload == 0) return;
  const uint64_t primitives = rex::Load<uint32_t>(payload);
  // A quad has 4 vertices, and a fan of n primitives has n + 2. The 64-bit product matters:
  // 0x40000001 quads would wrap to 4 vertices in 32 bits and pass the limit in RecordHudCommand.
  RecordHudCommand(payload, kind == kQuads ? primitives * 4 : primitives + 2);
}

}  // namespace

// Keeps the address and x range of the packet, not a copy of its vertices, so the packet must stay
// in place until LayOut runs at the end of the draw.
void RecordHudCommand(uint32_t payload, uint64_t vertex_count) {
  WidescreenThreadState& s = ThisThreadWidescreenState();
  if (payload == 0 || vertex_count < 1 || vertex_count > kMaxRecordedVertices || s.hud_draw_depth <= 0 ||
      !wi::HudFixOn() || !wi::HudEdgesOn()) {
    return;
  }
  const double setting = wi::AspectSetting();
  // Stricter than the general range: at 16:9 or narrower there is no extra room at the sides. The
  // negated form also refuses NaN, which the setting's text conversion can produce.
  if (!(setting > kStandardAspect && setting <= 6.0)) return;
  const uint32_t vertices = uint32_t(payload + kPayloadVertices);
  float min_x = 0, max_x = 0;
  for (uint32_t i = 0; i < uint32_t(vertex_count); ++i) {
    const float x = rex::Load<float>(uint32_t(vertices + kVertexBytes * i));
    // One bad x drops the whole packet from the layout; it would otherwise spoil the range of the
    // entire group.
    if (!std::isfinite(x)) return;
    if (i == 0 || x < min_x) min_x = x;
    if (i == 0 || x > max_x) max_x = x;
  }
  s.recorded.push_back({vertices, uint32_t(vertex_count), min_x, max_x});
}

void CountCommand(uint32_t kind) {
  if (!g_hud_stats.Get() || kind >= kKinds) return;
  Statistics& st = g_statistics;
  // Tells the HUD's commands from others by the calling thread's own depth, so a draw on another
  // thread has no effect here.
  const bool inside = ThisThreadWidescreenState().hud_draw_depth > 0;
  (inside ? st.inside : st.outside)[kind].fetch_add(1, std::memory_order_relaxed);
  const uint64_t now = rex::clock::MonotonicMilliseconds();
  uint64_t last = st.last_line_ms.load(std::memory_order_relaxed);
  if (now - last < kStatisticsIntervalMs) return;
  // Several threads can find the interval over at once; only the one whose exchange succeeds goes
  // on to write the line.
  if (!st.last_line_ms.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
  auto* log = rex::HostLog();
  if (!log || !log->should_log(spdlog::level::info)) return;
  const uint32_t in[kKinds] = {Take(st.inside[0]), Take(st.inside[1]), Take(st.inside[2]), Take(st.inside[3])};
  const uint32_t out[kKinds] = {Take(st.outside[0]), Take(st.outside[1]), Take(st.outside[2]), Take(st.outside[3])};
  const uint32_t shifted = Take(st.shifted), whole = Take(st.groups_whole), split = Take(st.split);
  SPDLOG_LOGGER_INFO(log,
                     "[hud] 5s of 2D commands - in sprite group: quads {} colourquads {} op11 {} fans {} (shifted {}, "
                     "groups whole {} split {}); outside: quads {} colourquads {} op11 {} fans {}",
                     in[0], in[1], in[2], in[3], shifted, whole, split, out[0], out[1], out[2], out[3]);
}

void BeginCommandPacketOverride(rex::PPCContext& ctx, uint8_t* base) {
  g_begin_packet(ctx, base);
  // r3 holds the opened packet's payload address on return. It is kept per thread for the
  // RecordingWriter call around it; if a writer opens several packets, the last one counts.
  ThisThreadWidescreenState().last_packet_payload = ctx.r3.u32;
}

void QueueQuadsOverride(rex::PPCContext& ctx, uint8_t* base) { RecordingWriter(ctx, base, g_quads, kQuads); }

// Counted but not recorded, so these quads neither move nor widen the group's range; the same goes
// for the op11 quads.
void QueueColourQuadsOverride(rex::PPCContext& ctx, uint8_t* base) {
  g_colour_quads(ctx, base);
  CountCommand(kColourQuads);
}

void QueueOp11QuadsOverride(rex::PPCContext& ctx, uint8_t* base) {
  g_op11_quads(ctx, base);
  CountCommand(kOp11);
}

void QueueFansOverride(rex::PPCContext& ctx, uint8_t* base) { RecordingWriter(ctx, base, g_fans, kFans); }

// The layout waits until the outermost draw returns, because the group's full range is known only
// then. Nested draws add to the same list.
void HudDrawOverride(rex::PPCContext& ctx, uint8_t* base) {
  WidescreenThreadState& s = ThisThreadWidescreenState();
  // Starts from an empty list while keeping the vector's storage for the next draw.
  if (s.hud_draw_depth++ == 0) s.recorded.clear();
  g_hud_draw(ctx, base);
  if (--s.hud_draw_depth == 0 && !s.recorded.empty()) {
    LayOut(s.recorded);
    s.recorded.clear();
  }
}

namespace widescreen_internal {

void RegisterHudEdgeRoutines(rex::FunctionTableBuilder& builder) {
  rex::AddOverride(builder, game::kBeginCommandPacketAddress, &BeginCommandPacketOverride, g_begin_packet);
  rex::AddOverride(builder, game::kQueueQuadsAddress, &QueueQuadsOverride, g_quads);
  rex::AddOverride(builder, game::kQueueColourQuadsAddress, &QueueColourQuadsOverride, g_colour_quads);
  rex::AddOverride(builder, game::kQueueOp11QuadsAddress, &QueueOp11QuadsOverride, g_op11_quads);
  rex::AddOverride(builder, game::kQueueFansAddress, &QueueFansOverride, g_fans);
  rex::AddOverride(builder, game::kDrawHudSpriteGroupsAddress, &HudDrawOverride, g_hud_draw);
}

}  // namespace widescreen_internal

}  // namespace vk8
