// Start-up of the guest kernel and of the guest runtime library's heap.
#pragma once

#include <cstdint>

namespace rex {
class Runtime;
namespace system {
class KernelState;
}
}  // namespace rex

namespace rex::kernel {

// Prepares the kernel for the title: the guest memory it serves is
// reserved. Kernel objects and guest threads are made when the guest asks.
void InitializeKernel(Runtime* runtime, system::KernelState* kernel_state);

namespace crt {
// Sets up the guest runtime library's heap of the given size: it allocates
// from the general guest heap, so the size must fit in that region. False
// (logged) when the size is 0 or too large, or there is no guest memory.
bool InitHeap(uint32_t megabytes, uint8_t* guest_memory);
}  // namespace crt

}  // namespace rex::kernel
