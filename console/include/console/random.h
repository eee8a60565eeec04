// The runtime library's random generator and time function.
#pragma once

#include <cstdint>

namespace console {

// The random generator: rand gives 15-bit values (0 to 32767) from a linear
// congruential state (multiplier 214013, increment 2531011, the state's bits
// 16 to 30) that srand sets; the state is 1 until the first srand.
void srand(uint32_t seed);
int32_t rand();
// Seconds since 1 January 1970 (UTC), also stored at `out` when it is not 0.
uint32_t time(uint32_t out);
// Replaces the wall clock that `time` reads (null: the host's again).
void SetWallClockForTesting(uint32_t (*seconds)());

}  // namespace console
