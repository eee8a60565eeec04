#include "stream_files.h"

#include <vector>

#include "sound_fixtures.h"

namespace gamefolder {

double FolderStreamTone(uint32_t entry) { return 220.0 + 20.0 * entry; }

std::string FolderStreamPath(uint32_t file) { return "audio/streams" + std::to_string(file) + ".str"; }

const FolderStreams& MakeFolderStreams() {
  static const FolderStreams streams = [] {
    FolderStreams s;
    std::vector<uint32_t> sectors;
    for (uint32_t e = 0; e < kFolderStreamEntries; ++e) {
      sectors.push_back(uint32_t(s.files[0].size() / 2048));
      const std::vector<int16_t> samples =
          vk8test::MakeToneSamples(1, kFolderStreamFrames, kFolderStreamRate, FolderStreamTone(e), 6000);
      std::string data;
      for (int16_t v : samples) {
        data.push_back(char(uint16_t(v) & 0xFF));
        data.push_back(char(uint16_t(v) >> 8));
      }
      const bool race_stream = e >= 16;
      s.files[0] += vk8test::MakeStreamFileBytes(
          {.channels = 1, .rate = kFolderStreamRate, .loopFrame = race_stream ? 0 : -1}, data);
    }
    s.directories[0] = vk8test::MakeStreamDirectory(sectors);
    for (uint32_t f = 1; f < 4; ++f) s.directories[f] = vk8test::MakeStreamDirectory({});
    return s;
  }();
  return streams;
}

}  // namespace gamefolder
