#include "game/movie/movie_stream_services.h"

#include "game/movie_stream/stream_layer.h"

namespace game {

namespace {

constexpr int32_t kErrorVolumeHandle = int32_t(0xFF0001A3);
constexpr uint32_t kSlotWordFunction = 5;  // the object's sixth word
constexpr uint32_t kVolumeFunction = 3;    // its fourth word
constexpr int32_t kDemuxStage = 1;
constexpr uint32_t kDemuxInstanceWord = 8;  // of the demultiplexer stage's working object

// The word of the sound output stage's working object, 0 when sound is off
// or the stage has no object.
uint32_t SoundObjectWord(uint32_t stream, uint32_t word) {
  if (GetHandleSlotWord(stream, kOptionSoundOn) == 0) return 0;
  const uint32_t object = StageOf(stream, kSoundOutputStage).instance;
  return object != 0 ? Load<uint32_t>(object + 4 * word) : 0;
}

}  // namespace

void MovieCallSlotWord(uint32_t stream, int32_t value) {
  if (const uint32_t function = SoundObjectWord(stream, kSlotWordFunction); function != 0) {
    CallGuest<void>(function, stream, value);
  }
}

int32_t GetDemuxInstanceWord(uint32_t stream) {
  const uint32_t object = StageOf(stream, kDemuxStage).instance;
  return object != 0 ? Load<int32_t>(object + 4 * kDemuxInstanceWord) : 0;
}

int32_t MovieSetVolumeInternal(uint32_t stream, int32_t volume) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorVolumeHandle);
  const uint32_t function = SoundObjectWord(stream, kVolumeFunction);
  return function != 0 ? CallGuest<int32_t>(function, stream, volume) : 0;
}

}  // namespace game
