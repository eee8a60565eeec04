/*
 * Puts each successful controller read through the overlay check before the game sees it. The
 * override runs the real query first, may then blank the gamepad in guest memory, and last
 * compares a packed signature of what is left with the one before, logging when they differ.
 * Registration supplies the wrapped routine the override calls, so it has to come first.
 */
#include "vk8/input_fixes/input_fixes.h"

#include <atomic>

#include <spdlog/spdlog.h>

#include "console/xinput.h"
#include "game/controllers/controller_globals.h"
#include "rex/byte_order.h"
#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/host_routines.h"
#include "rex/memory.h"
#include "vk8/overlay_keys/overlay_keys.h"

namespace vk8 {
namespace {

rex::cvar::Flag<bool> g_log_input{false};
rex::cvar::FlagRegistrar g_log_input_flag = rex::RegisterHostFlag(g_log_input.Entry(
    "vk8_log_input", "VK8", "Diagnostic: log every change of the controller state the game reads for player 1."));

rex::WrappedRoutine g_get_state;

// All bits set: the first read differs from it and is logged.
std::atomic<uint64_t> g_last_signature{~uint64_t(0)};

// Small left-stick movements do not count as a change.
constexpr int32_t kLoggedStickTravel = 16000;

// Status sits in bits 48 to 63, buttons in 32 to 47, the triggers in 24 to 31 and 16 to 23, the
// stick zones in the low six: stick 20000,-20000 gives 0x12. Bits 2 and 3 stay zero, so no
// signature equals the all-ones start value.
uint64_t Signature(uint32_t status, uint16_t buttons, uint8_t lt, uint8_t rt, int32_t x, int32_t y) {
  const uint64_t x_class = x > kLoggedStickTravel ? 0x10 : x < -kLoggedStickTravel ? 0x20 : 0;
  const uint64_t y_class = y > kLoggedStickTravel ? 1 : y < -kLoggedStickTravel ? 2 : 0;
  return uint64_t(status & 0xFFFF) << 48 | uint64_t(buttons) << 32 | uint64_t(lt) << 24 | uint64_t(rt) << 16 |
         x_class | y_class;
}

}  // namespace

void PadReadOverride(rex::PPCContext& ctx, uint8_t* base) {
  // Both arguments are saved first, because the query returns its status in r3.
  const uint32_t user = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  g_get_state(ctx, base);
  if (record == 0) return;
  const uint32_t status = ctx.r3.u32;
  auto pad = rex::GuestRef<console::XInputState>(record)->gamepad;
  if (status == 0 && OverlaySeesPad(user, pad.buttons, pad.thumb_lx, pad.thumb_ly)) {
    // The packet number stays: the game sees a fresh, idle reading.
    rex::GuestRef<console::XInputState>(record)->gamepad = console::XInputGamepad{};
    // The log then shows the idle state too, as the game gets it.
    pad = console::XInputGamepad{};
  }
  if (user != 0 || !g_log_input.Get()) return;
  const uint16_t buttons = pad.buttons;
  const uint8_t lt = pad.left_trigger, rt = pad.right_trigger;
  const int32_t x = pad.thumb_lx, y = pad.thumb_ly;
  const uint64_t signature = Signature(status, buttons, lt, rt, x, y);
  if (g_last_signature.exchange(signature) == signature) return;
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_INFO(log, "[input] pad 1: result {:#x} buttons {:#06x} LT {} RT {} stick {},{}", status, buttons,
                       lt, rt, x, y);
  }
}

void ForgetPadReadLog() { g_last_signature.store(~uint64_t(0)); }

void RegisterInputFixRoutines(rex::FunctionTableBuilder& builder) {
  rex::AddOverride(builder, game::kXInputGetStateAddress, &PadReadOverride, g_get_state);
}

}  // namespace vk8
