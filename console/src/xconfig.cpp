/*
 * Gives a constant language and a game region held in an atomic, so one thread can replace the
 * region while others read it without a lock.
 */
#include "console/xconfig.h"

#include <atomic>

namespace console {

namespace {
std::atomic<uint32_t> g_game_region{kConsoleGameRegion};
}  // namespace

uint32_t XGetLanguage() { return kConsoleLanguage; }
uint32_t XGetGameRegion() { return g_game_region.load(std::memory_order_relaxed); }
void SetGameRegionForTesting(uint32_t region) { g_game_region.store(region, std::memory_order_relaxed); }

}  // namespace console
