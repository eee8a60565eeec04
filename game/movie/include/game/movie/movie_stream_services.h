// Services of the movie library's interface that the stream layer calls on
// a stream handle: the step increment and the volume handed to the sound
// output stage's working object.
#pragma once

#include <cstdint>

namespace game {

// While sound is on: the sound output stage's object's sixth word, a
// routine (stream, value), when set.
void MovieCallSlotWord(uint32_t stream, int32_t value);
// While sound is on: the object's fourth word, a routine (stream, volume)
// whose result is returned; 0 otherwise. An invalid handle records
// 0xFF0001A3 on the library.
int32_t MovieSetVolumeInternal(uint32_t stream, int32_t volume);
// Word 8 of the system demultiplexer stage's working object (0 while the
// stage has none).
int32_t GetDemuxInstanceWord(uint32_t stream);

}  // namespace game
