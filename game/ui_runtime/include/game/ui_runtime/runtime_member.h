// The UI runtime's 44-byte member record, embedded in screens and
// activities.
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kUiRuntimeMemberSize = 44;

// Words +0 to +24, +32, +36 and +40 zero; byte +28 = 1.
void InitUiRuntimeGlobal(uint32_t member);

}  // namespace game
