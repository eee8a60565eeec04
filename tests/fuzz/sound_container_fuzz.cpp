// A movie's sound through the track demultiplexer: the input goes into the
// player's input ring (81,000 bytes, overhang 8,192) in pieces while the pump
// runs and three track rings (8,192 bytes, overhang 64) are emptied after
// each pass, until nothing moves any more. Each ring's memory ends at a
// guard band. Nothing reaches the tracks that was not put in, the input
// never holds more than was put in, and the state stays one of the five.
// Input: one byte of options (bit 0: go on past end chunks; bits 1-3: the
// piece size, 1 << (2 * value) bytes), then the sound data.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/track_demux.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "stream_ring_io.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kBufferArray = 0x40000100;
constexpr uint32_t kInputArea = 0x40100000;
constexpr uint32_t kTrackAreas = 0x40200000;
constexpr uint32_t kTrackStride = 0x40000;  // the guard bands of two rings stay apart
constexpr int32_t kInputSize = 81000, kInputOverhang = 8192;
constexpr int32_t kTrackSize = 8192, kTrackOverhang = 64;
constexpr int kTracks = 3;
constexpr std::size_t kMostBytes = 1 << 20;

void Start() {
  static const bool started = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMediaPlatformData();
    WriteMovieSoundData();
    WriteContainerSignature();
    InitRingStreamBuffers();
    InitMemoryStreamBuffers();
    InitChunkQueueStreamBuffers();
    InitDemultiplexerTable();
    return true;
  }();
  (void)started;
}

int64_t Drain(uint32_t ring) { return vk8test::EmptyStream(ring, kSpan); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size < 1 || size > kMostBytes) return 0;
  Start();
  const uint8_t options = data[0];
  const std::size_t piece = std::size_t(1) << (2 * ((options >> 1) & 7));
  ++data;
  --size;
  // Each ring's memory (ring and overhang) ends at a guard band.
  const std::string input_memory(std::size_t(kInputSize + kInputOverhang), '\0');
  const std::string track_memory(std::size_t(kTrackSize + kTrackOverhang), '\0');
  vk8fuzz::GuardedRange input_range(kInputArea, input_memory);
  std::unique_ptr<vk8fuzz::GuardedRange> track_ranges[kTracks];
  const uint32_t input = CreateRingStreamBuffer(kInputArea, kInputSize, kInputOverhang);
  uint32_t tracks[kTracks];
  for (int i = 0; i < kTracks; ++i) {
    const uint32_t area = kTrackAreas + kTrackStride * uint32_t(i);
    track_ranges[i] = std::make_unique<vk8fuzz::GuardedRange>(area, track_memory);
    tracks[i] = CreateRingStreamBuffer(area, kTrackSize, kTrackOverhang);
    rex::Store<uint32_t>(kBufferArray + 4 * uint32_t(i), tracks[i]);
  }
  const uint32_t d = CreateTrackDemultiplexer(kTracks, input, kBufferArray);
  VK8_FUZZ_CHECK(input != 0 && d != 0);
  SetDemultiplexerContinue(d, options & 1);
  StartTrackDemultiplexer(d);
  const TrackDemultiplexer& record = *rex::GuestRef<TrackDemultiplexer>(d);

  std::size_t fed = 0;
  int64_t moved = 0;
  int idle = 0;
  while (idle < 3) {
    const std::size_t put = vk8test::PutIntoStream(input, kSpan, data + fed, size - fed, piece);
    fed += put;
    const int32_t unread = GetAvailable(input, 1);
    PumpTrackDemultiplexers();
    int64_t drained = 0;
    for (uint32_t track : tracks) drained += Drain(track);
    moved += drained;
    VK8_FUZZ_CHECK(record.state <= kDemuxError);
    VK8_FUZZ_CHECK(GetAvailable(input, 1) >= 0 && std::size_t(GetAvailable(input, 1)) <= fed);
    VK8_FUZZ_CHECK(moved <= int64_t(fed));
    idle = put == 0 && drained == 0 && GetAvailable(input, 1) == unread ? idle + 1 : 0;
  }

  ReleaseTrackDemultiplexer(d);
  DestroyStreamBuffer(input);
  for (uint32_t track : tracks) DestroyStreamBuffer(track);
  return 0;
}
