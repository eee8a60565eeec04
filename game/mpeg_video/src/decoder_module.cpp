#include "game/mpeg_video/decoder_module.h"

#include "game/movie/movie_library.h"
#include "game/movie_stream/video_decoder.h"
#include "game/support/call_trace.h"

namespace game {

namespace {

// Host state: the module keeps no guest record yet.
uint32_t g_message_hook = 0;
int32_t g_users = 0;

}  // namespace

void StartVideoDecoderModule() {
  TraceCall("StartVideoDecoderModule");
  // The first user starts the decoder library: its tables, and eight
  // instances in its static work area.
  if (g_users++ == 0) InitVideoDecoderLibrary(kVideoDecoderInstanceCount, kVideoDecoderWorkArea);
  g_message_hook = rex::HostRoutineAddress<&MovieMessageForwarder>();
}

void StopVideoDecoderModule() {
  TraceCall("StopVideoDecoderModule");
  if (g_users > 0 && --g_users == 0) g_message_hook = 0;
}

uint32_t VideoDecoderMessageHook() { return g_message_hook; }

}  // namespace game
