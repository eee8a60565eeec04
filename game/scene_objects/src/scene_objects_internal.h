// What the scene object files share: allocation for sizes that course data
// sets, and logging.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/scene_objects/scene_records.h"
#include "game/support/guest.h"
#include "game/support/log.h"

namespace game::scene_objects_internal {

// Operator new for a size the course data sets: 0 (logged) when the heap
// has no room. The block is zeroed when `zero` is set.
inline uint32_t AllocateForRecords(uint64_t bytes, bool zero, const char* what) {
  const uint32_t block = bytes > 0xFFFFFFF0u ? 0 : console::OperatorNewForInput(uint32_t(bytes));
  if (block == 0) {
    if (auto* log = CoreLogger()) log->error("[scene] no room for {} ({} bytes)", what, bytes);
    return 0;
  }
  if (zero) std::memset(GuestToHost(block), 0, size_t(bytes));
  return block;
}

// Big-endian guest words shared between the game and the render thread.
inline std::atomic_ref<uint32_t> GuestWordRef(uint32_t address) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(GuestToHost(address)));
}
inline int32_t LoadGuestWord(uint32_t address, std::memory_order order) {
  return int32_t(rex::ByteSwap(GuestWordRef(address).load(order)));
}
inline void StoreGuestWord(uint32_t address, int32_t value, std::memory_order order) {
  GuestWordRef(address).store(rex::ByteSwap(uint32_t(value)), order);
}
// Adds delta to the word; returns the word before.
inline int32_t AddGuestWord(uint32_t address, int32_t delta) {
  auto word = GuestWordRef(address);
  uint32_t raw = word.load(std::memory_order_acquire);
  while (!word.compare_exchange_weak(raw, rex::ByteSwap(uint32_t(int32_t(rex::ByteSwap(raw)) + delta)),
                                     std::memory_order_acq_rel)) {
  }
  return int32_t(rex::ByteSwap(raw));
}
// Replaces `expected` by `desired`; true when it did.
inline bool CompareExchangeGuestWord(uint32_t address, int32_t expected, int32_t desired) {
  uint32_t raw = rex::ByteSwap(uint32_t(expected));
  return GuestWordRef(address).compare_exchange_strong(raw, rex::ByteSwap(uint32_t(desired)),
                                                       std::memory_order_acq_rel);
}

// The identity of O and Z, the image's one and zero, at m.
inline void WriteIdentityMatrix(uint32_t m) {
  for (uint32_t i = 0; i < 16; ++i) Store<float>(m + 4 * i, i % 5 == 0 ? Load<float>(kImageOne) : Load<float>(kImageZero));
}

// Element n of a field as a signed word (0 when the record lacks it).
inline int32_t FieldElement(uint32_t record, uint32_t field, int32_t n) {
  const uint32_t at = FindRecordField(record, field, n);
  return at != 0 ? Load<int32_t>(at) : 0;
}
// The element count of the field with these field bits.
inline uint32_t RecordFieldCount(uint32_t record, uint32_t mask) {
  return (GuestRef<SceneRecord>(record)->fieldBits & mask) >> std::countr_zero(mask);
}

inline void FreeIfSet(rex::be<uint32_t>& field) {
  if (field != 0) console::OperatorDelete(field);
  field = 0;
}

}  // namespace game::scene_objects_internal
