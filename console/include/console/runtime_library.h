// The console runtime library's heap calls that the game code makes.
#pragma once

#include <cstdint>

namespace console {

// operator delete: frees a block of the guest heap; 0 is ignored.
// Least form until the guest heap exists: no block can have come from it,
// so nothing is freed and the call is logged.
void OperatorDelete(uint32_t block);

}  // namespace console
