// The UI movie player's two computed jumps.
#include <atomic>

#include <spdlog/spdlog.h>

#include "rex/byte_order.h"
#include "rex/host_routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "vk8/app/fp_guard.h"

namespace vk8 {
namespace {

constexpr uint32_t kStreamBaseWord = 32;
constexpr uint32_t kOffsetWordA = 12;
constexpr uint32_t kOffsetWordB = 8;

// Set once a code past the table was logged; each run of the game starts
// with it clear.
std::atomic<bool> g_past_table_logged{false};

uint32_t Word(uint64_t address) { return rex::Load<uint32_t>(uint32_t(address)); }

// The handler's routine as a translated indirect call finds it: its entry in
// the function table for a code address, else the resolver's.
rex::PPCFunc* FindHandler(rex::PPCContext& ctx, uint8_t* base, uint32_t target) {
  if (rex::IsGuestCodeAddress(target)) {
    if (rex::PPCFunc* entry = *reinterpret_cast<rex::PPCFunc* const*>(base + rex::FunctionTableSlotOffset(target))) {
      return entry;
    }
  }
  ctx.missed_indirect_target = target;
  return rex::runtime::ResolveIndirectFunction(target);
}

void Dispatch(rex::PPCContext& ctx, uint8_t* base, uint32_t offset_word, uint32_t table) {
  ctx.r10.u64 = Word(ctx.r3.u64 + kStreamBaseWord);
  ctx.r10.u64 = Word(ctx.r10.u64);
  ctx.r9.u64 = Word(ctx.r4.u64 + offset_word);
  ctx.r4.u64 = ctx.r9.u64 + ctx.r10.u64;
  const uint32_t code = Word(ctx.r4.u64);
  ctx.r10.u64 = uint32_t(code * 4);
  if (code >= kJumpTableEntries) {
    // A movie's checks refuse such codes; this guards the table.
    if (!g_past_table_logged.exchange(true)) {
      if (auto* log = rex::HostLog()) {
        SPDLOG_LOGGER_WARN(log, "[ui] draw command code {} is past the {}-entry jump table at {:08X}: nothing is called",
                           code, kJumpTableEntries, table);
      }
    }
    return;
  }
  ctx.r11.u64 = Word(uint32_t(ctx.r10.u32 + table));
  ctx.ctr.u64 = ctx.r11.u64;
  const uint32_t target = ctx.r11.u32;
  if (rex::PPCFunc* handler = FindHandler(ctx, base, target)) {
    handler(ctx, base);
    return;
  }
  if (auto* log = rex::HostLog()) {
    SPDLOG_LOGGER_WARN(log, "[ui] draw command code {}: no routine for its handler {:08X}; nothing is called", code,
                       target);
  }
}

}  // namespace

void ForgetJumpDispatchLog() { g_past_table_logged.store(false); }

void DispatchGuestJumpTableA(rex::PPCContext& ctx, uint8_t* base) { Dispatch(ctx, base, kOffsetWordA, kJumpTableA); }
void DispatchGuestJumpTableB(rex::PPCContext& ctx, uint8_t* base) { Dispatch(ctx, base, kOffsetWordB, kJumpTableB); }

}  // namespace vk8
