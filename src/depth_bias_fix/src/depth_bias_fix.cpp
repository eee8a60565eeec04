#include "vk8/depth_bias_fix/depth_bias_fix.h"

#include <memory>
#include <mutex>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "console/d3d.h"
#include "rex/clock.h"
#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/host_routines.h"

namespace vk8 {
namespace {

rex::cvar::Flag<bool> g_quantize{true};
rex::cvar::FlagRegistrar g_quantize_flag = rex::RegisterHostFlag(g_quantize.Entry(
    "vk8_quantize_depth_bias", "VK8",
    "Round the slope-scaled depth bias the game sets to eight values per power of two, so that Direct3D 12 does not build a new pipeline for every draw."));
rex::cvar::Flag<bool> g_statistics_on{false};
rex::cvar::FlagRegistrar g_statistics_flag = rex::RegisterHostFlag(g_statistics_on.Entry(
    "vk8_depth_bias_stats", "VK8",
    "Diagnostic: every five seconds, log how often the game set the slope-scaled depth bias and how many different values it asked for and got."));
rex::cvar::Flag<bool> g_zero_lod_bias{false};
rex::cvar::FlagRegistrar g_zero_lod_bias_flag = rex::RegisterHostFlag(g_zero_lod_bias.Entry(
    "vk8_zero_lod_bias", "VK8",
    "Set every texture LOD bias the game asks for to zero. Needed on Vulkan (Linux, Steam Deck) with the stock SDK "
    "v0.10.0, which turns a LOD bias into a brightness factor so that the track comes out black; not needed on "
    "Direct3D 12 or with the fork's SDK."));

rex::WrappedRoutine g_depth_bias;
rex::WrappedRoutine g_lod_bias;

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kInfinity = 0x7F800000u;
// Exponent and the top three mantissa bits; what rounds up to the next step.
constexpr uint32_t kStepBits = 0x7FF00000u;
constexpr uint32_t kRoundUp = 0x000FFFFFu;
constexpr uint32_t kLargestStep = 0x7F700000u;

// The asked set stops growing at this many patterns.
constexpr std::size_t kMaxAskedPatterns = 2'000'000;
constexpr uint64_t kLineIntervalMs = 5000;

struct Statistics {
  std::mutex mutex;
  uint64_t calls = 0;
  std::unordered_set<uint32_t> asked;
  std::unordered_set<uint32_t> passed;
  int64_t last_line_ms = 0;
};

Statistics& TheStatistics() {
  static Statistics statistics;
  return statistics;
}

void Count(uint32_t asked, uint32_t passed) {
  Statistics& s = TheStatistics();
  std::lock_guard lock(s.mutex);
  ++s.calls;
  if (s.asked.size() < kMaxAskedPatterns) s.asked.insert(asked);
  s.passed.insert(passed);
  const int64_t now = int64_t(rex::clock::MonotonicMilliseconds());
  if (now - s.last_line_ms < int64_t(kLineIntervalMs)) return;
  s.last_line_ms = now;
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[depthbias] so far: slope-scaled depth bias set {} times, {} different values asked for, {} passed on",
                       s.calls, s.asked.size(), s.passed.size());
  }
}

}  // namespace

uint32_t QuantizeDepthBias(uint32_t pattern) {
  const uint32_t magnitude = pattern & ~kSignBit;
  if (magnitude == 0 || magnitude >= kInfinity) return pattern;
  uint32_t q = (magnitude + kRoundUp) & kStepBits;
  if (q == kInfinity) q = kLargestStep;
  return (pattern & kSignBit) | q;
}

void DepthBiasOverride(rex::PPCContext& ctx, uint8_t* base) {
  const uint32_t asked = ctx.r4.u32;
  const uint32_t passed = g_quantize.Get() ? QuantizeDepthBias(asked) : asked;
  if (g_statistics_on.Get()) Count(asked, passed);
  ctx.r4.u64 = passed;
  g_depth_bias(ctx, base);
}

void LodBiasOverride(rex::PPCContext& ctx, uint8_t* base) {
  if (g_zero_lod_bias.Get()) ctx.r5.u64 = 0;
  g_lod_bias(ctx, base);
}

void RegisterDepthBiasRoutines(rex::FunctionTableBuilder& builder) {
  rex::AddOverride(builder, console::kSlopeScaledDepthBiasHandlerAddress, &DepthBiasOverride, g_depth_bias);
  rex::AddOverride(builder, console::kMipLodBiasHandlerAddress, &LodBiasOverride, g_lod_bias);
}

}  // namespace vk8
