// The race start: the race manager takes the race's event and course
// records, seeds its random state, sets the race flags from the race kind
// and sets up the cars of the race (reset, CarSpec, course, model
// dimensions, start flags, placement), then lets them settle on the grid.
#pragma once

#include <cstdint>

namespace game {

// Race flags (RaceManager +748) by race kind.
inline constexpr uint32_t kRaceFlagKnownKind = 1;
inline constexpr uint32_t kRaceFlagCourseOrder = 2;  // the course-order sort and car-to-car collisions
inline constexpr uint32_t kRaceFlagKind10 = 0x1000;

// Car kind codes (RaceCar +0x14) the race start gives.
inline constexpr int32_t kCarKindPlayer = 1;
inline constexpr int32_t kCarKindSecondPlayer = 0x8001;
inline constexpr int32_t kCarKindOpponent = 2;
inline constexpr int32_t kCarKindOnlineLocal = 0x1001;
inline constexpr int32_t kCarKindOnlineRemote = 0x2002;

// RaceCar words the race start writes that the car code keeps unnamed.
inline constexpr uint32_t kCarValueF14 = 0xF14;
inline constexpr uint32_t kCarValueFD8 = 0xFD8;
inline constexpr uint32_t kCarStartStyle = 0x1774;

// The manager's random step: state x 1664525 + 1013904223 (mod 2^32).
uint32_t NextRaceRandom(uint32_t state);

// The car model dimensions of a loaded model file into the race's
// dimension record (kRaceModelDimensions); without a model (0) the values
// of a model whose header does not check out: the zero reference.
void ReadRaceModelDimensions(uint32_t model);

// The race start. `car_setup` is the address of the race set-up's entry
// block (RaceSetup +28), through which every variant reads the race set-up.
void SetupRaceCars(uint32_t manager, uint32_t event, uint32_t course, uint32_t seed, uint32_t car_setup);
// The variants by race kind: 0, 1 and 10; 2; 3; 4.
void SetupCarsWithOpponents(uint32_t manager, uint32_t car_setup);
void SetupCarsTwoPlayers(uint32_t manager, uint32_t car_setup);
void SetupCarsPlayersOnly(uint32_t manager, uint32_t car_setup);
void SetupCarsOnline(uint32_t manager, uint32_t car_setup);

}  // namespace game
