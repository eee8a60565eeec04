// Big-endian guest words and bytes that several threads share without a
// lock: atomic loads, stores and read-modify-writes on the word in place,
// sequentially consistent unless the caller asks for less.
#pragma once

#include <atomic>
#include <cstdint>

#include "rex/byte_order.h"
#include "rex/memory.h"

namespace game {

inline std::atomic_ref<uint32_t> SharedWordRef(uint32_t address) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(rex::GuestToHost(address)));
}
inline uint32_t LoadSharedWord(uint32_t address, std::memory_order order = std::memory_order_seq_cst) {
  return rex::ByteSwap(SharedWordRef(address).load(order));
}
inline void StoreSharedWord(uint32_t address, uint32_t value, std::memory_order order = std::memory_order_seq_cst) {
  SharedWordRef(address).store(rex::ByteSwap(value), order);
}
// Adds to the word; returns the new value.
inline uint32_t AddSharedWord(uint32_t address, uint32_t add) {
  auto word = SharedWordRef(address);
  uint32_t raw = word.load();
  while (!word.compare_exchange_weak(raw, rex::ByteSwap(uint32_t(rex::ByteSwap(raw) + add)))) {
  }
  return rex::ByteSwap(raw) + add;
}
// Replaces `expected` by `desired`; true when it did.
inline bool CompareExchangeSharedWord(uint32_t address, uint32_t expected, uint32_t desired) {
  uint32_t raw = rex::ByteSwap(expected);
  return SharedWordRef(address).compare_exchange_strong(raw, rex::ByteSwap(desired));
}
// A doubleword at an 8-byte boundary.
inline std::atomic_ref<uint64_t> SharedDoublewordRef(uint32_t address) {
  return std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(rex::GuestToHost(address)));
}
inline uint64_t LoadSharedDoubleword(uint32_t address) { return rex::ByteSwap(SharedDoublewordRef(address).load()); }
inline void StoreSharedDoubleword(uint32_t address, uint64_t value) {
  SharedDoublewordRef(address).store(rex::ByteSwap(value));
}
inline uint8_t LoadSharedByte(uint32_t address, std::memory_order order = std::memory_order_seq_cst) {
  return std::atomic_ref<uint8_t>(*rex::GuestToHost(address)).load(order);
}
inline void StoreSharedByte(uint32_t address, uint8_t value, std::memory_order order = std::memory_order_seq_cst) {
  std::atomic_ref<uint8_t>(*rex::GuestToHost(address)).store(value, order);
}

}  // namespace game
