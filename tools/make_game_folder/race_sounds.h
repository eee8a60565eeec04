// The game folder's race audio data: the six rev profiles of the race audio
// package, each course's zone layers in its course sound package, the
// cars' and the shared sound definition lists, and the race's tone banks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package_archives.h"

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
// The folder car's definition list (members "car0", "car2" and "car4" of
// the race audio package, the cars of event 1's race): four definitions on banks 1 to 4, each playing its bank's one
// tone: the engine (kind 0, dipping at a shift), its load layer (kind 1,
// load 30 to 90) and its overrun layer (kind 2), pitch and volume rising
// with the revs; and a gear change click (kind 6).
inline constexpr int32_t kFolderCarBanks = 4;
// The car table's cars (car0 to car10: car0 to car5 raced off line, car6 to
// car10 unlocked by online play), each with its package and sound list.
inline constexpr int32_t kFolderCarCount = 11;
std::string CarSoundList();
// The shared list (13 records the course bank's cues replace, then one):
// reverse whine (kind 9), two lift-off one-shots (kind 19), the four
// wheels' surface layers (kind 8, two per wheel), the event layer (kind
// 21), the course sides (kind 10) and the feature ahead (kind 11).
std::string SharedSoundList();
// Adds the race's sound data: to the race audio package the car list, the
// shared list and the car banks' data members; a package per car bank with
// its samples; to each course sound package the course bank (bank 521, 98
// short tones, the race cues' bank) and its samples (`courses` course
// sound packages, by course key).
void AddRaceSoundMembers(std::vector<vk8test::ArchivePackage>& packages, int32_t courses);

// The zone layer length of a course whose loop length is `loop`.
inline constexpr int32_t ZoneLayerLength(int32_t loop) { return ((loop / 2 + 15) / 16) * 16; }

}  // namespace gamefolder
