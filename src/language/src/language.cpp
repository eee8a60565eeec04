/*
 * Replaces the language query outright, with no wrapped routine to fall back on. The override
 * reads the flag on each call, so a changed setting shows in the next answer; g_logged only limits
 * the message.
 */
#include "vk8/language/language.h"

#include <atomic>

#include <spdlog/spdlog.h>

#include "game/support/system_imports.h"
#include "rex/host_routines.h"
#include "rex/runtime_flags.h"

namespace vk8 {
namespace {

constexpr int32_t kEnglish = 1;
constexpr const char* kLanguageNames[] = {"English", "Japanese", "German", "French", "Spanish", "Italian"};
constexpr int32_t kLanguageCount = int32_t(std::size(kLanguageNames));

std::atomic<bool> g_logged{false};

}  // namespace

void GetLanguageOverride(rex::PPCContext& ctx, uint8_t*) {
  const int32_t asked = rex::FLAGS_user_language_storage_.Get();
  // The upper bound comes from the name table, so language - 1 stays a valid index: 7 becomes 1
  // and picks entry 0.
  const int32_t language = asked >= 1 && asked <= kLanguageCount ? asked : kEnglish;
  if (!g_logged.exchange(true, std::memory_order_relaxed)) {
    if (auto* log = rex::HostLog()) {
      SPDLOG_LOGGER_INFO(log, "[language] the game asked for its language: {} ({})", kLanguageNames[language - 1],
                         language);
    }
  }
  ctx.r3.u64 = uint64_t(language);
}

void ForgetLanguageLog() { g_logged.store(false, std::memory_order_relaxed); }

void RegisterLanguageRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(game::kXGetLanguageAddress, &GetLanguageOverride);
}

}  // namespace vk8
