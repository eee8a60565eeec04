// Critical sections that live in guest memory, recursive as on the console.
// The state is kept in the 28 bytes in guest memory; a thread that has to
// wait sleeps on a host object found by the section's guest address.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/byte_order.h"

namespace console {

struct CriticalSection {
  rex::be<uint32_t> reserved[4];      // 0: not used
  rex::be<int32_t> lockCount;         // 16: -1 when free, else the threads inside or waiting, less one
  rex::be<int32_t> recursionCount;    // 20: entries of the owner
  rex::be<uint32_t> owningThread;     // 24: id of the owner, 0 when free
};
static_assert(sizeof(CriticalSection) == 28);
static_assert(offsetof(CriticalSection, lockCount) == 16);
static_assert(offsetof(CriticalSection, recursionCount) == 20);
static_assert(offsetof(CriticalSection, owningThread) == 24);

void RtlInitializeCriticalSection(uint32_t section);
// Releases what the host keeps for the section and clears its 28 bytes; no
// thread may be inside or waiting.
void RtlDeleteCriticalSection(uint32_t section);
// Enters; the owner may enter again and must leave as often.
void RtlEnterCriticalSection(uint32_t section);
// Leaves once; a thread that does not own the section is logged and ignored.
void RtlLeaveCriticalSection(uint32_t section);

}  // namespace console
