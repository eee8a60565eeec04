#include "rex/kernel/kernel.h"

#include <spdlog/logger.h>

#include "rex/logging.h"
#include "rex/memory.h"

namespace rex::kernel {
namespace {

// The guest address range of the runtime library's heap.
constexpr uint32_t kHeapRegionMegabytes = 512;

}  // namespace

void InitializeKernel(Runtime* runtime, system::KernelState* kernel_state) { InitializeGuestMemory(); }

namespace crt {

bool InitHeap(uint32_t megabytes, uint8_t* guest_memory) {
  if (!guest_memory || megabytes == 0 || megabytes > kHeapRegionMegabytes) {
    GetLogger("kernel")->error("The runtime library heap cannot be {} MB (1 to {} MB in guest memory)", megabytes,
                               kHeapRegionMegabytes);
    return false;
  }
  return true;
}

}  // namespace crt
}  // namespace rex::kernel
