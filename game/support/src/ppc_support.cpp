/*
 * Handles the guest's trap instructions and its setjmp and longjmp. A trap is logged or ignored,
 * and control returns to the caller. For jumps, each thread has its own hash table from a guest
 * buffer address to a node with a host jump buffer. EmplaceGuestJmpBuf makes or finds the node,
 * and GuestLongjmp looks it up, leaves the value in it and jumps. Nodes live until the registry is
 * cleared, which happens at thread exit.
 */
#include "game/support/ppc_support.h"

#include <cstdlib>
#include <string_view>

#include <spdlog/spdlog.h>

#include "rex/logging.h"

namespace game {

namespace {

spdlog::logger* CpuLogger() {
  static const rex::LogCategoryId id = rex::RegisterLogCategory("cpu");
  return rex::GetLoggerRaw(id);
}

void LogTrap(spdlog::level::level_enum level, std::string_view text) {
  auto* log = CpuLogger();
  if (!log || !log->should_log(level)) return;
  log->log(spdlog::source_loc{__FILE__, __LINE__, "ppc_trap"}, level, "{}", text);
}

}  // namespace

void ppc_trap(PPCContext& ctx, uint8_t* base, uint16_t type) {
  switch (type) {
    case 0:
    case 22:
      LogTrap(spdlog::level::warn, fmt::format("tw/td trap hit (type {})", type));
      return;
    case 20:
    case 26: {
      if (!CpuLogger() || !CpuLogger()->should_log(spdlog::level::debug)) return;
      uint32_t address = ctx.r3.u32;
      // Only the low 16 bits of r4 count, so a message has at most 65535 bytes. The length is 64
      // bits wide so that the sum below cannot wrap.
      uint64_t length = ctx.r4.u16;
      // Never read past the end of the guest space.
      if (uint64_t{address} + length > rex::kGuestAddressSpaceSize) {
        length = rex::kGuestAddressSpaceSize - address;
      }
      std::string text;
      text.reserve(length);
      for (uint64_t i = 0; i < length; ++i) text.push_back(char(*rex::GuestToHost(base, uint32_t(address + i))));
      LogTrap(spdlog::level::debug, fmt::format("(service trap) {}", text));
      return;
    }
    case 25:
      return;
    default:
      LogTrap(spdlog::level::warn, fmt::format("Unknown trap type {}", type));
      return;
  }
}

// FNV-1a over the four address bytes, lowest byte first.
uint64_t HashGuestJmpAddress(uint32_t guest_address) {
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < 4; ++i) {
    hash ^= (guest_address >> (8 * i)) & 0xFF;
    hash *= 1099511628211ull;
  }
  return hash;
}

void InitGuestSetjmpRegistry(GuestSetjmpRegistry& registry) {
  // The count must stay a power of two, because the bucket is picked by masking with the count
  // less one.
  registry.bucket_count = 8;
  registry.buckets = new GuestJmpNode*[registry.bucket_count]();
  registry.size = 0;
}

GuestJmpNode* FindGuestJmpBuf(const GuestSetjmpRegistry& registry, uint32_t guest_address) {
  if (!registry.buckets) return nullptr;
  std::size_t b = HashGuestJmpAddress(guest_address) & (registry.bucket_count - 1);
  for (GuestJmpNode* n = registry.buckets[b]; n; n = n->next) {
    if (n->guest_address == guest_address) return n;
  }
  return nullptr;
}

namespace {
// Relinks the existing nodes instead of copying them, so references from EmplaceGuestJmpBuf and
// the host buffers inside the nodes stay valid.
void Rehash(GuestSetjmpRegistry& registry, std::size_t new_count) {
  auto** buckets = new GuestJmpNode*[new_count]();
  for (std::size_t i = 0; i < registry.bucket_count; ++i) {
    GuestJmpNode* n = registry.buckets[i];
    while (n) {
      GuestJmpNode* next = n->next;
      std::size_t b = HashGuestJmpAddress(n->guest_address) & (new_count - 1);
      n->next = buckets[b];
      buckets[b] = n;
      n = next;
    }
  }
  delete[] registry.buckets;
  registry.buckets = buckets;
  registry.bucket_count = new_count;
}
}  // namespace

GuestJmpNode& EmplaceGuestJmpBuf(GuestSetjmpRegistry& registry, uint32_t guest_address) {
  if (!registry.buckets) InitGuestSetjmpRegistry(registry);
  if (GuestJmpNode* n = FindGuestJmpBuf(registry, guest_address)) return *n;
  // Keep the load factor at or below 1.0.
  if (registry.size + 1 > registry.bucket_count) Rehash(registry, registry.bucket_count * 2);
  auto* node = new GuestJmpNode;
  node->guest_address = guest_address;
  // The bucket is worked out after a possible rehash, since the mask changes with it: the ninth
  // node turns 8 buckets into 16, and the mask 7 into 15.
  std::size_t b = HashGuestJmpAddress(guest_address) & (registry.bucket_count - 1);
  node->next = registry.buckets[b];
  registry.buckets[b] = node;
  ++registry.size;
  return *node;
}

void ClearGuestSetjmpRegistry(GuestSetjmpRegistry& registry) {
  for (std::size_t i = 0; i < registry.bucket_count; ++i) {
    GuestJmpNode* n = registry.buckets[i];
    while (n) {
      GuestJmpNode* next = n->next;
      delete n;
      n = next;
    }
  }
  delete[] registry.buckets;
  registry = GuestSetjmpRegistry{};
}

namespace {
// Lowest bit of flags: the registry exists and its thread-exit clean-up is
// in place.
struct ThreadSetjmpState {
  GuestSetjmpRegistry registry;
  uint32_t flags = 0;
  ~ThreadSetjmpState() {
    if (flags & 1) ClearGuestSetjmpRegistry(registry);
  }
};
thread_local ThreadSetjmpState t_setjmp_state;
}  // namespace

GuestSetjmpRegistry& ThreadGuestSetjmpRegistry() {
  if (!(t_setjmp_state.flags & 1)) {
    InitGuestSetjmpRegistry(t_setjmp_state.registry);
    // The flag tells the destructor that there is a registry to clear when the thread ends.
    t_setjmp_state.flags |= 1;
  }
  return t_setjmp_state.registry;
}

// The buffer must have been set on this same thread, and the frame that set it must still be
// active. An address without a node ends the process.
void GuestLongjmp(uint32_t guest_address, int32_t value) {
  GuestJmpNode* node = FindGuestJmpBuf(ThreadGuestSetjmpRegistry(), guest_address);
  if (!node) std::abort();
  // As the C longjmp: a value of 0 makes the setjmp site see 1.
  node->longjmp_value = value == 0 ? 1 : value;
  // The host jump always passes 1; the guest's value travels in the node.
  std::longjmp(node->host_buffer, 1);
}

}  // namespace game
