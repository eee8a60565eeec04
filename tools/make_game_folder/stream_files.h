// The game folder's stream files and their directory blocks. Stream file 0
// (the stream manager's, on the PCM channel) holds twenty tone streams,
// entries 0 to 19: the music tracks that the music table names (0 to 5) last
// a race, the other tracks a second, and the race streams 16 to 19 (the
// showcase's) last the showcase and do not loop; files 1 to 3 play on the
// compressed channels, whose format we cannot encode, and are empty, their
// directories without entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gamefolder {

inline constexpr uint32_t kFolderStreamEntries = 20;
inline constexpr uint32_t kFolderStreamRate = 24000;
// The music tracks the music table names, at half the rate: 30 seconds.
inline constexpr uint32_t kFolderMusicStreamRate = 12000;
inline constexpr uint32_t kFolderMusicStreamFrames = 30 * kFolderMusicStreamRate;
// The race streams: 4.5 seconds, the showcase's length.
inline constexpr uint32_t kFolderRaceStreamFrames = 108000;
// Every other entry: one second.
inline constexpr uint32_t kFolderStreamFrames = 24000;

struct FolderStreams {
  std::array<std::string, 4> files;        // audio/streams<i>.str
  std::array<std::string, 4> directories;  // the stream package's data members
};
const FolderStreams& MakeFolderStreams();
// The folder's path of stream file i.
std::string FolderStreamPath(uint32_t file);
// The tone of entry e (Hz), its sample rate and its length in sample frames.
double FolderStreamTone(uint32_t entry);
uint32_t FolderStreamRate(uint32_t entry);
uint32_t FolderStreamFrames(uint32_t entry);

}  // namespace gamefolder
