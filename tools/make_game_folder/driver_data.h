// The opponents' driver data of the folder's races (package N15): the
// driver table record and the named curves of the driver profiles and the
// lane choice.
#pragma once

#include <cstdint>
#include <string>

namespace gamefolder {

// Member "driver_table": a record table of one 320-byte record, the driver
// table record of drivers 0 to 2 (event 1's three opponents; the others are
// zero): behaviour types 0, 1 and 4 (the last measured against opponent 1),
// base paces 1.00, 0.98 and 1.02 (S[30 + m] in hundredths, driver 0 the
// best rated), boost paces 1.25, two boost requests each, faster behind the
// reference car (1.10 from 5 points behind to 40) and slower ahead of it
// (0.92 from 5 points ahead to 40), the profile curves' variants 1, random,
// 2 and the score curves' arguments 1, 2, 1.
std::string DriverTableMember();
// Member "driver_names": a record table of named curves (the key text at
// +0, the curve's 31 samples at +4..+124, its weight at +128): for each
// variant 1 to 8 the urge curve ("urge_<v>", rising while the car is behind
// its reference car), the boost response ("boost_<v>", a little urge while
// the reference car boosts) and the chance by row 4 x stage + level
// ("chance_<v>", 20 to 50 percent); for the arguments 1 and 2 the four score
// curves of the lane choice: by a neighbour's gap along the course
// ("gap_<a>", one at no gap, none from 10 m), by the distance across to it
// ("near_<a>", a penalty within 2.5 m), by the distance to the racing line
// ("line_<a>") and to the current position ("here_<a>").
std::string DriverNamesMember();

}  // namespace gamefolder
