// The movie library's least demultiplexer stage, until the real one is
// built: it runs the stream layer's DemuxObject over track 0 (waiting for
// 64 bytes before a unit, resynchronising byte by byte with
// ClassifySystemStartCode after bytes that start no unit), passes private
// stream 2 payloads to TakeHeaderPacket, counts packs, packets by kind and
// the pictures of the first video stream, and drops every payload: no
// elementary stream comes out. At the end it logs what it met.
//
// Movie data is outside input: nothing is read outside the track's bytes;
// a stream that ends inside a unit stops the input with one line; garbage
// between units is skipped (the first run logged with its byte count).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kLeastDemuxWait = 64;        // bytes before a unit is parsed
inline constexpr uint32_t kLeastDemuxViewBytes = 4096;  // the longest unit header read

// In the stream handle's stage working area (the demultiplexer's).
struct LeastDemuxRecord {
  be<uint32_t> demux;         // 0: its DemuxObject, 0 = none yet
  be<int32_t> mode;           // 4: LeastDemuxMode
  be<int32_t> payloadLeft;    // 8: payload bytes of the current packet still to drop
  be<int32_t> scanPayload;    // 12: 1 when they are the counted video stream's
  be<int32_t> packetBytes;    // 16: the current packet's whole size
  be<int32_t> packs;          // 20
  be<int32_t> packets[5];     // 24: by PacketKind
  be<int32_t> pictures;       // 44
  be<int32_t> skipped;        // 48: bytes of the current garbage run
  be<int32_t> skipLogged;     // 52: 1 once a run was logged
  uint8_t carry[3];           // 56: the last bytes of the video payload so far
  uint8_t carryCount;         // 59
  be<int32_t> videoStream;    // 60: the counted stream id, -1 = none met yet
  be<int32_t> headersOffered; // 64: header packets offered to TakeHeaderPacket
  be<uint32_t> reserved[7];   // 68
  char name[64];              // 96: the movie's file, as its queue named it
  uint8_t view[kLeastDemuxViewBytes];  // 160: contiguous copy of bytes across the ring's end
};
static_assert(offsetof(LeastDemuxRecord, carry) == 56);
static_assert(offsetof(LeastDemuxRecord, view) == 160);

enum LeastDemuxMode : int32_t { kLeastDemuxUnits = 0, kLeastDemuxResync = 1, kLeastDemuxStopped = 2 };

// The record of a stream handle.
LeastDemuxRecord& LeastDemuxOf(uint32_t stream);
// One step over the stage's input track (the stage handler's work).
// `source_done`: no byte will come after those in the track.
void RunLeastDemux(uint32_t stream, int32_t stage, bool source_done);
// Gives the record's DemuxObject back (the handle's reset or close).
void ReleaseLeastDemux(uint32_t stream);

}  // namespace game
