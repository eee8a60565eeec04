// Statuses of the runtime's operations, as the console's kernel numbers them.
#pragma once

#include <cstdint>

namespace rex {

inline constexpr uint32_t kStatusSuccess = 0x00000000;
inline constexpr uint32_t kStatusUnsuccessful = 0xC0000001;
inline constexpr uint32_t kStatusInvalidParameter = 0xC000000D;
inline constexpr uint32_t kStatusAccessDenied = 0xC0000022;
inline constexpr uint32_t kStatusObjectNameNotFound = 0xC0000034;
inline constexpr uint32_t kStatusObjectPathNotFound = 0xC000003A;
inline constexpr uint32_t kStatusInvalidImageFormat = 0xC000007B;
inline constexpr uint32_t kStatusNotSupported = 0xC00000BB;
inline constexpr uint32_t kStatusIoDeviceError = 0xC0000185;

// A status counts as failure from 0x40000000 on.
inline constexpr bool StatusFailed(uint32_t status) { return status >= 0x40000000; }

}  // namespace rex
