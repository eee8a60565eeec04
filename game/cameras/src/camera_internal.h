// Helpers shared by the camera sources.
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "game/cameras/camera_set.h"
#include "game/car_dynamics/race_car.h"
#include "game/race_modes/race_state.h"
#include "game/support/guest.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game::camera_internal {

using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>;

inline Float3 LoadFloat3(uint32_t at) { return {Load<float>(at), Load<float>(at + 4), Load<float>(at + 8)}; }

// The squared length x^2 + y^2 + z^2, each step rounded to a float.
inline float LengthSquared(const Float3& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// 1 / sqrt(length) refined by one Newton-Raphson step:
// e' = e - e * (0.5 * L * e^2 - 0.5). Not defined for 0 (callers test it).
inline float RefinedReciprocalSqrt(float length_squared) {
  const float e = 1.0f / std::sqrt(length_squared);
  const float t = 0.5f * length_squared * e * e - 0.5f;
  return e - e * t;
}

// The vector scaled to unit length as the cameras normalise: the zero
// vector stays zero.
inline Float3 NormalisedOrZero(const Float3& v) {
  const float l = LengthSquared(v);
  if (l == 0.0f) return {0.0f, 0.0f, 0.0f};
  const float e = RefinedReciprocalSqrt(l);
  return {v[0] * e, v[1] * e, v[2] * e};
}

// A warning about bad game data, given the first time only ("core").
class WarnOnce {
 public:
  template <typename... Args>
  void Warn(fmt::format_string<Args...> what, Args&&... args) {
    if (said_.First() && CoreLogger() != nullptr) CoreLogger()->warn(what, std::forward<Args>(args)...);
  }

 private:
  OnceFlag said_;
};

// A float of guest memory.
inline float F(uint32_t address) { return Load<float>(address); }
// The car's position (+204).
inline constexpr uint32_t kCarPosition = offsetof(RaceCar, position);

// The common zero of the camera code (K0).
inline float ZeroValue() { return Load<float>(kCameraZero); }
// The view block of a camera set.
inline ViewBlock& SetBlock(uint32_t set) { return GuestRef<CameraSet>(set)->block; }
// The race kind (race state word +60), or -1 without a race state.
inline int32_t RaceKind() {
  const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
  return state == 0 ? -1 : int32_t(RaceStateAt(state).header.raceKind);
}

// Where data of the course's camera data or shot table may be read: the
// bytes of the loaded member that holds `at` (a member is bounded by its own
// size, not by its package's buffer), else the heap block that holds it;
// empty when neither does. The image's empty block is whole.
struct DataBounds {
  uint64_t start = 0, end = 0;
  bool Holds(uint64_t at, uint64_t size) const { return at >= start && at + size <= end; }
};
DataBounds LoadedDataBounds(uint32_t at);

// Calls a slot of a camera's class table.
inline void CallCameraSlot(uint32_t camera, uint32_t slot) { CallGuest(VirtualRoutine(camera, slot), camera); }
inline void CallCameraSlot(uint32_t camera, uint32_t slot, uint32_t argument) {
  CallGuest(VirtualRoutine(camera, slot), camera, argument);
}

// Rounds toward zero to a 32-bit integer, saturating (NaN gives 0).
inline int32_t TruncateSaturating(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

// A float path index as a 32-bit integer: toward zero, saturating, NaN
// giving the most negative value.
inline int32_t TruncateToIndex(float v) { return v == v ? TruncateSaturating(v) : INT32_MIN; }

inline void StoreFloat4(uint32_t at, const Float4& v) {
  for (uint32_t i = 0; i < 4; ++i) Store<float>(at + 4 * i, v[i]);
}

}  // namespace game::camera_internal
