// The game folder's music tables: the race music's track records (the
// front end's entry table, type 5) and the race-stream table (type 15).
#pragma once

#include <string>

namespace gamefolder {

// Six tracks of the stream manager's bank (stream file 0's entries 0 to 5,
// tones that last a race) in two groups: group 1 holds streams 0, 2 and 4, group
// 2 streams 1, 3 and 5; title text ids 900 + stream. As entries: entry
// number = stream, the kind its ordinal in its group (1 to 3).
inline constexpr int kFolderMusicTracks = 6;
inline constexpr int kFolderMusicGroups = 2;
std::string MusicTrackTable();
// Keys 1 to 4 (column "race") with selector bytes 0 to 3: the race streams
// 16 to 19 of stream file 0.
std::string RaceStreamTable();

}  // namespace gamefolder
