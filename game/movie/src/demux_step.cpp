// The demultiplexer's server step over the stream layer's system-stream
// parser.
#include "game/movie/movie_demux.h"

#include "game/movie_stream/stream_layer.h"
#include "game/support/stand_in.h"

namespace game {

void DemuxCollectStreamCounts(uint32_t stream) {
  (void)stream;
  static StandInOnce once;
  once.Log("Movie demultiplexer", "stream counts are not read from the system headers yet (no parser object)");
}

}  // namespace game
