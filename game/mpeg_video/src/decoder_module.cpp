#include "game/mpeg_video/decoder_module.h"

#include "game/movie/video_decode_context.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/call_trace.h"

namespace game {

namespace {

// Host state: how many library starts hold the decoder library.
int32_t g_users = 0;

}  // namespace

void StartVideoDecoderModule() {
  TraceCall("StartVideoDecoderModule");
  // The first user starts the video track type: the decoder library (its
  // tables, and eight instances in its static work area) and a cleared
  // decoder configuration.
  if (g_users++ == 0) VideoModuleStart();
  // The decoder-side glue: the hook module and the decoder module's start
  // count, with the library's debug print as the hook module's messages.
  StartDecoderGlue();
}

void StopVideoDecoderModule() {
  TraceCall("StopVideoDecoderModule");
  if (g_users > 0) --g_users;
  StopDecoderGlue();
}

}  // namespace game
