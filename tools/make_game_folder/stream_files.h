// The game folder's stream files and their directory blocks. Stream file 0
// (the stream manager's, on the PCM channel) holds twenty short tone
// streams, entries 0 to 19 (16 to 19 the race streams, looping); files 1 to
// 3 play on the compressed channels, whose format we cannot encode, and are
// empty, their directories without entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gamefolder {

inline constexpr uint32_t kFolderStreamEntries = 20;
inline constexpr uint32_t kFolderStreamRate = 24000;
inline constexpr uint32_t kFolderStreamFrames = 24000;  // one second each

struct FolderStreams {
  std::array<std::string, 4> files;        // audio/streams<i>.str
  std::array<std::string, 4> directories;  // the stream package's data members
};
const FolderStreams& MakeFolderStreams();
// The folder's path of stream file i.
std::string FolderStreamPath(uint32_t file);
// The tone of entry e (Hz).
double FolderStreamTone(uint32_t entry);

}  // namespace gamefolder
