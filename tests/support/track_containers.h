// Writers of the movie sound player's interleaved track containers, for the
// tests, the fuzz seeds and the game folder: a header chunk with the
// library's signature at its end, data chunks of a chosen payload length P
// followed by padding, and the end chunk.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk8test {

struct ContainerTrackLayout {
  int32_t sampleRate = 48000;
  uint8_t channels = 2;
};

struct ContainerHeaderLayout {
  uint8_t infoByte1 = 0, infoByte2 = 0;
  uint16_t infoValue = 0;
  int32_t infoWord = 0;
  std::vector<std::array<int32_t, 4>> regions;
  std::vector<std::array<int16_t, 4>> extras;
  std::vector<ContainerTrackLayout> tracks;
  // The header's whole length (its L is this less 8); the signature ends it.
  uint32_t totalLength = 6144;
};

// The header chunk: totalLength bytes, zeros where nothing is written.
std::string MakeContainerHeader(const ContainerHeaderLayout& layout);
// A data chunk of `track` whose first P = payload.size() bytes are the
// payload, then `padding` bytes of 0xEE (no tag begins in them).
std::string MakeDataChunk(uint8_t track, std::string_view payload, int32_t padding = 0, int32_t tail_value = 0);
// The end chunk (16 bytes, L = 8).
std::string MakeEndChunk();

// A container of stereo 48,000 Hz tracks: a header declaring `declared` of
// them, the tracks' bytes in data chunks of at most `piece` bytes taken in
// turn, then the end chunk.
std::string MakeInterleavedContainer(const std::vector<std::string>& tracks, int declared, std::size_t piece = 2000);

// The bytes a test track carries: `count` bytes that tell the track and
// their place (no tag begins in them).
std::string TrackBytes(uint8_t track, std::size_t count, std::size_t from = 0);

}  // namespace vk8test
