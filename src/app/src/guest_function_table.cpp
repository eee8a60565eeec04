/*
 * Builds the guest function table on first request, running the game's registration and then the
 * host modules' through one builder; resetting their log state leaves the table untouched.
 */
#include "vk8/app/guest_function_table.h"

#include "game/routines/routines.h"
#include "vk8/app/fp_guard.h"
#include "vk8/depth_bias_fix/depth_bias_fix.h"
#include "vk8/frame_stats/frame_stats.h"
#include "vk8/input_fixes/input_fixes.h"
#include "vk8/language/language.h"
#include "vk8/save_fixes/save_fixes.h"
#include "vk8/widescreen/widescreen.h"

namespace vk8 {

void RegisterHostOverrides(rex::FunctionTableBuilder& builder) {
  RegisterSaveFixRoutines(builder);
  RegisterWidescreenRoutines(builder);
  RegisterDepthBiasRoutines(builder);
  RegisterLanguageRoutines(builder);
  RegisterFrameStatsRoutines(builder);
  RegisterFpGuardRoutines(builder);
  RegisterInputFixRoutines(builder);
}

void ForgetHostOverrideLogs() {
  ForgetLanguageLog();
  // Clears one flag, so the next draw command code of 14 or more is warned about again.
  ForgetJumpDispatchLog();
  ForgetPadReadLog();
}

const std::vector<rex::PPCFuncMapping>& GuestFunctionTable() {
  // Initialised by the first call while concurrent callers wait; the builder is then gone, so a
  // routine registered later would not appear here.
  static const std::vector<rex::PPCFuncMapping> table = [] {
    rex::FunctionTableBuilder builder;
    game::RegisterGameRoutines(builder);
    RegisterHostOverrides(builder);
    return builder.Build();
  }();
  return table;
}

}  // namespace vk8
