// The movie layers started as the library starts them, and one stream handle
// whose stage 1 is the movie demultiplexer (stages 0, 2 and 3 present, with
// empty tables), its input track and the video and audio tracks given the
// sizes asked for; for the demultiplexer's benchmark and fuzz target, which
// run outside a test fixture. 0 when the handle could not be made. With
// `sound` stage 3 is the library's sound track and stage 7 its sound
// interface: the sound track attaches at construction from the library's
// sound configuration (its two buffers set by the caller beforehand) and
// its sound output plays on the audio library (started by the caller).
#pragma once

#include <cstdint>
#include <cstring>

#include "game/media_platform/media_core.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_player.h"
#include "game/movie/movie_stages.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "rex/memory.h"

namespace vk8test {

// `area`: 0x10000 bytes of guest memory for the records, then the track
// buffers.
inline uint32_t StartDemuxHandle(uint32_t area, int32_t input_size, int32_t output_size, bool sound = false) {
  using namespace game;
  WriteMediaPlatformData();
  WriteMovieImageData();
  WriteMovieStageTables();
  WriteMovieSoundData();
  WriteMovieStreamData();
  WriteStreamLayerImageData();
  MwInitializeEntry(1, 0);
  MovieLibInitialize(kMovieLibInitParamsAddress);
  const uint32_t create = area, list = area + 0x100, empty = area + 0x200, stamps = area + 0x400;
  std::memset(rex::GuestToHost(area), 0, 0x1000);
  for (int32_t stage : {0, 2, 3}) rex::Store<uint32_t>(list + 4 * uint32_t(stage), empty);
  rex::Store<uint32_t>(list + 4, rex::Load<uint32_t>(kMovieStageHandlerList + 4));
  if (sound) {
    for (uint32_t stage : {3u, 7u}) {
      rex::Store<uint32_t>(list + 4 * stage, rex::Load<uint32_t>(kMovieStageHandlerList + 4 * stage));
    }
    Streams()->defaultOptions[6] = 1;
  }
  StreamCreateParams& p = ParamsOf(create);
  p.stageHandlerList = list;
  p.trackBufferArea = area + 0x10000;
  p.bufferSizes[0] = input_size;
  p.bufferSizes[1] = output_size;
  p.bufferSizes[2] = output_size;
  p.blockSize = 2048;
  p.handleMemory = area + 0x1000;
  p.handleMemorySize = int32_t(kStreamHandleSize + 32);
  const uint32_t stream = CreateStreamHandle(create, 0);
  if (stream == 0 || DemuxRecordOf(stream) == 0 || DemuxVideoTrack(stream) != 1 || DemuxAudioTrack(stream) != 2) return 0;
  SetVideoRingMemory(stream, stamps, 64 * 16);
  return stream;
}

// Moves up to `n` bytes from host memory into the stream's input track, as
// far as it has room; the count moved.
inline std::size_t PutDemuxInput(uint32_t stream, uint32_t span, const uint8_t* bytes, std::size_t n) {
  using namespace game;
  PeekTrackSpace(stream, 0, span);
  const TrackSpan& s = *rex::GuestRef<TrackSpan>(span);
  const std::size_t room = std::size_t(int32_t(s.firstLength)) + std::size_t(int32_t(s.secondLength));
  n = n < room ? n : room;
  const std::size_t first = n < std::size_t(int32_t(s.firstLength)) ? n : std::size_t(int32_t(s.firstLength));
  std::memcpy(rex::GuestToHost(s.firstAddress), bytes, first);
  if (n > first) std::memcpy(rex::GuestToHost(s.secondAddress), bytes + first, n - first);
  if (n > 0) CommitTrackData(stream, 0, int32_t(n));
  return n;
}

// Empties the video and audio tracks and the video track's stamps.
inline void DrainDemuxOutputs(uint32_t stream) {
  using namespace game;
  for (int32_t track : {1, 2}) {
    if (const int32_t n = GetTrackDataSize(stream, track); n > 0) ConsumeTrackData(stream, track, n);
  }
  TrackEntryRing& stamps = TrackOf(stream, 1).block.input.entryRing;
  stamps.count = 0;
  stamps.readIndex = stamps.writeIndex;
}

}  // namespace vk8test
