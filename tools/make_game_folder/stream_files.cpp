/*
 * Synthesises the folder's streams as 16-bit tones and packs them into file 0. The entry number
 * alone decides a stream's pitch, rate, length and sound group. The first call to the builder
 * makes everything and later calls return the same object; it appends streams in entry order,
 * noting each start for the directory.
 */
#include "stream_files.h"

#include <vector>

#include "music_tables.h"
#include "sound_fixtures.h"
#include "sound_groups.h"

namespace gamefolder {

namespace {

constexpr uint32_t kFirstRaceStream = 16;

bool MusicTrack(uint32_t entry) { return entry < uint32_t(kFolderMusicTracks); }

}  // namespace

// Above the engine layers' band and the course-side layers.
double FolderStreamTone(uint32_t entry) { return 880.0 + 40.0 * entry; }

uint32_t FolderStreamRate(uint32_t entry) { return MusicTrack(entry) ? kFolderMusicStreamRate : kFolderStreamRate; }

// Entry 3 gives 360000 frames, entry 10 gives 24000 and entry 16 gives 108000.
uint32_t FolderStreamFrames(uint32_t entry) {
  if (MusicTrack(entry)) return kFolderMusicStreamFrames;
  return entry >= kFirstRaceStream ? kFolderRaceStreamFrames : kFolderStreamFrames;
}

std::string FolderStreamPath(uint32_t file) { return "audio/streams" + std::to_string(file) + ".str"; }

const FolderStreams& MakeFolderStreams() {
  static const FolderStreams streams = [] {
    FolderStreams s;
    std::vector<uint32_t> sectors;
    for (uint32_t e = 0; e < kFolderStreamEntries; ++e) {
      // Read before the append, so it is this stream's start sector; the division truncates, so
      // each stream must fill whole 2048-byte sectors.
      sectors.push_back(uint32_t(s.files[0].size() / 2048));
      const uint32_t rate = FolderStreamRate(e);
      const std::vector<int16_t> samples = vk8test::MakeToneSamples(1, FolderStreamFrames(e), rate, FolderStreamTone(e), 6000);
      std::string data;
      for (int16_t v : samples) {
        // Low byte first on any host: -2 (0xFFFE) is stored as FE FF.
        data.push_back(char(uint16_t(v) & 0xFF));
        data.push_back(char(uint16_t(v) >> 8));
      }
      // The music tracks follow the music volume, the other streams (the
      // showcase's) the effects volume.
      vk8test::StreamFileLayout layout = {.channels = 1, .rate = rate};
      layout.soundGroup = uint16_t(MusicTrack(e) ? kMusicSoundGroup : kEffectsSoundGroup);
      layout.level += kDefaultVolumeDrop;
      s.files[0] += vk8test::MakeStreamFileBytes(layout, data);
    }
    s.directories[0] = vk8test::MakeStreamDirectory(sectors);
    for (uint32_t f = 1; f < 4; ++f) s.directories[f] = vk8test::MakeStreamDirectory({});
    return s;
  }();
  return streams;
}

}  // namespace gamefolder
