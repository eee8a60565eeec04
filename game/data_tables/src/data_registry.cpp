/*
 * Keeps copies of checked data blocks in one fixed area inside the registry object and reads them
 * through the registry's own views, chained by table type. A new block is checked, copied,
 * attached to the next view and then inserted into its type's chain, with the view steps going
 * through the class table. The registry therefore has to be constructed before a block is
 * registered.
 */
#include "game/data_tables/data_registry.h"

#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/data_tables/data_tables.h"
#include "game/support/log.h"

namespace game {

namespace {

DataRegistry& Registry(uint32_t registry) { return *GuestRef<DataRegistry>(registry); }

template <typename... Args> uint32_t Refuse(uint32_t source, fmt::format_string<Args...> reason, Args&&... args) {
  if (auto* log = CoreLogger()) {
    log->error("[tables] data block at {:#010x} not registered: {}", source,
               fmt::format(reason, std::forward<Args>(args)...));
  }
  return 0;
}

}  // namespace

uint32_t ConstructDataRegistry(uint32_t registry) {
  DataRegistry& r = Registry(registry);
  r.classTable = kDataRegistryClassTable;
  for (uint32_t i = 0; i < kRegistryViewCount; ++i) {
    const uint32_t view = RegistryViewAddress(registry, i);
    // The class table word goes in first because ResetRecordBlock carries it over while it zeroes
    // the rest.
    GuestRef<RecordBlock>(view)->classTable = kRecordBlockClassTable;
    ResetRecordBlock(view);
  }
  ClearDataRegistry(registry);
  return registry;
}

void ClearDataRegistry(uint32_t registry) {
  DataRegistry& r = Registry(registry);
  std::memset(r.copyArea, 0, sizeof(r.copyArea));
  r.usedBytes = 0;
  for (auto& slot : r.typeSlots) slot = 0;
  r.viewsInUse = 0;
}

uint32_t DestroyDataRegistry(uint32_t registry, uint32_t flags) {
  DataRegistry& r = Registry(registry);
  r.classTable = kDataRegistryClassTable;
  for (uint32_t i = kRegistryViewCount; i-- > 0;) {
    GuestRef<RecordBlock>(RegistryViewAddress(registry, i))->classTable = kRecordBlockClassTable;
  }
  if (flags & 1) console::OperatorDelete(registry);
  return registry;
}

void DataRegistryInitialiser() {
  ConstructDataRegistry(kDataRegistry);
  console::atexit(rex::HostRoutineAddress<&DataRegistryExitRoutine>());
}

void DataRegistryExitRoutine() { DestroyDataRegistry(kDataRegistry, 0); }

// A block passes every refusal before the registry changes. A source of 0 and a key its type's
// chain already holds both answer 0 without a log line.
uint32_t RegisterDataBlock(uint32_t registry, uint32_t source, uint32_t size) {
  if (source == 0) return 0;
  if (std::string error = CheckTableBlock(source, size); !error.empty()) return Refuse(source, "{}", error);
  const TableBlockHeader& header = *GuestRef<TableBlockHeader>(source);
  const uint32_t type = header.tableType, key = header.key;
  if (type >= kRegistryTypeCount) return Refuse(source, "table type {} has no slot", type);

  DataRegistry& r = Registry(registry);
  const uint32_t used = r.usedBytes;
  // Clamping the used count keeps the subtraction from wrapping to a huge free size if it ever
  // exceeds the area.
  const uint32_t left = kRegistryCopyAreaSize - std::min(used, kRegistryCopyAreaSize);
  // Rounds the size up to whole copy units, in 64 bits so that a size near the 32-bit limit cannot
  // wrap to a small one and pass the next test.
  const uint64_t taken = (uint64_t(size) + kRegistryCopyUnit - 1) / kRegistryCopyUnit * kRegistryCopyUnit;
  if (taken > left) return Refuse(source, "{} bytes do not fit the {} bytes left", size, left);
  if (r.viewsInUse >= kRegistryViewCount) return Refuse(source, "all {} views are in use", kRegistryViewCount);

  const uint32_t copy = registry + uint32_t(offsetof(DataRegistry, copyArea)) + used;
  std::memmove(GuestToHost(copy), GuestToHost(source), size);
  r.usedBytes = used + uint32_t(taken);

  const uint32_t head = r.typeSlots[type];
  if (head != 0 && CallGuest<uint32_t>(VirtualRoutine(head, kRecordBlockKeyTestSlot), head, key) != 0) return 0;
  const uint32_t view = RegistryViewAddress(registry, r.viewsInUse);
  r.viewsInUse = r.viewsInUse + 1;
  if (head == 0) r.typeSlots[type] = view;
  const uint32_t attached = CallGuest<uint32_t>(VirtualRoutine(view, kRecordBlockAttachSlot), view, copy);
  // Insertion compares keys, which the view has only once it is attached. The answer is stored
  // because a higher key than the head's makes the new view the head.
  if (head != 0) r.typeSlots[type] = CallGuest<uint32_t>(VirtualRoutine(head, kRecordBlockInsertSlot), head, view);
  return attached;
}

}  // namespace game
