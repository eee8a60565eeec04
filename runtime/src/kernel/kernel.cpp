#include "rex/kernel/kernel.h"

#include <spdlog/logger.h>

#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace rex::kernel {

void InitializeKernel(Runtime* runtime, system::KernelState* kernel_state) { InitializeGuestMemory(); }

namespace crt {

bool InitHeap(uint32_t megabytes, uint8_t* guest_memory) {
  // The runtime library allocates from the general heap, whose region is
  // fixed; the size asked for must fit in it.
  const uint32_t region_megabytes = memory::GeneralHeap().size() >> 20;
  if (!guest_memory || megabytes == 0 || megabytes > region_megabytes) {
    GetLogger("kernel")->error("The runtime library heap cannot be {} MB (1 to {} MB in guest memory)", megabytes,
                               region_megabytes);
    return false;
  }
  return true;
}

}  // namespace crt
}  // namespace rex::kernel
