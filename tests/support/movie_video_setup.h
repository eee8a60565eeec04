// The movie library started outside a test fixture (benchmarks and fuzz
// targets) with the video decoder's tables and a decoder configuration of
// explicit frame buffers, and a stream handle with the library's stage
// tables whose video context is attached: what the video decode loop needs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie/decoder_config.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_player.h"
#include "game/movie/movie_stages.h"
#include "game/movie/video_decode_context.h"
#include "game/movie/video_skip_defaults.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace vk8test {

struct MovieVideoLayout {
  uint32_t config = 0x40860000;   // the caller's configuration words
  uint32_t create = 0x40800000;   // the stream handle's create words
  uint32_t handle = 0x40810000;   // its memory
  uint32_t tracks = 0x44000000;   // its track buffers
  uint32_t frames = 0x48000000;   // two display buffers, then the frames
  uint32_t frame_stride = 0x80000;
  int32_t frame_count = 6;
  int32_t max_width = 720;
  int32_t max_height = 480;
  int32_t video_track_bytes = 0x40000;
  int32_t block_bytes = 2048;
};

// Guest memory must be there; the game's function table is installed.
inline void StartMovieVideoLayers(const MovieVideoLayout& l) {
  if (!rex::InstallFunctionTable(game::GameFunctionTable().data())) std::abort();
  game::WriteMediaPlatformData();
  game::WriteMovieImageData();
  game::WriteVideoSkipDefaults();
  game::WriteMovieStageTables();
  game::WriteMovieSoundData();
  game::WriteMovieStreamData();
  game::WriteStreamLayerImageData();
  game::WriteStreamClockTables();
  game::WriteStreamClockImageData();
  game::WriteMpegVideoImageData();
  game::WriteMpegVideoRoutineTables();
  game::WriteVideoDecoderImageData();
  game::WriteVideoDecoderRoutineTables();
  game::MwInitializeEntry(1, 0);
  game::MovieLibInitialize(game::kMovieLibInitParamsAddress);
  for (uint32_t i = 0; i < 9; ++i) rex::Store<int32_t>(l.config + 4 * i, 0);
  rex::Store<int32_t>(l.config + 4 * game::kDecoderLargestWidth, l.max_width);
  rex::Store<int32_t>(l.config + 4 * game::kDecoderLargestHeight, l.max_height);
  rex::Store<int32_t>(l.config + 4 * game::kDecoderFrameCount, l.frame_count);
  rex::Store<uint32_t>(l.config + 64, l.frames);
  rex::Store<uint32_t>(l.config + 68, l.frames + l.frame_stride);
  for (uint32_t i = 0; i < 16; ++i) rex::Store<uint32_t>(l.config + 128 + 4 * i, l.frames + (i + 2) * l.frame_stride);
  game::MovieSetDecoderBuffers(l.config, l.config + 64, l.config + 128);
}

// A stream handle in output mode 3 with its video context attached; 0 when
// it could not be made.
inline uint32_t NewVideoStream(const MovieVideoLayout& l) {
  using namespace game;
  std::memset(rex::GuestToHost(l.create), 0, sizeof(StreamCreateParams));
  StreamCreateParams& p = ParamsOf(l.create);
  p.stageHandlerList = kMovieStageHandlerList;
  p.trackBufferArea = l.tracks;
  p.bufferSizes[0] = 0x4000;
  p.bufferSizes[1] = l.video_track_bytes;
  p.bufferSizes[2] = 0x800;
  p.blockSize = l.block_bytes;
  p.handleMemory = l.handle;
  p.handleMemorySize = int32_t(kStreamHandleSize + 32);
  const uint32_t stream = CreateStreamHandle(l.create, 0);
  if (stream == 0) return 0;
  StreamAt(stream).createParams[kCreateOutputModeWord] = kOutputModeReferences;
  StreamAt(stream).createParams[kCreateFrameCountWord] = 2;
  // The handle's start gave its demultiplexer a parser, which its close
  // gives back; the video track is written directly.
  if (VideoAttach(stream) != 0) return 0;
  return stream;
}

}  // namespace vk8test
