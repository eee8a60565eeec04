// The pieces of the handle's control, update and output records that its
// creation and destruction run: the stop routine, the packet ring and packet callback, the creation-time stream
// options and per-picture records, and the stream-object operations the
// handle uses (the decoder option, the picture output, the track sink).
#pragma once

#include <cstdint>

#include "game/movie/movie_outputs.h"

namespace game {

// The stop routine: nothing when the handle has no stream object.
void MovieStopPlayback(uint32_t handle);

void ResetPacketRing(uint32_t handle);
void MovieInstallPacketCallback(uint32_t handle);
// The packet callback (a guest routine: handle, data, length).
void MoviePacketCallback(uint32_t handle, uint32_t data, int32_t length);
int32_t PacketVideoFlag(uint32_t record);
int32_t PacketRecordWord(uint32_t record);
int32_t PacketVideoClass(uint32_t record);
void ApplyCreationStreamOptions(uint32_t handle, int32_t word1, int32_t word2);
void SetUpUserDataRecords(uint32_t handle);

// Stream-object operations: least until the demultiplexer and the decoder
// are built (they check the stream object and keep the values).
int32_t MovieSetDecoderOption(uint32_t stream, int32_t option, int32_t value);
void MovieSetVideoOutput(uint32_t stream, uint32_t buffer, int32_t count, int32_t unit);
int32_t MovieSetTrackSink(uint32_t stream, int32_t kind, uint32_t sink, uint32_t flags);

}  // namespace game
