#include "game/render_queue/pass_groups.h"

#include <atomic>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_set.h"
#include "game/render_queue/pass_manager.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr std::string_view kService = "screen passes";

// A pass that draws nothing yet: the first call says so at info level, the
// later ones at debug level.
void PassNotDrawn(std::atomic<bool>& said, const std::string& call) {
  if (!said.exchange(true)) {
    LogStandInCall(kService, "{}: not drawn", call);
  } else if (auto* log = CoreLogger()) {
    log->debug("[stand-in] {}: {}: not drawn", kService, call);
  }
}

// Alpha blending, alpha test and depth test on, sampler 0 filtered linearly:
// the closing states of the full-screen passes.
void RestorePassStates() {
  const uint32_t device = GraphicsGlobals()->Device;
  SetDeviceRenderState(device, kAlphaBlendState, 1);
  SetDeviceRenderState(device, kAlphaTestState, 1);
  SetDeviceRenderState(device, kDepthTestState, 1);
  SetDeviceSamplerState(device, 0, kMagFilterState, 1);
  SetDeviceSamplerState(device, 0, kMinFilterState, 1);
}

}  // namespace

void BeginConstantFilterPass(uint32_t record, uint32_t view_count) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("BeginConstantFilterPass (pass object {:#x}, {} views)", record, view_count));
}

void DrawConstantFilterPass(uint32_t record, uint32_t view, uint32_t constants) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("DrawConstantFilterPass (pass object {:#x}, view {}, constants {:#x})", record,
                                 view, constants));
}

void EndConstantFilterPass(uint32_t) { RestorePassStates(); }

void BeginGlowPass(uint32_t record, uint32_t view_count) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("BeginGlowPass (pass object {:#x}, {} views)", record, view_count));
}

void DrawGlowPass(uint32_t record, uint32_t view, uint32_t glow) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("DrawGlowPass (pass object {:#x}, view {}, glow {:#x})", record, view, glow));
}

void EndGlowPass(uint32_t) {
  RestorePassStates();
  RebindCurrentTargets();
}

void SetUpViewCompositePass(uint32_t record, uint32_t view_count) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("SetUpViewCompositePass (pass object {:#x}, {} views)", record, view_count));
}

void RunPassA(uint32_t) { SetRenderTargetSet(); }

void RunPassC(uint32_t manager, uint32_t view, uint32_t params) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("DrawViewCompositePass (pass object {:#x}, view {}, params {:#x})",
                                 PassGroupOf(manager, 3), view, params));
}

void SetUpTexturedLayerPass(uint32_t record, uint32_t view_count) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("SetUpTexturedLayerPass (pass object {:#x}, {} views)", record, view_count));
}

void DrawTexturedLayerPass(uint32_t record, uint32_t view, uint32_t layers) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("DrawTexturedLayerPass (pass object {:#x}, view {}, layers {:#x})", record, view,
                                 layers));
}

void RunPassMain(uint32_t manager, uint32_t index, uint32_t params) {
  if (index >= kExposurePassCount) return;
  const uint32_t pass = manager != 0 ? uint32_t(GuestRef<PassManager>(manager)->exposurePasses[index]) : 0u;
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("DrawExposurePass (pass object {:#x}, view {}, params {:#x})", pass, index, params));
}

void RunPassB(uint32_t manager, uint32_t colour, float a, float b, float c) {
  static std::atomic<bool> said{false};
  PassNotDrawn(said, fmt::format("DrawTintedDisc (pass object {:#x}, colour {:08X}, {}, {}, {})",
                                 PassGroupOf(manager, 5), colour, a, b, c));
}

}  // namespace game
