// The game folder's race audio data: the six rev profiles of the race audio
// package and each course's zone layers in its course sound package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamefolder {

// Six profiles of 160 (rev, load) signed byte pairs: revs rising from idle
// towards the limit, each profile a little faster than the one before,
// load steady.
std::string RevProfilesMember();
// 16 layers of `length` bytes (one byte per zone): level offset 0, contact
// choices 0 and 1, course voice 14 on the even zones (sound 0, level 30 %)
// and 15 on every fourth (sound 1, level 20 %), ambience groups 1 and 2 at
// 5 per mille.
std::string CourseZonesMember(int32_t length);
// The zone layer length of a course whose loop length is `loop`.
inline constexpr int32_t ZoneLayerLength(int32_t loop) { return ((loop / 2 + 15) / 16) * 16; }

}  // namespace gamefolder
