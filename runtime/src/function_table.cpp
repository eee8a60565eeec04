#include "rex/ppc/function_table.h"

#include <algorithm>
#include <atomic>

#include <spdlog/spdlog.h>

#include "rex/logging.h"

namespace rex {
namespace runtime::detail {
std::atomic<PPCFunc*> g_host_routine_slots[(kHostRoutineLimit - kHostRoutineBase) / 4] = {};
}  // namespace runtime::detail

namespace {

std::atomic<uint32_t> g_next_free_host_routine{kHostRoutineBase};

}  // namespace

bool SetGuestFunction(uint32_t guest_address, PPCFunc* host) {
  if (IsGuestCodeAddress(guest_address)) {
    uint8_t* base = InitializeGuestMemory();
    auto* slot = reinterpret_cast<PPCFunc**>(base + FunctionTableSlotOffset(guest_address));
    std::atomic_ref<PPCFunc*>(*slot).store(host, std::memory_order_release);
    return true;
  }
  if (IsHostRoutineAddress(guest_address)) {
    runtime::detail::g_host_routine_slots[(guest_address - kHostRoutineBase) / 4].store(host, std::memory_order_release);
    return true;
  }
  if (auto* log = GetLogger("cpu")) {
    log->error("Cannot register a host routine at guest address {:08X}: outside the code range", guest_address);
  }
  return false;
}

PPCFunc* LookupGuestFunction(uint32_t guest_address) {
  if (IsGuestCodeAddress(guest_address)) {
    uint8_t* base = InitializeGuestMemory();
    auto* slot = reinterpret_cast<PPCFunc**>(base + FunctionTableSlotOffset(guest_address));
    return std::atomic_ref<PPCFunc*>(*slot).load(std::memory_order_acquire);
  }
  return runtime::ResolveIndirectFunction(guest_address);
}

uint32_t AllocateHostRoutineAddress() {
  uint32_t address = g_next_free_host_routine.fetch_add(4, std::memory_order_relaxed);
  if (address >= kHostRoutineLimit) {
    if (auto* log = GetLogger("cpu")) log->critical("The range of host routine addresses is exhausted");
    std::abort();
  }
  return address;
}

bool InstallFunctionTable(const PPCFuncMapping* mappings) {
  bool ok = true;
  for (const PPCFuncMapping* m = mappings; m->guest != 0 || m->host != nullptr; ++m) {
    if (m->guest > 0xFFFFFFFFu || !SetGuestFunction(uint32_t(m->guest), m->host)) ok = false;
  }
  return ok;
}

namespace detail {
bool IndirectCallMissed(PPCContext& ctx, uint32_t target) {
  ctx.missed_indirect_target = target;
  if (auto* log = GetLogger("cpu")) {
    log->error("Indirect call to guest address {:08X} has no routine; call skipped", target);
  }
  return false;
}
}  // namespace detail

void FunctionTableBuilder::Add(uint32_t guest_address, PPCFunc* host) {
  auto [it, inserted] = index_.try_emplace(guest_address, entries_.size());
  if (inserted) {
    entries_.push_back({guest_address, host});
  } else {
    entries_[it->second].host = host;
  }
}

PPCFunc* FunctionTableBuilder::Find(uint32_t guest_address) const {
  const auto it = index_.find(guest_address);
  return it == index_.end() ? nullptr : entries_[it->second].host;
}

std::vector<PPCFuncMapping> FunctionTableBuilder::Build() const {
  std::vector<PPCFuncMapping> table = entries_;
  std::sort(table.begin(), table.end(),
            [](const PPCFuncMapping& a, const PPCFuncMapping& b) { return a.guest < b.guest; });
  table.push_back({0, nullptr});
  return table;
}

}  // namespace rex
